#include "datalink/dlp_host.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "core/soft_timer.h"
#include "datalink/fs1052/dlp_rates.h"
#include "datalink/payload.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace {

// The modem's status codes.
constexpr int kRxSync = 0, kRxLost = 1, kTxStart = 2, kTxEnd = 3, kModemText = 5, kRxEom = 6;

// How often a transfer reports: a line at least every 15 s, or at each
// tenth of its bytes, but not more than one in 5 s; nothing for a transfer
// that ends within its first seconds.
struct LineTimes {
  int64_t everyMs = 15000, atMostMs = 5000, firstAfterMs = 5000;
};

// The station's time (real or audio time).
int64_t NowMs() { return Clock_MonotonicMs(); }

// One message handed to the data link, by its transmit slot, or the one the
// peer is sending us: what it is, whom it is for or from, and when its last
// line was printed.
struct Transfer {
  bool inUse = false;
  std::string label;  // "big.dat", "text", "file big.dat" ...
  std::string peer;
  int size = 0;       // the data link's bytes
  int shownSize = 0;  // the bytes the operator knows it by (a file's); 0: size
  int peerId = -1;  // receiving: the peer's message id
  bool active = false;  // sending: seen going
  int64_t startMs = 0, lastLineMs = 0;
  int lastTenth = 0;
};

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
  unsigned eventNotices = 0;  // counts OnEventReady calls: the event thread wakes on a change

  PlatformThread *txThread = nullptr;
  bool txRun = false;
  bool txBusy = false;
  std::deque<TxItem> txQueue;
  ClockCondition txCv;
  bool played = false;         // the sound card reported the end of the one playing
  bool awaitingPlayed = false;  // a data-link transmission is on the modem
  // The longest wait for a clear channel, the quiet it must show before the
  // worker keys, and the longest wait for the end of playing.
  int clearWaitMs = 20000, quietMs = 150, playedWaitMs = 3000;
  // When the channel was last seen busy (the far station's signal, our own ALE side):
  // sampled every timer tick and at the modem's sync and loss, so that the quiet before
  // keying counts from the end of the signal, not from when the worker began to look.
  std::atomic<int64_t> lastBusyMs{-1000000};
  std::atomic<bool> rxSynced{false};
  // The receiver finds the end of a message only after the samples its decoder looks
  // ahead at: the far signal ended this long before the loss that follows.
  std::atomic<int64_t> endedBeforeLossMs{0};
  // The last busy mark is the end of a far 110A message, timed by the receiver: the far
  // station has stopped sending and needs only the time its radio takes to drop out of
  // transmit, which the configured PTT delay stands for, not the full quiet.
  std::atomic<bool> lastBusyWasEnd{false};
  // Taken by the busy samples and by the signal's end, so that a sample taken
  // while the signal was still on does not land after its end.
  std::mutex busyLock;
  // Data-link transmissions queued or waiting for a clear channel, and whether the
  // receiver reset the data link asks for with each one waits until it keys: reset
  // while it hears the far station, the receiver would drop that signal and the
  // channel would look clear while the far station is still sending.
  int dataLinkWaiting = 0;
  bool rxResetDue = false;
  // A reset asked while the far signal is heard and nothing of ours waits (the data
  // link has read the frames it expected): the receiver, decoding the signal's last
  // block, finds its end of message in it and times the end; it is reset at the next
  // tick only if still in sync then.
  bool rxResetAtTick = false;

  Transfer sending[kDlpSlots];
  Transfer receiving;
  int64_t lastEventMs = -1000000;
  bool eventWaiting = false;
  LineTimes lineTimes;
  int progressPeriodMs = 1000;
  bool barShown = false;  // the status bar shows a data-link transfer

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
      if (item.fromDataLink) ++s.dataLinkWaiting;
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

// The quiet due after the last busy mark: after the timed end of a far message
// the PTT delay (never more than quietMs), else quietMs.
int QuietAfterLastBusy(int quietMs) {
  if (!S().lastBusyWasEnd.load()) return quietMs;
  return std::max(0, std::min(quietMs, Db_GetPttDelay()));
}

