/*
 * Checks a channel score computed from mean level, peak level and a quiet reference, first with
 * direct inputs and then through stored channel state. Level samples gather in one shared dwell,
 * an update folds that dwell into a channel's mean and peak, and the LQA call scores the channel
 * against its scan group. This state outlives a test, so the tests that use it reset it first.
 */
#include "audio/signal_quality.h"

#include <gtest/gtest.h>

#include <cmath>

// Decibels to an amplitude ratio, so 20 dB gives 10, not 100.
static float Db(float db) { return std::pow(10.0f, db / 20.0f); }

TEST(SignalQuality, ScoreTable) {
  struct Case { float aboveDb, peakDb; int want; } cases[] = {
      {0, 0, 0},    {0, 6.5f, 1},  {0, 13, 2},   {5.9f, 0, 0},  {6.5f, 0, 3},
      {14, 7, 4},   {20, 8, 7},    {30, 12.5f, 8}, {45, 0, 9},   {45, 12.5f, 11},
      {65, 13, 12}, {85, 13, 13},  {105, 13, 14},
  };
  for (const auto &c : cases) {
    float q = 0.001f;
    // The mean is set relative to the reference q and the peak relative to the mean: {20, 8} gives
    // a mean of 0.01 and a peak of about 0.025.
    float mean = q * Db(c.aboveDb);
    EXPECT_EQ(SignalQuality_Score(mean, mean * Db(c.peakDb), q), c.want)
        << c.aboveDb << " dB, peak " << c.peakDb;
  }
}

TEST(SignalQuality, UnmeasuredGivesZeroNotNan) {
  EXPECT_EQ(SignalQuality_Score(0.0f, 0.0f, 0.001f), 0);
  EXPECT_EQ(SignalQuality_Score(0.01f, 0.02f, 0.0f), 0);
}

TEST(SignalQuality, DwellUpdatesMeanAndPeak) {
  SignalQuality_ResetForTest();
  for (int i = 0; i < 4; ++i) FskDemod_AddLevelSample(2.0f);
  // Four samples of 2 give m = 2, not their sum. The peak jumps straight to m, while the mean
  // moves from 0 by only 0.0001 of it.
  FskDemod_UpdateChannelLevel(5);  // m = 2
  EXPECT_FLOAT_EQ(SignalQuality_Peak(5), 2.0f);
  EXPECT_FLOAT_EQ(SignalQuality_Mean(5), 0.0002f);
  FskDemod_AddLevelSample(1.0f);
  FskDemod_UpdateChannelLevel(5);  // m = 1 < peak: peak decays
  EXPECT_FLOAT_EQ(SignalQuality_Peak(5), 2.0f * 0.9999f);
  EXPECT_FLOAT_EQ(SignalQuality_Mean(5), 0.9999f * 0.0002f + 0.0001f);
}

TEST(SignalQuality, MinusOneEmptyDwellAndBadIndexChangeNothing) {
  SignalQuality_ResetForTest();
  SignalQuality_SetForTest(3, 0.5f, 0.7f);
  FskDemod_AddLevelSample(9.0f);
  FskDemod_UpdateChannelLevel(-1);  // discards the dwell
  FskDemod_UpdateChannelLevel(3);   // nothing since: no change, no NaN
  EXPECT_FLOAT_EQ(SignalQuality_Mean(3), 0.5f);
  EXPECT_FLOAT_EQ(SignalQuality_Peak(3), 0.7f);
  FskDemod_AddLevelSample(9.0f);
  // An index past the end must also use up the dwell. A leftover 9 would move channel 3's mean to
  // 0.9999 * 0.5 + 0.0009 = 0.50085.
  FskDemod_UpdateChannelLevel(101);
  FskDemod_UpdateChannelLevel(3);
  EXPECT_FLOAT_EQ(SignalQuality_Mean(3), 0.5f);
  EXPECT_EQ(FskDemod_MeasureChannelLqa(-4), 0);
  EXPECT_EQ(FskDemod_MeasureChannelLqa(500), 0);
}

#include "core/db/db.h"

TEST(SignalQuality, ScoreAgainstTheQuietestMeasuredMemberOfTheGroup) {
  Db_ResetForTest();
  Db_SetDefaults();
  *Db_GetScanGroupPtr() = 0;
  ChannelRecord rec{};
  rec.scanGroups = 1;  // group 0
  for (int i = 0; i < 3; ++i) ASSERT_NE(Db_AddChannel(&rec), nullptr);  // channels 1..3
  rec.scanGroups = 2;  // channel 4: another group
  ASSERT_NE(Db_AddChannel(&rec), nullptr);
  SignalQuality_ResetForTest();
  SignalQuality_SetForTest(1, 0.001f, 0.001f);             // the quietest member
  SignalQuality_SetForTest(2, 0.01f, 0.01f * Db(8.0f));   // 20 dB above, 8 dB peaky
  // If this counted as the floor, channel 1 would stand 40 dB above it instead of being its own
  // reference and scoring 0.
  SignalQuality_SetForTest(4, 0.00001f, 0.00001f);         // quieter, but not in the group
  // Channel 3 was never measured: it neither sets the floor nor scores.
  EXPECT_EQ(FskDemod_MeasureChannelLqa(2), 7);
  EXPECT_EQ(FskDemod_MeasureChannelLqa(1), 0);
  EXPECT_EQ(FskDemod_MeasureChannelLqa(3), 0);
  SignalQuality_SetForTest(2, 0.001f * Db(65.0f), 0.001f * Db(65.0f) * Db(13.0f));
  EXPECT_EQ(FskDemod_MeasureChannelLqa(2), 12);  // no peak bonus from 12 up
  SignalQuality_ResetForTest();
  Db_ResetForTest();
}
