// Symbols per second through the four receive word decoders, out of word
// sync (all four decode every symbol) and in sync (one decoder, one decode
// per 49 symbols), fed by a scripted demodulator.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "ale/word/ale_word.h"
#include "ale/word/soft_word.h"
#include "ale/word/word_decoder.h"
#include "core/db/db.h"
#include "station/ale_context.h"

namespace {

std::vector<uint8_t> g_symbols;
size_t g_next = 0;
int g_sync = 0;
bool g_acceptAll = false;

void GetSymbol(int, int *t, float *l) {
  *t = g_symbols[g_next];
  *l = 1.0f;
}
int HasSync() { return g_sync; }
void SetSync() { g_sync = 1; }
void ClearSync() { g_sync = 0; }
void SetPhase(int) {}
double Sinad() { return 10.0; }
int Accept(uint32_t) { return g_acceptAll ? 1 : 0; }
void OnEvent(int) {}
int No() { return 0; }

void RxTime(TodRecord *t) { *t = TodRecord{}; }
uint32_t AsRead(uint32_t w) { return w; }

const AleRxPort kPort = {GetSymbol, HasSync, SetSync, ClearSync, SetPhase, Sinad, Accept,
                         OnEvent,   No,      No,      RxTime,    nullptr,  AsRead,  // no protection search step
                         nullptr,   nullptr};

void Prepare(int words) {
  g_symbols.clear();
  uint8_t s[kAleBlockSymbols];
  for (int i = 0; i < words; ++i) {
    AleWord_EncodeSymbols(0x506143u + uint32_t(i), s);
    g_symbols.insert(g_symbols.end(), s, s + kAleBlockSymbols);
  }
}

void Drain() {
  AleEventRecord ev;
  while (AleEvent_Pop(&ev)) {
  }
}

void BM_DecodersSearching(benchmark::State &state) {
  AleEngine engine(Station_AleContext());  // the receiving station's, fresh
  AleEngine::Scope scope(engine);
  Db_ResetForTest();
  Db_SetDefaults();
  AleModem_SetRxPort(&kPort);
  AleModem_Init(nullptr);
  Prepare(64);
  g_acceptAll = false;  // never syncs: four full decodes per symbol
  g_sync = 0;
  for (auto _ : state) {
    g_next = (g_next + 1) % g_symbols.size();
    AleModem_OnSymbol();
  }
  state.SetItemsProcessed(state.iterations());
  AleModem_SetRxPort(nullptr);
}
BENCHMARK(BM_DecodersSearching);

void BM_DecoderInSync(benchmark::State &state) {
  AleEngine engine(Station_AleContext());  // the receiving station's, fresh
  AleEngine::Scope scope(engine);
  Db_ResetForTest();
  Db_SetDefaults();
  AleModem_SetRxPort(&kPort);
  AleModem_Init(nullptr);
  Prepare(64);
  g_acceptAll = true;
  g_sync = 0;
  int n = 0;
  for (auto _ : state) {
    g_next = (g_next + 1) % g_symbols.size();
    AleModem_OnSymbol();
    if (++n == 49 * 16) {
      n = 0;
      Drain();
    }
  }
  state.SetItemsProcessed(state.iterations());
  AleModem_SetRxPort(nullptr);
}
BENCHMARK(BM_DecoderInSync);

void BM_EncodeWord(benchmark::State &state) {
  uint8_t s[kAleBlockSymbols];
  uint32_t w = 0x506143;
  for (auto _ : state) {
    AleWord_EncodeSymbols(w++ & 0xFFFFFF, s);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodeWord);

// One word from tone levels (what each decoder does every symbol out of sync, four
// decoders at 125 symbols a second): a word at about -9 dB in 3 kHz, one at about
// -2 dB, and noise alone.
void SoftDecodeTones(benchmark::State &state, float amplitude) {
  std::mt19937 rng(5);
  std::normal_distribution<float> n(0.0f, 0.7071f);
  std::vector<float> levels(16 * kAleBlockSymbols * 8);
  for (int w = 0; w < 16; ++w) {
    uint8_t sym[kAleBlockSymbols];
    AleWord_EncodeSymbols(rng() & 0xFFFFFF, sym);
    for (int s = 0; s < kAleBlockSymbols; ++s)
      for (int t = 0; t < 8; ++t) {
        const float re = (t == sym[s] ? amplitude : 0.0f) + n(rng), im = n(rng);
        levels[(w * kAleBlockSymbols + s) * 8 + t] = std::sqrt(re * re + im * im);
      }
  }
  int w = 0;
  for (auto _ : state) {
    const auto *level = reinterpret_cast<const float (*)[8]>(&levels[size_t(w) * kAleBlockSymbols * 8]);
    benchmark::DoNotOptimize(SoftWord_DecodeTones(level));
    w = (w + 1) % 16;
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_SoftDecodeTonesWord(benchmark::State &state) { SoftDecodeTones(state, 1.74f); }
void BM_SoftDecodeTonesStrongWord(benchmark::State &state) { SoftDecodeTones(state, 3.9f); }
void BM_SoftDecodeTonesNoise(benchmark::State &state) { SoftDecodeTones(state, 0.0f); }
BENCHMARK(BM_SoftDecodeTonesWord);
BENCHMARK(BM_SoftDecodeTonesStrongWord);
BENCHMARK(BM_SoftDecodeTonesNoise);

}  // namespace
