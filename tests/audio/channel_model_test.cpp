#include "../../tools/channel_model.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The gain that never clips: 1 / (peak of a full-scale input, times 3.5 when faded,
// plus 6.5 sigma of the noise at the output). Expected values worked by hand from the
// tones' power 0.125: at +10 dB the 3 kHz noise is 0.0125, over the whole band 8 times
// that (sigma 0.3162); at -15 dB 3.953 in 3 kHz, 31.62 over the band (sigma 5.623).
TEST(ChannelModel, HeadroomGainLeavesRoomForTheNoisePeaks) {
  struct Case {
    double snr;
    bool noise, band, fading;
    double want;
  } cases[] = {
      {0.0, false, false, false, 1.0},           // a quiet channel keeps its level
      {10.0, true, false, false, 1.0 / 3.0555},  // whole band, +10 dB
      {-15.0, true, false, false, 1.0 / 37.552}, // whole band, -15 dB: -31.5 dB
      {-15.0, true, true, false, 1.0 / 13.923},  // 300..3300 Hz only: sigma 1.988
      {0.0, false, false, true, 1.0 / 3.5},      // fading, no noise
      {60.0, true, false, false, 1.0 / 1.0065},  // hardly any noise
  };
  for (const Case &c : cases) {
    ChannelParams p;
    p.noise = c.noise;
    p.snrDb = c.snr;
    p.bandLimitedNoise = c.band;
    if (c.fading) Channel_SetFading(&p, "poor");
    EXPECT_NEAR(Channel_HeadroomGain(p), c.want, c.want * 1e-3) << c.snr << " " << c.band;
  }
}

// Ten seconds of whole-band noise at -15 dB under a full-scale tone, at that gain,
// stays inside full scale.
TEST(ChannelModel, HeadroomGainDoesNotClipAtMinus15dB) {
  ChannelParams p;
  p.noise = true;
  p.bandLimitedNoise = false;
  p.snrDb = -15.0;
  p.seed = 7;
  ChannelModel ch(p);
  const double g = Channel_HeadroomGain(p);
  double peak = 0.0;
  for (int i = 0; i < 480000; ++i)
    peak = std::max(peak, std::fabs(g * ch.Process(std::cos(2 * M_PI * 1250.0 * i / 48000))));
  EXPECT_LT(peak, 1.0);
  EXPECT_GT(peak, 0.5);  // and the level is not thrown away
}
