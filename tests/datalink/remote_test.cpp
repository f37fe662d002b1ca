// The remote-control interface over a real loopback socket: the exact bytes
// of every reply and notice, the pacing of lines, the echo of console lines,
// one client at a time, the allow-list and a listener that cannot start.
#include "datalink/remote.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "gateway_test_util.h"
#include "platform/tcp.h"

namespace {

std::mutex g_lock;
std::vector<std::string> g_calls;
std::atomic<int> g_linked{0};

void Record(const std::string &s) {
  std::lock_guard<std::mutex> g(g_lock);
  g_calls.push_back(s);
}

std::vector<std::string> TakeCalls() {
  std::lock_guard<std::mutex> g(g_lock);
  std::vector<std::string> c;
  c.swap(g_calls);
  return c;
}

RemoteHooks Hooks() {
  RemoteHooks h;
  h.executeLine = [](char *line) {
    Record(std::string("mmi[") + line + "]");
    Display_Print("MMI SAYS %s\n", line);
  };
  h.callAddress = [](const char *a, const char *amd) {
    Record(std::string("call ") + a + " [" + amd + "]");
    return 1;
  };
  h.callOne = [](const char *a, const char *amd) {
    Record(std::string("link ") + a + " [" + amd + "]");
    return 1;
  };
  h.clearAddress = [](const char *a, const char *) {
    Record(std::string("clear ") + a);
    return 1;
  };
  h.isLinkedAndQuiet = [] { return g_linked.load(); };
  h.anyLink = [] { return g_linked.load(); };
  h.setTerminatorThisIs = [] { Record("THIS IS"); };
  h.setTerminatorThisWas = [] { Record("THIS WAS"); };
  h.openCatPort = [](int port) { return port == 2 ? 0 : -1; };
  return h;
}

// The next bytes from the client are exactly `text`.
void ExpectNext(gwtest::RawClient &c, const std::string &text) { EXPECT_EQ(c.Read(text.size()), text); }

void FixedClock(TodRecord *t) {
  *t = TodRecord{};
  t->hours = 12;
  t->minutes = 34;
  t->seconds = 56;
  t->day = 1;
  t->month = 2;
  t->year = 2024;
}

class RemoteThreaded : public gwtest::FolderTest {
 protected:
  void SetUp() override {
    gwtest::FolderTest::SetUp();
    Remote_ResetForTest();
    Remote_SetHooks(Hooks());
    TakeCalls();
    g_linked = 0;
    Display_SetClockForTest(FixedClock);
    Db_SetRemotePort(0);  // any free port
  }
  void TearDown() override {
    Remote_ResetForTest();
    gwtest::FolderTest::TearDown();
  }
  // Starts the interface and connects; a first exchange makes sure the
  // client is the one being served.
  std::unique_ptr<gwtest::RawClient> Connect() {
    if (!Remote_IsStarted()) Remote_Start();
    EXPECT_TRUE(Remote_IsStarted());
    auto c = std::make_unique<gwtest::RawClient>(Remote_GetPort());
    EXPECT_TRUE(c->Ok());
    c->Send("GR\n");
    ExpectNext(*c, "OK\n\r");
    return c;
  }
};

TEST_F(RemoteThreaded, EveryVerbAnswersWithItsExactBytesOneLinePer100Ms) {
  auto c = Connect();
  struct Case {
    const char *line;
    const char *reply;
  } cases[] = {
      {"AMD:HELLO\n", "OK\n\r"},
      {"CALLTI:ALPHA\n", "OK\n\r"},
      {"CALLTW:*\r\n", "OK\n\r"},
      {"CALLTI:bad address\n", "ERROR\n\r"},
      {"COM2\n", "OK\n\r"},
      {"COM7\n", "ERROR\n\r"},
      {"DISCONNECT\n", "OK\n\r"},  // not linked: nothing to clear
      {"LINKTIMEOUT:0\n", "OK\n\r"},
      {"RXAUTOFILL:1\n", "OK\n\r"},
      {"SELF03:KESTREL\n", "OK\n\r"},
      {"TXSILENT:1\n", "OK\n\r"},
      {"WAITRX:5\n", "OK\n\r"},
      {"CH\n", "OK\n\r"},
      {"ERASE:\n", "OK\n\r"},
      {"FI\n", "OK\n\r"},
      {"FR\n", "OK\n\r"},
      {"GR\n", "OK\n\r"},
      {"LQA\n", "OK\n\r"},
      {"CONNECTPLOVER:WREN\n", "READY\n\r"},
      {"CMD LIST\n", "MMI SAYS  LIST\n\rOK\n\r"},
      {"NOSUCHVERB\r", "ERROR Command not supported:\n\r"},
  };
  std::string all, expected;
  for (const Case &k : cases) {
    all += k.line;
    expected += k.reply;
  }
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(c->Send(all));
  EXPECT_EQ(c->Read(expected.size()), expected);
  const auto took = std::chrono::steady_clock::now() - t0;
  // The sender pauses after each line, so the last reply cannot come sooner.
  EXPECT_GE(took, std::chrono::milliseconds(kRemoteLinePacingMs * std::size(cases)));
  EXPECT_EQ(c->ReadFor(300), "");
  EXPECT_EQ(TakeCalls(),
            (std::vector<std::string>{"THIS IS", "call ALPHA [HELLO]", "THIS WAS", "call @?@ []", "mmi[ LIST]"}));
  EXPECT_EQ(Db_GetTwa(), 10000);
  EXPECT_EQ(Db_IsRxAutoFill(), 1);
  EXPECT_STREQ(Db_GetOwnAddress(3)->name, "KESTREL");
  EXPECT_EQ(Db_GetChannel(7)->usage, 0);
  EXPECT_EQ(Db_GetOtherAddress(12)->twrMs, 5000);
}

TEST_F(RemoteThreaded, NoticesHaveTheirExactBytes) {
  auto c = Connect();
  Remote_NotifyLinkedAsCalled("BRAVO");
  ExpectNext(*c, "LINKED:BRAVO\n\r");
  Remote_NotifyLinkedAsCaller("ALPHA");
  ExpectNext(*c, "LINKEDALPHA\n\r");
  Remote_NotifyLinkedAsCaller("");
  ExpectNext(*c, "LINKED\n\r");
  Remote_NotifyAmdSent("");  // nothing was marked: no notice
  Remote_MarkAmdQueued();
  Remote_NotifyAmdSent("");
  ExpectNext(*c, "SENT AMD\n\r");
  Remote_MarkAmdQueued();
  Remote_ClearAmdQueued();
  Remote_NotifyAmdSent("");
  Remote_NotifyAmd("KESTREL", "BRAVO", "HELLO\x07THERE");
  const std::string amd = "[AMD][12:34:56][KESTREL][BRAVO][HELLO\\x07THERE]\r\n\r";
  ExpectNext(*c, amd);
  Remote_NotifyResumedScanning();
  ExpectNext(*c, "[12:34:56][RESUMED SCANNING]\n\r");
  Remote_NotifyCallAbandoned("");
  Remote_NotifyUnlinked("BRAVO");
  EXPECT_EQ(c->ReadFor(300), "");
  Remote_Stop();
  ExpectNext(*c, "EXIT\n\r");
  EXPECT_TRUE(c->ClosedByPeer());
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
}

TEST_F(RemoteThreaded, PendingAmdGoesOverTheLinkWhenItComesUp) {
  auto c = Connect();
  ASSERT_TRUE(c->Send("AMD:HELLO\nCALLTW:ALPHA\n"));
  ExpectNext(*c, "OK\n\rOK\n\r");
  TakeCalls();
  Remote_NotifyLinkedAsCaller("ALPHA");
  ExpectNext(*c, "LINKEDALPHA\n\r");
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"link ALPHA [HELLO]"});
  EXPECT_EQ(Remote_GetPendingAmd(), "");
  // The station that called us becomes the one an AMD goes to.
  Remote_NotifyLinkedAsCalled("BRAVO");
  ExpectNext(*c, "LINKED:BRAVO\n\r");
  g_linked = 1;
  ASSERT_TRUE(c->Send("AMD:QSL\n"));
  ExpectNext(*c, "OK\n\r");
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"link BRAVO [QSL]"});
}

