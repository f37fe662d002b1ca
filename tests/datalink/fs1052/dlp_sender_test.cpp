// The sending side against a scripted peer: announcements, series, ACK
// bitmaps, retries, rates, priorities, broadcast passes and the timers.
#include <gtest/gtest.h>

#include <string>

#include "dlp_test_util.h"

using namespace dlp_test;

namespace {

int Occurrences(const std::string &hay, const std::string &needle) {
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

std::vector<uint8_t> Bytes(int n) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 13 + 1);
  return v;
}

// The peer XYZ answering ABCDE.
std::vector<uint8_t> Herald(int linkState = DLP_FRAME_CALL_ACK) {
  DlpControlFrame f = Frame(1, DLP_ADDRESS_2_BYTE, "XYZ", "DE");
  f.linkState = linkState;
  f.ackType = DLP_HERALD_ACK;
  f.negotiationMode = 1;
  return OnAir(f);
}
std::vector<uint8_t> DataAck(int ackSeq, const std::vector<int> &seqs, int negotiation = 1) {
  DlpControlFrame f = Frame(2, DLP_ADDRESS_2_BYTE, "XYZ", "DE");
  f.linkState = DLP_FRAME_LINK_UP;
  f.ackType = DLP_DATA_ACK;
  f.ackSeq = ackSeq;
  f.negotiationMode = negotiation;
  for (int s : seqs) DlpAck_Set(f.bitmap, s);
  return OnAir(f);
}

std::vector<int> Seqs(int first, int last) {
  std::vector<int> v;
  for (int i = first; i <= last; ++i) v.push_back(i);
  return v;
}

// A station with a message waiting, up to its first announcement on air.
struct Sender : Station {
  explicit Sender(const DlpOptions &o, bool trace = false) : Station("ABCDE", "XYZ", trace) {
    DlpOptions p = o;
    p.trace = trace ? 1 : 0;
    dlp.Configure(p);
    dlp.SetLinkAvailable();
  }
  DlpControlFrame Last(int bytesPerFrame = 100) {
    DlpControlFrame f;
    EXPECT_TRUE(ControlOf(sent.back(), f, bytesPerFrame));
    return f;
  }
};

TEST(DlpSender, TimersFireOnTheirTick) {
  Sender s(DlpOptions{});
  auto m = Bytes(10);
  ASSERT_EQ(s.dlp.SubmitMessage(m.data(), 10, 0, 1, 0), 0);
  // On an open link a submit brings the poll forward: it comes at the 21st
  // tick; its 0.0 s request at the next tick; the transmission's own 0.0 s
  // wait, started in that tick, fires at the one after.
  s.Ticks(22);
  EXPECT_NEAR(s.dlp.TimerSeconds(DLP_LINK_SEND_CONTROL_FRAME_TIMEOUT), 0.01, 1e-9);
  EXPECT_TRUE(s.sent.empty());
  s.Ticks(1);
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0].keyword, "600S");
  ASSERT_EQ(s.keywords.size(), 1u);  // the mode is set before each transmission
  EXPECT_EQ(s.keywords[0], "600S");
}

TEST(DlpSender, SeriesOfAQuarterKilobyte) {
  Sender s(DlpOptions{}, true);
  const auto m = Bytes(250);
  s.dlp.SubmitMessage(m.data(), 250, 2, 77, 0);
  s.Seconds(6.1);
  ASSERT_EQ(s.sent.size(), 1u);
  DlpControlFrame ann = s.Last();
  EXPECT_EQ(ann.type, 3);
  EXPECT_EQ(ann.addressMode, DLP_ADDRESS_18_BYTE);
  EXPECT_EQ(ann.linkState, DLP_FRAME_CALLING);
  EXPECT_EQ(ann.timeoutCode, 9);  // retry count 10: ceil(254 / 30)
  EXPECT_EQ(ann.framesInNextSeries, 3);
  EXPECT_EQ(ann.bytesPerFrame, 100);
  EXPECT_EQ(ann.rateCode, 3);
  EXPECT_EQ(ann.txMessageSizeBits, 2000);
  EXPECT_EQ(ann.txPriority, 2);
  EXPECT_EQ(ann.txNextBytePosition, 0);
  EXPECT_STREQ(ann.source, "ABCDE");
  EXPECT_STREQ(ann.destination, "XYZ");
  s.Played();

  s.Feed(Herald());
  // Sending: the wait is the series' air time and a block, then the
  // acknowledgement's with its turnaround: 3 x 888 bits at 600S = 8 blocks
  // = 4.8 s, + 0.6; a type 2 frame, 536 bits = 2 blocks, + 0.6; two
  // blocks of decoding, + 1.2; the margin, + 6.
  EXPECT_NEAR(s.dlp.TimerSeconds(DLP_T_D_TIMEOUT), 4.8 + 0.6 + 1.8 + 1.2 + 6.0 + 0.01, 1e-6);
  s.Seconds(1.1);
  ASSERT_EQ(s.sent.size(), 2u);
  Split sp = SplitTransmission(s.sent[1].bytes, 100);
  ASSERT_TRUE(sp.ok);
  EXPECT_TRUE(sp.control.empty());
  ASSERT_EQ(sp.data.size(), 3u);
  EXPECT_EQ(s.sent[1].bytes[0], 0x5C);
  EXPECT_EQ(s.sent[1].bytes[1], 0x5C);
  EXPECT_EQ(s.sent[1].bytes[2], 0x5C);  // one, then two before the first frame
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sp.data[i].sequence, 3 - i);
    EXPECT_EQ(sp.data[i].offset, 100 * i);
  }
  EXPECT_TRUE(std::equal(m.begin() + 200, m.end(), sp.data[2].data.begin()));
  EXPECT_EQ(sp.data[2].data[49], m[249]);
  for (int i = 50; i < 100; ++i) EXPECT_EQ(sp.data[2].data[i], 0);  // padding
  s.Played();

  // Sequence numbers 3 and 1 acknowledged: the middle frame alone goes again.
  s.Feed(DataAck(0, {3, 1}));
  EXPECT_NE(s.trace.find("BLOCKS SENT 3 ACKED 2\n"), std::string::npos);
  s.Seconds(1.1);
  ASSERT_EQ(s.sent.size(), 3u);
  DlpControlFrame next = s.Last();
  EXPECT_EQ(next.type, 2);  // the peer negotiates every series
  EXPECT_EQ(next.framesInNextSeries, 1);
  EXPECT_EQ(next.linkState, DLP_FRAME_LINK_UP);
  s.Played();
  s.Feed(Herald(DLP_FRAME_LINK_UP));
  s.Seconds(1.1);
  ASSERT_EQ(s.sent.size(), 4u);
  sp = SplitTransmission(s.sent[3].bytes, 100);
  ASSERT_EQ(sp.data.size(), 1u);
  EXPECT_EQ(sp.data[0].sequence, 1);
  EXPECT_EQ(sp.data[0].offset, 100);
  s.Played();
  EXPECT_EQ(s.Count(DLP_EVENT_MESSAGE_CONFIRM), 0);
  s.Feed(DataAck(1, {1}));
  ASSERT_EQ(s.Count(DLP_EVENT_MESSAGE_CONFIRM), 1);
  EXPECT_EQ(s.events.back()->messageId, 77);
  EXPECT_EQ(s.events.back()->priority, 2);
  EXPECT_EQ(s.dlp.GetStatus().txSlotsInUse, 0);
}

