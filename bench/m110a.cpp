// Receiver cost: seconds of audio decoded per second of CPU (x real time)
// and the worst single 200 ms block in CPU time, per mode, on a 20 dB AWGN
// signal. CPU time of the calling thread, so a loaded machine does not
// distort the figures.
#include <benchmark/benchmark.h>

#include <ctime>

#include "../tests/audio/m110a/m110a_pipeline.h"

using namespace m110a_test;

namespace {
void NullByte(int) {}

double ThreadCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

std::vector<int16_t> MakeSignal(int mode) {
  Modem110A tx;
  tx.SetTxBlockSize(4000);
  tx.EnableTx();
  tx.SetTxMode(mode);
  const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
  auto sig = TransmitAll(tx, Pattern(mi->rate));  // about 8 s of data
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
  double worstMs = 0.0, cpuMs = 0.0;
  int runs = 0;
  for (auto _ : state) {
    auto rx = std::make_unique<Modem110A>();
    rx->SetRxByteCallback(NullByte);
    rx->EnableRx();
    for (size_t i = 0; i + 1920 <= pcm.size(); i += 1920) {
      double b0 = ThreadCpuMs();
      rx->RxSamples(&pcm[i], 1920);
      double ms = ThreadCpuMs() - b0;
      cpuMs += ms;
      if (ms > worstMs) worstMs = ms;
    }
    ++runs;
  }
  const double audioMs = pcm.size() / 9.6;
  state.counters["xRealTime"] = audioMs * runs / cpuMs;
  state.counters["worstBlockMs"] = worstMs;
  state.counters["budgetMs"] = 200.0;
  state.SetLabel(Modem110A::ModeText(mode));
}
}  // namespace

BENCHMARK(BM_Receiver)->DenseRange(0, kM110ADataModes - 1)->Unit(benchmark::kMillisecond)->Iterations(2);
