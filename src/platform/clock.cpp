/*
 * Keeps a sample count as the time and a count of running threads, so that time can stand still
 * while counted threads still have work. A waiting thread links a Waiter from its own stack into
 * one list and lowers the running count; whoever wakes it raises the count again on its behalf.
 * The side that moves the clock calls Clock_WaitIdle, then Clock_Advance, then Clock_RunDue, which
 * runs tickers and ends expired waits. Without such a driver, a free-run thread can do the last
 * two every 10 ms of real time.
 */
#include "platform/clock.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/sleep.h"

namespace {

std::atomic<int> g_mode{CLOCK_REAL};
std::atomic<int64_t> g_samples{0};
std::atomic<int64_t> g_start{0};
// Stays true while the thread waits; only its share in the running count is taken away and given
// back.
thread_local bool t_counted = false;

// One thread waiting in audio time: in a ClockCondition (cond set), a sleep, or a
// poll (fds set). Lives on the waiting thread's stack while linked.
struct Waiter {
  const ClockCondition *cond = nullptr;
  int64_t deadline = -1;  // in samples; -1: none
  bool woken = false;     // the waker counted it as running again
  bool counted = false;   // the thread follows the clock
  const pollfd *fds = nullptr;
  int count = 0;
  int wakeFd = -1;
  std::condition_variable cv;
  Waiter *prev = nullptr;
  Waiter *next = nullptr;
};

struct Ticker {
  int id;
  // Period and next due time are in samples, next being an absolute count.
  int64_t period;
  int64_t next;
  void (*fn)(void *);
  void *user;
};

struct ClockState {
  std::mutex lock;               // everything below but the tickers
  std::condition_variable idle;  // the driver waits here for `active` to reach 0
  int active = 0;                // counted threads not waiting
  Waiter *head = nullptr;
  bool driver = false;
  std::thread freeRun;
  bool freeRunStop = false;
  std::condition_variable freeRunWake;

  std::mutex tickLock;  // held while the tickers run
  std::vector<Ticker> tickers;
  int nextTickerId = 1;
};

ClockState &S() {
  static ClockState s;
  return s;
}

void LinkLocked(Waiter *w) {
  ClockState &s = S();
  w->next = s.head;
  if (s.head != nullptr) s.head->prev = w;
  s.head = w;
}

void UnlinkLocked(Waiter *w) {
  ClockState &s = S();
  if (w->prev != nullptr) w->prev->next = w->next;
  else s.head = w->next;
  if (w->next != nullptr) w->next->prev = w->prev;
  w->prev = w->next = nullptr;
}

void DeactivateLocked() {
  ClockState &s = S();
  // Never goes below zero, and notifies only on the step from 1 to 0.
  if (s.active > 0 && --s.active == 0) s.idle.notify_all();
}

// The waker counts the waiter as running before it has woken, so that the clock
// never sees a moment where nobody runs while a wake-up is on its way.
void WakeLocked(Waiter *w, bool byTime) {
  // A notifier and a time-out may both reach a waiter before it unlinks; only the first may raise
  // the count.
  if (w->woken) return;
  w->woken = true;
  if (w->counted) ++S().active;
  if (w->fds != nullptr) {
    // A polling thread does not wait on cv, so a time-out has to make wakeFd readable. When input
    // woke it, its own poll returns without that.
    if (byTime && w->wakeFd >= 0) {
      const uint64_t one = 1;
      (void)!::write(w->wakeFd, &one, sizeof one);
    }
  } else {
    w->cv.notify_one();
  }
}

// A counted thread polling descriptors that have input is about to run: it is
// counted now. The poll runs on a copy, the waiter's own array is in its poll.
void CollectInputLocked() {
  for (Waiter *w = S().head; w != nullptr; w = w->next) {
    if (w->fds == nullptr || !w->counted || w->woken) continue;
    pollfd copy[16];
    const int n = w->count < 16 ? w->count : 16;
    for (int i = 0; i < n; ++i) copy[i] = pollfd{w->fds[i].fd, POLLIN, 0};
    if (::poll(copy, static_cast<nfds_t>(n), 0) <= 0) continue;
    for (int i = 0; i < n; ++i) {
      if (copy[i].revents & POLLIN) {
        WakeLocked(w, false);
        break;
      }
    }
  }
}

void FreeRunLoop() {
  ClockState &s = S();
  int64_t next = Platform_MonotonicNs();
  std::unique_lock<std::mutex> hold(s.lock);
  while (!s.freeRunStop) {
    // Steps from the planned time, not from the wake-up, so delays do not add up: after a 25 ms
    // stall the wait is negative and the missed steps run back to back.
    next += 10 * 1000000;
    const int64_t wait = next - Platform_MonotonicNs();
    if (wait > 0) s.freeRunWake.wait_for(hold, std::chrono::nanoseconds(wait));
    if (s.freeRunStop) break;
    // Clock_RunDue takes this same lock, so it has to be free here.
    hold.unlock();
    Clock_Advance(10 * kClockSamplesPerMs);
    Clock_RunDue();
    hold.lock();
  }
}

void StopFreeRun() {
  ClockState &s = S();
  std::thread t;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    s.freeRunStop = true;
    s.freeRunWake.notify_all();
    // Moved out so that the join happens without the lock, which the loop needs in order to see
    // the stop flag and leave.
    t = std::move(s.freeRun);
  }
  if (t.joinable()) t.join();
}

