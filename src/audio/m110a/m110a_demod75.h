// 75 bps demodulator. Each 32-symbol channel symbol is one of four
// orthogonal patterns; every candidate is correlated at each delay of the
// channel window and the energies are combined with weights from the
// measured power-delay profile (the likelihood of the candidate on a
// Rayleigh-fading path of that mean power), which gives two soft bits per
// channel symbol. Training, the sample stream and the offset removal come
// from the block equaliser's; the residual offset is tracked from the
// rotation between the two halves of each decided pattern.
#pragma once
#include <complex>

#include "audio/m110a/m110a_equaliser.h"

class M110ADemod75 {
 public:
  using cf = std::complex<float>;
  static constexpr int kDelays = 2 * M110AEqualiser::kTaps;

  void Start(float offsetHz) { eq_.Start(offsetHz); }
  void Push(const cf *x, int n) { eq_.Push(x, n); }
  long Pushed() const { return eq_.Pushed(); }
  static long TrainSamples(int n) { return M110AEqualiser::TrainSamples(n); }
  // Trains on the known symbols 0..n-1 (see M110AEqualiser::Train) and takes
  // the first profile from the channel estimate.
  bool Train(const cf *known, int n);
  bool Ready() const;
  // cand: the four candidate patterns, scrambled, 32 symbols each. Returns
  // the decided candidate (0..3) and its two soft bits (positive meaning 0).
  int Symbol(const cf cand[4][32], float llr[2]);
  // Strongest path's mean energy over the noise energy of a correlation.
  float PeakToNoise() const;
  // Lock evidence since the last call: the decided patterns' energy at each
  // delay, summed, as its strongest delay over its median one (a path stands
  // out; noise alone is flat, near 1.5; silence gives 0). Starts again.
  float TakeLockRatio();
  float OffsetHz() const { return eq_.OffsetHz(); }

 private:
  void FollowDelay();

  M110AEqualiser eq_;
  long next_ = 0;
  int delay0_ = 0;  // sample offset of the first delay from a symbol's nominal sample
  float profile_[kDelays] = {};
  float noise_ = 1.0f;
  float decided_[kDelays] = {};
  std::complex<double> rotAcc_{0.0, 0.0};  // averaged half-to-half rotation
};
