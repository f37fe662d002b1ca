#pragma once
// Sample conversion, the 8-PSK burst and the two rate changers of the sound card.
#include <cstdint>

constexpr int kPskBurstSamples = 2688;  // 56 ms at 48000 Hz
constexpr int kInterpTaps = 55;
constexpr int kInterpFactor = 5;

// Float (-1..+1) to 16-bit PCM; the one conversion every producer of output audio uses.
int16_t Audio_FloatToPcm16(float x);

// Fills dst with the 2688-sample burst: 8 ms silence, 64 8-PSK symbols at 2400 Bd on
// 1800 Hz, then 21.33 ms silence.
void Audio_BuildPskBurst(int16_t *dst);

// Keeps sample i for 8000 Hz when i % 6 == 0 and for 9600 Hz when i % 5 == 0 (no filter).
void Resample_Decimate(const int16_t *src, int count, int16_t *dst8k, int *count8k,
                       int16_t *dst9k6, int *count9k6);

// The 55-tap interpolation filter h[0..54].
const float *Resample_InterpTaps();

// Raises 9600 Hz to 48000 Hz by 5. The delay line runs on across calls so blocks join.
class Interpolator {
 public:
  void Run(const float *in, float *out, int count);  // writes 5 * count samples
  void Reset();
 private:
  float d_[11] = {};
};

// The sound card's interpolator (never cleared, so transmissions join seamlessly).
void Resample_Interpolate(const float *in, float *out, int count);
void Resample_ResetForTest();
