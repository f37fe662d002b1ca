#include "audio/fsk8.h"

#include <cmath>
#include <cstring>
#include <new>

#include "audio/recorder.h"
#include "audio/resample.h"
#include "audio/signal_quality.h"
#include "audio/vad.h"
#include "core/soft_timer.h"

namespace {

// Multiples of 125 Hz for tribits 0..7.
constexpr int kToneFactor[8] = {6, 8, 12, 10, 20, 18, 14, 16};

int16_t g_toneTable[kFskToneRows * kFskToneSamples];

}  // namespace

// The mixing phasors of the tone bank at each of the 256 sample positions of its
// period, one row per position, in the bank's order (hypothesis, then tribit): each
// frequency is a multiple of 31.25 Hz, so a phasor repeats every 256 samples.
struct FskBankPhasors {
  double re[256][kFskOffsets * 8], im[256][kFskOffsets * 8];
  FskBankPhasors() {
    const double kTwoPi = 6.28318530717958647692;
    double oscRe[256], oscIm[256];
    for (int i = 0; i < 256; ++i) {
      oscRe[i] = std::cos(-kTwoPi * i / 256.0);
      oscIm[i] = std::sin(-kTwoPi * i / 256.0);
    }
    for (int n = 0; n < 256; ++n)
      for (int q = 0; q < kFskOffsets; ++q)
        for (int t = 0; t < 8; ++t) {
          const int k = ((kToneFactor[t] * 4 + (q - kFskOffsets / 2)) * n) & 255;
          re[n][q * 8 + t] = oscRe[k];
          im[n][q * 8 + t] = oscIm[k];
        }
  }
};

namespace {
const FskBankPhasors &Phasors() {
  static const FskBankPhasors table;
  return table;
}
}  // namespace

namespace {

// One sample into the tone bank's window sums, four tones at a time (each lane does
// what one tone's arithmetic did, and neither build below fuses a multiply and an
// add, so every sum is the same to the last bit); the strongest power.
__attribute__((always_inline)) inline double BankStepBody(double x, const double *oscRe, const double *oscIm,
                                                          double *sumRe, double *sumIm, double *inRe,
                                                          double *inIm, double *power, int count) {
  typedef double Quad __attribute__((vector_size(32)));
  const Quad xd = {x, x, x, x};
  Quad best = {0.0, 0.0, 0.0, 0.0};
  for (int b = 0; b < count; b += 4) {
    Quad cr, ci, sr, si, ir, ii;
    std::memcpy(&cr, oscRe + b, sizeof cr);
    std::memcpy(&ci, oscIm + b, sizeof ci);
    std::memcpy(&sr, sumRe + b, sizeof sr);
    std::memcpy(&si, sumIm + b, sizeof si);
    std::memcpy(&ir, inRe + b, sizeof ir);
    std::memcpy(&ii, inIm + b, sizeof ii);
    const Quad pr = xd * cr, pi = xd * ci;
    sr += pr - ir;
    si += pi - ii;
    const Quad p = sr * sr + si * si;
    best = p > best ? p : best;
    std::memcpy(sumRe + b, &sr, sizeof sr);
    std::memcpy(sumIm + b, &si, sizeof si);
    std::memcpy(inRe + b, &pr, sizeof pr);
    std::memcpy(inIm + b, &pi, sizeof pi);
    std::memcpy(power + b, &p, sizeof p);
  }
  const double lo = best[0] > best[1] ? best[0] : best[1], hi = best[2] > best[3] ? best[2] : best[3];
  return lo > hi ? lo : hi;
}

using BankStepFn = double (*)(double, const double *, const double *, double *, double *, double *, double *,
                              double *, int);

double BankStepPlain(double x, const double *oscRe, const double *oscIm, double *sumRe, double *sumIm,
                     double *inRe, double *inIm, double *power, int count) {
  return BankStepBody(x, oscRe, oscIm, sumRe, sumIm, inRe, inIm, power, count);
}

// The same built for AVX2, which takes the four in one step. Chosen by a plain test
// at first use, not by the loader (a sanitizer's runtime is not up yet when the
// loader picks).
#if defined(__x86_64__)
__attribute__((target("avx2"))) double BankStepAvx2(double x, const double *oscRe, const double *oscIm,
                                                    double *sumRe, double *sumIm, double *inRe, double *inIm,
                                                    double *power, int count) {
  return BankStepBody(x, oscRe, oscIm, sumRe, sumIm, inRe, inIm, power, count);
}
BankStepFn PickBankStep() { return __builtin_cpu_supports("avx2") ? BankStepAvx2 : BankStepPlain; }
#else
BankStepFn PickBankStep() { return BankStepPlain; }
#endif

}  // namespace

