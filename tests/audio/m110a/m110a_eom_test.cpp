// The end of a message at the receiver: a standard sender's message (the
// end-of-message pattern, the flush, the last block full) comes out whole and
// at once, nothing after the pattern comes out, and the receiver searches
// again; a signal that just stops (silence or noise, no pattern) loses lock
// within two interleaver blocks. Times are counted in samples handed to the
// receiver, against the symbols counted on the air.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "../../../tools/channel_model.h"
#include "audio/m110a/async_frame.h"
#include "audio/m110a/m110a_tables.h"
#include "audio/resample.h"
#include "audio/sound_card.h"
#include "m110a_pipeline.h"

using namespace m110a_test;

namespace {

struct Tap {
  long symbols = 0;  // every symbol on the air, the filter's flush included
  static void Fn(void *ctx, int) { ++static_cast<Tap *>(ctx)->symbols; }
};

struct Sent {
  std::vector<float> samples;
  long lastSymbolEnd = 0;  // sample where the last data symbol's pulse has passed its peak by half a symbol
  long dataStart = 0;      // sample of the first data symbol's peak
};

// One transmission; the last 11 symbols are the shaping filter's flush.
Sent Transmit(int mode, const std::vector<uint8_t> &msg) {
  auto tx = std::make_unique<Modem110A>();
  tx->SetTxBlockSize(4000);
  tx->EnableTx();
  tx->SetTxMode(mode);
  Tap tap;
  tx->SetTxSymbolTap(Tap::Fn, &tap);
  Sent s;
  s.samples = TransmitAll(*tx, msg);
  // Symbol n's pulse peaks 21.5 samples after its first sample, 4 n.
  s.lastSymbolEnd = 4 * (tap.symbols - 11 - 1) + 22 + 2;
  s.dataStart = 4 * (11 + 480L * Modem110A_ModeInfo(mode)->preambleFrames) + 22;
  return s;
}

struct Heard {
  std::vector<uint8_t> bytes;
  long lastByteAt = -1;  // samples handed over when the last byte came
  long lostAt = -1;      // ... when lock was first lost (status 1)
  int eoms = 0, syncs = 0;
  long fed = 0;
  double eomAgo = -1;  // what the end-of-message status said of the signal's end
};
Heard *g_heard = nullptr;
void HeardByte(int b) {
  g_heard->bytes.push_back(static_cast<uint8_t>(b));
  g_heard->lastByteAt = g_heard->fed;
}
void HeardStatus(int code, const void *arg) {
  if (code == M110A_STATUS_RX_EOM) {
    ++g_heard->eoms;
    if (arg) g_heard->eomAgo = *static_cast<const double *>(arg);
  }
  if (code == M110A_STATUS_RX_SYNC) ++g_heard->syncs;
  if (code == M110A_STATUS_RX_LOST && g_heard->lostAt < 0) g_heard->lostAt = g_heard->fed;
}

// 16-bit samples at 9600 Hz to a fresh receiver in the sound card's
// 252-sample blocks.
Heard ReceivePcm(const std::vector<int16_t> &pcm) {
  Heard h;
  g_heard = &h;
  auto rx = std::make_unique<Modem110A>();
  rx->SetRxByteCallback(HeardByte);
  rx->SetStatusCallback(HeardStatus);
  rx->EnableRx();
  for (size_t i = 0; i < pcm.size(); i += 252) {
    const int n = static_cast<int>(std::min<size_t>(252, pcm.size() - i));
    h.fed = static_cast<long>(i) + n;
    rx->RxSamples(pcm.data() + i, n);
  }
  g_heard = nullptr;
  EXPECT_EQ(rx->RxState(), M110A_RX_SEARCH);
  return h;
}

// The samples (at about -14 dBFS) to a fresh receiver.
Heard Receive(const std::vector<float> &x) {
  std::vector<int16_t> pcm(x.size());
  for (size_t i = 0; i < x.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(x[i] * 20000.0f));
  return ReceivePcm(pcm);
}

// The transmitter's samples (with silence around them) through the station's
// audio: the card's interpolator to 48 kHz and 16 bits, the channel
// simulator's model there (white noise over the whole band at snrDb against
// the signal, none at 99 and above), the card's decimator back to 9600 Hz.
std::vector<int16_t> StationAir(const std::vector<float> &x, double snrDb, unsigned seed) {
  Interpolator interp;
  std::vector<float> in(4000), up(5 * 4000);
  std::vector<int16_t> air;
  double power = 0.0;
  long busy = 0;
  for (size_t i = 0; i < x.size(); i += 4000) {
    std::fill(in.begin(), in.end(), 0.0f);
    std::copy(x.begin() + static_cast<long>(i), x.begin() + static_cast<long>(std::min(x.size(), i + 4000)), in.begin());
    interp.Run(in.data(), up.data(), 4000);
    for (float v : up) {
      const int16_t q = Audio_FloatToPcm16(v);
      air.push_back(q);
      if (q != 0) {
        power += (q / 32768.0) * (q / 32768.0);
        ++busy;
      }
    }
  }
  if (snrDb < 90) {
    ChannelParams p;
    p.rate = 48000;
    p.noise = true;
    p.bandLimitedNoise = false;
    p.snrDb = snrDb;
    p.refPower = busy ? power / busy : 0.01;
    p.seed = seed;
    ChannelModel channel(p);
    for (int16_t &q : air) {
      const double v = channel.Process(q / 32768.0) * 32768.0;
      q = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
    }
  }
  InputDecimator decimator;
  std::vector<int16_t> out;
  int16_t d8[1260], d96[1260];
  for (size_t i = 0; i + 1260 <= air.size(); i += 1260) {
    int n8 = 0, n96 = 0;
    decimator.Run(&air[i], 1260, d8, &n8, d96, &n96);
    out.insert(out.end(), d96, d96 + n96);
  }
  return out;
}

// lead seconds of silence, the transmission cut at `cut` samples (all of it
// when negative), then tail seconds of silence; white noise at snr over all of
// it, or none.
std::vector<float> Air(const Sent &s, long cut, double tailS, double snrDb, unsigned seed,
                       long *lead) {
  *lead = 4800;
  std::vector<float> x(*lead, 0.0f);
  const size_t n = cut < 0 ? s.samples.size() : static_cast<size_t>(cut);
  x.insert(x.end(), s.samples.begin(), s.samples.begin() + n);
  x.insert(x.end(), static_cast<size_t>(tailS * 9600), 0.0f);
  if (snrDb < 90) {
    Channel ch;
    ch.snrDb = snrDb;
    ch.seed = seed;
    x = ApplyChannel(x, ch, Power(s.samples));
  }
  return x;
}

const char *kSilence[2] = {"digital silence", "noise at the signal's -20 dB"};

class EveryMode : public ::testing::TestWithParam<int> {};

}  // namespace

