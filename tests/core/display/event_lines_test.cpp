/*
 * Checks, character for character, the lines the display module writes for link events, command
 * errors, AMD messages, data blocks and LQA records. A test calls the print functions and then
 * reads back what they left in the event text, the data text or the console feed. Those stores
 * belong to the module and outlive a test, so the fixture resets them, installs a fixed clock and
 * selects list mode 0 before each test. Tests that loop over rows repeat the reset and the clock,
 * in that order, so that a row is compared with its own output alone.
 */
#include "core/display/event_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/display/display.h"

namespace {

// The expected texts give the field order: 3 is the seconds, 5 the minutes, 9 the hours, then day
// 17, month 12 and year, hence "09:05:03" and "12-17-2026".
void FixedClock(TodRecord *t) { *t = TodRecord{0, 3, 5, 9, 17, 12, 2026}; }

int exitCode = -1;
// Stands in for the real exit: it records the code and returns, so the test process lives on to
// check it.
void NoExit(int code) { exitCode = code; }

class EventLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Display_ResetForTest();
    Display_SetClockForTest(FixedClock);
    Display_SetListMode(0);
  }
  // The list mode and the exit hook outlast a single test too, so they are put back here and
  // cannot leak into the next one.
  void TearDown() override {
    Display_ResetForTest();
    Display_SetListMode(0);
    Display_SetExitForTest(nullptr);
  }
};

struct Row {
  const char *name;
  std::function<void()> print;
  const char *expected;
};

