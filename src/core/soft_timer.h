// The 25 soft timers counted down by a 10 ms periodic tick, and the scan
// countdown counted in received audio blocks. An expiry never runs its
// owner's code on the tick thread: it is posted as an API_EV_TIMER event.
//
// Lock order: the timer table's lock is taken before the API queue's lock on
// every path (the tick posts with the table locked, Timer_Stop cancels queued
// expiries with the table locked), so a stopped timer never fires afterwards.
#pragma once

enum SoftTimerMode {
  TIMER_MODE_FREE = 0,
  TIMER_MODE_ONE_SHOT = 1,
  TIMER_MODE_PERIODIC = 2,
};

struct SoftTimer {
  int id;
  int reloadTicks;
  int remainingTicks;
  int mode;  // SoftTimerMode
};

constexpr int SOFT_TIMER_COUNT = 25;
constexpr int SOFT_TIMER_TICK_MS = 10;

void Timer_StartTick();
void Timer_StopTick();          // stops the tick and joins its thread
void Timer_Start(int id, unsigned ms);
void Timer_StartPeriodic(int id, unsigned ms);
void Timer_Stop(int id);        // frees the id's slots and cancels its queued expiries
void Timer_Cancel(int id);      // same as Timer_Stop
bool Timer_IsRunning(int id);
void Timer_Extend(int id, unsigned ms);
void Timer_Allocate(int id, int ticks, int mode);
void Timer_OnTick();            // one 10 ms tick (the tick thread calls it)
// Called at the end of every tick, on the tick thread: the data link's own
// timers (station/wiring.cpp installs it; null: none).
void Timer_SetTickHook(void (*hook)());
// The hook's side of the quiet tick: in real time the tick thread sleeps through ticks
// at which no timer expires while quiet() says the hook has nothing to count (a
// station with nothing going on then wakes about once a second); skipped(n) stands for
// n of the hook's ticks slept through and comes before its next tick. Without them
// the hook is called at every tick.
void Timer_SetTickQuiet(bool (*quiet)(), void (*skipped)(int ticks));
// For the hook's module, from any thread. Before a change that reads the counters the
// ticks advance: the ticks slept through that the hook was not told of yet are told
// now. After a change that gives it something to count: the tick thread wakes, and
// ticks every 10 ms while the hook is not quiet. Nothing while the thread ticks.
void Timer_CatchUpTickHook();
void Timer_WakeTick();
void Timer_StartScanCountdown();
void Timer_StopScanCountdown();
void Timer_ScanCountdownTick();  // once per received audio block

// Whole audio blocks (26.25 ms each) in a scan dwell: 1000 ms gives 38.
int Timer_ScanBlocksForDwell(int dwellMs);
void Timer_SetScanCountdown(int blocks);

// Inspection and reset for tests.
bool Timer_IsTickRunning();
SoftTimer Timer_GetSlot(int slot);
int Timer_GetScanCountdown();
void Timer_ResetForTest();
