#include "audio/resample.h"

#include <cmath>

namespace {

constexpr float kHalf[28] = {
    0.000941f,  0.000852f,  0.000534f,  -0.000072f, -0.000965f, -0.001999f, -0.002839f,
    -0.003012f, -0.002066f, 0.000206f,  0.003551f,  0.007157f,  0.009752f,  0.009923f,
    0.006604f,  -0.000413f, -0.010100f, -0.020129f, -0.027208f, -0.027776f, -0.018944f,
    0.000594f,  0.029931f,  0.065809f,  0.103079f,  0.135689f,  0.157963f,  0.165873f};

struct Taps {
  float h[kInterpTaps];
  Taps() {
    for (int n = 0; n < 28; ++n) {
      h[n] = kHalf[n];
      h[54 - n] = kHalf[n];
    }
  }
};
const Taps kTaps;

Interpolator g_interp;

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

const float *Resample_InterpTaps() { return kTaps.h; }

void Interpolator::Run(const float *in, float *out, int count) {
  for (int n = 0; n < count; ++n) {
    for (int i = 0; i < 10; ++i) d_[i] = d_[i + 1];
    d_[10] = 5.0f * in[n];
    for (int k = 0; k < kInterpFactor; ++k) {
      float y = 0.0f;
      for (int i = 0; i <= 10; ++i) y += d_[i] * kTaps.h[k + 5 * i];
      *out++ = y;
    }
  }
}

void Interpolator::Reset() {
  for (float &v : d_) v = 0.0f;
}

void Resample_Interpolate(const float *in, float *out, int count) { g_interp.Run(in, out, count); }

void Resample_ResetForTest() { g_interp.Reset(); }
