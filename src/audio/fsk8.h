#pragma once
// The 8-FSK ALE modem below the word layer: the transmit tone table and the receive
// demodulator (64-point sliding DFT at 8000 Hz, one symbol = 64 samples = 8 ms).
#include <atomic>
#include <cstdint>

constexpr int kFskToneSamples = 384;      // one symbol at 48000 Hz
constexpr int kFskToneRows = 10;          // tribits 0..7, tune (8), none (9)
constexpr int kFskSymbolTune = 8;
constexpr int kFskSymbolNone = 9;
constexpr int kFskSymbolBurst = 16;
constexpr int kFskBlockSamples = 210;     // 26.25 ms at 8000 Hz
constexpr int kFskSymbolSamples = 64;
constexpr int kFskSinadWords = 147;

// Tone frequency of tribit 0..7 in Hz (the tune symbol plays tribit 0's tone).
int Fsk8_ToneHz(int symbol);
// Fills 10 rows of 384 samples; row s starts at 384 * s.
void Fsk8_BuildToneTable(int16_t *dst);
// The station's table, built by Audio_BuildToneTable at sound-card open.
void Audio_BuildToneTable();
const int16_t *Audio_ToneTable();
// Tribit decided for DFT bin k (bins 6, 8 .. 22); 8 for "no bin".
int Fsk8_BinTribit(int bin);

class Fsk8Demodulator {
 public:
  // What the demodulator calls while it runs; any may be null.
  struct Hooks {
    void (*onSymbol)(void *ctx) = nullptr;               // once per symbol tick
    void (*onLevelSample)(void *ctx, float sum) = nullptr;  // nine-bin sum, every sample
    void (*onBlockEnd)(void *ctx, float *samples, int count) = nullptr;
    void *ctx = nullptr;
  };

  Fsk8Demodulator();
  void SetHooks(const Hooks &h) { hooks_ = h; }

  void Init();          // InitDft + ResetTiming
  void InitDft();       // twiddles, then ClearDft
  // The clears may be asked from any thread; the audio thread applies them before its
  // next sample, so the DFT is never torn.
  void ClearDft();
  void ClearState();    // ClearDft and the level history
  void ClearToneLevels();
  void ResetTiming();

  void SetWordSync() { wordSync_.store(true); }
  void ClearWordSync();
  bool HasWordSync() const { return wordSync_.load(); }
  void SetSymbolPhase(int p) { symbolPhase_.store(p & 63); }
  int GetSymbolPhase() const { return symbolPhase_.load(); }
  void GetSymbolAtPhase(int pos, int *tribit, float *level) const;
  const std::atomic<float> *PhaseLevels() const { return levelSnapshot_; }
  const std::atomic<float> *ToneLevels() const { return toneLevels_; }
  float SinadRatio() const;
  bool IsBusy();  // reads and clears the busy sums

  // One block of 16-bit samples at 8000 Hz (normally 210).
  void Demodulate(const int16_t *samples, int count);

  // For tests and the tuning display.
  int PendingAdjust() const { return pendingAdjust_; }
  int TimingVote() const { return timingVote_; }
  int SampleCounter() const { return sampleCounter_; }
  unsigned IdleSymbols() const { return idleSymbols_; }
  void SetIdleSymbolsForTest(unsigned n) { idleSymbols_ = n; }
  void SetPendingAdjustForTest(int a) { pendingAdjust_ = a; }
  void SetTimingVoteForTest(int v) { timingVote_ = v; }
  int SamplesLastBlock() const { return lastBlockCount_; }

 private:
  enum : unsigned { kReqDft = 1, kReqHistory = 2 };
  void ApplyRequests();
  void DoClearDft();
  void Step(float x);
  void SymbolTick();

  Hooks hooks_;
  float delayLine_[64];
  int delayIndex_ = 0;
  float re_[32], im_[32];
  float cosT_[32], sinT_[32];
  int sampleCounter_ = 0;
  float phaseBest_[64], phaseSum_[64];
  float levelRing_[64];  // history in ring order: entry i is ring[(head_ + i) & 63]
  uint8_t tribitRing_[64];
  int head_ = 0;
  std::atomic<float> levelSnapshot_[64];
  std::atomic<float> toneLevels_[32];
  std::atomic<int> symbolPhase_{0};
  int timingVote_ = 0;
  int pendingAdjust_ = 0;
  std::atomic<float> inBand_{0.0f}, outBand_{0.0f};
  float sinadRing_[kFskSinadWords];
  int sinadIndex_ = 0;
  unsigned idleSymbols_ = 0;
  std::atomic<bool> wordSync_{false};
  std::atomic<unsigned> requests_{0};
  float block_[kFskBlockSamples + 2];
  int lastBlockCount_ = 0;
  float blockIn_ = 0.0f, blockOut_ = 0.0f;
};

// The word layer above the station's demodulator (station/wiring.cpp installs
// it): called on the audio thread once per symbol, and asked whether any word
// decoder has seen a redundancy pattern. Null members: nothing is decoded.
struct FskWordLayer {
  void (*onSymbol)() = nullptr;
  bool (*anySyncSeen)() = nullptr;
};
// Copies *layer (null: none). Set before the audio thread runs.
void FskDemod_SetWordLayer(const FskWordLayer *layer);

// The station's one demodulator, wired to the word layer, the channel level
// measurement and the voice detector.
Fsk8Demodulator &FskDemod_Instance();
void FskDemod_Init();
void FskDemod_InitDft();
void FskDemod_ClearDft();
void FskDemod_ClearToneLevels();
void FskDemod_ClearState();
void FskDemod_ResetTiming();
void FskDemod_SetWordSync();
void FskDemod_ClearWordSync();
int FskDemod_HasWordSync();
void FskDemod_SetSymbolPhase(int phase);
int FskDemod_GetSymbolPhase();
void FskDemod_GetSymbolAtPhase(int pos, int *tribit, float *level);
const std::atomic<float> *FskDemod_GetPhaseLevels();
const std::atomic<float> *FskDemod_GetToneLevels();
double FskDemod_GetSinadRatio();
bool FskDemod_IsBusy();
// 3 word sync, 2 a redundancy pattern seen, 1 busy, 0 quiet.
int FskDemod_GetActivity();
void FskDemod_Demodulate(const int16_t *samples, int count);
// One 210-sample receive block: recorder, demodulator, scan countdown.
void FskDemod_ProcessBlock(const int16_t *samples, int count);
