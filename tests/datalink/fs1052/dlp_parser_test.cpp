// The receive parser fed byte by byte: frames among noise, series counts,
// sync rules, the address check and the receiver resets.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dlp_test_util.h"

using namespace dlp_test;

namespace {

int Occurrences(const std::string &hay, const std::string &needle) {
  int n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// An announcement from XYZ to ABCDE: 3 frames of 4 bytes, message of 10 bytes.
DlpControlFrame Announcement(const char *dst = "ABCDE") {
  DlpControlFrame f = Frame(3, DLP_ADDRESS_18_BYTE, "XYZ", dst);
  f.linkState = DLP_FRAME_CALLING;
  f.rateCode = 3;
  f.bytesPerFrame = 4;
  f.framesInNextSeries = 3;
  f.txMessageId = 9;
  f.txMessageSizeBits = 80;
  return f;
}

std::vector<uint8_t> DataFrame(int seq, int offset, std::vector<uint8_t> data, int bytesPerFrame) {
  DlpDataFrame d;
  d.sequenceNumber = seq;
  d.byteOffset = offset;
  d.length = static_cast<int>(data.size());
  memcpy(d.data, data.data(), data.size());
  uint8_t buf[64];
  const int n = DlpFrame_EncodeData(d, bytesPerFrame, buf);
  std::vector<uint8_t> v = {0x5C, 0x5C};
  v.insert(v.end(), buf, buf + n);
  return v;
}

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::minstd_rand r(seed);
  std::vector<uint8_t> v(n);
  for (auto &b : v) b = static_cast<uint8_t>(r() % 256);
  // Plenty of false sync starts, never two in a row.
  for (size_t i = 0; i < n; ++i) v[i] = i % 7 == 0 ? 0x5C : v[i] == 0x5C ? 0x5D : v[i];
  return v;
}

TEST(DlpParser, FramesAmongNoise) {
  Station s("ABCDE", "XYZ", true);
  std::vector<uint8_t> bytes = Noise(300, 1);
  auto ann = OnAir(Announcement());
  bytes.insert(bytes.end(), ann.begin(), ann.end());
  auto more = Noise(200, 2);
  bytes.insert(bytes.end(), more.begin(), more.end());
  // Noise that ends in sync bytes runs straight into a transmission.
  bytes.push_back(0x5C);
  bytes.push_back(0x5C);
  auto again = OnAir(Announcement());
  bytes.insert(bytes.end(), again.begin(), again.end());
  bytes.push_back(0x00);
  s.Feed(bytes);
  EXPECT_EQ(Occurrences(s.trace, "DSM STATE DLP_DATA_IDLE_STATE EVENT F_CONTROL_FRAME"), 1);
  EXPECT_EQ(Occurrences(s.trace, "DSM STATE DLP_DATA_RECEIVING_STATE EVENT F_CONTROL_FRAME"), 1);
  EXPECT_EQ(Occurrences(s.trace, "FRAME TYPE                       CONTROL TYPE 3\r\n"), 2);
  EXPECT_EQ(s.dlp.GetStatus().rxSlotsInUse, 1);
  EXPECT_GT(s.rxResets, 100);  // each stray byte sent the modem back to search
}

TEST(DlpParser, SeriesCountedAndResetAfterLast) {
  Station s("ABCDE", "XYZ", true);
  s.Feed(OnAir(Announcement()));
  // A 0x5C right after a control frame starts the next one without a reset.
  std::vector<uint8_t> t = {0x5C};
  auto add = [&](const std::vector<uint8_t> &v) { t.insert(t.end(), v.begin(), v.end()); };
  add(DataFrame(3, 0, {1, 2, 3, 4}, 4));
  add(DataFrame(2, 4, {5, 6, 7, 8}, 4));
  add(DataFrame(1, 8, {9, 10}, 4));
  const int resets = Occurrences(s.trace, ">>>> Parser Reset");
  s.Feed(t);
  EXPECT_EQ(Occurrences(s.trace, "EVENT F_DATA_FRAME"), 3 * 3);  // MSM, DSM, LSM each
  EXPECT_EQ(Occurrences(s.trace, "EVENT F_DATA_SERIES_COMPLETE"), 1);
  EXPECT_EQ(Occurrences(s.trace, ">>>> Parser Reset"), resets + 1);
  s.TakeEvents();
  ASSERT_EQ(s.Count(DLP_EVENT_DATA), 1);
  const std::vector<uint8_t> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(s.events.back()->data, want);
}

TEST(DlpParser, BadDataFrameDroppedButCounted) {
  Station s("ABCDE", "XYZ", true);
  s.Feed(OnAir(Announcement()));
  std::vector<uint8_t> t = {0x5C};
  auto a = DataFrame(3, 0, {1, 2, 3, 4}, 4);
  a[6] ^= 0x10;  // damaged
  t.insert(t.end(), a.begin(), a.end());
  auto b = DataFrame(2, 4, {5, 6, 7, 8}, 4);
  t.insert(t.end(), b.begin(), b.end());
  auto c = DataFrame(1, 8, {9, 10}, 4);
  t.insert(t.end(), c.begin(), c.end());
  s.Feed(t);
  EXPECT_EQ(Occurrences(s.trace, "DSM STATE DLP_DATA_RECEIVING_STATE EVENT F_DATA_FRAME"), 2);
  EXPECT_EQ(Occurrences(s.trace, "EVENT F_DATA_SERIES_COMPLETE"), 1);
  EXPECT_EQ(s.Count(DLP_EVENT_DATA), 0);
}

TEST(DlpParser, BroadcastAndFixedArqAlwaysType4) {
  for (int mode : {DLP_BROADCAST, DLP_FIXED_ARQ}) {
    Station s("ABCDE", "XYZ", true);
    DlpControlFrame f = Frame(2, DLP_ADDRESS_18_BYTE, "XYZ", "ABCDE");
    f.controlMode = mode;
    auto bytes = OnAir(f);  // only 45 bytes: read on to 65 and fail there
    bytes.resize(bytes.size() + 20, 0xFF);
    s.Feed(bytes);
    EXPECT_EQ(Occurrences(s.trace, "EVENT F_CONTROL_CRC_FAIL"), 1) << mode;
    EXPECT_EQ(Occurrences(s.trace, "RX ****"), 0);
    // Zero bytes leave a CRC register of 0 as it was (initial 0, no final
    // XOR): the same frame followed by 20 of them passes as type 4.
    Station z("ABCDE", "XYZ", true);
    bytes.resize(bytes.size() - 20);
    bytes.resize(bytes.size() + 20, 0);
    z.Feed(bytes);
    EXPECT_EQ(Occurrences(z.trace, "FRAME TYPE                       CONTROL TYPE 4\r\n"), 1) << mode;
  }
}

TEST(DlpParser, ControlCrcFailure) {
  Station s("ABCDE", "XYZ", true);
  auto bytes = OnAir(Announcement());
  bytes[10] ^= 1;
  bytes.resize(bytes.size() + 20, 0);
  s.Feed(bytes);
  EXPECT_EQ(Occurrences(s.trace, "DSM STATE DLP_DATA_IDLE_STATE EVENT F_CONTROL_CRC_FAIL"), 1);
  EXPECT_EQ(Occurrences(s.trace, "MSM STATE DLP_MSG_IDLE_STATE EVENT F_CONTROL_CRC_FAIL"), 0);  // DSM only
}

TEST(DlpParser, TwoByteAddressCheck) {
  struct Case {
    const char *dst;
    bool forMe;
  } cases[] = {{"XXDE", true}, {"DE", true}, {"ED", false}, {"ABCDF", false}};
  for (const Case &c : cases) {
    Station s("ABCDE", "XYZ", true);
    DlpControlFrame f = Frame(1, DLP_ADDRESS_2_BYTE, "XYZ", c.dst);
    f.ackType = DLP_HERALD_ACK;
    s.Feed(OnAir(f));
    s.Feed({0x00});
    EXPECT_EQ(Occurrences(s.trace, "RX ****"), 1) << c.dst;  // dumped either way
    EXPECT_EQ(Occurrences(s.trace, "EVENT F_CONTROL_FRAME"), c.forMe ? 3 : 0) << c.dst;
  }
  // Its own frames carry 'E','D' as the source bytes.
  Station s("ABCDE", "XYZ");
  DlpControlFrame f = Frame(1, DLP_ADDRESS_2_BYTE, "ABCDE", "XYZ");
  auto b = OnAir(f);
  EXPECT_EQ(b[4], 'E');
  EXPECT_EQ(b[5], 'D');
}

TEST(DlpParser, EighteenByteAddressCheck) {
  struct Case {
    const char *dst;
    int linkState;
    bool forMe;
    const char *remoteAfter;
  } cases[] = {
      {"ABCDE", DLP_FRAME_CALLING, true, "XYZ"},   // the caller becomes the remote
      {"ABCDE", DLP_FRAME_LINK_UP, true, "QQQ"},   // only a call does that
      {"ABCDE@@", DLP_FRAME_CALLING, true, "XYZ"},  // fill characters
      {"ABCDEF", DLP_FRAME_CALLING, false, "QQQ"},  // another station
      {"ABC", DLP_FRAME_CALLING, false, "QQQ"},
      {"@?@", DLP_FRAME_CALLING, false, "QQQ"},  // broadcast address outside broadcast
  };
  for (const Case &c : cases) {
    Station s("ABCDE", "QQQ", true);
    DlpControlFrame f = Frame(2, DLP_ADDRESS_18_BYTE, "XYZ", c.dst);
    f.linkState = c.linkState;
    s.Feed(OnAir(f));
    EXPECT_EQ(Occurrences(s.trace, "EVENT F_CONTROL_FRAME"), c.forMe ? 3 : 0) << c.dst;
    EXPECT_STREQ(s.dlp.GetStatus().remoteAddress, c.remoteAfter) << c.dst;
  }
  Station b("ABCDE", "QQQ", true);
  DlpControlFrame f = Frame(4, DLP_ADDRESS_18_BYTE, "XYZ", "@?@");
  f.controlMode = DLP_BROADCAST;
  b.Feed(OnAir(f));
  EXPECT_EQ(Occurrences(b.trace, "EVENT F_CONTROL_FRAME"), 3);
  // An own address never set takes nothing addressed.
  Station n("", "QQQ", true);
  n.Feed(OnAir(Frame(2, DLP_ADDRESS_18_BYTE, "XYZ", "")));
  EXPECT_EQ(Occurrences(n.trace, "EVENT F_CONTROL_FRAME"), 0);
}

TEST(DlpParser, LinkTimeoutFromFramesForMe) {
  Station s("ABCDE", "XYZ");
  DlpControlFrame f = Frame(1, DLP_ADDRESS_2_BYTE, "XYZ", "DE");
  f.timeoutCode = 3;
  s.Feed(OnAir(f));
  EXPECT_FLOAT_EQ(s.dlp.GetStatus().linkTimeoutSeconds, 120.0f);
  f = Frame(1, DLP_ADDRESS_2_BYTE, "XYZ", "QQ");
  f.timeoutCode = 15;
  s.Feed({0x00});
  s.Feed(OnAir(f));
  EXPECT_FLOAT_EQ(s.dlp.GetStatus().linkTimeoutSeconds, 120.0f);  // not for me
}

TEST(DlpParser, SeriesSizedWhenItsSyncArrives) {
  // The series announced by a control frame at the head of a transmission
  // sizes the data frames behind it (a broadcast sends both together).
  Station s("ABCDE", "XYZ", true);
  DlpControlFrame f = Announcement();
  f.controlMode = DLP_BROADCAST;
  f.type = 4;
  f.linkState = DLP_FRAME_LINK_UP;
  f.framesInNextSeries = 2;
  f.bytesPerFrame = 6;
  f.txMessageSizeBits = 96;
  auto t = OnAir(f);
  auto a = DataFrame(2, 0, {1, 2, 3, 4, 5, 6}, 6);
  auto b = DataFrame(1, 6, {7, 8, 9, 10, 11, 12}, 6);
  t.insert(t.end(), a.begin(), a.end());
  t.insert(t.end(), b.begin(), b.end());
  s.Feed(t);
  EXPECT_EQ(Occurrences(s.trace, "EVENT F_DATA_SERIES_COMPLETE"), 1);
  ASSERT_EQ(s.Count(DLP_EVENT_DATA), 1);
  EXPECT_EQ(s.events.back()->data, std::vector<uint8_t>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(s.Count(DLP_EVENT_CONNECT_INDICATION), 1);
}

TEST(DlpParser, SignalLostMidSeriesEndsItOnceTheSeriesIsOver) {
  Station s("ABCDE", "XYZ", true);
  s.dlp.SetLinkAvailable();
  s.Feed(OnAir(Announcement()));
  s.Seconds(1.1);  // the herald goes
  ASSERT_EQ(s.sent.size(), 1u);
  s.Played();
  std::vector<uint8_t> t = {0x5C};
  auto a = DataFrame(3, 0, {1, 2, 3, 4}, 4);
  t.insert(t.end(), a.begin(), a.end());
  s.Feed(t);
  s.dlp.OnRxLost();
  EXPECT_EQ(s.dlp.GetStatus().parserState, 0);
  // The series the herald invited may still be on air (3 frames of 4 bytes,
  // 360 bits and the flush in two 0.6 s blocks, its preamble block and 2 s to
  // begin: 3.8 s after the herald): nothing goes over it.
  s.Seconds(3.5);
  EXPECT_EQ(Occurrences(s.trace, "EVENT F_DATA_SERIES_COMPLETE"), 0);
  EXPECT_EQ(s.sent.size(), 1u);
  s.Seconds(1.5);  // then the acknowledgement of what came goes
  EXPECT_EQ(Occurrences(s.trace, "EVENT F_DATA_SERIES_COMPLETE"), 1);
  ASSERT_EQ(s.sent.size(), 2u);
  Split sp = SplitTransmission(s.sent[1].bytes, 4);
  ASSERT_TRUE(sp.ok);
  ASSERT_EQ(sp.control.size(), 1u);
  DlpControlFrame ack;
  DlpFrame_DecodeControl(sp.control[0].data(), 2, ack);
  EXPECT_EQ(ack.ackType, DLP_DATA_ACK);
  EXPECT_TRUE(DlpAck_Test(ack.bitmap, 3));
  EXPECT_FALSE(DlpAck_Test(ack.bitmap, 2));
}

TEST(DlpParser, ATransmissionHeardAfterTheLossEndsTheWait) {
  Station s("ABCDE", "XYZ", true);
  s.dlp.SetLinkAvailable();
  s.Feed(OnAir(Announcement()));
  s.Seconds(1.1);
  s.Played();
  std::vector<uint8_t> t = {0x5C};
  auto a = DataFrame(3, 0, {1, 2, 3, 4}, 4);
  t.insert(t.end(), a.begin(), a.end());
  s.Feed(t);
  s.dlp.OnRxLost();
  EXPECT_GT(s.dlp.TimerSeconds(DLP_SEND_DATA_ACK_FRAME_TIMER), 3.0);
  // The peer is heard again: its series is over, what it sends now decides.
  s.Feed(OnAir(Announcement()));
  EXPECT_EQ(s.dlp.TimerSeconds(DLP_SEND_DATA_ACK_FRAME_TIMER), -1.0);
}

TEST(DlpParser, ResetCallbackOnEveryStrayByte) {
  Station s;
  s.Feed({0x01, 0x02, 0x03});
  EXPECT_EQ(s.rxResets, 3);
  s.Feed({0x5C, 0x07});  // second sync missing: a parser reset
  EXPECT_EQ(s.rxResets, 4);
  s.Feed({0x5C, 0x5C, 0x5C, 0x02});  // header without bit 0
  EXPECT_EQ(s.rxResets, 5);
  EXPECT_EQ(s.dlp.GetStatus().parserState, 0);
}

}  // namespace
