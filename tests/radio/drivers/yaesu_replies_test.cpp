// What releases the paced queue for the Yaesu families, with a scripted radio
// on a pseudo-terminal and the engine's part played here: the serial polling
// step, the 10 ms tick and the timer events.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/api_queue.h"
#include "core/soft_timer.h"
#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"
#include "scripted_radio.h"
#include "station/api_dispatch.h"

namespace {

using Clock = std::chrono::steady_clock;

class YaesuRepliesThreaded : public RadioTest {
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
    while (auto* ev = static_cast<ApiEvent*>(Queue_Pop(Api_GetQueue()))) Api_FreeEvent(ev);
    CatPort.Close();
    RadioTest::TearDown();
  }
  void Open(int type, uint8_t terminator) {
    OpenCatOnPty(pty_);
    Radio_SetReplyTerminators(terminator, terminator);
    Cfg()->radioType = type;
  }
  // The engine worker's part: replies from the CAT port and expired timers.
  void Work(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      Serial_PollPorts();
      if (auto* ev = static_cast<ApiEvent*>(Queue_Pop(Api_GetQueue())))
        Api_DispatchEvent(ev);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Works until the radio holds n commands (or 3 s passed).
  void WorkUntil(ScriptedRadio& radio, size_t n) {
    for (int i = 0; i < 300 && radio.Commands().size() < n; ++i) Work(10);
  }
  static std::string Joined(const std::vector<RadioCommand>& v, bool hex) {
    std::string s;
    for (const RadioCommand& c : v) s += (s.empty() ? "" : ", ") + (hex ? DriverTest::Hex(c) : Bytes(c));
    return s;
  }
  ChannelRecord* Channel() { return MakeChannel(5, 7100000, MODE_USB, 7100000, MODE_USB); }

  PtyPair pty_;
};

// The FT-767 and FT-980 answer every command; each answer to a command
// brings exactly one 0B follow-up, written before the next command, and the
// answer to a 0B brings none. The tick is stopped so that only the answers
// move the queue (a time-out on a loaded machine would pair an answer with
// the next command).
TEST_F(YaesuRepliesThreaded, Ft767AndFt980OneFollowUpPerReply) {
  Timer_StopTick();
  for (int type : {RADIO_FT767, RADIO_FT980}) {
    Open(type, 0x0A);
    {
      ScriptedRadio radio(pty_.master, false, [](const RadioCommand&) { return RadioCommand{0x00, 0x0A}; });
      Radio_TuneChannel(Channel());
      WorkUntil(radio, 4);
      Work(300);  // nothing more follows
      EXPECT_EQ(Joined(radio.Commands(), true), "00 00 00 11 0A, 00 00 00 00 0B, 00 00 71 00 08, 00 00 00 00 0B")
          << type;
      EXPECT_EQ(Radio_CatQueue().Waiting(), 0) << type;
    }
    CatPort.Close();
    pty_.Close();
    Radio_ResetForTest();
  }
}

}  // namespace
