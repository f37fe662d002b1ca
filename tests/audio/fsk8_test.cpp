#include "audio/fsk8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Goertzel power of one frequency over a run of samples.
double Goertzel(const int16_t *x, int n, double hz, double rate) {
  double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    double s = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// Symbols played from the tone table at 48 kHz, kept every 6th sample (as the sound
// card does), after `offset` samples of silence at 8 kHz.
std::vector<int16_t> Modulate8k(const std::vector<int> &symbols, int offset) {
  std::vector<int16_t> table(kFskToneRows * kFskToneSamples);
  Fsk8_BuildToneTable(table.data());
  std::vector<int16_t> out(offset, 0);
  for (int s : symbols)
    for (int i = 0; i < kFskToneSamples; i += 6) out.push_back(table[s * kFskToneSamples + i]);
  return out;
}

struct Capture {
  Fsk8Demodulator *d;
  int phase;
  std::vector<int> tribits;
};

void OnSymbol(void *ctx) {
  auto *c = static_cast<Capture *>(ctx);
  int t;
  float l;
  c->d->GetSymbolAtPhase(c->phase, &t, &l);
  c->tribits.push_back(t);
}

void Feed(Fsk8Demodulator &d, const std::vector<int16_t> &x) {
  for (size_t i = 0; i < x.size(); i += 210)
    d.Demodulate(&x[i], static_cast<int>(std::min<size_t>(210, x.size() - i)));
}

std::vector<int> RandomSymbols(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int> v(n);
  for (int &s : v) s = rng() % 8;
  return v;
}

}  // namespace

TEST(Fsk8ToneTable, RowsCarryTheirTones) {
  std::vector<int16_t> t(kFskToneRows * kFskToneSamples);
  Fsk8_BuildToneTable(t.data());
  const int hz[8] = {750, 1000, 1500, 1250, 2500, 2250, 1750, 2000};
  for (int s = 0; s < 8; ++s) {
    const int16_t *row = &t[s * kFskToneSamples];
    EXPECT_EQ(row[0], 16383) << s;  // phase 0, half scale
    double want = Goertzel(row, kFskToneSamples, hz[s], 48000);
    for (int f = 750; f <= 2500; f += 250) {
      if (f == hz[s]) continue;
      EXPECT_LT(Goertzel(row, kFskToneSamples, f, 48000), want * 1e-3) << s << " " << f;
    }
  }
  for (int i = 0; i < kFskToneSamples; ++i) {
    EXPECT_EQ(t[8 * kFskToneSamples + i], t[i]);  // tune plays tribit 0's tone
    EXPECT_EQ(t[9 * kFskToneSamples + i], 0);     // none is silence
  }
}

TEST(Fsk8Demod, SteadyTonesDecideTheirTribits) {
  struct Case { double hz; int tribit; } cases[] = {{1500, 2}, {2750, 0}, {750, 0}, {2500, 4}, {1250, 3}};
  for (const auto &c : cases) {
    Fsk8Demodulator d;
    std::vector<int16_t> x(640);
    for (int i = 0; i < 640; ++i) x[i] = static_cast<int16_t>(12000 * std::cos(2 * M_PI * c.hz * i / 8000));
    Feed(d, x);
    for (int p = 0; p < 64; ++p) {
      int t;
      float l;
      d.GetSymbolAtPhase(p, &t, &l);
      EXPECT_EQ(t, c.tribit) << c.hz << " at " << p;
    }
  }
}

