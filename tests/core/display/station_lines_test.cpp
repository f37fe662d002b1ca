// Event lines, traces and logs that read the station's configuration and
// channel table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "core/display/log.h"

namespace {

// The 3, 5 and 9 come out as the stamp [09:05:03] in the expected lines, so the record runs from
// the small units up to the year.
void FixedClock(TodRecord *t) { *t = TodRecord{0, 3, 5, 9, 17, 12, 2026}; }

// Gives each test a default configuration with channel 7 set up as the current one, and a clock
// that stands still, so that whole lines can be compared as text.
class StationLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Db_ResetForTest();
    Db_SetDefaults();
    Display_ResetForTest();
    // Display_ResetForTest has to come before this; tests that reset halfway install the clock
    // again before they print a stamped line.
    Display_SetClockForTest(FixedClock);
    ChannelRecord *c = Db_GetChannel(7);
    c->number = 7;
    c->inUse = 1;
    c->rxFrequency = 14109000;
    c->txFrequency = 14109000;
    c->rxMode = 1;
    Db_SetCurrentChannel(7);
    // With 0 the lines name the channel by number, [CHN 07]; with 1 they would show its frequency
    // instead.
    Db_GetConfig()->frequencyDisplay = 0;
  }
  void TearDown() override {
    Display_ResetForTest();
    Log_ResetForTest();
    Db_ResetForTest();
  }
};

TEST_F(StationLinesTest, ChannelLabelByFrequencyDisplay) {
  EXPECT_STREQ(Display_ChannelLabel(7), "CHN 07");
  Db_GetConfig()->frequencyDisplay = 1;
  EXPECT_STREQ(Display_ChannelLabel(7), "FRQ 14109000");
  Db_GetChannel(7)->rxFrequency = 3596000;
  // The frequency is padded with zeros to eight digits, so 3596000 becomes 03596000 and the label
  // keeps its width.
  EXPECT_STREQ(Display_ChannelLabel(7), "FRQ 03596000");
}

TEST_F(StationLinesTest, EventLinesCarryTheCurrentChannel) {
  Display_EventCleared("K1ABC");
  // Columns have a fixed width: the event is padded to 8 characters and the address to 15.
  EXPECT_EQ(Display_GetEventText(), "[09:05:03][CHN 07][CLEARED ][K1ABC          ]\n");
}

TEST_F(StationLinesTest, BellsFollowTheLinkedLine) {
  Display_EventLinked("K1ABC");
  EXPECT_EQ(Display_GetEventText(), "[09:05:03][CHN 07][LINKED  ][K1ABC          ]\n");
  Display_ResetForTest();
  Display_SetClockForTest(FixedClock);
  Db_GetConfig()->bellsEnabled = 1;
  Display_EventLinked("K1ABC");
  // The event text holds the newest print first, so the three bells, which sound after the line,
  // stand before it here.
  EXPECT_EQ(Display_GetEventText(), "\a\a\a[09:05:03][CHN 07][LINKED  ][K1ABC          ]\n");
  Display_ResetForTest();
  Display_SetClockForTest(FixedClock);
  Display_EventAqcLinked("ABC");
  // The AQC form has its own widths, 12 for the event and 6 for the address. The bells setting is
  // still on, because resetting the display doesn't touch the configuration.
  EXPECT_EQ(Display_GetEventText(), "\a\a\a[09:05:03][CHN 07][AQC LINKED  ][ABC   ]\n");
}

TEST_F(StationLinesTest, SerialTraceLines) {
  const uint8_t two[] = {0xFE, 0x0A};
  Display_TraceSerialTx(two, 2);
  // The default configuration has the serial trace off, so the same call prints nothing until the
  // setting is made.
  EXPECT_EQ(Display_GetEventText(), "");
  Db_GetConfig()->traceSerial = 1;
  Display_TraceSerialTx(two, 2);
  EXPECT_EQ(Display_GetEventText(), "SERIAL TX: FE 0A \n");
  // No clock is set after this reset because trace lines carry no time stamp.
  Display_ResetForTest();
  Display_TraceSerialRx(two, 2);
  Display_TraceEmulationTx(two, 1);
  Display_TraceEmulationRx(two + 1, 1);
  // Newest first: the serial line was traced first and so ends up last. The emulation calls pass
  // one byte each, FE and then 0A.
  EXPECT_EQ(Display_GetEventText(), "CAT EMULATION RX: 0A \nCAT EMULATION TX: FE \nSERIAL RX: FE 0A \n");
  Display_ResetForTest();
  Display_TraceEmulationRxText("FA00014074000;", 14);
  EXPECT_EQ(Display_GetEventText(), "CAT EMULATION RX: FA00014074000;\n");
}

