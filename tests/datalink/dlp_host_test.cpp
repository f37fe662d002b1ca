// The data link's host glue: its set-up order, the modem status table, the
// one FIFO transmit worker with owned buffers, and the event thread, with
// the station's data link exchanging messages with a second data link.
#include "datalink/dlp_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "core/notify.h"
#include "datalink/payload.h"
#include "platform/clock.h"

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_lock;
std::vector<std::string> g_calls;  // what the hooks were asked, in order

void Record(const std::string &c) {
  std::lock_guard<std::mutex> g(g_lock);
  g_calls.push_back(c);
}
std::vector<std::string> Calls() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_calls;
}

// Event-text additions with the station's time (ms) they were printed at.
class LinePort final : public NotifyPort {
 public:
  LinePort() { Notify_SetPort(this); }
  ~LinePort() override { Notify_SetPort(nullptr); }
  void TextChanged(NotifyText which, const char *added, bool) override {
    if (which != NOTIFY_EVENT_TEXT) return;
    std::lock_guard<std::mutex> g(lock_);
    lines_.push_back({added, Clock_MonotonicMs()});
  }
  void StatusChanged(StatusPane, int) override {}
  void WarningBox(const char *) override {}
  void PromptOwnAddress() override {}
  void Beep(int, int) override {}
  int ShellOpen(const char *) override { return -1; }
  // Lines holding `part`, in order, with their times.
  std::vector<std::pair<std::string, int64_t>> With(const std::string &part) {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<std::pair<std::string, int64_t>> out;
    for (const auto &l : lines_)
      if (l.first.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
  // The line printed right after the first one holding `part` ("" if none).
  std::string After(const std::string &part) {
    std::lock_guard<std::mutex> g(lock_);
    for (size_t i = 0; i + 1 < lines_.size(); ++i)
      if (lines_[i].first.find(part) != std::string::npos) return lines_[i + 1].first;
    return "";
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<std::string, int64_t>> lines_;
};

// ---- a recording modem ----
void SetTxBlockSize(int n) { Record("setTxBlockSize " + std::to_string(n)); }
void SetRxByteCallback(void (*)(int)) { Record("setRxByteCallback"); }
void SetStatusCallback(void (*)(int, const void *)) { Record("setStatusCallback"); }
void SetTxMode(int m) { Record("setTxMode " + std::to_string(m)); }
void EnableTx() { Record("enableTx"); }
void EnableRx() { Record("enableRx"); }
void ResetRx() { Record("resetRx"); }
void SetTxModeByName(const char *k) { Record(std::string("mode ") + k); }
int MaxTransmitBytes(int mode) { return 1000 + mode; }
const char *RxModeText() { return "600S"; }
const char *TxModeText() { return "1200L"; }
void RestartTwa() { Record("twa"); }
void RestartTwt() { Record("twt"); }
// Whether the payload layer had the text yet when the source was marked.
void MarkDataSource() {
  Record(Display_GetDataText().find("THE QUICK BROWN FOX") == std::string::npos ? "source before payload"
                                                                                 : "source after payload");
}
const char *FirstTo() { return "BRAVO"; }

std::atomic<int> g_playing{0}, g_overlaps{0};
std::atomic<bool> g_refuse{false};
std::atomic<bool> g_reportPlayed{true};
std::atomic<bool> g_busy{false};
bool ChannelBusy() { return g_busy.load(); }
bool Transmit(const uint8_t *b, int n) {
  if (g_playing.fetch_add(1) != 0) ++g_overlaps;
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Record("play " + std::string(reinterpret_cast<const char *>(b), static_cast<size_t>(n)));
  g_playing.fetch_sub(1);
  if (g_refuse.load()) return false;
  // The sound card reports the end of playing, as the station's does.
  if (g_reportPlayed.load()) DlpHost_OnTransmissionPlayed();
  return true;
}

DlpHostHooks RecordingHooks() {
  DlpHostHooks h;
  h.setTxBlockSize = SetTxBlockSize;
  h.setRxByteCallback = SetRxByteCallback;
  h.setStatusCallback = SetStatusCallback;
  h.setTxMode = SetTxMode;
  h.enableTx = EnableTx;
  h.enableRx = EnableRx;
  h.resetRx = ResetRx;
  h.setTxModeByName = SetTxModeByName;
  h.transmit = Transmit;
  h.maxTransmitBytes = MaxTransmitBytes;
  h.rxModeText = RxModeText;
  h.txModeText = TxModeText;
  h.restartTwa = RestartTwa;
  h.restartTwt = RestartTwt;
  h.markDataSource = MarkDataSource;
  h.firstToAddress = FirstTo;
  h.channelBusy = ChannelBusy;
  return h;
}

class DlpHostThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    Db_ResetForTest();
    Db_SetDefaults();
    {
      std::lock_guard<std::mutex> g(g_lock);
      g_calls.clear();
    }
    g_overlaps = 0;
    g_refuse = false;
    g_reportPlayed = true;
    g_busy = false;
    DlpHost_SetChannelWaitsForTest(20000, 5, 3000);
    DlpHost_SetHooks(RecordingHooks());
    DlpHost_SetEventPeriodForTest(1000);
    ResetDataLink();
    std::string e, d;
    Display_TakeTexts(&e, &d);
  }
  void TearDown() override {
    DlpHost_Shutdown();
    ResetDataLink();
    DlpHost_SetHooks(DlpHostHooks{});
    // The station's own waits and times for whatever runs next.
    DlpHost_SetChannelWaitsForTest(20000, 150, 3000);
    DlpHost_SetProgressTimesForTest(1000, 5000, 5000, 15000);
    DlpHost_SetEventPeriodForTest(1000);
    Db_ResetForTest();
  }
  // The station's one data link as a fresh one: idle, and no transmission
  // of an earlier test taken as still playing.
  static void ResetDataLink() {
    g_fs1052Dlp.Stop();
    g_fs1052Dlp.Reset();
    if (g_fs1052Dlp.GetStatus().transmitting) g_fs1052Dlp.OnTransmissionComplete();
    while (g_fs1052Dlp.NextEvent()) {
    }
  }
  static std::string EventText() {
    std::string e, d;
    Display_TakeTexts(&e, &d);
    return e;
  }
};

TEST_F(DlpHostThreaded, InitSetsUpTheModemInOrderAndTheDataLink) {
  // Stored options: ARQ from 1200S (mode 8) within 300..2400 bps.
  Db_GetConfig()->dlpOptions[8] = 8;
  Db_GetConfig()->dlpOptions[10] = 2400;
  DlpHost_Init();
  const std::vector<std::string> want = {"setTxBlockSize 4000", "setRxByteCallback", "setStatusCallback",
                                         "setTxMode 6",         "enableTx",          "enableRx"};
  EXPECT_EQ(Calls(), want);
  EXPECT_EQ(g_fs1052Dlp.GetStatus().arqRateMode, 8);
  // The link's receiver resets reach the modem.
  DlpHost_OnRxReset();
  EXPECT_EQ(Calls().back(), "resetRx");
}

TEST_F(DlpHostThreaded, InitTwiceJoinsTheOldEventThread) {
  // Each opening of the sound card starts one event thread; under TSan or
  // with a leaked thread this would show as a race or a hang at exit.
  for (int i = 0; i < 5; ++i) DlpHost_Init();
  DlpHost_StopEventThread();
  DlpHost_StopEventThread();
  DlpHost_Init();
}

TEST_F(DlpHostThreaded, ModemStatusTable) {
  DlpHost_OnModemStatus(0, nullptr);  // in sync
  EXPECT_EQ(Status_GetModemText(), "RX 600S");
  EXPECT_EQ(Calls().back(), "twa");
  DlpHost_OnModemStatus(2, nullptr);  // transmitting: the TX text is shown
  EXPECT_EQ(Status_GetModemText(), "TX 1200L");
  DlpHost_OnModemStatus(3, nullptr);
  EXPECT_EQ(Status_GetModemText(), "RX 600S");
  const size_t before = Calls().size();
  float hz = 12.5f;
  DlpHost_OnModemStatus(4, &hz);  // the offset is not shown
  EXPECT_EQ(Status_GetModemText(), "RX 600S");
  DlpHost_OnModemStatus(1, nullptr);  // signal lost
  EXPECT_EQ(Status_GetModemText(), "");
  EXPECT_EQ(Calls().size(), before);  // losing sync restarts no timer
  EXPECT_EQ(EventText(), "");
  DlpHost_OnModemStatus(5, "ERROR! In pointer 400001\n");
  EXPECT_EQ(EventText(), "ERROR! In pointer 400001\n");
  EXPECT_EQ(Status_GetModemText(), "");
}

TEST_F(DlpHostThreaded, TransmissionsPlayOneAfterTheOtherFromOwnedCopies) {
  DlpHost_Init();
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_calls.clear();
  }
  Db_SetModemDataRate("2400S");
  char buf[8];
  std::strcpy(buf, "one");
  DlpHost_StartTransmitThread(reinterpret_cast<uint8_t *>(buf), 3);
  std::strcpy(buf, "two");  // the caller's buffer is reused at once
  DlpHost_StartTransmitThread(reinterpret_cast<uint8_t *>(buf), 3);
  DlpHost_SetModemRate();
  std::strcpy(buf, "six");
  DlpHost_StartTransmitThread(reinterpret_cast<uint8_t *>(buf), 3);
  std::memset(buf, 0, sizeof buf);
  ASSERT_TRUE(DlpHost_WaitTransmitIdleForTest(5000));
  const std::vector<std::string> want = {"play one", "play two", "mode 2400S", "play six"};
  EXPECT_EQ(Calls(), want);
  EXPECT_EQ(g_overlaps.load(), 0);
}

