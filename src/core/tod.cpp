#include "core/tod.h"

#include <atomic>
#include <ctime>
#include <mutex>

#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "platform/clock.h"

namespace {
// The GPS receiver the clock follows, installed once at start-up.
std::atomic<int (*)()> gpsHasFix{nullptr};
std::atomic<void (*)(int *)> gpsUtcTime{nullptr};
// The GPS clock: set from the receiver, advanced by the one-second tick.
// Meaningful only after the first Tod_SetFromGps: the receiver reports a fix
// a moment before the worker sets the clock from it.
TodRecord gpsClock{};
bool gpsClockSet = false;
// Read by every thread that stamps a line, advanced by the worker.
std::mutex clockLock;
constexpr TodRecord kZero{};

void AddOneDay(TodRecord *t) {
  if (++t->day > Tod_DaysInMonth(t->month, t->year)) {
    t->day = 1;
    if (++t->month > 12) {
      t->month = 1;
      ++t->year;
    }
  }
}
}  // namespace

bool Tod_IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int Tod_DaysInMonth(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month outside 1..12 (a clock never set) is given 31 days so that the
  // day still wraps instead of indexing outside the table.
  if (month < 1 || month > 12) return 31;
  if (month == 2 && Tod_IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

void Tod_SetGpsSource(const TodGpsSource *source) {
  gpsHasFix.store(source != nullptr ? source->hasFix : nullptr);
  gpsUtcTime.store(source != nullptr ? source->utcTime : nullptr);
}

void Tod_Now(TodRecord *out) {
  int (*hasFix)() = gpsHasFix.load();
  if (Db_IsGpsPortEnabled() == 1 && hasFix != nullptr && hasFix() == 1) {
    std::lock_guard<std::mutex> hold(clockLock);
    if (gpsClockSet) {
      *out = gpsClock;
      return;
    }
  }
  std::time_t now = static_cast<std::time_t>(Clock_UtcSeconds());
  std::tm utc{};
  gmtime_r(&now, &utc);
  out->milliseconds = 0;
  out->seconds = utc.tm_sec;
  out->minutes = utc.tm_min;
  out->hours = utc.tm_hour;
  out->day = utc.tm_mday;
  out->month = utc.tm_mon + 1;
  out->year = utc.tm_year + 1900;
}

void Tod_SetFromGps() {
  int t[7] = {0, 0, 0, 0, 0, 0, 0};
  if (void (*utcTime)(int *) = gpsUtcTime.load()) utcTime(t);
  {
    std::lock_guard<std::mutex> hold(clockLock);
    gpsClock.year = t[0] + 2000;
    gpsClock.month = t[1];
    gpsClock.day = t[2];
    gpsClock.hours = t[3];
    gpsClock.minutes = t[4];
    gpsClock.seconds = t[5];
    gpsClock.milliseconds = t[6];
    gpsClockSet = true;
  }
  // The next second counts from this fix.
  Timer_StartPeriodic(EV_STATUS_TIMER, 1000);
  Status_PostUpdate();
}

void Tod_Tick() {
  std::lock_guard<std::mutex> hold(clockLock);
  TodRecord &t = gpsClock;
  if (++t.seconds < 60) return;
  t.seconds = 0;
  if (++t.minutes < 60) return;
  t.minutes = 0;
  if (++t.hours < 24) return;
  t.hours = 0;
  AddOneDay(&t);
}

void Tod_AddMilliseconds(TodRecord *tod, int ms) {
  int t = tod->milliseconds + ms;
  if (t < 1000) {
    tod->milliseconds = t;
    return;
  }
  tod->milliseconds = t % 1000;
  t = tod->seconds + t / 1000;
  tod->seconds = t % 60;
  t = tod->minutes + t / 60;
  tod->minutes = t % 60;
  t = tod->hours + t / 60;
  if (t >= 24) {
    tod->hours = t % 24;
    AddOneDay(tod);
  } else {
    tod->hours = t;
  }
}

void Tod_GetGpsClock(TodRecord *out) {
  std::lock_guard<std::mutex> hold(clockLock);
  *out = gpsClock;
}
void Tod_SetGpsClock(const TodRecord *tod) {
  std::lock_guard<std::mutex> hold(clockLock);
  gpsClock = *tod;
  gpsClockSet = true;
}
void Tod_ResetForTest() {
  std::lock_guard<std::mutex> hold(clockLock);
  gpsClock = kZero;
  gpsClockSet = false;
}
