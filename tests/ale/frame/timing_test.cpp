/*
 * Checks the ALE timing calculations against fixed values, mostly worked in word periods of
 * 130.666666 ms and cut to whole milliseconds. The usual pattern is to call a setter, which stores
 * a period or a slot width, and then read it back through the matching getter. Because the slot
 * settings are kept between calls and feed later results, the order of calls within a test
 * matters.
 */
#include "../fresh_engine.h"
#include "ale/link/link_sm.h"
#include "ale/frame/timing.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"

namespace {

class Timing : public ::testing::Test {
 protected:
  aletest::FreshEngine ale_;  // the engine under test and the station modules, fresh per test
};

}  // namespace

TEST_F(Timing, CallLength) {
  // A third argument of 1 adds three word periods, 26 against 23. Names longer than three
  // characters also lengthen the call, 23 against 14.
  EXPECT_EQ(AleUtil_CallLength("ABCDE", "ABCD", 1), 26);
  EXPECT_EQ(AleUtil_CallLength("ABCDE", "ABCD", 0), 23);
  EXPECT_EQ(AleUtil_CallLength("ABC", "ABC", 0), 14);
}

TEST_F(Timing, GroupTwrnOfFortyTwoWordPeriods) {
  const char *list[] = {"ABC", "XYZ"};
  AleTiming_SetGroupTwrn(list, 2, "OWN", 0);  // 14 + 14 + 14 word periods
  // 42 x 130.666666 is 5487.99997, and the fraction is dropped, not rounded.
  EXPECT_EQ(AleTiming_GetTwrnPeriod(), 5487);
  AleTiming_SetGroupTwrn(list, 2, "OWN", 1);  // 17 x 3 = 51
  EXPECT_EQ(AleTiming_GetTwrnPeriod(), 6663);
}

TEST_F(Timing, GroupTwrnInSlottedMode) {
  const char *list[] = {"ABC", "XYZ"};
  // Has to precede the Twrn call: in slot mode the sum takes the slot width of 20 instead of the
  // call lengths.
  AleTiming_SetGroupSlot(2, 1);
  ASSERT_EQ(AleTiming_IsSlotMode(), 1);
  EXPECT_EQ(AleTiming_GetSlotValue(), 20);
  AleTiming_SetGroupTwrn(list, 2, "OWNER", 0);  // 3 x 20 word periods
  EXPECT_EQ(AleTiming_GetTwrnPeriod(), 7839);
}

TEST_F(Timing, TwaPeriod) {
  EXPECT_EQ(AleTiming_GetTwaPeriod(), 360000);
  Db_SetTwa(0);
  // A setting of zero yields the largest int, not a period that would expire at once.
  EXPECT_EQ(AleTiming_GetTwaPeriod(), 2147483647);
}

TEST_F(Timing, TwtByChannelUse) {
  struct { int use, ms; } cases[] = {{0, 2352}, {1, 2352}, {2, 784}, {3, 0}, {-1, 0}};
  ChannelRecord *ch = Db_GetChannel(1);
  ASSERT_NE(ch, nullptr);
  ch->inUse = 1;
  Db_SetCurrentChannel(1);
  for (auto c : cases) {
    ch->use = c.use;
    EXPECT_EQ(AleTiming_GetTwtPeriod(), c.ms) << c.use;
  }
}

TEST_F(Timing, ReplyTimesWithoutStation) {
  Ale_SetStationRecord(nullptr);  // earlier tests may have left a caller
  EXPECT_EQ(Ale_TwrPeriod(), 2048);
  EXPECT_EQ(Ale_TwrtPeriod(), 3093);
}

TEST_F(Timing, GroupSwtCountsStationsListedAfterThisOne) {
  Db_SetOwnAddress("ME", 0);
  const char *to[] = {"AA", "ME", "BB"};
  AleTiming_SetGroupSwt(to, 3, "CAL");  // (14 + 14 - 3) word periods = 3266 ms
  // Tracing is enabled after the setter, so the text checked below comes from the getter, which
  // reports the period before taking off the PTT delay.
  Db_EnableTraceTimers();
  EXPECT_EQ(AleTiming_GetSwtPeriod(), 3266 - 30);  // less the PTT delay
  EXPECT_NE(Display_GetEventText().find("SWT period 3266 ms"), std::string::npos);
}

