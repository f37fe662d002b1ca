// A periodic callback on its own thread, paced on the monotonic clock by
// absolute deadlines, so that the period does not drift with the callback's
// run time. Used for the 10 ms soft-timer tick. In audio time (platform/clock.h)
// it has no thread: the clock runs the callback every period of samples taken.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/thread.h"

using TickCallback = void (*)(void *user);
// With a quiet test (StartQuiet): the callback is given the index of the period now
// due (1, 2, ... since Start; periods it slept through are counted too) and whether
// the sleep before it was a quiet one; the quiet test, asked after each call, says
// how many more periods may pass without a call (0: the next one is wanted).
using TickCallbackDue = void (*)(void *user, int64_t due, bool afterQuiet);
using TickQuiet = int (*)(void *user);

class PeriodicTick {
 public:
  PeriodicTick() = default;
  ~PeriodicTick();  // stops and joins
  PeriodicTick(const PeriodicTick &) = delete;
  PeriodicTick &operator=(const PeriodicTick &) = delete;

  // Starts calling callback(user) every periodMs. False when already running,
  // when periodMs < 1 or when the thread cannot start.
  bool Start(int periodMs, TickCallback callback, void *user);
  // The same, sleeping through the periods the quiet test gives (a station with
  // nothing to count wakes seldom) unless Wake() is called. In audio time every
  // period is called, as by Start.
  bool StartQuiet(int periodMs, TickCallbackDue callback, TickQuiet quiet, void *user);
  // From any thread: a quiet sleep ends now (the callback runs with the period due).
  void Wake();
  // The index of the last period whose time has come (what the callback would be
  // given now); 0 before the first.
  int64_t DuePeriod() const;
  // Stops the thread and waits for it; a running callback finishes first.
  // Must not be called from inside the callback.
  void Stop();
  bool IsRunning() const { return thread_ != nullptr || ticker_ != 0; }
  // Number of callbacks run since Start.
  uint64_t Count() const { return count_.load(std::memory_order_relaxed); }

 private:
  static void Run(void *self);
  static void RunQuiet(void *self);
  static void OnClockTick(void *self);

  PlatformThread *thread_ = nullptr;
  int ticker_ = 0;  // the clock's ticker in audio time
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> count_{0};
  int64_t periodNs_ = 0;
  TickCallback callback_ = nullptr;
  TickCallbackDue callbackDue_ = nullptr;
  TickQuiet quiet_ = nullptr;
  void *user_ = nullptr;
  // Quiet ticking: period n is due at startNs_ + n * periodNs_ (moved on after a
  // stall); in audio time the ticker counts the periods.
  std::atomic<int64_t> startNs_{0};
  std::atomic<int64_t> audioPeriods_{0};
  std::mutex wakeLock_;
  std::condition_variable wakeCv_;
  bool woken_ = false;
};