int Fsk8_ToneHz(int symbol) {
  if (symbol == kFskSymbolTune) symbol = 0;
  if (symbol < 0 || symbol > 7) return 0;
  return kToneFactor[symbol] * 125;
}

void Fsk8_BuildToneTable(int16_t *dst) {
  const float kTwoPi = 6.2831853071795864769f;
  for (int s = 0; s < kFskToneRows; ++s) {
    int hz = s == kFskSymbolNone ? 0 : Fsk8_ToneHz(s);
    for (int i = 0; i < kFskToneSamples; ++i) {
      float v = hz == 0 ? 0.0f
                        : 0.5f * std::cos(kTwoPi * static_cast<float>(hz) *
                                          static_cast<float>(i) / 48000.0f);
      dst[s * kFskToneSamples + i] = Audio_FloatToPcm16(v);
    }
  }
}

void Audio_BuildToneTable() { Fsk8_BuildToneTable(g_toneTable); }
const int16_t *Audio_ToneTable() { return g_toneTable; }

int Fsk8_BinTribit(int bin) {
  switch (bin) {
    case 6: return 0;
    case 8: return 1;
    case 10: return 3;
    case 12: return 2;
    case 14: return 6;
    case 16: return 7;
    case 18: return 5;
    case 20: return 4;
    case 22: return 0;
    default: return 8;
  }
}

Fsk8Demodulator::Fsk8Demodulator() {
  for (auto &v : levelSnapshot_) v.store(0.0f);
  for (auto &v : toneLevels_) v.store(0.0f);
  std::memset(levelRing_, 0, sizeof levelRing_);
  std::memset(timingRing_, 0, sizeof timingRing_);
  std::memset(tribitRing_, 0, sizeof tribitRing_);
  std::memset(phaseBest_, 0, sizeof phaseBest_);
  std::memset(phaseSum_, 0, sizeof phaseSum_);
  std::memset(sinadRing_, 0, sizeof sinadRing_);
  // The levels already measured stay through the clears of the DFT (a frame's end):
  // they are what word sync reads a following frame's first word from.
  toneHist_.reset(new double[size_t(kFskToneHistory) * kBank]());
  phasors_ = &Phasors();
  InitDft();
  DoClearDft();
}

void Fsk8Demodulator::Init() {
  InitDft();
  ResetTiming();
}

void Fsk8Demodulator::InitDft() {
  const double kTwoPi = 6.28318530717958647692;
  for (int k = 0; k < 32; ++k) {
    cosT_[k] = static_cast<float>(std::cos(-kTwoPi * k / 64.0));
    sinT_[k] = static_cast<float>(std::sin(-kTwoPi * k / 64.0));
  }
  ClearDft();
}

void Fsk8Demodulator::ClearDft() {
  requests_.fetch_or(kReqDft);
  for (auto &v : toneLevels_) v.store(0.0f, std::memory_order_relaxed);
}

void Fsk8Demodulator::ClearState() { requests_.fetch_or(kReqDft | kReqHistory); }

void Fsk8Demodulator::ClearToneLevels() {
  for (auto &v : toneLevels_) v.store(0.0f, std::memory_order_relaxed);
}

void Fsk8Demodulator::ResetTiming() {
  timingVote_ = 0;
  pendingAdjust_ = 0;
  symbolPhase_.store(0);
}

void Fsk8Demodulator::ClearWordSync() {
  wordSync_.store(false);
  ClearDft();
}

void Fsk8Demodulator::DoClearDft() {
  std::memset(delayLine_, 0, sizeof delayLine_);
  nonZero_ = 0;
  std::memset(re_, 0, sizeof re_);
  std::memset(im_, 0, sizeof im_);
  dftZero_ = true;
  std::memset(bankRe_, 0, sizeof bankRe_);
  std::memset(bankIm_, 0, sizeof bankIm_);
  std::memset(bankInRe_, 0, sizeof bankInRe_);
  std::memset(bankInIm_, 0, sizeof bankInIm_);
  oscIndex_ = 0;
  for (auto &v : toneLevels_) v.store(0.0f, std::memory_order_relaxed);
  delayIndex_ = 0;
  idleSymbols_ = 0;
}