// Channel field: the current channel is 0 and frequencies are not shown.
TEST_F(EventLinesTest, CatalogueTexts) {
  // Station names are padded to 15 columns and AQC names to 6, so "AB1" gains three blanks and an
  // empty name prints as 15 blanks. The width is a minimum: the eight letters of "ABCDEFGH" come
  // out whole in a 6-column field. Command errors and notices carry neither time nor channel, and
  // UNKNOWN ADDRESS and NO HANDSHAKE carry the time alone.
  const std::vector<Row> rows = {
      {"Failed", [] { Display_EventFailed("ALPHA BRAVO "); },
       "[09:05:03][CHN 00][FAILED  ][ALPHA BRAVO    ]\n"},
      {"UnknownAddress", [] { Display_EventUnknownAddress("ZULU"); },
       "[09:05:03][FAILED  ] - UNKNOWN ADDRESS ZULU\n"},
      {"Linked", [] { Display_EventLinked("K1ABC"); }, "[09:05:03][CHN 00][LINKED  ][K1ABC          ]\n"},
      {"AqcLinked", [] { Display_EventAqcLinked("ABC"); }, "[09:05:03][CHN 00][AQC LINKED  ][ABC   ]\n"},
      {"Cleared", [] { Display_EventCleared("K1ABC"); }, "[09:05:03][CHN 00][CLEARED ][K1ABC          ]\n"},
      {"TimeOut", [] { Display_EventTimeOut(""); }, "[09:05:03][CHN 00][TIME OUT][               ]\n"},
      {"Polled", [] { Display_EventPolled("K1ABC"); }, "[09:05:03][CHN 00][POLLED  ][K1ABC          ]\n"},
      {"Ambushed", [] { Display_EventAmbushed("K1ABC"); }, "[09:05:03][CHN 00][AMBUSHED][K1ABC          ]\n"},
      {"Respond", [] { Display_EventRespond("K1ABC"); }, "[09:05:03][CHN 00][RESPOND ][K1ABC          ]\n"},
      {"MsgSent", [] { Display_EventMsgSent("K1ABC"); }, "[09:05:03][CHN 00][MSG SENT][K1ABC          ]\n"},
      {"DbmFail", [] { Display_EventDbmFail(); }, "[09:05:03][CHN 00][DBM FAIL]\n"},
      {"DtmFail", [] { Display_EventDtmFail(); }, "[09:05:03][CHN 00][DTM FAIL]\n"},
      {"NoHandshake", [] { Display_NoHandshake(); }, "[09:05:03] * NO HANDSHAKE RECEIVED\n"},
      {"Nak", [] { Display_EventNak("AB1"); }, "[09:05:03][CHN 00][NAK][AB1   ]\n"},
      {"Ack", [] { Display_EventAck("AB1"); }, "[09:05:03][CHN 00][ACK][AB1   ]\n"},
      {"OperatorNak", [] { Display_EventOperatorNak("AB1"); }, "[09:05:03][CHN 00][OPERATOR NAK][AB1   ]\n"},
      {"OperatorAck", [] { Display_EventOperatorAck("AB1"); }, "[09:05:03][CHN 00][OPERATOR ACK][AB1   ]\n"},
      {"SendOperatorAck", [] { Display_EventSendOperatorAck("AB1"); },
       "[09:05:03][CHN 00][SEND OPERATOR ACK NOW][AB1   ]\n"},
      {"AqcLong", [] { Display_EventAck("ABCDEFGH"); }, "[09:05:03][CHN 00][ACK][ABCDEFGH]\n"},
      {"PrintDateTime", [] { Display_PrintDateTime(); }, "12-17-2026 09:05:03\n"},
      {"NotInUse", [] { Display_NotInUse(); }, "* NOT IN USE\n"},
      {"ChannelNotInUse", [] { Display_ChannelNotInUse(); }, "* CHANNEL NOT IN USE\n"},
      {"SyntaxError", [] { Display_SyntaxError("FOO"); }, "SYNTAX ERROR -FOO-\n"},
      {"SyntaxErrorWhy", [] { Display_SyntaxError("FOO", "MODE IS ONE OF USB LSB"); },
       "SYNTAX ERROR -FOO-: MODE IS ONE OF USB LSB\n"},
      {"NotEnoughParameters", [] { Display_NotEnoughParameters(); }, "NOT ENOUGH PARAMETERS\n"},
      {"Ambiguous", [] { Display_AmbiguousCommand("S"); }, "AMBIGUOUS COMMAND -S-\n"},
      {"UnknownOther", [] { Display_UnknownOtherAddress("NOBODY"); }, "UNKNOWN OTHER ADDRESS -NOBODY-\n"},
      {"FileNotFound", [] { Display_FileNotFound("CONFIG.DAT"); }, " FILE NOT FOUND CONFIG.DAT\n"},
      {"UnknownOwn", [] { Display_UnknownOwnAddress("ME"); }, "* UNKNOWN OWN ADDRESS ME\n"},
      {"UnknownNet", [] { Display_UnknownNetAddress("NET1"); }, "* UNKNOWN NET ADDRESS NET1\n"},
      {"InvalidNet", [] { Display_InvalidNetAddress("NET1"); }, "* INVALID NET ADDRESS NET1\n"},
      {"MyAddressNotSet", [] { Display_MyAddressNotSet(); }, "* MY ADDRESS NOT SET\n"},
      {"MyAddress", [] { Display_MyAddress("K1ABC"); }, "* MY ADDRESS K1ABC\n"},
  };
  // The whole event text is compared, so without the reset the lines of earlier rows would still
  // be in it. The row name is printed on a mismatch, because all rows share one EXPECT line.
  for (const Row &row : rows) {
    Display_ResetForTest();
    Display_SetClockForTest(FixedClock);
    row.print();
    EXPECT_EQ(Display_GetEventText(), row.expected) << row.name;
  }
}

// An error is a line of its own: it no longer runs into the line before it
// (or, on the console, into the next one).
TEST_F(EventLinesTest, ErrorTextsEndTheirLine) {
  // The event text holds the newest line first, so the expected string lists the four calls in
  // reverse and "X" comes last.
  Display_Print("X\n");
  Display_SyntaxError("FOO");
  Display_AmbiguousCommand("S");
  Display_UnknownOtherAddress("NOBODY");
  EXPECT_EQ(Display_GetEventText(), "UNKNOWN OTHER ADDRESS -NOBODY-\nAMBIGUOUS COMMAND -S-\nSYNTAX ERROR -FOO-\nX\n");
}

