// Sleeps and the monotonic clock.
#pragma once
#include <cstdint>

void Platform_SleepMs(int ms);      // ms <= 0 yields once
void Platform_SleepUs(int64_t us);
int64_t Platform_MonotonicNs();     // never goes back, unaffected by clock changes
int64_t Platform_MonotonicMs();
