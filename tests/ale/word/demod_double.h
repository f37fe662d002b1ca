// Test double of the 8-FSK demodulator and of the word layer's other
// neighbours: each symbol tick, every decoder position of the symbol grid
// gets a tribit and a level chosen by the test.
#pragma once
#include <cstdint>
#include <vector>

#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"

namespace demod {

struct State {
  int tribit[64] = {0};
  float level[64] = {0};
  int wordSync = 0;
  int symbolPhase = -1;
  double sinad = 12.5;
  std::vector<int> callEvents;
};

inline State g;

inline void GetSymbolAtPhase(int pos, int *t, float *l) {
  *t = g.tribit[pos & 63];
  *l = g.level[pos & 63];
}
inline int HasWordSync() { return g.wordSync; }
inline void SetWordSync() { g.wordSync = 1; }
inline void ClearWordSync() { g.wordSync = 0; }
inline void SetSymbolPhase(int p) { g.symbolPhase = p; }
inline double GetSinad() { return g.sinad; }
// Accepts words whose three characters are all of the 38-character address set.
inline bool Basic(int c) { return (c >= '0' && c <= '9') || (c >= '?' && c <= 'Z'); }
inline int Acceptable(uint32_t w) {
  return Basic((w >> 14) & 0x7F) && Basic((w >> 7) & 0x7F) && Basic(w & 0x7F);
}
inline void OnCallEvent(int e) { g.callEvents.push_back(e); }
inline int No() { return 0; }
inline void RxTime(TodRecord *t) { *t = TodRecord{}; }
inline uint32_t AsRead(uint32_t w) { return w; }

// No protection search: every word counts as read.
inline const AleRxPort kPort = {GetSymbolAtPhase, HasWordSync, SetWordSync, ClearWordSync,
                                SetSymbolPhase,   GetSinad,    Acceptable,  OnCallEvent,
                                No,               No,          RxTime,      nullptr,
                                AsRead,           nullptr,     nullptr};  // tribits only: the decoders decide hard

inline uint32_t g_rng = 12345;

inline void Install() {
  g = State();
  g_rng = 12345;
  AleModem_SetRxPort(&kPort);
  AleModem_Init(nullptr);
}

inline void Remove() { AleModem_SetRxPort(nullptr); }

// Small deterministic generator for the symbols the other phases see.
inline int RandomTribit() {
  g_rng = g_rng * 1103515245u + 12345u;
  return int((g_rng >> 16) & 7);
}

// One symbol tick: `phase` (0..3) sees `sym` at `level`, the others noise.
inline void Tick(int sym, int phase, float level = 1.0f, float noiseLevel = 0.4f) {
  for (int d = 0; d < 4; ++d) {
    int pos = 16 * d;
    if (d == phase) {
      g.tribit[pos] = sym;
      g.level[pos] = level;
    } else {
      g.tribit[pos] = RandomTribit();
      g.level[pos] = noiseLevel;
    }
  }
  AleModem_OnSymbol();
}

// One symbol tick seen alike by every decoder phase whose bit is set in
// `phases`, as by neighbouring sampling phases of a real demodulator.
inline void TickSpread(int sym, unsigned phases, float noiseLevel = 0.4f) {
  for (int d = 0; d < 4; ++d) {
    int pos = 16 * d;
    if (phases & (1u << d)) {
      g.tribit[pos] = sym;
      g.level[pos] = 1.0f - 0.1f * d;
    } else {
      g.tribit[pos] = RandomTribit();
      g.level[pos] = noiseLevel;
    }
  }
  AleModem_OnSymbol();
}

// The 147 on-air bits of a word; tests flip bits in them before sending.
inline std::vector<uint8_t> WordBits(uint32_t word) {
  std::vector<uint8_t> bits(kAleWordBits);
  AleWord_EncodeBits(word, bits.data());
  return bits;
}

inline void SendBits(const std::vector<uint8_t> &bits, int phase, float level = 1.0f) {
  for (int j = 0; j < kAleBlockSymbols; ++j)
    Tick(4 * bits[3 * j] + 2 * bits[3 * j + 1] + bits[3 * j + 2], phase, level);
}

inline void SendWord(uint32_t word, int phase, float level = 1.0f) {
  SendBits(WordBits(word), phase, level);
}

inline void SendNoise(int symbols, int phase) {
  for (int i = 0; i < symbols; ++i) Tick(RandomTribit(), phase);
}

// Bits 0101...: copies 49 bits apart always disagree, so every word read
// from this stream has 48 vote errors, whatever the alignment.
inline void SendAlternating(int symbols, int phase) {
  for (int i = 0; i < symbols; ++i) Tick(i % 2 ? 5 : 2, phase);
}

}  // namespace demod
