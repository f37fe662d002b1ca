/*
 * Checks how the trace code turns word, state and event numbers into text, and which trace calls
 * add a line to the event text. The plain conversions run without a fixture. The tests that set
 * switches or read the event text start from a fresh engine, because both are state shared across
 * calls.
 */
#include "../fresh_engine.h"
#include "ale/word/ale_trace.h"

#include <gtest/gtest.h>

#include <string>

#include "ale/word/ale_word.h"
#include "core/db/db.h"
#include "core/display/display.h"

namespace {

std::string Word(int w) {
  char buf[kTraceTextSize];
  return Trace_WordText(w, buf, sizeof buf);
}

// Preamble in the top three bits, then three 7-bit characters: Pack(2, 'A', 'B', 'C') is 0x400000
// + 0x104000 + 0x2100 + 0x43 = 0x506143, the TO word used below.
int Pack(int pre, int a, int b, int c) { return (pre << 21) | (a << 14) | (b << 7) | c; }

class Trace : public ::testing::Test {
 protected:
  aletest::FreshEngine ale_;  // the engine under test and the station modules, fresh per test
};

}  // namespace

TEST(TraceText, WordTexts) {
  // Preamble 6 has two forms: [AMD ...] when the characters belong to the 64-character set, as in
  // "HI ", otherwise [CMD ...] with the three 7-bit fields in hex.
  struct { int w; const char *text; } cases[] = {
      {Pack(0, 'D', 'E', 'F'), "[DAT DEF]"},
      {Pack(1, 'A', 'B', 'C'), "[TRU ABC]"},
      {0x506143, "[TO  ABC]"},
      {Pack(3, 'X', '@', '@'), "[TWS X@@]"},
      {Pack(4, 'A', 'B', 'C'), "[FRM ABC]"},
      {Pack(5, 'X', 'Y', 'Z'), "[TIS XYZ]"},
      {Pack(6, 'H', 'I', ' '), "[AMD HI ]"},
      {0xC00000, "[CMD 00 00 00]"},
      {0xD85FFF, "[CMD 61 3F 7F]"},  // LQA word: 'a' is outside the 64-character set
      {Pack(7, 'R', 'E', 'P'), "[RPT REP]"},
      {Pack(0, 7, 'A', 0x7F), "[DAT .A.]"},  // control characters are not printed raw
  };
  for (auto c : cases) EXPECT_EQ(Word(c.w), c.text) << std::hex << c.w;
}

TEST(TraceText, StateNames) {
  EXPECT_STREQ(Trace_StateName(0), "NULL STATE");
  EXPECT_STREQ(Trace_StateName(11), "LINKED IDLE");
  EXPECT_STREQ(Trace_StateName(30), "UNKNOWN STATE");
  EXPECT_STREQ(Trace_StateName(33), "UNKNOWN STATE");
  EXPECT_STREQ(Trace_StateName(34), "UNKNOWN STATE");
  EXPECT_STREQ(Trace_StateName(-1), "UNKNOWN STATE");
}

TEST(TraceText, SmallBufferIsTruncatedNotOverrun) {
  // Room for five characters and the terminator, so "[TO  ABC]" is cut after the second blank.
  char buf[6];
  Trace_WordText(0x506143, buf, sizeof buf);
  EXPECT_STREQ(buf, "[TO  ");
}

TEST_F(Trace, LinesFollowTheirSwitches) {
  Trace_TxWord(0x506143);
  Trace_RxWord(0x506143);
  Trace_FrameStart(0);
  EXPECT_EQ(Display_GetEventText(), "");
  Db_EnableTraceTxWords();
  Db_EnableTraceRxWords();
  Db_SetCurrentChannel(7);
  Trace_TxStart();
  Trace_TxWord(0x506143);
  Trace_FrameStart(0);
  Trace_FrameStart(1);
  std::string t = Display_GetEventText();
  EXPECT_NE(t.find("[TX START]\n"), std::string::npos);
  EXPECT_NE(t.find("[TO  ABC]\n"), std::string::npos);
  EXPECT_NE(t.find("[RX][CH 07][START OF NORMAL FRAME]\n"), std::string::npos);
  EXPECT_NE(t.find("[RX][CH 07][START OF ALTERNATE FRAME]\n"), std::string::npos);
}

TEST_F(Trace, ScanTimerNeverInTheEventTrace) {
  Db_EnableTraceEvents();
  for (int i = 0; i < 5; ++i) Trace_LinkEvent(1000);
  Trace_MonitorEvent(1002);
  Trace_LinkEvent(1017);
  EXPECT_EQ(Display_GetEventText(), "");
  // An ordinary event does leave a line, which proves that the switch was on and the empty text
  // above came from the filter.
  Trace_LinkEvent(505);
  EXPECT_NE(Display_GetEventText().find("Link SM Event = "), std::string::npos);
}

TEST(TraceText, EventNames) {
  EXPECT_STREQ(Trace_EventName(505), "EV_RX_FRAME_BEGIN");
  EXPECT_STREQ(Trace_EventName(1000), "EV_SCAN_TIMER");
  EXPECT_STREQ(Trace_EventName(544), "Unknown");
  EXPECT_STREQ(Trace_EventName(1003), "Unknown");
  EXPECT_STREQ(Trace_EventName(99999), "Unknown");
}
