#include "core/display/display.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/notify.h"

namespace {

void FixedClock(TodRecord *t) { *t = TodRecord{250, 3, 5, 9, 17, 12, 2026}; }

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Display_ResetForTest();
    Display_SetClockForTest(FixedClock);
  }
  void TearDown() override { Display_ResetForTest(); }
};

std::vector<std::string> sent;
void Collect(const char *text) { sent.emplace_back(text); }

TEST_F(DisplayTest, PrintPutsEachTextInFront) {
  Display_Print("X\n");
  Display_Print("A");
  Display_Print("B\n");
  EXPECT_EQ(Display_GetEventText(), "B\nAX\n");
}

TEST_F(DisplayTest, AppendAndDataGoToTheEnd) {
  Display_Print("X\n");
  EXPECT_EQ(Display_PrintAppend("C\n"), 2);
  EXPECT_EQ(Display_GetEventText(), "X\nC\n");
  Display_PrintData("one %d\n", 1);
  Display_PrintData("two\n");
  EXPECT_EQ(Display_GetDataText(), "one 1\ntwo\n");
}

TEST_F(DisplayTest, EmptyTextChangesNothingButIsEchoed) {
  Display_Print("X\n");
  Display_EnableEcho();
  EXPECT_EQ(Display_Print("%s", ""), 0);
  EXPECT_EQ(Display_GetEventText(), "X\n");
  sent.clear();
  EXPECT_EQ(Display_PumpEcho(Collect, 0), 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "");
}

TEST_F(DisplayTest, EchoKeepsCallOrderAndOnlyWhileEnabled) {
  Display_Print("not echoed\n");
  Display_EnableEcho();
  Display_Print("A ");
  Display_PrintAppend("B\n");
  Display_PrintData("data is never echoed\n");
  Display_DisableEcho();
  Display_Print("off\n");
  sent.clear();
  Display_PumpEcho(Collect, 0);
  EXPECT_EQ(sent, (std::vector<std::string>{"A ", "B\n"}));
}

// A text is queued for the remote client before the console shows it: a
// client that connects after seeing a line on the console (its queue is
// emptied then) never gets that line as if it had been printed for it.
class EchoAtConsole final : public NotifyPort {
 public:
  EchoAtConsole() { Notify_SetPort(this); }
  ~EchoAtConsole() override { Notify_SetPort(nullptr); }
  void TextChanged(NotifyText which, const char *added, bool) override {
    if (which != NOTIFY_EVENT_TEXT) return;
    sent.clear();
    Display_PumpEcho(Collect, 0);
    seen.push_back(std::string(added) + (sent.empty() ? " (not queued yet)" : " (queued: " + sent[0] + ")"));
  }
  void StatusChanged(StatusPane, int) override {}
  void WarningBox(const char *) override {}
  void PromptOwnAddress() override {}
  void Beep(int, int) override {}
  int ShellOpen(const char *) override { return -1; }
  std::vector<std::string> seen;
};

TEST_F(DisplayTest, ATextIsQueuedForTheClientBeforeTheConsoleShowsIt) {
  Display_EnableEcho();
  EchoAtConsole port;
  Display_Print("ONE\n");
  Display_PrintAppend("TWO\n");
  EXPECT_EQ(port.seen, (std::vector<std::string>{"ONE\n (queued: ONE\n)", "TWO\n (queued: TWO\n)"}));
}

// The remote interface traces each line it sends through Display_Print; that
// trace line is shown here but must not be echoed again.
void SendWithTrace(const char *text) {
  sent.emplace_back(text);
  Display_Print("<<FROM GANNET->%s\r\n", text);
}

TEST_F(DisplayTest, TraceOfAnEchoedLineIsNotEchoedAgain) {
  Display_EnableEcho();
  Display_Print("HELLO\n");
  sent.clear();
  EXPECT_EQ(Display_PumpEcho(SendWithTrace, 0), 1);
  EXPECT_EQ(Display_PumpEcho(SendWithTrace, 0), 0);
  EXPECT_EQ(sent, (std::vector<std::string>{"HELLO\n"}));
  EXPECT_EQ(Display_GetEventText(), "<<FROM GANNET->HELLO\n\r\nHELLO\n");
  // Other threads' prints are still echoed after the send.
  Display_Print("NEXT\n");
  EXPECT_EQ(Display_PumpEcho(Collect, 0), 1);
}