TEST_F(RemoteThreaded, LinesLongerThan179CharactersAreDiscardedUpToTheirEnd) {
  auto c = Connect();
  const std::string fits = "CMD" + std::string(175, 'A') + "\n";      // 179 with the line feed
  const std::string tooLong = "CMD" + std::string(176, 'B') + "\n";  // 180
  ASSERT_EQ(fits.size(), 179u);
  ASSERT_TRUE(c->Send(fits + tooLong + "CMD" + std::string(500, 'C') + "\r\nLQA\n"));
  ExpectNext(*c, "MMI SAYS " + std::string(175, 'A') + "\n\rOK\n\r");
  ExpectNext(*c, "ERROR\n\r");
  ExpectNext(*c, "ERROR\n\r");
  ExpectNext(*c, "OK\n\r");
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"mmi[" + std::string(175, 'A') + "]"});
}

TEST_F(RemoteThreaded, OutOfRangeSelfIsAnError) {
  auto c = Connect();
  ASSERT_TRUE(c->Send("SELF20:KESTREL\nSELF-1:KESTREL\nSELF00:KES TREL\nSELF00:KESTREL\n"));
  ExpectNext(*c, "ERROR\n\rERROR\n\rERROR\n\rOK\n\r");
  EXPECT_STREQ(Db_GetOwnAddress(0)->name, "KESTREL");
  EXPECT_EQ(Db_GetOwnAddress(19)->inUse, 0);
}

