/*
 * Calls a function once per period, from a thread of its own or, in audio time, from a ticker of
 * the clock. The plain thread sleeps to absolute deadlines and replays short delays call by call.
 * The quiet thread numbers its periods from a start time, waits on a condition variable so that
 * Wake can cut the sleep short, and asks after each call how many periods it may skip. Stop ends
 * whichever source is running and must come before another start.
 */
#include "platform/periodic_tick.h"

#include <time.h>

#include <cerrno>
#include <chrono>

#include "platform/clock.h"
#include "platform/sleep.h"

namespace {
// After a stall of more than this many periods the missed ticks are not
// replayed in a burst: the schedule restarts from now.
constexpr int64_t kMaxCatchUpPeriods = 10;

// Splits nanoseconds into the two fields: 1500000000 gives 1 s and 500000000 ns.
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
  // The fields are filled in before the ticker or thread exists, because the callbacks read them
  // without a lock.
  stop_.store(false);
  count_.store(0);
  if (Clock_IsAudio()) {
    ticker_ = Clock_AddTicker(periodMs, &PeriodicTick::OnClockTick, this);
    return ticker_ != 0;
  }
  thread_ = Platform_StartThread(&PeriodicTick::Run, this);
  return thread_ != nullptr;
}

bool PeriodicTick::StartQuiet(int periodMs, TickCallbackDue callback, TickQuiet quiet, void *user) {
  if (IsRunning() || periodMs < 1 || callback == nullptr || quiet == nullptr) return false;
  periodNs_ = static_cast<int64_t>(periodMs) * 1000000;
  callback_ = nullptr;
  callbackDue_ = callback;
  quiet_ = quiet;
  user_ = user;
  stop_.store(false);
  count_.store(0);
  audioPeriods_.store(0);
  {
    // A Wake left over from before this start would otherwise end the first sleep at once.
    std::lock_guard<std::mutex> hold(wakeLock_);
    woken_ = false;
  }
  if (Clock_IsAudio()) {
    ticker_ = Clock_AddTicker(periodMs, &PeriodicTick::OnClockTick, this);
    return ticker_ != 0;
  }
  // Set before the thread starts, so RunQuiet and DuePeriod count from the same origin.
  startNs_.store(Platform_MonotonicNs());
  thread_ = Platform_StartThread(&PeriodicTick::RunQuiet, this);
  return thread_ != nullptr;
}

void PeriodicTick::Wake() {
  {
    std::lock_guard<std::mutex> hold(wakeLock_);
    woken_ = true;
  }
  wakeCv_.notify_one();
}

int64_t PeriodicTick::DuePeriod() const {
  if (ticker_ != 0) return audioPeriods_.load();
  if (periodNs_ <= 0) return 0;
  // Whole periods only: 34 ms after the start with a 10 ms period gives 3.
  const int64_t since = Platform_MonotonicNs() - startNs_.load();
  return since < 0 ? 0 : since / periodNs_;
}

void PeriodicTick::OnClockTick(void *self) {
  PeriodicTick *t = static_cast<PeriodicTick *>(self);
  if (t->callbackDue_ != nullptr) t->callbackDue_(t->user_, t->audioPeriods_.fetch_add(1) + 1, false);
  else t->callback_(t->user_);
  t->count_.fetch_add(1, std::memory_order_relaxed);
}

void PeriodicTick::Stop() {
  if (ticker_ != 0) {
    Clock_RemoveTicker(ticker_);
    ticker_ = 0;
  }
  if (thread_ == nullptr) return;
  // The flag goes up before Wake, so the quiet thread finds it set when it wakes. The plain thread
  // does not wait on the condition variable and notices it when its current sleep ends.
  stop_.store(true);
  Wake();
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
      // A signal may interrupt the sleep; the deadline is absolute, so going back to sleep does
      // not lengthen the period.
      rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    } while (rc == EINTR && !t->stop_.load());
    if (t->stop_.load()) break;
    t->callback_(t->user_);
    t->count_.fetch_add(1, std::memory_order_relaxed);
    // Absolute deadlines: the callback's own run time does not add up.
    deadline += t->periodNs_;
    const int64_t now = Platform_MonotonicNs();
    // With a 10 ms period, a next deadline more than 100 ms in the past is moved to 10 ms from
    // now. For a smaller delay the sleep returns at once and the missed calls run back to back.
    if (now - deadline > kMaxCatchUpPeriods * t->periodNs_) deadline = now + t->periodNs_;
  }
}

void PeriodicTick::RunQuiet(void *self) {
  PeriodicTick *t = static_cast<PeriodicTick *>(self);
  int64_t next = 1;  // the period the thread wakes for
  bool quiet = false;
  while (!t->stop_.load()) {
    {
      std::unique_lock<std::mutex> hold(t->wakeLock_);
      // The steady clock is the monotonic one the deadlines are counted on.
      const auto at = std::chrono::steady_clock::time_point(
          std::chrono::nanoseconds(t->startNs_.load() + next * t->periodNs_));
      t->wakeCv_.wait_until(hold, at, [t] { return t->woken_ || t->stop_.load(); });
      // Cleared under the lock before the callback runs, so a Wake that arrives during the
      // callback stays set and ends the next wait.
      t->woken_ = false;
    }
    if (t->stop_.load()) break;
    int64_t due = t->DuePeriod();
    // An early wake counts only during a quiet sleep. If next is 9 and Wake comes in period 7, the
    // callback gets 7 with afterQuiet true.
    if (due < next && !quiet) continue;  // woken early with nothing due
    // With next 5 and due 20, the origin moves on by 15 periods and the callback gets 5. With due
    // 8 there is a single call with 8, not one for each missed period.
    if (due - next > kMaxCatchUpPeriods) {
      // A stall: the missed periods are not called in a burst; the grid starts again.
      t->startNs_.fetch_add((due - next) * t->periodNs_);
      due = next;
    }
    t->callbackDue_(t->user_, due, quiet);
    t->count_.fetch_add(1, std::memory_order_relaxed);
    const int more = t->quiet_(t->user_);
    quiet = more > 0;
    // After period 5 a quiet answer of 3 makes the thread wait for period 9; zero or a negative
    // answer gives 6.
    next = due + 1 + (more > 0 ? more : 0);
  }
}
