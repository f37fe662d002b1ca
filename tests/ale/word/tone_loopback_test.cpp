// Words through the transmit queue, as 8-FSK tones at 8000 Hz, through the
// station's demodulator and back out of the word decoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "../fresh_engine.h"
#include "ale/frame/aqc_rx.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "audio/fsk8.h"
#include "core/db/db.h"
#include "core/events.h"

namespace {

bool Basic(int c) { return (c >= '0' && c <= '9') || (c >= '?' && c <= 'Z'); }
int Acceptable(uint32_t w) { return Basic((w >> 14) & 0x7F) && Basic((w >> 7) & 0x7F) && Basic(w & 0x7F); }
std::vector<int> g_events;
void OnCallEvent(int e) { g_events.push_back(e); }
int No() { return 0; }

void RxTime(TodRecord *t) { *t = TodRecord{}; }
uint32_t AsRead(uint32_t w) { return w; }

void ToneLevels(int position, float (*levels)[8]) {
  FskToneLevels t;
  FskDemod_GetToneLevelsAtPhase(position, &t);
  std::memcpy(levels, t.level, sizeof t.level);
}
void ToneLevelsAgo(int samplesAgo, float (*levels)[8]) {
  FskToneLevels t;
  FskDemod_GetToneLevelsAgo(samplesAgo, &t);
  std::memcpy(levels, t.level, sizeof t.level);
}

const AleRxPort kPort = {FskDemod_GetSymbolAtPhase, FskDemod_HasWordSync, FskDemod_SetWordSync,
                         FskDemod_ClearWordSync,    FskDemod_SetSymbolPhase, FskDemod_GetSinadRatio,
                         Acceptable,                OnCallEvent,             No,
                         No,                        RxTime,                  nullptr,
                         AsRead,                    nullptr,                 nullptr};
// The station's own: soft decisions from the tone levels, sync refined in the history.
const AleRxPort kSoftPort = {FskDemod_GetSymbolAtPhase, FskDemod_HasWordSync, FskDemod_SetWordSync,
                             FskDemod_ClearWordSync,    FskDemod_SetSymbolPhase, FskDemod_GetSinadRatio,
                             Acceptable,                OnCallEvent,             No,
                             No,                        RxTime,                  nullptr,
                             AsRead,                    ToneLevels,              ToneLevelsAgo};

// 64 samples of one symbol at 8000 Hz, amplitude one half.
void AppendSymbol(int sym, std::vector<int16_t> *pcm) {
  for (int n = 0; n < 64; ++n) {
    double v = 0;
    if (sym <= 8) v = 0.5 * std::cos(2 * M_PI * Fsk8_ToneHz(sym & 7) * n / 8000.0);
    pcm->push_back(int16_t(std::lround(v * 32767)));
  }
}

class ToneLoopback : public ::testing::TestWithParam<std::tuple<int, bool>> {
 protected:
  aletest::FreshEngine ale_;  // the engine under test and the station modules, fresh per test
  void SetUp() override {
    g_events.clear();
    AleModem_SetRxPort(std::get<1>(GetParam()) ? &kSoftPort : &kPort);
    // The demodulator feeds the word layer, as the station wires it.
    const FskWordLayer words{AleModem_OnSymbol, AleModem_AnySyncSeen};
    FskDemod_SetWordLayer(&words);
    FskDemod_InitDft();
    FskDemod_ResetTiming();
    FskDemod_ClearState();
    AleModem_Init(nullptr);
  }
  void TearDown() override {
    FskDemod_SetWordLayer(nullptr);
    AleModem_SetRxPort(nullptr);
    AleModem_Init(nullptr);
    FskDemod_ClearWordSync();
  }
};

}  // namespace

