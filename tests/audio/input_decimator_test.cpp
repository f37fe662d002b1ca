// The sound card's input decimator: what reaches the 8000 Hz and 9600 Hz receivers
// from 48 kHz tones and white noise. Expected levels are the tones' own amplitudes and
// the noise power a perfect band limit would leave.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "audio/resample.h"

namespace {

struct Streams {
  std::vector<int16_t> at8k, at9k6;
};

// Runs `seconds` of the signal through a fresh decimator in sound-card blocks.
template <class Signal>
Streams Decimate(Signal signal, double seconds) {
  InputDecimator d;
  Streams s;
  std::vector<int16_t> in(1260);
  int16_t a[210], b[252];
  long t = 0;
  for (long blocks = std::lround(seconds * 48000 / 1260); blocks > 0; --blocks) {
    for (int i = 0; i < 1260; ++i, ++t) in[i] = static_cast<int16_t>(std::lround(signal(t)));
    int na = 0, nb = 0;
    d.Run(in.data(), 1260, a, &na, b, &nb);
    EXPECT_EQ(na, 210);
    EXPECT_EQ(nb, 252);
    s.at8k.insert(s.at8k.end(), a, a + na);
    s.at9k6.insert(s.at9k6.end(), b, b + nb);
  }
  return s;
}

// RMS over the stream after the filter's start.
double Rms(const std::vector<int16_t> &x) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 100; i < x.size(); ++i, ++n) sum += double(x[i]) * x[i];
  return std::sqrt(sum / n);
}

std::function<double(long)> Tone(double hz, double amplitude) {
  return [=](long t) { return amplitude * std::cos(2 * M_PI * hz * t / 48000.0); };
}

double Db(double ratio) { return 20 * std::log10(ratio); }

}  // namespace

TEST(InputDecimator, CountsAndPhasesMatchThePlainDecimator) {
  InputDecimator d;
  std::vector<int16_t> in(7, 0);
  int16_t a[8], b[8];
  int na = 0, nb = 0;
  d.Run(in.data(), 7, a, &na, b, &nb);  // samples 0 and 6, 0 and 5
  EXPECT_EQ(na, 2);
  EXPECT_EQ(nb, 2);
  d.Run(in.data(), 5, a, &na, b, &nb);  // samples 7..11: 12 is the next for both
  EXPECT_EQ(na, 0);
  EXPECT_EQ(nb, 1);  // sample 10
}

TEST(InputDecimator, SplitBlocksGiveTheSameStream) {
  std::mt19937 rng(5);
  std::vector<int16_t> in(1260 * 3);
  for (auto &v : in) v = static_cast<int16_t>(int(rng() % 20001) - 10000);
  InputDecimator whole, split;
  std::vector<int16_t> a(630), b(756), c(630), e(756);
  int na = 0, nb = 0, nc = 0, ne = 0;
  whole.Run(in.data(), 3780, a.data(), &na, b.data(), &nb);
  int done8 = 0, done96 = 0;
  for (int from : {0, 1000, 1777, 2520}) {
    int to = from == 2520 ? 3780 : from == 0 ? 1000 : from == 1000 ? 1777 : 2520;
    split.Run(in.data() + from, to - from, c.data() + done8, &nc, e.data() + done96, &ne);
    done8 += nc;
    done96 += ne;
  }
  ASSERT_EQ(done8, na);
  ASSERT_EQ(done96, nb);
  EXPECT_EQ(a, c);
  EXPECT_EQ(b, e);
}

// A tone in the ALE band comes out at 8000 Hz as the same tone, delayed by 90 input
// samples, within 0.1 dB; the 110A band likewise at 9600 Hz.
TEST(InputDecimator, PassbandTonesKeepTheirLevelAndComeOut90SamplesLate) {
  for (double hz : {300.0, 750.0, 1500.0, 2500.0, 3000.0, 3300.0}) {
    Streams s = Decimate(Tone(hz, 20000), 0.5);
    EXPECT_NEAR(Db(Rms(s.at8k) / (20000 / std::sqrt(2.0))), 0.0, 0.1) << hz;
    for (int j = 100; j < 200; ++j)
      ASSERT_NEAR(s.at8k[j], 20000 * std::cos(2 * M_PI * hz * (6.0 * j - 90) / 48000.0), 30) << hz << " " << j;
  }
  for (double hz : {300.0, 1800.0, 3000.0, 3800.0}) {
    Streams s = Decimate(Tone(hz, 20000), 0.5);
    EXPECT_NEAR(Db(Rms(s.at9k6) / (20000 / std::sqrt(2.0))), 0.0, 0.1) << hz;
    for (int j = 100; j < 200; ++j)
      ASSERT_NEAR(s.at9k6[j], 20000 * std::cos(2 * M_PI * hz * (5.0 * j - 90) / 48000.0), 30) << hz << " " << j;
  }
}

// Tones that the plain decimator would fold onto the receivers' bands are gone.
TEST(InputDecimator, TonesThatWouldFoldAreAtLeast80dBDown) {
  // 8000 Hz: 4700 folds to 3300, 6000 to 2000, 8750 to 750, 10500 to 2500, 16000 to 0.
  for (double hz : {4700.0, 6000.0, 8750.0, 10500.0, 16000.0, 23000.0}) {
    Streams s = Decimate(Tone(hz, 30000), 0.5);
    EXPECT_LT(Db(Rms(s.at8k) / (30000 / std::sqrt(2.0))), -80.0) << hz;
  }
  // 9600 Hz: 5800 folds to 3800, 7800 to 1800, 9000 to 600, 12000 to 2400.
  for (double hz : {5800.0, 7800.0, 9000.0, 12000.0, 20000.0}) {
    Streams s = Decimate(Tone(hz, 30000), 0.5);
    EXPECT_LT(Db(Rms(s.at9k6) / (30000 / std::sqrt(2.0))), -80.0) << hz;
  }
}

// White noise over 24 kHz: each stream keeps the noise of its own band only (more
// than up to the pass edge, less than up to the stop edge), not the whole band's
// folded onto it (which would be all of it).
TEST(InputDecimator, WhiteNoiseKeepsOnlyTheNewBand) {
  std::mt19937_64 rng(9);
  std::normal_distribution<double> g(0.0, 3000.0);
  Streams s = Decimate([&](long) { return g(rng); }, 4.0);
  const double p8 = Rms(s.at8k) * Rms(s.at8k) / (3000.0 * 3000.0);
  const double p96 = Rms(s.at9k6) * Rms(s.at9k6) / (3000.0 * 3000.0);
  EXPECT_GT(p8, 1.03 * 3300.0 / 24000.0);
  EXPECT_LT(p8, 0.97 * 4700.0 / 24000.0);
  EXPECT_GT(p96, 1.03 * 3800.0 / 24000.0);
  EXPECT_LT(p96, 0.97 * 5800.0 / 24000.0);
}

TEST(InputDecimator, TapsAreSymmetricWithUnityGain) {
  for (const float *h : {InputDecimator::Taps8k(), InputDecimator::Taps9k6()}) {
    double sum = 0;
    for (int n = 0; n < kDecimTaps8k; ++n) {
      EXPECT_EQ(h[n], h[kDecimTaps8k - 1 - n]) << n;
      sum += h[n];
    }
    EXPECT_NEAR(sum, 1.0, 1e-5);
  }
}
