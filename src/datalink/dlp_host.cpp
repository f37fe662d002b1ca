#include "datalink/dlp_host.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "datalink/payload.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace {

// The modem's status codes.
constexpr int kRxSync = 0, kRxLost = 1, kTxStart = 2, kTxEnd = 3, kModemText = 5;

// One entry of the transmit worker's queue: a mode change, bytes to play,
// or both (the data link names the mode of each of its transmissions).
struct TxItem {
  std::string keyword;
  std::vector<uint8_t> bytes;
  bool fromDataLink = false;
};

struct HostState {
  std::mutex lock;  // everything below
  DlpHostHooks hooks;
  std::string rxText, txText;

  PlatformThread *eventThread = nullptr;
  bool eventRun = false;
  int eventPeriodMs = 1000;
  ClockCondition eventCv;

  PlatformThread *txThread = nullptr;
  bool txRun = false;
  bool txBusy = false;
  std::deque<TxItem> txQueue;
  ClockCondition txCv;

  // A station that never called Shutdown (a test) still ends both threads.
  ~HostState() {
    {
      std::lock_guard<std::mutex> g(lock);
      eventRun = txRun = false;
      txQueue.clear();
    }
    eventCv.NotifyAll();
    txCv.NotifyAll();
    Platform_JoinThread(eventThread);
    Platform_JoinThread(txThread);
  }
};

HostState &S() {
  static HostState s;
  return s;
}

DlpHostHooks Hooks() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().hooks;
}

// Off-air or stored texts shown on the console keep to printable ASCII.
std::string Shown(const char *text, size_t max) { return Display_Escape(text, strnlen(text, max), false); }

void PostModemTexts() {
  std::string rx, tx;
  {
    std::lock_guard<std::mutex> g(S().lock);
    rx = S().rxText;
    tx = S().txText;
  }
  Status_PostModemText(rx.c_str(), tx.c_str());
}

void Queue(TxItem item) {
  HostState &s = S();
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (s.txRun) {
      s.txQueue.push_back(std::move(item));
      s.txCv.NotifyAll();
      return;
    }
  }
  // Nothing plays before Init or after Shutdown; the data link must not
  // wait for an end of playing that will not come.
  if (!item.bytes.empty())
    Display_Print("[%s][LOCAL][ERROR] 110A modem not running: %d bytes not sent\n", Display_TimeStamp(),
                  static_cast<int>(item.bytes.size()));
  if (item.fromDataLink) g_fs1052Dlp.OnTransmissionComplete();
}

void TransmitWorker(void *) {
  HostState &s = S();
  std::unique_lock<std::mutex> g(s.lock);
  while (true) {
    s.txCv.Wait(g, [&] { return !s.txRun || !s.txQueue.empty(); });
    if (!s.txRun) break;
    TxItem item = std::move(s.txQueue.front());
    s.txQueue.pop_front();
    s.txBusy = true;
    const DlpHostHooks h = s.hooks;
    g.unlock();
    if (!item.keyword.empty() && h.setTxModeByName) h.setTxModeByName(item.keyword.c_str());
    if (!item.bytes.empty()) {
      const int n = static_cast<int>(item.bytes.size());
      if (!h.transmit || !h.transmit(item.bytes.data(), n)) {
        Display_Print("[%s][LOCAL][ERROR] 110A modem refused a transmission of %d bytes\n",
                      Display_TimeStamp(), n);
        // Nothing goes on air, so no end of playing will be reported.
        if (item.fromDataLink) g_fs1052Dlp.OnTransmissionComplete();
      }
    }
    g.lock();
    s.txBusy = false;
    s.txCv.NotifyAll();
  }
  s.txBusy = false;
  s.txCv.NotifyAll();
}

// The host's two threads follow the station's clock: in audio time the clock
// waits for what they do with a block.
PlatformThread *StartClockedThread(ThreadEntry body) {
  return Platform_StartThread(body, nullptr, THREAD_PRIORITY_NORMAL_LEVEL, THREAD_STATION_CLOCK);
}

void StartTransmitWorker() {
  HostState &s = S();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.txRun) return;
  s.txRun = true;
  s.txThread = StartClockedThread(TransmitWorker);
}

void StopTransmitWorker() {
  HostState &s = S();
  PlatformThread *t = nullptr;
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.txRun = false;
    s.txQueue.clear();
    s.txCv.NotifyAll();
    t = s.txThread;
    s.txThread = nullptr;
  }
  Platform_JoinThread(t);
}

