// One station's 110A output as the sound card plays it (interpolated to
// 48 kHz, 16-bit), through the channel simulator's model at 10 dB, into the
// other station's input path (the card's low-pass and every 5th sample to
// 9600 Hz, in the card's 1260-sample blocks) and receiver.
#include <gtest/gtest.h>

#include "../../../tools/channel_model.h"
#include "audio/resample.h"
#include "m110a_pipeline.h"

using namespace m110a_test;

TEST(M110AStationPath, OneKilobyteAt600ShortThroughTheChannelAt10dB) {
  Modem110A tx;
  tx.SetTxBlockSize(4000);
  tx.EnableTx();
  tx.SetTxModeByName("600S");
  auto msg = Pattern(1024, 55);
  ASSERT_TRUE(tx.TransmitStart(msg.data(), static_cast<int>(msg.size())));
  Interpolator interp;
  std::vector<int16_t> air(48000 / 2, 0);  // half a second of silence first
  std::vector<float> up(4000 * 5);
  double power = 0.0;
  size_t busy = 0;
  while (true) {
    tx.TxRunStep();
    while (float *b = tx.TakeTxBlock()) {
      interp.Run(b, up.data(), 4000);
      tx.FreeTxBlock(b);
      for (float v : up) {
        int16_t s = Audio_FloatToPcm16(v);
        air.push_back(s);
        if (s != 0) {
          power += (s / 32768.0) * (s / 32768.0);
          ++busy;
        }
      }
    }
    if (tx.TxState() == M110A_TX_IDLE) break;
  }
  air.insert(air.end(), 48000 * 2, 0);
  ChannelParams p;
  p.rate = 48000;
  p.noise = true;
  p.snrDb = 10.0;
  p.refPower = power / busy;
  // No frequency offset here: the receiver's offset tracking has its own tests
  // (m110a_rx_test); this one follows the bytes through the station's audio path.
  p.seed = 3;
  ChannelModel channel(p);
  std::vector<int16_t> heard(air.size());
  for (size_t i = 0; i < air.size(); ++i) {
    double v = channel.Process(air[i] / 32768.0) * 32768.0;
    heard[i] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  }
  Result r;
  g_result = &r;
  Modem110A rx;
  rx.SetRxByteCallback(OnByte);
  rx.SetStatusCallback(OnStatus);
  rx.EnableRx();
  // The same decimator the sound card runs on its input, one history across blocks.
  InputDecimator decimator;
  int16_t d8[1260], d96[1260];
  for (size_t i = 0; i + 1260 <= heard.size(); i += 1260) {
    int n8 = 0, n96 = 0;
    decimator.Run(&heard[i], 1260, d8, &n8, d96, &n96);
    rx.RxSamples(d96, n96);
  }
  g_result = nullptr;
  EXPECT_EQ(rx.RxMode(), M110A_600S);
  EXPECT_EQ(r.syncs, 1) << r.lost << " " << r.bytes.size();
  ASSERT_GE(r.bytes.size(), msg.size());
  EXPECT_EQ(ByteErrors(msg, r.bytes), 0);
}

// The station's path with the card's own interpolator and decimator (the
// channel simulator's model at 48 kHz, white noise over the whole band) at 1.5 dB
// above the targets: 1e-5 at 8.5 dB for 2400S and at 1.0 dB for 600S. About
// 10^5 bits each, so at most one error. Unoptimised builds (the sanitizer passes)
// run one short transmission: the same code paths, not the statistics.
namespace {
#ifdef NDEBUG
constexpr bool kFullRun = true;
#else
constexpr bool kFullRun = false;
#endif

void ExpectStationPathAtMost(int mode, double snrDb, int transmissions, unsigned seed) {
  const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
  const int bytes = mi->rate * (kFullRun ? 30 : 6) / 8;
  const int n = kFullRun ? transmissions : 1;
  long bits = 0, errors = 0, clipped = 0;
  int syncs = 0;
  for (int i = 0; i < n; ++i) {
    ChannelParams cp;
    cp.noise = true;
    cp.snrDb = snrDb;
    Trial t = RunStationTrial(mode, cp, bytes, seed + 7919u * i);
    bits += t.bits;
    errors += t.errors;
    clipped += t.clipped;
    syncs += t.syncs;
  }
  EXPECT_EQ(syncs, n);
  EXPECT_EQ(clipped, 0);
  EXPECT_LE(errors, static_cast<long>(1e-5 * bits)) << errors << " bit errors in " << bits << " bits";
}
}  // namespace

TEST(M110AStationPath, Short2400At10dB) { ExpectStationPathAtMost(M110A_2400S, 10.0, 2, 201); }

TEST(M110AStationPath, Short600At2point5dB) { ExpectStationPathAtMost(M110A_600S, 2.5, 6, 202); }
