// Soft decisions of the word: bit reliabilities of a symbol, the Golay half decoded
// from soft values (against a search over all 4096 codewords), the three copies added
// up, the word read from its tone levels, and the fit of tones to a word.
#include "ale/word/soft_word.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "ale/word/golay.h"

namespace {

// The 24-bit codeword of 12 data bits (data first, as in llr[0..23]).
uint32_t Codeword(int data) { return (uint32_t(data) << 12) | uint32_t(Golay_Encode(data)); }

// Reliabilities of a codeword: +m for 0, -m for 1, first bit the top one.
void Reliabilities(uint32_t cw, float m, float llr[24]) {
  for (int k = 0; k < 24; ++k) llr[k] = ((cw >> (23 - k)) & 1) ? -m : m;
}

// The codeword of least discrepancy by trying all 4096: the decoder's target.
float BestDiscrepancy(const float llr[24], int *data) {
  float best = -1.0f;
  for (int d = 0; d < 4096; ++d) {
    const uint32_t cw = Codeword(d);
    float sum = 0.0f;
    for (int k = 0; k < 24; ++k) {
      const bool one = (cw >> (23 - k)) & 1;
      if (one != (llr[k] < 0.0f)) sum += std::fabs(llr[k]);
    }
    if (best < 0.0f || sum < best) {
      best = sum;
      *data = d;
    }
  }
  return best;
}

}  // namespace

TEST(SoftWordSymbolBits, StrongestToneOfEachSideDecides) {
  // Tribit 5 (101) strongest at 1.0; the best tone with bit 2 clear is 3 (011) at 0.5,
  // the best with bit 1 set is 3 too, the best with bit 0 clear is 6 (110) at 0.25.
  const float level[8] = {0.1f, 0.2f, 0.05f, 0.5f, 0.0f, 1.0f, 0.25f, 0.15f};
  float llr[3];
  SoftWord_SymbolBits(level, llr);
  EXPECT_FLOAT_EQ(llr[0], 0.5f - 1.0f);   // bit 2: set in 5
  EXPECT_FLOAT_EQ(llr[1], 1.0f - 0.5f);   // bit 1: clear in 5, set in 3
  EXPECT_FLOAT_EQ(llr[2], 0.25f - 1.0f);  // bit 0: set in 5, clear in 6
}

TEST(SoftGolay, CleanCodewordsComeBackWithoutCorrections) {
  for (int d : {0x000, 0xFFF, 0x800, 0x001, 0x123, 0xABC}) {
    float llr[24];
    Reliabilities(Codeword(d), 1.0f, llr);
    const SoftGolayResult r = SoftGolay_Decode(llr);
    EXPECT_EQ(r.data, d);
    EXPECT_EQ(r.check, Golay_Encode(d));
    EXPECT_EQ(r.corrections, 0);
    EXPECT_FLOAT_EQ(r.discrepancy, 0.0f);
  }
}

// Seven wrong bits, far past what hard decoding corrects, come right when they are the
// least reliable ones: four are tried both ways, the other three the algebra corrects.
TEST(SoftGolay, SevenWeakErrorsAreCorrected) {
  const int d = 0x5A3;
  float llr[24];
  Reliabilities(Codeword(d), 1.0f, llr);
  for (int k : {0, 3, 7, 11, 13, 17, 22}) llr[k] = -0.1f * llr[k];
  const SoftGolayResult r = SoftGolay_Decode(llr);
  EXPECT_EQ(r.data, d);
  EXPECT_EQ(r.corrections, 7);
  EXPECT_NEAR(r.discrepancy, 0.7f, 1e-5f);
}

// On noisy codewords the decoder finds the codeword of least discrepancy that a search
// of all 4096 finds, all but rarely, and never claims a smaller one.
TEST(SoftGolay, MatchesTheFullSearchOnNoisyInput) {
  std::mt19937 rng(17);
  std::normal_distribution<float> noise(0.0f, 0.7f);
  int same = 0;
  const int n = 1500;
  for (int i = 0; i < n; ++i) {
    float llr[24];
    Reliabilities(Codeword(int(rng() & 0xFFF)), 1.0f, llr);
    for (float &v : llr) v += noise(rng);
    int ml = 0;
    const float best = BestDiscrepancy(llr, &ml);
    const SoftGolayResult r = SoftGolay_Decode(llr);
    ASSERT_GE(r.discrepancy, best - 1e-4f) << i;
    same += r.data == ml;
  }
  EXPECT_GE(same, n * 99 / 100) << same;
}

namespace {

// Reliabilities of the 147 bits of a word as sent, +1 for 0 and -1 for 1.
std::vector<float> WordReliabilities(uint32_t word) {
  uint8_t bits[kAleWordBits];
  AleWord_EncodeBits(word, bits);
  std::vector<float> llr(kAleWordBits);
  for (int i = 0; i < kAleWordBits; ++i) llr[i] = bits[i] ? -1.0f : 1.0f;
  return llr;
}

}  // namespace