void PrintEvent(const DlpEvent &e) {
  const std::string remote = Shown(e.remoteText, sizeof e.remoteText);
  const char *stamp = Display_TimeStamp();
  switch (e.type) {
    case DLP_EVENT_CONNECT_CONFIRM:
      Display_Print("[%s][FS-1052 Connect Confirm %s]\r\n", stamp, remote.c_str());
      break;
    case DLP_EVENT_CONNECT_INDICATION:
      Display_Print("[%s][FS-1052 Connect Indication %s]\r\n", stamp, remote.c_str());
      break;
    case DLP_EVENT_DISCONNECT_INDICATION:
      Display_Print("[%s][FS-1052 Disconnect Indication %s]\r\n", stamp, remote.c_str());
      break;
    case DLP_EVENT_DISCONNECT_CONFIRM:
      Display_Print("[%s][FS-1052 Disconnect Confirm %s]\r\n", stamp, remote.c_str());
      break;
    case DLP_EVENT_MESSAGE_CONFIRM:
      Display_Print("[%s][FS-1052 Message Confirm ID %d %s]\r\n", stamp, e.messageId, remote.c_str());
      break;
    case DLP_EVENT_MESSAGE_FAILED:
      Display_Print("[%s][FS-1052 Message ID %d failed %s]\r\n", stamp, e.messageId, remote.c_str());
      break;
    default:
      break;
  }
}

void HandleEvent(const DlpEvent &e) {
  switch (e.type) {
    case DLP_EVENT_DATA: {
      Payload_Receive(e.data.data(), static_cast<int>(e.data.size()));
      const DlpHostHooks h = Hooks();
      if (h.restartTwt) h.restartTwt();
      break;
    }
    case DLP_EVENT_MESSAGE_CONFIRM:
      MsgSend_OnEvent(MSGSEND_EV_CONFIRMED);
      PrintEvent(e);
      break;
    case DLP_EVENT_MESSAGE_FAILED:
      MsgSend_OnEvent(MSGSEND_EV_FAILED);
      PrintEvent(e);
      break;
    default:
      PrintEvent(e);
      break;
  }
}

// One user event a second at most, oldest first.
void EventThread(void *) {
  HostState &s = S();
  std::unique_lock<std::mutex> g(s.lock);
  while (s.eventRun) {
    s.eventCv.WaitFor(g, s.eventPeriodMs, [&] { return !s.eventRun; });
    if (!s.eventRun) break;
    g.unlock();
    if (std::unique_ptr<DlpEvent> e = g_fs1052Dlp.NextEvent()) {
      HandleEvent(*e);
      g_fs1052Dlp.FreeEvent(std::move(e));
    }
    g.lock();
  }
}

void OnTrace(const std::string &text) { Display_Print("%s", text.c_str()); }

void OnDataLinkTransmission(DlpTransmission t) {
  Queue(TxItem{std::move(t.keyword), std::move(t.bytes), true});
}

}  // namespace

void DlpHost_SetHooks(const DlpHostHooks &hooks) {
  std::lock_guard<std::mutex> g(S().lock);
  S().hooks = hooks;
}

void DlpHost_Init() {
  const DlpHostHooks h = Hooks();
  if (h.setTxBlockSize) h.setTxBlockSize(4000);
  if (h.setRxByteCallback) h.setRxByteCallback(DlpHost_OnModemByte);
  if (h.setStatusCallback) h.setStatusCallback(DlpHost_OnModemStatus);
  if (h.setTxMode) h.setTxMode(6);  // 600S
  if (h.enableTx) h.enableTx();
  if (h.enableRx) h.enableRx();

  StartTransmitWorker();
  g_fs1052Dlp.SetRxResetCallback(DlpHost_OnRxReset);
  g_fs1052Dlp.SetTraceCallback(OnTrace);
  // The mode travels with each transmission and is set by the worker just
  // before it plays, so a transmission still playing keeps its own.
  g_fs1052Dlp.SetTransmitCallback(OnDataLinkTransmission);
  int limits[kDlpModemModes];
  for (int m = 0; m < kDlpModemModes; ++m) limits[m] = h.maxTransmitBytes ? h.maxTransmitBytes(m) : 0;
  g_fs1052Dlp.SetTransmitLimits(limits);
  g_fs1052Dlp.SetTrace(1);

  DlpHost_StopEventThread();
  {
    HostState &s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.eventRun = true;
    s.eventThread = StartClockedThread(EventThread);
  }

  int32_t options[11];
  Db_GetDlpOptions(options);
  g_fs1052Dlp.Configure(options);
}

void DlpHost_StopEventThread() {
  HostState &s = S();
  PlatformThread *t = nullptr;
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.eventRun = false;
    s.eventCv.NotifyAll();
    t = s.eventThread;
    s.eventThread = nullptr;
  }
  Platform_JoinThread(t);
}

