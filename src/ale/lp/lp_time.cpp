/*
 * Keeps calendar time, word counter and frequency in one state and packs them into the eight seed
 * bytes. Lp_InitTime loads the clock, level and frequency are set separately, then Lp_BuildSeed
 * packs the state and Lp_CountWord moves it on, stepping the time when the count wraps. The level
 * decides how far a step goes. The same time fields fill the time-exchange words.
 */
#include "ale/lp/lp_time.h"

#include "ale/lp/lp.h"
#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/word/ale_word.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "core/tod.h"

namespace {

const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  std::uint32_t lastThirdWord = 0;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_LP_TIME); }

// The day is checked against the old month's length before the month changes, and leapYear is
// renewed with the year.
void MinuteForward(LpTimeState *st) {
    st->minuteOfDay += 1;
    if (st->minuteOfDay < 1440) return;
    st->minuteOfDay = 0;
    st->day += 1;
    if (st->day <= Lp_MonthLength(st->month, st->leapYear)) return;
    st->day = 1;
    st->month += 1;
    if (st->month <= 12) return;
    st->month = 1;
    st->year += 1;
    st->leapYear = Lp_IsLeapYear(st->year);
}

void MinuteBack(LpTimeState *st) {
    if (st->minuteOfDay > 0) {
        st->minuteOfDay -= 1;
        return;
    }
    st->minuteOfDay = 1439;
    st->day -= 1;
    if (st->day > 0) return;
    st->month -= 1;
    if (st->month < 1) {
        st->month = 12;
        st->year -= 1;
        st->leapYear = Lp_IsLeapYear(st->year);
    }
    // Month and leapYear must already be the earlier ones here: going back from 1 March 2024 gives
    // 29 February.
    st->day = Lp_MonthLength(st->month, st->leapYear);
}

void SecondForward(LpTimeState *st) {
    st->seconds += 1;
    if (st->seconds >= 60) {
        st->seconds = 0;
        MinuteForward(st);
    }
}

void SecondBack(LpTimeState *st) {
    st->seconds -= 1;
    if (st->seconds < 0) {
        st->seconds = 59;
        MinuteBack(st);
    }
}

// highDiv selects the upper digit and must be at least 10, as highDiv / 10 is a divisor: 7102000
// with 100000 gives digits 1 and 0, so 0x10.
int Bcd(unsigned f, unsigned highDiv) {
    return static_cast<int>(((f / highDiv) % 10) << 4 | ((f / (highDiv / 10)) % 10));
}

}  // namespace

int Lp_IsLeapYear(int year) {
    return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0;
}

int Lp_MonthLength(int month, int leapYear) {
    if (month < 1 || month > 12) return 31;
    if (month == 2 && leapYear) return 29;
    return kMonthDays[month - 1];
}

int Lp_WordsPerStep(int level) {
    switch (level) {
    case AL1: return 154;
    case AL2: return 6;
    case AL3: return 3;
    case AL4: return 3;
    default: return 0;
    }
}

void Lp_InitTime(LpTimeState *st, const TodRecord &tod) {
    st->wordNumber = 0;
    // The time-of-day record already counts months 1..12.
    st->month = tod.month;
    st->day = tod.day;
    st->minuteOfDay = tod.hours * 60 + tod.minutes;
    st->seconds = tod.seconds;
    st->ms40 = tod.milliseconds / 40;
    st->year = tod.year;
    st->leapYear = Lp_IsLeapYear(tod.year);
}

void Lp_SetLevel(LpTimeState *st, int level) { st->level = level; }
void Lp_SetFrequency(LpTimeState *st, unsigned frequencyHz) { st->frequency = frequencyHz; }

