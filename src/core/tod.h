// The station's time of day: the PC clock in UTC, or the GPS clock kept by a
// one-second tick while a GPS receiver with a valid fix is in use.
#pragma once

struct TodRecord {
  int milliseconds;  // 0..999
  int seconds;
  int minutes;
  int hours;
  int day;           // 1..31
  int month;         // 1..12
  int year;          // four digits
};

// The GPS receiver the clock follows while the GPS port is enabled
// (station/wiring.cpp installs it): whether it has a valid fix, and its last
// UTC time (two-digit year, month, day, hours, minutes, seconds,
// milliseconds). Without it the PC clock is used.
struct TodGpsSource {
  int (*hasFix)() = nullptr;
  void (*utcTime)(int out[7]) = nullptr;
};
// Copies *source (null: none).
void Tod_SetGpsSource(const TodGpsSource *source);

void Tod_Now(TodRecord *out);
void Tod_SetFromGps();
void Tod_Tick();                                   // advances the GPS clock one second
void Tod_AddMilliseconds(TodRecord *tod, int ms);  // ms less than one day

// Helpers of the calendar.
bool Tod_IsLeapYear(int year);
int Tod_DaysInMonth(int month, int year);
// The GPS clock itself, for the status display and tests.
void Tod_GetGpsClock(TodRecord *out);
void Tod_SetGpsClock(const TodRecord *tod);
void Tod_ResetForTest();