// The time left counts the series on air by when its acknowledgement is
// due, and never falls to nothing while one is awaited; the time spent
// awaiting the peer since it was last heard is counted for the progress
// lines (our own transmissions not).
TEST(DlpSender, TimeLeftKeepsTheAwaitedAnswer) {
  Sender s(DlpOptions{});
  const auto m = Bytes(250);
  s.dlp.SubmitMessage(m.data(), 250, 0, 5, 0);
  s.Seconds(6.1);
  s.Played();
  s.Feed(Herald());
  s.Seconds(1.1);
  ASSERT_EQ(s.sent.size(), 2u);  // the three frames of the series
  s.Played();
  // 14.4 s from the hand-out to the acknowledgement (see above), 1.09 s of
  // it gone (handed out at the tick after the herald): nothing else of the
  // message is left.
  DlpProgress p = s.dlp.GetProgress();
  EXPECT_NEAR(p.sending.secondsLeft, 14.4 - 1.09, 0.05);
  // 1.1 s since the herald, 1.0 s of it the series out: 0.1 s awaited.
  EXPECT_EQ(p.sending.silentSeconds, 0);
  // Overdue and asked for again: at least the answer's turn is left.
  s.Seconds(30);
  p = s.dlp.GetProgress();
  EXPECT_GE(p.sending.secondsLeft, 6.0);
  EXPECT_EQ(p.sending.doneBytes, 0);
  // 31.1 s since the herald, less the series (1.0 s) and the request for
  // the acknowledgement (13 bytes at 600S: a block and the preamble's,
  // 1.2 s; its end never reported): 28.9 s.
  EXPECT_EQ(p.sending.silentSeconds, 29);
}

// While our own long series plays the peer is silent by design: the
// progress tells no silence then, only the time spent awaiting its answer
// after the series; a peer that stays silent still shows as such.
TEST(DlpSender, OwnLongSeriesIsNoSilenceOfThePeer) {
  for (bool answered : {true, false}) {
    Sender s(DlpOptions{});
    const auto m = Bytes(30000);
    s.dlp.SubmitMessage(m.data(), 30000, 0, 1, 0);
    s.Seconds(6.1);
    s.Played();
    s.Feed(Herald());
    s.Seconds(1.1);
    s.Played();
    // Five of five at 600S: 1200S, the maximum, follows in grown series.
    s.Feed(DataAck(0, {1, 2, 3, 4, 5}));
    s.Seconds(1.1);
    ASSERT_EQ(s.Last().framesInNextSeries, 255) << answered;
    ASSERT_EQ(s.Last().rateCode, 4) << answered;  // 1200S
    s.Played();
    s.Feed(Herald());
    const size_t series = s.sent.size();
    for (int t = 0; t < 200 && s.sent.size() == series; ++t) s.Ticks(1);
    ASSERT_EQ(s.sent.size(), series + 1) << answered;
    // Three sync bytes and 255 frames of 111 bytes, 226464 bits, with the
    // modem's 176 in 315 blocks of 0.6 s at 1200S, and the preamble's
    // block: 189.6 s on air, the peer silent all along.
    for (int t = 0; t < 1896; ++t) {
      s.Ticks(10);
      const DlpProgress p = s.dlp.GetProgress();
      ASSERT_TRUE(p.sending.active);
      ASSERT_LE(p.sending.silentSeconds, 1) << "on air for " << (t + 1) / 10 << "." << (t + 1) % 10 << " s";
    }
    s.Played();
    // The answer is due within the acknowledgement's air time, decoding and
    // the margin (about 10 s): counted from here.
    s.Seconds(5);
    EXPECT_EQ(s.dlp.GetProgress().sending.silentSeconds, 5) << answered;
    if (answered) {
      s.Feed(DataAck(2, {}));
      EXPECT_LE(s.dlp.GetProgress().sending.silentSeconds, 1);
      continue;
    }
    // Nothing comes: the requests for the acknowledgement go (short), and
    // the time awaiting the peer passes the minute.
    int most = 0;
    for (int t = 0; t < 70; ++t) {
      s.Seconds(1);
      s.Played();
      const DlpProgress p = s.dlp.GetProgress();
      ASSERT_TRUE(p.sending.active) << t;
      most = std::max(most, p.sending.silentSeconds);
    }
    EXPECT_GE(most, 60);
    EXPECT_GT(s.sent.size(), series + 1);  // asked again
  }
}