void Lp_BuildSeed(LpTimeState *st) {
    // This changes the state itself: seconds stays 63 after an AL1 seed, so reload the time before
    // using the state at a level that steps in seconds.
    if (st->level == AL1) st->seconds = 63;
    else if (st->level == AL2) st->seconds &= 0x3E;
    const unsigned f = st->frequency;
    const int mod = st->minuteOfDay;
    const int sec = st->seconds;
    const int wn = st->wordNumber;
    // Packed from the top: 4 bits of month, 5 of day, 11 of minute, 6 of seconds, 8 of word
    // number. 5 March, 12:34 (minute 754) starts 0x32, 0xAF.
    st->seed[0] = ((st->month << 4) | (st->day >> 1)) & 0xFF;
    st->seed[1] = (((st->day & 1) << 7) | (mod >> 4)) & 0xFF;
    st->seed[2] = (((mod & 0xF) << 4) | ((sec & 0x3C) >> 2)) & 0xFF;
    st->seed[3] = (((sec & 3) << 6) | (wn >> 2)) & 0xFF;
    st->seed[4] = (((wn & 3) << 6) | static_cast<int>(f / 100000000u)) & 0xFF;
    st->seed[5] = Bcd(f, 10000000u);
    st->seed[6] = Bcd(f, 100000u);
    st->seed[7] = Bcd(f, 1000u);
}

void Lp_AdvanceTime(LpTimeState *st) {
    switch (st->level) {
    case AL1: MinuteForward(st); break;
    case AL2:
    // Two single steps keep the minute carry right: second 59 becomes second 1 of the next minute.
    case AL3: SecondForward(st); SecondForward(st); break;
    case AL4: SecondForward(st); break;
    default: break;
    }
    st->wordNumber = 0;
}

void Lp_StepBackTime(LpTimeState *st) {
    switch (st->level) {
    case AL1: MinuteBack(st); break;
    case AL2:
    case AL3: SecondBack(st); SecondBack(st); break;
    case AL4: SecondBack(st); break;
    default: break;
    }
    // Stepping back lands on the first word of the earlier step, not its last.
    st->wordNumber = 0;
}

void Lp_CountWord(LpTimeState *st) {
    const int n = Lp_WordsPerStep(st->level);
    // Returning here keeps a zero count out of the modulo below. At AL2 the number runs 0 to 5,
    // and the sixth call wraps it and moves the time two seconds.
    if (n == 0) return;
    st->wordNumber = (st->wordNumber + 1) % n;
    if (st->wordNumber == 0) Lp_AdvanceTime(st);
}

int TimeEx_BuildWords(int kind, std::uint32_t *words) {
    TodRecord when;
    Lp_TxTime(&when);
    LpTimeState t;
    Lp_InitTime(&t, when);
    int quality = Ale_Db().GetTimeQuality() & 7;
    words[0] = 0xDF8000u | (static_cast<std::uint32_t>(quality) << 11) |
               (static_cast<std::uint32_t>(t.seconds & 0x3F) << 5) |
               static_cast<std::uint32_t>(t.ms40 & 0x1F);
    words[1] = (static_cast<std::uint32_t>(t.month & 0x1F) << 16) |
               (static_cast<std::uint32_t>(t.day & 0x1F) << 11) |
               static_cast<std::uint32_t>(t.minuteOfDay & 0x7FF);
    // The check value is not carried: peers expect a bare REP word here.
    words[2] = 0xE00000u;
    const std::uint32_t kindBits =
        (kind == TXKIND_FRAME_FIRST) ? 0u : static_cast<std::uint32_t>(TXKIND_MESSAGE) << 24;
    for (int i = 0; i < 3; ++i) {
        // The CRC must see the bare 24-bit word, so the kind goes into bits 24-31 only afterwards.
        AleTx_CrcUpdate(words[i]);
        words[i] |= kindBits;
    }
    return 3;
}

void TimeEx_OnReceived(const std::uint32_t *ring, int fillIndex) {
    // With fewer than three words ring[2] is not part of a full exchange, so the value kept
    // earlier stays.
    if (!ring || fillIndex < 3) return;
    S().lastThirdWord = ring[2] & 0xFFFFFF;
}

std::uint32_t TimeEx_LastReceivedThirdWord() { return S().lastThirdWord; }