// True once the channel has been clear for the quiet due; false when it stayed
// busy for the whole wait.
bool WaitForClearChannel(bool (*busy)(), int waitMs, int quietMs) {
  const int64_t end = NowMs() + waitMs;
  bool clear = false;
  int64_t clearSince = 0;
  while (true) {
    const int64_t now = NowMs();
    bool isBusy;
    {
      std::lock_guard<std::mutex> b(S().busyLock);
      isBusy = busy();
      if (isBusy) {
        S().lastBusyMs.store(now);
        S().lastBusyWasEnd.store(false);
      }
    }
    if (isBusy) {
      clear = false;
    } else if (!clear) {
      // Quiet since the tick after the last busy sample (the worker's wait and the
      // data link's own send wait overlap instead of adding up).
      clear = true;
      clearSince = std::min(now, S().lastBusyMs.load() + SOFT_TIMER_TICK_MS);
    }
    if (clear && now - clearSince >= QuietAfterLastBusy(quietMs)) return true;
    if (now >= end) return false;
    {
      std::lock_guard<std::mutex> g(S().lock);
      if (!S().txRun) return true;
    }
    Clock_SleepMs(20);
  }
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
    const int clearWaitMs = s.clearWaitMs, quietMs = s.quietMs, playedWaitMs = s.playedWaitMs;
    g.unlock();
    if (!item.keyword.empty() && h.setTxModeByName) h.setTxModeByName(item.keyword.c_str());
    if (!item.bytes.empty()) {
      const int n = static_cast<int>(item.bytes.size());
      if (item.fromDataLink) {
        // Listen before transmit: not over the far station's ALE words or
        // 110A signal, nor while our own ALE side has the channel. A channel
        // busy for long is keyed over in the end: the peer's retries sort
        // that out, a station that never sends does not.
        if (h.channelBusy && !WaitForClearChannel(h.channelBusy, clearWaitMs, quietMs))
          Display_Print("[%s][LOCAL][ERROR] 110A channel busy for %.1f s: sending anyway\n", Display_TimeStamp(),
                        clearWaitMs / 1000.0);
        bool resetDue;
        {
          std::lock_guard<std::mutex> p(s.lock);
          resetDue = s.rxResetDue || s.rxResetAtTick;
          s.rxResetDue = s.rxResetAtTick = false;
          if (s.dataLinkWaiting > 0) --s.dataLinkWaiting;
        }
        if (resetDue && h.resetRx) h.resetRx();
        g_fs1052Dlp.OnTransmissionStarted();
      }
      {
        std::lock_guard<std::mutex> p(s.lock);
        s.played = false;
        s.awaitingPlayed = item.fromDataLink;
      }
      if (!h.transmit || !h.transmit(item.bytes.data(), n)) {
        {
          std::lock_guard<std::mutex> p(s.lock);
          s.awaitingPlayed = false;
        }
        Display_Print("[%s][LOCAL][ERROR] 110A modem refused a transmission of %d bytes\n",
                      Display_TimeStamp(), n);
        // Nothing goes on air, so no end of playing will be reported.
        if (item.fromDataLink) g_fs1052Dlp.OnTransmissionComplete();
      } else if (item.fromDataLink) {
        // The sound card reports the end of playing; a transmission it
        // never played (the link left its idle state meanwhile) would leave
        // the data link waiting minutes for its watchdog.
        std::unique_lock<std::mutex> p(s.lock);
        const bool seen = s.txCv.WaitFor(p, playedWaitMs, [&] { return s.played || !s.txRun; });
        s.awaitingPlayed = false;
        p.unlock();
        if (!seen && s.txRun) {
          Display_Print("[%s][LOCAL][ERROR] 110A transmission of %d bytes not played\n", Display_TimeStamp(), n);
          g_fs1052Dlp.OnTransmissionComplete();
        }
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
    s.dataLinkWaiting = 0;
    s.rxResetDue = s.rxResetAtTick = false;
    s.txCv.NotifyAll();
    t = s.txThread;
    s.txThread = nullptr;
  }
  Platform_JoinThread(t);
}

// ---------------------------------------------------------------------------
// What the lines call a message

std::string Printable(const uint8_t *bytes, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && bytes[i]; ++i) {
    if (bytes[i] < 0x20 || bytes[i] >= 0x7F) return "";
    out += static_cast<char>(bytes[i]);
  }
  return out;
}