void StartFreeRunLocked() {
  ClockState &s = S();
  if (s.freeRun.joinable() || s.driver) return;
  s.freeRunStop = false;
  s.freeRun = std::thread(FreeRunLoop);
}

}  // namespace

void Clock_SetMode(ClockMode mode) {
  // A start of 0 means unset; one given earlier through Clock_SetAudioStart is kept.
  if (mode == CLOCK_AUDIO && g_start.load() == 0) g_start.store(static_cast<int64_t>(std::time(nullptr)));
  g_mode.store(mode);
}

bool Clock_IsAudio() { return g_mode.load(std::memory_order_relaxed) == CLOCK_AUDIO; }

void Clock_SetAudioStart(int64_t unixSeconds) { g_start.store(unixSeconds); }

int64_t Clock_MonotonicMs() {
  if (!Clock_IsAudio()) return Platform_MonotonicMs();
  return g_samples.load() / kClockSamplesPerMs;
}

int64_t Clock_UtcSeconds() {
  if (!Clock_IsAudio()) return static_cast<int64_t>(std::time(nullptr));
  return g_start.load() + g_samples.load() / kClockSampleRate;
}

int64_t Clock_Samples() { return g_samples.load(); }

void Clock_SleepMs(int ms) {
  if (!Clock_IsAudio()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  if (ms <= 0) return;
  ClockState &s = S();
  Waiter w;
  // 20 ms is 960 samples, so a sleep begun at sample 4800 ends once the count reaches 5760.
  w.deadline = g_samples.load() + static_cast<int64_t>(ms) * kClockSamplesPerMs;
  w.counted = t_counted;
  std::unique_lock<std::mutex> hold(s.lock);
  LinkLocked(&w);
  if (w.counted) DeactivateLocked();
  // The count is not raised after the wait, because WakeLocked already did so.
  w.cv.wait(hold, [&] { return w.woken; });
  UnlinkLocked(&w);
}

int Clock_Poll(pollfd *fds, int count, int timeoutMs, int wakeFd) {
  if (!Clock_IsAudio()) return ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
  ClockState &s = S();
  Waiter w;
  w.fds = fds;
  w.count = count;
  w.wakeFd = wakeFd;
  w.counted = t_counted;
  if (timeoutMs >= 0) w.deadline = g_samples.load() + static_cast<int64_t>(timeoutMs) * kClockSamplesPerMs;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    // A zero time-out never waits, so the thread is not linked and stays counted as running.
    if (timeoutMs == 0) return ::poll(fds, static_cast<nfds_t>(count), 0);
    LinkLocked(&w);
    if (w.counted) DeactivateLocked();
  }
  // Without a descriptor to wake it, a time-out could not end the wait: it is
  // bounded by real time instead.
  const int rc = ::poll(fds, static_cast<nfds_t>(count), wakeFd >= 0 ? -1 : timeoutMs);
  // Taking the lock below could change errno, which the caller reads with rc.
  const int err = errno;
  {
    std::lock_guard<std::mutex> hold(s.lock);
    UnlinkLocked(&w);
    // If poll returned before anyone marked the waiter woken, the thread counts itself back;
    // otherwise the waker has done it.
    if (!w.woken && w.counted) ++s.active;
  }
  errno = err;
  return rc;
}