TEST_F(Timing, GroupTwan) {
  const char *to[] = {"AA", "ME", "BBBB"};
  AleTiming_SetGroupTwan(to, 3, "CAL");  // 14 + 14 + 14 + 17 + 6 = 65
  EXPECT_EQ(AleTiming_GetTwanPeriod(), 8493);
}

TEST_F(Timing, AnycallValuesIn2G) {
  AleTiming_SetAnycallTwan();
  // 355 word periods; the Twrn value below is 340.
  EXPECT_EQ(AleTiming_GetTwanPeriod(), 46386);
  AleTiming_SetAnycallTwrn();
  EXPECT_EQ(AleTiming_GetTwrnPeriod(), 44426);
  // The slot may differ from call to call, so the loop checks only that each wait is a multiple of
  // 20 word periods, from 20 to 300.
  for (int i = 0; i < 50; ++i) {
    AleTiming_SetAnycallSwt();
    double periods = AleTiming_GetSwtValue() / kWordPeriodMs;
    int p = int(periods + 0.5);
    EXPECT_NEAR(periods, p, 1e-6);
    EXPECT_EQ(p % 20, 0);
    EXPECT_GE(p, 20);
    EXPECT_LE(p, 300);
  }
}

TEST_F(Timing, NetSwtOfTheFirstMember) {
  Db_SetOwnAddress("ME1", 0);
  OtherAddressRecord o{};
  std::snprintf(o.name, sizeof o.name, "%s", "BBB");
  o.twrMs = 2048;
  ASSERT_NE(Db_AddOtherAddress(&o), nullptr);
  // The first entry names the net itself, so ME1 is member 0.
  const char *names[] = {"NET", "ME1", "BBB"};
  ASSERT_EQ(Db_DefineNet(names, 3), 1);
  NetAddressRecord *net = Db_FindNetAddress("NET");
  ASSERT_NE(net, nullptr);
  ASSERT_EQ(net->selfPosition, 0);
  AleTiming_SetNetSwt("NET", "CAL");  // (14 - 3) word periods
  EXPECT_EQ(AleTiming_GetSwtPeriod(), 1437 - 30);
}

TEST_F(Timing, SlotCodes) {
  // Above 15, the low four bits of a code count units of 9, 1377 or 82656, rounded up: 20 needs
  // three nines, giving 32 + 3 = 35 and a value of 27.
  struct { int n, code, value; } cases[] = {
      {0, 0, 0},          {15, 15, 15},          {16, 34, 18},        {20, 35, 27},
      {135, 47, 135},     {136, 65, 1377},       {20655, 79, 20655},  {20656, 97, 82656},
      {1239840, 111, 1239840},
  };
  for (auto c : cases) {
    EXPECT_EQ(AleTiming_EncodeSlotValue(c.n), c.code) << c.n;
    EXPECT_EQ(AleTiming_GetSlotValue(), c.value) << c.n;
    EXPECT_EQ(AleTiming_GetSlotTime(), int(c.value * 130.666666)) << c.n;
  }
  EXPECT_EQ(AleTiming_DecodeSlotCode(35), 3527);
}

TEST_F(Timing, SlotModeAndCommandWord) {
  AleTiming_SetGroupSlot(1, 1);
  EXPECT_EQ(AleTiming_IsSlotMode(), 0);
  AleTiming_SetGroupSlot(2, 1);
  EXPECT_EQ(AleTiming_IsSlotMode(), 1);
  EXPECT_EQ(AleTiming_SlotCmdWord(AleTiming_GetSlotValue()), 0xDD3BA3);  // CMD 't' 'w' code 35
  // Building the command word encoded 20 as code 35 and stored the rounded-up value.
  EXPECT_EQ(AleTiming_GetSlotValue(), 27);
  AleTiming_ClearSlotMode();
  EXPECT_EQ(AleTiming_IsSlotMode(), 0);
  EXPECT_EQ(AleTiming_GetSlotValue(), 0);
  EXPECT_EQ(AleTiming_GetSlotTime(), 0);
}
