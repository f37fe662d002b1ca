#include "audio/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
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

// The interpolator's filter by its design formula, computed here on its own: a
// Kaiser-windowed sinc of 105 taps at 48 kHz, cut off at 4800 Hz, beta 0.1102 x (70 - 8.7),
// each phase scaled to sum to 0.2.
static std::vector<double> DesignedInterpTaps() {
  const int N = 105, m = 52;
  auto i0 = [](double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 60; ++k) {
      term *= (x / (2.0 * k)) * (x / (2.0 * k));
      sum += term;
    }
    return sum;
  };
  const double beta = 0.1102 * (70.0 - 8.7), fc = 0.1;
  std::vector<double> h(N);
  for (int n = 0; n < N; ++n) {
    const int k = n - m;
    const double r = static_cast<double>(k) / m;
    const double sinc = k == 0 ? 2 * fc : std::sin(2 * M_PI * fc * k) / (M_PI * k);
    h[n] = sinc * i0(beta * std::sqrt(1.0 - r * r)) / i0(beta);
  }
  for (int p = 0; p < 5; ++p) {
    double s = 0;
    for (int n = p; n < N; n += 5) s += h[n];
    for (int n = p; n < N; n += 5) h[n] *= 0.2 / s;
  }
  return h;
}

// Gain of that filter at f Hz (48 kHz), unity at 0 Hz.
static double DesignedGain(const std::vector<double> &h, double f) {
  std::complex<double> a = 0;
  for (size_t n = 0; n < h.size(); ++n) a += h[n] * std::polar(1.0, -2 * M_PI * f * n / 48000.0);
  return std::abs(a);
}

TEST(Interpolator, TapsAreSymmetricAndPhasesSumToOneFifth) {
  const float *h = Resample_InterpTaps();
  double total = 0;
  for (int n = 0; n < kInterpTaps; ++n) {
    EXPECT_EQ(h[n], h[kInterpTaps - 1 - n]) << n;
    total += h[n];
  }
  EXPECT_NEAR(total, 1.0, 1e-5);
  for (int k = 0; k < 5; ++k) {
    double s = 0;
    for (int i = 0; i < kInterpPhaseTaps; ++i) s += h[k + 5 * i];
    EXPECT_NEAR(s, 0.2, 1e-6) << k;
  }
}

TEST(Interpolator, TapsFollowTheDesignFormula) {
  ASSERT_EQ(kInterpTaps, 105);
  const auto want = DesignedInterpTaps();
  const float *h = Resample_InterpTaps();
  for (int n = 0; n < kInterpTaps; ++n) EXPECT_NEAR(h[n], want[n], 1e-7) << n;
  // The middle phase is the input itself: the sinc is zero every 5th tap from its centre.
  EXPECT_NEAR(h[52], 0.2, 1e-6);
  for (int i = 0; i < kInterpPhaseTaps; ++i) {
    if (2 + 5 * i != 52) {
      EXPECT_NEAR(h[2 + 5 * i], 0.0, 1e-7) << i;
    }
  }
}

// A constant comes out unchanged once the delay line is full; a ramp comes out as the
// same ramp 52 output samples (10.4 input samples) late, rising through each group of
// five (the time order of the phases).
TEST(Interpolator, ConstantAndRamp) {
  Interpolator ip;
  std::vector<float> in(40, 0.3f), out(200);
  ip.Run(in.data(), out.data(), 40);
  for (int i = kInterpTaps; i < 200; ++i) EXPECT_NEAR(out[i], 0.3f, 0.3f * 0.0002f) << i;

  Interpolator ramp;
  std::vector<float> r(40);
  for (int i = 0; i < 40; ++i) r[i] = static_cast<float>(i);
  ramp.Run(r.data(), out.data(), 40);
  for (int g = kInterpPhaseTaps; g < 40; ++g)
    for (int k = 0; k < 5; ++k) {
      EXPECT_NEAR(out[5 * g + k], (5 * g + k - 52) / 5.0, 0.01) << g << " " << k;
      if (k < 4) {
        EXPECT_LT(out[5 * g + k], out[5 * g + k + 1]) << g << " " << k;
      }
    }
}

// Tones at 9600 Hz through the interpolator, measured at 48 kHz over one second (whole
// periods of every frequency, so each is read without leakage): the tone's gain and its
// images at 9600 - f, 9600 + f, 19200 - f and 19200 + f are the designed filter's gains
// there; the tone is flat within 0.5 dB from 300 to 3000 Hz (and the band up to
// 3800 Hz that the 110A signal fills), every image at least 50 dB down.
TEST(Interpolator, ToneResponseAndImages) {
  const auto h = DesignedInterpTaps();
  auto dB = [](double a) { return 20 * std::log10(a); };
  for (int f : {300, 1000, 1800, 2400, 3000, 3300, 3800}) {
    SCOPED_TRACE(f);
    Interpolator ip;
    const int warm = 100, n = 9600;
    std::vector<float> in(warm + n), out(5 * (warm + n));
    for (int i = 0; i < warm + n; ++i) in[i] = 0.5f * std::cos(2 * M_PI * f * i / 9600.0);
    ip.Run(in.data(), out.data(), warm + n);
    auto amplitude = [&](double g) {
      std::complex<double> a = 0;
      for (int i = 0; i < 5 * n; ++i)
        a += static_cast<double>(out[5 * warm + i]) * std::polar(1.0, -2 * M_PI * g * i / 48000.0);
      return 2.0 * std::abs(a) / (5 * n) / 0.5;
    };
    const double tone = amplitude(f);
    EXPECT_NEAR(dB(tone), dB(DesignedGain(h, f)), 0.01);
    EXPECT_LT(std::fabs(dB(tone)), f <= 3000 ? 0.5 : 0.1);
    for (int g : {9600 - f, 9600 + f, 19200 - f, 19200 + f}) {
      SCOPED_TRACE(g);
      const double image = amplitude(g);
      EXPECT_LT(dB(image), -50.0);
      EXPECT_NEAR(dB(image), dB(DesignedGain(h, g)), 1.0);
    }
  }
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
