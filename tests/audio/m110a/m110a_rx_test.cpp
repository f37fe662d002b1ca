// Receiver: synchronisation, offsets, multipath, lock loss and resets, all
// through the transmitter -> channel -> receiver pipeline.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "m110a_pipeline.h"

using namespace m110a_test;

namespace {
class ModeAt30dB : public ::testing::TestWithParam<int> {};
}  // namespace

// Every mode is detected from its preamble and decodes bit-exact at 30 dB.
TEST_P(ModeAt30dB, DetectedAndBitExact) {
  const int m = GetParam();
  auto msg = Pattern(m <= M110A_75NL ? 12 : 60, 100 + m);
  Channel ch;
  ch.snrDb = 30;
  ch.seed = 10 + m;
  Result r = RunPipeline(m, msg, ch);
  EXPECT_EQ(r.rxMode, m);
  EXPECT_EQ(r.syncs, 1);
  ASSERT_GE(r.bytes.size(), msg.size());
  EXPECT_EQ(ByteErrors(msg, r.bytes), 0);
}
INSTANTIATE_TEST_SUITE_P(M110APipeline, ModeAt30dB, ::testing::Range(0, kM110ADataModes));

TEST(M110APipeline, FrequencyOffsetsAreMeasuredAndCorrected) {
  for (double off : {-75.0, -50.0, 0.0, 50.0, 75.0}) {
    SCOPED_TRACE(off);
    auto msg = Pattern(120, 3);
    Channel ch;
    ch.snrDb = 30;
    ch.offsetHz = off;
    Result r = RunPipeline(M110A_2400S, msg, ch);
    ASSERT_EQ(r.offsets.size(), 2u);  // at acceptance and at data start
    EXPECT_NEAR(r.offsets.back(), off, 3.0);
    EXPECT_EQ(ByteErrors(msg, r.bytes), 0);
  }
}

TEST(M110APipeline, TwoPathChannelAt2400Short) {
  auto msg = Pattern(300, 4);
  Channel ch;
  ch.snrDb = 30;
  ch.delayMs = 1.0;
  ch.path2Db = -3.0;
  Result r = RunPipeline(M110A_2400S, msg, ch);
  EXPECT_EQ(r.rxMode, M110A_2400S);
  EXPECT_EQ(ByteErrors(msg, r.bytes), 0);
}

// The end-to-end figure: 1 KB at 600S through 10 dB of noise.
TEST(M110APipeline, OneKilobyteAt600ShortAt10dB) {
  auto msg = Pattern(1024, 5);
  Channel ch;
  ch.snrDb = 10;
  ch.offsetHz = 12.0;
  Result r = RunPipeline(M110A_600S, msg, ch);
  EXPECT_EQ(ByteErrors(msg, r.bytes), 0);
}

// At 2 dB 150 and 300 bps decode cleanly; the lock check must not throw
// them away (a real-part sign test sees a quarter of the probes as coin flips
// and, at this SNR, drops lock at the first check: every byte is lost).
TEST(M110AReceiver, HoldsLockOnAWeakButGoodSignal) {
  for (int mode : {M110A_150S, M110A_300S}) {
    SCOPED_TRACE(mode);
    auto msg = Pattern(mode == M110A_150S ? 80 : 160, 21);
    Channel ch;
    ch.snrDb = 2;
    ch.seed = 77;
    Result r = RunPipeline(mode, msg, ch);  // several lock checks on the way
    EXPECT_EQ(r.syncs, 1);
    EXPECT_EQ(ByteErrors(msg, r.bytes), 0);
  }
}

TEST(M110AReceiver, NoiseAloneNeverSynchronises) {
  std::vector<int16_t> noise(9600 * 6);
  std::mt19937 rng(9);
  std::normal_distribution<double> g(0.0, 3000.0);
  for (auto &v : noise) v = static_cast<int16_t>(g(rng));
  Result r;
  g_result = &r;
  Modem110A rx;
  rx.SetRxByteCallback(OnByte);
  rx.SetStatusCallback(OnStatus);
  rx.EnableRx();
  rx.RxSamples(noise.data(), static_cast<int>(noise.size()));
  g_result = nullptr;
  EXPECT_EQ(r.syncs, 0);
  EXPECT_TRUE(r.bytes.empty());
  EXPECT_EQ(rx.RxState(), M110A_RX_SEARCH);
}

