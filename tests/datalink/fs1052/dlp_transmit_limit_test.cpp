// Series cut to what the modem takes in one transmission: at 2400 bps long
// interleave with 1023-byte frames a series would otherwise be about twice
// what the serial-tone modem accepts.
#include <gtest/gtest.h>

#include <random>

#include "datalink/fs1052/dlp_rates.h"
#include "dlp_harness.h"

using namespace dlp_test;

namespace {

DlpOptions LongFrames2400L() {
  DlpOptions o;
  o.arqDefaultRate = DLP_MODE_2400L;
  o.arqMinimumBps = o.arqMaximumBps = 2400;
  o.frameSize = 1023;
  return o;
}

std::vector<uint8_t> Message(int size) {
  std::vector<uint8_t> m(static_cast<size_t>(size));
  std::minstd_rand r(99);
  for (auto &b : m) b = static_cast<uint8_t>(r());
  return m;
}

// The modem's rule: 400,000 queued bits hold the bytes, 176 flush bits and
// one interleaver block of padding. 2400L: (400000 - 176 - 11520) / 8.
constexpr int k2400LLimit = 48538;

size_t Longest(const BackToBack::Side &s, const std::string &keyword) {
  size_t n = 0;
  for (const auto &t : s.sent)
    if (t.first == keyword && t.second > n) n = t.second;
  return n;
}

}  // namespace

TEST(DlpTransmitLimit, WithoutLimitsASeriesFillsTheWholeBuffer) {
  // The case the limit exists for: one 2400L series is near 100,000 bytes.
  BackToBack net(LongFrames2400L(), LongFrames2400L(), 0.0, 5);
  const auto msg = Message(100000);
  ASSERT_GE(net.Dlp(0).SubmitMessage(msg.data(), 100000, 0, 1, 0), 0);
  ASSERT_TRUE(net.RunUntil([&] { return net.Count(0, DLP_EVENT_MESSAGE_CONFIRM) == 1; }, 3000));
  // 96 frames of 1034 bytes (2 sync, 9 header, 1023 data) behind the sync.
  EXPECT_GT(Longest(net.S(0), "2400L"), static_cast<size_t>(k2400LLimit));
}

TEST(DlpTransmitLimit, EverySeriesFitsTheModemAndTheMessageArrivesWhole) {
  BackToBack net(LongFrames2400L(), LongFrames2400L(), 0.0, 5);
  int limits[kDlpModemModes];
  for (int &l : limits) l = 200000;  // above the object's own buffer: no change
  limits[DLP_MODE_2400L] = k2400LLimit;
  net.Dlp(0).SetTransmitLimits(limits);
  net.Dlp(1).SetTransmitLimits(limits);
  const auto msg = Message(100000);
  ASSERT_GE(net.Dlp(0).SubmitMessage(msg.data(), 100000, 0, 1, 0), 0);
  ASSERT_TRUE(net.RunUntil([&] { return net.Count(0, DLP_EVENT_MESSAGE_CONFIRM) == 1; }, 3000));
  const size_t longest = Longest(net.S(0), "2400L");
  EXPECT_LE(longest, static_cast<size_t>(k2400LLimit));
  // As many frames as fit: 46 x 1034 bytes plus the 3 sync bytes and a
  // control frame in front are 47,635 bytes; 47 frames would not fit.
  EXPECT_GE(longest, 46u * 1034u);
  const DlpEvent *data = net.First(1, DLP_EVENT_DATA);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data, msg);
  EXPECT_EQ(net.Count(1, DLP_EVENT_DATA), 1);
}

TEST(DlpTransmitLimit, AVerySmallLimitStillMovesOneFrameASeries) {
  DlpOptions o = LongFrames2400L();
  o.frameSize = 100;
  BackToBack net(o, o, 0.0, 6);
  int limits[kDlpModemModes];
  for (int &l : limits) l = 50;  // less than one frame
  net.Dlp(0).SetTransmitLimits(limits);
  const auto msg = Message(350);
  ASSERT_GE(net.Dlp(0).SubmitMessage(msg.data(), 350, 0, 1, 0), 0);
  ASSERT_TRUE(net.RunUntil([&] { return net.Count(0, DLP_EVENT_MESSAGE_CONFIRM) == 1; }, 3000));
  const DlpEvent *data = net.First(1, DLP_EVENT_DATA);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data, msg);
}
