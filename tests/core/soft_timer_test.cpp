#include "core/soft_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/api_queue.h"
#include "core/events.h"
#include "ui_capture.h"

namespace {
// Expiries waiting in the API queue, in order: timer ids, cancelled ones as -id.
std::vector<int> Queued() {
  std::vector<int> out;
  SafeQueue *q = Api_GetQueue();
  Queue_Lock(q);
  for (int i = 0; i < Queue_Count(q); ++i) {
    const ApiEvent *ev = static_cast<const ApiEvent *>(Queue_At(q, i));
    if (ev->type == API_EV_TIMER) out.push_back(ev->arg);
    if (ev->type == API_EV_CANCELLED) out.push_back(-ev->arg);
  }
  Queue_Unlock(q);
  return out;
}

void Ticks(int n) {
  for (int i = 0; i < n; ++i) Timer_OnTick();
}

class SoftTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Timer_ResetForTest();  // no tick thread: the tests tick by hand
    Api_ResetForTest();
    Api_CreateQueue();
  }
  void TearDown() override {
    Timer_ResetForTest();
    Api_ResetForTest();
  }
  CapturePort port;
};

TEST_F(SoftTimerTest, OneShotOf5msExpiresOnTheNextTick) {
  Timer_Start(EV_TWT_TIMER, 5);
  EXPECT_TRUE(Timer_IsRunning(EV_TWT_TIMER));
  Ticks(1);
  EXPECT_EQ(Queued(), std::vector<int>{EV_TWT_TIMER});
  EXPECT_FALSE(Timer_IsRunning(EV_TWT_TIMER));
  Ticks(5);
  EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(SoftTimerTest, OneShotExpiresOnItsNthTick) {
  Timer_Start(EV_TWR_TIMER, 25);  // 2 ticks
  Ticks(1);
  EXPECT_TRUE(Queued().empty());
  Ticks(1);
  EXPECT_EQ(Queued(), std::vector<int>{EV_TWR_TIMER});
}

TEST_F(SoftTimerTest, PeriodicUnder10msDoesNotStart) {
  Timer_StartPeriodic(EV_SM_POLL_TIMER, 5);
  EXPECT_FALSE(Timer_IsRunning(EV_SM_POLL_TIMER));
  for (int s = 0; s < SOFT_TIMER_COUNT; ++s) EXPECT_EQ(Timer_GetSlot(s).mode, TIMER_MODE_FREE);
}

TEST_F(SoftTimerTest, Periodic1000msPostsEvery100Ticks) {
  Timer_StartPeriodic(EV_STATUS_TIMER, 1000);
  Ticks(99);
  EXPECT_TRUE(Queued().empty());
  Ticks(1);
  EXPECT_EQ(Queued().size(), 1u);
  Ticks(100);
  EXPECT_EQ(Queued(), (std::vector<int>{EV_STATUS_TIMER, EV_STATUS_TIMER}));
  EXPECT_TRUE(Timer_IsRunning(EV_STATUS_TIMER));
}

TEST_F(SoftTimerTest, The26thTimerIsRefusedAndThe25KeepRunning) {
  for (int i = 0; i < SOFT_TIMER_COUNT; ++i) Timer_Start(2000 + i, 30);
  Timer_Start(3000, 30);
  EXPECT_EQ(port.Events(), std::vector<std::string>{"No Timers left\n"});
  EXPECT_FALSE(Timer_IsRunning(3000));
  Ticks(3);
  const std::vector<int> q = Queued();
  ASSERT_EQ(q.size(), 25u);
  for (int i = 0; i < SOFT_TIMER_COUNT; ++i) EXPECT_EQ(q[i], 2000 + i);  // slot order
}

TEST_F(SoftTimerTest, RestartingALiveOneShotGivesOneExpiryAtTheNewTime) {
  Timer_Start(EV_TWT_TIMER, 50);
  Ticks(3);
  Timer_Start(EV_TWT_TIMER, 50);  // 5 ticks from now
  Ticks(4);
  EXPECT_TRUE(Queued().empty());
  Ticks(1);
  EXPECT_EQ(Queued(), std::vector<int>{EV_TWT_TIMER});
  Ticks(10);
  EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(SoftTimerTest, RestartAfterTheExpiryIsQueuedDoesNotFireTwice) {
  Timer_Start(EV_KEYUP_TIMER, 10);
  Ticks(1);  // expired, waiting in the queue
  EXPECT_EQ(Queued(), std::vector<int>{EV_KEYUP_TIMER});
  Timer_Start(EV_KEYUP_TIMER, 30);
  EXPECT_EQ(Queued(), std::vector<int>{-EV_KEYUP_TIMER});
  Ticks(3);
  EXPECT_EQ(Queued(), (std::vector<int>{-EV_KEYUP_TIMER, EV_KEYUP_TIMER}));
}

TEST_F(SoftTimerTest, StoppingAPeriodicCancelsItsQueuedExpiries) {
  Timer_StartPeriodic(EV_LQA_AGE_TIMER, 10);
  Timer_Start(EV_TWA_TIMER, 10);
  Ticks(2);  // LQA twice, TWA once
  Timer_Stop(EV_LQA_AGE_TIMER);
  EXPECT_FALSE(Timer_IsRunning(EV_LQA_AGE_TIMER));
  EXPECT_EQ(Queued(), (std::vector<int>{-EV_LQA_AGE_TIMER, EV_TWA_TIMER, -EV_LQA_AGE_TIMER}));
  Ticks(5);
  EXPECT_EQ(Queued().size(), 3u);
}

TEST_F(SoftTimerTest, ExtendBy95msAdds9Ticks) {
  Timer_Start(EV_TWRT_TIMER, 100);
  Timer_Extend(EV_TWRT_TIMER, 95);
  EXPECT_EQ(Timer_GetSlot(0).remainingTicks, 19);
  Ticks(18);
  EXPECT_TRUE(Queued().empty());
  Ticks(1);
  EXPECT_EQ(Queued(), std::vector<int>{EV_TWRT_TIMER});
}

TEST_F(SoftTimerTest, AllocateTakesTheFirstFreeSlot) {
  Timer_Start(10, 100);
  Timer_Start(11, 100);
  Timer_Start(12, 100);
  Timer_Stop(11);
  Timer_StartPeriodic(13, 200);
  EXPECT_EQ(Timer_GetSlot(1).id, 13);
  EXPECT_EQ(Timer_GetSlot(1).mode, TIMER_MODE_PERIODIC);
  EXPECT_EQ(Timer_GetSlot(1).reloadTicks, 20);
}

TEST_F(SoftTimerTest, ScanDwellInAudioBlocks) {
  EXPECT_EQ(Timer_ScanBlocksForDwell(1000), 38);
  EXPECT_EQ(Timer_ScanBlocksForDwell(500), 19);
  EXPECT_EQ(Timer_ScanBlocksForDwell(200), 7);
  EXPECT_EQ(Timer_ScanBlocksForDwell(0), 0);
}

TEST_F(SoftTimerTest, ScanCountdownPostsTheScanTimerOnce) {
  Timer_SetScanCountdown(19);
  for (int i = 0; i < 18; ++i) Timer_ScanCountdownTick();
  EXPECT_TRUE(Queued().empty());
  Timer_ScanCountdownTick();
  EXPECT_EQ(Queued(), std::vector<int>{EV_SCAN_TIMER});
  for (int i = 0; i < 40; ++i) Timer_ScanCountdownTick();
  EXPECT_EQ(Queued().size(), 1u);
  EXPECT_EQ(Timer_GetScanCountdown(), 0);
}

TEST_F(SoftTimerTest, StoppedScanCountdownPostsNothing) {
  Timer_SetScanCountdown(3);
  Timer_ScanCountdownTick();
  Timer_StopScanCountdown();
  for (int i = 0; i < 5; ++i) Timer_ScanCountdownTick();
  EXPECT_TRUE(Queued().empty());
}

TEST(SoftTimerThreaded, TickThreadDeliversAndStopJoins) {
  Timer_ResetForTest();
  Api_ResetForTest();
  Api_CreateQueue();
  Timer_StartTick();
  ASSERT_TRUE(Timer_IsTickRunning());
  Timer_Start(EV_TWT_TIMER, 30);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (Queued().empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(Queued(), std::vector<int>{EV_TWT_TIMER});
  Timer_StopTick();
  EXPECT_FALSE(Timer_IsTickRunning());
  Timer_ResetForTest();
  Api_ResetForTest();
}

TEST(SoftTimerThreaded, AStoppedTimerNeverLeavesAnExpiryBehind) {
  Timer_ResetForTest();
  Api_ResetForTest();
  Api_CreateQueue();
  Timer_StartTick();
  // Starts and stops race the tick thread; after each stop no live expiry of
  // the id may wait in the queue.
  int checked = 0;
  for (int i = 0; i < 300; ++i) {
    Timer_StartPeriodic(EV_SM_POLL_TIMER, 10);
    std::this_thread::sleep_for(std::chrono::microseconds(7000 + (i % 7) * 1000));
    Timer_Stop(EV_SM_POLL_TIMER);
    for (int id : Queued()) ASSERT_NE(id, EV_SM_POLL_TIMER) << "round " << i;
    ++checked;
    while (void *ev = Queue_Pop(Api_GetQueue())) Api_FreeEvent(static_cast<ApiEvent *>(ev));
  }
  EXPECT_EQ(checked, 300);
  Timer_StopTick();
  Timer_ResetForTest();
  Api_ResetForTest();
}

// A station with nothing going on: the tick thread sleeps through the ticks at which no
// timer expires. A timer started meanwhile counts from its start all the same: the
// ticks slept through are applied first (its slot shows the ticks left by the clock),
// and it expires when due, never before.
TEST(SoftTimerThreaded, ATimerStartedWhileTheTickSleepsCountsFromItsStart) {
  Timer_ResetForTest();
  Api_ResetForTest();
  Api_CreateQueue();
  Timer_SetTickHook(nullptr);
  Timer_StartTick();
  std::this_thread::sleep_for(std::chrono::milliseconds(350));  // the thread sleeps
  const auto start = std::chrono::steady_clock::now();
  Timer_Start(EV_TWT_TIMER, 2000);
  EXPECT_EQ(Timer_GetSlot(0).remainingTicks, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto msSince = [&start] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  const auto before = msSince();
  const SoftTimer slot = Timer_GetSlot(0);
  const auto after = msSince();
  EXPECT_EQ(slot.mode, TIMER_MODE_ONE_SHOT);
  // The ticks whose time has come while the test slept, give or take the one under way.
  EXPECT_LE(slot.remainingTicks, 200 - before / 10 + 1);
  EXPECT_GE(slot.remainingTicks, 200 - after / 10 - 1);
  const auto until = start + std::chrono::seconds(20);
  while (Queued().empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto firedMs = msSince();
  EXPECT_EQ(Queued(), std::vector<int>{EV_TWT_TIMER});
  EXPECT_GE(firedMs, 1990);  // 200 ticks, the first of them up to one tick after the start
  Timer_StopTick();
  Timer_ResetForTest();
  Api_ResetForTest();
}

// The tick's hook: while it is quiet, the ticks pass mostly untold (the thread wakes
// about once a second) and are told in a sum before its next tick; every tick whose
// time has come is accounted for. Once it is not quiet it gets every tick.
std::atomic<int> g_hookTicks{0}, g_hookSkipped{0};
std::atomic<bool> g_hookQuiet{true};
TEST(SoftTimerThreaded, TheHookIsToldOfEveryTickItSleptThrough) {
  Timer_ResetForTest();
  Api_ResetForTest();
  Api_CreateQueue();
  g_hookTicks = 0;
  g_hookSkipped = 0;
  g_hookQuiet = true;
  Timer_SetTickHook([] { ++g_hookTicks; });
  Timer_SetTickQuiet([] { return g_hookQuiet.load(); }, [](int n) { g_hookSkipped += n; });
  const auto start = std::chrono::steady_clock::now();
  Timer_StartTick();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past a wake-up
  const auto msSince = [&start] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  };
  const auto before = msSince();
  Timer_CatchUpTickHook();
  const int told = g_hookTicks + g_hookSkipped;
  const auto after = msSince();
  EXPECT_LE(told, after / 10 + 1);
  EXPECT_GE(told, before / 10 - 1);
  EXPECT_LE(g_hookTicks.load(), 4);  // about one a second, and one at the start
  // Not quiet: woken, and ticked from the next tick on.
  g_hookQuiet = false;
  const int ticksBefore = g_hookTicks;
  Timer_WakeTick();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GE(g_hookTicks - ticksBefore, 5);
  Timer_StopTick();
  Timer_SetTickHook(nullptr);
  Timer_SetTickQuiet(nullptr, nullptr);
  Timer_ResetForTest();
  Api_ResetForTest();
}
}  // namespace