// After the transmission the receiver decodes noise until its lock check
// fails and it goes back to the search.
TEST(M110AReceiver, NoiseAfterTheMessageLosesLock) {
  for (int mode : {M110A_600S, M110A_2400S, M110A_75NS}) {
    SCOPED_TRACE(mode);
    Channel ch;
    ch.snrDb = 20;
    Result r = RunPipeline(mode, Pattern(10), ch, 0.5, mode == M110A_75NS ? 12.0 : 3.0);
    EXPECT_EQ(r.syncs, 1);
    EXPECT_GE(r.lost, 1);
  }
}

// A fade: the signal gone for a while in the middle of a 1200S message
// (8 blocks of 90 bytes, 0.6 s each), the channel's noise (20 dB below the
// signal) going on. The fade starts 600 samples into the fourth block's data
// at 9600 Hz (the data start 4 x (11 + 3 x 480) + 22 = 5826 samples after the
// signal's).
namespace {
Result FadedAt1200(long fadeSamples, unsigned seed) {
  const long start = static_cast<long>(0.5 * 9600) + 5826 + 3 * 5760 + 600;
  return RunPipelineWith(M110A_1200S, Pattern(720, seed), [&](const std::vector<float> &x, double p) {
    std::vector<float> y = x;
    for (long i = start; i < start + fadeSamples && i < static_cast<long>(y.size()); ++i) y[i] = 0.0f;
    Channel ch;
    ch.snrDb = 20;
    ch.seed = seed;
    return ApplyChannel(y, ch, p);
  });
}
}  // namespace

// 0.42 s gone spoils the fourth block (bytes 270..359) and no more: the
// receiver stays with the signal and the blocks after the fade (from the
// sixth, byte 450, on) come out right; the message ends with its pattern
// (the one loss of lock is the one at the end).
TEST(M110AReceiver, AFadeOfPartOfABlockKeepsTheRestOfTheMessage) {
  for (unsigned seed : {3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    const auto msg = Pattern(720, seed);
    Result r = FadedAt1200(4000, seed);
    EXPECT_EQ(r.syncs, 1);
    EXPECT_EQ(r.lost, 1);
    ASSERT_EQ(r.bytes.size(), msg.size());
    EXPECT_EQ(ByteErrors(std::vector<uint8_t>(msg.begin(), msg.begin() + 268),
                         std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + 268)), 0);
    EXPECT_EQ(ByteErrors(std::vector<uint8_t>(msg.begin() + 450, msg.end()),
                         std::vector<uint8_t>(r.bytes.begin() + 450, r.bytes.end())), 0);
  }
}

// 2 s gone is no fade: the fourth and fifth blocks read as noise and lock is
// lost with the fifth, so no more than five blocks (450 bytes) come out.
TEST(M110AReceiver, ASignalGoneForTwoSecondsLosesLock) {
  const auto msg = Pattern(720, 6);
  Result r = FadedAt1200(19200, 6);
  EXPECT_EQ(r.syncs, 1);
  EXPECT_GE(r.lost, 1);
  EXPECT_LE(r.bytes.size(), 450u);
  ASSERT_GE(r.bytes.size(), 268u);
  EXPECT_EQ(ByteErrors(std::vector<uint8_t>(msg.begin(), msg.begin() + 268),
                       std::vector<uint8_t>(r.bytes.begin(), r.bytes.begin() + 268)), 0);
}

TEST(M110AReceiver, DisabledReceiverIgnoresInput) {
  Modem110A tx;
  tx.SetTxBlockSize(4000);
  tx.EnableTx();
  tx.SetTxMode(M110A_600S);
  auto sig = TransmitAll(tx, Pattern(20));
  std::vector<int16_t> pcm(sig.size());
  for (size_t i = 0; i < sig.size(); ++i) pcm[i] = static_cast<int16_t>(sig[i] * 20000);
  Result r;
  g_result = &r;
  Modem110A rx;
  rx.SetRxByteCallback(OnByte);
  rx.SetStatusCallback(OnStatus);
  rx.RxSamples(pcm.data(), static_cast<int>(pcm.size()));
  EXPECT_EQ(r.syncs, 0);
  EXPECT_EQ(rx.RxStats().blocks, 0);
  g_result = nullptr;
}