// A payload told by its identifier (and a file by its name, unless the name
// is enciphered or cut off).
std::string LabelOf(const uint8_t *bytes, size_t n, bool cipherOn) {
  if (n == 0) return "message";
  switch (bytes[0]) {
    case PID_FILE_TRANSFER: {
      if (cipherOn) return "file";
      const void *nul = n > 1 ? std::memchr(bytes + 1, 0, n - 1) : nullptr;
      const std::string name = nul ? Printable(bytes + 1, n - 1) : "";
      return name.empty() ? "file" : "file " + name;
    }
    case PID_TRANSFER_REPLY: return "transfer reply";
    case PID_TEXT:
    case PID_TEXT_7BIT:
    case PID_TEXT_CODED:
    case PID_TEXT_CODED_CASE_SWAPPED: return "text";
    default: return "message";
  }
}

bool CipherOn() {
  const ConfigRecord *c = Db_GetConfig();
  return c && c->transferCipherEnabled != 0;
}

std::string Duration(double seconds) {
  char b[48];
  const long s = seconds < 0 ? 0 : static_cast<long>(seconds + 0.5);
  if (s < 60) std::snprintf(b, sizeof b, "%ld s", s);
  else if (s < 3600) std::snprintf(b, sizeof b, "%ld min %ld s", s / 60, s % 60);
  else std::snprintf(b, sizeof b, "%ld h %ld min", s / 3600, (s % 3600) / 60);
  return b;
}

// "no more of it got through for 3 min 10 s (6 series)"
std::string Stall(const DlpEvent &e) {
  const std::string series = std::to_string(e.stalledSeries) + " series";
  if (e.stalledSeconds < 0) return "no more of it got through in " + series;
  return "no more of it got through for " + Duration(e.stalledSeconds) + " (" + series + ")";
}

std::string Reason(const DlpEvent &e, bool sending) {
  const std::string silent = e.silentSeconds >= 0 ? Duration(e.silentSeconds) : std::string("the whole exchange");
  switch (e.reason) {
    case DLP_FAIL_NO_ANSWER: return "no frame received for " + silent;
    case DLP_FAIL_NO_PROGRESS: return Stall(e);
    case DLP_FAIL_RATE_FLOOR: return "rate floor reached, no frame received for " + silent;
    case DLP_FAIL_LINK_LOST: return "link lost";
    case DLP_FAIL_REFUSED: {
      // The far end that drops a transfer going nowhere says why only by
      // dropping it: what was seen here says the rest.
      const std::string who = sending ? "refused by the far end" : "given up by the far end";
      return e.stalledSeries >= 2 ? who + ", " + Stall(e) : who;
    }
    case DLP_FAIL_KILLED: return "stopped by the operator";
    default: return "data link dropped";
  }
}

// The data link's bytes of a transfer as the operator counts them: a file
// by its own bytes, not with the name and check its payload adds.
int ShownBytes(const Transfer &t, int bytes) {
  if (t.shownSize <= 0 || t.size <= 0) return bytes;
  return static_cast<int>(static_cast<int64_t>(bytes) * t.shownSize / t.size);
}

// A file payload's own bytes: its identifier, name and NUL ahead, its check
// behind (0 when not a file whose name can be read).
int FileBytesOf(const uint8_t *bytes, size_t n, int sizeBytes, bool cipherOn) {
  if (n < 2 || bytes[0] != PID_FILE_TRANSFER || cipherOn) return 0;
  const void *nul = std::memchr(bytes + 1, 0, n - 1);
  if (!nul) return 0;
  const int header = static_cast<int>(static_cast<const uint8_t *>(nul) - bytes) + 1;
  return sizeBytes - header - 2 > 0 ? sizeBytes - header - 2 : 0;
}