void Fsk8Demodulator::ApplyRequests() {
  unsigned r = requests_.exchange(0, std::memory_order_acq_rel);
  if (r & kReqDft) DoClearDft();
  if (r & kReqHistory) {
    std::memset(levelRing_, 0, sizeof levelRing_);
    std::memset(timingRing_, 0, sizeof timingRing_);
  }
}

void Fsk8Demodulator::GetSymbolAtPhase(int pos, int *tribit, float *level) const {
  int i = (head_ + (pos & 63)) & 63;
  *tribit = tribitRing_[i];
  *level = levelRing_[i];
}

void Fsk8Demodulator::LevelsAt(int index, FskToneLevels *out) const {
  const double *p = &toneHist_[size_t(index) * kBank];
  for (int b = 0; b < kBank; ++b) out->level[b / 8][b % 8] = static_cast<float>(std::sqrt(p[b]));
}

void Fsk8Demodulator::GetToneLevelsAtPhase(int pos, FskToneLevels *out) const {
  LevelsAt((toneNext_ - 64 + (pos & 63)) & (kFskToneHistory - 1), out);
}

void Fsk8Demodulator::GetToneLevelsAgo(int samplesAgo, FskToneLevels *out) const {
  if (samplesAgo < 0 || samplesAgo >= kFskToneHistory) {
    std::memset(out, 0, sizeof *out);
    return;
  }
  LevelsAt((toneNext_ - 1 - samplesAgo) & (kFskToneHistory - 1), out);
}

float Fsk8Demodulator::SinadRatio() const {
  float sum = 0.0f;
  for (float v : sinadRing_) sum += v;
  return sum * 0.0068f;
}

bool Fsk8Demodulator::IsBusy() {
  float in = inBand_.exchange(0.0f);
  float out = outBand_.exchange(0.0f);
  return out > 0.0f && in / out > 8.0f;
}

void Fsk8Demodulator::Demodulate(const int16_t *samples, int count) {
  while (count > kFskBlockSamples) {  // longer runs go as whole blocks
    Demodulate(samples, kFskBlockSamples);
    samples += kFskBlockSamples;
    count -= kFskBlockSamples;
  }
  if (count <= 0) return;
  for (int i = 0; i < count; ++i) {
    int s = samples[i];
    block_[i] = s >= 0 ? static_cast<float>(s) / 32768.0f
                       : -static_cast<float>((~s) & 0x7FFF) / 32768.0f;
  }
  int n = count;
  if (pendingAdjust_ != 0) {
    block_[count] = block_[count - 1];
    n = count + pendingAdjust_;
    pendingAdjust_ = 0;
  }
  blockIn_ = 0.0f;
  blockOut_ = 0.0f;
  for (int i = 0; i < n; ++i) levelSums_[i] = Step(block_[i]);
  if (hooks_.onLevels) hooks_.onLevels(hooks_.ctx, levelSums_, n);
  inBand_.fetch_add(blockIn_, std::memory_order_relaxed);
  outBand_.fetch_add(blockOut_, std::memory_order_relaxed);
  lastBlockCount_ = n;
  if (hooks_.onBlockEnd) hooks_.onBlockEnd(hooks_.ctx, block_, n);
}