TEST(DlpSender, WaitForFiveFramesAt600) {
  Sender s(DlpOptions{});
  const auto m = Bytes(500);
  s.dlp.SubmitMessage(m.data(), 500, 0, 1, 0);
  s.Seconds(6.1);
  EXPECT_EQ(s.Last().framesInNextSeries, 5);
  // Announced and waiting for the herald, from the request at the 22nd
  // tick: the announcement (a type 3 frame, 632 bits = 2 blocks at 600S,
  // and a preamble: 1.8 s), the herald as long, two blocks of decoding and
  // the 6 s margin: 10.8 s.
  EXPECT_NEAR(s.dlp.TimerSeconds(DLP_T_D_TIMEOUT), 10.8 - (6.1 - 0.22) + 0.01, 0.011);
  s.Played();
  s.Feed(Herald());
  // 5 x 888 bits at 600S: ceil(4616 / 360) = 13 blocks = 7.8 s, + 0.6;
  // the acknowledgement 1.8 s, decoding 1.2 s, the margin 6 s.
  EXPECT_NEAR(s.dlp.TimerSeconds(DLP_T_D_TIMEOUT), 7.8 + 0.6 + 1.8 + 1.2 + 6.0 + 0.01, 1e-6);
}

// The first series at a rate is a sixteenth of the rate's series (at least
// five frames, enough to step up on); once one went through the series
// takes the rate's full size.
TEST(DlpSender, FirstSeriesAtARateIsShort) {
  Sender s(DlpOptions{});
  const auto m = Bytes(20000);
  s.dlp.SubmitMessage(m.data(), 20000, 0, 1, 0);
  s.Seconds(6.1);
  EXPECT_EQ(s.Last().framesInNextSeries, 5);
  EXPECT_EQ(s.Last().rateCode, 3);  // 600S
  s.Played();
  s.Feed(Herald());
  s.Seconds(1.1);
  ASSERT_EQ(s.sent.size(), 2u);
  s.Played();
  // Four of five: still 600S, which has carried more than half of a series
  // and sends its full 64 frames now.
  s.Feed(DataAck(0, {1, 2, 3, 5}));
  s.Seconds(1.1);
  EXPECT_EQ(s.Last().framesInNextSeries, 64);
  EXPECT_EQ(s.Last().rateCode, 3);
  s.Played();
  s.Feed(Herald());
  s.Seconds(1.1);
  s.Played();
  s.Feed(DataAck(1, Seqs(1, 64)));
  s.Seconds(1.1);
  // All 64: up to 1200S, never tried here, whose first series is 8 frames.
  EXPECT_EQ(s.Last().framesInNextSeries, 8);
  EXPECT_EQ(s.Last().rateCode, 4);
  s.Played();
  s.Feed(Herald());
  s.Seconds(1.1);
  s.Played();
  s.Feed(DataAck(0, Seqs(1, 8)));
  s.Seconds(1.1);
  // 1200S is the maximum and its first series came through whole: the
  // series grows at once beyond its 128 frames (up to twice that, within
  // the 255 numbers), here to all that is left of the message: 20000 bytes
  // less 4 + 64 + 8 frames of 100, 124 frames.
  EXPECT_EQ(s.Last().framesInNextSeries, 124);
  EXPECT_EQ(s.Last().rateCode, 4);
}

// A short first series at 600S that comes through whole, where the maximum
// (1200) stops the climb at one rate: 1200S is the last rate to try and goes
// in a grown series at once (twice its 128 frames, within the 255 numbers).
// What that series brings back decides the next: all of it keeps the grown
// size; a frame lost, the rate's own 128; more than half lost, back to
// 600S's 64, and 1200S tried short (8 frames) the next time up.
TEST(DlpSender, AWholeShortSeriesBelowTheMaximumSendsItGrown) {
  for (int acked : {255, 254, 100}) {
    Sender s(DlpOptions{});
    const auto m = Bytes(60000);  // 600 frames of 100 bytes
    s.dlp.SubmitMessage(m.data(), 60000, 0, 1, 0);
    s.Seconds(6.1);
    ASSERT_EQ(s.Last().framesInNextSeries, 5);
    s.Played();
    s.Feed(Herald());
    s.Seconds(1.1);
    s.Played();
    s.Feed(DataAck(0, {1, 2, 3, 4, 5}));
    s.Seconds(1.1);
    EXPECT_EQ(s.Last().rateCode, 4) << acked;  // 1200S
    EXPECT_EQ(s.Last().framesInNextSeries, 255) << acked;
    s.Played();
    s.Feed(Herald());
    s.Seconds(1.1);
    s.Played();
    std::vector<int> seqs = Seqs(1, acked);
    s.Feed(DataAck(1, seqs));
    s.Seconds(1.1);
    EXPECT_EQ(s.Last().rateCode, acked < 128 ? 3 : 4) << acked;
    EXPECT_EQ(s.Last().framesInNextSeries, acked == 255 ? 255 : acked == 254 ? 128 : 64) << acked;
    if (acked >= 128) continue;
    s.Played();
    s.Feed(Herald());
    s.Seconds(1.1);
    s.Played();
    s.Feed(DataAck(0, Seqs(1, 64)));
    s.Seconds(1.1);
    EXPECT_EQ(s.Last().rateCode, 4);
    EXPECT_EQ(s.Last().framesInNextSeries, 8);
  }
}

// A first series at a rate that comes through whole climbs two rates when
// the maximum allows; one that loses frames climbs one at most.
TEST(DlpSender, AWholeFirstSeriesClimbsTwoRates) {
  for (bool whole : {true, false}) {
    DlpOptions o;
    o.arqMaximumBps = 2400;
    Sender s(o);
    const auto m = Bytes(20000);
    s.dlp.SubmitMessage(m.data(), 20000, 0, 1, 0);
    s.Seconds(6.1);
    ASSERT_EQ(s.Last().framesInNextSeries, 5);
    s.Played();
    s.Feed(Herald());
    s.Seconds(1.1);
    s.Played();
    if (whole) s.Feed(DataAck(0, {1, 2, 3, 4, 5}));
    else s.Feed(DataAck(0, {1, 2, 3, 5}));  // 4 of 5: not stepped at all
    s.Seconds(1.1);
    EXPECT_EQ(s.Last().rateCode, whole ? 5 : 3) << whole;  // 2400S, or still 600S
    EXPECT_EQ(s.Last().framesInNextSeries, whole ? 15 : 64) << whole;
  }
}

