#pragma once
// The 8-FSK ALE modem below the word layer: the transmit tone table and the receive
// demodulator (64-point sliding DFT at 8000 Hz, one symbol = 64 samples = 8 ms).
#include <atomic>
#include <cstdint>
#include <memory>

constexpr int kFskToneSamples = 384;      // one symbol at 48000 Hz
constexpr int kFskToneRows = 10;          // tribits 0..7, tune (8), none (9)
constexpr int kFskSymbolTune = 8;
constexpr int kFskSymbolNone = 9;
constexpr int kFskSymbolBurst = 16;
constexpr int kFskBlockSamples = 210;     // 26.25 ms at 8000 Hz
constexpr int kFskSymbolSamples = 64;
constexpr int kFskSinadWords = 147;
// Frequency hypotheses of the soft-decision tone levels: 31.25 Hz apart, index
// kFskOffsets / 2 at the nominal tones, so +-156.25 Hz is covered: a radio 150 Hz off
// is within 15.6 Hz (0.22 dB of level) of one of them. Two hypotheses 250 Hz apart
// (the tone spacing) share seven of their eight tones; the word decoder picks the
// hypothesis whose strongest tones hold the most level over the word, and the eighth
// tone tells them apart.
constexpr int kFskOffsets = 11;
constexpr double kFskOffsetStepHz = 31.25;
constexpr int kFskToneHistory = 4096;  // samples of tone levels kept

// The level (magnitude over one symbol) of each tribit's tone at each frequency
// hypothesis, at one position of the symbol grid.
struct FskToneLevels {
  float level[kFskOffsets][8];  // [hypothesis][tribit value]
};

// Tone frequency of tribit 0..7 in Hz (the tune symbol plays tribit 0's tone).
int Fsk8_ToneHz(int symbol);
// Fills 10 rows of 384 samples; row s starts at 384 * s.
void Fsk8_BuildToneTable(int16_t *dst);
// The station's table, built by Audio_BuildToneTable at sound-card open.
void Audio_BuildToneTable();
const int16_t *Audio_ToneTable();
// Tribit decided for DFT bin k (bins 6, 8 .. 22); 8 for "no bin".
int Fsk8_BinTribit(int bin);

struct FskBankPhasors;

class Fsk8Demodulator {
 public:
  // What the demodulator calls while it runs; any may be null.
  struct Hooks {
    void (*onSymbol)(void *ctx) = nullptr;               // once per symbol tick
    // The nine-bin sums of a block, one per sample in order, at the block's end.
    void (*onLevels)(void *ctx, const float *sums, int count) = nullptr;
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
  void GetToneLevelsAtPhase(int pos, FskToneLevels *out) const;
  // The levels of the window that ended `samplesAgo` samples before the newest one
  // (0..kFskToneHistory - 1; older is all zero).
  void GetToneLevelsAgo(int samplesAgo, FskToneLevels *out) const;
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
  float Step(float x);  // returns the sample's nine-bin sum
  void SymbolTick();

  Hooks hooks_;
  float delayLine_[64];
  int nonZero_ = 0;  // samples of the window that are not exactly zero
  int delayIndex_ = 0;
  float re_[32], im_[32];
  bool dftZero_ = true;  // nothing but zeros has entered the DFT since it was cleared
  // Tone bank of the soft decisions: one 64-sample window per tone and hypothesis,
  // each frequency a multiple of 31.25 Hz, so that the mixing phasor repeats every
  // 256 samples and comes from a table. Window sums run on products kept for 64
  // samples, so what enters leaves exactly (no drift, in double precision).
  static constexpr int kBank = kFskOffsets * 8;
  double bankRe_[kBank], bankIm_[kBank];
  double bankInRe_[64][kBank], bankInIm_[64][kBank];
  const FskBankPhasors *phasors_;  // shared by every demodulator
  int oscIndex_ = 0;
  // The levels of every sample of the last 4096 (a little over one word and a
  // symbol): word sync reads a word again at finer timing than the grid's four. Kept
  // as the squares the levels are the roots of: the few windows read (four of every
  // 64) take their roots when read.
  std::unique_ptr<double[]> toneHist_;  // [kFskToneHistory][kBank]
  int toneNext_ = 0;  // where the next sample's levels go
  void LevelsAt(int index, FskToneLevels *out) const;
  float cosT_[32], sinT_[32];
  int sampleCounter_ = 0;
  float phaseBest_[64], phaseSum_[64];
  float levelRing_[64];  // history in ring order: entry i is ring[(head_ + i) & 63]
  float timingRing_[64];  // the same of the bank's strongest tone: the timing vote's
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
  float levelSums_[kFskBlockSamples + 2];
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
// Makes the station's demodulator new, as at program start (no audio thread running).
void FskDemod_ResetForTest();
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
void FskDemod_GetToneLevelsAtPhase(int pos, FskToneLevels *out);
void FskDemod_GetToneLevelsAgo(int samplesAgo, FskToneLevels *out);
const std::atomic<float> *FskDemod_GetPhaseLevels();
const std::atomic<float> *FskDemod_GetToneLevels();
double FskDemod_GetSinadRatio();
bool FskDemod_IsBusy();
// 3 word sync, 2 a redundancy pattern seen, 1 busy, 0 quiet.
int FskDemod_GetActivity();
void FskDemod_Demodulate(const int16_t *samples, int count);
// One 210-sample receive block: recorder, demodulator, scan countdown.
void FskDemod_ProcessBlock(const int16_t *samples, int count);
