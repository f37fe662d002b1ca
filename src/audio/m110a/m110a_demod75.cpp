#include "audio/m110a/m110a_demod75.h"

#include <algorithm>
#include <cmath>

#include "audio/m110a/m110a_tables.h"

namespace {
constexpr float kTwoPi = 6.283185307f;

float LogSumExp(float a, float b) {
  const float m = std::max(a, b);
  return m + std::log1p(std::exp(-std::fabs(a - b)));
}
}  // namespace

bool M110ADemod75::Train(const cf *known, int n) {
  if (!eq_.Train(known, n)) return false;
  std::fill(decided_, decided_ + kDelays, 0.0f);
  next_ = n;
  delay0_ = 2 * eq_.Delay0();
  // A correlation over 32 symbols gains 32 in amplitude on a path and adds
  // 32 noise samples.
  noise_ = static_cast<float>(32.0 * eq_.NoisePower());
  rotAcc_ = 0.0;
  for (int t = 0; t < M110AEqualiser::kTaps; ++t)
    for (int p = 0; p < 2; ++p) profile_[2 * t + p] = 1024.0f * std::norm(eq_.Tap(p, t)) + noise_;
  return true;
}

bool M110ADemod75::Ready() const {
  const long last = 2 * (next_ + 31 + M110AEqualiser::kPad) + delay0_ + kDelays - 1;
  return eq_.Pushed() > last;
}

int M110ADemod75::Symbol(const cf cand[4][32], float llr[2]) {
  const long at = 2 * (next_ + M110AEqualiser::kPad) + delay0_;
  cf x[kDelays + 64];
  for (int i = 0; i < kDelays + 64; ++i) x[i] = eq_.Sample(at + i);
  float w[kDelays];
  for (int d = 0; d < kDelays; ++d) {
    const float s = std::max(profile_[d] - noise_, 0.0f);  // the path's own energy
    w[d] = s / (noise_ * (noise_ + s));
  }
  float metric[4], e[4][kDelays];
  for (int c = 0; c < 4; ++c) {
    float m = 0.0f;
    for (int d = 0; d < kDelays; ++d) {
      float re = 0.0f, im = 0.0f;
      for (int k = 0; k < 32; ++k) {
        const cf a = x[d + 2 * k], r = cand[c][k];
        re += a.real() * r.real() + a.imag() * r.imag();
        im += a.imag() * r.real() - a.real() * r.imag();
      }
      e[c][d] = re * re + im * im;
      m += w[d] * e[c][d];
    }
    metric[c] = m;
  }
  int best = 0;
  for (int c = 1; c < 4; ++c)
    if (metric[c] > metric[best]) best = c;
  for (int d = 0; d < kDelays; ++d) decided_[d] += e[best][d];
  // Dibits 00, 01, 10, 11 are sent as patterns 0, 1, 3, 2.
  llr[0] =
      std::clamp(LogSumExp(metric[0], metric[1]) - LogSumExp(metric[3], metric[2]), -50.0f, 50.0f);
  llr[1] =
      std::clamp(LogSumExp(metric[0], metric[3]) - LogSumExp(metric[1], metric[2]), -50.0f, 50.0f);
  // Profile and noise follow slowly: the weights want the paths' mean power.
  float wrong = 0.0f;
  for (int c = 0; c < 4; ++c)
    if (c != best)
      for (int d = 0; d < kDelays; ++d) wrong += e[c][d];
  wrong /= 3.0f * kDelays;
  noise_ = 0.98f * noise_ + 0.02f * wrong;
  // The mean energy of the decided pattern at each delay, noise included
  // (taking the noise off each value first would leave a bias at every
  // delay without a path).
  for (int d = 0; d < kDelays; ++d) profile_[d] = 0.98f * profile_[d] + 0.02f * e[best][d];
  // Residual offset from the decided pattern's two halves, each symbol's
  // evidence scaled to its energy and averaged over a few symbols; a short
  // pattern hardly feels a hertz, so the loop can be slow and quiet.
  std::complex<double> rot(0, 0);
  double energy = 0.0;
  for (int d = 0; d < kDelays; ++d) {
    if (w[d] <= 0.0f) continue;
    cf h1(0, 0), h2(0, 0);
    for (int k = 0; k < 16; ++k) h1 += x[d + 2 * k] * std::conj(cand[best][k]);
    for (int k = 16; k < 32; ++k) h2 += x[d + 2 * k] * std::conj(cand[best][k]);
    rot += std::complex<double>(w[d] * (h2 * std::conj(h1)));
    energy += w[d] * 0.5 * (std::norm(h1) + std::norm(h2));
  }
  if (energy > 0.0) {
    rotAcc_ = 0.8 * rotAcc_ + rot / energy;
    if (std::abs(rotAcc_) > 0.0)
      eq_.AdjustOffset(0.01 * std::arg(rotAcc_) / (kTwoPi * 16.0 / 2400.0));
  }
  FollowDelay();
  next_ += 32;
  eq_.Release(at - 256);
  return best;
}

void M110ADemod75::FollowDelay() {
  // The delays follow the profile's centre as two sound cards' clocks
  // drift apart, a sample at a time.
  double sum = 0.0, moment = 0.0;
  for (int d = 0; d < kDelays; ++d) {
    const double e = std::max(profile_[d] - noise_, 0.0f);
    sum += e;
    moment += d * e;
  }
  if (sum <= 0.0) return;
  const double drift = moment / sum - 0.5 * (kDelays - 1);
  const int s = drift > 2.0 ? 1 : drift < -2.0 ? -1 : 0;
  if (s == 0) return;
  if (s > 0) {
    for (int d = 0; d + 1 < kDelays; ++d) profile_[d] = profile_[d + 1];
    profile_[kDelays - 1] = noise_;
  } else {
    for (int d = kDelays - 1; d > 0; --d) profile_[d] = profile_[d - 1];
    profile_[0] = noise_;
  }
  delay0_ += s;
}

float M110ADemod75::TakeLockRatio() {
  float sorted[kDelays];
  std::copy(decided_, decided_ + kDelays, sorted);
  std::nth_element(sorted, sorted + kDelays / 2, sorted + kDelays);
  const float median = sorted[kDelays / 2];
  const float peak = *std::max_element(decided_, decided_ + kDelays);
  std::fill(decided_, decided_ + kDelays, 0.0f);
  return median > 0.0f ? peak / median : 0.0f;
}

float M110ADemod75::PeakToNoise() const {
  float peak = 0.0f;
  for (float p : profile_) peak = std::max(peak, p - noise_);
  return noise_ > 0.0f ? peak / noise_ : 0.0f;
}