float Fsk8Demodulator::Step(float x) {
  if (requests_.load(std::memory_order_relaxed)) ApplyRequests();
  float old = delayLine_[delayIndex_];
  delayLine_[delayIndex_] = x;
  nonZero_ += (x != 0.0f) - (old != 0.0f);
  double *power = &toneHist_[size_t(toneNext_) * kBank];
  toneNext_ = (toneNext_ + 1) & (kFskToneHistory - 1);
  double bankBestPower = 0.0;
  // Digital silence on a window already silent: every sum is zero and stays so
  // (the product stored 64 samples ago, of a zero sample, is zero too).
  const bool silent = x == 0.0f && old == 0.0f && nonZero_ == 0;
  if (!silent) {
    static_assert(kBank % 4 == 0, "the bank goes in fours");
    static const BankStepFn bankStep = PickBankStep();
    bankBestPower = bankStep(double(x), phasors_->re[oscIndex_], phasors_->im[oscIndex_], bankRe_, bankIm_,
                             bankInRe_[delayIndex_], bankInIm_[delayIndex_], power, kBank);
  }
  if (nonZero_ == 0) {
    // A window of digital silence: the running sums start again from exactly zero.
    // Added and taken away again, the tones before it leave rounding behind, and
    // the word decoders would read a word into those crumbs (a quiet line's silence
    // after a frame then passed for one more word of it).
    if (!silent) {
      std::memset(bankRe_, 0, sizeof bankRe_);
      std::memset(bankIm_, 0, sizeof bankIm_);
    }
    std::memset(power, 0, kBank * sizeof *power);
    bankBestPower = 0.0;
  }
  // The strongest level is the root of the strongest square.
  const float bankBest = static_cast<float>(std::sqrt(bankBestPower));
  oscIndex_ = (oscIndex_ + 1) & 255;
  delayIndex_ = (delayIndex_ + 1) & 63;
  float dx = x - old;
  float mag[28];
  // Each bin's displayed level follows a rise at once and a fall slowly.
  auto follow = [this](int k, float level) {
    const float t = toneLevels_[k].load(std::memory_order_relaxed);
    toneLevels_[k].store(level > t ? level : 0.999f * t + 0.001f * level, std::memory_order_relaxed);
  };
  if (dftZero_ && dx == 0.0f) {
    // Nothing has entered the DFT since it was cleared: each bin turns zero round.
    for (int k = 0; k <= 27; ++k) mag[k] = 0.0f;
    for (int k = 1; k <= 27; ++k) follow(k, 0.0f);
  } else {
    dftZero_ = false;
    for (int k = 1; k <= 27; ++k) {
      float h = dx + re_[k];
      float r = h * cosT_[k] - im_[k] * sinT_[k];
      float m = h * sinT_[k] + im_[k] * cosT_[k];
      re_[k] = r;
      im_[k] = m;
      mag[k] = std::sqrt(r * r + m * m);
      follow(k, mag[k]);
    }
  }
  float best = 0.0f, sum = 0.0f;
  int bin = 0;
  for (int b = 6; b <= 22; b += 2) {
    sum += mag[b];
    if (mag[b] > best) {
      best = mag[b];
      bin = b;
    }
  }
  blockIn_ += sum;
  blockOut_ += mag[4] + mag[24];
  phaseBest_[sampleCounter_] = best;
  phaseSum_[sampleCounter_] = sum;
  float p = levelRing_[head_];
  levelRing_[head_] = 0.98f * p + 0.02f * best;
  // The symbol timing follows the strongest tone of the whole bank, so that a signal
  // off frequency (between the DFT's bins, whose levels then hardly change with the
  // timing) is tracked as well as one on it.
  timingRing_[head_] = 0.98f * timingRing_[head_] + 0.02f * bankBest;
  tribitRing_[head_] = static_cast<uint8_t>(Fsk8_BinTribit(bin));
  head_ = (head_ + 1) & 63;
  if (sampleCounter_ == 0) SymbolTick();
  sampleCounter_ = (sampleCounter_ + 1) & 63;
  return sum;
}

void Fsk8Demodulator::SymbolTick() {
  int sp = symbolPhase_.load(std::memory_order_relaxed);
  float early = 0.0f, late = 0.0f;
  for (int i = 0; i < 32; ++i) early += timingRing_[(head_ + sp + i) & 63];
  for (int i = 32; i < 64; ++i) late += timingRing_[(head_ + sp + i) & 63];
  timingVote_ += early < late ? 1 : -1;
  if (timingVote_ > 16) {
    timingVote_ = 0;
    pendingAdjust_ = 1;
  } else if (timingVote_ < -16) {
    timingVote_ = 0;
    pendingAdjust_ = -1;
  }
  for (int i = 0; i < 64; ++i)
    levelSnapshot_[i].store(levelRing_[(head_ + i) & 63], std::memory_order_relaxed);

  if (hooks_.onSymbol) hooks_.onSymbol(hooks_.ctx);

  int j = 0;
  float bestLevel = 0.0f;
  for (int i = 0; i < 64; ++i) {
    if (phaseBest_[i] > bestLevel) {
      bestLevel = phaseBest_[i];
      j = i;
    }
  }
  float d = phaseSum_[j] - phaseBest_[j];
  sinadRing_[sinadIndex_] = d > 0.0f ? phaseSum_[j] / d : 0.0f;
  sinadIndex_ = (sinadIndex_ + 1) % kFskSinadWords;

  if (++idleSymbols_ > 450000 && !wordSync_.load(std::memory_order_relaxed)) DoClearDft();
}