TEST_F(EventLinesTest, GoodbyeEndsWithCodeZero) {
  Display_SetExitForTest(NoExit);
  // Preset to a value other than 0, so that the 0 checked below can only come from the call to
  // Display_Goodbye.
  exitCode = -1;
  Display_Goodbye();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(Display_GetEventText(), "Goodbye......");
}

TEST_F(EventLinesTest, LpLevelNames) {
  EXPECT_STREQ(Display_LpLevelName(0), "AL0");
  EXPECT_STREQ(Display_LpLevelName(4), "AL4");
  EXPECT_STREQ(Display_LpLevelName(5), "???");
  EXPECT_STREQ(Display_LpLevelName(-1), "???");
}

// Builds a stored message for the AMD tests. The entry is zeroed first and each copy stops one
// byte short of its field, so sender and text end in a NUL even when the input is too long.
AmdStoreEntry Amd(const char *sender, const char *text, int crcState, int channel) {
  AmdStoreEntry e;
  std::memset(&e, 0, sizeof e);
  e.valid = 1;
  std::strncpy(e.sender, sender, sizeof e.sender - 1);
  std::strncpy(e.text, text, sizeof e.text - 1);
  e.crcState = crcState;
  e.channel = channel;
  return e;
}

// The CRC field depends on crcState: 2 prints OK, 3 prints BAD and 1 prints no field at all. One
// call writes two texts: the event line with channel and padded sender, and the data line with
// "<<" and the bare sender.
TEST_F(EventLinesTest, AmdLinesByCrcState) {
  struct {
    int crc;
    const char *event;
    const char *data;
  } rows[] = {
      {2, "[09:05:03][CHN 12][AMD][K1ABC          ][HELLO WORLD][CRC OK]\n",
       "[09:05:03]<<[K1ABC]HELLO WORLD[CRC OK]\n"},
      {3, "[09:05:03][CHN 12][AMD][K1ABC          ][HELLO WORLD][CRC BAD]\n",
       "[09:05:03]<<[K1ABC]HELLO WORLD[CRC BAD]\n"},
      {1, "[09:05:03][CHN 12][AMD][K1ABC          ][HELLO WORLD]\n", "[09:05:03]<<[K1ABC]HELLO WORLD\n"},
  };
  for (const auto &row : rows) {
    Display_ResetForTest();
    Display_SetClockForTest(FixedClock);
    AmdStoreEntry e = Amd("K1ABC", "HELLO WORLD", row.crc, 12);
    Display_AmdReceived(&e);
    EXPECT_EQ(Display_GetEventText(), row.event);
    EXPECT_EQ(Display_GetDataText(), row.data);
  }
}

// Here the CRC result is the third argument and not the entry's crcState, which stays 0 in all
// rows. The numbers also differ from the plain AMD case: 1 is OK, 2 is BAD and 0 prints NO CRC.
// The data text receives the message alone, without time or sender.
TEST_F(EventLinesTest, AqcAmdLines) {
  struct {
    int crc;
    const char *event;
  } rows[] = {
      {1, "[09:05:03][CHN 03][AMD][ABC   ][TEST][CRC OK]\n"},
      {2, "[09:05:03][CHN 03][AMD][ABC   ][TEST][CRC BAD]\n"},
      {0, "[09:05:03][CHN 03][AMD][ABC   ][TEST][NO CRC]\n"},
  };
  for (const auto &row : rows) {
    Display_ResetForTest();
    Display_SetClockForTest(FixedClock);
    AmdStoreEntry e = Amd("ABC", "TEST", 0, 3);
    Display_AqcAmdReceived(&e, e.text, row.crc);
    EXPECT_EQ(Display_GetEventText(), row.event);
    EXPECT_EQ(Display_GetDataText(), "TEST\n");
  }
}