int Percent(int done, int size) { return size > 0 ? static_cast<int>(100LL * done / size) : 0; }

// ---------------------------------------------------------------------------
// Event lines

void PrintPartLine(const DlpEvent &e) {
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

// The transfer a sending event belongs to, taken off the table; one that
// was never tracked (submitted around the host) gets its id for a label.
Transfer TakeSending(const DlpEvent &e) {
  Transfer t;
  {
    std::lock_guard<std::mutex> g(S().lock);
    if (e.slot >= 0 && e.slot < kDlpSlots) {
      t = S().sending[e.slot];
      S().sending[e.slot] = Transfer{};
    }
  }
  if (!t.inUse) {
    t.label = "message ID " + std::to_string(e.messageId);
    t.size = e.sizeBytes;
  }
  // The remote station is known for sure once the link runs.
  if (t.peer.empty()) t.peer = Shown(e.remoteText, sizeof e.remoteText);
  return t;
}

Transfer TakeReceiving() {
  std::lock_guard<std::mutex> g(S().lock);
  Transfer t = S().receiving;
  S().receiving = Transfer{};
  return t;
}

void PrintSentOutcome(const DlpEvent &e) {
  const Transfer t = TakeSending(e);
  const char *stamp = Display_TimeStamp();
  if (e.type == DLP_EVENT_MESSAGE_CONFIRM) {
    // A file transfer's reply is part of the transfer: its sender needs no
    // line of its own beside the data link's (its failure is still told).
    if (t.label.rfind("transfer reply", 0) == 0) return;
    const double secs = t.inUse ? (NowMs() - t.startMs) / 1000.0 : -1;
    const std::string at = e.mode >= 0 ? std::string(", last at ") + DlpRate_Info(e.mode).keyword : "";
    const int bytes = ShownBytes(t, e.sizeBytes);
    if (secs > 0)
      Display_Print("[%s][LOCAL][CONFIRMED] %s to %s, %d bytes in %s (%d bps%s)\n", stamp, t.label.c_str(),
                    t.peer.c_str(), bytes, Duration(secs).c_str(), static_cast<int>(bytes * 8.0 / secs + 0.5),
                    at.c_str());
    else
      Display_Print("[%s][LOCAL][CONFIRMED] %s to %s, %d bytes%s\n", stamp, t.label.c_str(), t.peer.c_str(), bytes,
                    e.mode >= 0 ? (" (last at " + std::string(DlpRate_Info(e.mode).keyword) + ")").c_str() : "");
    return;
  }
  Display_Print("[%s][LOCAL][FAILED] %s to %s: %s (%d of %d bytes confirmed)\n", stamp, t.label.c_str(),
                t.peer.c_str(), Reason(e, true).c_str(), ShownBytes(t, e.doneBytes), ShownBytes(t, e.sizeBytes));
}

void PrintReceivedStart(const DlpEvent &e) {
  Transfer t;
  t.inUse = true;
  t.label = LabelOf(e.data.data(), e.data.size(), CipherOn());
  t.peer = Shown(e.remoteText, sizeof e.remoteText);
  t.size = e.sizeBytes;
  t.shownSize = FileBytesOf(e.data.data(), e.data.size(), e.sizeBytes, CipherOn());
  t.peerId = e.messageId;
  t.startMs = t.lastLineMs = NowMs();
  {
    std::lock_guard<std::mutex> g(S().lock);
    S().receiving = t;
  }
  // A transfer's reply is no transfer of its own: its OK or FAIL line says it.
  if (t.label == "transfer reply") return;
  Display_Print("[%s][REMOTE][RECEIVING] %s from %s, %d bytes\n", Display_TimeStamp(), t.label.c_str(),
                t.peer.c_str(), ShownBytes(t, t.size));
}

void PrintReceivedFailure(const DlpEvent &e) {
  Transfer t = TakeReceiving();
  if (!t.inUse || t.peerId != e.messageId) {
    t.label = "message";
    t.peer = Shown(e.remoteText, sizeof e.remoteText);
  }
  Display_Print("[%s][REMOTE][FAILED] %s from %s: %s (%d of %d bytes received)\n", Display_TimeStamp(),
                t.label.c_str(), t.peer.c_str(), Reason(e, false).c_str(), ShownBytes(t, e.doneBytes),
                ShownBytes(t, e.sizeBytes));
}

void HandleEvent(const DlpEvent &e) {
  switch (e.type) {
    case DLP_EVENT_DATA: {
      TakeReceiving();
      const DlpHostHooks h = Hooks();
      if (h.markDataSource) h.markDataSource();
      Payload_ReceiveOverDataLinkFrom(Shown(e.remoteText, sizeof e.remoteText).c_str(), e.data.data(),
                                      static_cast<int>(e.data.size()));
      if (h.restartTwt) h.restartTwt();
      break;
    }
    case DLP_EVENT_MESSAGE_CONFIRM:
      MsgSend_OnEvent(MSGSEND_EV_CONFIRMED);
      PrintPartLine(e);
      PrintSentOutcome(e);
      break;
    case DLP_EVENT_MESSAGE_FAILED:
      MsgSend_OnEvent(MSGSEND_EV_FAILED);
      PrintPartLine(e);
      PrintSentOutcome(e);
      break;
    case DLP_EVENT_TX_ABANDONED:
      PrintSentOutcome(e);
      break;
    case DLP_EVENT_RX_STARTED:
      PrintReceivedStart(e);
      break;
    case DLP_EVENT_RX_FAILED:
      PrintReceivedFailure(e);
      break;
    default:
      PrintPartLine(e);
      break;
  }
}

// ---------------------------------------------------------------------------
// Progress: console lines and the status bar

// A line is due at every tenth of the bytes and at least every 15 s, with
// 5 s between two at the least.
bool LineDue(Transfer &t, int done, int64_t now, const LineTimes &lt) {
  const int tenth = t.size > 0 ? static_cast<int>(10LL * done / t.size) : 0;
  if (now - t.startMs < lt.firstAfterMs || now - t.lastLineMs < lt.atMostMs) return false;
  if (tenth <= t.lastTenth && now - t.lastLineMs < lt.everyMs) return false;
  t.lastTenth = tenth;
  t.lastLineMs = now;
  return true;
}

// After this long without a frame from the peer an estimate of the time
// left means nothing: the line says how long it has been instead.
constexpr int kSilentShownSeconds = 60;

std::string LeftText(const DlpProgress::Side &side, const std::string &peer) {
  if (side.silentSeconds >= kSilentShownSeconds)
    return "nothing heard from " + peer + " for " + Duration(side.silentSeconds);
  return "about " + Duration(side.secondsLeft) + " left";
}

void ProgressStep() {
  const DlpProgress p = g_fs1052Dlp.GetProgress();
  const bool cipher = CipherOn();
  const int64_t now = NowMs();
  std::string line, bar;
  int percent = -1;
  {
    std::lock_guard<std::mutex> g(S().lock);
    HostState &s = S();
    if (p.sending.active && p.sending.slot >= 0 && p.sending.slot < kDlpSlots && s.sending[p.sending.slot].inUse) {
      Transfer &t = s.sending[p.sending.slot];
      if (t.peer.empty()) t.peer = Shown(p.remoteText, sizeof p.remoteText);
      // Lines count from when the message began to go, not from its submit.
      if (!t.active) {
        t.active = true;
        t.startMs = t.lastLineMs = now;
      }
      const DlpRateInfo r = DlpRate_Info(p.sending.mode);
      // The far end counts a series' frames as they come; here they count as
      // sent once on air, beside what its last acknowledgement confirmed.
      percent = Percent(p.sending.sentBytes, p.sending.sizeBytes);
      const std::string left = LeftText(p.sending, t.peer);
      bar = "Sending " + t.label + " to " + t.peer + ": " + std::to_string(percent) + " %, " + r.keyword + ", " + left;
      if (LineDue(t, p.sending.sentBytes, now, s.lineTimes)) {
        char b[512];
        std::snprintf(b, sizeof b,
                      "[%s][LOCAL][PROGRESS] %s to %s: %d of %d bytes sent (%d %%), %d confirmed, %s, %s\n",
                      Display_TimeStamp(), t.label.c_str(), t.peer.c_str(), ShownBytes(t, p.sending.sentBytes),
                      ShownBytes(t, p.sending.sizeBytes), percent, ShownBytes(t, p.sending.doneBytes), r.keyword,
                      left.c_str());
        line = b;
      }
    } else if (p.receiving.active && s.receiving.inUse && s.receiving.peerId == p.receiving.messageId) {
      Transfer &t = s.receiving;
      // Started before its first bytes were held (lost in the first series):
      // named once they are, so the lines say what it is.
      if (t.label == "message" && !p.receiving.head.empty()) {
        t.label = LabelOf(p.receiving.head.data(), p.receiving.head.size(), cipher);
        t.shownSize = FileBytesOf(p.receiving.head.data(), p.receiving.head.size(), t.size, cipher);
      }
      const DlpRateInfo r = DlpRate_Info(p.receiving.mode);
      percent = Percent(p.receiving.doneBytes, p.receiving.sizeBytes);
      const std::string left = LeftText(p.receiving, t.peer);
      bar = "Receiving " + t.label + " from " + t.peer + ": " + std::to_string(percent) + " %, " + r.keyword + ", " +
            left;
      if (LineDue(t, p.receiving.doneBytes, now, s.lineTimes)) {
        char b[512];
        std::snprintf(b, sizeof b, "[%s][REMOTE][PROGRESS] %s from %s: %d of %d bytes received (%d %%), %s, %s\n",
                      Display_TimeStamp(), t.label.c_str(), t.peer.c_str(), ShownBytes(t, p.receiving.doneBytes),
                      ShownBytes(t, p.receiving.sizeBytes), percent, r.keyword, left.c_str());
        line = b;
      }
    }
  }
  if (!line.empty()) Display_Print("%s", line.c_str());
  // The bar is shared with the ALE messages' progress: with no transfer
  // here it is cleared once, not every period over theirs.
  bool shown;
  {
    std::lock_guard<std::mutex> g(S().lock);
    shown = S().barShown;
    S().barShown = percent >= 0;
  }
  if (percent >= 0 || shown) Status_PostTransferProgress(percent, bar.c_str());
}

// User events at most one a second (the first at once), oldest first; the
// progress of the transfers under way once a second.
void EventThread(void *) {
  HostState &s = S();
  std::unique_lock<std::mutex> g(s.lock);
  // The next look is due a period after the last one, with the period as it is
  // now: a period changed while the thread runs applies to the look it waits for.
  int64_t lastProgress = NowMs();
  while (s.eventRun) {
    const int64_t now = NowMs();
    const int64_t nextProgress = lastProgress + s.progressPeriodMs;
    // One millisecond over: the clock counts whole ones.
    const int64_t nextEvent = s.eventWaiting ? s.lastEventMs + s.eventPeriodMs + 1 : now + s.eventPeriodMs;
    const int64_t until = std::min(nextEvent, nextProgress);
    if (until > now) {
      const unsigned notices = s.eventNotices;
      s.eventCv.WaitFor(g, until - now, [&] { return !s.eventRun || s.eventNotices != notices; });
      continue;
    }
    const bool eventDue = now >= s.lastEventMs + s.eventPeriodMs + 1;
    g.unlock();
    if (eventDue) {
      if (std::unique_ptr<DlpEvent> e = g_fs1052Dlp.NextEvent()) {
        HandleEvent(*e);
        g_fs1052Dlp.FreeEvent(std::move(e));
        // The period counts from the end of the handling: the lines of two
        // events are a period apart at the least.
        g.lock();
        s.lastEventMs = NowMs();
        s.eventWaiting = true;  // another may wait behind it: look again in a period
        g.unlock();
      } else {
        g.lock();
        s.eventWaiting = false;
        g.unlock();
      }
    }
    if (NowMs() >= nextProgress) {
      ProgressStep();
      lastProgress = NowMs();
    }
    g.lock();
  }
}

// The data link has an event: the thread wakes for it.
void OnEventReady() {
  HostState &s = S();
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.eventWaiting = true;
    ++s.eventNotices;
  }
  s.eventCv.NotifyAll();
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
  g_fs1052Dlp.SetEventCallback(OnEventReady);
  g_fs1052Dlp.SetTickWanted(Timer_WakeTick);
  int limits[kDlpModemModes];
  for (int m = 0; m < kDlpModemModes; ++m) limits[m] = h.maxTransmitBytes ? h.maxTransmitBytes(m) : 0;
  g_fs1052Dlp.SetTransmitLimits(limits);
  g_fs1052Dlp.SetTrace(1);

  DlpHost_StopEventThread();
  {
    HostState &s = S();
    std::lock_guard<std::mutex> g(s.lock);
    s.eventRun = true;
    // The new thread's first event goes at once: a time of the old thread's
    // may be of another clock (a test in audio time after one in real time).
    s.lastEventMs = -1000000;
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

void DlpHost_Tick() {
  const DlpHostHooks h = Hooks();
  if (h.channelBusy) {
    std::lock_guard<std::mutex> b(S().busyLock);
    if (h.channelBusy()) {
      S().lastBusyMs.store(NowMs());
      S().lastBusyWasEnd.store(false);
    }
  }
  bool reset = false;
  {
    HostState &s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.rxResetAtTick) {
      // Still in sync: no end of message in that block after all. A transmission of
      // ours queued meanwhile takes the reset just before it keys.
      s.rxResetAtTick = false;
      if (s.rxSynced.load()) {
        if (s.dataLinkWaiting > 0) s.rxResetDue = true;
        else reset = true;
      }
    }
  }
  if (reset && h.resetRx) h.resetRx();
  g_fs1052Dlp.Tick();
}
// The poll's phase the link's coming reads is brought up to date first.
void DlpHost_SetLinkAvailable() {
  Timer_CatchUpTickHook();
  g_fs1052Dlp.SetLinkAvailable();
}

bool DlpHost_TickQuiet() {
  const DlpHostHooks h = Hooks();
  {
    HostState &s = S();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.rxResetAtTick) return false;
  }
  // Each tick marks a busy channel busy: ticks may pass untold only while it stays
  // busy (a quiet station: no 110A receiver listening), as DlpHost_TicksSkipped takes it.
  {
    std::lock_guard<std::mutex> b(S().busyLock);
    if (!h.channelBusy || !h.channelBusy()) return false;
  }
  return g_fs1052Dlp.TickQuiet();
}

