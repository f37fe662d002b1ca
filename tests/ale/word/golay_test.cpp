/*
 * Checks the (24,12) Golay coder and decoder against reference parities, the weights of the code
 * and whole families of error patterns. Codeword builds what a sender would transmit, Patterns
 * lists the errors, and the decoder gets the two XORed together, split back into data and parity
 * halves.
 */
#include "ale/word/golay.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {

// Data sits in bits 12 to 23 and parity in bits 0 to 11.
uint32_t Codeword(int d) { return (uint32_t(d) << 12) | uint32_t(Golay_Encode(d)); }

// Every 24-bit pattern of exactly `w` set bits.
void Collect(int left, int from, uint32_t e, std::vector<uint32_t> *out) {
  if (left == 0) {
    out->push_back(e);
    return;
  }
  // Positions only rise, so each pattern comes out once; the bound leaves room for the bits still
  // to place, e.g. with 4 left b stops at 20.
  for (int b = from; b <= 24 - left; ++b) Collect(left - 1, b + 1, e | (1u << b), out);
}

std::vector<uint32_t> Patterns(int w) {
  std::vector<uint32_t> out;
  Collect(w, 0, 0, &out);
  return out;
}

}  // namespace

TEST(Golay, ParityOfReferenceValues) {
  // Values listed with the generator matrix in the reference tables.
  struct { int data, parity; } cases[] = {
      {0x000, 0x000}, {0xFFF, 0xFFF}, {0x800, 0xAE3}, {0x001, 0x5C7},
      {0x123, 0x10B}, {0xABC, 0x43C}, {0x400, 0xF92}, {0x020, 0x337},
  };
  for (auto c : cases) EXPECT_EQ(Golay_Encode(c.data), c.parity) << std::hex << c.data;
}

TEST(Golay, MinimumDistanceIsEight) {
  int minWeight = 24;
  // The code is linear, so its minimum distance equals the lightest nonzero codeword.
  for (int d = 1; d < 4096; ++d) minWeight = std::min(minWeight, std::popcount(Codeword(d)));
  EXPECT_EQ(minWeight, 8);
}

TEST(Golay, SyndromeTableDistribution) {
  int counts[16] = {0};
  // Bits 12 to 15 of an entry hold the error count; the five counts below add up to all 4096
  // syndromes.
  for (int s = 0; s < 4096; ++s) ++counts[(Golay_SyndromeEntry(s) >> 12) & 0xF];
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 24);
  EXPECT_EQ(counts[2], 276);
  EXPECT_EQ(counts[3], 2024);
  EXPECT_EQ(counts[4], 1771);
}

TEST(Golay, CleanCodewordDecodesUnchanged) {
  for (int d = 0; d < 4096; ++d) {
    // Both start at values the decoder must overwrite.
    int out = -1;
    uint8_t n = 9;
    Golay_Decode(d, Golay_Encode(d), &out, &n);
    ASSERT_EQ(out, d);
    ASSERT_EQ(n, 0);
  }
}

TEST(Golay, UpToThreeErrorsCorrectedAnywhere) {
  const int datas[] = {0x000, 0xFFF, 0x5A5, 0x123, 0xABC, 0x800};
  for (int w = 1; w <= 3; ++w) {
    auto pats = Patterns(w);
    ASSERT_EQ(pats.size(), w == 1 ? 24u : (w == 2 ? 276u : 2024u));
    for (int d : datas) {
      uint32_t cw = Codeword(d);
      for (uint32_t e : pats) {
        uint32_t r = cw ^ e;
        int out = -1;
        uint8_t n = 9;
        Golay_Decode(int(r >> 12), int(r & 0xFFF), &out, &n);
        ASSERT_EQ(out, d) << "pattern " << std::hex << e;
        ASSERT_EQ(n, w);
      }
    }
  }
}

TEST(Golay, FourErrorsDetected) {
  auto pats = Patterns(4);
  ASSERT_EQ(pats.size(), 10626u);
  for (int d : {0x000, 0xC3C}) {
    uint32_t cw = Codeword(d);
    for (uint32_t e : pats) {
      uint32_t r = cw ^ e;
      int out = -1;
      uint8_t n = 0;
      Golay_Decode(int(r >> 12), int(r & 0xFFF), &out, &n);
      // Only the count is checked, as four errors leave several codewords equally near.
      ASSERT_EQ(n, 4) << "pattern " << std::hex << e;
    }
  }
}

TEST(Golay, HighBitsOfInputsIgnored) {
  int out = -1;
  uint8_t n = 9;
  // Only the low 12 bits count: 0x123 with its parity 0x10B.
  Golay_Decode(0x7123, 0x510B, &out, &n);
  EXPECT_EQ(out, 0x123);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(Golay_Encode(0x1123), 0x10B);
}
