#include "audio/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(FloatToPcm16, Table) {
  struct Case { float x; int16_t want; } cases[] = {
      {1.0f, 32767},      {-1.0f, -32768},     {0.5f, 16383}, {-0.5f, -16384},
      {0.99999f, 32766},  {-0.99999f, -32767}, {0.0f, 0},     {-0.00001f, -1},
  };
  for (const auto &c : cases) EXPECT_EQ(Audio_FloatToPcm16(c.x), c.want) << c.x;
}

// Reads back the tribit of each burst symbol from its first two samples.
static int BurstTribit(const int16_t *sym) {
  const double kPi = 3.14159265358979323846;
  int best = -1;
  double bestErr = 1e9;
  for (int c = 0; c < 8; ++c) {
    double a = 0.999999 * 32767 * std::cos(c * kPi / 4);
    double b = 0.999999 * 32767 * std::cos(c * kPi / 4 + 2 * kPi * 1800 / 48000);
    double e = std::fabs(a - sym[0]) + std::fabs(b - sym[1]);
    if (e < bestErr) { bestErr = e; best = c; }
  }
  return best;
}

TEST(PskBurst, LayoutAndTribits) {
  std::vector<int16_t> b(kPskBurstSamples + 8, 0x5555);
  Audio_BuildPskBurst(b.data());
  EXPECT_EQ(b[kPskBurstSamples], 0x5555);  // writes exactly 2688 samples
  for (int i = 0; i < 384; ++i) ASSERT_EQ(b[i], 0) << i;
  for (int i = 1664; i < 2688; ++i) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(b[384], 23169);
  const int first[8] = {1, 2, 6, 5, 2, 5, 0, 2};
  for (int s = 0; s < 8; ++s) EXPECT_EQ(BurstTribit(&b[384 + 20 * s]), first[s]) << s;
  EXPECT_EQ(BurstTribit(&b[384 + 20 * 63]), 1);
}

TEST(Decimate, Counts) {
  std::vector<int16_t> in(1260);
  for (int i = 0; i < 1260; ++i) in[i] = static_cast<int16_t>(i);
  int16_t a[300], b[300];
  int na = 0, nb = 0;
  Resample_Decimate(in.data(), 1260, a, &na, b, &nb);
  EXPECT_EQ(na, 210);
  EXPECT_EQ(nb, 252);
  EXPECT_EQ(a[1], 6);
  EXPECT_EQ(a[209], 1254);
  EXPECT_EQ(b[251], 1255);
  Resample_Decimate(in.data(), 7, a, &na, b, &nb);
  ASSERT_EQ(na, 2);
  ASSERT_EQ(nb, 2);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 6);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 5);
}

TEST(Interpolator, TapsAreSymmetricAndPhasesSumToOneFifth) {
  const float *h = Resample_InterpTaps();
  double total = 0;
  for (int n = 0; n < kInterpTaps; ++n) {
    EXPECT_EQ(h[n], h[54 - n]);
    total += h[n];
  }
  EXPECT_NEAR(total, 1.0, 1e-4);
  for (int k = 0; k < 5; ++k) {
    double s = 0;
    for (int i = 0; i < 11; ++i) s += h[k + 5 * i];
    EXPECT_NEAR(s, 0.2, 1e-4) << k;
  }
}

TEST(Interpolator, ConstantAndRamp) {
  Interpolator ip;
  std::vector<float> in(40, 0.3f), out(200);
  ip.Run(in.data(), out.data(), 40);
  for (int i = 55; i < 200; ++i) EXPECT_NEAR(out[i], 0.3f, 0.3f * 0.0002f) << i;

  Interpolator ramp;
  std::vector<float> r(40);
  for (int i = 0; i < 40; ++i) r[i] = static_cast<float>(i);
  ramp.Run(r.data(), out.data(), 40);
  for (int g = 11; g < 40; ++g)
    for (int k = 0; k < 4; ++k) EXPECT_GT(out[5 * g + k], out[5 * g + k + 1]) << g << " " << k;
}

TEST(Interpolator, StateCarriesAcrossBlocks) {
  Interpolator whole, split;
  std::vector<float> in(30), a(150), b(150);
  for (int i = 0; i < 30; ++i) in[i] = std::sin(0.3f * i);
  whole.Run(in.data(), a.data(), 30);
  split.Run(in.data(), b.data(), 13);
  split.Run(in.data() + 13, b.data() + 65, 17);
  for (int i = 0; i < 150; ++i) EXPECT_EQ(a[i], b[i]) << i;
}
