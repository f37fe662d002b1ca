// Block equaliser on a known channel at two samples per symbol: the trained
// estimate against the channel's taps, decisions and soft values through
// multipath, noise and a carrier offset.
#include "audio/m110a/m110a_equaliser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <random>
#include <vector>

namespace {
using cf = std::complex<float>;
constexpr int kTrain = 960;

cf P(int k) { return std::polar(1.0f, static_cast<float>(M_PI / 4) * (k & 7)); }

struct EqRun {
  std::vector<cf> sym;    // every transmitted symbol
  std::vector<int> data;  // data values (scrambling removed), in order
  std::vector<M110AEqualiser::Symbol> out;
  M110AEqualiser eq;
  bool trained = false;
};

// Response to one symbol: sample offsets from the symbol's nominal sample.
using Channel = std::map<int, cf>;

// Trains on kTrain random symbols and runs `frames` frames of the 2400 bps
// layout (32 data, 16 known) through the channel, with white noise of
// variance noise per sample and a carrier offset of hz.
void Simulate(EqRun &r, const Channel &ch, int frames, double noise, double hz, int step = 1,
              unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::vector<cf> scr(160), d1(16), d2(16);
  for (cf &v : scr) v = P(static_cast<int>(rng() % 8));
  for (int k = 0; k < 16; ++k) {
    d1[k] = P(4 * (k & 1));
    d2[k] = P(4 * ((k >> 1) & 1));
  }
  for (int i = 0; i < kTrain; ++i) r.sym.push_back(P(static_cast<int>(rng() % 8)));
  // The frames after the last one checked let the final pass, which runs a
  // few frames behind the estimates, reach it.
  for (int f = 0; f < frames + 6; ++f) {
    for (int k = 0; k < 32; ++k) {
      const int v = static_cast<int>(rng() % 8) / step * step;
      if (f < frames) r.data.push_back(v);
      r.sym.push_back(P(v) * scr[(r.sym.size() - kTrain) % 160]);
    }
    const int pos = f % 30;
    for (int k = 0; k < 16; ++k) {
      const cf p = pos == 28 ? d1[k] : pos == 29 ? d2[k] : cf(1, 0);
      r.sym.push_back(p * scr[(r.sym.size() - kTrain) % 160]);
    }
  }
  const int pad = M110AEqualiser::kPad;
  const size_t n = 2 * (r.sym.size() + 2 * pad);
  std::vector<cf> x(n, cf(0, 0));
  for (size_t s = 0; s < r.sym.size(); ++s)
    for (const auto &[d, g] : ch) {
      const long j = 2 * static_cast<long>(s + pad) + d;
      if (j >= 0 && j < static_cast<long>(n)) x[j] += g * r.sym[s];
    }
  std::normal_distribution<double> g(0.0, std::sqrt(noise / 2));
  for (size_t j = 0; j < n; ++j) {
    x[j] *= std::polar(1.0f, static_cast<float>(2 * M_PI * hz * j / 4800.0));
    x[j] += cf(static_cast<float>(g(rng)), static_cast<float>(g(rng)));
  }
  r.eq.Start(0.0f);
  r.eq.Push(x.data(), static_cast<int>(x.size()));
  r.trained = r.eq.Train(r.sym.data(), kTrain);
  M110AEqualiser::Layout lay;
  lay.nData = 32;
  lay.nKnown = 16;
  lay.step = step;
  lay.framesPerBlock = 30;
  lay.scr = scr.data();
  lay.d1 = d1.data();
  lay.d2 = d2.data();
  r.eq.SetLayout(lay);
  M110AEqualiser::Symbol out[32];
  for (int f = 0; f < frames && r.eq.Ready(); ++f) {
    r.eq.Frame(out);
    r.out.insert(r.out.end(), out, out + 32);
  }
}

const Channel kTwoPath = {{-2, {0.1f, 0.05f}},
                          {0, {0.9f, 0.0f}},
                          {1, {0.3f, -0.2f}},
                          {9, {0.2f, 0.5f}},
                          {10, {0.3f, 0.3f}}};  // 4.5 symbols later

}  // namespace