TEST(DlpSender, AckBitsBeyondTheSeriesAreIgnored) {
  Sender s(DlpOptions{}, true);
  const auto m = Bytes(250);
  s.dlp.SubmitMessage(m.data(), 250, 0, 1, 0);
  s.Seconds(6.1);
  s.Played();
  s.Feed(Herald());
  s.Seconds(1.1);
  s.Played();
  DlpControlFrame f = Frame(2, DLP_ADDRESS_2_BYTE, "XYZ", "DE");
  f.ackType = DLP_DATA_ACK;
  memset(f.bitmap, 0xFF, 32);  // all 255 sequence numbers and flow control
  s.Feed(OnAir(f));
  EXPECT_NE(s.trace.find("BLOCKS SENT 3 ACKED 3\n"), std::string::npos);
  EXPECT_EQ(s.Count(DLP_EVENT_MESSAGE_CONFIRM), 1);
}

TEST(DlpSender, WrongAckSeqResendsAtALowerRate) {
  DlpOptions o;
  o.arqMinimumBps = 75;
  Sender s(o);
  const auto m = Bytes(250);
  s.dlp.SubmitMessage(m.data(), 250, 0, 1, 0);
  s.Seconds(6.1);
  s.Played();
  s.Feed(Herald());
  s.Seconds(1.1);
  s.Played();
  s.Feed(DataAck(1, {3, 2, 1}));  // an old acknowledgement
  EXPECT_EQ(s.dlp.GetStatus().arqRateMode, DLP_MODE_300S);
  s.Seconds(1.1);
  // The rate changed the series: announced again before it goes.
  ASSERT_EQ(s.sent.size(), 3u);
  DlpControlFrame f = s.Last();
  EXPECT_EQ(f.rateCode, 2);
  EXPECT_EQ(f.framesInNextSeries, 3);
  EXPECT_EQ(s.Count(DLP_EVENT_MESSAGE_CONFIRM), 0);
}

// The wait for a series' acknowledgement (14.41 s from the herald here: see
// SeriesOfAQuarterKilobyte) that ends while the modem is in sync on a far signal
// (an answer sent slower than ours) holds the retry until that signal ends, at
// most 20 s: an acknowledgement request then would key over the answer.
struct HeldSender : Sender {
  double heraldAt = 0;  // seconds on the test's clock
  HeldSender() : Sender(DlpOptions{}, true) {
    const auto m = Bytes(250);
    dlp.SubmitMessage(m.data(), 250, 0, 9, 0);
    Seconds(6.1);
    Played();
    Feed(Herald());
    heraldAt = nowMs / 1000.0;
    Seconds(1.1);
    EXPECT_EQ(sent.size(), 2u);  // the series
    Played();
  }
  void At(double s) { Seconds(heraldAt + s - nowMs / 1000.0); }
};

TEST(DlpSender, AnAnswerArrivingWhenTheWaitEndsIsReadNotKeyedOver) {
  HeldSender s;
  s.At(9.1);
  s.dlp.OnRxSync();  // the peer's answer begins, at a slower rate than ours
  s.At(20.0);        // 5.6 s past the wait
  EXPECT_EQ(s.sent.size(), 2u);
  EXPECT_NE(s.trace.find("Answer wait over with a signal heard"), std::string::npos);
  s.Feed(DataAck(0, {3, 2, 1}));
  s.dlp.OnRxLost();
  EXPECT_EQ(s.Count(DLP_EVENT_MESSAGE_CONFIRM), 1);
  EXPECT_EQ(s.sent.size(), 2u);  // no request for it went out
}

TEST(DlpSender, AHeardSignalThatBringsNoAnswerIsRetriedAtItsEnd) {
  HeldSender s;
  s.At(9.1);
  s.dlp.OnRxSync();
  s.At(17.0);
  EXPECT_EQ(s.sent.size(), 2u);
  s.dlp.OnRxLost();  // it ends with nothing for us
  // The held wait looks every 0.11 s, the request goes 0.11 s after.
  s.At(17.3);
  ASSERT_EQ(s.sent.size(), 3u);
  EXPECT_EQ(s.Last().ackType, DLP_DATA_ACK_REQUEST);
}

TEST(DlpSender, ASignalHeardForeverHoldsTheRetryTwentySeconds) {
  HeldSender s;
  s.At(9.1);
  s.dlp.OnRxSync();  // never ends
  s.At(34.3);        // held since 14.41 s
  EXPECT_EQ(s.sent.size(), 2u);
  s.At(34.8);
  ASSERT_EQ(s.sent.size(), 3u);
  EXPECT_EQ(s.Last().ackType, DLP_DATA_ACK_REQUEST);
}

// Without a far signal the retry goes when the wait ends.
TEST(DlpSender, WithoutASignalTheRetryGoesWhenTheWaitEnds) {
  HeldSender s;
  s.At(14.3);
  EXPECT_EQ(s.sent.size(), 2u);
  s.At(14.7);
  ASSERT_EQ(s.sent.size(), 3u);
  EXPECT_EQ(s.Last().ackType, DLP_DATA_ACK_REQUEST);
}

// Noise read as a preamble of 75NL while the acknowledgement is awaited,
// with nothing decoded from it: the request for the acknowledgement goes at
// the link's 600S, not at 75 bps with the long interleave.
TEST(DlpSender, ANoiseReadAsAPreambleLeavesTheRequestAtTheLinkRate) {
  HeldSender s;
  s.At(9.1);
  s.dlp.OnRxSync();
  s.dlp.SetHeardMode(DLP_MODE_75NL);
  s.Feed({0x00, 0x37, 0xA2, 0x91, 0x0E, 0xF3});
  s.At(10.1);
  s.dlp.OnRxLost();
  s.At(14.7);
  ASSERT_EQ(s.sent.size(), 3u);
  EXPECT_EQ(s.Last().ackType, DLP_DATA_ACK_REQUEST);
  EXPECT_EQ(s.sent.back().keyword, "600S");
}

