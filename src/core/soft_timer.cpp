#include "core/soft_timer.h"

#include <atomic>
#include <mutex>

#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "platform/critical_section.h"
#include "platform/periodic_tick.h"

namespace {
// Runs after each tick on the tick thread (the data link counts its timers).
std::atomic<void (*)()> tickHook{nullptr};
std::atomic<bool (*)()> hookQuiet{nullptr};
std::atomic<void (*)(int)> hookSkipped{nullptr};
// Guards the slot table. Re-entrant so that code reached from inside a
// locked section (a print of an overflow) may start or stop timers.
CriticalSection timerLock;
SoftTimer slots[SOFT_TIMER_COUNT];
PeriodicTick tick;
std::mutex tickControl;  // serialises start and stop of the tick thread
std::atomic<int> scanCountdown{0};

// One audio block is 210 samples at 8000 Hz.
constexpr double kScanBlockMs = 26.25;

// In real time the tick thread sleeps through ticks at which no timer expires and
// the hook has nothing to count (a station with nothing going on wakes about once a
// second, for the 1 s status timer, instead of 100 times). The ticks slept through
// are applied to the slots, one by one and in order, before anything reads or changes
// them (CatchUpLocked), and told to the hook when the thread wakes. In audio time the
// clock runs every tick.
constexpr int kMostQuietTicks = 100;
bool sleeping = false;    // under timerLock: the thread sleeps through ticks
int64_t slotsAt = 0;      // under timerLock: the last tick applied to the slots
std::mutex hookLock;      // the two below
int64_t hookAt = 0;       // the last tick the hook was told of
bool hookSleeping = false;  // the thread sleeps through the hook's ticks

void PostExpiry(int id) {
  ApiEvent *ev = Api_AllocEvent(0);
  if (ev == nullptr) return;  // no memory: this expiry is skipped
  ev->type = API_EV_TIMER;
  ev->addressCount = 0;
  ev->arg = id;
  ev->subCode = 0;
  Api_PostEvent(ev);
}

// One tick of the slots, with the table locked.
void SlotsTickLocked() {
  for (SoftTimer &s : slots) {
    if (s.mode == TIMER_MODE_FREE) continue;
    if (--s.remainingTicks > 0) continue;
    const int id = s.id;
    if (s.mode == TIMER_MODE_PERIODIC) s.remainingTicks = s.reloadTicks;
    else s.mode = TIMER_MODE_FREE;
    PostExpiry(id);
  }
}

// The slots as they stand once the ticks slept through are applied.
void CatchUpLocked() {
  if (!sleeping) return;
  for (const int64_t due = tick.DuePeriod(); slotsAt < due;) {
    ++slotsAt;
    SlotsTickLocked();
  }
}

// A slot was added or lengthened: a sleep through ticks is looked at again.
void SlotChangedLocked() {
  if (sleeping) tick.Wake();
}

void OnTick(void *, int64_t due, bool afterQuiet) {
  {
    // Expiries are posted with the table locked, so that a Timer_Stop on
    // another thread either sees the slot live or finds the expiry queued.
    CriticalSectionLock hold(timerLock);
    sleeping = false;
    while (slotsAt < due) {
      ++slotsAt;
      SlotsTickLocked();
    }
  }
  int64_t ticks;
  {
    std::lock_guard<std::mutex> hold(hookLock);
    ticks = due - hookAt;
    hookAt = due;
    hookSleeping = false;
  }
  void (*hook)() = tickHook.load();
  if (hook == nullptr || ticks <= 0) return;
  if (!afterQuiet) {
    for (int64_t i = 0; i < ticks; ++i) hook();
    return;
  }
  // After a sleep through the hook's ticks: while it still has nothing to count, the
  // last of them is its tick as usual; else it was woken by what it has to count
  // from the next tick on.
  bool (*quiet)() = hookQuiet.load();
  void (*skipped)(int) = hookSkipped.load();
  const bool still = quiet != nullptr && quiet();
  if (skipped != nullptr) skipped(static_cast<int>(still ? ticks - 1 : ticks));
  if (still) hook();
}

// How many ticks may pass before the next is wanted.
int QuietTicks(void *) {
  int most = kMostQuietTicks;
  {
    CriticalSectionLock hold(timerLock);
    // A slot with n ticks left expires at the n-th tick from now.
    for (const SoftTimer &s : slots)
      if (s.mode != TIMER_MODE_FREE && s.remainingTicks - 1 < most) most = s.remainingTicks - 1;
    if (most <= 0) return 0;
    sleeping = true;
  }
  bool (*quiet)() = hookQuiet.load();
  const bool hookQuietNow = tickHook.load() == nullptr || (quiet != nullptr && quiet());
  if (hookQuietNow) {
    std::lock_guard<std::mutex> hold(hookLock);
    hookSleeping = true;
    return most;
  }
  CriticalSectionLock hold(timerLock);
  sleeping = false;
  return 0;
}
}  // namespace

void Timer_StartTick() {
  std::lock_guard<std::mutex> control(tickControl);
  {
    CriticalSectionLock hold(timerLock);
    for (SoftTimer &s : slots) s = SoftTimer{0, 0, 0, TIMER_MODE_FREE};
  }
  if (tick.IsRunning()) return;
  {
    CriticalSectionLock hold(timerLock);
    sleeping = false;
    slotsAt = 0;
  }
  {
    std::lock_guard<std::mutex> hold(hookLock);
    hookAt = 0;
    hookSleeping = false;
  }
  if (!tick.StartQuiet(SOFT_TIMER_TICK_MS, OnTick, QuietTicks, nullptr)) Display_Print("Tick failed to start\n");
}

