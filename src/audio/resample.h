#pragma once
// Sample conversion, the 8-PSK burst and the two rate changers of the sound card.
#include <cstdint>

constexpr int kPskBurstSamples = 2688;  // 56 ms at 48000 Hz
constexpr int kInterpTaps = 105;
constexpr int kInterpFactor = 5;
constexpr int kInterpPhaseTaps = kInterpTaps / kInterpFactor;  // 21

// Float (-1..+1) to 16-bit PCM; the one conversion every producer of output audio uses.
int16_t Audio_FloatToPcm16(float x);

// Fills dst with the 2688-sample burst: 8 ms silence, 64 8-PSK symbols at 2400 Bd on
// 1800 Hz, then 21.33 ms silence.
void Audio_BuildPskBurst(int16_t *dst);

// Keeps sample i for 8000 Hz when i % 6 == 0 and for 9600 Hz when i % 5 == 0 (no filter).
void Resample_Decimate(const int16_t *src, int count, int16_t *dst8k, int *count8k,
                       int16_t *dst9k6, int *count9k6);

// The sound card's input decimator: a linear-phase low-pass before each rate change,
// so that what lies above the new band does not fold into it. 8000 Hz (ALE): flat to
// 3300 Hz, at least 80 dB down from 4700 Hz (whatever folds lands above 3300 Hz).
// 9600 Hz (110A): flat to 3800 Hz, at least 80 dB down from 5800 Hz. Both delay by
// 90 input samples (15 at 8000 Hz, 18 at 9600 Hz). Output sample j is taken at input
// 6j (5j), as the plain decimator takes it, and the history runs on across blocks.
constexpr int kDecimTaps8k = 181;
constexpr int kDecimTaps9k6 = 181;
constexpr int kDecimDelay = 90;  // input samples
constexpr int kDecimBlockMax = 1260;  // samples taken at once (the sound card's block)
class InputDecimator {
 public:
  InputDecimator();
  void Run(const int16_t *src, int count, int16_t *dst8k, int *count8k, int16_t *dst9k6,
           int *count9k6);
  // The same in steps, so that a stream nobody wants now is not made: Take a block
  // (at most kDecimBlockMax samples), then either stream of it, each once at most.
  // Each returns how many samples it wrote.
  void Take(const int16_t *src, int count);
  int To8k(int16_t *dst) const;
  int To9k6(int16_t *dst) const;
  void Reset();
  static const float *Taps8k();
  static const float *Taps9k6();

 private:
  // The 180 samples before the block taken, then the block: the window of each
  // output sample is one straight run.
  float buf_[kDecimTaps8k - 1 + kDecimBlockMax];
  int count_ = 0;                 // samples of the block taken
  int phase8_ = 0, phase96_ = 0;  // of its first sample
};

// The interpolation filter h[0..104]: a Kaiser-windowed sinc at 48 kHz (beta 6.755, for
// about 70 dB), cut off at 4800 Hz, each of its five phases h[k], h[k+5] ... scaled to sum
// to 0.2. Flat within 0.01 dB to 3800 Hz (the whole 110A signal) and at least 68 dB down
// from 5800 Hz, where the images of the signal's band begin; it delays by 52 output samples.
const float *Resample_InterpTaps();

// Raises 9600 Hz to 48000 Hz by 5, as a polyphase filter: output k (0..4) of each input
// sample is the sum over i of h[k + 5 i] times the input i samples old. The delay line
// runs on across calls so blocks join.
class Interpolator {
 public:
  void Run(const float *in, float *out, int count);  // writes 5 * count samples
  void Reset();
 private:
  float d_[kInterpPhaseTaps] = {};  // newest first
};

// The sound card's interpolator (never cleared, so transmissions join seamlessly).
void Resample_Interpolate(const float *in, float *out, int count);
void Resample_ResetForTest();