TEST_F(DlpHostThreaded, TheDataLinksTransmissionsGoInTheirOwnMode) {
  DlpHost_Init();
  DlpHost_SetOwnAddress("ALPHA");
  DlpHost_SetRemoteAddress("BRAVO");
  DlpHost_SetLinkAvailable();
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_calls.clear();
  }
  uint8_t text[] = {4, 'H', 'I'};
  PayloadRequest r{};
  r.arq = 1;
  r.transport = TRANSPORT_FS1052;
  r.length = 3;
  r.data = text;
  ASSERT_GE(DlpHost_SubmitMessage(&r), 0);
  // The first poll of the link calls the remote station: one control frame
  // at the control rate, 600S.
  for (int i = 0; i < 1000 && Calls().size() < 3; ++i) {
    DlpHost_Tick();
    ASSERT_TRUE(DlpHost_WaitTransmitIdleForTest(5000));
  }
  std::vector<std::string> calls;
  for (const auto &c : Calls())
    if (c != "resetRx") calls.push_back(c);  // the parser starts over after each
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "mode 600S");
  EXPECT_EQ(calls[1].rfind("play \x5C\x5C\x5C", 0), 0u);
}

TEST_F(DlpHostThreaded, ARefusedTransmissionIsReportedAndFreesTheDataLink) {
  DlpHost_Init();
  DlpHost_SetOwnAddress("ALPHA");
  DlpHost_SetRemoteAddress("BRAVO");
  DlpHost_SetLinkAvailable();
  g_refuse = true;
  uint8_t text[] = {4, 'H', 'I'};
  PayloadRequest r{};
  r.arq = 1;
  r.length = 3;
  r.data = text;
  ASSERT_GE(DlpHost_SubmitMessage(&r), 0);
  for (int i = 0; i < 1000 && !g_fs1052Dlp.GetStatus().transmitting; ++i) DlpHost_Tick();
  ASSERT_TRUE(DlpHost_WaitTransmitIdleForTest(5000));
  EXPECT_NE(EventText().find("[LOCAL][ERROR] 110A modem refused a transmission of "), std::string::npos);
  // Nothing is on air: the link does not wait for an end of playing.
  EXPECT_FALSE(g_fs1052Dlp.GetStatus().transmitting);
}