TEST_F(StationLinesTest, LongFramesAreTracedOnSeveralLines) {
  Db_GetConfig()->traceSerial = 1;
  std::vector<uint8_t> frame(256, 0xAB);
  // The feed hands over each print as a piece of its own and in print order, which lets the test
  // count the lines and look at a particular one.
  Display_EnableConsoleFeed(1);
  Display_TraceSerialRx(frame.data(), 256);
  std::vector<DisplayPiece> feed;
  Display_TakeConsoleFeed(&feed);
  ASSERT_EQ(feed.size(), 5u);  // 63 + 63 + 63 + 63 + 4 bytes
  std::string full = "SERIAL RX: ";
  for (int i = 0; i < 63; ++i) full += "AB ";
  // A full line is 11 characters of prefix, 63 bytes at 3 characters each and the line end: 11 +
  // 189 + 1 = 201.
  EXPECT_EQ(feed[0].text, full + "\n");
  EXPECT_EQ(feed[4].text, "SERIAL RX: AB AB AB AB \n");
  feed.clear();
  Display_TraceEmulationTx(frame.data(), 62);
  Display_TakeConsoleFeed(&feed);
  // The longer prefix of 18 characters leaves room for fewer bytes: 18 + 61 * 3 + 1 = 202, so the
  // 62nd byte moves to a second line.
  ASSERT_EQ(feed.size(), 2u);  // 61 + 1 bytes
  EXPECT_EQ(feed[1].text, "CAT EMULATION TX: AB \n");
}

TEST_F(StationLinesTest, EmulationTextIsEscaped) {
  Db_GetConfig()->traceSerial = 1;
  Display_TraceEmulationRxText("ID\r\n;", 5);
  // Each control character becomes four visible ones, a backslash, x and two hex digits, so a CR
  // LF from the other side can't break the trace line in two.
  EXPECT_EQ(Display_GetEventText(), "CAT EMULATION RX: ID\\x0D\\x0A;\n");
}

TEST_F(StationLinesTest, SoundingsOnlyWhileShown) {
  Db_GetConfig()->displaySoundings = 0;
  Display_SoundingTisLine("K1ABC", 25, 12);
  Display_AqcSoundingTwsLine("ABC", 25, 12, 3);
  EXPECT_EQ(Display_GetEventText(), "");
  // The setting covers soundings only; a received call is printed even while they are hidden.
  Display_CallTisLine("ME", "K1ABC", 25, 12, nullptr);
  EXPECT_NE(Display_GetEventText(), "");
}

// Each row runs one line function and compares the whole line. The BER column shows a plain number
// for 7 and 25, a dash for 49 and F for 50. SN and NOISE have two digits with a leading zero,
// soundings leave the called address blank, and [AMD] appears only when a message text is passed.
TEST_F(StationLinesTest, ReceivedCallAndSoundingLines) {
  struct Row {
    const char *name;
    void (*print)();
    const char *expected;
  };
  const Row rows[] = {
      {"TWS", [] { Display_SoundingTwsLine("K1ABC", 25, 7); },
       "[09:05:03][CHN 07][SND][               ][TWS][K1ABC          ][AL0] BER 25 SN 07\n"},
      {"TIS", [] { Display_SoundingTisLine("K1ABC", 49, 0); },
       "[09:05:03][CHN 07][SND][               ][TIS][K1ABC          ][AL0] BER  - SN 00\n"},
      {"AqcTWS", [] { Display_AqcSoundingTwsLine("ABC", 50, 12, 3); },
       "[09:05:03][CHN 07][AQC SND][               ][TWS][ABC            ][AL0] BER  F SN 12 NOISE 03\n"},
      {"AqcTIS", [] { Display_AqcSoundingTisLine("ABC", 7, 30, 15); },
       "[09:05:03][CHN 07][AQC SND][               ][TIS][ABC            ][AL0] BER  7 SN 30 NOISE 15\n"},
      {"CallTIS", [] { Display_CallTisLine("ME", "K1ABC", 25, 12, "HELLO"); },
       "[09:05:03][CHN 07][TO ][ME             ][TIS][K1ABC          ][AL0] BER 25 SN 12 [AMD]HELLO\n"},
      {"CallTWS", [] { Display_CallTwsLine("ME", "K1ABC", 25, 12, nullptr); },
       "[09:05:03][CHN 07][TO ][ME             ][TWS][K1ABC          ][AL0] BER 25 SN 12 \n"},
  };
  for (const Row &row : rows) {
    // Without the reset the lines of earlier rows would still be in the event text and the
    // comparison would fail.
    Display_ResetForTest();
    Display_SetClockForTest(FixedClock);
    row.print();
    EXPECT_EQ(Display_GetEventText(), row.expected) << row.name;
  }
}