TEST_F(RemoteThreaded, ConsoleLinesAreEchoedInOrderWithTheReplies) {
  Display_EnableEcho();
  auto c = Connect();
  c->ReadFor(300);  // the console lines of the start and the connection, if any
  Display_Print("[12:34:56][CHN 01][LINKED  ][ALPHA]\n");
  ExpectNext(*c, "[12:34:56][CHN 01][LINKED  ][ALPHA]\n\r");
  ASSERT_TRUE(c->Send("CMD STATUS\n"));
  // What the command printed comes before its reply.
  ExpectNext(*c, "MMI SAYS  STATUS\n\rOK\n\r");
}

// A station without the interface keeps nothing for an echo nobody takes; once the
// interface starts, the console is echoed again.
TEST_F(RemoteThreaded, WithoutTheInterfaceTheConsoleKeepsNoEchoAndWithItEchoesAgain) {
  Display_ResetForTest();
  Display_SetClockForTest(FixedClock);
  Db_DisableRemote();
  Display_EnableEcho();
  Remote_StartIfEnabled();
  EXPECT_FALSE(Remote_IsStarted());
  for (int i = 0; i < 100; ++i) Display_Print("[12:34:56][CHN 01][NOBODY  ][%d]\n", i);
  std::string echoed;
  EXPECT_FALSE(Display_TakeEcho(&echoed)) << echoed;
  auto c = Connect();
  c->ReadFor(300);
  Display_Print("[12:34:56][CHN 01][LINKED  ][ALPHA]\n");
  ExpectNext(*c, "[12:34:56][CHN 01][LINKED  ][ALPHA]\n\r");
}

TEST_F(RemoteThreaded, NoticesNeverWaitForTheClient) {
  auto c = Connect();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) Remote_NotifyResumedScanning();
  // Sending them takes ten seconds; queueing them must not.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(5000));
  const std::string one = "[12:34:56][RESUMED SCANNING]\n\r";
  ExpectNext(*c, one + one + one);
}

// While one client is served, the next is told so at once and closed: what
// it sent is never run, then or when the first has gone.
TEST_F(RemoteThreaded, OneClientAtATimeTheNextIsToldAtOnce) {
  auto first = Connect();
  gwtest::RawClient second(Remote_GetPort());
  ASSERT_TRUE(second.Ok());
  ASSERT_TRUE(second.Send("CALLTI:BRAVO\n"));
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(second.ReadUntil("\r", 2000), "ERROR Busy: another client is connected\n\r");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000));
  EXPECT_TRUE(second.ClosedByPeer(3000));
  first->Close();
  // The next one is served once the service has seen the first go.
  std::unique_ptr<gwtest::RawClient> next;
  for (int tries = 0; tries < 100 && next == nullptr; ++tries) {
    auto c = std::make_unique<gwtest::RawClient>(Remote_GetPort());
    ASSERT_TRUE(c->Send("LQA\n"));
    const std::string line = c->ReadUntil("\r", 2000);
    if (line == "OK\n\r") next = std::move(c);
    else std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_NE(next, nullptr);
  gwtest::RawClient &third = *next;
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{});  // BRAVO was never called
  // Lines queued for the first client never reach the third.
  Remote_NotifyLinkedAsCalled("BRAVO");
  ExpectNext(third, "LINKED:BRAVO\n\r");
  const std::string log = Display_GetEventText();
  EXPECT_NE(log.find("Remote control connection from 127.0.0.1:"), std::string::npos);
  EXPECT_NE(log.find("Remote control refused connection from 127.0.0.1:"), std::string::npos) << log;
}

TEST_F(RemoteThreaded, AddressesOutsideTheAllowListAreRefused) {
  gwtest::WriteFile("gateways.conf", "allow 10.1.2.3\nallow 192.168.0.0/16\n");
  Remote_Start();
  ASSERT_TRUE(Remote_IsStarted());
  gwtest::RawClient c(Remote_GetPort());
  ASSERT_TRUE(c.Ok());
  c.Send("LQA\n");
  EXPECT_TRUE(c.ClosedByPeer());
  EXPECT_NE(Display_GetEventText().find("Remote control refused connection from 127.0.0.1:"), std::string::npos);
  Remote_Stop();
  gwtest::WriteFile("gateways.conf", "allow 127.0.0.0/8\n");
  auto ok = Connect();
}

