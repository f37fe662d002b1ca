#include "audio/m110a/m110a_viterbi.h"

#include <algorithm>

#include "audio/m110a/m110a_tables.h"

namespace {
// Expected coded pair (T1 << 1 | T2) for the 7-bit register value reg.
struct Branches {
  uint8_t out[128];
  Branches() {
    for (int r = 0; r < 128; ++r) {
      int reg = (r & 63) << 1, o[2];
      M110A_ConvEncode(reg, r >> 6, o);  // leaves reg == r
      out[r] = static_cast<uint8_t>(o[0] << 1 | o[1]);
    }
  }
};
const Branches kBranches;

// One add-compare-select step of the 64-state trellis for the soft pair
// (a, b): fills next[] from metric[] and returns the survivor bits (bit j set
// when state j's survivor came from its odd predecessor).
uint64_t AddCompareSelect(const float *metric, float a, float b, float *next) {
  // Correlation metric of each expected pair, indexed by T1 << 1 | T2.
  const float bm[4] = {0.5f * (a + b), 0.5f * (a - b), 0.5f * (-a + b), 0.5f * (-a - b)};
  uint64_t dec = 0;
  for (int j = 0; j < 64; ++j) {
    // New state j = last six inputs, newest in bit 5; its predecessors differ
    // in the oldest bit. Register = predecessor | input << 6.
    const int p0 = 2 * (j & 31), p1 = p0 + 1;
    const int in = (j >> 5) << 6;
    const float c0 = metric[p0] + bm[kBranches.out[p0 | in]];
    const float c1 = metric[p1] + bm[kBranches.out[p1 | in]];
    if (c1 >= c0) {
      next[j] = c1;
      dec |= uint64_t{1} << j;
    } else {
      next[j] = c0;
    }
  }
  return dec;
}
}  // namespace

void M110AViterbi::Reset() {
  for (float &m : metric_) m = -1e4f;
  metric_[0] = 0.0f;
  for (uint64_t &d : decision_) d = 0;
  col_ = 0;
  best_ = 0;
}

int M110AViterbi::Step(float a, float b) {
  float next[64];
  const uint64_t dec = AddCompareSelect(metric_, a, b, next);
  int best = 0;
  for (int j = 1; j < 64; ++j)
    if (next[j] > next[best]) best = j;
  best_ = best;
  const float norm = next[best];
  for (int j = 0; j < 64; ++j) metric_[j] = next[j] - norm;
  decision_[col_] = dec;
  // Trace back kDelay steps from the best state; bit 5 of the state reached
  // is the input of that step.
  int s = best, c = col_;
  for (int i = 0; i < kDelay; ++i) {
    s = 2 * (s & 31) + static_cast<int>((decision_[c] >> s) & 1);
    c = c == 0 ? kHistory - 1 : c - 1;
  }
  col_ = col_ + 1 == kHistory ? 0 : col_ + 1;
  return (s >> 5) & 1;
}

void M110AViterbi::Tail(int state, int n, uint8_t *bits) const {
  int s = state & 63, c = col_ == 0 ? kHistory - 1 : col_ - 1;
  for (int i = std::min(n, kDelay) - 1; i >= 0; --i) {
    bits[i] = static_cast<uint8_t>((s >> 5) & 1);
    s = 2 * (s & 31) + static_cast<int>((decision_[c] >> s) & 1);
    c = c == 0 ? kHistory - 1 : c - 1;
  }
}

void M110AViterbi::DecideBlock(const float *a, const float *b, int n, uint8_t *pairs) {
  if (n <= 0) return;
  std::vector<uint64_t> decision(static_cast<size_t>(n));
  float metric[64] = {};
  for (int i = 0; i < n; ++i) {
    float next[64];
    const uint64_t dec = AddCompareSelect(metric, a[i], b[i], next);
    float top = next[0];
    for (int j = 1; j < 64; ++j) top = std::max(top, next[j]);
    for (int j = 0; j < 64; ++j) metric[j] = next[j] - top;
    decision[i] = dec;
  }
  int s = 0;
  for (int j = 1; j < 64; ++j)
    if (metric[j] > metric[s]) s = j;
  for (int i = n - 1; i >= 0; --i) {
    const int p = 2 * (s & 31) + static_cast<int>((decision[i] >> s) & 1);
    pairs[i] = kBranches.out[p | ((s >> 5) << 6)];
    s = p;
  }
}
