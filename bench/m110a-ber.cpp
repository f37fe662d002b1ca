// Prints bit error rate against SNR (in 3 kHz) for each data rate, on AWGN
// and on the CCIR poor channel (two Rayleigh paths, 2 ms, 1 Hz) of chansim's
// channel model run at the modem's 9600 Hz, beside the
// SNR the standard requires for that rate and channel. Runs the whole chain
// in process: transmitter -> channel -> receiver.
//   bench_m110a-ber [seconds-of-data-per-point]   (default 12)
#include <cstdio>
#include <cstdlib>

#include "../tests/audio/m110a/m110a_pipeline.h"
#include "../tools/channel_model.h"

using namespace m110a_test;

namespace {
struct Row {
  int mode;
  bool fading;
  const char *required;  // the standard's figure for this rate and channel
  std::vector<double> snrs;
};
}  // namespace

int main(int argc, char **argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 12.0;
  if (seconds <= 0) seconds = 12.0;
  const std::vector<Row> rows = {
      {M110A_75NS, false, "-", {-6, -3, 0, 3}},
      {M110A_150S, false, "-", {-3, 0, 3, 6}},
      {M110A_300S, false, "-", {0, 3, 6}},
      {M110A_600S, false, "-", {0, 3, 6, 9}},
      {M110A_1200S, false, "-", {3, 6, 9, 12}},
      {M110A_2400S, false, "10 dB @1e-5", {6, 8, 10, 12, 15}},
      {M110A_4800S, false, "17 dB @1e-3", {10, 13, 17, 20}},
      {M110A_75NL, true, "2 dB @1e-5 (5 ms, 5 Hz)", {0, 3, 6, 10}},
      {M110A_150L, true, "5 dB @1e-5 (5 ms, 5 Hz)", {0, 3, 6, 10}},
      {M110A_300L, true, "7 dB @1e-5 (5 ms, 5 Hz)", {3, 6, 10, 15}},
      {M110A_600L, true, "7 dB @1e-5", {3, 7, 10, 15}},
      {M110A_1200L, true, "11 dB @1e-5", {7, 11, 15, 20}},
      {M110A_2400L, true, "18 dB @1e-5", {12, 18, 24, 30}},
      {M110A_4800S, true, "27 dB @1e-3 (2 ms, 0.5 Hz)", {20, 27, 33}},
  };
  std::printf("%-18s %-10s %6s %8s %10s %9s  %s\n", "mode", "channel", "SNR", "bits", "BER",
              "byte err", "required");
  unsigned seed = 1;
  for (const Row &r : rows) {
    const Modem110AModeInfo *mi = Modem110A_ModeInfo(r.mode);
    int bytes = static_cast<int>(mi->rate * seconds / 8);
    if (bytes < 8) bytes = 8;
    for (double snr : r.snrs) {
      auto msg = Pattern(bytes, seed);
      ChannelParams cp;
      cp.rate = 9600;
      cp.noise = true;
      cp.snrDb = snr;
      cp.seed = seed++;
      Channel_SetFading(&cp, r.fading ? "poor" : "awgn");
      if (r.fading && r.mode == M110A_4800S) cp.spreadHz = 0.5;
      auto channel = [&cp](const std::vector<float> &x, double power) {
        ChannelParams q = cp;
        q.refPower = power;
        ChannelModel model(q);
        std::vector<float> y(x.size());
        for (size_t i = 0; i < x.size(); ++i) y[i] = static_cast<float>(model.Process(x[i]));
        return y;
      };
      Result res = RunPipelineWith(r.mode, msg, channel);
      int bits = 8 * bytes;
      double ber = static_cast<double>(BitErrors(msg, res.bytes)) / bits;
      std::printf("%-18s %-10s %6.1f %8d %10.2e %9d  %s\n", Modem110A::ModeText(r.mode),
                  r.fading ? "CCIR poor" : "AWGN", snr, bits, ber, ByteErrors(msg, res.bytes),
                  r.required);
      std::fflush(stdout);
    }
  }
  return 0;
}