void ClockCondition::NotifyAll() {
  if (!Clock_IsAudio()) {
    cv_.notify_all();
    return;
  }
  std::lock_guard<std::mutex> hold(S().lock);
  for (Waiter *w = S().head; w != nullptr; w = w->next)
    if (w->cond == this) WakeLocked(w, false);
}

bool ClockCondition::WaitAudio(std::unique_lock<std::mutex> &lock, int64_t ms, bool (*pred)(void *), void *ctx) {
  ClockState &s = S();
  // Fixed once before the loop, so wake-ups with a false predicate do not lengthen the wait.
  const int64_t deadline = ms < 0 ? -1 : g_samples.load() + ms * kClockSamplesPerMs;
  for (;;) {
    if (pred(ctx)) return true;
    Waiter w;
    w.cond = this;
    w.deadline = deadline;
    w.counted = t_counted;
    {
      std::unique_lock<std::mutex> hold(s.lock);
      // Again under the clock's lock: a notifier that changed the state without
      // the caller's lock notifies under it, before or after this.
      if (pred(ctx)) return true;
      if (deadline >= 0 && g_samples.load() >= deadline) return false;
      LinkLocked(&w);
      if (w.counted) DeactivateLocked();
      // Released only once the waiter is linked; a notifier then needs the clock's lock, which is
      // held until cv.wait lets it go.
      lock.unlock();
      w.cv.wait(hold, [&] { return w.woken; });
      UnlinkLocked(&w);
    }
    // Taken after the clock's lock is released. The order is caller's lock first, then the
    // clock's; reversing it could deadlock with a notifier holding the caller's lock.
    lock.lock();
  }
}

// Counting before the thread exists leaves no gap in which the clock could find nobody running.
void Clock_CountNewThread() {
  if (!Clock_IsAudio()) return;
  std::lock_guard<std::mutex> hold(S().lock);
  ++S().active;
}

void Clock_UncountNewThread() {
  if (!Clock_IsAudio()) return;
  std::lock_guard<std::mutex> hold(S().lock);
  DeactivateLocked();
}

void Clock_ThreadBegins() {
  if (Clock_IsAudio()) t_counted = true;
}

void Clock_ThreadEnds(bool handOver) {
  if (!Clock_IsAudio() || !t_counted) return;
  t_counted = false;
  // With two running, the joiner's wait makes it 1 and this end leaves it at 1, which now stands
  // for the joiner.
  if (handOver) return;  // the joiner runs on in its place
  std::lock_guard<std::mutex> hold(S().lock);
  DeactivateLocked();
}

void Clock_HandOverToJoined() {
  if (!Clock_IsAudio() || !t_counted) return;
  std::lock_guard<std::mutex> hold(S().lock);
  DeactivateLocked();
}

void Clock_CountCurrentThread() {
  if (!Clock_IsAudio() || t_counted) return;
  t_counted = true;
  std::lock_guard<std::mutex> hold(S().lock);
  ++S().active;
}

bool Clock_CurrentThreadCounted() { return t_counted; }

// Remembered so that the destructor gives back exactly what was taken, even if the thread's state
// changes in between.
ClockBlockingScope::ClockBlockingScope() : counted_(Clock_IsAudio() && t_counted) {
  if (!counted_) return;
  std::lock_guard<std::mutex> hold(S().lock);
  DeactivateLocked();
}

ClockBlockingScope::~ClockBlockingScope() {
  if (!counted_) return;
  std::lock_guard<std::mutex> hold(S().lock);
  ++S().active;
}