// ---- the station's instance ----

namespace {

// Atomic: tests install the layer while an earlier audio thread may be ending.
std::atomic<void (*)()> g_onSymbol{nullptr};
std::atomic<bool (*)()> g_anySyncSeen{nullptr};

void OnSymbolHook(void *) {
  if (void (*f)() = g_onSymbol.load(std::memory_order_relaxed)) f();
}
void OnLevelsHook(void *, const float *sums, int count) { FskDemod_AddLevelSamples(sums, count); }
void OnBlockHook(void *, float *samples, int count) { VoiceDet_ProcessBlock(samples, count); }

void Wire(Fsk8Demodulator &demod) {
  Fsk8Demodulator::Hooks h;
  h.onSymbol = OnSymbolHook;
  h.onLevels = OnLevelsHook;
  h.onBlockEnd = OnBlockHook;
  demod.SetHooks(h);
}

Fsk8Demodulator &Station() {
  static Fsk8Demodulator demod;
  static bool wired = [] {
    Wire(demod);
    return true;
  }();
  (void)wired;
  return demod;
}

}  // namespace

void FskDemod_SetWordLayer(const FskWordLayer *layer) {
  g_onSymbol.store(layer != nullptr ? layer->onSymbol : nullptr);
  g_anySyncSeen.store(layer != nullptr ? layer->anySyncSeen : nullptr);
}

Fsk8Demodulator &FskDemod_Instance() { return Station(); }
void FskDemod_ResetForTest() {
  Fsk8Demodulator &demod = Station();
  demod.~Fsk8Demodulator();
  new (&demod) Fsk8Demodulator();
  Wire(demod);
}
void FskDemod_Init() {
  Station().InitDft();
  VoiceDet_Init();
  Station().ResetTiming();
}
void FskDemod_InitDft() { Station().InitDft(); }
void FskDemod_ClearDft() { Station().ClearDft(); }
void FskDemod_ClearToneLevels() { Station().ClearToneLevels(); }
void FskDemod_ClearState() { Station().ClearState(); }
void FskDemod_ResetTiming() { Station().ResetTiming(); }
void FskDemod_SetWordSync() { Station().SetWordSync(); }
void FskDemod_ClearWordSync() { Station().ClearWordSync(); }
int FskDemod_HasWordSync() { return Station().HasWordSync() ? 1 : 0; }
void FskDemod_SetSymbolPhase(int phase) { Station().SetSymbolPhase(phase); }
int FskDemod_GetSymbolPhase() { return Station().GetSymbolPhase(); }
void FskDemod_GetSymbolAtPhase(int pos, int *tribit, float *level) {
  Station().GetSymbolAtPhase(pos, tribit, level);
}
void FskDemod_GetToneLevelsAtPhase(int pos, FskToneLevels *out) { Station().GetToneLevelsAtPhase(pos, out); }
void FskDemod_GetToneLevelsAgo(int samplesAgo, FskToneLevels *out) {
  Station().GetToneLevelsAgo(samplesAgo, out);
}
const std::atomic<float> *FskDemod_GetPhaseLevels() { return Station().PhaseLevels(); }
const std::atomic<float> *FskDemod_GetToneLevels() { return Station().ToneLevels(); }
double FskDemod_GetSinadRatio() { return Station().SinadRatio(); }
bool FskDemod_IsBusy() { return Station().IsBusy(); }

int FskDemod_GetActivity() {
  if (FskDemod_HasWordSync()) return 3;
  bool (*anySync)() = g_anySyncSeen.load(std::memory_order_relaxed);
  if (anySync != nullptr && anySync()) return 2;
  if (FskDemod_IsBusy()) return 1;
  return 0;
}

void FskDemod_Demodulate(const int16_t *samples, int count) { Station().Demodulate(samples, count); }

void FskDemod_ProcessBlock(const int16_t *samples, int count) {
  Recorder_Write(samples, count);
  FskDemod_Demodulate(samples, count);
  Timer_ScanCountdownTick();
}
