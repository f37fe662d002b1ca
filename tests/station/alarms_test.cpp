#include "station/alarms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "core/db/db.h"

namespace {
std::mutex g_lock;
std::condition_variable g_changed;
std::vector<std::pair<int, int>> g_beeps;  // frequency, duration
bool g_hold = false;                       // beeps wait while set
int g_inside = 0;                          // beeps waiting at the moment

void RecordBeep(int hz, int ms) {
  std::unique_lock<std::mutex> lock(g_lock);
  g_beeps.emplace_back(hz, ms);
  ++g_inside;
  g_changed.notify_all();
  g_changed.wait(lock, [] { return !g_hold; });
  --g_inside;
}

class AlarmThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    Db_ResetForTest();
    Db_SetDefaults();
    g_beeps.clear();
    g_hold = false;
    g_inside = 0;
    Alarm_SetBeepHook(RecordBeep);
  }
  void TearDown() override {
    Release();
    EXPECT_TRUE(Alarm_WaitIdleForTest(10000));
    Alarm_SetBeepHook(nullptr);
    Db_ResetForTest();
  }
  static void Release() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold = false;
    g_changed.notify_all();
  }
};

// The two sequences as the operator's manual describes them.
std::vector<std::pair<int, int>> CallBeeps() {
  std::vector<std::pair<int, int>> v;
  for (int i = 0; i < 25; ++i) {
    v.emplace_back(500, 100);
    v.emplace_back(800, 100);
  }
  return v;
}
const std::vector<std::pair<int, int>> kAmdBeeps = {{1500, 500}, {1000, 500}};

TEST_F(AlarmThreaded, EachAlarmBeepsItsSequenceOnlyWhenSwitchedOn) {
  const struct {
    int callOn, amdOn;
    bool call;  // which alarm comes
    std::vector<std::pair<int, int>> want;
  } cases[] = {
      {1, 0, true, CallBeeps()}, {0, 1, true, {}},      {1, 1, false, kAmdBeeps},
      {1, 0, false, {}},         {0, 0, true, {}},      {2, 2, true, {}},  // only 1 means on
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(std::to_string(k.callOn) + std::to_string(k.amdOn) + (k.call ? " call" : " amd"));
    Db_GetConfig()->incomingCallAlarm = k.callOn;
    Db_GetConfig()->incomingAmdAlarm = k.amdOn;
    {
      std::lock_guard<std::mutex> lock(g_lock);
      g_beeps.clear();
    }
    if (k.call) Alarm_IncomingCall();
    else Alarm_IncomingAmd();
    ASSERT_TRUE(Alarm_WaitIdleForTest(10000));
    std::lock_guard<std::mutex> lock(g_lock);
    EXPECT_EQ(g_beeps, k.want);
  }
}

TEST_F(AlarmThreaded, AnAlarmReturnsAtOnceAndTwoAlarmsBeepTogether) {
  Db_GetConfig()->incomingCallAlarm = 1;
  Db_GetConfig()->incomingAmdAlarm = 1;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold = true;  // no beep ends until released
  }
  const auto start = std::chrono::steady_clock::now();
  Alarm_IncomingCall();
  Alarm_IncomingAmd();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  {
    // Both threads are inside their first beep at the same time.
    std::unique_lock<std::mutex> lock(g_lock);
    ASSERT_TRUE(g_changed.wait_for(lock, std::chrono::seconds(10), [] { return g_inside == 2; }));
    EXPECT_EQ(g_beeps.size(), 2u);
  }
  EXPECT_FALSE(Alarm_WaitIdleForTest(0));
  Release();
  ASSERT_TRUE(Alarm_WaitIdleForTest(10000));
  std::lock_guard<std::mutex> lock(g_lock);
  EXPECT_EQ(g_beeps.size(), 52u);
}
}  // namespace