TEST_F(DisplayTest, LongTextIsKeptWholeAndEchoedInPieces) {
  std::string longText(9000, 'x');
  Display_EnableEcho();
  EXPECT_EQ(Display_Print("%s", longText.c_str()), 9000);
  EXPECT_EQ(Display_GetEventText(), longText);
  sent.clear();
  Display_PumpEcho(Collect, 0);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].size(), 4095u);
  EXPECT_EQ(sent[1].size(), 4095u);
  EXPECT_EQ(sent[2].size(), 810u);
}

TEST_F(DisplayTest, EchoQueueDropsOldestWhenNobodySends) {
  Display_EnableEcho();
  for (size_t i = 0; i < kEchoQueueLimit + 5; ++i) Display_Print("%zu\n", i);
  EXPECT_EQ(Display_EchoDropped(), 5u);
  sent.clear();
  Display_PumpEcho(Collect, 0);
  ASSERT_EQ(sent.size(), kEchoQueueLimit);
  EXPECT_EQ(sent.front(), "5\n");
}

TEST_F(DisplayTest, PrintIfTraceOnlyWithRemoteTrace) {
  Display_Print("X\n");
  Display_PrintIfTrace("socket error %d\n", 10);
  EXPECT_EQ(Display_GetEventText(), "X\n");
  remoteTraceEnabled.store(1);
  Display_EnableEcho();
  Display_PrintIfTrace("socket error %d\n", 10);
  Display_PrintIfTrace("%s", "");
  remoteTraceEnabled.store(0);
  EXPECT_EQ(Display_GetEventText(), "X\nsocket error 10\n");
  EXPECT_EQ(Display_PumpEcho(Collect, 0), 0);  // never echoed
}

TEST_F(DisplayTest, Stamps) {
  EXPECT_STREQ(Display_TimeStamp(), "09:05:03");
  EXPECT_STREQ(Display_DateTimeStamp(), "12-17-2026 09:05:03");
  EXPECT_STREQ(Display_FormatDateTime(TodRecord{0, 59, 58, 23, 1, 2, 2024}), "02-01-2024 23:58:59");
  EXPECT_STREQ(Display_ChannelLabel(7), "CHN 07");
  EXPECT_STREQ(Display_ChannelLabel(100), "CHN 100");
}

TEST_F(DisplayTest, BerAndSinadTexts) {
  EXPECT_STREQ(Display_FormatBer(-1), "");
  EXPECT_STREQ(Display_FormatBer(3), "BER 3");
  EXPECT_STREQ(Display_FormatSinad(10.0f), "SINAD 60.0");
  EXPECT_STREQ(Display_FormatSinad(0.0f), "");
  EXPECT_STREQ(Display_FormatSinad(-2.0f), "");
}

TEST_F(DisplayTest, MainFrameTexts) {
  Status_PostModemText("FALLBACK", "");
  EXPECT_EQ(Status_GetModemText(), "FALLBACK");
  Status_PostModemText("FALLBACK", "RX 600S");
  EXPECT_EQ(Status_GetModemText(), "RX 600S");
  Status_PostModemText("", "");
  EXPECT_EQ(Status_GetModemText(), "");
  Status_PostModemText(nullptr, nullptr);
  EXPECT_EQ(Status_GetModemText(), "");
  Status_PostRecorderText("RECORDING");
  EXPECT_EQ(Status_GetRecorderText(), "RECORDING");
  Status_PostAleModeText("ALTERNATE");
  EXPECT_EQ(Status_GetAleModeText(), "ALTERNATE");
  Display_ShowTx();
  EXPECT_EQ(Display_GetStatusTxRxText(), "TX");
  Display_ShowRx();
  EXPECT_EQ(Display_GetStatusTxRxText(), "RX");
}

TEST_F(DisplayTest, ConsoleFeedGivesCallOrder) {
  Display_Print("lost before the feed\n");
  Display_EnableConsoleFeed(1);
  Display_Print("A ");
  Display_Print("B\n");
  Display_PrintAppend("C\n");
  Display_PrintData("D\n");
  std::vector<DisplayPiece> feed;
  EXPECT_EQ(Display_TakeConsoleFeed(&feed), 4u);
  ASSERT_EQ(feed.size(), 4u);
  EXPECT_EQ(feed[0].text, "A ");
  EXPECT_EQ(feed[1].text, "B\n");
  EXPECT_EQ(feed[2].pane, DISPLAY_EVENT_END);
  EXPECT_EQ(feed[3].pane, DISPLAY_DATA);
  feed.clear();
  EXPECT_EQ(Display_TakeConsoleFeed(&feed), 0u);
}