// The message's last byte comes out within 0.3 s of the end of its last symbol
// (at 4800 bps, uncoded, before it), not one byte more comes out, and 12 s of
// silence after it (digital zeros, or the noise of a 20 dB channel) give no
// byte and no sync.
TEST_P(EveryMode, LastByteSoonAndNothingAfter) {
  {
    const int mode = GetParam();
    const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
    // Two interleaver blocks and a bit: the pattern lands in the third block.
    const auto msg = Pattern(2 * mi->blockDataBits / 8 + 3, 60 + mode);
    const Sent s = Transmit(mode, msg);
    for (int noisy = 0; noisy < 2; ++noisy) {
      SCOPED_TRACE(std::string(mi->keyword) + ", " + kSilence[noisy]);
      long lead;
      const auto x = Air(s, -1, 12.0, noisy ? 20.0 : 99.0, 70 + mode, &lead);
      const Heard h = Receive(x);
      EXPECT_EQ(h.syncs, 1);
      EXPECT_EQ(h.eoms, 1);
      EXPECT_EQ(h.bytes, msg);
      const double late = (h.lastByteAt - (lead + s.lastSymbolEnd)) / 9600.0;
      EXPECT_LE(late, 0.3) << "last byte " << late << " s after the last symbol";
      if (mode != M110A_4800S) {
        EXPECT_GT(late, 0.0);  // decoded with the last block
      }
      EXPECT_EQ(h.lostAt, h.lastByteAt);  // back to the search with the last byte
    }
  }
}