// The peer's herald acknowledgement came whole in 150L: the request for the
// series' acknowledgement goes no faster (the series itself at the ARQ rate).
TEST(DlpSender, AnAnswerHeardInALongInterleaveSetsTheRequests) {
  Sender s(DlpOptions{});
  const auto m = Bytes(250);
  s.dlp.SubmitMessage(m.data(), 250, 0, 9, 0);
  s.Seconds(6.1);
  s.Played();
  s.dlp.OnRxSync();
  s.dlp.SetHeardMode(DLP_MODE_150L);
  s.Feed(Herald());
  s.dlp.OnRxLost();
  s.Seconds(1.1);
  ASSERT_EQ(s.sent.size(), 2u);
  EXPECT_EQ(s.sent.back().keyword, "600S");
  s.Played();
  for (int i = 0; i < 12000 && s.sent.size() == 2u; ++i) s.Ticks(1);
  ASSERT_EQ(s.sent.size(), 3u);
  EXPECT_EQ(s.Last().ackType, DLP_DATA_ACK_REQUEST);
  EXPECT_EQ(s.sent.back().keyword, "150L");
}

TEST(DlpSender, UnansweredGivesUpWithFallingTimeout) {
  DlpOptions o;
  o.arqMinimumBps = 75;
  Sender s(o);
  const auto m = Bytes(20000);
  s.dlp.SubmitMessage(m.data(), 20000, 0, 5, 0);
  std::vector<int> codes, rates, frames, interleaves;
  std::vector<std::string> keywords;
  for (int i = 0; i < 2000 && s.Count(DLP_EVENT_DISCONNECT_INDICATION) == 0; ++i) {
    const size_t before = s.sent.size();
    s.Seconds(1);
    if (s.sent.size() > before) {
      DlpControlFrame f = s.Last();
      codes.push_back(f.timeoutCode);
      rates.push_back(f.rateCode);
      interleaves.push_back(f.longInterleave);
      frames.push_back(f.framesInNextSeries);
      keywords.push_back(s.sent.back().keyword);
      s.Played();
    }
  }
  // The first announcement and ten retries, the link timeout falling from
  // 9 (300 s) to 0 (30 s); the rate steps down at every even retry until
  // 75 bps, then to its long interleave. No rate has carried a series, so
  // each offers its first, short series (five frames).
  EXPECT_EQ(codes, (std::vector<int>{9, 8, 7, 6, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(rates, (std::vector<int>{3, 3, 2, 2, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(interleaves, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(frames, (std::vector<int>{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}));
  // Each announcement goes at the rate its series would: a channel that
  // loses the data loses the control frames sent faster.
  EXPECT_EQ(keywords, (std::vector<std::string>{"600S", "600S", "300S", "300S", "150S", "150S", "75NS", "75NS",
                                                  "75NL", "75NL", "75NL"}));
  ASSERT_EQ(s.Count(DLP_EVENT_MESSAGE_FAILED), 1);
  // At 75NL nothing lower is allowed: the failure says so, with how long
  // the peer has been silent (all along).
  const DlpEvent *failed = s.First(DLP_EVENT_MESSAGE_FAILED);
  EXPECT_EQ(failed->reason, DLP_FAIL_RATE_FLOOR);
  EXPECT_GT(failed->silentSeconds, 300);
  EXPECT_EQ(failed->doneBytes, 0);
  EXPECT_EQ(failed->sizeBytes, 20000);
  EXPECT_EQ(s.Count(DLP_EVENT_DISCONNECT_INDICATION), 1);
  EXPECT_EQ(s.dlp.GetStatus().lsmState, DLP_LINK_IDLE_STATE);
  EXPECT_EQ(s.dlp.GetStatus().txSlotsInUse, 0);
}

TEST(DlpSender, ImmediateModeStartsLinkedUp) {
  DlpOptions o;
  o.immediateMode = 1;
  Sender s(o);
  const auto m = Bytes(5);
  s.dlp.SubmitMessage(m.data(), 5, 0, 1, 0);
  s.Seconds(6.1);
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.Last().linkState, DLP_FRAME_LINK_UP);
}

TEST(DlpSender, NothingWithoutTheLink) {
  Station s;
  const auto m = Bytes(50);
  s.dlp.SubmitMessage(m.data(), 50, 0, 1, 0);
  s.Seconds(600);
  EXPECT_TRUE(s.sent.empty());
  s.dlp.SetLinkAvailable();
  s.Seconds(6.1);
  EXPECT_EQ(s.sent.size(), 1u);
}

// A message that waited for the link goes on air a second after the link came
// up, not at the next five-second poll: three seconds into the poll's five the
// link comes up and brings the poll forward to 1.0 s on, the 101st tick (4000 +
// 101 x 10 ms passes 5000); its 0.0 s request fires at the 102nd and the
// transmission's own 0.0 s wait at the 103rd.
TEST(DlpSender, WaitingMessageStartsASecondAfterTheLink) {
  Station s;
  const auto m = Bytes(50);
  s.dlp.SubmitMessage(m.data(), 50, 0, 1, 0);
  s.Ticks(300);
  ASSERT_TRUE(s.sent.empty());
  s.dlp.SetLinkAvailable();
  s.Ticks(102);
  EXPECT_TRUE(s.sent.empty());
  s.Ticks(1);
  ASSERT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.sent[0].keyword, "600S");
}

TEST(DlpSender, KilledLinkPutsNothingOnAir) {
  Sender s(DlpOptions{});
  const auto m = Bytes(50);
  s.dlp.SubmitMessage(m.data(), 50, 0, 1, 0);
  s.Ticks(22);  // the wait before the announcement runs (it ends at the next tick)
  ASSERT_GT(s.dlp.TimerSeconds(DLP_LINK_SEND_CONTROL_FRAME_TIMEOUT), 0);
  s.dlp.Reset();
  EXPECT_GT(s.dlp.GetStatus().activeTimers, 0);  // Reset leaves timers
  s.Seconds(120);
  EXPECT_TRUE(s.sent.empty());
  EXPECT_EQ(s.Count(DLP_EVENT_MESSAGE_FAILED), 0);  // nothing handed back
  // but not without a word: the message is reported abandoned, and why.
  ASSERT_EQ(s.Count(DLP_EVENT_TX_ABANDONED), 1);
  EXPECT_EQ(s.First(DLP_EVENT_TX_ABANDONED)->reason, DLP_FAIL_KILLED);
  EXPECT_EQ(s.First(DLP_EVENT_TX_ABANDONED)->messageId, 1);
  EXPECT_EQ(s.First(DLP_EVENT_TX_ABANDONED)->sizeBytes, 50);
}

TEST(DlpSender, PriorityAndSlotOrder) {
  Sender s(DlpOptions{});
  const auto m = Bytes(10);
  EXPECT_EQ(s.dlp.SubmitMessage(m.data(), 10, 1, 100, 0), 0);  // number 0
  EXPECT_EQ(s.dlp.SubmitMessage(m.data(), 10, 5, 101, 0), 1);  // number 1
  EXPECT_EQ(s.dlp.SubmitMessage(m.data(), 10, 5, 102, 0), 2);  // number 2
  s.Seconds(6.1);
  EXPECT_EQ(s.Last().txMessageId, 1);
  EXPECT_EQ(s.Last().txPriority, 5);
}

TEST(DlpSender, SubmitLimitsAndNumbers) {
  Station s;
  const auto m = Bytes(10);
  EXPECT_EQ(s.dlp.SubmitMessage(m.data(), 0, 0, 1, 0), -1);
  EXPECT_EQ(s.dlp.SubmitMessage(nullptr, 10, 0, 1, 0), -1);
  std::vector<uint8_t> big(2097152);
  EXPECT_EQ(s.dlp.SubmitMessage(big.data(), 2097152, 0, 1, 0), -1);
  EXPECT_EQ(s.dlp.SubmitMessage(big.data(), 2097151, 0, 1, 0), 0);
  for (int i = 1; i < 20; ++i) EXPECT_EQ(s.dlp.SubmitMessage(m.data(), 10, 0, 1, 0), i);
  EXPECT_EQ(s.dlp.SubmitMessage(m.data(), 10, 0, 1, 0), -1);  // all slots in use
  EXPECT_EQ(s.dlp.GetStatus().messageCounter, 20);            // refused ones take no number
  // Numbers run to 255 and wrap; Stop starts them at 0 again.
  for (int round = 0; round < 12; ++round) {
    s.dlp.Reset();
    for (int i = 0; i < 20; ++i) s.dlp.SubmitMessage(m.data(), 10, 0, 1, 0);
  }
  EXPECT_EQ(s.dlp.GetStatus().messageCounter, (20 + 12 * 20) % 256);
  s.dlp.Stop();
  EXPECT_EQ(s.dlp.GetStatus().messageCounter, 0);
  EXPECT_EQ(s.dlp.GetStatus().txSlotsInUse, 0);
  EXPECT_EQ(s.dlp.GetStatus().activeTimers, 0);
}

TEST(DlpSender, BroadcastPassesThenOneConfirm) {
  for (int passes : {1, 2}) {
    DlpOptions o;
    o.broadcastTransmissions = passes;
    o.broadcastRate = DLP_MODE_1200S;
    Sender s(o);
    const auto m = Bytes(250);
    s.dlp.SubmitMessage(m.data(), 250, 0, 9, 1);
    s.Seconds(6.1);
    for (int pass = 0; pass < passes; ++pass) {
      ASSERT_EQ(s.sent.size(), static_cast<size_t>(pass + 1));
      const DlpTransmission &t = s.sent.back();
      EXPECT_EQ(t.keyword, "1200S");
      Split sp = SplitTransmission(t.bytes, 100);
      ASSERT_TRUE(sp.ok);
      ASSERT_EQ(sp.control.size(), 1u);
      EXPECT_EQ(sp.control[0].size(), 65u);  // broadcast frames are type 4
      ASSERT_EQ(sp.data.size(), 3u);
      EXPECT_EQ(sp.data[0].offset, 0);
      EXPECT_EQ(s.Count(DLP_EVENT_MESSAGE_CONFIRM), 0);
      s.Played();
      s.Seconds(2.1);
    }
    EXPECT_EQ(s.sent.size(), static_cast<size_t>(passes));
    EXPECT_EQ(s.Count(DLP_EVENT_MESSAGE_CONFIRM), 1) << passes;
    // With nothing more to send the link is let go 30 s later.
    s.Seconds(32);
    ASSERT_EQ(s.sent.size(), static_cast<size_t>(passes + 1));
    DlpControlFrame drop;
    ASSERT_TRUE(ControlOf(s.sent.back(), drop));
    EXPECT_EQ(drop.linkState, DLP_FRAME_DROPPING);
    EXPECT_EQ(s.Count(DLP_EVENT_DISCONNECT_CONFIRM), 1);
  }
}

TEST(DlpSender, BroadcastSeriesCoverTheWholeMessage) {
  // Each series takes up where the last one ended: no byte skipped.
  DlpOptions o;
  o.broadcastRate = DLP_MODE_300S;  // 32 frames a series
  Sender s(o);
  const auto m = Bytes(10000);
  s.dlp.SubmitMessage(m.data(), 10000, 0, 9, 1);
  s.Seconds(6.1);
  std::vector<uint8_t> got(10000, 0);
  std::vector<int> offsets;
  for (int i = 0; i < 10 && s.Count(DLP_EVENT_MESSAGE_CONFIRM) == 0; ++i) {
    ASSERT_EQ(s.sent.size(), static_cast<size_t>(i + 1));
    Split sp = SplitTransmission(s.sent.back().bytes, 100);
    ASSERT_TRUE(sp.ok);
    for (auto &d : sp.data) {
      offsets.push_back(d.offset);
      std::copy(d.data.begin(), d.data.begin() + std::min(100, 10000 - d.offset), got.begin() + d.offset);
    }
    s.Played();
    s.Seconds(1.1);
  }
  EXPECT_EQ(offsets.size(), 100u);
  for (size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(offsets[i], static_cast<int>(i * 100));
  EXPECT_EQ(got, m);
  EXPECT_EQ(s.Count(DLP_EVENT_MESSAGE_CONFIRM), 1);
}

TEST(DlpSender, ForeignTransmissionEndIsIgnored) {
  Sender s(DlpOptions{});
  const auto m = Bytes(10000);
  s.dlp.SubmitMessage(m.data(), 10000, 0, 9, 1);
  s.Seconds(6.1);
  ASSERT_EQ(s.sent.size(), 1u);
  s.Played();
  s.Played();  // a second report (another user of the modem): not a series
  s.Seconds(1.1);
  ASSERT_EQ(s.sent.size(), 2u);
  Split sp = SplitTransmission(s.sent[1].bytes, 100);
  ASSERT_FALSE(sp.data.empty());
  EXPECT_EQ(sp.data[0].offset, 800);  // 75NS: the second series of 8, not a third
}

TEST(DlpSender, OneTransmissionOnTheModemAtATime) {
  Sender s(DlpOptions{});
  const auto m = Bytes(10);
  s.dlp.SubmitMessage(m.data(), 10, 0, 1, 0);
  s.Seconds(6.1);
  ASSERT_EQ(s.sent.size(), 1u);
  // The herald arrives while the announcement still plays (as far as the
  // link knows): the series waits for the end.
  s.Feed(Herald());
  s.Seconds(1.1);
  EXPECT_EQ(s.sent.size(), 1u);
  EXPECT_EQ(s.dlp.GetStatus().queuedTransmissions, 1);
  s.Played();
  EXPECT_EQ(s.sent.size(), 2u);
  // A host that never reports the end: after twice the air time and 30 s
  // the modem is taken as free.
  s.Feed(DataAck(0, {}));
  s.Seconds(1.1);
  const size_t n = s.sent.size();
  s.Seconds(40);
  EXPECT_GT(s.sent.size(), n);
}

TEST(DlpSender, ArqNeverAt4800AndSeriesFitTheBuffer) {
  DlpOptions o;
  o.arqDefaultRate = DLP_MODE_4800S;
  o.arqMinimumBps = 75;
  o.arqMaximumBps = 9600;
  o.frameSize = 1023;
  Sender s(o);
  EXPECT_EQ(s.dlp.GetStatus().arqRateMode, DLP_MODE_2400S);
  const auto m = Bytes(300000);
  s.dlp.SubmitMessage(m.data(), 300000, 0, 1, 0);
  s.Seconds(6.1);
  DlpControlFrame f = s.Last(1023);
  EXPECT_EQ(f.bytesPerFrame, 1023);
  EXPECT_EQ(f.framesInNextSeries, 15);  // the first series at 2400S: 255 / 16
  s.Played();
  s.Feed(Herald());
  s.Seconds(1.1);
  ASSERT_EQ(s.sent.size(), 2u);
  EXPECT_EQ(s.sent[1].keyword, "2400S");
  s.Played();
  std::vector<int> seqs;
  for (int i = 1; i <= 15; ++i) seqs.push_back(i);
  DlpControlFrame ack = Frame(2, DLP_ADDRESS_2_BYTE, "XYZ", "DE");
  ack.linkState = DLP_FRAME_LINK_UP;
  ack.ackType = DLP_DATA_ACK;
  ack.negotiationMode = 1;
  for (int q : seqs) DlpAck_Set(ack.bitmap, q);
  s.Feed(OnAir(ack));
  s.Seconds(1.1);
  f = s.Last(1023);
  EXPECT_EQ(f.framesInNextSeries, 96);  // (100000 - 68) / 1034, not 255
  s.Played();
  s.Feed(Herald());
  s.Seconds(1.1);
  ASSERT_EQ(s.sent.size(), 4u);
  EXPECT_LE(s.sent[3].bytes.size(), 100000u);
  EXPECT_EQ(s.sent[3].keyword, "2400S");
}

TEST(DlpSender, ConfigurationKeepsValuesInRange) {
  DlpOptions o;
  o.frameSize = 0;
  o.arqDefaultRate = 77;
  o.broadcastRate = -3;
  Sender s(o);
  EXPECT_EQ(s.dlp.GetStatus().arqRateMode, DLP_MODE_600S);
  EXPECT_EQ(s.dlp.GetStatus().broadcastRateMode, DLP_MODE_600S);
  const auto m = Bytes(3);
  s.dlp.SubmitMessage(m.data(), 3, 0, 1, 0);
  s.Seconds(6.1);
  EXPECT_EQ(s.Last(1).bytesPerFrame, 1);  // a frame carries a byte at least
  EXPECT_EQ(s.Last(1).framesInNextSeries, 3);
  // The eleven stored ints in their order.
  const int32_t v[11] = {1, 0, 2, 333, 7, 0x101, 3, 4, 8, 150, 2400};
  DlpOptions w = DlpOptions::FromInts(v);
  EXPECT_EQ(w.immediateMode, 1);
  EXPECT_EQ(w.frameSize, 333);
  EXPECT_EQ(w.trace, 1);  // the low byte
  EXPECT_EQ(w.arqMaximumBps, 2400);
  int32_t back[11];
  w.ToInts(back);
  EXPECT_EQ(back[3], 333);
  EXPECT_EQ(back[8], 8);
}

TEST(DlpSender, TraceOfEverySteps) {
  Sender s(DlpOptions{}, true);
  const auto m = Bytes(10);
  s.dlp.SubmitMessage(m.data(), 10, 0, 1, 0);
  s.Seconds(6.1);
  EXPECT_EQ(s.trace.find("M_POLL"), std::string::npos);  // polls are not traced
  EXPECT_NE(s.trace.find("Start timer D_TRAFFIC_REQUEST_TIMEOUT 0.000000\r\n"), std::string::npos);
  EXPECT_NE(s.trace.find("LSM STATE DLP_LINK_IDLE_STATE EVENT D_TRAFFIC_REQUEST_TIMEOUT\n"), std::string::npos);
  EXPECT_NE(s.trace.find("DSM STATE DLP_DATA_IDLE_STATE EVENT D_TRAFFIC_REQUEST_TIMEOUT\n"), std::string::npos);
  EXPECT_NE(s.trace.find("MSM STATE DLP_MSG_TRANSMIT_STATE EVENT D_TRAFFIC_REQUEST_TIMEOUT\n"), std::string::npos);
  EXPECT_NE(s.trace.find("LSM STATE DLP_LINK_CALLING_STATE EVENT LINK_SEND_CONTROL_FRAME_TIMEOUT\n"),
            std::string::npos);
  EXPECT_NE(s.trace.find("\r\nTX **** \r\nFRAME TYPE                       CONTROL TYPE 3\r\n"), std::string::npos);
  EXPECT_NE(s.trace.find("NUMBER OF FRAMES IN NEXT SERIES  1\r\n"), std::string::npos);
  EXPECT_NE(s.trace.find("SOURCE ADDRESS                   ABCDE\r\n"), std::string::npos);
  EXPECT_NE(s.trace.find("LINK TIMEOUT SECS                300\r\n"), std::string::npos);
  EXPECT_EQ(FS1052Dlp::EventName(40), "40");
  EXPECT_EQ(FS1052Dlp::LinkStateName(9), "9");
  // Off, nothing is formatted.
  s.trace.clear();
  s.dlp.SetTrace(0);
  s.Seconds(30);
  EXPECT_TRUE(s.trace.empty());
  EXPECT_EQ(Occurrences(s.trace, "LSM"), 0);
}

}  // namespace

// While a series plays, what the peer has been sent grows block by block on
// top of what it confirmed: the far end counts each frame as its block is
// decoded, and the two lines agree instead of the sender's standing still
// for the minutes a grown series lasts.
TEST(DlpSender, SentCountsTheFramesWhoseBlocksHaveBeenPlayed) {
  Sender s(DlpOptions{});
  const auto m = Bytes(30000);
  s.dlp.SubmitMessage(m.data(), 30000, 0, 1, 0);
  s.Seconds(6.1);
  s.Played();
  s.Feed(Herald());
  s.Seconds(1.1);
  s.Played();
  s.Feed(DataAck(0, {1, 2, 3, 4, 5}));  // five frames of 100 bytes confirmed
  s.Seconds(1.1);
  s.Played();
  s.Feed(Herald());
  const size_t series = s.sent.size();
  for (int t = 0; t < 200 && s.sent.size() == series; ++t) s.Ticks(1);
  ASSERT_EQ(s.sent.size(), series + 1);
  ASSERT_TRUE(s.sent.back().dataSeries);
  ASSERT_EQ(s.sent.back().keyword, "1200S");
  // At 1200S a block of 0.6 s holds 720 bits, the preamble lasts a block;
  // the series is one sync byte, then frames of 111 bytes (888 bits).
  struct At {
    double seconds;
    int sent;
  };
  double now = 0;
  for (const At a : {At{0.55, 500}, At{1.25, 500}, At{2.45, 700}, At{6.65, 1300}, At{60.05, 8500}}) {
    // 1.25 s: one block, 720 bits, not yet a frame. 2.45 s: 3 blocks, 2160
    // bits: 8 + 2 x 888 = 1784 fit, a third frame does not.
    // 6.65 s: 10 blocks, 7200 bits: 8 frames. 60.05 s: 99 blocks, 71280 bits: 80 frames.
    s.Seconds(a.seconds - now);
    now = a.seconds;
    const DlpProgress p = s.dlp.GetProgress();
    EXPECT_EQ(p.sending.doneBytes, 500) << a.seconds;
    EXPECT_EQ(p.sending.sentBytes, a.sent) << a.seconds;
  }
}

// The peer answers every series, but none brings any more of the message to
// it (a frame its modem always cuts): after six such series the transfer is
// given up as when the retries run out (the failure names why, the link's
// failure and its drop frame follow) instead of going on for ever.
TEST(DlpSender, AnsweredButGoingNowhereGivesUpAfterSixSeries) {
  for (int firstAcked : {0, 3}) {
    SCOPED_TRACE(firstAcked);
    Sender s(DlpOptions{});
    const auto m = Bytes(2084);
    s.dlp.SubmitMessage(m.data(), 2084, 0, 7, 0);
    int seriesSent = 0, ackSeq = 0;
    size_t seen = 0;
    for (int t = 0; t < 3000 && s.Count(DLP_EVENT_DISCONNECT_INDICATION) == 0; ++t) {
      s.Seconds(0.2);
      if (s.sent.size() == seen) continue;
      seen = s.sent.size();
      s.Played();
      if (!s.sent.back().dataSeries) {
        DlpControlFrame f;
        if (ControlOf(s.sent.back(), f) && f.linkState != DLP_FRAME_DROPPING) s.Feed(Herald(DLP_FRAME_LINK_UP));
        continue;
      }
      ++seriesSent;
      std::vector<int> acked;
      if (seriesSent == 1) acked = Seqs(6 - firstAcked, 5);  // the first frames of the first series only
      s.Seconds(2);
      s.Feed(DataAck(ackSeq, acked));
      ackSeq ^= 1;
    }
    EXPECT_EQ(seriesSent, firstAcked ? 7 : 6);
    ASSERT_EQ(s.Count(DLP_EVENT_MESSAGE_FAILED), 1);
    const DlpEvent *e = s.First(DLP_EVENT_MESSAGE_FAILED);
    EXPECT_EQ(e->reason, DLP_FAIL_NO_PROGRESS);
    EXPECT_EQ(e->stalledSeries, 6);
    EXPECT_GT(e->stalledSeconds, 10);
    EXPECT_EQ(e->doneBytes, 100 * firstAcked);
    EXPECT_EQ(s.Count(DLP_EVENT_DISCONNECT_INDICATION), 1);
    // The drop goes on air a second later.
    s.Seconds(1.5);
    DlpControlFrame f;
    ASSERT_TRUE(ControlOf(s.sent.back(), f));
    EXPECT_EQ(f.linkState, DLP_FRAME_DROPPING);
    EXPECT_EQ(s.dlp.GetStatus().txSlotsInUse, 0);
  }
}
