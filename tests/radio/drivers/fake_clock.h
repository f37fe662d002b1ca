// Virtual time for the timer-driven drivers: the 10 ms soft-timer tick
// stepped by hand, and every expiry handed to its owner as the engine
// worker would (API dispatch), so that a timeline can be read tick by tick.
#pragma once

#include "core/api_queue.h"
#include "core/safe_queue.h"
#include "core/soft_timer.h"
#include "station/api_dispatch.h"

class FakeClock {
 public:
  FakeClock() {
    Timer_ResetForTest();
    Api_ResetForTest();
    Api_CreateQueue();
  }
  ~FakeClock() {
    Drain();
    Timer_ResetForTest();
    Api_ResetForTest();
  }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  // One 10 ms tick and what expired at it.
  void Tick() {
    Timer_OnTick();
    Drain();
    ms_ += 10;
  }
  void Advance(int ms) {
    for (int t = 0; t < ms; t += 10) Tick();
  }
  int Now() const { return ms_; }

  static void Drain() {
    while (auto* ev = static_cast<ApiEvent*>(Queue_Pop(Api_GetQueue()))) Api_DispatchEvent(ev);
  }

 private:
  int ms_ = 0;
};
