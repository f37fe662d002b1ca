// Rate table, steps, announced rates, adaptation and air time.
#include "datalink/fs1052/dlp_rates.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(DlpRates, TableRows) {
  struct Row {
    int mode;
    const char *keyword;
    int frames, bits, code, il;
    float seconds;
  } rows[] = {
      {0, "75NS", 8, 45, 0, 0, 0.6f},       {1, "75NL", 8, 360, 0, 1, 4.8f},
      {4, "300S", 32, 180, 2, 0, 0.6f},     {6, "600S", 64, 360, 3, 0, 0.6f},
      {9, "1200L", 128, 5760, 4, 1, 4.8f},  {10, "2400S", 255, 1440, 5, 0, 0.6f},
      {12, "2400V", 255, 1440, 5, 0, 0.6f}, {13, "4800S", 510, 2880, 6, 0, 0.6f},
  };
  for (const Row &r : rows) {
    DlpRateInfo i = DlpRate_Info(r.mode);
    EXPECT_EQ(i.mode, r.mode);
    EXPECT_STREQ(i.keyword, r.keyword);
    EXPECT_EQ(i.maxFramesPerSeries, r.frames);
    EXPECT_EQ(i.bitsPerBlock, r.bits);
    EXPECT_EQ(i.rateCode, r.code);
    EXPECT_EQ(i.longInterleave, r.il);
    EXPECT_FLOAT_EQ(i.blockSeconds, r.seconds);
    EXPECT_EQ(DlpRate_ModeOfKeyword(r.keyword), r.mode);
  }
  // An unknown mode number is the 600S record, not a half-filled one.
  DlpRateInfo bad = DlpRate_Info(14);
  EXPECT_EQ(bad.mode, 6);
  EXPECT_STREQ(bad.keyword, "600S");
  EXPECT_EQ(bad.maxFramesPerSeries, 64);
  EXPECT_EQ(DlpRate_ModeOfKeyword("9600S"), -1);
}

TEST(DlpRates, StepsWithinLimits) {
  // Minimum 300, maximum 1200: from 600S at most down to 300S, up to 1200S.
  DlpRateInfo r = DlpRate_Info(6);
  EXPECT_TRUE(DlpRate_StepUp(r, 1200));
  EXPECT_EQ(r.mode, 8);
  EXPECT_FALSE(DlpRate_StepUp(r, 1200));
  EXPECT_EQ(r.mode, 8);
  r = DlpRate_Info(6);
  EXPECT_TRUE(DlpRate_StepDown(r, 300));
  EXPECT_EQ(r.mode, 4);
  EXPECT_FALSE(DlpRate_StepDown(r, 300));
  EXPECT_EQ(r.mode, 4);
  // No step reaches 4800S or 2400V; 2400V and 4800S step down.
  r = DlpRate_Info(10);
  EXPECT_FALSE(DlpRate_StepUp(r, 9600));
  r = DlpRate_Info(12);
  EXPECT_TRUE(DlpRate_StepDown(r, 75));
  EXPECT_EQ(r.mode, 8);
  r = DlpRate_Info(13);
  EXPECT_TRUE(DlpRate_StepDown(r, 75));
  EXPECT_EQ(r.mode, 10);
  r = DlpRate_Info(0);
  EXPECT_FALSE(DlpRate_StepDown(r, 0));
  r = DlpRate_Info(7);  // long interleave stays long
  EXPECT_TRUE(DlpRate_StepDown(r, 75));
  EXPECT_EQ(r.mode, 5);
}

TEST(DlpRates, AnnouncedRates) {
  DlpRateInfo r = DlpRate_Info(6);
  DlpRate_ApplyField(r, 0, 7, 1, 75, 4800);  // no recommendation
  EXPECT_EQ(r.mode, 6);
  DlpRate_ApplyField(r, 0, 4, 1, 75, 4800);  // absolute 1200, long
  EXPECT_EQ(r.mode, 9);
  DlpRate_ApplyField(r, 0, 0, 0, 75, 4800);  // absolute 75, short
  EXPECT_EQ(r.mode, 0);
  DlpRate_ApplyField(r, 0, 6, 0, 75, 4800);  // 4800
  EXPECT_EQ(r.mode, 13);
  // MUL 8 with the long interleave from 75NL: 600L, or 300L when the
  // maximum refuses the third step.
  r = DlpRate_Info(1);
  DlpRate_ApplyField(r, 1, 6, 1, 75, 600);
  EXPECT_EQ(r.mode, 7);
  r = DlpRate_Info(1);
  DlpRate_ApplyField(r, 1, 6, 1, 75, 300);
  EXPECT_EQ(r.mode, 5);
  // Relative: the interleave moves first (2400V long is 2400L), then DIV 4.
  r = DlpRate_Info(12);
  DlpRate_ApplyField(r, 1, 1, 1, 75, 4800);
  EXPECT_EQ(r.mode, 7);
  r = DlpRate_Info(9);
  DlpRate_ApplyField(r, 1, 3, 0, 75, 4800);  // SAME, short
  EXPECT_EQ(r.mode, 8);
}