void DlpHost_Shutdown() {
  DlpHost_StopEventThread();
  StopTransmitWorker();
}

void DlpHost_Tick() { g_fs1052Dlp.Tick(); }
void DlpHost_SetLinkAvailable() { g_fs1052Dlp.SetLinkAvailable(); }
void DlpHost_Stop() { g_fs1052Dlp.Stop(); }
void DlpHost_ResetAfterUnlink() { g_fs1052Dlp.Reset(); }
void DlpHost_Reset() { g_fs1052Dlp.Reset(); }

void DlpHost_SetOwnAddress(const char *address) {
  const char *a = address ? address : "";
  g_fs1052Dlp.SetOwnAddress(a, static_cast<int>(strlen(a)));
}

void DlpHost_SetRemoteAddress(const char *address) {
  const char *a = address ? address : "";
  g_fs1052Dlp.SetRemoteAddress(a, static_cast<int>(strlen(a)));
}

void DlpHost_SetAddresses() {
  // The own address the current channel uses as its self address.
  const ChannelRecord *ch = Db_GetChannel(Db_GetCurrentChannel());
  const OwnAddressRecord *own = ch ? Db_GetOwnAddress(ch->selfAddress) : nullptr;
  if (own) {
    char name[sizeof own->name + 1] = {};
    memcpy(name, own->name, sizeof own->name);
    DlpHost_SetOwnAddress(name);
  }
  const DlpHostHooks h = Hooks();
  if (h.firstToAddress) DlpHost_SetRemoteAddress(h.firstToAddress());
}

void DlpHost_Configure(const int32_t options[11]) { g_fs1052Dlp.Configure(options); }

int DlpHost_SubmitMessage(const PayloadRequest *request) {
  if (!request || !request->data || request->length <= 0) return -1;
  return g_fs1052Dlp.SubmitMessage(request->data, request->length, request->priority, request->messageId,
                                   request->arq == 0 ? 1 : 0);
}

void DlpHost_StartTransmitThread(const uint8_t *bytes, int length) {
  if (!bytes || length <= 0) return;
  Queue(TxItem{std::string(), std::vector<uint8_t>(bytes, bytes + length), false});
}

void DlpHost_SetModemRate() {
  const char *rate = Db_GetModemDataRate();
  if (!rate || !rate[0]) return;
  Queue(TxItem{std::string(rate), {}, false});
}

void DlpHost_OnModemByte(int byte) { g_fs1052Dlp.OnRxByte(static_cast<uint8_t>(byte)); }

void DlpHost_OnModemStatus(int code, const void *arg) {
  const DlpHostHooks h = Hooks();
  switch (code) {
    case kRxSync: {
      const char *mode = h.rxModeText ? h.rxModeText() : "";
      {
        std::lock_guard<std::mutex> g(S().lock);
        S().rxText = std::string("RX ") + (mode ? mode : "");
      }
      PostModemTexts();
      // Received 110A data keeps the ALE link alive.
      if (h.restartTwa) h.restartTwa();
      break;
    }
    case kRxLost: {
      {
        std::lock_guard<std::mutex> g(S().lock);
        S().rxText.clear();
      }
      PostModemTexts();
      g_fs1052Dlp.OnRxLost();
      break;
    }
    case kTxStart: {
      const char *mode = h.txModeText ? h.txModeText() : "";
      {
        std::lock_guard<std::mutex> g(S().lock);
        S().txText = std::string("TX ") + (mode ? mode : "");
      }
      PostModemTexts();
      break;
    }
    case kTxEnd: {
      {
        std::lock_guard<std::mutex> g(S().lock);
        S().txText.clear();
      }
      PostModemTexts();
      break;
    }
    case kModemText:
      if (arg) Display_Print("%s", static_cast<const char *>(arg));
      break;
    default:  // the frequency offset is not shown
      break;
  }
}

void DlpHost_OnRxReset() {
  const DlpHostHooks h = Hooks();
  if (h.resetRx) h.resetRx();
}

void DlpHost_SetEventPeriodForTest(int ms) {
  std::lock_guard<std::mutex> g(S().lock);
  S().eventPeriodMs = ms > 0 ? ms : 1;
}

bool DlpHost_WaitTransmitIdleForTest(int timeoutMs) {
  HostState &s = S();
  std::unique_lock<std::mutex> g(s.lock);
  return s.txCv.WaitFor(g, timeoutMs, [&] { return s.txQueue.empty() && !s.txBusy; });
}
