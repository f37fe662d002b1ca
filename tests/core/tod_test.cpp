/*
 * Checks the calendar arithmetic of the clock module and its choice between GPS time and the PC
 * clock. The tick cases go through the shared GPS clock (set, tick, read back), while the
 * millisecond cases work on a record of the test's own. The GPS clock, the GPS source and the port
 * flag in the configuration outlive a single test, so the tests that change them put them back at
 * their end.
 */
#include "core/tod.h"

#include <gtest/gtest.h>

#include "core/db/db.h"
#include "core/events.h"
#include "core/soft_timer.h"

namespace {
struct TickCase {
  TodRecord from;
  TodRecord to;
};
// Fields in record order: ms, s, min, h, day, month, year.
const TickCase kTicks[] = {
    {{0, 59, 59, 23, 28, 2, 2024}, {0, 0, 0, 0, 29, 2, 2024}},   // leap year
    {{0, 59, 59, 23, 28, 2, 2023}, {0, 0, 0, 0, 1, 3, 2023}},    // common year
    {{0, 59, 59, 23, 29, 2, 2024}, {0, 0, 0, 0, 1, 3, 2024}},
    {{0, 59, 59, 23, 31, 12, 2024}, {0, 0, 0, 0, 1, 1, 2025}},   // year end
    {{0, 59, 59, 23, 30, 7, 2024}, {0, 0, 0, 0, 31, 7, 2024}},
    {{0, 59, 59, 23, 30, 4, 2024}, {0, 0, 0, 0, 1, 5, 2024}},
    {{0, 59, 59, 23, 28, 2, 1900}, {0, 0, 0, 0, 1, 3, 1900}},    // divisible by 100
    {{0, 59, 59, 23, 28, 2, 2000}, {0, 0, 0, 0, 29, 2, 2000}},   // divisible by 400
    {{0, 59, 59, 10, 5, 6, 2024}, {0, 0, 0, 11, 5, 6, 2024}},
    {{0, 59, 12, 10, 5, 6, 2024}, {0, 0, 13, 10, 5, 6, 2024}},
    {{321, 3, 12, 10, 5, 6, 2024}, {321, 4, 12, 10, 5, 6, 2024}},  // ms left alone
};

bool Same(const TodRecord &a, const TodRecord &b) {
  return a.milliseconds == b.milliseconds && a.seconds == b.seconds && a.minutes == b.minutes &&
         a.hours == b.hours && a.day == b.day && a.month == b.month && a.year == b.year;
}

TEST(Tod, TickFollowsTheCalendar) {
  // Each case overwrites the whole clock, so none depends on the one before and a single reset
  // after the loop is enough.
  for (const TickCase &c : kTicks) {
    Tod_SetGpsClock(&c.from);
    Tod_Tick();
    TodRecord got{};
    Tod_GetGpsClock(&got);
    EXPECT_TRUE(Same(got, c.to)) << c.from.year << "-" << c.from.month << "-" << c.from.day << " -> "
                                 << got.year << "-" << got.month << "-" << got.day << " " << got.hours
                                 << ":" << got.minutes << ":" << got.seconds;
  }
  Tod_ResetForTest();
}

TEST(Tod, AddMillisecondsCarriesIntoTheNextMonth) {
  TodRecord t{0, 59, 59, 23, 30, 11, 2025};
  // 1500 ms gives one second and leaves 500 ms; that second turns 59 into 60, and the carry runs
  // on through minute, hour and day 30, the last of November.
  Tod_AddMilliseconds(&t, 1500);
  EXPECT_TRUE(Same(t, TodRecord{500, 0, 0, 0, 1, 12, 2025}));
}

TEST(Tod, AddMillisecondsCases) {
  TodRecord t{100, 0, 0, 0, 1, 1, 2024};
  Tod_AddMilliseconds(&t, 899);
  EXPECT_TRUE(Same(t, TodRecord{999, 0, 0, 0, 1, 1, 2024}));
  Tod_AddMilliseconds(&t, 1);
  EXPECT_TRUE(Same(t, TodRecord{0, 1, 0, 0, 1, 1, 2024}));
  // 1 h 1 min 1 s 1 ms
  Tod_AddMilliseconds(&t, 3661001);
  // Added to the 00:00:01.000 left by the two calls above, so the seconds come to 2, not 1.
  EXPECT_TRUE(Same(t, TodRecord{1, 2, 1, 1, 1, 1, 2024}));
  TodRecord y{0, 0, 0, 12, 31, 12, 2023};
  Tod_AddMilliseconds(&y, 12 * 3600 * 1000);
  EXPECT_TRUE(Same(y, TodRecord{0, 0, 0, 0, 1, 1, 2024}));
}

TEST(Tod, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(Tod_IsLeapYear(2024));
  EXPECT_FALSE(Tod_IsLeapYear(2023));
  EXPECT_FALSE(Tod_IsLeapYear(2100));
  EXPECT_TRUE(Tod_IsLeapYear(2000));
  EXPECT_EQ(Tod_DaysInMonth(2, 2024), 29);
  EXPECT_EQ(Tod_DaysInMonth(2, 2023), 28);
  EXPECT_EQ(Tod_DaysInMonth(9, 2023), 30);
  EXPECT_EQ(Tod_DaysInMonth(12, 2023), 31);
}

TEST(Tod, UnsetClockStillTicks) {
  // The GPS clock starts at all zeros (month 0) until the first fix.
  Tod_ResetForTest();
  // Month 0 is no calendar month, yet day 31 must still roll over to day 1 of month 1.
  TodRecord t{0, 59, 59, 23, 31, 0, 0};
  Tod_SetGpsClock(&t);
  Tod_Tick();
  Tod_GetGpsClock(&t);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.month, 1);
  Tod_ResetForTest();
}

TEST(Tod, NowWithoutGpsIsThePcClock) {
  TodRecord t{};
  Tod_Now(&t);
  EXPECT_EQ(t.milliseconds, 0);
  EXPECT_GE(t.year, 2024);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_GE(t.day, 1);
}
// A receiver with a fix, at 12:35:19.50 on 1 July 2099.
int FixNow() { return 1; }
// Year without its century first, down to milliseconds: the exact reverse of the field order in
// TodRecord. The 99 is read back as 2099 below.
void UtcTime(int out[7]) {
  const int t[7] = {99, 7, 1, 12, 35, 19, 500};
  for (int i = 0; i < 7; ++i) out[i] = t[i];
}

TEST(Tod, GpsTimeOnlyOnceTheClockWasSetFromIt) {
  Tod_ResetForTest();
  Db_GetConfig()->gpsPortEnabled = 1;
  const TodGpsSource gps{FixNow, UtcTime};
  Tod_SetGpsSource(&gps);
  TodRecord t{};
  Tod_Now(&t);
  EXPECT_NE(t.year, 2099);  // a fix, but no time taken yet: the PC clock
  EXPECT_GE(t.month, 1);
  Tod_SetFromGps();
  Tod_Now(&t);
  EXPECT_TRUE(Same(t, TodRecord{500, 19, 35, 12, 1, 7, 2099}));
  Db_GetConfig()->gpsPortEnabled = 0;
  Tod_Now(&t);
  EXPECT_NE(t.year, 2099);  // the GPS port no longer in use
  // The source is a local of the test, so it is detached before it goes out of scope.
  Tod_SetGpsSource(nullptr);
  Timer_Stop(EV_STATUS_TIMER);
  Tod_ResetForTest();
}
}  // namespace