TEST_P(ToneLoopback, WordsComeBackWhole) {
  const uint32_t frame[] = {0x506143, 0x506143, 0x1122C6, 0xB62CDA};  // TO ABC x2, DATA DEF, TIS XYZ
  for (uint32_t w : frame) ASSERT_EQ(AleTx_SendWord(w), 0);
  std::vector<int16_t> pcm(std::get<0>(GetParam()), 0);  // lead-in shifts the symbols against the grid
  for (int i = 0; i < 20; ++i) AppendSymbol(SYMBOL_NONE, &pcm);
  for (;;) {
    uint8_t s = AleModem_NextTxSymbol();
    if (s == SYMBOL_NONE && AleModem_GetTxState() == ALE_TX_IDLE) break;
    AppendSymbol(s, &pcm);
  }
  for (int i = 0; i < 60; ++i) AppendSymbol(SYMBOL_NONE, &pcm);
  for (size_t i = 0; i + kFskBlockSamples <= pcm.size(); i += kFskBlockSamples)
    FskDemod_Demodulate(pcm.data() + i, kFskBlockSamples);

  std::vector<AleWordRecord> got;
  AleEventRecord ev;
  while (AleEvent_Pop(&ev))
    if (ev.id == EV_ALE_WORD) got.push_back(ev.word);
  ASSERT_GE(got.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].word, frame[i]) << i;
    // Refined to the sample, the soft path reads every copy alike.
    if (std::get<1>(GetParam())) {
      EXPECT_EQ(got[i].voteErrors, 0) << i;
    }
    EXPECT_EQ(got[i].golayErrors, 0) << i;
    EXPECT_EQ(got[i].bad, 0u) << i;
  }
  int begins = 0;
  for (int e : g_events) begins += (e == EV_RX_FRAME_BEGIN);
  EXPECT_EQ(begins, 1);
}

INSTANTIATE_TEST_SUITE_P(Offsets, ToneLoopback,
                         ::testing::Combine(::testing::Values(0, 5, 8, 16, 27, 32, 41, 48, 56, 63),
                                            ::testing::Bool()));

namespace {

// Tone symbols of on-air bits, three to a symbol, the first the most significant.
void AppendBits(const std::vector<uint8_t> &bits, std::vector<int16_t> *pcm) {
  for (size_t j = 0; j + 2 < bits.size(); j += 3) AppendSymbol(4 * bits[j] + 2 * bits[j + 1] + bits[j + 2], pcm);
}

// Bits 0101...: any two copies 49 bits apart disagree in every bit.
std::vector<uint8_t> Alternating(int n) {
  std::vector<uint8_t> bits(n);
  for (int i = 0; i < n; ++i) bits[i] = uint8_t(i % 2);
  return bits;
}

void Demodulate(const std::vector<int16_t> &pcm, size_t from, size_t to) {
  for (size_t i = from; i + kFskBlockSamples <= to && i + kFskBlockSamples <= pcm.size(); i += kFskBlockSamples)
    FskDemod_Demodulate(pcm.data() + i, kFskBlockSamples);
}

class ScanStopRule : public ToneLoopback {};
class ScanStopOnNoise : public ToneLoopback {};

}  // namespace

// The scanning station's stop test: ten bits of a word's copy repeated 49 bits later
// pass on noise about once a second. Read with tone levels, only a word read whole
// counts, and the pattern holds the dwell until its word has been read; read from
// tribits alone, the pattern counts as it did.
TEST_P(ScanStopRule, RepeatedBitsAloneAreNoReadingWithToneLevels) {
  const bool soft = std::get<1>(GetParam());
  // 60 symbols of alternating bits, then 49 more whose last ten bits repeat the ten
  // 49 bits before them (one bit doubled: every word read still has 48 vote errors).
  std::vector<uint8_t> bits = Alternating(180 + kAleWordBits);
  const int mark = 180 + 137;
  for (int k = 0; k < 10; ++k) bits[mark + k] = bits[mark - 49 + k];
  for (int i = mark + 10; i < static_cast<int>(bits.size()); ++i) bits[i] = uint8_t(1 - bits[i - 1]);
  std::vector<uint8_t> after = Alternating(3 * 80);
  if (bits.back() == 0) after = std::vector<uint8_t>(after.rbegin(), after.rend());
  std::vector<int16_t> pcm(std::get<0>(GetParam()), 0);
  for (int i = 0; i < 20; ++i) AppendSymbol(SYMBOL_NONE, &pcm);
  const size_t lead = pcm.size();
  AppendBits(bits, &pcm);
  AppendBits(after, &pcm);
  auto block = [](size_t samples) { return samples / kFskBlockSamples * kFskBlockSamples; };
  const size_t filled = block(lead + 50 * 64);       // alternating bits all through the register
  const size_t beforeMark = block(lead + 100 * 64);  // the pattern is at symbol 105
  const size_t markEnd = block(lead + size_t(mark + 10) / 3 * 64) + 2 * kFskBlockSamples;

  Demodulate(pcm, 0, filled);
  (void)AleModem_AnySyncSeen();  // the silence ahead repeats itself
  Demodulate(pcm, filled, beforeMark);
  EXPECT_FALSE(AleModem_AnySyncSeen());
  EXPECT_EQ(AleModem_WordPendingMs(), 0);
  Demodulate(pcm, beforeMark, markEnd);
  EXPECT_EQ(AleModem_AnySyncSeen(), !soft);
  if (soft) {
    // The pattern's word is complete within 30 symbols, then one sync window more.
    EXPECT_GT(AleModem_WordPendingMs(), 0);
    EXPECT_LE(AleModem_WordPendingMs(), 33 * 8);
  } else {
    EXPECT_EQ(AleModem_WordPendingMs(), 0);
  }
  Demodulate(pcm, markEnd, pcm.size());
  if (soft) {
    EXPECT_FALSE(AleModem_AnySyncSeen());  // no word was read
  }
  EXPECT_EQ(AleModem_WordPendingMs(), 0);
  for (int e : g_events) EXPECT_NE(e, EV_RX_FRAME_BEGIN);
}