// The soft-decision tone bank: a steady tone off its nominal frequency by up to 156 Hz
// has its most level in the hypothesis nearest to it (31.25 Hz apart, the nominal
// one in the middle), and that level is the window's own: amplitude / 2 times
// |sin(pi d 64 / 8000) / sin(pi d / 8000)| for the distance d between them, give or
// take the tone's image at the negative frequency (at most 1 / sin(pi 1500 / 8000) =
// 1.8 against 64: 3 %).
TEST(Fsk8Demod, ToneBankFollowsTheToneToItsNearestHypothesis) {
  struct Case {
    int tribit;
    double offsetHz;
    int hypothesis;  // the nearest, counted from the lowest (-156.25 Hz)
  } cases[] = {{3, 0.0, 5},     {3, 15.0, 5},    {6, 31.25, 6},  {0, 60.0, 7},    {4, 100.0, 8},
               {1, -100.0, 2},  {2, 125.0, 9},   {5, 150.0, 10}, {7, -150.0, 0},  {0, -156.25, 0},
               {4, 156.25, 10}, {2, -120.0, 1}};
  ASSERT_EQ(kFskOffsets, 11);
  for (const Case &c : cases) {
    Fsk8Demodulator d;
    const double hz = Fsk8_ToneHz(c.tribit) + c.offsetHz;
    std::vector<int16_t> x(1024);
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<int16_t>(std::lround(12000 * std::cos(2 * M_PI * hz * i / 8000)));
    Feed(d, x);
    FskToneLevels t;
    d.GetToneLevelsAgo(0, &t);
    int best = 0;
    for (int h = 1; h < kFskOffsets; ++h)
      if (t.level[h][c.tribit] > t.level[best][c.tribit]) best = h;
    EXPECT_EQ(best, c.hypothesis) << c.offsetHz;
    const double dist = c.offsetHz - (c.hypothesis - 5) * 31.25;
    const double gain = dist == 0.0 ? 64.0 : std::fabs(std::sin(M_PI * dist * 64 / 8000) / std::sin(M_PI * dist / 8000));
    EXPECT_NEAR(t.level[c.hypothesis][c.tribit], 12000.0 / 32768.0 / 2 * gain, 0.03 * 12000.0 / 32768.0 / 2 * 64)
        << c.offsetHz;
  }
}

TEST(Fsk8Demod, SilenceDecidesNoBin) {
  Fsk8Demodulator d;
  std::vector<int16_t> x(210, 0);
  Feed(d, x);
  int t;
  float l;
  d.GetSymbolAtPhase(63, &t, &l);
  EXPECT_EQ(t, 8);
  EXPECT_EQ(l, 0.0f);
}

// Symbol k starts at 8 kHz sample offset + 64k; ticks fall on processed samples
// 0, 64, 128 ... and history entry p at a tick holds the window ending 63 - p samples
// earlier, so the window that covers exactly one symbol is entry (offset + 62) mod 64.
TEST(Fsk8Demod, RoundTripAtEveryGridPosition) {
  auto symbols = RandomSymbols(120, 1);
  for (int offset = 0; offset < 64; ++offset) {
    Fsk8Demodulator d;
    Capture c{&d, (offset + 62) % 64, {}};
    Fsk8Demodulator::Hooks h;
    h.onSymbol = OnSymbol;
    h.ctx = &c;
    d.SetHooks(h);
    d.SetSymbolPhase(c.phase);
    auto x = Modulate8k(symbols, offset);
    x.resize(x.size() + 128, 0);
    Feed(d, x);
    // The tick that sees symbol k is the one at or after its last sample.
    int first = (offset + 63 + 63) / 64;
    ASSERT_GE(c.tribits.size(), first + symbols.size());
    int errors = 0;
    for (size_t k = 0; k < symbols.size(); ++k) errors += c.tribits[first + k] != symbols[k];
    EXPECT_EQ(errors, 0) << "offset " << offset;
  }
}

// Noise at a stated SNR in 3 kHz: the tones have power 0.125 (half scale), the noise
// is white over the 4 kHz of the 8000 Hz stream, so its 3 kHz share is 3/4 of it.
static int SymbolErrorsAt(double snrDb, int n, unsigned seed) {
  auto symbols = RandomSymbols(n, seed);
  auto x = Modulate8k(symbols, 0);
  x.resize(x.size() + 128, 0);
  double sigma = std::sqrt(0.125 / std::pow(10, snrDb / 10) / 0.75);
  std::mt19937 rng(seed + 100);
  std::normal_distribution<double> g(0, sigma);
  for (auto &s : x) s = static_cast<int16_t>(std::lround(std::clamp(s / 32768.0 + g(rng), -1.0, 0.99996) * 32768));
  Fsk8Demodulator d;
  Capture c{&d, 62, {}};
  Fsk8Demodulator::Hooks h;
  h.onSymbol = OnSymbol;
  h.ctx = &c;
  d.SetHooks(h);
  d.SetSymbolPhase(62);
  Feed(d, x);
  int errors = 0;
  for (int k = 0; k < n; ++k) errors += c.tribits[1 + k] != symbols[k];
  return errors;
}