TEST_F(RemoteThreaded, ListenerThatCannotStartSaysSoOnceAndStops) {
  std::string error;
  const int taken = Tcp_Listen(Tcp_LoopbackAddress(), 0, 1, &error);
  ASSERT_GE(taken, 0);
  Db_SetRemotePort(htons(Tcp_LocalPort(taken)));
  Remote_Start();
  EXPECT_FALSE(Remote_IsStarted());
  EXPECT_EQ(Remote_GetPort(), 0);
  const std::string text = Display_GetEventText();
  const std::string line = "Remote control cannot listen on 127.0.0.1:" + std::to_string(Tcp_LocalPort(taken)) +
                           ": " + std::strerror(EADDRINUSE);
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);  // once
  Remote_NotifyResumedScanning();  // stopped: nothing queued, nothing breaks
  Tcp_Close(taken);
}

TEST_F(RemoteThreaded, StartsOnlyWhenEnabled) {
  Db_SetRemoteEnabled(0);
  Remote_StartIfEnabled();
  EXPECT_FALSE(Remote_IsStarted());
  Db_SetRemoteEnabled(1);
  Remote_StartIfEnabled();
  EXPECT_TRUE(Remote_IsStarted());
  EXPECT_NE(Display_GetEventText().find("Remote control listening on 127.0.0.1:" + std::to_string(Remote_GetPort())),
            std::string::npos);
  Remote_Stop();
  EXPECT_FALSE(Remote_IsStarted());
}
}  // namespace

namespace {
// A burst of console text (a gateway, a long listing) backs up the echo:
// the client's own reply still comes at once, the echo keeps to its bound in
// bytes, and the client is told how much of it was dropped.
// The pauses between lines are the test's steps here, so what goes out in
// which pause does not hang on the machine's speed.
TEST_F(RemoteThreaded, RepliesGoAheadOfABackedUpEchoThatDropsWhatDoesNotFit) {
  Display_EnableEcho();
  auto c = Connect();
  Remote_SetPacingStepsForTest(true);
  for (int i = 0; i < 5000; ++i) Display_Print("[%04d ECHOED LINE]\n", i);  // 5000 x 19 bytes: past 64 KB
  EXPECT_GT(Display_EchoDropped(), 0u);
  ASSERT_TRUE(c->Send("LQA\n"));
  // The reply waits in the queue for the end of the pause under way.
  for (int i = 0; i < 30000 && Remote_QueuedRepliesForTest() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(Remote_QueuedRepliesForTest(), 1u);
  Remote_PacingStepForTest();
  const std::string upToReply = c->ReadUntil("OK\n\r", 10000);
  EXPECT_EQ(upToReply.substr(upToReply.size() >= 4 ? upToReply.size() - 4 : 0), "OK\n\r") << upToReply;
  // Of the thousands of lines queued, only the one that may have gone at the
  // end of the pause after GR came before it: the reply was the next line.
  auto echoed = [](const std::string &text) {
    size_t n = 0;
    for (size_t at = text.find("ECHOED LINE"); at != std::string::npos; at = text.find("ECHOED LINE", at + 1)) ++n;
    return n;
  };
  EXPECT_LE(echoed(upToReply), 1u) << upToReply;
  // The drops are told with the first echo line after them, all of them: the
  // counts told add up to the queue's own count once an echo line has gone
  // after the burst.
  const std::string mark = "* ECHO: ";
  auto told = [&](const std::string &all) {
    size_t sum = 0;
    for (size_t at = all.find(mark); at != std::string::npos; at = all.find(mark, at + 1)) {
      const size_t end = all.find(" CONSOLE TEXTS DROPPED, THE CLIENT READ TOO SLOWLY\n", at);
      if (end == std::string::npos) return static_cast<size_t>(-1);
      sum += std::stoul(all.substr(at + mark.size(), end - at - mark.size()));
    }
    return sum;
  };
  std::string all = upToReply;
  for (int step = 0; step < 3 && told(all) != Display_EchoDropped(); ++step) {
    Remote_PacingStepForTest();
    all += c->ReadUntil("ECHOED LINE]\n\r", 10000);
  }
  EXPECT_EQ(told(all), Display_EchoDropped()) << all;
  EXPECT_LE(echoed(all), echoed(upToReply) + 3) << all;
}
}  // namespace
