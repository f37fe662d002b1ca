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

// A scanning station pauses on activity several times a minute on a noisy channel.
// A sounding that falls due in a pause goes as soon as scanning resumes, on the
// channel it is due on, not a minute later (the countdown step runs once a minute).
TEST_F(LinkTest, SoundingDueWhilePausedOnActivityGoesWhenScanningResumes) {
  Db_SetSoundInterval(60);
  Db_SetSoundingMode(1);
  LinkSm_PostEvent(EV_START_SCAN);
  Step(50);
  Activity();
  LinkSm_PostEvent(EV_SCAN_TIMER);
  ASSERT_EQ(State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL);
  Sounding_Tick();  // channel 1 is due
  Step(100);
  EXPECT_EQ(State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL);  // the pause is not cut short
  // Its 500 ms dwell ends on a quiet channel: the sounding's listen follows at once.
  ASSERT_TRUE(StepUntil(LS_LISTEN_BEFORE_THIS_WAS_SOUND, 600));
  EXPECT_EQ(Db_GetCurrentChannel(), 1);
  ASSERT_TRUE(StepUntil(LS_THIS_WAS_SOUND_IN_PROGRESS, 5000));
  ASSERT_TRUE(StepUntil(LS_SCANNING, 30000));
  EXPECT_EQ(Db_GetChannel(1)->soundCountdown, 59);
}

// After a THIS IS sounding the station listens 5 s for answers; the next
// channel's sounding due then goes when that pause ends.
TEST_F(LinkTest, SoundingDueInTheListenAfterASoundingGoesWhenItEnds) {
  Db_SetSoundInterval(60);
  Db_SetSoundingMode(2);
  LinkSm_PostEvent(EV_START_SCAN);
  Step(50);
  Sounding_Tick();
  ASSERT_TRUE(StepUntil(LS_THIS_IS_SOUND_IN_PROGRESS, 5000));
  ASSERT_TRUE(StepUntil(LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL, 30000));
  EXPECT_EQ(Db_GetChannel(1)->soundCountdown, 59);
  Sounding_Tick();  // channel 2 is due
  Step(4000);
  EXPECT_EQ(State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL);
  ASSERT_TRUE(StepUntil(LS_LISTEN_BEFORE_THIS_IS_SOUND, 1500));
  EXPECT_EQ(Db_GetCurrentChannel(), 2);
  ASSERT_TRUE(StepUntil(LS_THIS_IS_SOUND_IN_PROGRESS, 5000));
  ASSERT_TRUE(StepUntil(LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL, 30000));
  EXPECT_EQ(Db_GetChannel(2)->soundCountdown, 59);
}

// A pause that ends otherwise than in scanning lets the sounding go; its channel
// is still due, so the next minute's step starts it.
TEST_F(LinkTest, SoundingHeldInAPauseIsLetGoWhenScanningStops) {
  Db_SetSoundingMode(1);
  LinkSm_PostEvent(EV_START_SCAN);
  Step(50);
  Activity();
  LinkSm_PostEvent(EV_SCAN_TIMER);
  ASSERT_EQ(State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL);
  Sounding_Tick();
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
  Db_SetSoundingMode(1);
  LinkSm_PostEvent(EV_START_SCAN);
  Step(50);
  Activity();
  LinkSm_PostEvent(EV_SCAN_TIMER);
  ASSERT_EQ(State(), LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL);
  Sounding_Tick();
  ASSERT_EQ(Ale_CallAddress("BOB", ""), 1);
  ASSERT_TRUE(StepUntil(LS_LISTEN_FOR_ACTIVITY_BEFORE_CALL, 500));
  ASSERT_TRUE(StepUntil(LS_IND_WAIT_RESPONSE, 10000));
  ASSERT_TRUE(StepUntil(LS_SCANNING, 30000));  // BOB does not answer
  Step(1000);
  EXPECT_EQ(State(), LS_SCANNING);
  EXPECT_FALSE(TimerRunning(EV_INITIATE_THIS_WAS_SOUND));
}

}  // namespace
