// Soft demapping of equalised points: signs and sizes worked out by hand
// from the Gray maps (distances on the unit circle).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "audio/m110a/m110a_equaliser.h"

namespace {
std::complex<float> P(int k) { return std::polar(1.0f, static_cast<float>(M_PI / 4) * k); }
const float kNear = 2.0f - 2.0f * std::cos(static_cast<float>(M_PI / 4));  // |P(0) - P(1)|^2
}  // namespace

TEST(M110ADemap, EightPointsOnSymbolZero) {
  // Tribit 000 is symbol 0. First bit 1 means symbols 7, 6, 4, 5: nearest 7
  // (45 degrees). Second bit 1: symbols 3, 2, 4, 5, nearest 2 (90 degrees,
  // distance 2). Third bit 1: symbols 1, 2, 6, 5, nearest 1.
  float llr[3];
  M110A_SoftBits(P(0), 10.0f, 3, llr);
  EXPECT_NEAR(llr[0], 10.0f * kNear, 1e-4);
  EXPECT_NEAR(llr[1], 10.0f * 2.0f, 1e-4);
  EXPECT_NEAR(llr[2], 10.0f * kNear, 1e-4);
}

TEST(M110ADemap, EightPointsOnSymbolFour) {
  // Symbol 4 is tribit 110: first two bits 1, third 0.
  float llr[3];
  M110A_SoftBits(P(4), 1.0f, 3, llr);
  EXPECT_LT(llr[0], 0.0f);
  EXPECT_LT(llr[1], 0.0f);
  EXPECT_GT(llr[2], 0.0f);
}

TEST(M110ADemap, FourPointsHalfWayBetweenTwo) {
  // Dibits 00, 01, 10, 11 are symbols 0, 2, 6, 4. Half way between 0 and 2
  // the second bit is undecided, the first is a sure 0.
  float llr[2];
  M110A_SoftBits(P(1), 4.0f, 2, llr);
  EXPECT_GT(llr[0], 1.0f);
  EXPECT_NEAR(llr[1], 0.0f, 1e-4);
}

TEST(M110ADemap, TwoPointsScaleWithTheRealPart) {
  // Points 0 and 4 (+1, -1): the soft value is snr * 4 * Re(z).
  float llr[1];
  M110A_SoftBits({0.25f, 0.7f}, 2.0f, 1, llr);
  EXPECT_NEAR(llr[0], 2.0f * 4.0f * 0.25f, 1e-4);
  M110A_SoftBits({-0.5f, 0.0f}, 2.0f, 1, llr);
  EXPECT_NEAR(llr[0], -4.0f, 1e-4);
}

TEST(M110ADemap, ZeroConfidenceGivesZero) {
  float llr[3];
  M110A_SoftBits(P(3), 0.0f, 3, llr);
  for (float v : llr) EXPECT_EQ(v, 0.0f);
}