// Starts a text on an open link and ticks until the data link hands out its
// first transmission.
void HandOutAText() {
  DlpHost_Init();
  DlpHost_SetOwnAddress("ALPHA");
  DlpHost_SetRemoteAddress("BRAVO");
  DlpHost_SetLinkAvailable();
  uint8_t text[] = {4, 'H', 'I'};
  PayloadRequest r{};
  r.arq = 1;
  r.length = 3;
  r.data = text;
  ASSERT_GE(DlpHost_SubmitMessage(&r), 0);
  for (int i = 0; i < 1000 && !g_fs1052Dlp.GetStatus().transmitting; ++i) DlpHost_Tick();
  ASSERT_TRUE(g_fs1052Dlp.GetStatus().transmitting);
}

int Plays() {
  int n = 0;
  for (const auto &c : Calls()) n += c.rfind("play ", 0) == 0;
  return n;
}

TEST_F(DlpHostThreaded, TheDataLinkKeysOnlyOntoAClearChannel) {
  g_busy = true;
  DlpHost_SetChannelWaitsForTest(20000, 150, 3000);
  HandOutAText();
  const double wait = g_fs1052Dlp.TimerSeconds(DLP_T_D_TIMEOUT);
  ASSERT_GT(wait, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(Plays(), 0);  // the far station is on the air
  g_busy = false;
  ASSERT_TRUE(DlpHost_WaitTransmitIdleForTest(5000));
  EXPECT_EQ(Plays(), 1);
  EXPECT_FALSE(g_fs1052Dlp.GetStatus().transmitting);
  // The wait for the answer counts from when the frame went on air.
  EXPECT_GT(g_fs1052Dlp.TimerSeconds(DLP_T_D_TIMEOUT), wait + 0.5);
}

// The quiet before keying (here 1.5 s) counts from the end of the far signal. The
// receiver finds a message's end some time after its last symbol and says how long:
// told 1.8 s, the quiet is over at once and the frame goes as soon as it is handed
// out; told nothing, it goes 1.5 s after the loss.
TEST_F(DlpHostThreaded, TheQuietBeforeKeyingCountsFromTheEndOfTheFarSignal) {
  for (const double ago : {1.8, -1.0}) {
    SCOPED_TRACE(ago);
    TearDown();
    SetUp();
    DlpHost_SetChannelWaitsForTest(20000, 1500, 3000);
    g_busy = true;
    DlpHost_OnModemStatus(0, nullptr);  // the far signal found
    g_busy = false;
    DlpHost_OnModemStatus(6, ago > 0 ? &ago : nullptr);  // its end of message
    DlpHost_OnModemStatus(1, nullptr);  // and the receiver back to its search
    const auto lost = Clock::now();
    HandOutAText();
    while (Plays() == 0 && Clock::now() - lost < std::chrono::milliseconds(1000))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ago > 0) {
      EXPECT_EQ(Plays(), 1);
    } else {
      EXPECT_EQ(Plays(), 0);  // quiet for 1 s only
      ASSERT_TRUE(DlpHost_WaitTransmitIdleForTest(5000));
      EXPECT_EQ(Plays(), 1);
      EXPECT_GE(std::chrono::duration<double>(Clock::now() - lost).count(), 1.5);
    }
  }
}