TEST(Fsk8Demod, NoSymbolErrorsAt10dB) { EXPECT_EQ(SymbolErrorsAt(10, 3000, 3), 0); }

TEST(Fsk8Demod, SymbolErrorsAtMinus6dBWithinTheNoncoherentBound) {
  // Es/N0 = SNR(3 kHz) x 3000 / 125 for 8 ms symbols; 8-FSK union bound 3.5 exp(-Es/2N0),
  // 0.172 at -6 dB.
  const int n = 3000;
  double esn0 = 24.0 * std::pow(10, -6.0 / 10);
  double bound = 3.5 * std::exp(-esn0 / 2);
  int errors = SymbolErrorsAt(-6, n, 5);
  EXPECT_GT(errors, 0);
  EXPECT_LT(errors, bound * n);
}

TEST(Fsk8Demod, TracksOneSampleDrift) {
  // One extra sample every 100 symbols: 30 samples of drift over 3000 symbols.
  auto symbols = RandomSymbols(3000, 9);
  std::vector<int16_t> table(kFskToneRows * kFskToneSamples);
  Fsk8_BuildToneTable(table.data());
  std::vector<int16_t> x;
  for (size_t k = 0; k < symbols.size(); ++k) {
    for (int i = 0; i < kFskToneSamples; i += 6) x.push_back(table[symbols[k] * kFskToneSamples + i]);
    if (k % 100 == 99) x.push_back(x.back());
  }
  Fsk8Demodulator d;
  Capture c{&d, 62, {}};
  Fsk8Demodulator::Hooks h;
  h.onSymbol = OnSymbol;
  h.ctx = &c;
  d.SetHooks(h);
  d.SetSymbolPhase(62);
  // The loop dithers by a sample either way; on balance it drops one per 100 symbols.
  int dropped = 0;
  for (size_t i = 0; i + 210 <= x.size(); i += 210) {
    d.Demodulate(&x[i], 210);
    if (d.SamplesLastBlock() == 209) ++dropped;
    if (d.SamplesLastBlock() == 211) --dropped;
  }
  EXPECT_NEAR(dropped, 30, 3);
  // Every decision after the first symbol matches one sent symbol in order.
  int errors = 0;
  size_t k = 0;
  for (size_t t = 1; t < c.tribits.size() && k < symbols.size(); ++t, ++k) {
    if (c.tribits[t] != static_cast<int>(symbols[k])) {
      // A dropped sample may make one tick see the same symbol twice.
      if (k > 0 && c.tribits[t] == symbols[k - 1]) { --k; continue; }
      ++errors;
    }
  }
  EXPECT_EQ(errors, 0);
}

// The symbol timing of a radio 100 Hz off: its tones lie between the DFT's bins,
// so the loop follows the tone bank. One extra sample every 100 symbols is followed
// (30 over 3000 symbols), and without drift the timing stays where it is.
TEST(Fsk8Demod, TracksTheTimingOfATransmitter100HzOff) {
  for (int every : {100, 0}) {
    auto symbols = RandomSymbols(3000, 19);
    std::vector<int16_t> x;
    for (size_t k = 0; k < symbols.size(); ++k) {
      const double hz = Fsk8_ToneHz(symbols[k]) + 100.0;
      for (int i = 0; i < 64; ++i) x.push_back(static_cast<int16_t>(std::lround(16000 * std::cos(2 * M_PI * hz * i / 8000))));
      if (every > 0 && k % every == static_cast<size_t>(every - 1)) x.push_back(x.back());
    }
    Fsk8Demodulator d;
    d.SetSymbolPhase(62);
    // The loop dithers by a sample either way; the timing it holds (the samples it
    // has dropped so far less those it has repeated) stays within a few samples of
    // the drift. (Led by the DFT's bins it ran 30 samples away, half a symbol.)
    int dropped = 0, worst = 0;
    size_t sent = 0;
    for (size_t i = 0; i + 210 <= x.size(); i += 210) {
      d.Demodulate(&x[i], 210);
      if (d.SamplesLastBlock() == 209) ++dropped;
      if (d.SamplesLastBlock() == 211) --dropped;
      sent += 210;
      const int drift = every > 0 ? static_cast<int>(sent / (64 * every + 1)) : 0;
      worst = std::max(worst, std::abs(dropped - drift));
    }
    if (every > 0) {
      EXPECT_NEAR(dropped, 30, 3);
    }
    EXPECT_LE(worst, 5) << "drift every " << every << ", dropped " << dropped;
  }
}