TEST(SoftWordDecode, CleanWordAndNoLevelsAtAll) {
  std::vector<float> llr = WordReliabilities(0xB06143);
  SoftWordResult r = SoftWord_Decode(llr.data());
  EXPECT_EQ(r.word, 0xB06143u);
  EXPECT_EQ(r.corrections, 0);
  // Silence: every decision 0, as sent the B half's check bits would be ones, so the
  // nearest word is a dozen bits away, not the all-zero word.
  std::vector<float> zero(kAleWordBits, 0.0f);
  r = SoftWord_Decode(zero.data());
  EXPECT_GE(r.corrections, 12);
}

// Two weak copies out of three wrong: a vote takes the wrong bit, adding the
// reliabilities the right one.
TEST(SoftWordDecode, OneStrongCopyOutweighsTwoWeakOnes) {
  std::vector<float> llr = WordReliabilities(0x53EBCE);
  for (int i : {0, 2, 4, 6, 8, 10, 12, 14}) {  // eight bits of the A half, copies 1 and 2
    llr[i] *= -0.3f;
    llr[i + 49] *= -0.3f;
  }
  const SoftWordResult r = SoftWord_Decode(llr.data());
  EXPECT_EQ(r.word, 0x53EBCEu);
  EXPECT_EQ(r.corrections, 0);
}

TEST(SoftWordFit, OwnTonesAgainstTheStrongest) {
  uint8_t sym[kAleBlockSymbols];
  AleWord_EncodeSymbols(0xB06143, sym);
  float level[kAleBlockSymbols][8];
  for (int s = 0; s < kAleBlockSymbols; ++s)
    for (int t = 0; t < 8; ++t) level[s][t] = t == sym[s] ? 2.0f : 0.5f;
  float own = 0.0f;
  EXPECT_FLOAT_EQ(SoftWord_Fit(0xB06143, level, &own), 1.0f);
  EXPECT_FLOAT_EQ(own, 2.0f * kAleBlockSymbols);
  // Every tone alike: the word's tones are as strong as the strongest.
  for (auto &row : level)
    for (float &v : row) v = 1.0f;
  EXPECT_FLOAT_EQ(SoftWord_Fit(0xB06143, level, nullptr), 1.0f);
  // In ten symbols another tone is four times as strong as the word's.
  for (int s = 0; s < kAleBlockSymbols; ++s)
    for (int t = 0; t < 8; ++t) level[s][t] = t == sym[s] ? 1.0f : (s < 10 && t == (sym[s] ^ 1) ? 4.0f : 0.0f);
  EXPECT_FLOAT_EQ(SoftWord_Fit(0xB06143, level, nullptr), 49.0f / (39.0f + 40.0f));
}

namespace {

// Where bit j of the 147 on air sits in its word: each copy of 49 bits takes the A
// and B halves' bits in turn (data's top bit first), then the stuff bit; symbol j / 3
// carries it, bit 2 - j % 3 of its tribit.
struct OnAir {
  int half;   // 0 A, 1 B, 2 the stuff bit
  int index;  // 0..23 within the half's codeword
};
OnAir PlaceOf(int j) {
  const int i = j % 49;
  return i == 48 ? OnAir{2, 0} : OnAir{i % 2, i / 2};
}

using ToneLevels = std::vector<std::array<float, 8>>;

const float (*Levels(const ToneLevels &t))[8] { return reinterpret_cast<const float (*)[8]>(t.data()); }

// Levels of a word's symbols: `own` at each symbol's tone, `rest` at the others.
ToneLevels WordLevels(uint32_t word, float own, float rest) {
  uint8_t sym[kAleBlockSymbols];
  AleWord_EncodeSymbols(word, sym);
  ToneLevels t(kAleBlockSymbols);
  for (int s = 0; s < kAleBlockSymbols; ++s)
    for (int k = 0; k < 8; ++k) t[s][k] = k == sym[s] ? own : rest;
  return t;
}

// The word the bits of each symbol give when they are added up copy by copy.
uint32_t BitwiseWord(const ToneLevels &t) {
  std::vector<float> llr(kAleWordBits);
  for (int s = 0; s < kAleBlockSymbols; ++s) SoftWord_SymbolBits(t[s].data(), &llr[3 * s]);
  return SoftWord_Decode(llr.data()).word;
}

}  // namespace

TEST(SoftWordDecodeTones, CleanWordOverEvenNoiseAndSilence) {
  for (uint32_t w : {0xB06143u, 0x000000u, 0xFFFFFFu, 0x53EBCEu}) {
    const SoftWordResult r = SoftWord_DecodeTones(Levels(WordLevels(w, 2.0f, 0.5f)));
    EXPECT_EQ(r.word, w);
    EXPECT_EQ(r.corrections, 0);
  }
  // No level at all: every decision 0 is a dozen bits from any word as sent.
  EXPECT_GE(SoftWord_DecodeTones(Levels(WordLevels(0, 0.0f, 0.0f))).corrections, 12);
}