// A word sent whole is a reading either way, and is seen before its hold would run out.
TEST_P(ScanStopRule, AWordIsAReading) {
  for (uint32_t w : {0x506143u, 0x506143u}) ASSERT_EQ(AleTx_SendWord(w), 0);  // TO ABC x2
  std::vector<int16_t> pcm(std::get<0>(GetParam()), 0);
  for (int i = 0; i < 20; ++i) AppendSymbol(SYMBOL_NONE, &pcm);
  for (;;) {
    uint8_t s = AleModem_NextTxSymbol();
    if (s == SYMBOL_NONE && AleModem_GetTxState() == ALE_TX_IDLE) break;
    AppendSymbol(s, &pcm);
  }
  for (int i = 0; i < 10; ++i) AppendSymbol(SYMBOL_NONE, &pcm);
  Demodulate(pcm, 0, pcm.size());
  EXPECT_TRUE(AleModem_AnySyncSeen());
  int begins = 0;
  for (int e : g_events) begins += (e == EV_RX_FRAME_BEGIN);
  EXPECT_EQ(begins, 1);
}

// A minute of white noise read with tone levels, looked at as a scanning station does at
// the end of each 500 ms dwell: at most one dwell finds a reading that stops it (the
// decoder finds the word that fits noise best, so a loose fit would stop it every few
// seconds), and no frame begins.
TEST_P(ScanStopOnNoise, AMinuteOfNoiseStopsTheScanAtMostOnce) {
  std::mt19937 rng(4711);
  std::normal_distribution<double> noise(0.0, 0.15 * 32767);
  std::vector<int16_t> pcm(60 * 8000);
  for (int16_t &v : pcm) v = int16_t(std::lround(std::max(-32767.0, std::min(32767.0, noise(rng)))));
  const size_t dwell = 19 * kFskBlockSamples;  // 499 ms
  int stops = 0, dwells = 0;
  for (size_t at = 0; at + dwell <= pcm.size(); at += dwell, ++dwells) {
    Demodulate(pcm, at, at + dwell);
    if (AleModem_AnySyncSeen() && at > 0) ++stops;
  }
  EXPECT_GE(dwells, 119);
  EXPECT_LE(stops, 1) << "of " << dwells << " dwells";
  for (int e : g_events) EXPECT_NE(e, EV_RX_FRAME_BEGIN);
}

INSTANTIATE_TEST_SUITE_P(ToneLevels, ScanStopOnNoise, ::testing::Combine(::testing::Values(0), ::testing::Values(true)));

INSTANTIATE_TEST_SUITE_P(Decisions, ScanStopRule,
                         ::testing::Combine(::testing::Values(0, 27), ::testing::Bool()));