// The end of a transmission wherever it falls against the receiver's 200 ms
// search steps: the last byte comes out within one step of the data path
// (25 ms) of the samples the equaliser needs, the last block's last frame and
// the five frames it looks ahead (at 1200S 5 x 40 symbols, 83.3 ms; at 2400S
// 5 x 48, 100 ms). An answer to it waits no longer. The end-of-message status
// tells how long before it the signal ended (within the pulse edge the count
// here takes the end at, 3 ms).
TEST(M110AEndOfMessage, LastByteWithinAStepOfTheLookAheadAtAnyPhase) {
  for (int mode : {M110A_1200S, M110A_2400S}) {
    const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
    const double look = mode == M110A_1200S ? 0.0833 : 0.1;
    const Sent s = Transmit(mode, Pattern(40, 7));
    for (long shift : {0L, 480L, 960L, 1440L}) {
      SCOPED_TRACE(std::string(mi->keyword) + ", shifted " + std::to_string(shift));
      long lead;
      std::vector<float> x = Air(s, -1, 0.5, 99.0, 1, &lead);
      x.insert(x.begin(), static_cast<size_t>(shift), 0.0f);
      const Heard h = Receive(x);
      ASSERT_EQ(h.eoms, 1);
      const double late = (h.lastByteAt - (shift + lead + s.lastSymbolEnd)) / 9600.0;
      EXPECT_GT(late, 0.0);
      EXPECT_LE(late, look + 0.025 + 0.005);
      // The byte's time is counted at the end of the 252-sample block it came in.
      EXPECT_LE(h.eomAgo, late + 0.003);
      EXPECT_GE(h.eomAgo, late - 252 / 9600.0 - 0.003);
    }
  }
}

// A signal that stops without the end-of-message pattern (an older Kestrel
// sender's, or one cut off) loses lock within two interleaver blocks of its end:
// cut just after a block boundary (the first block after it nearly all
// silence, the second wholly) and in the middle of a block.
TEST_P(EveryMode, LockLostWithinTwoBlocksOfSilence) {
  {
    const int mode = GetParam();
    const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
    const long blockSamples = 4L * (mi->preambleFrames == 24 ? 11520 : 1440);
    const auto msg = Pattern(3 * mi->blockDataBits / 8 + 1, 80 + mode);  // the pattern in the fourth block
    const Sent s = Transmit(mode, msg);
    const long boundary = s.dataStart + 2 * blockSamples - 22;  // the third block's first symbol
    for (long cut : {boundary + 8, boundary + blockSamples / 2}) {
      for (int noisy = 0; noisy < 2; ++noisy) {
        SCOPED_TRACE(std::string(mi->keyword) + ", cut at " + std::to_string(cut) + ", " +
                     kSilence[noisy]);
        long lead;
        const auto x = Air(s, cut, 3.0 * blockSamples / 9600, noisy ? 20.0 : 99.0, 90 + mode, &lead);
        const Heard h = Receive(x);
        EXPECT_EQ(h.syncs, 1);
        EXPECT_EQ(h.eoms, 0);
        ASSERT_GE(h.lostAt, 0);
        // The block the signal ends in, then one whole block of silence: lost at the
        // end of the second, give or take the time the receiver takes to see it.
        const long end = lead + cut;
        const long firstBoundary = lead + boundary + ((cut - boundary) / blockSamples + 1) * blockSamples;
        const double after = (h.lostAt - end) / 9600.0;
        EXPECT_LE(h.lostAt, firstBoundary + blockSamples + 2880)
            << "lock lost " << after << " s after the signal";
        // Whatever was decoded before the cut is the message.
        const size_t whole = std::max(0, 2 * mi->blockDataBits / 8 - 24);
        for (size_t i = 0; i < std::min(h.bytes.size(), whole); ++i) ASSERT_EQ(h.bytes[i], msg[i]) << i;
      }
    }
  }
}


// The pattern ends the message wherever it falls, not only on a byte boundary:
// the asynchronous framing's own pattern lies 18 bits into its stream after one
// character, so the lead-in byte and the next whole byte come out, the two
// bits before the pattern are dropped, and the modem's own pattern is never
// reached.
TEST(M110AEndOfMessage, PatternOffAByteBoundary) {
  std::vector<uint8_t> packed;
  const uint8_t one = 0x41;
  ASSERT_EQ(AsyncFrame_Pack(&one, 1, packed), 7);
  const Sent s = Transmit(M110A_600S, packed);
  long lead;
  const Heard h = Receive(Air(s, -1, 2.0, 99.0, 1, &lead));
  EXPECT_EQ(h.eoms, 1);
  EXPECT_EQ(h.bytes, (std::vector<uint8_t>{0xFF, 0x41}));
}

