#pragma once

#include <atomic>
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

// A wake-up that a thread gives without taking a lock or waiting (a print from the
// audio thread), and that the waiting thread never misses: a signal given while
// nobody waits is kept for the next wait. The wait follows the clock (a thread of
// the station's waits there as in Clock_Poll).
class WakeFd {
 public:
  WakeFd();
  ~WakeFd();
  WakeFd(const WakeFd &) = delete;
  WakeFd &operator=(const WakeFd &) = delete;
  void Signal();
  void Wait();  // until signalled

 private:
  int fd_;
};

// The engine worker's wake-up: queues it reads post here, and the worker
// also wakes when one of the given descriptors has input (or hangs up).
void Platform_WakeWorker();

// In audio time (platform/clock.h) the sound card's processing of its buffers and
// the engine worker's handling of what the card posts never overlap: the card holds
// this gate while it works, the worker while it takes words, events and keying
// asks. The worker then sees a block's words once the card has done with the block,
// as it mostly does in real time, but at the same sample in every run. A thread
// waiting for the gate counts as waiting. Nothing in real time.
// The card's side: false (not held) once stop is set (Platform_GateWake after).
bool Platform_GateEnterCard(const std::atomic<int> &stop);
void Platform_GateEnterWorker();
void Platform_GateLeave();
void Platform_GateWake();
// Waits up to timeoutMs (of the station's time). readable[i] is set to 1 for a
// descriptor that has input, 2 for one that hung up or failed, else 0.
void Platform_WaitForWork(const int *fds, int count, int timeoutMs, uint8_t *readable);
