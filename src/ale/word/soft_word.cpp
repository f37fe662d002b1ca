#include "ale/word/soft_word.h"

#include <algorithm>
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
    for (uint32_t m = diff; m != 0; ++count) {  // the first bit (the top one) first
      const int top = 31 - __builtin_clz(m);
      m ^= 1u << top;
      d += mag[23 - top];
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

namespace {

// ln I0(x), x >= 0: the Rician tone's likelihood against noise alone. Polynomial
// approximations of I0 (relative error below 2e-7).
float LnBesselI0Exact(double x) {
  if (x < 3.75) {
    const double t = (x / 3.75) * (x / 3.75);
    return float(std::log1p(
        t * (3.5156229 + t * (3.0899424 + t * (1.2067492 + t * (0.2659732 + t * (0.0360768 + t * 0.0045813)))))));
  }
  const double u = 3.75 / x;
  const double p =
      0.39894228 +
      u * (0.01328592 +
           u * (0.00225319 +
                u * (-0.00157565 +
                     u * (0.00916281 + u * (-0.02057706 + u * (0.02635537 + u * (-0.01647633 + u * 0.00392377)))))));
  return float(x - 0.5 * std::log(x) + std::log(p));
}

// The same from a table (each decode takes 392 of them; the table's steps leave
// less than 1e-4 of error), past its end from the asymptotic form.
constexpr int kLnI0Steps = 32;  // per unit of x
constexpr float kLnI0End = 32.0f;
struct LnI0Table {
  float v[int(kLnI0End) * kLnI0Steps + 2];
  LnI0Table() {
    for (int i = 0; i < int(sizeof v / sizeof v[0]); ++i) v[i] = LnBesselI0Exact(double(i) / kLnI0Steps);
  }
};

float LnBesselI0(const LnI0Table &table, float x) {
  if (x < kLnI0End) {
    const float at = x * kLnI0Steps;
    const int i = int(at);
    const float f = at - float(i);
    return table.v[i] + f * (table.v[i + 1] - table.v[i]);
  }
  return x - 0.5f * std::log(6.2831853f * x) + 0.125f / x;
}

// Where each bit of a symbol comes from (symbol s holds bits 3s..3s+2 of the 147 on
// air, the first on air the tribit's top bit; each copy of 49 takes the A and B
// halves' bits in turn, data first, then the stuff bit, always 0): for each half, the
// symbol's own bits of that half and the other half's bits, and the tones the
// symbol can hold with the other half's bits unknown or known.
struct SymbolBits {
  struct Bit {
    int8_t mask;   // in the tribit
    int8_t index;  // in its half's 24
  };
  Bit own[2][3], other[2][3];
  int8_t owns[2] = {0, 0}, others[2] = {0, 0};
  int8_t stuffMask = 0;
  // Tones with every known bit 0: [half][other half known]
  int8_t free[2][2][8];
  int8_t frees[2][2] = {{0, 0}, {0, 0}};
};
struct Layout {
  SymbolBits sym[kAleBlockSymbols];
  Layout() {
    for (int s = 0; s < kAleBlockSymbols; ++s) {
      SymbolBits &y = sym[s];
      for (int b = 0; b < 3; ++b) {
        const int i = (3 * s + b) % 49;
        const int8_t mask = int8_t(4 >> b);
        if (i == 48) {
          y.stuffMask = int8_t(y.stuffMask | mask);
          continue;
        }
        const int half = i % 2;
        y.own[half][y.owns[half]++] = {mask, int8_t(i / 2)};
        y.other[1 - half][y.others[1 - half]++] = {mask, int8_t(i / 2)};
      }
      for (int half = 0; half < 2; ++half)
        for (int known = 0; known < 2; ++known) {
          int knownMask = y.stuffMask;
          if (known)
            for (int k = 0; k < y.others[half]; ++k) knownMask |= y.other[half][k].mask;
          for (int t = 0; t < 8; ++t)
            if ((t & knownMask) == 0) y.free[half][known][y.frees[half][known]++] = int8_t(t);
        }
    }
  }
};
const Layout &Places() {
  static const Layout layout;
  return layout;
}

// The on-air value of bit `index` of a half's codeword cw (B's check bits inverted).
int AirBit(uint32_t cw, int half, int index) {
  return int(((cw >> (23 - index)) & 1) ^ ((half == 1 && index >= 12) ? 1u : 0u));
}

// Reliabilities of one half's 24 codeword bits (positive favours 0, B's inversion
// undone), the three copies added. metric[s][t] is tone t's log-likelihood in symbol
// s, like[s][t] its exp (scaled per symbol). With other >= 0 the other half's bits of
// each symbol are those of its codeword `other`, else unknown.
void HalfReliabilities(const float (*metric)[8], const float (*like)[8], int half, int64_t other, float out[24]) {
  std::fill(out, out + 24, 0.0f);
  const Layout &layout = Places();
  const int known = other >= 0 ? 1 : 0;
  for (int s = 0; s < kAleBlockSymbols; ++s) {
    const SymbolBits &y = layout.sym[s];
    int base = 0;
    if (known)
      for (int k = 0; k < y.others[half]; ++k)
        if (AirBit(uint32_t(other), 1 - half, y.other[half][k].index)) base |= y.other[half][k].mask;
    const int8_t *free = y.free[half][known];
    const int n = y.frees[half][known];
    for (int k = 0; k < y.owns[half]; ++k) {
      const int mask = y.own[half][k].mask;
      float llr;
      if (n == 2) {  // the symbol's one bit of this half, all others known
        llr = metric[s][base | (free[0] & ~mask)] - metric[s][base | free[0] | mask];
      } else {
        float zero = 0.0f, one = 0.0f;
        for (int f = 0; f < n; ++f) {
          const int t = base | free[f];
          (t & mask ? one : zero) += like[s][t];
        }
        constexpr float kFloor = 1e-30f;
        llr = std::log(std::max(zero, kFloor) / std::max(one, kFloor));
      }
      const int index = y.own[half][k].index;
      out[index] += half == 1 && index >= 12 ? -llr : llr;
    }
  }
}

constexpr float kSoftSureFit = 0.92f;

uint32_t Codeword(const SoftGolayResult &r) { return (uint32_t(r.data) << 12) | uint32_t(r.check); }

}  // namespace

SoftWordResult SoftWord_DecodeTones(const float (*level)[8]) {
  // Signal and noise over the word: the strongest tone of a symbol holds the signal
  // and its noise, the other seven noise alone (an estimate, a little high on noise).
  double strongest = 0.0, all = 0.0;
  for (int s = 0; s < kAleBlockSymbols; ++s) {
    float m = 0.0f;
    for (int t = 0; t < 8; ++t) {
      const double p = double(level[s][t]) * level[s][t];
      all += p;
      m = std::max(m, level[s][t]);
    }
    strongest += double(m) * m;
  }
  strongest /= kAleBlockSymbols;
  all /= kAleBlockSymbols;
  const double noise = std::max((all - strongest) / 7.0, 1e-30);
  const double signal = std::sqrt(std::max(strongest - noise, 0.25 * noise));
  // ln I0(2 A r / sigma^2), kept finite for levels without noise.
  const float scale = float(std::min(2.0 * signal / noise, 1e4 / std::max(std::sqrt(strongest), 1e-30)));
  static const LnI0Table lnI0;
  float metric[kAleBlockSymbols][8];
  float like[kAleBlockSymbols][8];
  for (int s = 0; s < kAleBlockSymbols; ++s) {
    float top = -1e30f;
    for (int t = 0; t < 8; ++t) {
      metric[s][t] = LnBesselI0(lnI0, scale * std::max(level[s][t], 0.0f));
      top = std::max(top, metric[s][t]);
    }
    for (int t = 0; t < 8; ++t) like[s][t] = std::exp(metric[s][t] - top);
  }
  auto score = [&metric](uint32_t a, uint32_t b) {
    uint8_t sym[kAleBlockSymbols];
    AleWord_EncodeSymbols(((a >> 12) << 12) | (b >> 12), sym);
    float sum = 0.0f;
    for (int s = 0; s < kAleBlockSymbols; ++s) sum += metric[s][sym[s]];
    return sum;
  };

  float ra[24], rb[24];
  HalfReliabilities(metric, like, 0, -1, ra);
  HalfReliabilities(metric, like, 1, -1, rb);
  const uint32_t a0 = Codeword(SoftGolay_Decode(ra)), b0 = Codeword(SoftGolay_Decode(rb));
  uint32_t bestA = a0, bestB = b0;
  // A word that fits this well already is the word (the rounds below hardly ever
  // change one): a word on a fair channel takes about half the work.
  const bool sure = SoftWord_Fit(((a0 >> 12) << 12) | (b0 >> 12), level, nullptr) >= kSoftSureFit;
  float best = sure ? 0.0f : score(a0, b0);
  auto consider = [&](uint32_t a, uint32_t b) {
    const float v = score(a, b);
    if (v > best) {
      best = v;
      bestA = a;
      bestB = b;
    }
  };
  // Each half again from the other's codeword, once from each side (B from A's, then A
  // from that B's; and A first). A second such round would read about two words in a
  // thousand more right at -10 dB, for half as much work again on noise.
  for (int side = 0; side < 2 && !sure; ++side) {
    uint32_t a = a0, b = b0;
    float r[24];
    for (int step = 0; step < 2; ++step) {
      if ((side + step) % 2 == 0) {
        HalfReliabilities(metric, like, 1, int64_t(a), r);
        b = Codeword(SoftGolay_Decode(r));
      } else {
        HalfReliabilities(metric, like, 0, int64_t(b), r);
        a = Codeword(SoftGolay_Decode(r));
      }
      consider(a, b);
    }
  }

  SoftWordResult out;
  out.word = ((bestA >> 12) << 12) | (bestB >> 12);
  // Corrections against the combined decisions as sent without the other half's help.
  uint32_t airA = 0, airB = 0, sentA = bestA, sentB = bestB ^ 0xFFFu;
  for (int k = 0; k < 24; ++k) {
    airA = (airA << 1) | (ra[k] < 0.0f ? 1u : 0u);
    const float v = k >= 12 ? -rb[k] : rb[k];
    airB = (airB << 1) | (v < 0.0f ? 1u : 0u);
  }
  const int ca = __builtin_popcount(sentA ^ airA), cb = __builtin_popcount(sentB ^ airB);
  out.corrections = std::max(ca, cb);
  return out;
}