namespace {

// Writes the 32 bits of the end-of-message pattern (or any word) into msg
// from bit `at` on (bit 0 is the most significant bit of byte 0).
void PutBits(std::vector<uint8_t> &msg, long at, uint32_t word, int nbits = 32) {
  for (int i = 0; i < nbits; ++i) {
    const long b = at + i;
    const int v = static_cast<int>((word >> (nbits - 1 - i)) & 1);
    uint8_t &byte = msg[static_cast<size_t>(b / 8)];
    const int shift = 7 - static_cast<int>(b % 8);
    byte = static_cast<uint8_t>((byte & ~(1 << shift)) | (v << shift));
  }
}

// Random data holding the pattern at each of the 8 bit offsets, ending at an
// interleaver block's end (the next block goes on with data), and followed by
// 144 zero bits and then data to the end of the block that holds the 144th:
// none of them is the end.
std::vector<uint8_t> DataHoldingThePattern(int mode, std::vector<long> *where) {
  const long B = Modem110A_ModeInfo(mode)->blockDataBits;
  long at = 8 * 24;
  std::vector<long> starts;
  for (int k = 0; k < 8; ++k) {
    starts.push_back(at + k);
    at += 8 * 40;
  }
  // Ending at a block's end, with at least 64 data bits before it since the last.
  const long blockEnd = ((at + 64 + 32) / B + 1) * B;
  starts.push_back(blockEnd - 32);
  at = blockEnd + 8 * 24;
  // 144 zeros after it, the 144th opening a block, then data (ones first) to
  // that block's end.
  long flushAt = at;
  while ((flushAt + 32 + 143) % B != 0) ++flushAt;
  const long zerosEnd = flushAt + 32 + 144;
  // Data on past that block's end (the modem's own pattern and flush further on).
  const long bytes = (zerosEnd - 1 + B + 8 * 40 + 7) / 8;
  std::vector<uint8_t> msg = Pattern(static_cast<int>(bytes), 300 + mode);
  for (long p : starts) PutBits(msg, p, kM110AEom);
  PutBits(msg, flushAt, kM110AEom);
  for (long i = flushAt + 32; i < zerosEnd; ++i) PutBits(msg, i, 0, 1);
  PutBits(msg, zerosEnd, 0xFF, 8);
  starts.push_back(flushAt);
  if (where) *where = starts;
  return msg;
}

// Whole interleaver blocks of data: at least two, and a whole number of bytes.
std::vector<uint8_t> WholeBlocks(int mode, unsigned seed) {
  const long B = Modem110A_ModeInfo(mode)->blockDataBits;
  long k = 2;
  while ((k * B) % 8 != 0) ++k;
  return Pattern(static_cast<int>(k * B / 8), seed);
}

}  // namespace

// Data holding the pattern comes out whole in every mode, and the message
// ends at the modem's own pattern as soon as its last block is in.
TEST_P(EveryMode, ThePatternInsideDataIsData) {
  const int mode = GetParam();
  const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
  std::vector<long> starts;
  const auto msg = DataHoldingThePattern(mode, &starts);
  // The message really holds the pattern where the cases say.
  for (long p : starts) {
    uint32_t w = 0;
    for (int i = 0; i < 32; ++i) w = (w << 1) | ((msg[(p + i) / 8] >> (7 - (p + i) % 8)) & 1);
    ASSERT_EQ(w, kM110AEom) << p;
  }
  const Sent s = Transmit(mode, msg);
  SCOPED_TRACE(mi->keyword);
  long lead;
  const Heard h = Receive(Air(s, -1, 1.0, 99.0, 1, &lead));
  EXPECT_EQ(h.syncs, 1);
  EXPECT_EQ(h.eoms, 1);
  EXPECT_EQ(h.bytes.size(), msg.size());
  EXPECT_EQ(h.bytes, msg);
  const double late = (h.lastByteAt - (lead + s.lastSymbolEnd)) / 9600.0;
  EXPECT_LE(late, 0.3) << "last byte " << late << " s after the last symbol";
}

