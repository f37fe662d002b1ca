// Soundings on the minute: the database names the channel due, the link state
// machine starts the sounding or report while it scans.
#include "ale/link/sounding.h"

#include "link_fixture.h"

using namespace linktest;

namespace {

TEST_F(LinkTest, SoundingTickStartsWhatTheDatabaseNames) {
  LinkSm_PostEvent(EV_START_SCAN);
  ASSERT_EQ(State(), LS_SCANNING);
  const struct {
    int mode;
    int event;
  } rows[] = {{1, EV_INITIATE_THIS_WAS_SOUND}, {2, EV_INITIATE_THIS_IS_SOUND}, {3, EV_INITIATE_REPORT}};
  for (const auto &row : rows) {
    Db_SetSoundingMode(row.mode);
    Ale_SetSoundChannel(0);
    Sounding_Tick();
    EXPECT_TRUE(Timer_IsRunning(row.event)) << row.mode;
    EXPECT_EQ(Ale_GetSoundChannel(), 1) << row.mode;  // the first channel of the group
    Timer_Stop(row.event);
  }
}

TEST_F(LinkTest, SoundingTickStartsNothingWithoutAModeOrWhileStopped) {
  LinkSm_PostEvent(EV_START_SCAN);
  ASSERT_EQ(State(), LS_SCANNING);
  Db_SetSoundingMode(0);
  Sounding_Tick();
  EXPECT_FALSE(Timer_IsRunning(EV_INITIATE_THIS_IS_SOUND));
  LinkSm_PostEvent(EV_TOGGLE_SCANNING);
  ASSERT_EQ(State(), LS_SCANNING_STOPPED);
  Db_SetSoundingMode(2);
  Sounding_Tick();
  EXPECT_FALSE(Timer_IsRunning(EV_INITIATE_THIS_IS_SOUND));
}

// Scanning with soundings of `mode` every hour.
void ScanWithSoundings(int mode) {
  Db_SetSoundInterval(60);
  Db_SetSoundingMode(mode);
  LinkSm_PostEvent(EV_START_SCAN);
  LinkTest::Step(50);
}

// Paused on the activity of an ALE tone, the minute's step names channel 1 due.
void DueInAPauseOnActivity() {
  Activity();
  LinkSm_PostEvent(EV_SCAN_TIMER);
  ASSERT_EQ(LinkTest::State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL);
  Sounding_Tick();
}

// The sounding's listen comes within `withinMs`, then it goes on `channel`,
// whose countdown starts again.
void SoundsOn(int channel, int listenState, int withinMs) {
  ASSERT_TRUE(LinkTest::StepUntil(listenState, withinMs));
  EXPECT_EQ(Db_GetCurrentChannel(), channel);
  ASSERT_TRUE(LinkTest::StepUntil(listenState + 3, 5000));  // its IN PROGRESS state
  ASSERT_TRUE(LinkTest::StepUntil(listenState == LS_LISTEN_BEFORE_THIS_IS_SOUND ? LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL
                                                                                : LS_SCANNING,
                                  30000));
  EXPECT_EQ(Db_GetChannel(channel)->soundCountdown, 59);
}

// Back to scanning within `withinMs`, the station's first look at the channel
// finds it quiet: the sounding held goes then, not the scan's step.
void ResumesAndSounds(int channel, int listenState, int withinMs) {
  ASSERT_TRUE(LinkTest::StepUntil(LS_SCANNING, withinMs));
  LinkSm_PostEvent(EV_SCAN_TIMER);
  SoundsOn(channel, listenState, 0);
}

// A scanning station pauses on activity now and then, a busy channel often.
// A sounding that falls due in a pause goes as soon as scanning resumes, on the
// channel it is due on, not a minute later (the countdown step runs once a minute).
TEST_F(LinkTest, SoundingDueWhilePausedOnActivityGoesWhenScanningResumes) {
  ScanWithSoundings(1);
  DueInAPauseOnActivity();
  Step(100);
  EXPECT_EQ(State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL);  // the pause is not cut short
  // Its 500 ms dwell ends; the first look after it finds the channel busy again
  // (the frames of a call come and go), and the sounding waits for the next.
  ASSERT_TRUE(StepUntil(LS_SCANNING, 500));
  Activity();
  LinkSm_PostEvent(EV_SCAN_TIMER);
  ASSERT_EQ(State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL);
  ResumesAndSounds(1, LS_LISTEN_BEFORE_THIS_WAS_SOUND, 600);
}

// After a THIS IS sounding the station listens 5 s for answers; the next
// channel's sounding due then goes when that pause ends.
TEST_F(LinkTest, SoundingDueInTheListenAfterASoundingGoesWhenItEnds) {
  ScanWithSoundings(2);
  Sounding_Tick();
  SoundsOn(1, LS_LISTEN_BEFORE_THIS_IS_SOUND, 200);
  Sounding_Tick();  // channel 2 is due
  Step(4000);
  EXPECT_EQ(State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL);
  ResumesAndSounds(2, LS_LISTEN_BEFORE_THIS_IS_SOUND, 1500);
}

// Soundings every minute: the step that names the channel being sounded (its
// countdown starts again only at the sounding's end) brings no second sounding.
TEST_F(LinkTest, ChannelDueWhileItIsSoundedIsSoundedOnce) {
  ScanWithSoundings(1);
  Db_SetSoundInterval(1);
  Sounding_Tick();
  ASSERT_TRUE(StepUntil(LS_LISTEN_BEFORE_THIS_WAS_SOUND, 200));
  Sounding_Tick();  // channel 1 is still due
  ASSERT_TRUE(StepUntil(LS_THIS_WAS_SOUND_IN_PROGRESS, 5000));
  for (int t = 0; t < 30000 && State() == LS_THIS_WAS_SOUND_IN_PROGRESS; t += 10) Step(10);
  EXPECT_EQ(State(), LS_SCANNING);  // not listening before a second sounding
  Step(2000);
  EXPECT_EQ(State(), LS_SCANNING);
  EXPECT_FALSE(TimerRunning(EV_INITIATE_THIS_WAS_SOUND));
}

// A pause that ends otherwise than in scanning lets the sounding go; its channel
// is still due, so the next minute's step starts it.
TEST_F(LinkTest, SoundingHeldInAPauseIsLetGoWhenScanningStops) {
  ScanWithSoundings(1);
  DueInAPauseOnActivity();
  LinkSm_PostEvent(EV_STOP_SCAN);
  ASSERT_EQ(State(), LS_SCANNING_STOPPED);
  LinkSm_PostEvent(EV_START_SCAN);
  ASSERT_EQ(State(), LS_SCANNING);
  Step(2000);
  EXPECT_EQ(State(), LS_SCANNING);
  EXPECT_FALSE(TimerRunning(EV_INITIATE_THIS_WAS_SOUND));
  Sounding_Tick();
  EXPECT_TRUE(TimerRunning(EV_INITIATE_THIS_WAS_SOUND));
  EXPECT_EQ(Ale_GetSoundChannel(), 1);
}

// An operator's call typed in the pause goes; the sounding waits for the next minute.
TEST_F(LinkTest, CallTypedInAPauseGoesBeforeTheSoundingHeld) {
  ScanWithSoundings(1);
  DueInAPauseOnActivity();
  ASSERT_EQ(Ale_CallAddress("BOB", ""), 1);
  ASSERT_TRUE(StepUntil(LS_LISTEN_FOR_ACTIVITY_BEFORE_CALL, 500));
  ASSERT_TRUE(StepUntil(LS_IND_WAIT_RESPONSE, 10000));
  ASSERT_TRUE(StepUntil(LS_SCANNING, 30000));  // BOB does not answer
  Step(1000);
  EXPECT_EQ(State(), LS_SCANNING);
  EXPECT_FALSE(TimerRunning(EV_INITIATE_THIS_WAS_SOUND));
}

}  // namespace
