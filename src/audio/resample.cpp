#include "audio/resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

Interpolator g_interp;

// Zeroth-order modified Bessel function (power series), for the Kaiser window.
double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < 1e-12 * sum) break;
  }
  return sum;
}

// Kaiser-windowed sinc low-pass at 48 kHz, cut-off in the middle of the transition
// band, unity gain at 0 Hz. beta 7.86 gives about 80 dB of stopband.
template <int N>
struct LowPass {
  float h[N];
  LowPass(double passHz, double stopHz) {
    const double kPi = 3.14159265358979323846;
    const double fc = (passHz + stopHz) / 2.0 / 48000.0;
    const double beta = 0.1102 * (80.0 - 8.7);
    const int m = (N - 1) / 2;
    double w[N], sum = 0.0;
    for (int n = 0; n < N; ++n) {
      int k = n - m;
      double r = static_cast<double>(k) / m;
      double win = BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(beta);
      double sinc = k == 0 ? 2.0 * fc : std::sin(2.0 * kPi * fc * k) / (kPi * k);
      w[n] = sinc * win;
      sum += w[n];
    }
    for (int n = 0; n < N; ++n) h[n] = static_cast<float>(w[n] / sum);
  }
};

// The interpolator's filter: see Resample_InterpTaps. Scaling each phase on its own
// makes a constant come out constant (no ripple at the input rate); mirrored phases get
// the same scale, so the filter stays symmetric.
struct InterpTaps {
  float h[kInterpTaps];
  InterpTaps() {
    const double kPi = 3.14159265358979323846;
    const double fc = 4800.0 / 48000.0;
    const double beta = 0.1102 * (70.0 - 8.7);
    const int m = (kInterpTaps - 1) / 2;
    double w[kInterpTaps];
    for (int n = 0; n < kInterpTaps; ++n) {
      int k = n - m;
      double r = static_cast<double>(k) / m;
      double win = BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / BesselI0(beta);
      w[n] = (k == 0 ? 2.0 * fc : std::sin(2.0 * kPi * fc * k) / (kPi * k)) * win;
    }
    for (int p = 0; p < kInterpFactor; ++p) {
      double sum = 0.0;
      for (int n = p; n < kInterpTaps; n += kInterpFactor) sum += w[n];
      for (int n = p; n < kInterpTaps; n += kInterpFactor)
        h[n] = static_cast<float>(w[n] * (1.0 / kInterpFactor) / sum);
    }
  }
};

const LowPass<kDecimTaps8k> kLowPass8k(3300.0, 4700.0);
const LowPass<kDecimTaps9k6> kLowPass9k6(3800.0, 5800.0);
const InterpTaps kInterp;

int16_t RoundToPcm(float v) {
  long r = std::lround(v);
  return static_cast<int16_t>(r > 32767 ? 32767 : r < -32768 ? -32768 : r);
}

float Dot(const float *x, const float *h, int n) {
  float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    a0 += x[i] * h[i];
    a1 += x[i + 1] * h[i + 1];
    a2 += x[i + 2] * h[i + 2];
    a3 += x[i + 3] * h[i + 3];
  }
  for (; i < n; ++i) a0 += x[i] * h[i];
  return (a0 + a1) + (a2 + a3);
}

}  // namespace

int16_t Audio_FloatToPcm16(float x) {
  if (x >= 0.0f) return static_cast<int16_t>(static_cast<int>(x * 32767.0f));
  int v = static_cast<int>(-x * 32767.0f);
  return static_cast<int16_t>(~v);
}

void Audio_BuildPskBurst(int16_t *dst) {
  int n = 0;
  for (int i = 0; i < 384; ++i) dst[n++] = 0;
  // s[1]..s[16]; s[1] is the output end of the register.
  int s[17] = {0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1};
  const float kStep = 0.23561944901923448f;
  const float kTwoPi = 6.2831853071795864769f;
  const float kPi = 3.14159265358979323846f;
  for (int sym = 0; sym < 64; ++sym) {
    int c = s[1] + 2 * s[2] + 4 * s[3];
    for (int k = 0; k < 3; ++k) {
      int f = s[1] ^ s[6] ^ s[15] ^ s[16];
      for (int j = 1; j < 16; ++j) s[j] = s[j + 1];
      s[16] = f;
    }
    float phase = static_cast<float>(c) * kPi / 4.0f;
    float t = 0.0f;
    for (int i = 0; i < 20; ++i) {
      dst[n++] = Audio_FloatToPcm16(0.999999f * std::cos(phase + t));
      t += kStep;
      if (t >= kTwoPi) t -= kTwoPi;
    }
  }
  for (int i = 0; i < 1024; ++i) dst[n++] = 0;
}