// After the end of a far message that the receiver timed, the far station has
// stopped sending: the quiet before keying is only the time its radio takes to
// drop out of transmit, the configured PTT delay (never more than the quiet set,
// here 1.5 s). The end 50 ms before the loss: with the PTT delay of 30 ms the
// frame goes as soon as it is handed out (under the 1.5 s it would wait 1.45 s);
// with a PTT delay of 800 ms it goes 750 ms after the loss.
TEST_F(DlpHostThreaded, AfterTheTimedEndOfAFarMessageTheQuietIsThePttDelay) {
  for (const int ptt : {30, 800}) {
    SCOPED_TRACE(ptt);
    TearDown();
    SetUp();
    Db_GetConfig()->pttDelayMs = ptt;
    DlpHost_SetChannelWaitsForTest(20000, 1500, 3000);
    g_busy = true;
    DlpHost_OnModemStatus(0, nullptr);  // the far signal found
    g_busy = false;
    const double ago = 0.05;
    DlpHost_OnModemStatus(6, &ago);     // its end of message, 50 ms after its end
    DlpHost_OnModemStatus(1, nullptr);  // and the receiver back to its search
    const auto lost = Clock::now();
    HandOutAText();
    while (Plays() == 0 && Clock::now() - lost < std::chrono::milliseconds(3000))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double waited = std::chrono::duration<double>(Clock::now() - lost).count();
    ASSERT_EQ(Plays(), 1);
    if (ptt == 30) {
      EXPECT_LT(waited, 1.0);
    } else {
      EXPECT_GE(waited, 0.75);
      EXPECT_LT(waited, 1.45);
    }
  }
}

// The data link asks for a receiver reset once it has read what it expected of
// the far signal (the frames announced). Still in sync on that signal and with
// nothing of ours waiting, the receiver goes on: it is decoding the signal's last
// block and finds the end of message in it, which times the end. It is reset at
// the next tick only when no end came.
TEST_F(DlpHostThreaded, AResetAskedAtTheEndOfTheFarSignalWaitsForItsEndOfMessage) {
  auto resets = [] {
    int n = 0;
    for (const auto &c : Calls()) n += c == "resetRx";
    return n;
  };
  DlpHost_Init();
  const int before = resets();
  // The end of message follows: no reset at all.
  DlpHost_OnModemStatus(0, nullptr);
  DlpHost_OnRxReset();
  EXPECT_EQ(resets(), before);
  const double ago = 0.06;
  DlpHost_OnModemStatus(6, &ago);
  DlpHost_OnModemStatus(1, nullptr);
  DlpHost_Tick();
  DlpHost_Tick();
  EXPECT_EQ(resets(), before);
  // None follows: reset at the next tick.
  DlpHost_OnModemStatus(0, nullptr);
  DlpHost_OnRxReset();
  EXPECT_EQ(resets(), before);
  DlpHost_Tick();
  EXPECT_EQ(resets(), before + 1);
  DlpHost_Tick();
  EXPECT_EQ(resets(), before + 1);
  // Not in sync: at once, as always.
  DlpHost_OnModemStatus(1, nullptr);
  DlpHost_OnRxReset();
  EXPECT_EQ(resets(), before + 2);
}

// A frame of ours handed out while the far station is heard (the receiver synced on
// its signal) waits for that signal to end. The receiver reset the data link asks
// for with each transmission comes only just before keying: at once, the receiver
// would drop the far signal and the channel would look clear under it.
TEST_F(DlpHostThreaded, AFrameHandedOutWhileTheFarStationIsHeardWaitsForItsEnd) {
  DlpHostHooks h = RecordingHooks();
  h.resetRx = [] {
    Record("resetRx");
    g_busy = false;  // the receiver back to its search: the far signal no longer heard
  };
  DlpHost_SetHooks(h);
  DlpHost_SetChannelWaitsForTest(20000, 150, 3000);
  DlpHost_Init();
  DlpHost_SetOwnAddress("ALPHA");
  DlpHost_SetRemoteAddress("BRAVO");
  DlpHost_SetLinkAvailable();
  g_busy = true;
  DlpHost_OnModemStatus(0, nullptr);  // the far station's signal found
  uint8_t text[] = {4, 'H', 'I'};
  PayloadRequest r{};
  r.arq = 1;
  r.length = 3;
  r.data = text;
  ASSERT_GE(DlpHost_SubmitMessage(&r), 0);
  for (int i = 0; i < 1000 && !g_fs1052Dlp.GetStatus().transmitting; ++i) DlpHost_Tick();
  ASSERT_TRUE(g_fs1052Dlp.GetStatus().transmitting);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(Plays(), 0);  // still heard: nothing keyed over it
  g_busy = false;
  DlpHost_OnModemStatus(1, nullptr);  // its end
  const auto ended = Clock::now();
  while (Plays() == 0 && Clock::now() - ended < std::chrono::milliseconds(5000))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Plays(), 1);
  // Keyed after the 150 ms of quiet that follow the signal's end, not before.
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - ended).count(), 0.15);
  ASSERT_TRUE(DlpHost_WaitTransmitIdleForTest(5000));
  // The receiver was reset after the far signal's end, right before the frame went.
  const std::vector<std::string> calls = Calls();
  size_t reset = calls.size(), play = calls.size();
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i] == "resetRx") reset = i;
    if (calls[i].rfind("play ", 0) == 0 && play == calls.size()) play = i;
  }
  ASSERT_LT(reset, calls.size());
  EXPECT_LT(reset, play);
}

