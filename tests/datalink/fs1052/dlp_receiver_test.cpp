// The receiving side against a scripted sender, and how links end.
#include <gtest/gtest.h>

#include <string>

#include "dlp_test_util.h"

using namespace dlp_test;

namespace {

std::vector<uint8_t> Bytes(int n) {
  std::vector<uint8_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

// Frames of the sender XYZ to the receiver ABCDE (frames of 100 bytes).
DlpControlFrame Announce(int id, int sizeBytes, int frames, int next = 0, int linkState = DLP_FRAME_CALLING) {
  DlpControlFrame f = Frame(3, DLP_ADDRESS_18_BYTE, "XYZ", "ABCDE");
  f.linkState = linkState;
  f.negotiationMode = 1;
  f.rateCode = 3;
  f.bytesPerFrame = 100;
  f.framesInNextSeries = frames;
  f.txMessageId = id;
  f.txMessageSizeBits = 8 * sizeBytes;
  f.txPriority = 4;
  f.txNextBytePosition = next;
  return f;
}

DlpControlFrame SeriesOnly(int frames) {
  DlpControlFrame f = Frame(2, DLP_ADDRESS_18_BYTE, "XYZ", "ABCDE");
  f.linkState = DLP_FRAME_LINK_UP;
  f.negotiationMode = 1;
  f.rateCode = 3;
  f.bytesPerFrame = 100;
  f.framesInNextSeries = frames;
  return f;
}

struct Out {
  int seq, offset;
};
// A series of data frames from the message; damaged ones get a bad CRC.
std::vector<uint8_t> Series(const std::vector<uint8_t> &msg, std::vector<Out> frames, std::vector<int> damaged = {}) {
  std::vector<uint8_t> t = {0x5C};
  for (size_t i = 0; i < frames.size(); ++i) {
    DlpDataFrame d;
    d.sequenceNumber = frames[i].seq;
    d.byteOffset = frames[i].offset;
    const int n = std::max(0, std::min(100, static_cast<int>(msg.size()) - frames[i].offset));
    d.length = n;
    if (n > 0) memcpy(d.data, msg.data() + frames[i].offset, static_cast<size_t>(n));
    uint8_t buf[128];
    const int len = DlpFrame_EncodeData(d, 100, buf);
    for (int k : damaged)
      if (static_cast<size_t>(k) == i) buf[20] ^= 0x40;
    t.push_back(0x5C);
    t.push_back(0x5C);
    t.insert(t.end(), buf, buf + len);
  }
  t.push_back(0);  // the modem's flush
  return t;
}

struct Receiver : Station {
  Receiver() : Station("ABCDE", "QQQ", true) { dlp.SetLinkAvailable(); }
  // Waits out the one-second turnaround; returns the reply, if any.
  bool Reply(DlpControlFrame &f) {
    const size_t n = sent.size();
    Seconds(1.1);
    if (sent.size() == n) return false;
    Played();
    return ControlOf(sent.back(), f);
  }
};

TEST(DlpReceiver, AcknowledgesSeriesAndDeliversOnce) {
  Receiver r;
  const auto msg = Bytes(250);
  r.Feed(OnAir(Announce(4, 250, 3)));
  DlpControlFrame h;
  ASSERT_TRUE(r.Reply(h));
  EXPECT_EQ(h.type, 1);
  EXPECT_EQ(h.ackType, DLP_HERALD_ACK);
  EXPECT_EQ(h.addressMode, DLP_ADDRESS_2_BYTE);
  EXPECT_EQ(h.linkState, DLP_FRAME_CALL_ACK);
  EXPECT_STREQ(h.destination, "YZ");  // the caller became the remote
  EXPECT_STREQ(r.dlp.GetStatus().remoteAddress, "XYZ");

  // The middle frame is damaged: the ACK has 3 and 1.
  r.Feed(Series(msg, {{3, 0}, {2, 100}, {1, 200}}, {1}));
  DlpControlFrame a;
  ASSERT_TRUE(r.Reply(a));
  EXPECT_EQ(a.type, 2);
  EXPECT_EQ(a.ackType, DLP_DATA_ACK);
  EXPECT_EQ(a.ackSeq, 0);
  EXPECT_TRUE(DlpAck_Test(a.bitmap, 3));
  EXPECT_FALSE(DlpAck_Test(a.bitmap, 2));
  EXPECT_TRUE(DlpAck_Test(a.bitmap, 1));
  EXPECT_EQ(a.linkState, DLP_FRAME_LINK_UP);  // a data frame made the link

  // The sender asks again for the ACK: the same one comes.
  DlpControlFrame req = Frame(1, DLP_ADDRESS_2_BYTE, "XYZ", "DE");
  req.ackType = DLP_DATA_ACK_REQUEST;
  req.linkState = DLP_FRAME_LINK_UP;
  r.Feed(OnAir(req));
  DlpControlFrame again;
  ASSERT_TRUE(r.Reply(again));
  EXPECT_EQ(again.ackType, DLP_DATA_ACK);
  EXPECT_EQ(again.ackSeq, 0);
  EXPECT_EQ(memcmp(again.bitmap, a.bitmap, 32), 0);

  r.Feed(OnAir(SeriesOnly(1)));
  ASSERT_TRUE(r.Reply(h));
  EXPECT_EQ(h.ackType, DLP_HERALD_ACK);
  r.Feed(Series(msg, {{1, 100}}));
  ASSERT_EQ(r.Count(DLP_EVENT_DATA), 1);
  EXPECT_EQ(r.events.back()->data, msg);
  EXPECT_EQ(r.events.back()->priority, 4);
  EXPECT_STREQ(r.events.back()->remoteText, "XYZ");
  EXPECT_STREQ(r.events.back()->ownText, "ABCDE");
  // The series that completed the message is acknowledged too.
  ASSERT_TRUE(r.Reply(a));
  EXPECT_EQ(a.ackType, DLP_DATA_ACK);
  EXPECT_EQ(a.ackSeq, 1);
  EXPECT_TRUE(DlpAck_Test(a.bitmap, 1));

  // That ACK lost, the sender announces the message again from the start:
  // it is answered as held whole and not delivered again.
  r.Feed(OnAir(Announce(4, 250, 1, 0, DLP_FRAME_LINK_UP)));
  DlpControlFrame held;
  ASSERT_TRUE(r.Reply(held));
  EXPECT_EQ(held.type, 3);
  EXPECT_EQ(held.ackType, DLP_HERALD_ACK);
  EXPECT_EQ(held.txMessageId, 4);
  EXPECT_EQ(held.rxNextBytePosition, 250);
  r.Feed(Series(msg, {{1, 0}}));
  r.Seconds(60);
  EXPECT_EQ(r.Count(DLP_EVENT_DATA), 1);
}

TEST(DlpReceiver, ResentFramesAfterDeliveryAreAcknowledged) {
  // The sender missed the ACKs of frames the receiver holds: a further
  // series of them is heralded and acknowledged, never delivered again.
  Receiver r;
  const auto msg = Bytes(300);
  r.Feed(OnAir(Announce(8, 300, 3)));
  DlpControlFrame f;
  ASSERT_TRUE(r.Reply(f));
  r.Feed(Series(msg, {{3, 0}, {2, 100}, {1, 200}}));
  ASSERT_EQ(r.Count(DLP_EVENT_DATA), 1);
  ASSERT_TRUE(r.Reply(f));
  r.Feed(OnAir(SeriesOnly(2)));
  ASSERT_TRUE(r.Reply(f));
  EXPECT_EQ(f.ackType, DLP_HERALD_ACK);
  r.Feed(Series(msg, {{2, 100}, {1, 200}}));
  ASSERT_TRUE(r.Reply(f));
  EXPECT_EQ(f.ackType, DLP_DATA_ACK);
  EXPECT_TRUE(DlpAck_Test(f.bitmap, 2));
  EXPECT_TRUE(DlpAck_Test(f.bitmap, 1));
  EXPECT_EQ(r.Count(DLP_EVENT_DATA), 1);
}

TEST(DlpReceiver, DuplicatesAndOverlapsMerge) {
  Receiver r;
  const auto msg = Bytes(1000);
  r.Feed(OnAir(Announce(1, 1000, 4)));
  DlpControlFrame f;
  ASSERT_TRUE(r.Reply(f));
  // Out of order, repeated, overlapping offsets: the message is still whole
  // and the same.
  r.Feed(Series(msg, {{4, 500}, {3, 500}, {2, 550}, {1, 900}}));
  ASSERT_TRUE(r.Reply(f));
  r.Feed(OnAir(SeriesOnly(5)));
  ASSERT_TRUE(r.Reply(f));
  r.Feed(Series(msg, {{5, 0}, {4, 100}, {3, 200}, {2, 300}, {1, 400}}));
  ASSERT_EQ(r.Count(DLP_EVENT_DATA), 0);  // 650..900 still missing
  ASSERT_TRUE(r.Reply(f));
  r.Feed(OnAir(SeriesOnly(3)));
  ASSERT_TRUE(r.Reply(f));
  r.Feed(Series(msg, {{3, 600}, {2, 700}, {1, 800}}));
  ASSERT_EQ(r.Count(DLP_EVENT_DATA), 1);
  EXPECT_EQ(r.events.back()->data, msg);
}

TEST(DlpReceiver, PeerOffsetsHeldToTheMessage) {
  Receiver r;
  const auto msg = Bytes(10);
  r.Feed(OnAir(Announce(2, 10, 3)));
  DlpControlFrame f;
  ASSERT_TRUE(r.Reply(f));
  std::vector<uint8_t> junk(3000, 0xEE);
  // Far beyond the message, just past its end, and the real frame: only the
  // real bytes are kept, nothing is written outside the buffer.
  r.Feed(Series(junk, {{3, 2000}}));
  r.dlp.OnRxLost();  // a short series: the signal ends
  // The announced series' time (7.4 s after the herald) has not run out yet:
  // no acknowledgement; it goes out once it has.
  const size_t before = r.sent.size();
  r.Seconds(7.3);
  EXPECT_EQ(r.sent.size(), before);
  ASSERT_TRUE(r.Reply(f));
  EXPECT_EQ(f.ackType, DLP_DATA_ACK);
  r.Feed(OnAir(SeriesOnly(2)));
  ASSERT_TRUE(r.Reply(f));
  r.Feed(Series(msg, {{2, 0}, {1, 9}}));
  ASSERT_EQ(r.Count(DLP_EVENT_DATA), 1);
  EXPECT_EQ(r.events.back()->data, msg);
}

TEST(DlpReceiver, PieceWithoutRoomStaysUnacknowledged) {
  // One-byte frames at every other offset fill the 255 piece entries; a
  // further separate piece finds no room and its bit stays clear (the peer
  // sends it again), while a frame that joins the held prefix still counts.
  Receiver r;
  DlpControlFrame a = Announce(5, 4000, 255);
  a.bytesPerFrame = 1;
  r.Feed(OnAir(a));
  DlpControlFrame f;
  ASSERT_TRUE(r.Reply(f));
  auto series = [](std::vector<std::pair<int, int>> frames) {
    std::vector<uint8_t> t = {0x5C};
    for (auto [seq, offset] : frames) {
      DlpDataFrame d;
      d.sequenceNumber = seq;
      d.byteOffset = offset;
      d.length = 1;
      d.data[0] = static_cast<uint8_t>(offset);
      uint8_t buf[16];
      const int n = DlpFrame_EncodeData(d, 1, buf);
      t.push_back(0x5C);
      t.push_back(0x5C);
      t.insert(t.end(), buf, buf + n);
    }
    t.push_back(0);
    return t;
  };
  std::vector<std::pair<int, int>> first;
  for (int i = 0; i < 255; ++i) first.push_back({255 - i, 2 + 2 * i});
  r.Feed(series(first));
  ASSERT_TRUE(r.Reply(f));
  for (int seq = 1; seq <= 255; ++seq) ASSERT_TRUE(DlpAck_Test(f.bitmap, seq)) << seq;
  DlpControlFrame next = SeriesOnly(2);
  next.bytesPerFrame = 1;
  r.Feed(OnAir(next));
  ASSERT_TRUE(r.Reply(f));
  r.Feed(series({{2, 1000}, {1, 0}}));
  ASSERT_TRUE(r.Reply(f));
  EXPECT_EQ(f.ackType, DLP_DATA_ACK);
  EXPECT_FALSE(DlpAck_Test(f.bitmap, 2));
  EXPECT_TRUE(DlpAck_Test(f.bitmap, 1));
}

TEST(DlpReceiver, NoFreeSlotIsNotAnswered) {
  Receiver r;
  DlpControlFrame f;
  for (int id = 0; id < 20; ++id) {
    r.Feed(OnAir(Announce(id, 500, 5)));
    ASSERT_TRUE(r.Reply(f)) << id;
    r.Feed({0x00});
  }
  EXPECT_EQ(r.dlp.GetStatus().rxSlotsInUse, 20);
  r.Feed(OnAir(Announce(20, 500, 5)));
  EXPECT_FALSE(r.Reply(f));
}

TEST(DlpReceiver, UnknownResumeIsAnsweredFromTheStart) {
  // A message resumed that is not held here (released with a link that
  // went down meanwhile): claiming it whole would confirm it falsely, and
  // silence would leave the sender retrying into a failure. The answer
  // says nothing of it is held, so the sender starts it over.
  Receiver r;
  r.Feed(OnAir(Announce(6, 5000, 10, 3000)));
  DlpControlFrame f;
  ASSERT_TRUE(r.Reply(f));
  EXPECT_EQ(f.ackType, DLP_HERALD_ACK);
  EXPECT_EQ(f.txMessageId, 6);
  EXPECT_EQ(f.rxNextBytePosition, 0);
  EXPECT_EQ(r.dlp.GetStatus().rxSlotsInUse, 1);
}

TEST(DlpReceiver, BroadcastPassesDeliverOnce) {
  Receiver r;
  const auto msg = Bytes(250);
  for (int pass = 0; pass < 3; ++pass) {
    DlpControlFrame a = Announce(3, 250, 3, 0, DLP_FRAME_LINK_UP);
    a.controlMode = DLP_BROADCAST;
    a.type = 4;
    strcpy(a.destination, "@?@");
    a.destinationLength = 3;
    auto t = OnAir(a);
    auto s = Series(msg, {{3, 0}, {2, 100}, {1, 200}}, pass == 0 ? std::vector<int>{1} : std::vector<int>{});
    t.insert(t.end(), s.begin() + 1, s.end());
    r.Feed(t);
    r.Seconds(2);
  }
  EXPECT_TRUE(r.sent.empty());  // a broadcast is never answered
  ASSERT_EQ(r.Count(DLP_EVENT_DATA), 1);
  EXPECT_EQ(r.events.back()->data, msg);
  EXPECT_EQ(r.Count(DLP_EVENT_CONNECT_INDICATION), 1);
}

TEST(DlpReceiver, DropFromThePeerEndsTheLink) {
  Receiver r;
  r.Feed(OnAir(Announce(4, 250, 3)));
  DlpControlFrame f;
  ASSERT_TRUE(r.Reply(f));
  EXPECT_EQ(r.dlp.GetStatus().rxSlotsInUse, 1);
  DlpControlFrame drop = Frame(2, DLP_ADDRESS_18_BYTE, "XYZ", "ABCDE");
  drop.linkState = DLP_FRAME_DROPPING;
  r.Feed(OnAir(drop));
  EXPECT_EQ(r.Count(DLP_EVENT_DISCONNECT_INDICATION), 1);
  auto st = r.dlp.GetStatus();
  EXPECT_EQ(st.rxSlotsInUse, 0);
  EXPECT_EQ(st.lsmState, DLP_LINK_IDLE_STATE);
  EXPECT_EQ(st.dsmState, DLP_DATA_IDLE_STATE);
}

TEST(DlpReceiver, SilentLinkIndicatedOnceAndKept) {
  Receiver r;
  DlpControlFrame up = Frame(2, DLP_ADDRESS_18_BYTE, "XYZ", "ABCDE");
  up.linkState = DLP_FRAME_LINK_UP;
  r.Feed(OnAir(up));
  ASSERT_EQ(r.Count(DLP_EVENT_CONNECT_INDICATION), 1);
  EXPECT_STREQ(r.events.back()->remoteText, "XYZ");
  r.Feed({0x00});
  r.Feed(OnAir(up));  // linked up: the 1000 s watch starts
  r.Seconds(999);
  EXPECT_EQ(r.Count(DLP_EVENT_DISCONNECT_INDICATION), 0);
  r.Seconds(2);
  EXPECT_EQ(r.Count(DLP_EVENT_DISCONNECT_INDICATION), 1);
  r.Seconds(3000);
  EXPECT_EQ(r.Count(DLP_EVENT_DISCONNECT_INDICATION), 1);
  EXPECT_EQ(r.dlp.GetStatus().lsmState, DLP_LINK_LINKED_UP_STATE);
}

TEST(DlpReceiver, SenderWithoutAcksDropsTheLink) {
  // Linked up, then no DATA ACK ever: retries run out, the link is reported
  // down and a drop frame goes, marked as such.
  Station s("ABCDE", "XYZ");
  s.dlp.SetLinkAvailable();
  const auto msg = Bytes(250);
  s.dlp.SubmitMessage(msg.data(), 250, 0, 1, 0);
  s.Seconds(6.1);
  s.Played();
  DlpControlFrame h = Frame(1, DLP_ADDRESS_2_BYTE, "XYZ", "DE");
  h.ackType = DLP_HERALD_ACK;
  h.linkState = DLP_FRAME_CALL_ACK;
  s.Feed(OnAir(h));
  for (int i = 0; i < 3000 && s.Count(DLP_EVENT_DISCONNECT_INDICATION) == 0; ++i) {
    s.Seconds(1);
    if (s.dlp.GetStatus().transmitting) s.Played();
  }
  ASSERT_EQ(s.Count(DLP_EVENT_DISCONNECT_INDICATION), 1);
  EXPECT_EQ(s.Count(DLP_EVENT_MESSAGE_FAILED), 1);
  const size_t n = s.sent.size();
  s.Seconds(3);
  ASSERT_EQ(s.sent.size(), n + 1);
  DlpControlFrame drop;
  ASSERT_TRUE(ControlOf(s.sent.back(), drop));
  EXPECT_EQ(drop.linkState, DLP_FRAME_DROPPING);
  EXPECT_EQ(drop.addressMode, DLP_ADDRESS_18_BYTE);
  s.Played();
  s.Seconds(100);
  EXPECT_EQ(s.sent.size(), n + 1);
  EXPECT_EQ(s.dlp.GetStatus().lsmState, DLP_LINK_IDLE_STATE);
}

// A transmission of the peer as the modem hands it over: the sync, with the
// mode its preamble read, then the bytes, then the end of the signal.
void Heard(Receiver &r, int mode, const std::vector<uint8_t> &bytes) {
  r.dlp.OnRxSync();
  r.dlp.SetHeardMode(mode);
  r.Feed(bytes);
  r.dlp.OnRxLost();
}

// The next transmission within `most` seconds, played.
bool AnswerWithin(Receiver &r, double most, DlpTransmission &t) {
  const size_t n = r.sent.size();
  for (int i = 0; i < static_cast<int>(most * 100) && r.sent.size() == n; ++i) r.Ticks(1);
  if (r.sent.size() == n) return false;
  r.Played();
  t = r.sent.back();
  return true;
}

// Bytes of noise the modem decodes while synced on nothing: no sync byte.
const std::vector<uint8_t> kNoise = {0x00, 0x37, 0xA2, 0x91, 0x0E, 0xF3};

TEST(DlpReceiver, AnswersGoInTheModeThePeersFramesCameIn) {
  Receiver r;
  // The announcement (of a series at 600S) came whole in 600L: the herald
  // acknowledgement goes in 600L.
  Heard(r, DLP_MODE_600L, OnAir(Announce(4, 250, 3)));
  DlpTransmission t;
  ASSERT_TRUE(AnswerWithin(r, 1.1, t));
  EXPECT_EQ(t.keyword, "600L");
}

TEST(DlpReceiver, APreambleReadInNoiseDoesNotSetTheAnswerMode) {
  Receiver r;
  const auto msg = Bytes(250);
  Heard(r, DLP_MODE_600S, OnAir(Announce(4, 250, 3)));
  DlpTransmission t;
  ASSERT_TRUE(AnswerWithin(r, 1.1, t));
  EXPECT_EQ(t.keyword, "600S");
  // Two of the three frames, then the signal fades: the acknowledgement waits
  // for the end of the announced series.
  Heard(r, DLP_MODE_600S, Series(msg, {{3, 0}, {2, 100}}));
  EXPECT_EQ(r.sent.size(), 1u);
  // Meanwhile noise is read as a preamble of 150L and decodes to nothing
  // for a second.
  r.dlp.OnRxSync();
  r.dlp.SetHeardMode(DLP_MODE_150L);
  r.Feed(kNoise);
  r.Seconds(1.0);
  r.dlp.OnRxLost();
  // The acknowledgement goes in the mode the peer's frames came in.
  ASSERT_TRUE(AnswerWithin(r, 20.0, t));
  EXPECT_EQ(t.keyword, "600S");
  DlpControlFrame a;
  ASSERT_TRUE(ControlOf(t, a));
  EXPECT_EQ(a.ackType, DLP_DATA_ACK);
  EXPECT_TRUE(DlpAck_Test(a.bitmap, 3));
  EXPECT_TRUE(DlpAck_Test(a.bitmap, 2));
  EXPECT_FALSE(DlpAck_Test(a.bitmap, 1));
}

TEST(DlpReceiver, ATransmissionOfDamagedFramesDoesNotSetTheAnswerMode) {
  Receiver r;
  const auto msg = Bytes(250);
  Heard(r, DLP_MODE_600S, OnAir(Announce(4, 250, 3)));
  DlpTransmission t;
  ASSERT_TRUE(AnswerWithin(r, 1.1, t));
  // A preamble read as 300L, and not one frame after it passes its CRC:
  // nothing shows it was the peer's, the acknowledgement (of nothing) goes
  // in 600S as before.
  Heard(r, DLP_MODE_300L, Series(msg, {{3, 0}, {2, 100}, {1, 200}}, {0, 1, 2}));
  ASSERT_TRUE(AnswerWithin(r, 1.1, t));
  EXPECT_EQ(t.keyword, "600S");
  DlpControlFrame a;
  ASSERT_TRUE(ControlOf(t, a));
  EXPECT_EQ(a.ackType, DLP_DATA_ACK);
  for (int k = 1; k <= 3; ++k) EXPECT_FALSE(DlpAck_Test(a.bitmap, k));
}

TEST(DlpReceiver, AFasterTransmissionHeardBringsTheAnswersBackUp) {
  Receiver r;
  const auto msg = Bytes(250);
  Heard(r, DLP_MODE_150L, OnAir(Announce(4, 250, 3)));
  DlpTransmission t;
  ASSERT_TRUE(AnswerWithin(r, 1.1, t));
  EXPECT_EQ(t.keyword, "150L");
  // The series comes whole in 600S, the rate announced: so does its
  // acknowledgement.
  Heard(r, DLP_MODE_600S, Series(msg, {{3, 0}, {2, 100}, {1, 200}}));
  ASSERT_TRUE(AnswerWithin(r, 1.1, t));
  EXPECT_EQ(t.keyword, "600S");
  ASSERT_EQ(r.Count(DLP_EVENT_DATA), 1);
}

}  // namespace

namespace {
// The announced message, then its first frames in a first series, then
// series of the rest whose frames all come damaged (cut by the far modem);
// each series announced and answered as a sender negotiating every series
// would. Returns the series fed.
int FeedSeriesGoingNowhere(Receiver &r, const std::vector<uint8_t> &msg, int most) {
  r.Feed(OnAir(Announce(4, static_cast<int>(msg.size()), 3, 0, DLP_FRAME_LINK_UP)));
  DlpControlFrame f;
  if (!r.Reply(f)) return 0;
  r.Feed(Series(msg, {{3, 0}, {2, 100}, {1, 200}}, {2}));  // 200 bytes come
  int fed = 1;
  if (!r.Reply(f)) return fed;
  while (fed < most && r.Count(DLP_EVENT_RX_FAILED) == 0) {
    r.Feed(OnAir(SeriesOnly(1)));
    if (!r.Reply(f) || f.ackType != DLP_HERALD_ACK) break;
    r.Feed(Series(msg, {{1, 200}}, {0}));
    ++fed;
    r.Reply(f);
  }
  return fed;
}
}  // namespace

// A sender that never gives up on a frame that cannot get through is told to
// stop: after nine series in a row that brought nothing more, the receiver
// gives the message up, saying why, and drops the link.
TEST(DlpReceiver, ASenderGoingNowhereIsDroppedAfterNineSeries) {
  Receiver r;
  const auto msg = Bytes(300);
  const int fed = FeedSeriesGoingNowhere(r, msg, 30);
  EXPECT_EQ(fed, 1 + 9);
  ASSERT_EQ(r.Count(DLP_EVENT_RX_FAILED), 1);
  const DlpEvent *e = r.First(DLP_EVENT_RX_FAILED);
  EXPECT_EQ(e->reason, DLP_FAIL_NO_PROGRESS);
  EXPECT_EQ(e->stalledSeries, 9);
  EXPECT_GE(e->stalledSeconds, 9);
  EXPECT_EQ(e->doneBytes, 200);
  EXPECT_EQ(e->sizeBytes, 300);
  EXPECT_EQ(r.Count(DLP_EVENT_DISCONNECT_CONFIRM), 1);
  DlpControlFrame drop;
  ASSERT_TRUE(ControlOf(r.sent.back(), drop));
  EXPECT_EQ(drop.linkState, DLP_FRAME_DROPPING);
  EXPECT_EQ(r.dlp.GetStatus().rxSlotsInUse, 0);
}

// The sender's drop after series going nowhere: the receiver's failure says
// it was given up there, and what it saw of it here.
TEST(DlpReceiver, ADropAfterSeriesGoingNowhereSaysSo) {
  Receiver r;
  const auto msg = Bytes(300);
  ASSERT_EQ(FeedSeriesGoingNowhere(r, msg, 6), 6);
  DlpControlFrame drop = Frame(2, DLP_ADDRESS_18_BYTE, "XYZ", "ABCDE");
  drop.linkState = DLP_FRAME_DROPPING;
  r.Feed(OnAir(drop));
  ASSERT_EQ(r.Count(DLP_EVENT_RX_FAILED), 1);
  const DlpEvent *e = r.First(DLP_EVENT_RX_FAILED);
  EXPECT_EQ(e->reason, DLP_FAIL_REFUSED);
  EXPECT_EQ(e->stalledSeries, 5);
  EXPECT_GE(e->stalledSeconds, 5);
  EXPECT_EQ(e->doneBytes, 200);
}