// A symbol carries bits of both halves. In every symbol holding a bit of the B half
// where a codeword of weight 8 has its ones, a second tone is a little stronger than
// the word's own: the one that differs from it in those B bits and in one bit of the
// A half. Bit by bit, those B bits read wrong in all three copies and make exactly
// the B codeword next to the word's (the A half, hurt in one copy of a few bits only,
// reads right). Read with the A half's bits known, the second tone is not one the
// symbol can hold, and the B half comes out right.
TEST(SoftWordDecodeTones, TheOtherHalfsBitsRuleOutTones) {
  int d8 = 0;
  for (int d = 1; d < 4096 && d8 == 0; ++d)
    if (__builtin_popcount(Codeword(d)) == 8) d8 = d;
  ASSERT_NE(d8, 0);
  const uint32_t c8 = Codeword(d8);
  const uint32_t word = 0x5A3C61;
  ToneLevels t = WordLevels(word, 1.0f, 0.0f);
  uint8_t sym[kAleBlockSymbols];
  AleWord_EncodeSymbols(word, sym);
  int hurt = 0;
  for (int s = 0; s < kAleBlockSymbols; ++s) {
    int flipB = 0, flipA = 0;
    for (int b = 0; b < 3; ++b) {
      const OnAir p = PlaceOf(3 * s + b);
      if (p.half == 1 && ((c8 >> (23 - p.index)) & 1)) flipB |= 4 >> b;
      if (p.half == 0 && flipA == 0) flipA = 4 >> b;
    }
    if (flipB == 0 || flipA == 0) continue;
    t[s][sym[s] ^ flipB ^ flipA] = 1.1f;
    ++hurt;
  }
  ASSERT_GE(hurt, 20);
  const uint32_t neighbour = word ^ (uint32_t(d8) & 0xFFF);
  ASSERT_EQ(BitwiseWord(t), neighbour);  // what adding the bits up reads
  EXPECT_EQ(SoftWord_DecodeTones(Levels(t)).word, word);
}

// The tone levels of a word's symbols over complex noise of unit power, the
// word's own tone at `amplitude`.
ToneLevels NoisyWordLevels(uint32_t word, float amplitude, std::mt19937 &rng) {
  std::normal_distribution<float> noise(0.0f, 0.7071f);
  uint8_t sym[kAleBlockSymbols];
  AleWord_EncodeSymbols(word, sym);
  ToneLevels t(kAleBlockSymbols);
  for (int s = 0; s < kAleBlockSymbols; ++s)
    for (int k = 0; k < 8; ++k) {
      const float re = (k == sym[s] ? amplitude : 0.0f) + noise(rng), im = noise(rng);
      t[s][k] = std::sqrt(re * re + im * im);
    }
  return t;
}

// Past the sensitivity limit (3.8 dB of symbol energy over the noise density, -10 dB
// in 3 kHz) with noise of a seeded generator: the words sent come back far more often
// than from the bits added up, and at least 95 in 100.
TEST(SoftWordDecodeTones, ReadsMoreWordsNearTheLimitThanTheBitsAddedUp) {
  std::mt19937 rng(2024);
  const float amplitude = 1.549f;  // 3.8 dB
  const int n = 400;
  int tones = 0, bitwise = 0;
  for (int i = 0; i < n; ++i) {
    const uint32_t word = rng() & 0xFFFFFF;
    const ToneLevels t = NoisyWordLevels(word, amplitude, rng);
    tones += SoftWord_DecodeTones(Levels(t)).word == word;
    bitwise += BitwiseWord(t) == word;
  }
  EXPECT_GE(tones, n * 95 / 100) << tones << " of " << n;
  EXPECT_GT(tones, bitwise + n * 5 / 100) << tones << " against " << bitwise;
}

// At 4 dB of symbol energy over the noise density (-9.8 dB in 3 kHz) most words
// fit their first reading only fairly (0.80 to 0.92 of the strongest tones):
// those are read again with each half's bits known from the other, and no more
// than 1 in 100 of 2000 words with noise of a seeded generator is misread.
// Taken as read at the first reading, about 1.5 in 100 are.
TEST(SoftWordDecodeTones, WordsThatFitOnlyFairlyAreReadAgainWithTheOtherHalfKnown) {
  std::mt19937 rng(2025);
  const float amplitude = 1.585f;  // 4.0 dB
  const int n = 2000;
  int wrong = 0, fair = 0;
  for (int i = 0; i < n; ++i) {
    const uint32_t word = rng() & 0xFFFFFF;
    const ToneLevels t = NoisyWordLevels(word, amplitude, rng);
    wrong += SoftWord_DecodeTones(Levels(t)).word != word;
    const float fit = SoftWord_Fit(word, Levels(t), nullptr);
    fair += fit >= 0.80f && fit < 0.92f;
  }
  EXPECT_GT(fair, n * 3 / 4) << "the words are not in the band of fair fits";
  EXPECT_LE(wrong, n / 100) << wrong << " of " << n << " misread";
}