TEST_F(DlpHostThreaded, AChannelBusyForTooLongIsKeyedOverInTheEnd) {
  g_busy = true;
  DlpHost_SetChannelWaitsForTest(300, 5, 3000);
  HandOutAText();
  ASSERT_TRUE(DlpHost_WaitTransmitIdleForTest(5000));
  EXPECT_EQ(Plays(), 1);
  EXPECT_NE(EventText().find("[LOCAL][ERROR] 110A channel busy for 0.3 s: sending anyway"), std::string::npos);
}

TEST_F(DlpHostThreaded, ATransmissionNeverPlayedFreesTheDataLink) {
  // The sound card drops 110A blocks while the link is not idle: no end of
  // playing comes, and the data link must not wait minutes for its watchdog.
  g_reportPlayed = false;
  DlpHost_SetChannelWaitsForTest(20000, 5, 200);
  HandOutAText();
  ASSERT_TRUE(DlpHost_WaitTransmitIdleForTest(5000));
  EXPECT_FALSE(g_fs1052Dlp.GetStatus().transmitting);
  const std::string text = EventText();
  EXPECT_NE(text.find("[LOCAL][ERROR] 110A transmission of "), std::string::npos) << text;
  EXPECT_NE(text.find(" bytes not played"), std::string::npos) << text;
  // A report that comes later is not taken for the next transmission's.
  DlpHost_OnTransmissionPlayed();
  EXPECT_FALSE(g_fs1052Dlp.GetStatus().transmitting);
}