int Clock_AddTicker(int periodMs, void (*fn)(void *), void *user) {
  ClockState &s = S();
  // Ids start at 1, so 0 can only mean that nothing was added.
  if (periodMs < 1 || fn == nullptr) return 0;
  std::lock_guard<std::mutex> hold(s.tickLock);
  const int64_t period = static_cast<int64_t>(periodMs) * kClockSamplesPerMs;
  const int id = s.nextTickerId++;
  s.tickers.push_back(Ticker{id, period, g_samples.load() + period, fn, user});
  return id;
}

void Clock_RemoveTicker(int id) {
  ClockState &s = S();
  std::lock_guard<std::mutex> hold(s.tickLock);
  for (auto it = s.tickers.begin(); it != s.tickers.end(); ++it) {
    if (it->id == id) {
      s.tickers.erase(it);
      return;
    }
  }
}

void Clock_AttachDriver() {
  if (!Clock_IsAudio()) return;
  // Before taking the lock, since StopFreeRun takes it too and joins a thread that needs it.
  StopFreeRun();
  std::lock_guard<std::mutex> hold(S().lock);
  S().driver = true;
}

void Clock_DetachDriver() {
  if (!Clock_IsAudio()) return;
  std::lock_guard<std::mutex> hold(S().lock);
  // Cleared first, because StartFreeRunLocked does nothing while a driver is attached.
  S().driver = false;
  StartFreeRunLocked();
}

void Clock_RunFree() {
  if (!Clock_IsAudio()) return;
  std::lock_guard<std::mutex> hold(S().lock);
  StartFreeRunLocked();
}

bool Clock_WaitIdle(const std::atomic<bool> &stop) {
  ClockState &s = S();
  std::unique_lock<std::mutex> hold(s.lock);
  for (;;) {
    if (stop.load()) return false;
    // Must precede the check for zero: a poller with input ready is counted here, which keeps the
    // clock from moving past it.
    CollectInputLocked();
    if (s.active == 0) return true;
    // Notified when the last thread waits; the time-out only bounds a missed
    // notification.
    s.idle.wait_for(hold, std::chrono::milliseconds(5));
  }
}

void Clock_WakeDriver() {
  // With the lock held, the notification cannot fall between the driver's look at stop and its
  // wait.
  std::lock_guard<std::mutex> hold(S().lock);
  S().idle.notify_all();
}

// Only the count moves; expired waits stay asleep until Clock_RunDue.
void Clock_Advance(uint32_t frames) { g_samples.fetch_add(frames); }

void Clock_RunDue() {
  ClockState &s = S();
  {
    // Callbacks run with this lock held, so they must not add or remove tickers themselves.
    std::lock_guard<std::mutex> hold(s.tickLock);
    const int64_t now = g_samples.load();
    for (Ticker &t : s.tickers) {
      // Catches up on every period passed: with period 480, next 480 and now 1440, it calls three
      // times and leaves next at 1920.
      while (now >= t.next) {
        t.fn(t.user);
        t.next += t.period;
      }
    }
  }
  std::lock_guard<std::mutex> hold(s.lock);
  const int64_t now = g_samples.load();
  // Woken waiters stay linked until their own threads get the lock and unlink, so the list holds
  // still during this walk.
  for (Waiter *w = s.head; w != nullptr; w = w->next)
    if (w->deadline >= 0 && !w->woken && now >= w->deadline) WakeLocked(w, true);
}

void Clock_Shutdown() { StopFreeRun(); }

void Clock_ResetForTest() {
  // Stopped first, or its loop could move the sample count again after it is set to 0.
  StopFreeRun();
  ClockState &s = S();
  {
    std::lock_guard<std::mutex> hold(s.tickLock);
    s.tickers.clear();
  }
  std::lock_guard<std::mutex> hold(s.lock);
  s.active = 0;
  s.driver = false;
  t_counted = false;
  g_mode.store(CLOCK_REAL);
  g_samples.store(0);
  g_start.store(0);
}
