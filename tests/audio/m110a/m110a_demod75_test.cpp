// 75 bps demodulator on a known two-path channel at two samples per symbol:
// decided patterns, the signs of the soft bits for the dibit map, and the
// path profile's peak against noise.
#include "audio/m110a/m110a_demod75.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "audio/m110a/m110a_tables.h"

namespace {
using cf = std::complex<float>;
cf P(int k) { return std::polar(1.0f, static_cast<float>(M_PI / 4) * (k & 7)); }

struct Run75 {
  std::vector<int> sent;  // pattern numbers
  std::vector<int> got;
  std::vector<float> llr;  // two per channel symbol
  float peakToNoise = 0.0f;
};

// count channel symbols after the trained ones; with silent, the signal
// stops after the training and only noise follows.
Run75 Simulate(int count, double noise, unsigned seed, bool silent = false) {
  std::mt19937 rng(seed);
  std::vector<cf> sym, scr(160);
  for (cf &v : scr) v = P(static_cast<int>(rng() % 8));
  for (int i = 0; i < 960; ++i) sym.push_back(P(static_cast<int>(rng() % 8)));
  Run75 r;
  for (int c = 0; c < count + 4; ++c) {
    const int p = static_cast<int>(rng() % 4);
    if (c < count) r.sent.push_back(p);
    for (int k = 0; k < 32; ++k)
      sym.push_back(P(kM110AChannelPattern[p][k % 8]) * scr[(32 * c + k) % 160]);
  }
  // Two equal paths 5 ms (12 symbols) apart.
  const int pad = M110AEqualiser::kPad;
  std::vector<cf> x(2 * (sym.size() + 2 * pad), cf(0, 0));
  for (size_t s = 0; s < sym.size(); ++s) {
    if (silent && s >= 960) break;
    x[2 * (s + pad)] += 0.7f * sym[s];
    x[2 * (s + pad) + 24] += cf(0.0f, 0.7f) * sym[s];
  }
  std::normal_distribution<double> g(0.0, std::sqrt(noise / 2));
  for (cf &v : x) v += cf(static_cast<float>(g(rng)), static_cast<float>(g(rng)));
  M110ADemod75 d;
  d.Start(0.0f);
  d.Push(x.data(), static_cast<int>(x.size()));
  EXPECT_TRUE(d.Train(sym.data(), 960));
  for (int c = 0; c < count && d.Ready(); ++c) {
    cf cand[4][32];
    for (int q = 0; q < 4; ++q)
      for (int k = 0; k < 32; ++k)
        cand[q][k] = P(kM110AChannelPattern[q][k % 8]) * scr[(32 * c + k) % 160];
    float l[2];
    r.got.push_back(d.Symbol(cand, l));
    r.llr.push_back(l[0]);
    r.llr.push_back(l[1]);
  }
  r.peakToNoise = d.PeakToNoise();
  return r;
}
}  // namespace

TEST(M110ADemod75, TwoPathPatternsAndTheirDibits) {
  // Noise of 2 per sample against 0.49 per path: -6 dB a symbol on each
  // path, 32 symbols a pattern.
  Run75 r = Simulate(150, 2.0, 5);
  ASSERT_EQ(r.got.size(), r.sent.size());
  int wrong = 0;
  for (size_t i = 0; i < r.sent.size(); ++i) {
    wrong += r.got[i] != r.sent[i];
    // Patterns 0, 1, 3, 2 carry dibits 00, 01, 10, 11.
    const int dibit[4] = {0, 1, 3, 2};
    const int bits = dibit[r.sent[i]];
    if (r.got[i] == r.sent[i]) {
      EXPECT_EQ(r.llr[2 * i] < 0, ((bits >> 1) & 1) == 1) << i;
      EXPECT_EQ(r.llr[2 * i + 1] < 0, (bits & 1) == 1) << i;
    }
  }
  EXPECT_LE(wrong, 2);
  EXPECT_GT(r.peakToNoise, 2.0f);
}

TEST(M110ADemod75, ThePeakFadesWhenTheSignalStops) {
  // The profile is the decided pattern's mean energy per delay. On noise
  // alone the decided pattern is the best of four at each delay, whose mean
  // energy is (1 + 1/2 + 1/3 + 1/4) times the noise's: the strongest path's
  // energy over the noise settles near 1.1, well under the receiver's lock
  // limit of 2.5, within four seconds (300 channel symbols).
  Run75 live = Simulate(300, 0.5, 6);
  EXPECT_GT(live.peakToNoise, 5.0f);
  Run75 gone = Simulate(300, 0.5, 6, true);
  EXPECT_LT(gone.peakToNoise, 1.6f);
}