TEST(M110AEqualiser, TrainedEstimateMatchesTheChannel) {
  EqRun r;
  Simulate(r, kTwoPath, 2, 0.0, 0.0);
  ASSERT_TRUE(r.trained);
  const int d0 = r.eq.Delay0();
  double worst = 0.0;
  for (int t = 0; t < M110AEqualiser::kTaps; ++t)
    for (int p = 0; p < 2; ++p) {
      const int d = 2 * (d0 + t) + p;
      const cf want = kTwoPath.count(d) ? kTwoPath.at(d) : cf(0, 0);
      worst = std::max(worst, static_cast<double>(std::abs(r.eq.Tap(p, t) - want)));
    }
  EXPECT_LT(worst, 1e-3);
  // Every tap of the channel lies inside the window.
  for (const auto &[d, g] : kTwoPath) {
    EXPECT_GE(d, 2 * d0);
    EXPECT_LT(d, 2 * (d0 + M110AEqualiser::kTaps));
  }
}

TEST(M110AEqualiser, CleanTwoPathDecodesExactly) {
  EqRun r;
  Simulate(r, kTwoPath, 60, 0.0, 0.0);
  ASSERT_EQ(r.out.size(), 60u * 32);
  double mse = 0.0;
  for (size_t i = 0; i < r.out.size(); ++i) {
    EXPECT_EQ(r.out[i].point, r.data[i]) << i;
    mse += std::norm(r.out[i].z - P(r.data[i]));
  }
  EXPECT_LT(mse / r.out.size(), 1e-4);
  EXPECT_EQ(r.eq.KnownWrong(), 0);
  EXPECT_GT(r.eq.KnownJudged(), 50 * 16);
}

TEST(M110AEqualiser, NoisySoftValuesCarryTheirOwnReliability) {
  // The channel puts 1.42 of energy per symbol into the samples; with 0.05
  // of noise per sample the matched-filter bound is Es/N0 = 28.4 (14.5 dB),
  // where 8-PSK loses 2 Q(sqrt(2 * 28.4) sin(pi / 8)) = 0.4 % of its
  // symbols. The measured error of the equalised points and the reported
  // signal-to-noise ratio agree within 1.5 dB, and at most 1 % of the
  // decisions are wrong.
  EqRun r;
  Simulate(r, kTwoPath, 200, 0.05, 0.0, 1, 7);
  ASSERT_EQ(r.out.size(), 200u * 32);
  double mse = 0.0, snr = 0.0;
  int wrong = 0;
  for (size_t i = 0; i < r.out.size(); ++i) {
    mse += std::norm(r.out[i].z - P(r.data[i]));
    snr += r.out[i].snr;
    wrong += r.out[i].point != r.data[i];
  }
  mse /= r.out.size();
  snr /= r.out.size();
  EXPECT_NEAR(10 * std::log10(snr), -10 * std::log10(mse), 1.5);
  EXPECT_LE(wrong, static_cast<int>(r.out.size() / 100));
}

TEST(M110AEqualiser, RemovesAndTracksACarrierOffset) {
  // 4 Hz left after the preamble search: trained out and followed.
  EqRun r;
  Simulate(r, kTwoPath, 100, 0.01, 4.0);
  ASSERT_EQ(r.out.size(), 100u * 32);
  EXPECT_NEAR(r.eq.OffsetHz(), 4.0, 0.3);
  int wrong = 0;
  for (size_t i = 0; i < r.out.size(); ++i) wrong += r.out[i].point != r.data[i];
  EXPECT_EQ(wrong, 0);
}

TEST(M110AEqualiser, TwoPointDataStayOnTheirTwoPoints) {
  EqRun r;
  Simulate(r, kTwoPath, 40, 0.3, 0.0, 4, 3);
  ASSERT_EQ(r.out.size(), 40u * 32);
  for (const auto &o : r.out) EXPECT_TRUE(o.point == 0 || o.point == 4);
}

TEST(M110AEqualiser, TrainingNeedsItsSamples) {
  M110AEqualiser eq;
  eq.Start(0.0f);
  std::vector<cf> known(kTrain, cf(1, 0)), x(1000, cf(0, 0));
  eq.Push(x.data(), static_cast<int>(x.size()));
  EXPECT_FALSE(eq.Train(known.data(), kTrain));
  EXPECT_FALSE(eq.Ready());
}