TEST_F(DlpHostThreaded, NothingPlaysBeforeInit) {
  uint8_t b[] = {1, 2, 3};
  DlpHost_StartTransmitThread(b, 3);
  EXPECT_NE(EventText().find("110A modem not running: 3 bytes not sent"), std::string::npos);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(DlpHostThreaded, SeriesBoundFromTheModem) {
  // The modem's limit per mode reaches the data link: with 100-byte frames a
  // 1010-byte bound at 600S (mode 6, 1000 + 6 here) holds 8 frames of 111
  // bytes after the 68 bytes of sync and control frame.
  DlpHost_Init();
  DlpHost_SetOwnAddress("ALPHA");
  DlpHost_SetRemoteAddress("BRAVO");
  DlpHost_SetLinkAvailable();
  std::vector<uint8_t> big(5000, 'x');
  big[0] = 4;
  PayloadRequest r{};
  r.arq = 0;  // broadcast: series without a peer
  r.length = static_cast<int>(big.size());
  r.data = big.data();
  int32_t o[11];
  Db_GetDlpOptions(o);
  o[7] = 6;  // broadcast at 600S
  DlpHost_Configure(o);
  ASSERT_GE(DlpHost_SubmitMessage(&r), 0);
  size_t longest = 0;
  for (int i = 0; i < 3000; ++i) {
    DlpHost_Tick();
    ASSERT_TRUE(DlpHost_WaitTransmitIdleForTest(5000));
    if (g_fs1052Dlp.GetStatus().transmitting) g_fs1052Dlp.OnTransmissionComplete();
  }
  for (const auto &c : Calls())
    if (c.rfind("play ", 0) == 0) longest = std::max(longest, c.size() - 5);
  EXPECT_GT(longest, 500u);
  EXPECT_LE(longest, 1006u);
}

// ---- the station's data link against a second one ----

struct Peer {
  FS1052Dlp dlp;
  std::mutex lock;
  std::deque<std::vector<uint8_t>> toHost;
  std::vector<std::unique_ptr<DlpEvent>> events;
};
Peer *g_peer = nullptr;

// The station's modem "plays" straight into the peer's receiver; the end of
// playing comes as the sound card reports it.
bool PlayToPeer(const uint8_t *b, int n) {
  for (int i = 0; i < n; ++i) g_peer->dlp.OnRxByte(b[i]);
  g_peer->dlp.OnRxLost();
  DlpHost_OnTransmissionPlayed();
  return true;
}

// In the station's audio time, stepped by the test 10 ms at a time: the host's
// event thread and transmit worker follow that clock, so what they do is
// bounded in steps, whatever the machine's load. Both links draw on fixed
// random sequences.
class DlpHostLinkThreaded : public DlpHostThreaded {
 protected:
  void SetUp() override {
    Clock_SetMode(CLOCK_AUDIO);
    Clock_SetAudioStart(1700000000);
    DlpHostThreaded::SetUp();
    // A hang of a thread that never waits ends the test, not the run.
    watchdog_ = std::thread([this] {
      std::unique_lock<std::mutex> hold(watchLock_);
      if (!watchCv_.wait_for(hold, std::chrono::seconds(120), [this] { return watchDone_; })) {
        stop_.store(true);
        Clock_WakeDriver();
      }
    });
    g_peer = &peer_;
    DlpHostHooks h = RecordingHooks();
    h.transmit = PlayToPeer;
    DlpHost_SetHooks(h);
    DlpHost_SetEventPeriodForTest(50);
    auto ours = std::make_shared<std::minstd_rand>(11), theirs = std::make_shared<std::minstd_rand>(22);
    g_fs1052Dlp.SetRandom([ours] { return static_cast<uint32_t>((*ours)()); });
    peer_.dlp.SetRandom([theirs] { return static_cast<uint32_t>((*theirs)()); });
    peer_.dlp.SetTransmitCallback([this](DlpTransmission t) {
      std::lock_guard<std::mutex> g(peer_.lock);
      peer_.toHost.push_back(std::move(t.bytes));
    });
    peer_.dlp.Configure(DlpOptions{});
    peer_.dlp.SetOwnAddress("BRAVO", 5);
    peer_.dlp.SetRemoteAddress("ALPHA", 5);
    peer_.dlp.SetLinkAvailable();
    DlpHost_Init();
    DlpHost_SetOwnAddress("ALPHA");
    DlpHost_SetRemoteAddress("BRAVO");
    DlpHost_SetLinkAvailable();
  }
  void TearDown() override {
    // The station's time runs on by itself while the host closes, as after a
    // sound card closes: a wait of its threads under way ends.
    Clock_RunFree();
    DlpHost_Shutdown();
    g_peer = nullptr;
    DlpHostThreaded::TearDown();
    {
      std::lock_guard<std::mutex> hold(watchLock_);
      watchDone_ = true;
    }
    watchCv_.notify_all();
    watchdog_.join();
    Clock_ResetForTest();
  }
  // Until the host's threads have done what the last step gave them.
  void Settle() { ASSERT_TRUE(Clock_WaitIdle(stop_)) << "a thread of the host never waited (2 minutes)"; }
  // One 10 ms tick of the station's time for both links; what the peer sent
  // is heard before the next; the station's sends go as its worker plays them.
  void Step() {
    Clock_Advance(10 * kClockSamplesPerMs);
    Clock_RunDue();
    DlpHost_Tick();
    peer_.dlp.Tick();
    Settle();
    for (;;) {
      std::vector<uint8_t> t;
      {
        std::lock_guard<std::mutex> g(peer_.lock);
        if (peer_.toHost.empty()) break;
        t = std::move(peer_.toHost.front());
        peer_.toHost.pop_front();
      }
      // A data series (byte 3 of the first frame marks no control frame):
      // its first frame garbled once when asked.
      if (garbleFirstDataFrame_ && t.size() > 120 && !(t[3] & 2)) {
        t[60] ^= 0xFF;  // in its data: the frames after it still parse
        garbleFirstDataFrame_ = false;
      }
      DlpHost_OnModemStatus(0, nullptr);
      for (uint8_t b : t) DlpHost_OnModemByte(b);
      DlpHost_OnModemStatus(1, nullptr);
      peer_.dlp.OnTransmissionComplete();
    }
    Settle();
    while (auto e = peer_.dlp.NextEvent()) peer_.events.push_back(std::move(e));
  }
  // Steps until done, at most `steps` of them (20 s of the station's time by default).
  template <class Done>
  bool RunUntil(Done done, int steps = 2000) {
    for (int i = 0; i < steps; ++i) {
      if (done()) return true;
      Step();
      if (stop_.load()) return false;
    }
    return done();
  }
  int PeerCount(int type) {
    int n = 0;
    for (const auto &e : peer_.events) n += e->type == type;
    return n;
  }
  Peer peer_;
  LinePort port_;
  bool garbleFirstDataFrame_ = false;
  std::atomic<bool> stop_{false};
  std::thread watchdog_;
  std::mutex watchLock_;
  std::condition_variable watchCv_;
  bool watchDone_ = false;
};

TEST_F(DlpHostLinkThreaded, AReceivedMessageReachesThePayloadLayerAndTheEventLines) {
  const std::string text = "\x04THE QUICK BROWN FOX\n";
  ASSERT_GE(peer_.dlp.SubmitMessage(reinterpret_cast<const uint8_t *>(text.data()),
                                    static_cast<int>(text.size()), 0, 21, 0),
            0);
  // The peer's account ends with the confirmation and the end of the link.
  ASSERT_TRUE(RunUntil([&] { return PeerCount(DLP_EVENT_DISCONNECT_CONFIRM) == 1; }, 20000));
  EXPECT_EQ(PeerCount(DLP_EVENT_MESSAGE_CONFIRM), 1);
  // The station shows the message, then reports the end of the link.
  ASSERT_TRUE(RunUntil([&] { return !port_.With("FS-1052 Disconnect").empty(); }));
  EXPECT_EQ(port_.With("][FS-1052 Disconnect Indication BRAVO]\r\n").size(), 1u);
  const std::string data = Display_GetDataText();
  EXPECT_NE(data.find("THE QUICK BROWN FOX\n"), std::string::npos);
  // Its start was told: what and how big, from whom.
  EXPECT_EQ(port_.With("][REMOTE][RECEIVING] text from BRAVO, 21 bytes\n").size(), 1u);
  EXPECT_EQ(data.find("THE QUICK BROWN FOX\n"), data.rfind("THE QUICK BROWN FOX\n"));  // once
  // A received message restarts the wait for traffic, and is marked as the
  // data link's before the payload layer has it.
  int twt = 0, marked = 0;
  for (const auto &c : Calls()) {
    twt += c == "twt";
    marked += c == "source before payload";
    EXPECT_NE(c, "source after payload");
  }
  EXPECT_EQ(twt, 1);
  EXPECT_EQ(marked, 1);
}

TEST_F(DlpHostLinkThreaded, ASentPayloadIsConfirmedWithItsIdThenTheLinkEnds) {
  std::string text = "\x04";
  for (int i = 0; i < 2048; ++i) text += static_cast<char>('A' + i % 26);
  PayloadRequest r{};
  r.arq = 1;
  r.messageId = 77;
  r.transport = TRANSPORT_FS1052;
  r.length = static_cast<int>(text.size());
  r.data = reinterpret_cast<uint8_t *>(text.data());
  ASSERT_GE(Payload_Send(&r), 0);
  ASSERT_TRUE(RunUntil([&] { return PeerCount(DLP_EVENT_DISCONNECT_INDICATION) == 1; }, 30000));
  ASSERT_EQ(PeerCount(DLP_EVENT_DATA), 1);
  for (const auto &e : peer_.events) {
    if (e->type == DLP_EVENT_DATA) {
      EXPECT_EQ(std::string(e->data.begin(), e->data.end()), text);
    }
  }
  // One event a period, oldest first.
  ASSERT_TRUE(RunUntil([&] { return !port_.With("FS-1052 Disconnect").empty(); }));
  const auto confirm = port_.With("][FS-1052 Message Confirm ID 77 BRAVO]\r\n");
  const auto down = port_.With("][FS-1052 Disconnect Confirm BRAVO]\r\n");
  ASSERT_EQ(confirm.size(), 1u);
  ASSERT_EQ(down.size(), 1u);
  // Each line is stamped as it is printed, inside its event's handling; the
  // next event's handling begins more than a period after the last ended.
  EXPECT_GE(down[0].second - confirm[0].second, 50);
  // One outcome line names what was confirmed, to whom, right behind the
  // data link's own line (the next line printed, in the same event's turn:
  // order, not the test thread's view of the time, tells it).
  const auto outcome = port_.With("][LOCAL][CONFIRMED] text (ID 77) to BRAVO, 2049 bytes");
  ASSERT_EQ(outcome.size(), 1u);
  EXPECT_NE(port_.After("][FS-1052 Message Confirm ID 77 BRAVO]").find("][LOCAL][CONFIRMED] text (ID 77)"),
            std::string::npos);
  EXPECT_LT(outcome[0].second, down[0].second);
  EXPECT_TRUE(port_.With("][LOCAL][FAILED]").empty());
}

// Lines of a 6 KB text both ways, the progress looked at every 20 ms and a
// line due every 100 ms here (15 s on a station).
TEST_F(DlpHostLinkThreaded, ProgressLinesAndTheStatusBarFollowATransfer) {
  DlpHost_SetProgressTimesForTest(20, 0, 100, 100);
  std::string text = "\x04";
  for (int i = 0; i < 6000; ++i) text += static_cast<char>('A' + i % 26);
  PayloadRequest r{};
  r.arq = 1;
  r.messageId = 5;
  std::snprintf(r.destination, sizeof r.destination, "BRAVO");
  std::snprintf(r.label, sizeof r.label, "notes.txt");
  r.contentBytes = 6000;  // the lines count the text, not its identifier
  r.transport = TRANSPORT_FS1052;
  r.length = static_cast<int>(text.size());
  r.data = reinterpret_cast<uint8_t *>(text.data());
  ASSERT_GE(Payload_Send(&r), 0);
  int shownMax = -1;
  std::string bar;
  for (int i = 0; i < 20000 && port_.With("[LOCAL][CONFIRMED]").empty(); ++i) {
    Step();
    std::string t;
    const int p = Status_GetTransferProgress(&t);
    if (p > shownMax) {
      shownMax = p;
      bar = t;
    }
  }
  // Named with the id of the data link's confirm line.
  ASSERT_EQ(port_.With("][LOCAL][CONFIRMED] notes.txt (ID 5) to BRAVO, 6000 bytes").size(), 1u);
  const auto lines = port_.With("][LOCAL][PROGRESS] notes.txt (ID 5) to BRAVO: ");
  ASSERT_FALSE(lines.empty());
  // Sent (the series on air counted as it is played) and confirmed.
  EXPECT_NE(lines.back().first.find(" of 6000 bytes sent ("), std::string::npos) << lines.back().first;
  EXPECT_NE(lines.back().first.find(" %), "), std::string::npos) << lines.back().first;
  EXPECT_NE(lines.back().first.find(" confirmed, "), std::string::npos) << lines.back().first;
  EXPECT_NE(lines.back().first.find(" left\n"), std::string::npos) << lines.back().first;
  EXPECT_GE(shownMax, 0);
  EXPECT_EQ(bar.rfind("Sending notes.txt (ID 5) to BRAVO: ", 0), 0u) << bar;
  // Once done the bar goes.
  ASSERT_TRUE(RunUntil([&] { return Status_GetTransferProgress(nullptr) < 0; }));
}

TEST_F(DlpHostLinkThreaded, AFileTransfersReplyIsToldByItsOwnLineOnly) {
  std::string reply(1, '\1');
  reply += "OK download\\a.txt";
  reply += '\0';
  ASSERT_GE(peer_.dlp.SubmitMessage(reinterpret_cast<const uint8_t *>(reply.data()), static_cast<int>(reply.size()),
                                    0, 0, 0),
            0);
  ASSERT_TRUE(RunUntil([&] { return !port_.With("][REMOTE][TRANSFER] OK download\\a.txt").empty(); }));
  EXPECT_TRUE(port_.With("[REMOTE][RECEIVING]").empty());
}

TEST_F(DlpHostLinkThreaded, AMessageCutOffByTheLinkSaysSoAtTheSender) {
  std::string text = "\x04";
  for (int i = 0; i < 20000; ++i) text += static_cast<char>('a' + i % 26);
  PayloadRequest r{};
  r.arq = 1;
  r.messageId = 9;
  r.transport = TRANSPORT_FS1052;
  r.length = static_cast<int>(text.size());
  r.data = reinterpret_cast<uint8_t *>(text.data());
  ASSERT_GE(Payload_Send(&r), 0);
  // Until the first series has been acknowledged, then the ALE link goes.
  ASSERT_TRUE(RunUntil([&] { return g_fs1052Dlp.GetProgress().sending.doneBytes > 0; }, 30000));
  DlpHost_Stop();
  DlpHost_ResetAfterUnlink();
  ASSERT_TRUE(RunUntil([&] { return !port_.With("[LOCAL][FAILED]").empty(); }));
  const auto failed = port_.With("][LOCAL][FAILED] text (ID 9) to BRAVO: link lost (");
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].first.find(" of 20001 bytes confirmed)\n"), std::string::npos) << failed[0].first;
  EXPECT_TRUE(port_.With("[LOCAL][CONFIRMED]").empty());
}

