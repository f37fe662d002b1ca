// Data link throughput, protocol only: two data links back to back on a
// simulated channel (no modem, sound card or ALE; bench/fs1052-throughput
// is the whole path an operator gets), one ARQ message of 100,000 bytes at
// a time, the rate fixed per mode.
// Throughput is message bits per second of simulated time from the first
// transmission to the sender's confirmation, beside the mode's raw bit rate;
// five seeds per point. The channel loses frames as the back-to-back tests
// describe (dlp_harness.h).
#include <benchmark/benchmark.h>

#include "../tests/datalink/fs1052/dlp_harness.h"

using namespace dlp_test;

namespace {

struct Mode {
  int mode, bps;
  const char *name;
};
constexpr Mode kModes[] = {{DLP_MODE_300S, 300, "300S"},
                           {DLP_MODE_600S, 600, "600S"},
                           {DLP_MODE_1200S, 1200, "1200S"},
                           {DLP_MODE_2400S, 2400, "2400S"}};

void BM_ArqThroughput(benchmark::State &state) {
  const Mode m = kModes[state.range(0)];
  const double loss = state.range(1) / 100.0;
  constexpr int kBytes = 100000, kSeeds = 5;
  double seconds = 0, air = 0;
  int delivered = 0;
  for (auto _ : state) {
    seconds = air = 0;
    delivered = 0;
    for (int seed = 0; seed < kSeeds; ++seed) {
      DlpOptions o;
      o.arqDefaultRate = m.mode;
      o.arqMinimumBps = o.arqMaximumBps = m.bps;
      BackToBack net(o, o, loss, 4000u + static_cast<uint32_t>(seed));
      std::vector<uint8_t> msg(kBytes);
      for (int i = 0; i < kBytes; ++i) msg[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + seed);
      net.Dlp(0).SubmitMessage(msg.data(), kBytes, 0, 1, 0);
      int64_t start = -1;
      net.RunUntil(
          [&] {
            if (start < 0 && net.S(0).transmissions > 0) start = net.NowMs() - 10;
            return net.Count(0, DLP_EVENT_MESSAGE_CONFIRM) + net.Count(0, DLP_EVENT_MESSAGE_FAILED) > 0;
          },
          100000);
      if (net.Count(1, DLP_EVENT_DATA) == 1 && net.First(1, DLP_EVENT_DATA)->data == msg) ++delivered;
      seconds += (net.NowMs() - start) / 1000.0;
      air += net.S(0).airSeconds + net.S(1).airSeconds;
    }
  }
  const double bps = kSeeds * kBytes * 8.0 / seconds;
  state.counters["bytesPerSecond"] = bps / 8;
  state.counters["bitsPerSecond"] = bps;
  state.counters["rawBps"] = m.bps;
  state.counters["ratio"] = bps / m.bps;
  state.counters["channelBusy"] = air / seconds;  // share of the time something was on air
  state.counters["delivered"] = delivered;
  state.SetLabel(std::string("protocol only, ") + m.name + (loss > 0 ? " 5% loss" : " no loss"));
}

}  // namespace

BENCHMARK(BM_ArqThroughput)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 5}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