void Resample_Decimate(const int16_t *src, int count, int16_t *dst8k, int *count8k,
                       int16_t *dst9k6, int *count9k6) {
  int a = 0, b = 0;
  for (int i = 0; i < count; ++i) {
    if (i % 6 == 0) dst8k[a++] = src[i];
    if (i % 5 == 0) dst9k6[b++] = src[i];
  }
  *count8k = a;
  *count9k6 = b;
}

InputDecimator::InputDecimator() { Reset(); }

void InputDecimator::Reset() {
  for (float &v : buf_) v = 0.0f;
  count_ = 0;
  phase8_ = 0;
  phase96_ = 0;
}

const float *InputDecimator::Taps8k() { return kLowPass8k.h; }
const float *InputDecimator::Taps9k6() { return kLowPass9k6.h; }

void InputDecimator::Take(const int16_t *src, int count) {
  static_assert(kDecimTaps8k == kDecimTaps9k6, "one history serves both filters");
  constexpr int kKeep = kDecimTaps8k - 1;
  if (count > kDecimBlockMax) count = kDecimBlockMax;
  // The newest 180 samples so far go in front of the new block.
  std::memmove(buf_, buf_ + count_, kKeep * sizeof buf_[0]);
  phase8_ = (phase8_ + count_) % 6;
  phase96_ = (phase96_ + count_) % 5;
  for (int i = 0; i < count; ++i) buf_[kKeep + i] = static_cast<float>(src[i]);
  count_ = count < 0 ? 0 : count;
}

// Output sample j is taken at the input sample whose phase is 0, from the 181 samples
// ending there, oldest first (the filters are symmetric, so the order of the dot
// product does not matter).
int InputDecimator::To8k(int16_t *dst) const {
  int a = 0;
  for (int i = (6 - phase8_) % 6; i < count_; i += 6) dst[a++] = RoundToPcm(Dot(&buf_[i], kLowPass8k.h, kDecimTaps8k));
  return a;
}

int InputDecimator::To9k6(int16_t *dst) const {
  int b = 0;
  for (int i = (5 - phase96_) % 5; i < count_; i += 5)
    dst[b++] = RoundToPcm(Dot(&buf_[i], kLowPass9k6.h, kDecimTaps9k6));
  return b;
}

void InputDecimator::Run(const int16_t *src, int count, int16_t *dst8k, int *count8k,
                         int16_t *dst9k6, int *count9k6) {
  int a = 0, b = 0;
  while (count > 0) {
    const int n = count < kDecimBlockMax ? count : kDecimBlockMax;
    Take(src, n);
    a += To8k(dst8k + a);
    b += To9k6(dst9k6 + b);
    src += n;
    count -= n;
  }
  *count8k = a;
  *count9k6 = b;
}

const float *Resample_InterpTaps() { return kInterp.h; }

void Interpolator::Run(const float *in, float *out, int count) {
  constexpr int P = kInterpPhaseTaps;
  for (int n = 0; n < count; ++n) {
    for (int i = P - 1; i > 0; --i) d_[i] = d_[i - 1];
    d_[0] = static_cast<float>(kInterpFactor) * in[n];
    for (int k = 0; k < kInterpFactor; ++k) {
      float y = 0.0f;
      for (int i = 0; i < P; ++i) y += d_[i] * kInterp.h[k + kInterpFactor * i];
      *out++ = y;
    }
  }
}

void Interpolator::Reset() {
  for (float &v : d_) v = 0.0f;
}

void Resample_Interpolate(const float *in, float *out, int count) { g_interp.Run(in, out, count); }

void Resample_ResetForTest() { g_interp.Reset(); }