TEST_F(DlpHostLinkThreaded, AMessageReceivedInPartSaysSoAtTheReceiver) {
  // A file: identifier 0, its name and a NUL, its 20000 bytes and a
  // two-byte check; told by the file's own bytes.
  std::string text(1, '\0');
  text += "big.dat";
  text += '\0';
  for (int i = 0; i < 20000; ++i) text += static_cast<char>(i * 7);
  text += "\x12\x34";
  ASSERT_GE(peer_.dlp.SubmitMessage(reinterpret_cast<const uint8_t *>(text.data()), static_cast<int>(text.size()),
                                    0, 3, 0),
            0);
  ASSERT_TRUE(RunUntil([&] { return !port_.With("[REMOTE][RECEIVING]").empty(); }));
  EXPECT_EQ(port_.With("][REMOTE][RECEIVING] file big.dat from BRAVO, 20000 bytes\n").size(), 1u);
  DlpHost_Stop();
  ASSERT_TRUE(RunUntil([&] { return !port_.With("[REMOTE][FAILED]").empty(); }));
  const auto failed = port_.With("][REMOTE][FAILED] file big.dat from BRAVO: link lost (");
  ASSERT_EQ(failed.size(), 1u) << port_.With("[REMOTE][FAILED]")[0].first;
  EXPECT_NE(failed[0].first.find(" of 20000 bytes received)\n"), std::string::npos) << failed[0].first;
}

