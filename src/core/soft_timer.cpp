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
// Guards the slot table. Re-entrant so that code reached from inside a
// locked section (a print of an overflow) may start or stop timers.
CriticalSection timerLock;
SoftTimer slots[SOFT_TIMER_COUNT];
PeriodicTick tick;
std::mutex tickControl;  // serialises start and stop of the tick thread
std::atomic<int> scanCountdown{0};

// One audio block is 210 samples at 8000 Hz.
constexpr double kScanBlockMs = 26.25;

void PostExpiry(int id) {
  ApiEvent *ev = Api_AllocEvent(0);
  if (ev == nullptr) return;  // no memory: this expiry is skipped
  ev->type = API_EV_TIMER;
  ev->addressCount = 0;
  ev->arg = id;
  ev->subCode = 0;
  Api_PostEvent(ev);
}

void OnTickThread(void *) { Timer_OnTick(); }
}  // namespace

void Timer_StartTick() {
  std::lock_guard<std::mutex> control(tickControl);
  {
    CriticalSectionLock hold(timerLock);
    for (SoftTimer &s : slots) s = SoftTimer{0, 0, 0, TIMER_MODE_FREE};
  }
  if (tick.IsRunning()) return;
  if (!tick.Start(SOFT_TIMER_TICK_MS, OnTickThread, nullptr)) Display_Print("Tick failed to start\n");
}

void Timer_StopTick() {
  std::lock_guard<std::mutex> control(tickControl);
  tick.Stop();
}

bool Timer_IsTickRunning() {
  std::lock_guard<std::mutex> control(tickControl);
  return tick.IsRunning();
}

void Timer_Allocate(int id, int ticks, int mode) {
  CriticalSectionLock hold(timerLock);
  for (SoftTimer &s : slots) {
    if (s.mode == TIMER_MODE_FREE) {
      s.id = id;
      s.reloadTicks = ticks;
      s.remainingTicks = ticks;
      s.mode = mode;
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
  for (const SoftTimer &s : slots) {
    if (s.mode != TIMER_MODE_FREE && s.id == id) return true;
  }
  return false;
}

void Timer_Extend(int id, unsigned ms) {
  const int ticks = static_cast<int>(ms / SOFT_TIMER_TICK_MS);
  CriticalSectionLock hold(timerLock);
  for (SoftTimer &s : slots) {
    if (s.mode != TIMER_MODE_FREE && s.id == id) s.remainingTicks += ticks;
  }
}

void Timer_OnTick() {
  {
    // Expiries are posted with the table locked, so that a Timer_Stop on
    // another thread either sees the slot live or finds the expiry queued.
    CriticalSectionLock hold(timerLock);
    for (SoftTimer &s : slots) {
      if (s.mode == TIMER_MODE_FREE) continue;
      if (--s.remainingTicks > 0) continue;
      const int id = s.id;
      if (s.mode == TIMER_MODE_PERIODIC) s.remainingTicks = s.reloadTicks;
      else s.mode = TIMER_MODE_FREE;
      PostExpiry(id);
    }
  }
  if (void (*hook)() = tickHook.load()) hook();
}

void Timer_SetTickHook(void (*hook)()) { tickHook.store(hook); }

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
