#include "ale/word/soft_word.h"

#include <cmath>

#include "ale/word/golay.h"

void SoftWord_SymbolBits(const float level[8], float llr[3]) {
  for (int b = 0; b < 3; ++b) {
    const int mask = 4 >> b;
    float zero = 0.0f, one = 0.0f;
    for (int t = 0; t < 8; ++t) {
      if (t & mask) {
        if (level[t] > one) one = level[t];
      } else if (level[t] > zero) {
        zero = level[t];
      }
    }
    llr[b] = zero - one;
  }
}

SoftGolayResult SoftGolay_Decode(const float llr[24]) {
  uint32_t hard = 0;
  float mag[24];
  for (int k = 0; k < 24; ++k) {
    hard = (hard << 1) | (llr[k] < 0.0f ? 1u : 0u);
    mag[k] = std::fabs(llr[k]);
  }
  // The least reliable positions, as bit masks of the 24-bit value.
  uint32_t weak[kSoftChaseBits];
  float weakMag[kSoftChaseBits];
  int n = 0;
  for (int k = 0; k < 24; ++k) {
    int at = n < kSoftChaseBits ? n++ : kSoftChaseBits;
    if (at == kSoftChaseBits) {
      if (mag[k] >= weakMag[kSoftChaseBits - 1]) continue;
      at = kSoftChaseBits - 1;
    }
    while (at > 0 && weakMag[at - 1] > mag[k]) {
      weak[at] = weak[at - 1];
      weakMag[at] = weakMag[at - 1];
      --at;
    }
    weak[at] = 1u << (23 - k);
    weakMag[at] = mag[k];
  }
  SoftGolayResult best;
  best.discrepancy = -1.0f;
  for (int p = 0; p < (1 << kSoftChaseBits); ++p) {
    uint32_t trial = hard;
    for (int i = 0; i < kSoftChaseBits; ++i)
      if (p & (1 << i)) trial ^= weak[i];
    int data = 0;
    uint8_t errors = 0;
    Golay_Decode(int(trial >> 12), int(trial & 0xFFF), &data, &errors);
    const int check = Golay_Encode(data);
    const uint32_t diff = ((uint32_t(data) << 12) | uint32_t(check)) ^ hard;
    float d = 0.0f;
    int count = 0;
    for (int k = 0; k < 24; ++k)
      if (diff & (1u << (23 - k))) {
        d += mag[k];
        ++count;
      }
    if (best.discrepancy < 0.0f || d < best.discrepancy ||
        (d == best.discrepancy && count < best.corrections)) {
      best.data = data;
      best.check = check;
      best.corrections = count;
      best.discrepancy = d;
    }
  }
  return best;
}

SoftWordResult SoftWord_Decode(const float llr[kAleWordBits]) {
  float a[24], b[24];
  uint32_t airA = 0, airB = 0;  // the combined decisions as sent (B's check inverted)
  for (int i = 0; i < 48; ++i) {
    const float sum = llr[i] + llr[i + 49] + llr[i + 98];
    const uint32_t bit = sum < 0.0f ? 1u : 0u;
    if (i % 2 == 0) {
      a[i / 2] = sum;
      airA = (airA << 1) | bit;
    } else {
      b[i / 2] = i / 2 >= 12 ? -sum : sum;  // B's check bits were sent inverted
      airB = (airB << 1) | bit;
    }
  }
  const SoftGolayResult ra = SoftGolay_Decode(a);
  const SoftGolayResult rb = SoftGolay_Decode(b);
  SoftWordResult r;
  r.word = (uint32_t(ra.data) << 12) | uint32_t(rb.data);
  // Counted against the decisions as sent, so that a reading without any level (all
  // decisions 0) is far from every word rather than next to the all-zero one.
  const uint32_t sentA = (uint32_t(ra.data) << 12) | uint32_t(ra.check);
  const uint32_t sentB = (uint32_t(rb.data) << 12) | (uint32_t(rb.check) ^ 0xFFFu);
  const int ca = __builtin_popcount(sentA ^ airA), cb = __builtin_popcount(sentB ^ airB);
  r.corrections = ca > cb ? ca : cb;
  return r;
}

float SoftWord_Fit(uint32_t word, const float (*level)[8], float *wordLevel) {
  uint8_t sym[kAleBlockSymbols];
  AleWord_EncodeSymbols(word & 0xFFFFFF, sym);
  float fit = 0.0f, strongest = 0.0f;
  for (int s = 0; s < kAleBlockSymbols; ++s) {
    fit += level[s][sym[s]];
    float m = 0.0f;
    for (int t = 0; t < 8; ++t)
      if (level[s][t] > m) m = level[s][t];
    strongest += m;
  }
  if (wordLevel) *wordLevel = fit;
  return strongest > 0.0f ? fit / strongest : 0.0f;
}