void DlpHost_TicksSkipped(int ticks) {
  if (ticks <= 0) return;
  {
    // The busy marks of the ticks passed: the channel was busy when they began.
    std::lock_guard<std::mutex> b(S().busyLock);
    S().lastBusyMs.store(NowMs());
    S().lastBusyWasEnd.store(false);
  }
  g_fs1052Dlp.SkipTicks(ticks);
}
// What the link was still doing is reported (the event thread prints it).
void DlpHost_Stop() { g_fs1052Dlp.Stop(DLP_FAIL_LINK_LOST); }
void DlpHost_ResetAfterUnlink() { g_fs1052Dlp.Reset(DLP_FAIL_LINK_LOST); }
void DlpHost_Reset() { g_fs1052Dlp.Reset(DLP_FAIL_KILLED); }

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
  const int slot = g_fs1052Dlp.SubmitMessage(request->data, request->length, request->priority, request->messageId,
                                             request->arq == 0 ? 1 : 0);
  if (slot < 0 || slot >= kDlpSlots) return slot;
  Transfer t;
  t.inUse = true;
  const size_t n = strnlen(request->label, sizeof request->label);
  t.label = n ? Shown(request->label, sizeof request->label)
              : LabelOf(request->data, static_cast<size_t>(request->length), false);
  // The id ties the outcome to the data link's own confirm line; a file
  // transfer's reply goes with id 0 always, which would tell nothing.
  if (t.label != "file" && t.label != "transfer reply") t.label += " (ID " + std::to_string(request->messageId) + ")";
  t.peer = Shown(request->destination, sizeof request->destination);
  t.size = request->length;
  t.shownSize = request->contentBytes > 0 && request->contentBytes < request->length ? request->contentBytes : 0;
  t.startMs = t.lastLineMs = NowMs();
  std::lock_guard<std::mutex> g(S().lock);
  S().sending[slot] = t;
  return slot;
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

