// A periodic callback on its own thread, paced on the monotonic clock by
// absolute deadlines, so that the period does not drift with the callback's
// run time. Used for the 10 ms soft-timer tick. In audio time (platform/clock.h)
// it has no thread: the clock runs the callback every period of samples taken.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/thread.h"

using TickCallback = void (*)(void *user);

class PeriodicTick {
 public:
  PeriodicTick() = default;
  ~PeriodicTick();  // stops and joins
  PeriodicTick(const PeriodicTick &) = delete;
  PeriodicTick &operator=(const PeriodicTick &) = delete;

  // Starts calling callback(user) every periodMs. False when already running,
  // when periodMs < 1 or when the thread cannot start.
  bool Start(int periodMs, TickCallback callback, void *user);
  // Stops the thread and waits for it; a running callback finishes first.
  // Must not be called from inside the callback.
  void Stop();
  bool IsRunning() const { return thread_ != nullptr || ticker_ != 0; }
  // Number of callbacks run since Start.
  uint64_t Count() const { return count_.load(std::memory_order_relaxed); }

 private:
  static void Run(void *self);
  static void OnClockTick(void *self);

  PlatformThread *thread_ = nullptr;
  int ticker_ = 0;  // the clock's ticker in audio time
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> count_{0};
  int64_t periodNs_ = 0;
  TickCallback callback_ = nullptr;
  void *user_ = nullptr;
};
