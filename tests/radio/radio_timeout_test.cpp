// The 50 ms pacing on the real 10 ms tick: expiries travel as API events to
// the radio timer entry, as on the engine worker thread.
#include <gtest/gtest.h>

#include <chrono>

#include "core/api_queue.h"
#include "core/soft_timer.h"
#include "station/api_dispatch.h"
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
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  Radio_SendCommand("C1;", 3);
  Radio_SendCommand("C2;", 3);
  Radio_SendCommand("C3;", 3);
  // Play the worker thread and note when each command reached the radio.
  std::string got;
  std::vector<Clock::duration> when;
  while (got.size() < 9 && Clock::now() - start < std::chrono::seconds(3)) {
    Work(2);
    std::string more = Bytes(pty.ReadFromStation(3));
    for (size_t i = 0; i < more.size(); ++i)
      if (more[i] == ';') when.push_back(Clock::now() - start);
    got += more;
  }
  EXPECT_EQ(got, "C1;C2;C3;");  // in order, each once
  ASSERT_EQ(when.size(), 3u);
  // The first goes out at once; each further one waits for the 50 ms timer
  // (five 10 ms ticks, so at least 40 ms after the previous).
  EXPECT_LT(when[0], std::chrono::milliseconds(40));
  EXPECT_GE(when[1] - when[0], std::chrono::milliseconds(35));
  EXPECT_GE(when[2] - when[1], std::chrono::milliseconds(35));
  Work(100);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
  EXPECT_TRUE(pty.ReadFromStation(20).empty());  // nothing is sent twice
}

TEST_F(RadioTimeoutThreaded, ReplyReleasesBeforeTheTimer) {
  PtyPair pty;
  OpenCatOnPty(pty);
  Radio_SendCommand("A1;", 3);
  Radio_SendCommand("A2;", 3);
  EXPECT_EQ(Bytes(pty.ReadFromStation(100, 3)), "A1;");
  Radio_CommandAcknowledged();
  // Written inside the release, long before any time-out.
  EXPECT_EQ(Bytes(pty.ReadFromStation(30, 3)), "A2;");
  Radio_CommandAcknowledged();
  Work(120);  // the stopped timer pops nothing
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
}

}  // namespace