TEST_F(DisplayTest, TakeTextsEmptiesBoth) {
  Display_Print("E\n");
  Display_PrintData("D\n");
  std::string e, d;
  Display_TakeTexts(&e, &d);
  EXPECT_EQ(e, "E\n");
  EXPECT_EQ(d, "D\n");
  EXPECT_EQ(Display_GetEventText(), "");
  EXPECT_EQ(Display_GetDataText(), "");
}

TEST_F(DisplayTest, EscapeKeepsPrintableText) {
  const char raw[] = "OK\x01\x1b[2J\x7f\xff\n";
  EXPECT_EQ(Display_Escape(raw, sizeof raw - 1, false), "OK\\x01\\x1B[2J\\x7F\\xFF\\x0A");
  EXPECT_EQ(Display_Escape(raw, sizeof raw - 1, true), "OK\\x01\\x1B[2J\\x7F\\xFF\n");
  EXPECT_EQ(Display_Escape("A B,C", 5, false), "A B,C");
}

// Eight threads print while a sender pumps the echo and a reader takes the
// console feed: every line arrives once, whole, in the text and in the echo.
TEST(DisplayThreaded, EightPrintersOneSender) {
  Display_ResetForTest();
  Display_SetClockForTest(FixedClock);
  Display_EnableEcho();
  Display_EnableConsoleFeed(1);
  constexpr int kThreads = 8, kLines = 400;
  std::atomic<bool> done{false};
  std::vector<std::string> echoed;
  static std::vector<std::string> *sink;
  sink = &echoed;
  std::thread sender([&] {
    while (!done.load()) Display_PumpEcho([](const char *t) { sink->emplace_back(t); }, 5);
    Display_PumpEcho([](const char *t) { sink->emplace_back(t); }, 0);
  });
  std::vector<DisplayPiece> feed;
  std::thread reader([&] {
    while (!done.load()) {
      Display_TakeConsoleFeed(&feed);
      (void)Display_GetEventText();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<std::thread> printers;
  for (int t = 0; t < kThreads; ++t)
    printers.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) {
        if (i % 2)
          Display_Print("[%s][T%d L%d]\n", Display_TimeStamp(), t, i);
        else
          Display_PrintAppend("[%s][T%d L%d]\n", Display_TimeStamp(), t, i);
        Display_PrintData("%s\n", Display_ChannelLabel(t));
      }
    });
  for (auto &p : printers) p.join();
  done.store(true);
  sender.join();
  reader.join();
  Display_TakeConsoleFeed(&feed);

  std::string text = Display_GetEventText();
  std::set<std::string> seen;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    seen.insert(text.substr(start, end - start + 1));
    start = end + 1;
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLines));
  EXPECT_EQ(Display_EchoDropped() + echoed.size(), static_cast<size_t>(kThreads * kLines));
  std::set<std::string> echoSet(echoed.begin(), echoed.end());
  EXPECT_EQ(echoSet.size(), echoed.size());
  EXPECT_EQ(feed.size(), static_cast<size_t>(2 * kThreads * kLines));
  std::string data = Display_GetDataText();
  EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), kThreads * kLines);
  Display_ResetForTest();
}

}  // namespace

namespace {
// "LINE 00042" padded with dots to 40 characters, line end included.
std::string NumberedLine(int n) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "LINE %05d.............................\n", n);
  return std::string(buf, 40);
}
}  // namespace

TEST_F(DisplayTest, EventTextStaysBoundedAndKeepsTheNewestRun) {
  constexpr int kLines = 30000;  // 1.2 MB printed
  for (int i = 0; i < kLines; ++i) Display_Print("%s", NumberedLine(i).c_str());
  const std::string text = Display_GetEventText();
  EXPECT_LE(text.size(), 64u << 10);
  EXPECT_GE(text.size(), 49152u - 40);  // trimmed to three quarters, whole lines
  ASSERT_EQ(text.size() % 40, 0u);
  // Newest first, every line whole and none missing down to the oldest kept.
  for (size_t at = 0, n = kLines - 1; at < text.size(); at += 40, --n)
    ASSERT_EQ(text.compare(at, 40, NumberedLine(static_cast<int>(n))), 0) << "at " << at;
}

