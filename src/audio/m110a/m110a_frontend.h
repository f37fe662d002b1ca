// Receive front end: 9600 Hz audio from the sound card to complex baseband at
// 4800 Hz, two samples per symbol. The mixer takes the 1800 Hz carrier down;
// the channel filter passes the signal's band (with room for +-75 Hz of
// offset) and stops before the image of the signal's lower skirt, which the
// real audio folds back below 0 Hz; every second sample is kept. A second
// output runs the channel output through the transmit pulse's matched filter
// for the preamble search.
#pragma once
#include <complex>
#include <vector>

class M110AFrontEnd {
 public:
  using cf = std::complex<float>;
  static constexpr int kTaps = 95;         // channel filter at 9600 Hz
  static constexpr int kMatchedTaps = 22;  // transmit pulse at 4800 Hz

  M110AFrontEnd();
  // Filter histories cleared; the mixer's phase runs on (it is the station's
  // receive carrier and never restarts).
  void Reset();
  // n samples at 9600 Hz (n even) give n / 2 samples in out and, when search
  // is not null, n / 2 matched-filter samples in search.
  void Process(const float *in, int n, cf *out, cf *search);
  // The search output lags the channel output by about this many samples.
  static constexpr int kSearchLag = 10;
  const float *Taps() const { return taps_; }

 private:
  float taps_[kTaps];
  float matched_[kMatchedTaps];
  std::vector<cf> hist_;  // mixed samples, kept twice over (see Process)
  int pos_ = 0;
  std::vector<cf> mhist_;  // channel output for the matched filter, also doubled
  int mpos_ = 0;
  int phase_ = 0;  // mixer phase in 16ths of a turn times 3 (1800 / 9600 = 3 / 16)
};
