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

}  // namespace
