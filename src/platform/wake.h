#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A thread that has nothing to do sleeps here until another thread hands it
// work; a signal given while nobody waits is kept for the next wait.
class Wakeup {
 public:
  void Signal();
  // Returns true when signalled, false when timeoutMs passed first.
  bool Wait(int timeoutMs);

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool pending_ = false;
};

// The engine worker's wake-up: queues it reads post here, and the worker
// also wakes when one of the given descriptors has input (or hangs up).
void Platform_WakeWorker();
// Waits up to timeoutMs. readable[i] is set to 1 for a descriptor that has
// input, 2 for one that hung up or failed, else 0.
void Platform_WaitForWork(const int *fds, int count, int timeoutMs, uint8_t *readable);