namespace {
Modem110A *g_resetTarget = nullptr;
int g_bytesSeen = 0;
void ResetOnThirdByte(int) {
  if (++g_bytesSeen == 3) g_resetTarget->ResetRx();
}
}  // namespace

// A reset from inside the byte callback (as the data link's parser does)
// abandons the rest of the block being decoded.
TEST(M110AReceiver, ResetFromByteCallbackAbandonsTheBlock) {
  for (int mode : {M110A_2400S, M110A_4800S}) {
    Modem110A tx;
    tx.SetTxBlockSize(4000);
    tx.EnableTx();
    tx.SetTxMode(mode);
    auto sig = TransmitAll(tx, Pattern(200));
    sig.insert(sig.end(), 9600, 0.0f);
    std::vector<int16_t> pcm(sig.size());
    for (size_t i = 0; i < sig.size(); ++i) pcm[i] = static_cast<int16_t>(sig[i] * 20000);
    Modem110A rx;
    g_resetTarget = &rx;
    g_bytesSeen = 0;
    rx.SetRxByteCallback(ResetOnThirdByte);
    rx.EnableRx();
    rx.RxSamples(pcm.data(), static_cast<int>(pcm.size()));
    EXPECT_EQ(g_bytesSeen, 3) << mode;
    EXPECT_EQ(rx.RxState(), M110A_RX_SEARCH);
  }
}

