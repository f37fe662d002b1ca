/*
 * Checks a clock whose time is a count of audio samples, 48 to the millisecond, and at the end the
 * same calls on the wall clock. The fixture acts as the driver: a step waits until the threads
 * that follow the clock are idle, advances 480 samples, runs what is due and waits for idleness
 * again. Test threads sleep, wait, poll or join on that clock and publish what they saw through
 * atomics. The real 20 ms sleeps in some of them make a clock that did not wait show up as a
 * missing result.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/periodic_tick.h"
#include "platform/sleep.h"
#include "platform/thread.h"

namespace {

constexpr int64_t kStart = 1782907200;  // 2026-07-01 12:00:00 UTC

// Audio time with this test as the sound backend: Step() moves the clock one 10 ms
// block the way the backend does. A watchdog ends a wait for idleness that would
// never end (a thread counted as running while it waits), so a fault fails the test
// instead of hanging it.
class ClockThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock_ResetForTest();
    Clock_SetMode(CLOCK_AUDIO);
    Clock_SetAudioStart(kStart);
    watchdog_ = std::thread([this] {
      std::unique_lock<std::mutex> hold(m_);
      if (!done_cv_.wait_for(hold, std::chrono::seconds(10), [this] { return done_; })) {
        // stop_ is set before the driver is woken, so the wait finds it true when it looks again.
        // The other way round it could look too early and go back to waiting.
        stop_.store(true);
        Clock_WakeDriver();
      }
    });
  }
  // done_ changes under m_, so the watchdog cannot miss it between testing the predicate and going
  // to sleep. The join has to come before the members go, since destroying a joinable std::thread
  // ends the program.
  void TearDown() override {
    {
      std::lock_guard<std::mutex> hold(m_);
      done_ = true;
    }
    done_cv_.notify_all();
    watchdog_.join();
    Clock_ResetForTest();
  }
  // False when the watchdog had to end the wait.
  bool Idle() { return Clock_WaitIdle(stop_); }
  bool Step() {
    // A thread just started may not have reached its wait yet. Advancing before it does would make
    // its time-out count from a later sample.
    if (!Idle()) return false;
    Clock_Advance(480);
    Clock_RunDue();
    return Idle();
  }

  // Nothing in the fixture sets this back to false. It is atomic because Clock_WaitIdle reads it
  // without holding m_, whereas done_ is guarded by m_.
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread watchdog_;
};

TEST_F(ClockThreaded, TimeIsTheSamplesTaken) {
  EXPECT_EQ(Clock_Samples(), 0);
  EXPECT_EQ(Clock_MonotonicMs(), 0);
  EXPECT_EQ(Clock_UtcSeconds(), kStart);
  // 47999 / 48 is 999.98, which is rounded down to 999 ms, and the UTC second has not turned
  // either. One more sample completes both.
  Clock_Advance(47999);
  EXPECT_EQ(Clock_MonotonicMs(), 999);
  EXPECT_EQ(Clock_UtcSeconds(), kStart);
  Clock_Advance(1);
  EXPECT_EQ(Clock_MonotonicMs(), 1000);
  EXPECT_EQ(Clock_UtcSeconds(), kStart + 1);
}

struct Sleeper {
  std::atomic<bool> done{false};
  std::atomic<int64_t> wokeAt{-1};
  static void Run(void *p) {
    auto *s = static_cast<Sleeper *>(p);
    Clock_SleepMs(50);
    // Taken before the real sleep below, so it is the clock's position at the wake-up itself.
    s->wokeAt.store(Clock_Samples());
    // Work after the wake-up, in real time: the clock waits for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    s->done.store(true);
  }
};

TEST_F(ClockThreaded, SleepEndsAfterItsSamplesAndTheClockWaitsForWhatFollows) {
  Sleeper s;
  PlatformThread *t = Platform_StartThread(&Sleeper::Run, &s, THREAD_PRIORITY_NORMAL_LEVEL, THREAD_STATION_CLOCK);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(Step());
    EXPECT_FALSE(s.done.load()) << "after " << (i + 1) * 10 << " ms";
  }
  ASSERT_TRUE(Step());  // 50 ms: it wakes, and the wait for idleness covers its work
  EXPECT_TRUE(s.done.load());
  // 50 ms * 48 samples = 2400, which is five steps of 480. The value is exact because the clock
  // stands still while the thread runs.
  EXPECT_EQ(s.wokeAt.load(), 2400);
  Platform_JoinThread(t);
}

struct Worker {
  std::mutex m;
  ClockCondition cv;
  int pending = 0;
  std::atomic<int> handled{0};
  bool stop = false;
  static void Run(void *p) {
    auto *w = static_cast<Worker *>(p);
    std::unique_lock<std::mutex> hold(w->m);
    for (;;) {
      // The predicate covers both reasons to wake. stop is looked at first afterwards, so a worker
      // told to stop leaves any pending work undone.
      w->cv.Wait(hold, [w] { return w->pending > 0 || w->stop; });
      if (w->stop) return;
      --w->pending;
      // The lock is released for the slow part so that Give can add work meanwhile, and is taken
      // again because Wait and pending need it.
      hold.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      w->handled.fetch_add(1);
      hold.lock();
    }
  }
  void Give() {
    {
      std::lock_guard<std::mutex> hold(m);
      ++pending;
    }
    cv.NotifyAll();
  }
  void Stop() {
    {
      std::lock_guard<std::mutex> hold(m);
      stop = true;
    }
    cv.NotifyAll();
  }
};

TEST_F(ClockThreaded, ANotifiedThreadHasRunBeforeTheClockIsIdle) {
  Worker w;
  PlatformThread *t = Platform_StartThread(&Worker::Run, &w, THREAD_PRIORITY_NORMAL_LEVEL, THREAD_STATION_CLOCK);
  ASSERT_TRUE(Idle());
  for (int i = 1; i <= 3; ++i) {
    w.Give();
    // The worker has to count as running from the moment it is notified, not from when the system
    // schedules it. Otherwise Idle could return first and handled would still be i - 1.
    ASSERT_TRUE(Idle());
    EXPECT_EQ(w.handled.load(), i);
  }
  w.Stop();
  Platform_JoinThread(t);
}

TEST_F(ClockThreaded, TimedWaitEndsInSamplesUnlessNotified) {
  std::mutex m;
  ClockCondition cv;
  bool flag = false;
  std::atomic<int> result{-1};
  std::atomic<int64_t> at{-1};
  struct Ctx {
    std::mutex *m;
    ClockCondition *cv;
    bool *flag;
    std::atomic<int> *result;
    std::atomic<int64_t> *at;
  } ctx{&m, &cv, &flag, &result, &at};
  // The lambda captures nothing and reaches the test's locals through the pointers in ctx, so the
  // thread must be joined before they go out of scope.
  auto body = [](void *p) {
    auto *c = static_cast<Ctx *>(p);
    std::unique_lock<std::mutex> hold(*c->m);
    // flag stays false, so the wait ends by time-out and returns false. That is after 30 * 48 =
    // 1440 samples, the end of the third step; result keeps its -1 until then.
    const bool got = c->cv->WaitFor(hold, 30, [c] { return *c->flag; });
    c->at->store(Clock_Samples());
    c->result->store(got ? 1 : 0);
  };
  PlatformThread *t = Platform_StartThread(body, &ctx, THREAD_PRIORITY_NORMAL_LEVEL, THREAD_STATION_CLOCK);
  ASSERT_TRUE(Step());
  ASSERT_TRUE(Step());
  EXPECT_EQ(result.load(), -1);
  ASSERT_TRUE(Step());
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(at.load(), 1440);
  Platform_JoinThread(t);
}

struct Poller {
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::atomic<int> got{0};
  std::atomic<bool> stop{false};
  static void Run(void *p) {
    auto *s = static_cast<Poller *>(p);
    while (!s->stop.load()) {
      pollfd f{s->fd, POLLIN, 0};
      if (Clock_Poll(&f, 1, -1, -1) <= 0) continue;
      // Reading takes the eventfd's counter back to zero. Left unread, the descriptor would stay
      // readable and got would run ahead of the writes.
      uint64_t v;
      (void)!read(s->fd, &v, sizeof v);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      s->got.fetch_add(1);
    }
  }
  ~Poller() { close(fd); }
};

TEST_F(ClockThreaded, InputOnAPolledDescriptorIsWorkTheClockWaitsFor) {
  Poller p;
  PlatformThread *t = Platform_StartThread(&Poller::Run, &p, THREAD_PRIORITY_NORMAL_LEVEL, THREAD_STATION_CLOCK);
  ASSERT_TRUE(Idle());
  for (int i = 1; i <= 3; ++i) {
    // Written by a thread that does not follow the clock (a console line).
    const uint64_t one = 1;
    ASSERT_EQ(write(p.fd, &one, sizeof one), 8);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(p.got.load(), i);
  }
  // stop goes first and the write then ends the poll. In the opposite order the thread could
  // handle the write, find stop still false and poll again with nothing left to wake it.
  p.stop.store(true);
  const uint64_t one = 1;
  ASSERT_EQ(write(p.fd, &one, sizeof one), 8);
  Platform_JoinThread(t);
}

TEST_F(ClockThreaded, PollTimeOutRunsInSamples) {
  struct Ctx {
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::atomic<int64_t> at{-1};
    std::atomic<int> rc{-2};
  } ctx;
  auto body = [](void *p) {
    auto *c = static_cast<Ctx *>(p);
    pollfd f{c->fd, POLLIN, 0};
    // The same descriptor is polled and given as the one to wake through, so the time-out arrives
    // as input and the result is 1, not the 0 of a plain poll that timed out.
    const int rc = Clock_Poll(&f, 1, 30, c->fd);
    c->at.store(Clock_Samples());
    c->rc.store(rc);
  };
  PlatformThread *t = Platform_StartThread(body, &ctx, THREAD_PRIORITY_NORMAL_LEVEL, THREAD_STATION_CLOCK);
  ASSERT_TRUE(Step());
  ASSERT_TRUE(Step());
  EXPECT_EQ(ctx.rc.load(), -2);
  ASSERT_TRUE(Step());
  // Woken through its own descriptor, which the caller drains.
  EXPECT_EQ(ctx.rc.load(), 1);
  EXPECT_EQ(ctx.at.load(), 1440);
  Platform_JoinThread(t);
  close(ctx.fd);
}

TEST_F(ClockThreaded, TickersRunEveryPeriodOfSamples) {
  std::atomic<int> tens{0}, quarters{0};
  auto inc = [](void *p) { static_cast<std::atomic<int> *>(p)->fetch_add(1); };
  const int a = Clock_AddTicker(10, inc, &tens);
  const int b = Clock_AddTicker(25, inc, &quarters);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Step());
  EXPECT_EQ(tens.load(), 5);
  // The periods end at 25 and 50 ms. The first falls inside the third step and runs at its end, 30
  // ms; the next five steps add 75 and 100 ms.
  EXPECT_EQ(quarters.load(), 2);
  Clock_RemoveTicker(a);
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(Step());
  EXPECT_EQ(tens.load(), 5);
  EXPECT_EQ(quarters.load(), 4);
  Clock_RemoveTicker(b);
}

// A block longer than a ticker's period (the free run after a stall, a
// backend's larger block) runs it once for every period it spans, in order.
TEST_F(ClockThreaded, ATickerDueSeveralTimesInOneStepRunsOncePerPeriod) {
  std::atomic<int> tens{0}, quarters{0};
  auto inc = [](void *p) { static_cast<std::atomic<int> *>(p)->fetch_add(1); };
  const int a = Clock_AddTicker(10, inc, &tens);
  const int b = Clock_AddTicker(25, inc, &quarters);
  ASSERT_TRUE(Idle());
  Clock_Advance(480 * 7);  // 70 ms at once
  Clock_RunDue();
  EXPECT_EQ(tens.load(), 7);
  // 25 and 50 ms lie within the 70. The next run is due at 75, counted from the last due time;
  // counted from 70 it would come at 95 and the check at 80 ms would fail.
  EXPECT_EQ(quarters.load(), 2);
  // The next single step runs each only when its own next period is due.
  Clock_Advance(480);  // 80 ms
  Clock_RunDue();
  EXPECT_EQ(tens.load(), 8);
  EXPECT_EQ(quarters.load(), 3);  // 75 ms passed
  Clock_RemoveTicker(a);
  Clock_RemoveTicker(b);
}

TEST_F(ClockThreaded, PeriodicTickHasNoThreadOfItsOwnInAudioTime) {
  std::atomic<int> n{0};
  PeriodicTick tick;
  ASSERT_TRUE(tick.Start(10, [](void *p) { static_cast<std::atomic<int> *>(p)->fetch_add(1); }, &n));
  EXPECT_TRUE(tick.IsRunning());
  // Five periods of real time pass here, enough for a tick with a thread of its own to have
  // counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(n.load(), 0);  // the wall clock moves nothing
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Step());
  EXPECT_EQ(n.load(), 3);
  EXPECT_EQ(tick.Count(), 3u);
  tick.Stop();
  EXPECT_FALSE(tick.IsRunning());
  ASSERT_TRUE(Step());
  EXPECT_EQ(n.load(), 3);
}

struct Joiner {
  std::atomic<bool> joined{false};
  static void Sleep(void *) { Clock_SleepMs(20); }
  static void Run(void *p) {
    PlatformThread *t = Platform_StartThread(&Joiner::Sleep, nullptr, THREAD_PRIORITY_NORMAL_LEVEL,
                                             THREAD_STATION_CLOCK);
    // A thread blocked in this join must not count as running, or the clock could not move to end
    // the 20 ms sleep it is waiting for.
    Platform_JoinThread(t);
    static_cast<Joiner *>(p)->joined.store(true);
  }
};

TEST_F(ClockThreaded, AThreadJoiningAnotherWaitsMeanwhile) {
  Joiner j;
  PlatformThread *t = Platform_StartThread(&Joiner::Run, &j, THREAD_PRIORITY_NORMAL_LEVEL, THREAD_STATION_CLOCK);
  ASSERT_TRUE(Step());
  EXPECT_FALSE(j.joined.load());
  ASSERT_TRUE(Step());
  EXPECT_TRUE(j.joined.load());
  Platform_JoinThread(t);
}

TEST_F(ClockThreaded, WaitForIdlenessEndsWhenStopped) {
  Clock_CountCurrentThread();  // this thread runs: the clock could never move
  std::atomic<bool> stop{false};
  std::atomic<int> result{-1};
  std::thread driver([&] { result.store(Clock_WaitIdle(stop) ? 1 : 0); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(result.load(), -1);
  stop.store(true);
  Clock_WakeDriver();
  driver.join();
  EXPECT_EQ(result.load(), 0);
  Clock_ThreadEnds();
}

TEST_F(ClockThreaded, WithoutItsDriverTheClockRunsInRealTime) {
  Clock_AttachDriver();
  EXPECT_EQ(Clock_Samples(), 0);
  Clock_DetachDriver();
  // The limit is measured on the platform's clock, since the clock under test may be the one that
  // does not move. 4800 samples are 100 ms.
  const int64_t deadline = Platform_MonotonicMs() + 5000;
  while (Clock_Samples() < 4800 && Platform_MonotonicMs() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(Clock_Samples(), 4800);
  Clock_Shutdown();
}

TEST(ClockRealTime, WaitsAndTimeAreTheWallClocks) {
  Clock_ResetForTest();
  EXPECT_FALSE(Clock_IsAudio());
  const int64_t t0 = Platform_MonotonicMs();
  // The clock's reading is bracketed by two platform readings, which holds only if both count from
  // the same origin.
  EXPECT_LE(t0, Clock_MonotonicMs());
  EXPECT_LE(Clock_MonotonicMs(), Platform_MonotonicMs());
  EXPECT_NEAR(static_cast<double>(Clock_UtcSeconds()), static_cast<double>(std::time(nullptr)), 1.0);
  std::mutex m;
  ClockCondition cv;
  std::unique_lock<std::mutex> hold(m);
  EXPECT_FALSE(cv.WaitFor(hold, 20, [] { return false; }));
  Clock_SleepMs(10);
  EXPECT_GE(Platform_MonotonicMs() - t0, 30);
  EXPECT_EQ(Clock_Samples(), 0);
}

}  // namespace
