// What releases the paced queue for the Yaesu families, with a scripted radio
// on a pseudo-terminal and the engine's part played here: the serial polling
// step, the 10 ms tick and the timer events.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/api_queue.h"
#include "core/events.h"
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

// The FTDX5000 releases the next command with any reply: with the 10 ms tick
// stopped no time-out can, and the mode still follows the frequency once
// the radio answers.
TEST_F(YaesuRepliesThreaded, Ftdx5000ReleasedByItsReply) {
  Open(RADIO_FTDX5000, ';');
  Timer_StopTick();
  ScriptedRadio radio(pty_.master, true, [](const RadioCommand&) { return RadioCommand{}; });
  Radio_TuneChannel(Channel());
  WorkUntil(radio, 1);
  Work(200);
  EXPECT_EQ(Joined(radio.Commands(), false), "FA07100000;");  // the mode waits for an answer
  const std::string answer = "FA07100000;";
  radio.Send(RadioCommand(answer.begin(), answer.end()));
  WorkUntil(radio, 2);
  EXPECT_EQ(Joined(radio.Commands(), false), "FA07100000;, MD02;");
}

// The FT2000 drops replies: the radio's immediate answer does not release
// the mode; the 50 ms time-out does.
TEST_F(YaesuRepliesThreaded, Ft2000ReleasedByTheTimeOut) {
  Open(RADIO_FT2000, ';');
  Timer_StopTick();
  ScriptedRadio radio(pty_.master, true, [](const RadioCommand& c) { return c; });  // answers at once
  Radio_TuneChannel(Channel());
  WorkUntil(radio, 1);
  Work(300);
  EXPECT_EQ(Joined(radio.Commands(), false), "FA07100000;");
  // The time-out's expiry, as the tick would deliver it, releases it.
  Radio_OnTimer(EV_RADIO_TIMEOUT);
  WorkUntil(radio, 2);
  EXPECT_EQ(Joined(radio.Commands(), false), "FA07100000;, MD02;");
  Radio_OnTimer(EV_RADIO_TIMEOUT);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
  // In the running station: a frequency and a mode queued together leave at
  // least 40 ms apart (five 10 ms ticks) although the radio answers at once.
  Timer_StartTick();
  Radio_TuneChannel(MakeChannel(6, 14070000, MODE_LSB, 14070000, MODE_LSB));
  WorkUntil(radio, 4);
  const auto cmds = radio.Commands();
  ASSERT_EQ(cmds.size(), 4u);
  EXPECT_EQ(Bytes(cmds[2]) + Bytes(cmds[3]), "FA14070000;MD01;");
  EXPECT_GE(radio.Times()[3] - radio.Times()[2], std::chrono::milliseconds(35));
}

}  // namespace