namespace {

// One symbol of the word's tone with another tone beside it at `rival` times its
// amplitude (a rival louder than the word's own tone makes a weak symbol).
void AppendWithRival(int sym, int other, double rival, std::vector<int16_t> *pcm) {
  for (int n = 0; n < 64; ++n) {
    const double v = 0.3 * std::cos(2 * M_PI * Fsk8_ToneHz(sym & 7) * n / 8000.0) +
                     0.3 * rival * std::cos(2 * M_PI * Fsk8_ToneHz(other & 7) * n / 8000.0);
    pcm->push_back(int16_t(std::lround(v * 32767)));
  }
}

// Symbols of a frame whose first word has a louder rival tone in `weak` of its first
// symbols (every other one), after `lead` samples of silence.
std::vector<int16_t> FrameWithWeakFirstWord(const std::vector<uint32_t> &words, int weak, double rival, int lead = 0) {
  std::vector<int16_t> pcm(lead, 0);
  for (int i = 0; i < 20; ++i) AppendSymbol(SYMBOL_NONE, &pcm);
  for (size_t w = 0; w < words.size(); ++w) {
    uint8_t sym[kAleBlockSymbols];
    AleWord_EncodeSymbols(words[w], sym);
    for (int s = 0; s < kAleBlockSymbols; ++s) {
      if (w == 0 && s % 2 == 0 && s / 2 < weak) AppendWithRival(sym[s], sym[s] ^ 5, rival, &pcm);
      else AppendWithRival(sym[s], 0, 0.0, &pcm);
    }
  }
  for (int i = 0; i < 60; ++i) AppendSymbol(SYMBOL_NONE, &pcm);
  return pcm;
}

class KnownFirstWord : public ToneLoopback {};

}  // namespace

// Out of word sync a frame's first word, read weaker than word sync asks of a first
// word but as well as a frame's words must be read, begins the frame when it is a
// word the station knows (its own address called): otherwise the frame begins only on
// its next word.
TEST_P(KnownFirstWord, AKnownWordBeginsTheFrameAsReadilyAsAFramesLaterWords) {
  const uint32_t toAbc = 0x506143, tisXyz = 0xB62CDA;
  struct Case {
    bool known;
    int weak;
    double rival;
    std::vector<uint32_t> good;  // the good words read, in order
  } cases[] = {
      {true, 12, 1.8, {toAbc, toAbc, tisXyz}},
      {false, 12, 1.8, {toAbc, tisXyz}},
      {true, 0, 0.0, {toAbc, toAbc, tisXyz}},  // read clean: the same either way
      {false, 0, 0.0, {toAbc, toAbc, tisXyz}},
      {true, 18, 1.8, {toAbc, tisXyz}},  // too weak for a frame's word
  };
  // At several timings against the demodulator's symbol grid.
  for (const Case &c : cases)
    for (int lead : {0, 27, 63}) {
      SCOPED_TRACE(std::to_string(c.known) + " " + std::to_string(c.weak) + " lead " + std::to_string(lead));
      // The demodulator as a station starts it, whatever the tests before left.
      AleModem_Init(nullptr);
      FskDemod_InitDft();
      FskDemod_ClearDft();
      FskDemod_ClearToneLevels();
      FskDemod_ResetTiming();
      FskDemod_ClearState();
      FskDemod_ClearWordSync();
      FskDemod_SetSymbolPhase(0);
      g_events.clear();
      AleModem_SetKnownWords(c.known ? &toAbc : nullptr, c.known ? 1 : 0);
      const std::vector<int16_t> pcm = FrameWithWeakFirstWord({toAbc, toAbc, tisXyz}, c.weak, c.rival, lead);
      Demodulate(pcm, 0, pcm.size());
      std::vector<uint32_t> good;
      AleEventRecord ev;
      // Up to the terminator: no parser ends the frame here, so what the decoders
      // make of the silence after it is no part of the case.
      while (AleEvent_Pop(&ev))
        if (ev.id == EV_ALE_WORD && !ev.word.bad && (good.empty() || good.back() != tisXyz))
          good.push_back(ev.word.word);
      EXPECT_EQ(good, c.good);
    }
}

INSTANTIATE_TEST_SUITE_P(Soft, KnownFirstWord, ::testing::Combine(::testing::Values(0), ::testing::Values(true)));

