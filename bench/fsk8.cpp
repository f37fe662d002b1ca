// Cost of the 8-FSK receiver: items are seconds of 8000 Hz audio, so the rate shown
// is seconds of audio per CPU second.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "audio/fsk8.h"
#include "station/ale_context.h"

namespace {

// One second of random ALE symbols at 8000 Hz (every 6th sample of the tone table).
std::vector<int16_t> OneSecondOfTones() {
  std::vector<int16_t> table(kFskToneRows * kFskToneSamples);
  Fsk8_BuildToneTable(table.data());
  std::mt19937 rng(1);
  std::vector<int16_t> out;
  for (int s = 0; s < 125; ++s) {
    int sym = static_cast<int>(rng() % 8);
    for (int i = 0; i < kFskToneSamples; i += 6) out.push_back(table[sym * kFskToneSamples + i]);
  }
  out.resize(8190);  // 39 whole blocks of 210
  return out;
}

void RunSecond(Fsk8Demodulator &d, const std::vector<int16_t> &x) {
  for (size_t i = 0; i < x.size(); i += kFskBlockSamples) d.Demodulate(&x[i], kFskBlockSamples);
}

void BM_DemodulatorAlone(benchmark::State &state) {
  auto x = OneSecondOfTones();
  Fsk8Demodulator d;
  for (auto _ : state) RunSecond(d, x);
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(x.size()) / 8000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DemodulatorAlone);

// The station's demodulator with the four word decoders searching for sync at every
// symbol (the costly state: out of sync they all decode every 8 ms).
void BM_DemodulatorAndWordDecoders(benchmark::State &state) {
  auto x = OneSecondOfTones();
  AleEngine engine(Station_AleContext());  // the receiving station's, fresh
  AleEngine::Scope scope(engine);
  AleModem_Init(nullptr);
  Fsk8Demodulator &d = FskDemod_Instance();
  for (auto _ : state) {
    RunSecond(d, x);
    AleEventRecord ev;
    while (AleEvent_Pop(&ev)) {
    }
  }
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(x.size()) / 8000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DemodulatorAndWordDecoders);

}  // namespace
