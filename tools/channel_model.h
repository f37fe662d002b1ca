#pragma once
// HF channel model shared by tools/chansim and the benches: a two-path fading
// channel (each path with a Gaussian Doppler spectrum), a frequency offset, and
// Gaussian noise at an SNR measured in 3 kHz: white over the whole band, or at 48 kHz
// optionally band-limited to 300..3300 Hz as a receiver's audio filter would leave it.
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

struct ChannelParams {
  int rate = 48000;
  bool noise = false;
  // At 48 kHz: noise only in 300..3300 Hz; false: white up to 24 kHz (the sound card
  // then has to keep the rest of the band out of its decimated streams).
  bool bandLimitedNoise = true;
  double snrDb = 0.0;        // reference power against the noise in 3000 Hz
  double refPower = 0.125;   // the ALE tones' power (half scale sine) in full-scale units
  double offsetHz = 0.0;
  double driftHz = 0.0;      // the offset's change per second (a drifting oscillator)
  bool fading = false;
  double delayMs = 0.0;      // second path
  double spreadHz = 0.0;     // fading bandwidth (two sigma of the Doppler spectrum)
  unsigned seed = 1;
};

class ChannelModel {
 public:
  explicit ChannelModel(const ChannelParams &p) : p_(p), rng_(p.seed) {
    const double kPi = 3.14159265358979323846;
    // Hilbert transformer (Blackman-windowed), odd length, for the analytic signal.
    int L = p.rate >= 24000 ? 255 : 63;
    hilbert_.assign(L, 0.0);
    int c = L / 2;
    for (int n = 0; n < L; ++n) {
      int k = n - c;
      double w = 0.42 - 0.5 * std::cos(2 * kPi * n / (L - 1)) + 0.08 * std::cos(4 * kPi * n / (L - 1));
      hilbert_[n] = (k % 2 != 0) ? 2.0 / (kPi * k) * w : 0.0;
    }
    hist_.assign(2 * L, 0.0);
    // Receiver audio passband for the noise: 300..3300 Hz at 48 kHz when asked for;
    // at 8 kHz the stream's own 4 kHz band limits it.
    if (p.rate >= 24000 && p.bandLimitedNoise) {
      int M = 1023;  // transition bands of about 300 Hz
      bandpass_.assign(M, 0.0);
      int m = M / 2;
      double f1 = 300.0 / p.rate, f2 = 3300.0 / p.rate;
      for (int n = 0; n < M; ++n) {
        int k = n - m;
        double w = 0.42 - 0.5 * std::cos(2 * kPi * n / (M - 1)) + 0.08 * std::cos(4 * kPi * n / (M - 1));
        double h = k == 0 ? 2 * (f2 - f1) : (std::sin(2 * kPi * f2 * k) - std::sin(2 * kPi * f1 * k)) / (kPi * k);
        bandpass_[n] = h * w;
      }
      noiseHist_.assign(2 * M, 0.0);
      // White noise of variance s2 at this rate has s2 * 3000 / (rate / 2) in 3 kHz.
      sigma_ = std::sqrt(p.refPower / std::pow(10.0, p.snrDb / 10.0) * (p.rate / 2.0) / 3000.0);
    } else {
      sigma_ = std::sqrt(p.refPower / std::pow(10.0, p.snrDb / 10.0) * (p.rate / 2.0) / 3000.0);
    }
    delay_ = static_cast<int>(std::lround(p.delayMs * 1e-3 * p.rate));
    pathLine_.assign(delay_ + 1, {0.0, 0.0});
    if (p.fading) {
      std::normal_distribution<double> doppler(0.0, p.spreadHz / 2.0);
      std::uniform_real_distribution<double> phase(0.0, 2 * kPi);
      for (auto &path : paths_) {
        for (int i = 0; i < kTones; ++i) {
          path.freq[i] = doppler(rng_);
          path.phase[i] = phase(rng_);
        }
      }
    }
  }

  // One sample in, one out (full-scale units); the output lags by the Hilbert delay.
  double Process(double x) {
    const double kPi = 3.14159265358979323846;
    int L = static_cast<int>(hilbert_.size());
    // The history is kept twice over, so that the newest L samples always lie in one
    // straight run (newest first) and the filter loops need no index wrapping.
    pos_ = (pos_ + L - 1) % L;
    hist_[pos_] = hist_[pos_ + L] = x;
    const double *h = &hist_[pos_];
    double re = h[L / 2];
    double out;
    if (!p_.fading && p_.offsetHz == 0.0 && p_.driftHz == 0.0) {
      // A plain channel needs only the delay, not the analytic signal.
      out = re;
    } else {
      double im = 0.0;
      for (int n = (L / 2 + 1) % 2; n < L; n += 2) im += hilbert_[n] * h[n];  // taps off the centre by an even count are zero
      std::complex<double> a(re, im);
      std::complex<double> y = a;
      if (p_.fading) {
        pathLine_[linePos_] = a;
        std::complex<double> late = pathLine_[(linePos_ + 1) % pathLine_.size()];
        linePos_ = (linePos_ + 1) % pathLine_.size();
        if (t_ % kGainStep == 0) UpdateGains();
        y = g_[0] * a + g_[1] * (delay_ > 0 ? late : a);
      }
      if (p_.offsetHz != 0.0 || p_.driftHz != 0.0) {
        const double t = static_cast<double>(t_) / p_.rate;
        double ph = 2 * kPi * (p_.offsetHz + 0.5 * p_.driftHz * t) * t;
        y *= std::complex<double>(std::cos(ph), std::sin(ph));
      }
      out = y.real();
    }
    ++t_;
    if (p_.noise) out += Noise();
    return out;
  }

