// Four bit errors in a Golay half cannot be corrected, but the decoder still
// writes a value: of the six equally light error patterns that share the
// received syndrome, the one with the smallest data part. Receivers that
// keep such words (DBM best-copy merging) depend on that choice, so it is
// checked here against patterns grouped by the test itself from the code's
// generator rows.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "ale/word/golay.h"

namespace {

// Parity rows of the generator matrix, data bit 0 first.
constexpr int kRows[12] = {0x5C7, 0xB8D, 0x2DE, 0x5BC, 0xB78, 0x337, 0x66D, 0xCD9, 0xC76, 0xD2B, 0xF92, 0xAE3};

int Parity(int data) {
  int p = 0;
  for (int i = 0; i < 12; ++i)
    if (data & (1 << i)) p ^= kRows[i];
  return p;
}

int SyndromeOf(uint32_t pattern) { return Parity(int(pattern >> 12) & 0xFFF) ^ int(pattern & 0xFFF); }

struct Tie {
  int count = 0;
  int smallestData = 0x1000;
};

// Every weight-4 pattern, grouped by syndrome.
std::array<Tie, 4096> GroupWeightFour(std::vector<uint32_t> *patterns) {
  std::array<Tie, 4096> ties{};
  for (int a = 0; a < 24; ++a)
    for (int b = a + 1; b < 24; ++b)
      for (int c = b + 1; c < 24; ++c)
        for (int d = c + 1; d < 24; ++d) {
          const uint32_t e = (1u << a) | (1u << b) | (1u << c) | (1u << d);
          patterns->push_back(e);
          Tie &t = ties[size_t(SyndromeOf(e))];
          ++t.count;
          if (int(e >> 12) < t.smallestData) t.smallestData = int(e >> 12);
        }
  return ties;
}

TEST(GolayTies, HandWorkedTieTakesTheSmallestDataPart) {
  // Codeword 0 received with the errors 0x804802. Its syndrome 0x03F is shared
  // by the six weight-4 patterns 0x009044, 0x020308, 0x180090, 0x250001,
  // 0x402420 and 0x804802; the smallest data part is 0x009, so the data
  // 0x804 is "corrected" to 0x804 ^ 0x009 = 0x80D (not to 0x000, which the
  // largest data part would give).
  int out = -1;
  uint8_t n = 0;
  Golay_Decode(0x804, 0x802, &out, &n);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(out, 0x80D);
  // Data 0xF00 over check 0x000: the pattern 0x00042C (no data bits) ties
  // with 0xF00000, so the data stays as received.
  Golay_Decode(0xF00, 0x000, &out, &n);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(out, 0xF00);
}

TEST(GolayTies, EveryFourErrorWordTakesTheSmallestOfItsSixPatterns) {
  std::vector<uint32_t> patterns;
  const std::array<Tie, 4096> ties = GroupWeightFour(&patterns);
  ASSERT_EQ(patterns.size(), 10626u);
  int tied = 0;
  for (const Tie &t : ties) {
    if (t.count == 0) continue;
    ASSERT_EQ(t.count, 6);
    ++tied;
  }
  ASSERT_EQ(tied, 1771);
  for (int data : {0x000, 0xFFF, 0x5A3, 0x80D}) {
    const uint32_t cw = (uint32_t(data) << 12) | uint32_t(Parity(data));
    for (uint32_t e : patterns) {
      const uint32_t r = cw ^ e;
      const int receivedData = int(r >> 12);
      int out = -1;
      uint8_t n = 0;
      Golay_Decode(receivedData, int(r & 0xFFF), &out, &n);
      ASSERT_EQ(n, 4) << std::hex << data << " " << e;
      ASSERT_EQ(out, receivedData ^ ties[size_t(SyndromeOf(e))].smallestData) << std::hex << data << " " << e;
    }
  }
}

}  // namespace