void Timer_StopTick() {
  std::lock_guard<std::mutex> control(tickControl);
  tick.Stop();
  CriticalSectionLock hold(timerLock);
  sleeping = false;
}

bool Timer_IsTickRunning() {
  std::lock_guard<std::mutex> control(tickControl);
  return tick.IsRunning();
}

void Timer_Allocate(int id, int ticks, int mode) {
  CriticalSectionLock hold(timerLock);
  CatchUpLocked();
  for (SoftTimer &s : slots) {
    if (s.mode == TIMER_MODE_FREE) {
      s.id = id;
      s.reloadTicks = ticks;
      s.remainingTicks = ticks;
      s.mode = mode;
      SlotChangedLocked();
      return;
    }
  }
  Display_Print("No Timers left\n");
}

void Timer_Start(int id, unsigned ms) {
  int ticks = static_cast<int>(ms / SOFT_TIMER_TICK_MS);
  if (ticks < 1) ticks = 1;
  CriticalSectionLock hold(timerLock);
  Timer_Stop(id);
  Timer_Allocate(id, ticks, TIMER_MODE_ONE_SHOT);
}

void Timer_StartPeriodic(int id, unsigned ms) {
  const int ticks = static_cast<int>(ms / SOFT_TIMER_TICK_MS);
  CriticalSectionLock hold(timerLock);
  Timer_Stop(id);
  if (ticks == 0) return;
  Timer_Allocate(id, ticks, TIMER_MODE_PERIODIC);
}

void Timer_Stop(int id) {
  CriticalSectionLock hold(timerLock);
  CatchUpLocked();
  for (SoftTimer &s : slots) {
    if (s.mode != TIMER_MODE_FREE && s.id == id) s.mode = TIMER_MODE_FREE;
  }
  // Also when no live slot matched: an expired one-shot may still wait in the
  // queue, and a restart must not let it fire a second time.
  Api_CancelTimerEvents(id);
}

void Timer_Cancel(int id) { Timer_Stop(id); }

bool Timer_IsRunning(int id) {
  CriticalSectionLock hold(timerLock);
  CatchUpLocked();
  for (const SoftTimer &s : slots) {
    if (s.mode != TIMER_MODE_FREE && s.id == id) return true;
  }
  return false;
}

void Timer_Extend(int id, unsigned ms) {
  const int ticks = static_cast<int>(ms / SOFT_TIMER_TICK_MS);
  CriticalSectionLock hold(timerLock);
  CatchUpLocked();
  for (SoftTimer &s : slots) {
    if (s.mode != TIMER_MODE_FREE && s.id == id) s.remainingTicks += ticks;
  }
  SlotChangedLocked();
}

void Timer_OnTick() {
  {
    CriticalSectionLock hold(timerLock);
    SlotsTickLocked();
  }
  if (void (*hook)() = tickHook.load()) hook();
}

void Timer_SetTickHook(void (*hook)()) { tickHook.store(hook); }

void Timer_SetTickQuiet(bool (*quiet)(), void (*skipped)(int ticks)) {
  hookQuiet.store(quiet);
  hookSkipped.store(skipped);
}

void Timer_CatchUpTickHook() {
  int64_t ticks = 0;
  {
    std::lock_guard<std::mutex> hold(hookLock);
    if (!hookSleeping) return;
    const int64_t due = tick.DuePeriod();
    ticks = due - hookAt;
    if (ticks <= 0) return;
    hookAt = due;
  }
  if (void (*skipped)(int) = hookSkipped.load()) skipped(static_cast<int>(ticks));
}

void Timer_WakeTick() {
  bool wake;
  {
    std::lock_guard<std::mutex> hold(hookLock);
    wake = hookSleeping;
  }
  if (wake) tick.Wake();
}

int Timer_ScanBlocksForDwell(int dwellMs) { return static_cast<int>(dwellMs / kScanBlockMs); }

void Timer_StartScanCountdown() { scanCountdown.store(Timer_ScanBlocksForDwell(Db_GetScanDwellMs())); }

void Timer_StopScanCountdown() { scanCountdown.store(0); }

void Timer_ScanCountdownTick() {
  int left = scanCountdown.load();
  while (left > 0) {
    // Compare-and-swap: a stop on the worker thread wins over this decrement.
    if (scanCountdown.compare_exchange_weak(left, left - 1)) {
      if (left - 1 == 0) PostExpiry(EV_SCAN_TIMER);
      return;
    }
  }
}

void Timer_SetScanCountdown(int blocks) { scanCountdown.store(blocks); }

SoftTimer Timer_GetSlot(int slot) {
  CriticalSectionLock hold(timerLock);
  CatchUpLocked();
  if (slot < 0 || slot >= SOFT_TIMER_COUNT) return SoftTimer{0, 0, 0, TIMER_MODE_FREE};
  return slots[slot];
}

int Timer_GetScanCountdown() { return scanCountdown.load(); }

void Timer_ResetForTest() {
  Timer_StopTick();
  CriticalSectionLock hold(timerLock);
  for (SoftTimer &s : slots) s = SoftTimer{0, 0, 0, TIMER_MODE_FREE};
  scanCountdown.store(0);
}