  int Latency() const { return static_cast<int>(hilbert_.size()) / 2; }

 private:
  static constexpr int kTones = 24;
  static constexpr int kGainStep = 16;  // gains are updated every 16 samples
  struct Path {
    double freq[kTones];
    double phase[kTones];
  };

  void UpdateGains() {
    const double kPi = 3.14159265358979323846;
    double t = static_cast<double>(t_) / p_.rate;
    for (int k = 0; k < 2; ++k) {
      std::complex<double> g(0.0, 0.0);
      for (int i = 0; i < kTones; ++i) {
        double ph = 2 * kPi * paths_[k].freq[i] * t + paths_[k].phase[i];
        g += std::complex<double>(std::cos(ph), std::sin(ph));
      }
      // Two paths of equal mean power, one in all.
      g_[k] = g * std::sqrt(0.5 / kTones);
    }
  }

  // The noise filter's dot product, the simulator's hot loop. Independent partial sums
  // keep it from waiting on one adder; it is left out of the sanitizers' checks (both
  // runs are bounded by the caller) so that the sanitizer builds keep up with real time.
  __attribute__((no_sanitize("address", "undefined"))) static double Dot(const double *b, const double *h, int M) {
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    int n = 0;
    for (; n + 4 <= M; n += 4) {
      a0 += b[n] * h[n];
      a1 += b[n + 1] * h[n + 1];
      a2 += b[n + 2] * h[n + 2];
      a3 += b[n + 3] * h[n + 3];
    }
    for (; n < M; ++n) a0 += b[n] * h[n];
    return (a0 + a1) + (a2 + a3);
  }

  double Noise() {
    double w = gauss_(rng_) * sigma_;
    if (bandpass_.empty()) return w;
    int M = static_cast<int>(bandpass_.size());
    npos_ = (npos_ + M - 1) % M;
    noiseHist_[npos_] = noiseHist_[npos_ + M] = w;
    const double *h = &noiseHist_[npos_];
    const double *b = bandpass_.data();
    return Dot(b, h, M);
  }

  ChannelParams p_;
  std::mt19937_64 rng_;
  std::normal_distribution<double> gauss_{0.0, 1.0};
  std::vector<double> hilbert_, hist_, bandpass_, noiseHist_;
  int pos_ = 0, npos_ = 0;
  double sigma_ = 0.0;
  int delay_ = 0;
  std::vector<std::complex<double>> pathLine_;
  size_t linePos_ = 0;
  Path paths_[2] = {};
  std::complex<double> g_[2] = {{1.0, 0.0}, {0.0, 0.0}};
  uint64_t t_ = 0;
};

// The output gain at which a receiver's audio never clips on this channel: room for
// a full-scale transmission (the loudest a station sends, or two ALE stations at
// once), faded up to 3.5 times its mean amplitude on a fading channel, plus 6.5
// standard deviations of the noise as it reaches the output (a peak the noise
// passes about once in 10^10 samples). Never above 1: a quiet channel is left as it
// is. White noise over the whole band at -15 dB SNR in 3 kHz gives about -31 dB.
inline double Channel_HeadroomGain(const ChannelParams &p) {
  double peak = p.fading ? 3.5 : 1.0;
  if (p.noise) {
    // The noise's power in 3 kHz, times the share of the band it fills.
    double inBand = p.refPower / std::pow(10.0, p.snrDb / 10.0);
    double band = (p.bandLimitedNoise && p.rate >= 24000) ? 1.0 : (p.rate / 2.0) / 3000.0;
    peak += 6.5 * std::sqrt(inBand * band);
  }
  return peak > 1.0 ? 1.0 / peak : 1.0;
}

// Named channels of the usual tables: "awgn", "good" (0.5 ms, 0.1 Hz), "poor"
// (2 ms, 1 Hz), "poor141" (2.2 ms, 1 Hz, so that a fixed delay nulls no ALE tone).
inline bool Channel_SetFading(ChannelParams *p, const std::string &name) {
  if (name == "awgn" || name == "none") {
    p->fading = false;
  } else if (name == "good") {
    p->fading = true; p->delayMs = 0.5; p->spreadHz = 0.1;
  } else if (name == "poor") {
    p->fading = true; p->delayMs = 2.0; p->spreadHz = 1.0;
  } else if (name == "poor141") {
    p->fading = true; p->delayMs = 2.2; p->spreadHz = 1.0;
  } else {
    return false;
  }
  return true;
}
