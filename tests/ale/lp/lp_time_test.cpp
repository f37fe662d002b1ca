/*
 * Checks the time arithmetic behind the LP word protection and the three-word time exchange. The
 * first group builds an LpTimeState by hand, steps it forward, back or word by word, and compares
 * the resulting date, or packs it into the eight seed bytes and compares those. Word counting
 * drives the clock: when the count wraps to 0, the time moves on by one interval of the level. The
 * second group runs on an engine with an empty database, replaces the transmit clock through a
 * hook and compares the words built from it bit by bit.
 */
#include <gtest/gtest.h>

#include "../fresh_engine.h"
#include "ale/lp/lp.h"
#include "ale/lp/lp_time.h"
#include "ale/word/ale_word.h"
#include "core/db/db.h"
#include "core/tod.h"

namespace {

// The leap flag is derived from the year, so the two cannot disagree. Word number and frequency
// are not set here; tests that need them fill them in afterwards, and the counting test relies on
// the word number starting at 0.
LpTimeState At(int level, int year, int month, int day, int minuteOfDay, int seconds) {
    LpTimeState s;
    s.level = level;
    s.year = year;
    s.leapYear = Lp_IsLeapYear(year);
    s.month = month;
    s.day = day;
    s.minuteOfDay = minuteOfDay;
    s.seconds = seconds;
    return s;
}

// Start values, direction, then the expected result in the e fields. Minutes count from midnight,
// so 1439 is 23:59.
struct DateCase {
    const char *what;
    int level, year, month, day, minute, seconds;
    bool forward;
    int eYear, eMonth, eDay, eMinute, eSeconds;
};

TEST(LpTime, DateRollover) {
    // One step is a minute at AL1, two seconds at AL2 and AL3, one second at AL4. From 29 Feb
    // 23:59:59 at AL2 the sum is 61 s, so the carry must leave second 1 on 1 March, not 0.
    const DateCase cases[] = {
        {"AL1 31 Dec 23:59 -> 1 Jan", AL1, 2026, 12, 31, 1439, 0, true, 2027, 1, 1, 0, 0},
        {"AL2 23:59:58 rolls the day", AL2, 2026, 7, 30, 1439, 58, true, 2026, 7, 31, 0, 0},
        {"AL2 28 Feb non-leap", AL2, 2025, 2, 28, 1439, 58, true, 2025, 3, 1, 0, 0},
        {"AL2 28 Feb leap", AL2, 2024, 2, 28, 1439, 58, true, 2024, 2, 29, 0, 0},
        {"AL2 29 Feb leap", AL2, 2024, 2, 29, 1439, 59, true, 2024, 3, 1, 0, 1},
        {"AL2 31 Dec 23:59:58", AL2, 2024, 12, 31, 1439, 58, true, 2025, 1, 1, 0, 0},
        {"AL4 one second", AL4, 2024, 12, 31, 1439, 59, true, 2025, 1, 1, 0, 0},
        {"AL1 back 1 Mar non-leap", AL1, 2025, 3, 1, 0, 0, false, 2025, 2, 28, 1439, 0},
        {"AL1 back 1 Mar leap", AL1, 2024, 3, 1, 0, 0, false, 2024, 2, 29, 1439, 0},
        {"AL1 back 1 Jan", AL1, 2025, 1, 1, 0, 0, false, 2024, 12, 31, 1439, 0},
        {"AL2 back 00:00:01 on 1 Jan", AL2, 2025, 1, 1, 0, 1, false, 2024, 12, 31, 1439, 59},
        {"AL3 back 1 Dec", AL3, 2025, 12, 1, 0, 0, false, 2025, 11, 30, 1439, 58},
        {"AL1 back 1 Jan 2000 (leap)", AL1, 2000, 1, 1, 0, 0, false, 1999, 12, 31, 1439, 0},
        {"AL1 28 Feb 1900 (not leap)", AL1, 1900, 2, 28, 1439, 0, true, 1900, 3, 1, 0, 0},
    };
    for (const auto &c : cases) {
        LpTimeState s = At(c.level, c.year, c.month, c.day, c.minute, c.seconds);
        // Starts off zero so that the check below shows the step itself resets the word count.
        s.wordNumber = 2;
        if (c.forward) Lp_AdvanceTime(&s);
        else Lp_StepBackTime(&s);
        EXPECT_EQ(s.year, c.eYear) << c.what;
        EXPECT_EQ(s.month, c.eMonth) << c.what;
        EXPECT_EQ(s.day, c.eDay) << c.what;
        EXPECT_EQ(s.minuteOfDay, c.eMinute) << c.what;
        EXPECT_EQ(s.seconds, c.eSeconds) << c.what;
        EXPECT_EQ(s.wordNumber, 0) << c.what;
        // The flag must follow the year across a rollover: back from 1 Jan 2025 it turns to 1 for
        // 2024.
        EXPECT_EQ(s.leapYear, Lp_IsLeapYear(c.eYear)) << c.what;
    }
}

TEST(LpTime, MonthLengthIsBounded) {
    EXPECT_EQ(Lp_MonthLength(12, 0), 31);
    EXPECT_EQ(Lp_MonthLength(2, 0), 28);
    EXPECT_EQ(Lp_MonthLength(2, 1), 29);
    EXPECT_EQ(Lp_MonthLength(11, 0), 30);
    // Months outside 1 to 12 are expected to give 31, with either leap flag.
    EXPECT_EQ(Lp_MonthLength(0, 0), 31);
    EXPECT_EQ(Lp_MonthLength(13, 1), 31);
    EXPECT_EQ(Lp_MonthLength(-5, 0), 31);
}

TEST(LpTime, CountWordWrapsPerLevel) {
    // The number of words that share one time value before the clock moves on.
    struct { int level, words; } rows[] = {{AL1, 154}, {AL2, 6}, {AL3, 3}, {AL4, 3}};
    for (auto r : rows) {
        LpTimeState s = At(r.level, 2026, 6, 10, 600, 20);
        // Stops one word short of the wrap, 153 calls at AL1, so the clock must still stand at
        // minute 600; the next call wraps the count and moves it.
        for (int i = 1; i < r.words; ++i) {
            Lp_CountWord(&s);
            EXPECT_EQ(s.wordNumber, i);
        }
        EXPECT_EQ(s.minuteOfDay, 600);
        Lp_CountWord(&s);
        EXPECT_EQ(s.wordNumber, 0);
        if (r.level == AL1) EXPECT_EQ(s.minuteOfDay, 601);
        else EXPECT_EQ(s.seconds, r.level == AL4 ? 21 : 22) << r.level;
    }
    // AL0 has no interval to count through, so the word number stays 0.
    LpTimeState s = At(AL0, 2026, 6, 10, 600, 20);
    Lp_CountWord(&s);
    EXPECT_EQ(s.wordNumber, 0);
}

TEST(LpTime, InitTimeKeepsMonthsOneToTwelve) {
    TodRecord t;
    t.year = 2024;
    t.month = 12;
    t.day = 31;
    t.hours = 23;
    t.minutes = 59;
    t.seconds = 58;
    t.milliseconds = 999;
    LpTimeState s;
    Lp_InitTime(&s, t);
    EXPECT_EQ(s.month, 12);
    EXPECT_EQ(s.day, 31);
    EXPECT_EQ(s.minuteOfDay, 1439);
    EXPECT_EQ(s.seconds, 58);
    // Whole 40 ms units: 999 / 40 = 24.
    EXPECT_EQ(s.ms40, 24);
    EXPECT_EQ(s.leapYear, 1);
    EXPECT_EQ(s.wordNumber, 0);
    s.level = AL2;
    // Six words fill one AL2 interval, so the sixth call adds two seconds to 23:59:58.
    for (int i = 0; i < 6; ++i) Lp_CountWord(&s);  // December must roll into January
    EXPECT_EQ(s.year, 2025);
    EXPECT_EQ(s.month, 1);
    EXPECT_EQ(s.day, 1);
    EXPECT_EQ(s.minuteOfDay, 0);
}

TEST(LpTime, SeedOfSevenMegahertz) {
    // Minute of day 245. The fields are packed without gaps: month 4 bits, day 5, minute 11,
    // seconds 6, word number 8, so most of them straddle a byte. Day 19 gives 9 to byte 0 and its
    // low bit, 0x80, to byte 1.
    LpTimeState s = At(AL2, 2026, 12, 19, 4 * 60 + 5, 37);
    s.frequency = 7123456;
    s.wordNumber = 5;
    Lp_BuildSeed(&s);
    EXPECT_EQ(s.seconds, 36);  // AL2 clears bit 0 and keeps it
    EXPECT_EQ(s.seed[0], (12 << 4) | (19 >> 1));
    EXPECT_EQ(s.seed[1], 0x80 | (245 >> 4));
    EXPECT_EQ(s.seed[2], ((245 & 15) << 4) | (36 >> 2 & 0xF));
    // Word number 5 is split as well: 5 >> 2 = 1 goes here, and its low two bits, again 1, top the
    // next byte.
    EXPECT_EQ(s.seed[3], ((36 & 3) << 6) | 1);
    EXPECT_EQ(s.seed[4], (1 << 6) | 0);  // 7 MHz / 100 MHz = 0 in the low bits
    // Two decimal digits a byte, from 10 MHz down to 100 Hz: 07 12 34. The last 56 Hz are dropped.
    EXPECT_EQ(s.seed[5], 0x07);
    EXPECT_EQ(s.seed[6], 0x12);
    EXPECT_EQ(s.seed[7], 0x34);
}

TEST(LpTime, SeedMatchesPublishedTweaks) {
    // 8 May, 15:57:34, 1 755 000 Hz, word numbers 0, 1, 2.
    const int expected[3][8] = {
        {0x54, 0x3B, 0xD8, 0x80, 0x00, 0x01, 0x75, 0x50},
        {0x54, 0x3B, 0xD8, 0x80, 0x40, 0x01, 0x75, 0x50},
        {0x54, 0x3B, 0xD8, 0x80, 0x80, 0x01, 0x75, 0x50},
    };
    // Word numbers below 4 touch only the top two bits of byte 4, hence 0x00, 0x40, 0x80.
    for (int wn = 0; wn < 3; ++wn) {
        LpTimeState s = At(AL3, 2026, 5, 8, 957, 34);
        s.frequency = 1755000;
        s.wordNumber = wn;
        Lp_BuildSeed(&s);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(s.seed[i], expected[wn][i]) << wn << " " << i;
    }
}

TEST(LpTime, AlOneSeedSecondsAre63) {
    LpTimeState s = At(AL1, 2026, 1, 2, 0, 17);
    Lp_BuildSeed(&s);
    // At AL1 the time counts in minutes, so the 17 is overwritten with all six bits set.
    EXPECT_EQ(s.seconds, 63);
    EXPECT_EQ(s.seed[2] & 0xF, 0xF);
    EXPECT_EQ(s.seed[3] >> 6, 3);
}

}  // namespace

