#include "platform/periodic_tick.h"

#include <time.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/sleep.h"

namespace {
// After a stall of more than this many periods the missed ticks are not
// replayed in a burst: the schedule restarts from now.
constexpr int64_t kMaxCatchUpPeriods = 10;

timespec ToTimespec(int64_t ns) {
  return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}
}  // namespace

PeriodicTick::~PeriodicTick() { Stop(); }

bool PeriodicTick::Start(int periodMs, TickCallback callback, void *user) {
  if (IsRunning() || periodMs < 1 || callback == nullptr) return false;
  periodNs_ = static_cast<int64_t>(periodMs) * 1000000;
  callback_ = callback;
  user_ = user;
  stop_.store(false);
  count_.store(0);
  if (Clock_IsAudio()) {
    ticker_ = Clock_AddTicker(periodMs, &PeriodicTick::OnClockTick, this);
    return ticker_ != 0;
  }
  thread_ = Platform_StartThread(&PeriodicTick::Run, this);
  return thread_ != nullptr;
}

void PeriodicTick::OnClockTick(void *self) {
  PeriodicTick *t = static_cast<PeriodicTick *>(self);
  t->callback_(t->user_);
  t->count_.fetch_add(1, std::memory_order_relaxed);
}

void PeriodicTick::Stop() {
  if (ticker_ != 0) {
    Clock_RemoveTicker(ticker_);
    ticker_ = 0;
  }
  if (thread_ == nullptr) return;
  stop_.store(true);
  Platform_JoinThread(thread_);
  thread_ = nullptr;
}

void PeriodicTick::Run(void *self) {
  PeriodicTick *t = static_cast<PeriodicTick *>(self);
  int64_t deadline = Platform_MonotonicNs() + t->periodNs_;
  while (!t->stop_.load()) {
    timespec ts = ToTimespec(deadline);
    int rc;
    do {
      rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    } while (rc == EINTR && !t->stop_.load());
    if (t->stop_.load()) break;
    t->callback_(t->user_);
    t->count_.fetch_add(1, std::memory_order_relaxed);
    // Absolute deadlines: the callback's own run time does not add up.
    deadline += t->periodNs_;
    const int64_t now = Platform_MonotonicNs();
    if (now - deadline > kMaxCatchUpPeriods * t->periodNs_) deadline = now + t->periodNs_;
  }
}