// The transmit thread fills the block queue while another thread takes the
// blocks, as the sound card's processing thread does.
TEST(M110AModemThreaded, TransmitWhileTheSoundCardTakesBlocks) {
  Modem110A m;
  m.SetTxBlockSize(4000);
  m.EnableTx();
  m.SetTxMode(M110A_4800S);
  std::atomic<bool> done{false};
  std::atomic<int> taken{0};
  std::thread card([&] {
    while (!done) {
      if (float *b = m.TakeTxBlock()) {
        m.FreeTxBlock(b);
        ++taken;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
  });
  auto msg = Pattern(400);  // two interleaver blocks: 1.8 s of air, five sound-card blocks
  m.Transmit(msg.data(), static_cast<int>(msg.size()));
  done = true;
  card.join();
  EXPECT_EQ(m.TxState(), M110A_TX_IDLE);
  EXPECT_EQ(m.TxBlocksQueued(), 0);
  EXPECT_GT(taken.load(), 3);
}

// Two frames of a 75 bps long preamble, faint, then a whole 600S
// transmission: the receiver accepts the first, then sees the second read
// alike on two frames in a row, stronger, lets it take over and decodes it.
// A receiver started half a second before the signal: its first blocks hold
// start-up zeros, whose noise floor reads 0. In this noise realisation the
// noise there once read as a count-down ending at once, the data path began
// 24 frames early and every byte was lost.
TEST(M110AReceiver, StartUpZerosDoNotStartTheDataPath) {
  ChannelParams cp;
  cp.noise = true;
  cp.snrDb = 10;
  cp.fading = true;
  cp.delayMs = 2.0;
  cp.spreadHz = 1.0;
  Trial t = RunTrial(M110A_1200L, cp, 600, 5751404u);
  EXPECT_EQ(t.syncs, 1);
  EXPECT_EQ(t.bits, 4800);
  EXPECT_EQ(t.errors, 0);
}

// 2 dB on two fading paths: the coarse offset read on the preamble was 5 Hz
// off in a fade, the fine step then settled a whole turn (9.4 Hz) away and
// every byte of this message was lost.
TEST(M110AReceiver, FineOffsetStepIsNotATurnOff) {
  ChannelParams cp;
  cp.noise = true;
  cp.snrDb = 2;
  cp.fading = true;
  cp.delayMs = 2.0;
  cp.spreadHz = 1.0;
  Trial t = RunTrial(M110A_300L, cp, 400, 5117906u);
  EXPECT_EQ(t.syncs, 1);
  ASSERT_EQ(t.offsets.size(), 2u);  // at acceptance and at data start
  EXPECT_NEAR(t.offsets.back(), 0.0, 2.0);
  EXPECT_EQ(t.bits, 3200);
  EXPECT_EQ(t.errors, 0);
}

TEST(M110AReceiver, FineOffsetStaysWhenAFadeLeavesTheTurnsAlike) {
  // At 0 dB in a fade over the last preamble frames, the turn 9.4 Hz away
  // adds up a few per cent better than the fine step on noise alone: taking
  // it left the data 12.6 Hz off and lost the message.
  ChannelParams cp;
  cp.noise = true;
  cp.snrDb = 0;
  cp.fading = true;
  cp.delayMs = 2.0;
  cp.spreadHz = 1.0;
  Trial t = RunStationTrial(M110A_150L, cp, 100, 4959542u);
  EXPECT_EQ(t.syncs, 1);
  ASSERT_EQ(t.offsets.size(), 2u);  // at acceptance and at data start
  EXPECT_NEAR(t.offsets.back(), 0.0, 4.7);
  EXPECT_EQ(t.errors, 0);
}

TEST(M110AReceiver, AFalseStartGivesWayToAStrongerPreamble) {
  Modem110A a;
  a.SetTxBlockSize(4000);
  a.EnableTx();
  a.SetTxMode(M110A_75NL);
  auto faint = TransmitAll(a, Pattern(20, 1));
  faint.resize(22 * 4 + 2 * 1920);  // the filter's start and two frames
  for (float &v : faint) v *= 0.1f;
  Modem110A b;
  b.SetTxBlockSize(4000);
  b.EnableTx();
  b.SetTxMode(M110A_600S);
  auto msg = Pattern(150, 2);
  auto strong = TransmitAll(b, msg);
  std::vector<float> sig(4800, 0.0f);
  sig.insert(sig.end(), faint.begin(), faint.end());
  sig.insert(sig.end(), strong.begin(), strong.end());
  sig.insert(sig.end(), 2 * 9600, 0.0f);
  Channel ch;
  ch.snrDb = 25;
  auto rxs = ApplyChannel(sig, ch, Power(strong));
  std::vector<int16_t> pcm(rxs.size());
  for (size_t i = 0; i < rxs.size(); ++i) pcm[i] = static_cast<int16_t>(rxs[i] * 20000);
  Result r;
  g_result = &r;
  Modem110A rx;
  rx.SetRxByteCallback(OnByte);
  rx.SetStatusCallback(OnStatus);
  rx.EnableRx();
  rx.RxSamples(pcm.data(), static_cast<int>(pcm.size()));
  g_result = nullptr;
  EXPECT_EQ(r.syncs, 2);  // the false start, then the real one
  EXPECT_EQ(rx.RxMode(), M110A_600S);
  ASSERT_GE(r.bytes.size(), msg.size());
  EXPECT_EQ(ByteErrors(msg, r.bytes), 0);
}

// The two stations' sound cards run 200 parts per million apart (each
// within 100 of its nominal rate): over a minute the symbols slide by 29
// (12 ms), farther than the channel window's room; the receiver's window
// follows and the message comes out whole.
TEST(M110AReceiver, FollowsASoundCardClockOffset) {
  const struct {
    int mode;
    double ppm;
  } cases[] = {{M110A_2400S, 200.0}, {M110A_600L, -200.0}, {M110A_75NS, 200.0}};
  for (const auto &c : cases) {
    {
      const int mode = c.mode;
      const double ppm = c.ppm;
      SCOPED_TRACE(mode);
      SCOPED_TRACE(ppm);
      const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
      auto msg = Pattern(mi->rate * 60 / 8, 31);
      Channel ch;
      ch.snrDb = 20;
      Result r = RunPipelineWith(mode, msg, [&](const std::vector<float> &x, double p) {
        return ApplyChannel(Resample(x, 1.0 + ppm * 1e-6), ch, p);
      });
      EXPECT_EQ(r.syncs, 1);
      ASSERT_GE(r.bytes.size(), msg.size());
      EXPECT_EQ(ByteErrors(msg, r.bytes), 0);
    }
  }
}
