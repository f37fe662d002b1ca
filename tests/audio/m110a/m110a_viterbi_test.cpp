// Soft-decision Viterbi decoder: delay, error correction and coding gain,
// fed from the modem's own encoder with hand-made or seeded noisy soft values.
#include "audio/m110a/m110a_viterbi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "audio/m110a/m110a_tables.h"

namespace {

std::vector<int> RandomBits(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<int> b(n);
  for (int &v : b) v = static_cast<int>(rng() & 1);
  return b;
}

// Coded pairs of the bits, then flush zeros so the last bits come out.
std::vector<int> Encode(const std::vector<int> &bits) {
  std::vector<int> out;
  int reg = 0;
  for (size_t i = 0; i < bits.size() + M110AViterbi::kDelay; ++i) {
    int o[2];
    M110A_ConvEncode(reg, i < bits.size() ? bits[i] : 0, o);
    out.push_back(o[0]);
    out.push_back(o[1]);
  }
  return out;
}

// Decodes soft pairs; returns the decisions aligned with the input bits.
std::vector<int> Decode(const std::vector<float> &soft, size_t nbits) {
  M110AViterbi v;
  std::vector<int> out;
  for (size_t i = 0; i + 1 < soft.size(); i += 2) out.push_back(v.Step(soft[i], soft[i + 1]));
  return std::vector<int>(out.begin() + M110AViterbi::kDelay,
                          out.begin() + M110AViterbi::kDelay + nbits);
}

}  // namespace

TEST(M110AViterbi, CleanInputComesOutAfterTheFixedDelay) {
  const auto bits = RandomBits(2000, 1);
  const auto coded = Encode(bits);
  std::vector<float> soft;
  for (int c : coded) soft.push_back(c ? -4.0f : 4.0f);
  EXPECT_EQ(Decode(soft, bits.size()), bits);
}

TEST(M110AViterbi, CorrectsScatteredHardErrors) {
  // Free distance 10: up to four wrong coded bits close together are
  // corrected; here groups of three within seven bits, 40 pairs apart.
  const auto bits = RandomBits(3000, 2);
  const auto coded = Encode(bits);
  std::vector<float> soft;
  for (size_t i = 0; i < coded.size(); ++i) {
    float v = coded[i] ? -1.0f : 1.0f;
    if (i % 80 == 7 || i % 80 == 10 || i % 80 == 13) v = -v;
    soft.push_back(v);
  }
  EXPECT_EQ(Decode(soft, bits.size()), bits);
}

TEST(M110AViterbi, ErasuresCostNothingWhenSparse) {
  // Every fourth coded bit unknown (0): a rate-2/3 punctured code, still
  // error-free on clean input.
  const auto bits = RandomBits(2000, 3);
  const auto coded = Encode(bits);
  std::vector<float> soft;
  for (size_t i = 0; i < coded.size(); ++i)
    soft.push_back(i % 4 == 3 ? 0.0f : (coded[i] ? -2.0f : 2.0f));
  EXPECT_EQ(Decode(soft, bits.size()), bits);
}

TEST(M110AViterbi, SoftDecisionCodingGainOnBpsk) {
  // BPSK at Eb/N0 = 4 dB (Es/N0 = 1 dB per coded bit): uncoded BPSK there
  // has a bit error rate of 1.25e-2 (Q(sqrt(2 * 2.51))); the K = 7 rate 1/2
  // code with soft decisions is near 1e-5. Soft values are exact LLRs.
  const int n = 200000;
  const auto bits = RandomBits(n, 4);
  const auto coded = Encode(bits);
  const double esn0 = std::pow(10.0, 0.1);  // 1 dB
  const double sigma = std::sqrt(1.0 / (2.0 * esn0));
  std::mt19937 rng(44);
  std::normal_distribution<double> g(0.0, sigma);
  std::vector<float> soft;
  long rawErrors = 0;
  for (int c : coded) {
    const double y = (c ? -1.0 : 1.0) + g(rng);
    rawErrors += (y < 0) != (c == 1);
    soft.push_back(static_cast<float>(2.0 * y / (sigma * sigma)));
  }
  const auto out = Decode(soft, bits.size());
  long errors = 0;
  for (int i = 0; i < n; ++i) errors += out[i] != bits[i];
  const double raw = static_cast<double>(rawErrors) / coded.size();
  EXPECT_NEAR(raw, 0.0565, 0.003);  // Q(sqrt(2 * 1.259)) per coded bit at 1 dB
  EXPECT_LE(errors, 20) << errors;  // 1e-4 over 2e5 bits, two decades under uncoded
}

