// Bit error rates through the station's receive path (transmitter, the
// channel simulator's model at 9600 Hz, 16-bit samples into RxSamples), at a
// few points of the standard's performance table with 1 dB of margin, of the
// ideal coded curves plus 2 dB, with +-75 Hz of offset and with 1 Hz/s of
// drift. Each point runs enough bits to resolve its target: zero or one or
// two errors allowed where the target is 1e-5, so at most a third of the
// target rate. Seeded, so every run sees the same channel.
//
// Unoptimised builds (the sanitizer passes) run one short transmission per
// point: they check the same paths for memory and undefined behaviour, not
// the statistics, which take the optimised build's full bit counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "m110a_pipeline.h"

using namespace m110a_test;

namespace {

#ifdef NDEBUG
constexpr bool kFull = true;
#else
constexpr bool kFull = false;
#endif

struct Point {
  int mode;
  double snrDb;
  double delayMs = 0.0, spreadHz = 0.0;  // fading when spreadHz > 0
  double offsetHz = 0.0;                 // alternating sign per transmission
  double driftHz = 0.0;                  // alternating sign per transmission
};

// Air seconds of one transmission: whole interleaver blocks amortise the
// preamble; long interleave needs longer messages.
int Bytes(int mode) {
  const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
  const int seconds = kFull ? (mi->preambleFrames == 24 ? 60 : 30) : 6;
  return std::max(16, mi->rate * seconds / 8);
}

Trial Measure(const Point &p, int transmissions, unsigned seed) {
  Trial sum;
  const int n = kFull ? transmissions : 1;
  for (int i = 0; i < n; ++i) {
    ChannelParams cp;
    cp.noise = true;
    cp.snrDb = p.snrDb;
    if (p.spreadHz > 0.0) {
      cp.fading = true;
      cp.delayMs = p.delayMs;
      cp.spreadHz = p.spreadHz;
    }
    cp.offsetHz = i % 2 ? -p.offsetHz : p.offsetHz;
    cp.driftHz = i % 2 ? -p.driftHz : p.driftHz;
    Trial t = RunTrial(p.mode, cp, Bytes(p.mode), seed + 7919u * i);
    sum.bits += t.bits;
    sum.errors += t.errors;
    sum.syncs += t.syncs;
  }
  return sum;
}

// At most `allowed` errors in the bits of `transmissions` messages; every
// message must have been synchronised on.
void ExpectAtMost(const Point &p, int transmissions, long allowed, unsigned seed) {
  Trial t = Measure(p, transmissions, seed);
  const int n = kFull ? transmissions : 1;
  EXPECT_EQ(t.syncs, n);
  EXPECT_LE(t.errors, kFull ? allowed : allowed / transmissions)
      << t.errors << " bit errors in " << t.bits << " bits";
}

}  // namespace

// The standard: 1e-5 at 10 dB on one fixed path; the ideal coded curve
// reaches it at 7.1 dB. Both targets (9.0 and 9.1 dB) at 9.0 dB.
TEST(M110ABitErrors, Short2400OnAwgnAt9dB) {
  ExpectAtMost({M110A_2400S, 9.0}, 4, 2, 101);  // 288 000 bits
}

// Ideal coded curve 1e-5 at 3.2 dB: target 5.2 dB.
TEST(M110ABitErrors, Short1200OnAwgnAt5dB) {
  ExpectAtMost({M110A_1200S, 5.2}, 4, 1, 102);  // 144 000 bits
}

// Ideal coded curve 1e-5 at 0.1 dB: target 2.1 dB.
TEST(M110ABitErrors, Short600OnAwgnAt2dB) {
  ExpectAtMost({M110A_600S, 2.1}, 6, 1, 103);  // 108 000 bits
}

// The standard: uncoded 4800 bps, 1e-3 at 17 dB.
TEST(M110ABitErrors, Uncoded4800OnAwgnAt16dB) {
  ExpectAtMost({M110A_4800S, 16.0}, 2, 288, 104);  // 288 000 bits
}

// The standard on two fading paths 2 ms apart with 1 Hz of spread (long
// interleave): 2400 bps 1e-5 at 18 dB, 1200 at 11 dB, 600 at 7 dB.
TEST(M110ABitErrors, Long2400OnTwoFadingPathsAt17dB) {
  ExpectAtMost({M110A_2400L, 17.0, 2.0, 1.0}, 2, 2, 105);  // 288 000 bits
}

TEST(M110ABitErrors, Long1200OnTwoFadingPathsAt10dB) {
  ExpectAtMost({M110A_1200L, 10.0, 2.0, 1.0}, 2, 1, 106);  // 144 000 bits
}

TEST(M110ABitErrors, Long600OnTwoFadingPathsAt6dB) {
  ExpectAtMost({M110A_600L, 6.0, 2.0, 1.0}, 3, 1, 107);  // 108 000 bits
}

// 4800 bps on 2 ms, 0.5 Hz: 1e-3 at 27 dB.
TEST(M110ABitErrors, Uncoded4800OnTwoFadingPathsAt26dB) {
  ExpectAtMost({M110A_4800S, 26.0, 2.0, 0.5}, 2, 288, 108);  // 288 000 bits
}

// 5 ms, 5 Hz: 300 bps 1e-5 at 7 dB, 75 bps at 2 dB.
TEST(M110ABitErrors, Long300OnTwoFastFadingPathsAt6dB) {
  ExpectAtMost({M110A_300L, 6.0, 5.0, 5.0}, 6, 1, 109);  // 108 000 bits
}

TEST(M110ABitErrors, Long75OnTwoFastFadingPathsAt1dB) {
  ExpectAtMost({M110A_75NL, 1.0, 5.0, 5.0}, 24, 1, 110);  // 108 000 bits
}

// +-75 Hz may cost at most 1 dB: the 9 dB and 2.1 dB points one dB up.
TEST(M110ABitErrors, Short2400With75HzOffsetAt10dB) {
  ExpectAtMost({M110A_2400S, 10.0, 0, 0, 75.0}, 4, 2, 111);
}

TEST(M110ABitErrors, Short600With75HzOffsetAt3dB) {
  ExpectAtMost({M110A_600S, 3.1, 0, 0, 75.0}, 6, 1, 112);
}

// A drift of 1 Hz/s over 30 s messages is followed.
TEST(M110ABitErrors, Short2400WithDriftAt10dB) {
  ExpectAtMost({M110A_2400S, 10.0, 0, 0, 0, 1.0}, 4, 2, 113);
}

// Transmissions through separate modems on two threads at once, as the
// benchmark runs them: same results as one after the other.
TEST(M110ABitErrorsThreaded, TwoReceiversAtOnce) {
  ChannelParams cp;
  cp.noise = true;
  cp.snrDb = 12.0;
  Trial a, b;
  std::thread ta([&] { a = RunTrial(M110A_2400S, cp, 600, 5); });
  std::thread tb([&] { b = RunTrial(M110A_600S, cp, 150, 6); });
  ta.join();
  tb.join();
  Trial a1 = RunTrial(M110A_2400S, cp, 600, 5), b1 = RunTrial(M110A_600S, cp, 150, 6);
  EXPECT_EQ(a.errors, a1.errors);
  EXPECT_EQ(b.errors, b1.errors);
  EXPECT_EQ(a.syncs, 1);
  EXPECT_EQ(b.syncs, 1);
}
