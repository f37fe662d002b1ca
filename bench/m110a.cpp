// Receiver cost: seconds of audio decoded per second of CPU (x real time)
// and the worst single 200 ms block, per mode, on a 20 dB AWGN signal.
#include <benchmark/benchmark.h>

#include <chrono>

#include "../tests/audio/m110a/m110a_pipeline.h"

using namespace m110a_test;

namespace {
void NullByte(int) {}

std::vector<int16_t> MakeSignal(int mode) {
  Modem110A tx;
  tx.SetTxBlockSize(4000);
  tx.EnableTx();
  tx.SetTxMode(mode);
  const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
  int bytes = mi->rate * 8 / 8;  // about 8 s of data
  auto sig = TransmitAll(tx, Pattern(bytes));
  sig.insert(sig.end(), 9600, 0.0f);
  Channel ch;
  ch.snrDb = 20;
  auto rxs = ApplyChannel(sig, ch, Power(sig));
  std::vector<int16_t> pcm(rxs.size());
  for (size_t i = 0; i < rxs.size(); ++i) {
    double v = rxs[i] * 20000.0;
    pcm[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  }
  return pcm;
}

void BM_Receiver(benchmark::State &state) {
  const int mode = static_cast<int>(state.range(0));
  static std::vector<int16_t> sig[kM110ADataModes];
  if (sig[mode].empty()) sig[mode] = MakeSignal(mode);
  const auto &pcm = sig[mode];
  double worstMs = 0.0, cpu = 0.0;
  int runs = 0;
  for (auto _ : state) {
    auto rx = std::make_unique<Modem110A>();
    rx->SetRxByteCallback(NullByte);
    rx->EnableRx();
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i + 1920 <= pcm.size(); i += 1920) {
      auto b0 = std::chrono::steady_clock::now();
      rx->RxSamples(&pcm[i], 1920);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - b0).count();
      if (ms > worstMs) worstMs = ms;
    }
    cpu += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
  }
  const double audio = pcm.size() / 9600.0;
  state.counters["xRealTime"] = audio * runs / cpu;
  state.counters["worstBlockMs"] = worstMs;
  state.counters["budgetMs"] = 200.0;
  state.SetLabel(Modem110A::ModeText(mode));
}
}  // namespace

BENCHMARK(BM_Receiver)->DenseRange(0, kM110ADataModes - 1)->Unit(benchmark::kMillisecond)->Iterations(2);