void DlpHost_OnTransmissionPlayed() {
  HostState &s = S();
  {
    std::lock_guard<std::mutex> g(s.lock);
    // Only the end of the data link's own transmission, and only once: a
    // late report must not end the next one.
    if (!s.awaitingPlayed) return;
    s.awaitingPlayed = false;
    s.played = true;
  }
  s.txCv.NotifyAll();
  g_fs1052Dlp.OnTransmissionComplete();
}

void DlpHost_OnModemByte(int byte) { g_fs1052Dlp.OnRxByte(static_cast<uint8_t>(byte)); }

void DlpHost_OnModemStatus(int code, const void *arg) {
  const DlpHostHooks h = Hooks();
  // The far station's signal begins or ends now (a loss with no sync before it is
  // the receiver reset ahead of our own transmission); a message's end was found
  // some time after its last symbol.
  if (code == kRxEom) {
    const double ago = arg ? *static_cast<const double *>(arg) : 0.0;
    S().endedBeforeLossMs.store(ago > 0 && ago < 2.0 ? static_cast<int64_t>(ago * 1000.0) : 0);
  }
  if (code == kRxSync || code == kRxLost) {
    std::lock_guard<std::mutex> b(S().busyLock);
    const int64_t ago = S().endedBeforeLossMs.exchange(0);
    if (code == kRxSync) {
      S().lastBusyMs.store(NowMs());
      S().lastBusyWasEnd.store(false);
    } else if (S().rxSynced.load()) {
      S().lastBusyMs.store(NowMs() - ago);
      S().lastBusyWasEnd.store(ago > 0);
    }
    S().rxSynced.store(code == kRxSync);
  }
  switch (code) {
    case kRxSync: {
      const char *mode = h.rxModeText ? h.rxModeText() : "";
      {
        std::lock_guard<std::mutex> g(S().lock);
        S().rxText = std::string("RX ") + (mode ? mode : "");
      }
      PostModemTexts();
      g_fs1052Dlp.OnRxSync();
      // Our answers go no faster than the peer's transmission (the data link
      // takes the mode once a frame of it arrives whole).
      if (h.rxMode) g_fs1052Dlp.SetHeardMode(h.rxMode());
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
  {
    // Asked with a transmission of ours waiting while the far station is heard: the
    // receiver keeps that signal (the wait for a clear channel sees it end) and is
    // reset just before keying.
    std::lock_guard<std::mutex> g(S().lock);
    if (S().dataLinkWaiting > 0 && S().rxSynced.load()) {
      S().rxResetDue = true;
      return;
    }
    // Asked as the data link has read what it expected of the far signal (the frames
    // announced, a control frame): the receiver is decoding that signal's last block
    // and finds its end of message in it, which tells when the far station stopped.
    if (S().rxSynced.load()) {
      S().rxResetAtTick = true;
      return;
    }
  }
  if (h.resetRx) h.resetRx();
}

void DlpHost_SetProgressTimesForTest(int periodMs, int firstAfterMs, int atMostMs, int everyMs) {
  HostState &s = S();
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.progressPeriodMs = periodMs;
    s.lineTimes = LineTimes{everyMs, atMostMs, firstAfterMs};
    ++s.eventNotices;  // a thread already waiting out the old period looks again
  }
  s.eventCv.NotifyAll();
}

void DlpHost_SetChannelWaitsForTest(int clearMs, int quietMs, int playedMs) {
  std::lock_guard<std::mutex> g(S().lock);
  S().clearWaitMs = clearMs;
  S().quietMs = quietMs;
  S().playedWaitMs = playedMs;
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