// Returns the whole file as text. A file that can't be opened gives an empty string, the same as
// an empty one.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// 17 December 2026 09:53:20 UTC.
constexpr std::time_t kStart = 1797501200;
// The banner for kStart, to the minute: the 20 seconds don't show. It begins with a line break,
// which separates it from an earlier run in the same file.
const char kBanner[] = "\nSTARTED Dec-17-2026 09:53 Greenich Mean Time\n\n";

// Adds a fresh folder under /tmp for each test, so that log files of one test aren't extended by
// the next.
class StationLogTest : public StationLinesTest {
 protected:
  void SetUp() override {
    StationLinesTest::SetUp();
    // Has to be a writable array, since mkdtemp replaces the X's in place with the name it chose.
    char tmpl[] = "/tmp/kestrel_log_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    Log_ResetForTest();
  }
  void TearDown() override {
    // The base class resets the log, and that comes before the folder holding its files is
    // removed.
    StationLinesTest::TearDown();
    std::string cmd = "rm -rf '" + dir_ + "'";
    (void)std::system(cmd.c_str());
  }
  std::string dir_;
};

TEST_F(StationLogTest, BannerOnlyWhenLoggingToDisk) {
  Db_GetConfig()->logToDisk = 1;
  // The result counts the logs that were opened: 2 for event and data, 1 when only the event log
  // could be.
  ASSERT_EQ(Log_OpenAt(dir_.c_str(), kStart), 2);
  Display_Print("first\n");
  Display_Print("second\n");
  Display_PrintData("data 1\n");
  Display_FlushAllLogs();
  // One flush writes the event text as it stands, newest first, so "second" comes before "first".
  // The file is named after the day of the start time.
  EXPECT_EQ(ReadFile(dir_ + "/owlog/20261217.ow"), std::string(kBanner) + "second\nfirst\n");
  EXPECT_EQ(ReadFile(dir_ + "/dalog/20261217.da"), std::string(kBanner) + "data 1\n");
  // A second run the same day extends both files.
  Log_ResetForTest();
  ASSERT_EQ(Log_OpenAt(dir_.c_str(), kStart + 60), 2);
  EXPECT_EQ(ReadFile(dir_ + "/owlog/20261217.ow"),
            std::string(kBanner) + "second\nfirst\n" + "\nSTARTED Dec-17-2026 09:54 Greenich Mean Time\n\n");
}

TEST_F(StationLogTest, LoggingSwitchedOnLaterGetsNoBanner) {
  ASSERT_EQ(Log_OpenAt(dir_.c_str(), kStart), 2);
  Db_GetConfig()->logToDisk = 1;
  Display_Print("event\n");
  Display_FlushEventLog();
  Display_Print("again\n");
  Display_FlushAllLogs();
  // The banner is decided when the logs are opened, and logging was off then. Each flush adds to
  // the end of the file, so the two prints stand in time order here, unlike two prints within one
  // flush.
  EXPECT_EQ(ReadFile(dir_ + "/owlog/20261217.ow"), "event\nagain\n");
  EXPECT_EQ(ReadFile(dir_ + "/dalog/20261217.da"), "");
  EXPECT_EQ(Display_GetEventText(), "");
}

TEST_F(StationLogTest, MissingDataFolderLeavesTheEventLog) {
  Db_GetConfig()->logToDisk = 1;
  std::ofstream(dir_ + "/dalog") << "";  // a file where the folder should be
  ASSERT_EQ(Log_OpenAt(dir_.c_str(), kStart), 1);
  Display_Print("event\n");
  Display_PrintData("dropped\n");
  Display_FlushAllLogs();
  EXPECT_EQ(ReadFile(dir_ + "/owlog/20261217.ow"), std::string(kBanner) + "event\n");
  // The data text is emptied by the flush even though there is no data log to take it.
  EXPECT_EQ(Display_GetDataText(), "");
}

TEST_F(StationLogTest, CloseDownWritesOnlyWithAnEventText) {
  Db_GetConfig()->logToDisk = 1;
  ASSERT_EQ(Log_OpenAt(dir_.c_str(), kStart), 2);
  Display_PrintData("data only\n");
  Display_WriteLogsAtExit();
  // With an empty event text the close-down writes neither log, so the data file still holds just
  // its banner. The data stays in memory and is written by the second call, once there is an
  // event.
  EXPECT_EQ(ReadFile(dir_ + "/dalog/20261217.da"), kBanner);
  Display_Print("event\n");
  Display_WriteLogsAtExit();
  EXPECT_EQ(ReadFile(dir_ + "/owlog/20261217.ow"), std::string(kBanner) + "event\n");
  EXPECT_EQ(ReadFile(dir_ + "/dalog/20261217.da"), std::string(kBanner) + "data only\n");
}

}  // namespace
