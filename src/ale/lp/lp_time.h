// Linking-protection time state: the time of day, word number and channel
// frequency that key the cipher, their stepping per level, the seed bytes,
// and the three words of the time-exchange command.
#pragma once
#include <cstdint>

struct TodRecord;

enum LpLevel : int { AL0 = 0, AL1 = 1, AL2 = 2, AL3 = 3, AL4 = 4 };

struct LpTimeState {
    int level = AL0;
    int month = 1;        // 1..12
    int day = 1;          // 1..31
    int leapYear = 0;
    int year = 2000;
    int minuteOfDay = 0;  // 0..1439
    int seconds = 0;      // 0..59; 63 in an AL1 seed
    int ms40 = 0;         // milliseconds / 40
    int wordNumber = 0;
    unsigned frequency = 0;
    int lastResult = 0;
    int seed[8] = {};
};

int Lp_IsLeapYear(int year);
// Days in a month 1..12; any other month value gives 31 rather than reading
// outside the table.
int Lp_MonthLength(int month, int leapYear);
// Words counted within one time step of a level (0 for AL0).
int Lp_WordsPerStep(int level);

void Lp_InitTime(LpTimeState *st, const TodRecord &tod);
void Lp_SetLevel(LpTimeState *st, int level);
void Lp_SetFrequency(LpTimeState *st, unsigned frequencyHz);
void Lp_BuildSeed(LpTimeState *st);
void Lp_AdvanceTime(LpTimeState *st);
void Lp_StepBackTime(LpTimeState *st);
void Lp_CountWord(LpTimeState *st);

// Writes the three time-exchange words (with their transmit kinds) for a
// frame section of type 8 whose count field holds `kind` (0..5); returns 3.
int TimeEx_BuildWords(int kind, std::uint32_t *words);
// The CMD decoder's 16-entry word ring and its fill index at the end of a
// received time exchange. Changes nothing on the station; keeps the third
// word for reference.
void TimeEx_OnReceived(const std::uint32_t *ring, int fillIndex);
std::uint32_t TimeEx_LastReceivedThirdWord();