// The pattern with the standard's flush behind it (144 zeros, then zeros to
// the end of the block holding the 144th) is the end wherever it lies: at
// each of the 8 bit offsets, ending at a block's end and across one. The
// signal stops with the flush's block, as a standard sender's does; what
// comes out is the whole bytes before the pattern (the bits of a byte it cuts
// are dropped).
TEST_P(EveryMode, AnEndWithItsFlushAtAnyBitOffset) {
  const int mode = GetParam();
  const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
  const long B = mi->blockDataBits;
  const long blockSamples = 4L * (mi->preambleFrames == 24 ? 11520 : 1440);
  const long first = 8 * 24;  // data before the pattern
  std::vector<long> starts;
  for (int k = 0; k < 8; ++k) starts.push_back(first + k);
  const long boundary = ((first + 32) / B + 1) * B;
  starts.push_back(boundary - 32);  // ending at a block's end
  starts.push_back(boundary - 16);  // across a block's end
  for (long start : starts) {
    SCOPED_TRACE(std::string(mi->keyword) + ", pattern from bit " + std::to_string(start));
    const long e = start + 32;
    const long flushEnd = ((e + 143) / B + 1) * B;
    std::vector<uint8_t> msg = Pattern(static_cast<int>((flushEnd + 7) / 8 + 8), 700 + mode);
    PutBits(msg, start, kM110AEom);
    for (long i = e; i < flushEnd; ++i) PutBits(msg, i, 0, 1);
    PutBits(msg, flushEnd, 0xFF, 8);
    const Sent s = Transmit(mode, msg);
    const long cut = s.dataStart - 22 + flushEnd / B * blockSamples + 40;
    long lead;
    const Heard h = Receive(Air(s, cut, 1.0, 99.0, 1, &lead));
    EXPECT_EQ(h.syncs, 1);
    EXPECT_EQ(h.eoms, 1);
    EXPECT_EQ(h.bytes, std::vector<uint8_t>(msg.begin(), msg.begin() + start / 8));
  }
}

// A signal that ends without the pattern on an interleaver block boundary (a
// sender that omits it, the pattern's block lost in a fade) gives exactly the
// data it carried, and nothing decoded from the 12 s of silence or noise after
// it; a preamble alone gives nothing at all.
TEST_P(EveryMode, NothingAfterASignalWithoutItsEnd) {
  const int mode = GetParam();
  const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
  const long blockSamples = 4L * (mi->preambleFrames == 24 ? 11520 : 1440);
  const auto msg = WholeBlocks(mode, 400 + mode);
  const long blocks = 8L * static_cast<long>(msg.size()) / mi->blockDataBits;
  const Sent s = Transmit(mode, msg);
  const long firstSymbol = s.dataStart - 22;
  // The pattern's block begins right after the message's: cut there, once the
  // last symbol's pulse has passed (40 samples), and right after the preamble.
  for (int alone = 0; alone < 2; ++alone) {
    const long cut = firstSymbol + (alone ? 0 : blocks * blockSamples) + 40;
    for (int noisy = 0; noisy < 2; ++noisy) {
      SCOPED_TRACE(std::string(mi->keyword) + (alone ? ", the preamble alone" : ", the data blocks") + ", " +
                   kSilence[noisy]);
      long lead;
      const Heard h = Receive(Air(s, cut, 12.0, noisy ? 20.0 : 99.0, 110 + mode, &lead));
      EXPECT_EQ(h.syncs, 1);
      EXPECT_EQ(h.eoms, 0);
      if (alone) {
        EXPECT_EQ(h.bytes.size(), 0u);
      } else {
        EXPECT_EQ(h.bytes.size(), msg.size());
        EXPECT_EQ(h.bytes, msg);
      }
    }
  }
}

// The same on the station's own audio path (48 kHz through the card's
// interpolator and decimator), the data blocks into 12 s of silence and of
// noise: the data it carried, not a byte more.
TEST_P(EveryMode, NothingAfterASignalWithoutItsEndOnTheStationsPath) {
  const int mode = GetParam();
  const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
  const long blockSamples = 4L * (mi->preambleFrames == 24 ? 11520 : 1440);
  const auto msg = WholeBlocks(mode, 500 + mode);
  const long blocks = 8L * static_cast<long>(msg.size()) / mi->blockDataBits;
  const Sent s = Transmit(mode, msg);
  const long cut = s.dataStart - 22 + blocks * blockSamples + 40;
  for (int noisy = 0; noisy < 2; ++noisy) {
    SCOPED_TRACE(std::string(mi->keyword) + ", " + kSilence[noisy]);
    long lead;
    const std::vector<float> x = Air(s, cut, 12.0, 99.0, 0, &lead);
    const Heard h = ReceivePcm(StationAir(x, noisy ? 20.0 : 99.0, 130 + mode));
    EXPECT_EQ(h.syncs, 1);
    EXPECT_EQ(h.eoms, 0);
    EXPECT_EQ(h.bytes.size(), msg.size());
    EXPECT_EQ(h.bytes, msg);
  }
}

INSTANTIATE_TEST_SUITE_P(M110AEndOfMessage, EveryMode, ::testing::Range(0, kM110ADataModes),
                         [](const ::testing::TestParamInfo<int> &i) {
                           return std::string(Modem110A_ModeInfo(i.param)->keyword);
                         });
