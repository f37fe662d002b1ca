/*
 * Sleeps on nanosleep and reads the monotonic clock; the millisecond calls convert and rest on the
 * finer ones.
 */
#include "platform/sleep.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

void Platform_SleepUs(int64_t us) {
  if (us <= 0) {
    sched_yield();
    return;
  }
  // 1500000 us splits into 1 s and 500000000 ns.
  timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
  // An interrupted nanosleep writes the unslept time back into ts, so the retry sleeps only the
  // remainder.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void Platform_SleepMs(int ms) { Platform_SleepUs(static_cast<int64_t>(ms) * 1000); }

int64_t Platform_MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t Platform_MonotonicMs() { return Platform_MonotonicNs() / 1000000; }
