// The 50 ms pacing on the real 10 ms tick: expiries travel as API events to
// the radio timer entry, as on the engine worker thread.
#include <gtest/gtest.h>

#include <chrono>

#include "core/api_queue.h"
#include "core/soft_timer.h"
#include "radio_fixture.h"

namespace {

class RadioTimeoutThreaded : public RadioTest {
 protected:
  void SetUp() override {
    RadioTest::SetUp();
    Api_ResetForTest();
    Api_CreateQueue();
    Timer_ResetForTest();
    Timer_StartTick();
  }
  void TearDown() override {
    Timer_StopTick();
    while (ApiEvent* ev = static_cast<ApiEvent*>(Queue_Pop(Api_GetQueue()))) Api_FreeEvent(ev);
    RadioTest::TearDown();
  }
  // Plays the worker thread for up to ms: dispatches every event posted.
  void Work(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      if (ApiEvent* ev = static_cast<ApiEvent*>(Queue_Pop(Api_GetQueue())))
        Api_DispatchEvent(ev);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST_F(RadioTimeoutThreaded, SilentRadioGetsOneCommandPer50Ms) {
  PtyPair pty;
  OpenCatOnPty(pty);
  auto start = std::chrono::steady_clock::now();
  Radio_SendCommand("C1;", 3);
  Radio_SendCommand("C2;", 3);
  Radio_SendCommand("C3;", 3);
  EXPECT_EQ(Bytes(pty.ReadFromStation(100, 3)), "C1;");
  Work(30);
  EXPECT_TRUE(pty.ReadFromStation(5).empty());  // 30 ms: still the first in flight
  Work(60);
  EXPECT_EQ(Bytes(pty.ReadFromStation(100, 3)), "C2;");
  auto second = std::chrono::steady_clock::now() - start;
  EXPECT_GE(second, std::chrono::milliseconds(50));
  // A reply releases the second at once; no stale expiry pops the third early.
  Radio_CommandAcknowledged();
  EXPECT_EQ(Bytes(pty.ReadFromStation(100, 3)), "C3;");
  Work(150);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
}

}  // namespace