// The first series lost the file's first frame: its start is told as a
// message; once its first bytes are held the lines name the file and count
// its own bytes. (The file's check is not what is looked at here.)
TEST_F(DlpHostLinkThreaded, AStartWithoutItsFirstBytesIsNamedOnceTheyCome) {
  DlpHost_SetProgressTimesForTest(20, 0, 100, 100);
  garbleFirstDataFrame_ = true;
  std::string text(1, '\0');
  text += "big.dat";
  text += '\0';
  for (int i = 0; i < 30000; ++i) text += static_cast<char>(i * 7);
  text += "\x12\x34";
  ASSERT_GE(peer_.dlp.SubmitMessage(reinterpret_cast<const uint8_t *>(text.data()), static_cast<int>(text.size()),
                                    0, 3, 0),
            0);
  ASSERT_TRUE(RunUntil([&] { return !port_.With("][REMOTE][PROGRESS] file big.dat from BRAVO: ").empty(); }));
  EXPECT_EQ(port_.With("][REMOTE][RECEIVING] message from BRAVO, 30011 bytes\n").size(), 1u);
  const auto lines = port_.With("][REMOTE][PROGRESS] file big.dat from BRAVO: ");
  EXPECT_NE(lines[0].first.find(" of 30000 bytes received ("), std::string::npos) << lines[0].first;
}

}  // namespace