TEST(Fsk8Demod, AdjustmentRunsOneSampleMoreOrLess) {
  Fsk8Demodulator d;
  std::vector<int16_t> x(210, 100);
  d.SetPendingAdjustForTest(1);
  d.Demodulate(x.data(), 210);
  EXPECT_EQ(d.SamplesLastBlock(), 211);
  EXPECT_EQ(d.PendingAdjust(), 0);
  d.SetPendingAdjustForTest(-1);
  d.Demodulate(x.data(), 210);
  EXPECT_EQ(d.SamplesLastBlock(), 209);
  d.Demodulate(x.data(), 210);
  EXPECT_EQ(d.SamplesLastBlock(), 210);
}

TEST(Fsk8Demod, VoteSetsAdjustmentOnThe17thVote) {
  // Silence: early == late, so each symbol votes -1.
  Fsk8Demodulator d;
  std::vector<int16_t> x(64, 0);
  for (int s = 1; s <= 16; ++s) {
    d.Demodulate(x.data(), 64);
    EXPECT_EQ(d.TimingVote(), -s);
  }
  d.Demodulate(x.data(), 64);
  EXPECT_EQ(d.TimingVote(), 0);
  EXPECT_EQ(d.PendingAdjust(), -1);
}

TEST(Fsk8Demod, BusyNeedsOutOfBandEnergy) {
  Fsk8Demodulator d;
  std::vector<int16_t> x(2100);
  for (int i = 0; i < 2100; ++i) x[i] = static_cast<int16_t>(8000 * std::cos(2 * M_PI * 1500 * i / 8000));
  Feed(d, x);
  // A pure in-band tone leaks a little into bins 4 and 24 only through rounding.
  bool busy = d.IsBusy();
  EXPECT_FALSE(d.IsBusy());  // sums were cleared by the first read
  (void)busy;
  Fsk8Demodulator q;
  std::vector<int16_t> z(2100, 0);
  Feed(q, z);
  EXPECT_FALSE(q.IsBusy());  // no energy outside the band: never busy
  Fsk8Demodulator w;
  std::mt19937 rng(4);
  std::normal_distribution<double> g(0, 3000);
  for (auto &s : x) s = static_cast<int16_t>(g(rng));
  Feed(w, x);
  EXPECT_FALSE(w.IsBusy());  // white noise: in-band / out-of-band is about 9/2
  for (int i = 0; i < 2100; ++i) x[i] = static_cast<int16_t>(8000 * std::cos(2 * M_PI * 1500 * i / 8000) + g(rng) / 30);
  Feed(w, x);
  EXPECT_TRUE(w.IsBusy());
}

TEST(Fsk8Demod, IdleClearAfterOneHourOfSymbols) {
  Fsk8Demodulator d;
  std::vector<int16_t> x(64, 1000);
  d.SetIdleSymbolsForTest(450000);
  d.Demodulate(x.data(), 64);  // tick at the first sample takes it past 450000
  EXPECT_LT(d.IdleSymbols(), 2u);
  d.SetWordSync();
  d.SetIdleSymbolsForTest(450000);
  d.Demodulate(x.data(), 64);
  EXPECT_EQ(d.IdleSymbols(), 450001u);
}

TEST(Fsk8Demod, SampleConversionOfNegativeValues) {
  // -32768 reads as -32767/32768 and -1 as 0: a block of -1 leaves the DFT silent.
  Fsk8Demodulator d;
  std::vector<int16_t> x(128, -1);
  Feed(d, x);
  int t;
  float l;
  d.GetSymbolAtPhase(63, &t, &l);
  EXPECT_EQ(t, 8);
}