TEST(DlpRates, AdaptationAfterAck) {
  struct Case {
    int n, a, from, want;
  } cases[] = {
      {8, 3, 6, 4},  // 3 < 8 / 2: down
      {8, 4, 6, 6},  // 4 is not below 4
      {8, 8, 6, 8},  // all and more than 4: up
      {4, 4, 6, 6},  // all, but 4 is not above 4
      {9, 4, 6, 6},  // 4 is not below 9 / 2 = 4
  };
  for (const Case &c : cases) {
    DlpRateInfo r = DlpRate_Info(c.from);
    DlpRate_Adapt(r, c.n, c.a, 75, 2400);
    EXPECT_EQ(r.mode, c.want) << c.n << " " << c.a;
  }
}

// After a failed exchange the rate steps down as far as the minimum allows,
// and there a short interleave takes the long one of the same rate.
TEST(DlpRates, RetryStepsReachTheLongInterleaveAtTheFloor) {
  struct Case {
    int from, minimum, want;
    bool stepped;
  } cases[] = {
      {6, 300, 4, true},    // 600S -> 300S
      {4, 300, 5, true},    // 300S at the floor -> 300L
      {5, 300, 5, false},   // 300L: nothing further
      {0, 75, 1, true},     // 75NS -> 75NL
      {1, 75, 1, false},
      {8, 1200, 9, true},   // 1200S with minimum 1200 -> 1200L
      {13, 4800, 13, false},  // 4800S has no long interleave
      {12, 2400, 12, false},  // nor has 2400V
      {7, 300, 5, true},    // 600L -> 300L, as the plain step
  };
  for (const Case &c : cases) {
    DlpRateInfo r = DlpRate_Info(c.from);
    EXPECT_EQ(DlpRate_StepDownOnRetry(r, c.minimum), c.stepped) << c.from;
    EXPECT_EQ(r.mode, c.want) << c.from;
  }
  // Below half acknowledged at the floor goes long too.
  DlpRateInfo r = DlpRate_Info(4);
  DlpRate_Adapt(r, 32, 3, 300, 1200);
  EXPECT_EQ(r.mode, 5);
}

TEST(DlpRates, RobustnessOrder) {
  EXPECT_TRUE(DlpRate_MoreRobust(DlpRate_Info(4), DlpRate_Info(6)));   // 300S before 600S
  EXPECT_TRUE(DlpRate_MoreRobust(DlpRate_Info(5), DlpRate_Info(4)));   // 300L before 300S
  EXPECT_TRUE(DlpRate_MoreRobust(DlpRate_Info(5), DlpRate_Info(6)));   // 300L before 600S
  EXPECT_FALSE(DlpRate_MoreRobust(DlpRate_Info(7), DlpRate_Info(4)));  // 600L after 300S
  EXPECT_FALSE(DlpRate_MoreRobust(DlpRate_Info(6), DlpRate_Info(6)));
}

TEST(DlpRates, AirTime) {
  // 600S, ten frames of 100 bytes: 8880 bits, ceil(9056 / 360) = 26 blocks.
  const int bits = DlpRate_DataSeriesBits(10, 100);
  EXPECT_EQ(bits, 8880);
  EXPECT_NEAR(DlpRate_SeriesAirSeconds(bits, DlpRate_Info(6)), 15.6, 1e-6);
  // A type-1 frame at 2400S: 80 + 176 bits fit one block.
  EXPECT_NEAR(DlpRate_SeriesAirSeconds(DlpRate_ControlFrameBits(1), DlpRate_Info(10)), 0.6, 1e-6);
  EXPECT_EQ(DlpRate_ControlFrameBits(2), 360);
  EXPECT_EQ(DlpRate_ControlFrameBits(3), 456);
  EXPECT_EQ(DlpRate_ControlFrameBits(4), 520);
  EXPECT_EQ(DlpRate_ControlFrameBits(5), 0);
}

}  // namespace