TEST(M110AViterbi, ResetStartsAgainFromTheZeroState) {
  const auto a = RandomBits(500, 5), b = RandomBits(500, 6);
  const auto ca = Encode(a), cb = Encode(b);
  M110AViterbi v;
  for (size_t i = 0; i + 1 < ca.size(); i += 2)
    v.Step(ca[i] ? -3.0f : 3.0f, ca[i + 1] ? -3.0f : 3.0f);
  v.Reset();
  std::vector<int> out;
  for (size_t i = 0; i + 1 < cb.size(); i += 2)
    out.push_back(v.Step(cb[i] ? -3.0f : 3.0f, cb[i + 1] ? -3.0f : 3.0f));
  EXPECT_EQ(std::vector<int>(out.begin() + M110AViterbi::kDelay,
                             out.begin() + M110AViterbi::kDelay + 500),
            b);
}

TEST(M110AViterbi, WholeBlockDecisionGivesTheEncodersPairsFromAnUnknownStart) {
  // A block cut out of the middle of a stream (the encoder's register not
  // zero at its start), with scattered wrong and weak values: every pair of
  // the best path is the one the encoder sent, the last ones included.
  const auto bits = RandomBits(1500, 3);
  std::vector<int> sent;
  int reg = 0;
  for (int b : bits) {
    int o[2];
    M110A_ConvEncode(reg, b, o);
    sent.push_back(o[0] << 1 | o[1]);
  }
  const int from = 500, n = 900;
  std::vector<float> a(n), b(n);
  for (int i = 0; i < n; ++i) {
    a[i] = sent[from + i] >> 1 ? -3.0f : 3.0f;
    b[i] = sent[from + i] & 1 ? -3.0f : 3.0f;
    if (i % 37 == 19) a[i] = -a[i];  // wrong
    if (i % 41 == 30) b[i] *= 0.1f;  // weak
  }
  std::vector<uint8_t> pairs(n, 0xFF);
  M110AViterbi::DecideBlock(a.data(), b.data(), n, pairs.data());
  int wrong = 0;
  for (int i = 0; i < n; ++i) wrong += pairs[i] != sent[from + i];
  EXPECT_EQ(wrong, 0);
}

// The unsettled tail: on a clean input the best path's last decisions are the
// last inputs; after the encoder is flushed with zeros the path into the
// all-zero state reads the same, while on data that goes on it ends in the
// six zeros that state stands for.
TEST(M110AViterbi, TailAlongTheBestAndTheZeroPath) {
  auto bits = RandomBits(400, 5);
  for (int i = 300; i < 400; ++i) bits[i] = 0;  // flushed from 300 on
  int reg = 0;
  M110AViterbi v;
  for (int i = 0; i < 400; ++i) {
    int o[2];
    M110A_ConvEncode(reg, bits[i], o);
    v.Step(o[0] ? -4.0f : 4.0f, o[1] ? -4.0f : 4.0f);
    if (i == 299 || i == 399) {
      uint8_t best[M110AViterbi::kDelay], zero[M110AViterbi::kDelay];
      v.Tail(v.BestState(), M110AViterbi::kDelay, best);
      v.Tail(0, M110AViterbi::kDelay, zero);
      int bestWrong = 0, zeroWrong = 0;
      for (int k = 0; k < M110AViterbi::kDelay; ++k) {
        const int want = bits[i + 1 - M110AViterbi::kDelay + k];
        bestWrong += best[k] != want;
        zeroWrong += zero[k] != want;
      }
      EXPECT_EQ(bestWrong, 0) << i;
      if (i == 399) {
        EXPECT_EQ(zeroWrong, 0);
      }
      for (int k = M110AViterbi::kDelay - 6; k < M110AViterbi::kDelay; ++k) EXPECT_EQ(zero[k], 0) << k;
      if (i == 299) {
        EXPECT_GT(zeroWrong, 0);  // the data's last bits are not all zero
      }
    }
  }
}
