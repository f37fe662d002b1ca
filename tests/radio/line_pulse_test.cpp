// BREAK timelines of the SGC-2000 and the TXD-pulse radio on a
// pseudo-terminal CAT port, with the soft timers stepped by hand.
#include "radio/line_pulse.h"

#include <gtest/gtest.h>

#include "core/events.h"
#include "core/soft_timer.h"
#include "radio_fixture.h"

namespace {

// Drives the BREAK handlers by hand on a pseudo-terminal CAT port and compares the log of line
// steps, timer starts, pauses and driver calls with an exact timeline. A handler that raises BREAK
// only starts a soft timer, so the tests call the matching "off" handler themselves. The log runs
// from the last ClearLog(), and type 63 applies unless a test sets another.
class LinePulseTest : public RadioTest {
 protected:
  void SetUp() override {
    RadioTest::SetUp();
    Timer_ResetForTest();
    // The port is opened before Observe(), so the opening steps stay out of the log.
    OpenCatOnPty(pty);
    Cfg()->radioType = 63;
    Observe();
  }
  void TearDown() override {
    Timer_ResetForTest();
    RadioTest::TearDown();
  }
  PtyPair pty;
};

TEST_F(LinePulseTest, KeyingSendsTheKeyCommandAfterBreakAndPause) {
  // The request is read when BREAK ends: 1 and 2 pick different commands, while 5 still drops
  // BREAK and pauses but sends nothing.
  sgcPttRequest = 1;
  SGC2000_PttBreakOn();
  EXPECT_TRUE(CatPort.Break());
  EXPECT_TRUE(Timer_IsRunning(EV_SGC2000_PTT_BREAK_OFF));
  SGC2000_PttBreakOff();
  EXPECT_FALSE(CatPort.Break());
  EXPECT_EQ(Log(), "BREAK on; Timer_Start(1052,10); BREAK off; pause 100; SGC2000_SendOp93()");
  ClearLog();
  sgcPttRequest = 2;
  SGC2000_PttBreakOff();
  EXPECT_EQ(Log(), "BREAK off; pause 100; SGC2000_SendOp93Copy()");
  ClearLog();
  sgcPttRequest = 5;  // neither key nor unkey
  SGC2000_PttBreakOff();
  EXPECT_EQ(Log(), "BREAK off; pause 100");
}

TEST_F(LinePulseTest, TuneActsOnTheChannelAskedFor) {
  ChannelRecord* ch7 = MakeChannel(7, 7102000, 1, 7102000, 1);
  MakeChannel(9, 3600000, 0, 3600000, 0);
  Db_SetCurrentChannel(9);  // the scan position is elsewhere
  SGC2000_StartTune(ch7);
  EXPECT_EQ(Log(), "Timer_Start(1045,10)");
  ClearLog();
  SGC2000_TuneBreakOn();
  SGC2000_TuneBreakOff();
  EXPECT_EQ(Log(), "BREAK on; Timer_Start(1046,10); BREAK off; pause 100; SGC2000_SetChannel(ch7)");
  ClearLog();
  Cfg()->radioMemoryChannels = 1;
  // No new StartTune here: channel 7 is still remembered, and the memory option now sends its
  // number instead of its record.
  SGC2000_TuneBreakOff();
  EXPECT_EQ(Log(), "BREAK off; pause 100; SGC2000_SelectMemory(7)");
}

TEST_F(LinePulseTest, SetUpLinePerMemoryMode) {
  SGC2000_InitBreakOn();
  SGC2000_InitBreakOff();
  EXPECT_NE(Display_GetEventText().find("[Radio Setup: SGC2000 has been initialized]\n"), std::string::npos);
  Cfg()->radioMemoryChannels = 1;
  SGC2000_ReinitBreakOn();
  SGC2000_ReinitBreakOff();
  EXPECT_NE(Display_GetEventText().find("[Radio Setup: SGC2000 Radio Memory Mode has been initialized]\n"),
            std::string::npos);
}

TEST_F(LinePulseTest, DirectTuneSendsTheScratchChannel) {
  SGC2000_DirectTuneBreakOn();
  SGC2000_DirectTuneBreakOff();
  EXPECT_EQ(Log(), "BREAK on; Timer_Start(1050,10); BREAK off; pause 100; SGC2000_SetChannel(ch0)");
}

TEST_F(LinePulseTest, TxdPulseHoldsBreakForOneHundredMilliseconds) {
  Cfg()->radioType = 136;
  Radio_StartTxdPulse();
  EXPECT_TRUE(CatPort.Break());
  EXPECT_TRUE(Timer_IsRunning(EV_TXD_PULSE_END));
  Radio_StartTxdPulse();  // a second tune restarts the 100 ms
  // One end call is enough for both starts, since the second raised BREAK again without dropping
  // it first.
  Radio_EndTxdPulse();
  EXPECT_FALSE(CatPort.Break());
  EXPECT_EQ(Log(), "BREAK on; Timer_Start(1053,100); BREAK on; Timer_Start(1053,100); BREAK off; pause 100");
}

}  // namespace
