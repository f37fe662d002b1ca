#include "audio/m110a/m110a_frontend.h"

#include <cmath>

#include "audio/m110a/m110a_tables.h"

namespace {
double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// The carrier repeats every 16 samples at 9600 Hz; doubled so the real
// signal's baseband comes out at unit scale.
struct Mixer {
  float c[16], s[16];
  Mixer() {
    for (int n = 0; n < 16; ++n) {
      c[n] = static_cast<float>(2.0 * std::cos(2 * M_PI * 3 * n / 16.0));
      s[n] = static_cast<float>(-2.0 * std::sin(2 * M_PI * 3 * n / 16.0));
    }
  }
};
const Mixer kMixer;
}  // namespace

M110AFrontEnd::M110AFrontEnd() {
  // Kaiser-windowed sinc, cut-off 1800 Hz, about 50 dB: flat to 1650 Hz and
  // stopped from 1950 Hz at 9600 Hz.
  const int M = (kTaps - 1) / 2;
  const double beta = 4.55, fc = 1800.0 / 9600.0;
  double sum = 0.0;
  for (int n = 0; n < kTaps; ++n) {
    const int k = n - M;
    const double r = static_cast<double>(k) / M;
    const double w = BesselI0(beta * std::sqrt(1.0 - r * r)) / BesselI0(beta);
    const double h = k == 0 ? 2 * fc : std::sin(2 * M_PI * fc * k) / (M_PI * k);
    taps_[n] = static_cast<float>(h * w);
    sum += h * w;
  }
  for (float &t : taps_) t = static_cast<float>(t / sum);
  // Every second tap of the 44-tap transmit pulse: its matched filter at
  // 4800 Hz (the pulse's band ends below 2400 Hz).
  for (int k = 0; k < kMatchedTaps; ++k) matched_[k] = kM110ATxFilter[2 * k + 1];
  Reset();
}

void M110AFrontEnd::Reset() {
  hist_.assign(2 * kTaps, cf(0, 0));
  pos_ = 0;
  mhist_.assign(2 * kMatchedTaps, cf(0, 0));
  mpos_ = 0;
}

void M110AFrontEnd::Process(const float *in, int n, cf *out, cf *search) {
  for (int i = 0; i + 1 < n; i += 2) {
    // The history is stored twice, newest first, so the newest kTaps samples
    // are always one straight run.
    for (int j = 0; j < 2; ++j) {
      const float x = in[i + j];
      const cf v(x * kMixer.c[phase_], x * kMixer.s[phase_]);
      phase_ = (phase_ + 1) & 15;
      pos_ = pos_ == 0 ? kTaps - 1 : pos_ - 1;
      hist_[pos_] = hist_[pos_ + kTaps] = v;
    }
    const cf *h = &hist_[pos_];
    float re = 0.0f, im = 0.0f;
    for (int k = 0; k < kTaps; ++k) {
      re += taps_[k] * h[k].real();
      im += taps_[k] * h[k].imag();
    }
    const cf y(re, im);
    out[i / 2] = y;
    if (search) {
      mpos_ = mpos_ == 0 ? kMatchedTaps - 1 : mpos_ - 1;
      mhist_[mpos_] = mhist_[mpos_ + kMatchedTaps] = y;
      const cf *m = &mhist_[mpos_];
      float mr = 0.0f, mi = 0.0f;
      for (int k = 0; k < kMatchedTaps; ++k) {
        mr += matched_[k] * m[k].real();
        mi += matched_[k] * m[k].imag();
      }
      search[i / 2] = cf(mr, mi);
    }
  }
}