// What a station keeps of what it prints costs no more memory than its bounds: the
// event text its bytes (not a string each line), the data text its own, and the
// remote echo nothing while no remote interface takes it. (A soak calling again and
// again prints some 80 kB an hour; kept line by line and echoed to nobody, that
// grew the station by some 130 kB an hour for six hours.)
TEST_F(DisplayTest, PrintingForHoursCostsNoMoreThanTheTextsBounds) {
  Display_EnableEcho();
  Display_SetEchoTaken(false);  // no remote interface runs
  const size_t before = mallinfo2().uordblks;
  const size_t dropped = Display_EchoDropped();
  for (int i = 0; i < 30000; ++i) {
    Display_Print("%s", NumberedLine(i).c_str());
    if (i % 10 == 0) Display_PrintData("%s", NumberedLine(i).c_str());
  }
  const size_t grown = mallinfo2().uordblks - before;
  EXPECT_LE(grown, (64u << 10) + (120u << 10) + (32u << 10)) << "bytes";  // the texts, and a little
  std::string echoed;
  EXPECT_FALSE(Display_TakeEcho(&echoed));
  EXPECT_EQ(Display_EchoDropped(), dropped);
  Display_DisableEcho();
}

TEST_F(DisplayTest, DataTextStaysBoundedAndKeepsTheNewestRun) {
  constexpr int kLines = 30000;
  for (int i = 0; i < kLines; ++i) Display_PrintData("%s", NumberedLine(i).c_str());
  const std::string text = Display_GetDataText();
  EXPECT_LE(text.size(), 512u << 10);
  EXPECT_GE(text.size(), 393216u - 40);  // trimmed to three quarters, whole lines
  ASSERT_EQ(text.size() % 40, 0u);
  const size_t lines = text.size() / 40;
  for (size_t k = 0; k < lines; ++k)
    ASSERT_EQ(text.compare(k * 40, 40, NumberedLine(static_cast<int>(kLines - lines + k))), 0) << "line " << k;
}

namespace {
std::vector<std::string> g_blockSent;
void CollectBlockSend(const char *text) { g_blockSent.emplace_back(text); }
}  // namespace

// A block reads in its own order in the newest-first pane, ends with a line
// end, and the remote client still gets one send per print, as they come.
TEST(DisplayBlock, OneTextInThePaneOneSendPerPrint) {
  Display_ResetForTest();
  Display_EnableEcho();
  Display_Print("older\n");
  {
    DisplayBlockScope block(true);
    Display_Print("ID ");
    Display_Print("HEADER\n");
    Display_PrintAppend("row 1\n");
    Display_Print("SYNTAX ERROR -X-");
    EXPECT_EQ(Display_GetEventText(), "older\n");  // held until the block ends
  }
  EXPECT_EQ(Display_GetEventText(), "ID HEADER\nrow 1\nSYNTAX ERROR -X-\nolder\n");
  g_blockSent.clear();
  while (Display_PumpEcho(CollectBlockSend, 0) > 0) {
  }
  EXPECT_EQ(g_blockSent, (std::vector<std::string>{"older\n", "ID ", "HEADER\n", "row 1\n", "SYNTAX ERROR -X-"}));
  Display_ResetForTest();
}

// A block opened inside another first puts out what the outer one holds, so
// the texts keep their call order on both ends of the pane.
TEST(DisplayBlock, NestedBlocksKeepCallOrder) {
  Display_ResetForTest();
  Display_EnableConsoleFeed(1);
  {
    DisplayBlockScope outer(true);
    Display_Print("a\n");
    {
      DisplayBlockScope inner(true);
      Display_Print("b\n");
    }
    Display_Print("c");
  }
  EXPECT_EQ(Display_GetEventText(), "c\nb\na\n");
  std::vector<DisplayPiece> feed;
  Display_TakeConsoleFeed(&feed);
  std::string console;
  for (const DisplayPiece &p : feed) console += p.text;
  EXPECT_EQ(console, "a\nb\nc\n");
  Display_ResetForTest();
}