namespace {

// Gives 05:07:42.987 on 19 December, the values the expected words below are worked out from.
void FixedTxTime(TodRecord *t) {
    *t = TodRecord{};
    t->year = 2026;
    t->month = 12;
    t->day = 19;
    t->hours = 5;
    t->minutes = 7;
    t->seconds = 42;
    t->milliseconds = 987;
}

class TimeExchange : public ::testing::Test {
protected:
    aletest::FreshEngine ale_{aletest::kEmptyDatabase};  // the engine under test, fresh for each test
};

TEST_F(TimeExchange, ThreeWordsByKind) {
    LpHooks h;
    h.txTime = FixedTxTime;
    Lp_SetHooksForTest(&h);
    Db_SetTimeQuality(4);
    std::uint32_t w[3];
    // An ASSERT, because with fewer words the checks below would read unset entries of w.
    ASSERT_EQ(TimeEx_BuildWords(0, w), 3);
    // 0xDF8000 | quality 4 << 11 | 42 s << 5 | 987 / 40 = 24.
    const std::uint32_t w0 = 0xDF8000u | 4u << 11 | 42u << 5 | 24u;
    // Month 12, day 19, minute of day 307.
    const std::uint32_t w1 = 12u << 16 | 19u << 11 | 307u;
    // The kind sits above the 24-bit word; w0 comes to 0xDFA558 and w1 to 0x0C9933.
    EXPECT_EQ(w[0], static_cast<std::uint32_t>(TXKIND_MESSAGE) << 24 | w0);
    EXPECT_EQ(w[1], static_cast<std::uint32_t>(TXKIND_MESSAGE) << 24 | w1);
    EXPECT_EQ(w[2], static_cast<std::uint32_t>(TXKIND_MESSAGE) << 24 | 0xE00000u);
    ASSERT_EQ(TimeEx_BuildWords(3, w), 3);  // the same words, sent plain
    EXPECT_EQ(w[0], w0);
    EXPECT_EQ(w[1], w1);
    EXPECT_EQ(w[2], 0xE00000u);
    // These kinds, like 0 above, must carry the message kind in the top byte; 3 is the plain one.
    for (int kind : {1, 2, 4, 5}) {
        TimeEx_BuildWords(kind, w);
        EXPECT_EQ(w[0] >> 24, static_cast<std::uint32_t>(TXKIND_MESSAGE)) << kind;
    }
}

TEST_F(TimeExchange, ReceivedWordsChangeNothing) {
    const std::uint32_t ring[16] = {0xDF8000u, 0x0C9933u, 0xE12345u};
    TimeEx_OnReceived(ring, 3);
    EXPECT_EQ(TimeEx_LastReceivedThirdWord(), 0xE12345u);
    TimeEx_OnReceived(ring, 2);  // incomplete: kept as it was
    EXPECT_EQ(TimeEx_LastReceivedThirdWord(), 0xE12345u);
    // No expectation follows: the call only has to return when given a null ring with a count of
    // 3.
    TimeEx_OnReceived(nullptr, 3);
}

}  // namespace
