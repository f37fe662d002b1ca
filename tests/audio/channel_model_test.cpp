#include "../../tools/channel_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double Goertzel(const std::vector<double> &x, size_t from, size_t n, double hz, double rate) {
  double c = 2 * std::cos(2 * M_PI * hz / rate), s1 = 0, s2 = 0;
  for (size_t i = from; i < from + n; ++i) {
    double s = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

}  // namespace

TEST(ChannelModel, NoisePowerMatchesTheSnrIn3kHz) {
  for (int rate : {48000, 8000}) {
    ChannelParams p;
    p.rate = rate;
    p.noise = true;
    p.snrDb = 10.0;
    ChannelModel ch(p);
    double sum = 0;
    int n = rate * 5;
    for (int i = 0; i < n; ++i) {
      double v = ch.Process(0.0);
      sum += v * v;
    }
    // 0.125 / 10 in 3 kHz; the 48 kHz noise is limited to 300..3300 Hz (3 kHz), the
    // 8 kHz noise fills 4 kHz.
    double want = rate == 48000 ? 0.0125 : 0.0125 * 4.0 / 3.0;
    EXPECT_NEAR(sum / n, want, want * 0.05) << rate;
  }
}

TEST(ChannelModel, OffsetMovesATone) {
  ChannelParams p;
  p.offsetHz = -60.0;
  ChannelModel ch(p);
  std::vector<double> y(48000);
  for (int i = 0; i < 48000; ++i) y[i] = ch.Process(0.5 * std::cos(2 * M_PI * 1000.0 * i / 48000));
  double at940 = Goertzel(y, 4800, 38400, 940, 48000);
  double at1000 = Goertzel(y, 4800, 38400, 1000, 48000);
  double at1060 = Goertzel(y, 4800, 38400, 1060, 48000);
  EXPECT_GT(at940, 1000 * at1000);
  EXPECT_GT(at940, 1000 * at1060);
}

TEST(ChannelModel, PoorFadingKeepsMeanPowerAndFadesDeeply) {
  ChannelParams p;
  Channel_SetFading(&p, "poor141");
  p.rate = 8000;
  ChannelModel ch(p);
  int n = 8000 * 120;
  double total = 0, lo = 1e9, hi = 0, win = 0;
  for (int i = 0; i < n; ++i) {
    double v = ch.Process(0.5 * std::cos(2 * M_PI * 1500.0 * i / 8000));
    total += v * v;
    win += v * v;
    if (i % 800 == 799) {  // 100 ms windows
      lo = std::min(lo, win / 800);
      hi = std::max(hi, win / 800);
      win = 0;
    }
  }
  EXPECT_NEAR(total / n, 0.125, 0.125 * 0.35);
  EXPECT_GT(10 * std::log10(hi / lo), 15.0);
}

// Without the band limit the noise is white over the whole 24 kHz: the same density
// as in 3 kHz, eight times the power.
TEST(ChannelModel, WhiteNoiseFillsTheWholeBand) {
  ChannelParams p;
  p.rate = 48000;
  p.noise = true;
  p.bandLimitedNoise = false;
  p.snrDb = 10.0;
  ChannelModel ch(p);
  double sum = 0, in3k = 0;
  const int n = 48000 * 5;
  std::vector<double> y(n);
  for (int i = 0; i < n; ++i) {
    y[i] = ch.Process(0.0);
    sum += y[i] * y[i];
  }
  EXPECT_NEAR(sum / n, 0.1, 0.1 * 0.05);
  // The same density in the ALE band and far above it: Goertzel power at 40 frequencies
  // of each band over 1 s windows.
  double hi = 0;
  for (int k = 0; k < 40; ++k)
    for (size_t from = 0; from + 48000 <= y.size(); from += 48000) {
      in3k += Goertzel(y, from, 48000, 700 + 50.0 * k, 48000);
      hi += Goertzel(y, from, 48000, 14000 + 50.0 * k, 48000);
    }
  EXPECT_NEAR(10 * std::log10(hi / in3k), 0.0, 0.6);
}