// Control bytes received off the air must not reach the console raw, and a
// stored entry without its terminating NULs must not be read past its fields.
TEST_F(EventLinesTest, OffAirTextIsEscapedAndBounded) {
  AmdStoreEntry e = Amd("K1ABC", "", 0, 1);
  // Nine bytes are copied, without the literal's own NUL; the zeroed entry supplies the end of the
  // text. CR, LF and ESC must come out as \x0D, \x0A and \x1B, so the message stays on one line.
  std::memcpy(e.text, "HI\r\nEXIT\x1b", 9);
  Display_AmdReceived(&e);
  EXPECT_EQ(Display_GetEventText(), "[09:05:03][CHN 01][AMD][K1ABC          ][HI\\x0D\\x0AEXIT\\x1B]\n");

  Display_ResetForTest();
  Display_SetClockForTest(FixedClock);
  // Both fields are filled to the last byte, leaving no NUL to stop at. The output must end after
  // 16 sender and 91 text characters and not run on into the members that follow.
  std::memset(e.sender, 'A', sizeof e.sender);
  std::memset(e.text, 'B', sizeof e.text);
  Display_AmdReceived(&e);
  std::string expected = "[09:05:03][CHN 01][AMD][" + std::string(16, 'A') + "][" + std::string(91, 'B') + "]\n";
  EXPECT_EQ(Display_GetEventText(), expected);
}

// A long block reaches the console feed in pieces of at most 4095 characters: 9000 = 4095 + 4095 +
// 810. The split concerns the feed only, since the data text still holds all 9000.
TEST_F(EventLinesTest, DataBlockInPiecesOf4095) {
  std::vector<uint8_t> block(9000, 'D');
  Display_EnableConsoleFeed(1);
  Display_PrintDataBlock(block.data(), static_cast<int>(block.size()));
  std::vector<DisplayPiece> feed;
  Display_TakeConsoleFeed(&feed);
  ASSERT_EQ(feed.size(), 3u);
  EXPECT_EQ(feed[0].text.size(), 4095u);
  EXPECT_EQ(feed[1].text.size(), 4095u);
  EXPECT_EQ(feed[2].text.size(), 810u);
  EXPECT_EQ(Display_GetDataText().size(), 9000u);
}

TEST_F(EventLinesTest, DataBlockStopsAtZeroAndEscapesControls) {
  // The length passed covers all ten bytes, yet output ends at the 0, so "GONE" is dropped. A
  // newline stays a real newline here, unlike in AMD text, while 0x07 is escaped.
  const uint8_t block[] = {'L', '1', '\n', 0x07, 'X', 0, 'G', 'O', 'N', 'E'};
  Display_PrintDataBlock(block, sizeof block);
  EXPECT_EQ(Display_GetDataText(), "L1\n\\x07X");
}

TEST_F(EventLinesTest, LqaRecordOnlyInListMode2) {
  LqaEntry e{};
  // A reading packs three numbers: bits 0 to 5, bits 6 to 11 and the bits from 12 up, here 25, 20
  // and 3. By the same split 0x7C71 gives 49, 49 and 7, which this record prints as plain numbers,
  // as it does the largest age.
  e.measured = 25 | (20 << 6) | (3 << 12);
  e.measuredAge = 4;
  e.reported = 0x7C71;
  e.reportedAge = 0x7FFFFFFF;
  // List modes 0 and 1 must both stay silent; the event text is checked once after the two calls.
  Display_LqaRecord(5, 7, &e);
  Display_SetListMode(1);
  Display_LqaRecord(5, 7, &e);
  EXPECT_EQ(Display_GetEventText(), "");
  Display_SetListMode(2);
  Display_LqaRecord(5, 7, &e);
  EXPECT_EQ(Display_GetEventText(), "[ L 05 7 25 20 3 4 49 49 7 2147483647 ]\n");
}

}  // namespace
