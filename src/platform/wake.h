#pragma once

#include <cstdint>
#include <mutex>

#include "platform/clock.h"

// A thread that has nothing to do sleeps here until another thread hands it
// work; a signal given while nobody waits is kept for the next wait. The time-out
// runs in the station's time (platform/clock.h).
class Wakeup {
 public:
  void Signal();
  // Returns true when signalled, false when timeoutMs passed first.
  bool Wait(int timeoutMs);

 private:
  std::mutex lock_;
  ClockCondition cv_;
  bool pending_ = false;
};

// The engine worker's wake-up: queues it reads post here, and the worker
// also wakes when one of the given descriptors has input (or hangs up).
void Platform_WakeWorker();
// Waits up to timeoutMs (of the station's time). readable[i] is set to 1 for a
// descriptor that has input, 2 for one that hung up or failed, else 0.
void Platform_WaitForWork(const int *fds, int count, int timeoutMs, uint8_t *readable);
