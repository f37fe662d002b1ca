// Two data links on a lossy half-duplex channel: every size, mode, loss and
// control mode of the matrix delivers the message once, byte for byte, with
// one confirmation; with everything lost the sender gives up and ends the
// link in bounded time.
#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>

#include "datalink/fs1052/dlp_rates.h"
#include "dlp_harness.h"

using namespace dlp_test;

namespace {

struct Mode {
  int mode;
  int bps;
};
constexpr Mode kModes[] = {{DLP_MODE_300S, 300}, {DLP_MODE_600S, 600}, {DLP_MODE_1200S, 1200}, {DLP_MODE_2400S, 2400}};
constexpr int kSizes[] = {1, 100, 250, 1023, 10000, 100000};
constexpr double kLosses[] = {0.0, 0.05, 0.25, 1.0};

std::vector<uint8_t> Message(int size, uint32_t seed) {
  std::vector<uint8_t> m(static_cast<size_t>(size));
  std::minstd_rand r(seed);
  for (auto &b : m) b = static_cast<uint8_t>(r());
  return m;
}

// Broadcast has no feedback: the sender repeats the message so that a frame
// lost on every pass stays unlikely (below about 1 in 100 for the largest
// message at each loss).
int BroadcastPasses(double loss) { return loss == 0.0 ? 1 : loss < 0.1 ? 5 : loss < 0.5 ? 10 : 3; }

DlpOptions Options(int mode, int bps, bool broadcast, double loss) {
  DlpOptions o;  // the station defaults, at one fixed rate
  o.arqDefaultRate = mode;
  o.arqMinimumBps = o.arqMaximumBps = bps;
  o.broadcastRate = mode;
  o.broadcastTransmissions = broadcast ? BroadcastPasses(loss) : 1;
  return o;
}

// Upper bound on the simulated time of one transfer: its raw air time many
// times over plus the fixed waits, so that a stuck link shows as a timeout.
double Limit(int size, int bps, bool broadcast, double loss) {
  const double raw = size * 8.88 / bps + 60.0;
  return (broadcast ? BroadcastPasses(loss) * 1.5 : 8.0) * raw + 1800.0;
}

using Param = std::tuple<int, int, int, bool>;  // size, mode index, loss index, broadcast

class DlpBackToBack : public ::testing::TestWithParam<Param> {};

TEST_P(DlpBackToBack, DeliversOnceOrFailsInBoundedTime) {
  const auto [size, modeIndex, lossIndex, broadcast] = GetParam();
  const Mode m = kModes[modeIndex];
  const double loss = kLosses[lossIndex];
  const uint32_t seed = 1000u + static_cast<uint32_t>(size) * 31u + static_cast<uint32_t>(modeIndex * 7 + lossIndex);
  const DlpOptions o = Options(m.mode, m.bps, broadcast, loss);
  BackToBack net(o, o, loss, seed, "ALPHA", broadcast ? "@?@" : "BRAVO");
  const auto msg = Message(size, seed);
  ASSERT_GE(net.Dlp(0).SubmitMessage(msg.data(), size, 3, 4242, broadcast ? 1 : 0), 0);

  // The sender's account ends with the confirmation or the failure, and
  // then the link goes down (idle timeout or give-up).
  auto ended = [&] {
    return (net.Count(0, DLP_EVENT_MESSAGE_CONFIRM) + net.Count(0, DLP_EVENT_MESSAGE_FAILED)) > 0 &&
           (net.Count(0, DLP_EVENT_DISCONNECT_CONFIRM) + net.Count(0, DLP_EVENT_DISCONNECT_INDICATION)) > 0;
  };
  const double limit = loss >= 1.0 && !broadcast ? 1500.0 : Limit(size, m.bps, broadcast, loss);
  ASSERT_TRUE(net.RunUntil(ended, limit)) << "no end after " << limit << " s";
  const double endSeconds = net.NowMs() / 1000.0;
  net.RunFor(300);  // late duplicates would show here

  EXPECT_EQ(net.S(0).overlaps, 0);
  EXPECT_EQ(net.S(1).overlaps, 0);
  if (loss >= 1.0) {
    EXPECT_EQ(net.Count(1, DLP_EVENT_DATA), 0);
    if (broadcast) {
      // Sent its last time; nothing can tell the sender more.
      EXPECT_EQ(net.Count(0, DLP_EVENT_MESSAGE_CONFIRM), 1);
    } else {
      EXPECT_EQ(net.Count(0, DLP_EVENT_MESSAGE_CONFIRM), 0);
      ASSERT_EQ(net.Count(0, DLP_EVENT_MESSAGE_FAILED), 1);
      const DlpEvent *f = net.First(0, DLP_EVENT_MESSAGE_FAILED);
      EXPECT_EQ(f->messageId, 4242);
      EXPECT_EQ(f->data, msg);  // the host gets its message back
      EXPECT_GE(net.Count(0, DLP_EVENT_DISCONNECT_INDICATION), 1);
      EXPECT_LT(endSeconds, 1500.0);
    }
    return;
  }
  ASSERT_EQ(net.Count(1, DLP_EVENT_DATA), 1) << "after " << endSeconds << " s";
  EXPECT_EQ(net.First(1, DLP_EVENT_DATA)->data, msg);
  EXPECT_EQ(net.First(1, DLP_EVENT_DATA)->priority, 3);
  ASSERT_EQ(net.Count(0, DLP_EVENT_MESSAGE_CONFIRM), 1);
  EXPECT_EQ(net.First(0, DLP_EVENT_MESSAGE_CONFIRM)->messageId, 4242);
  EXPECT_EQ(net.Count(0, DLP_EVENT_MESSAGE_FAILED), 0);
  // The idle link is let go: the sender drops it once, confirmed.
  EXPECT_EQ(net.Count(0, DLP_EVENT_DISCONNECT_CONFIRM), 1);
  EXPECT_EQ(net.Count(0, DLP_EVENT_DISCONNECT_INDICATION), 0);
}

std::string Name(const ::testing::TestParamInfo<Param> &info) {
  const auto [size, modeIndex, lossIndex, broadcast] = info.param;
  static const char *modes[] = {"300S", "600S", "1200S", "2400S"};
  static const char *losses[] = {"loss0", "loss5", "loss25", "loss100"};
  return std::string(broadcast ? "Broadcast_" : "Arq_") + modes[modeIndex] + "_" + losses[lossIndex] + "_" +
         std::to_string(size);
}

INSTANTIATE_TEST_SUITE_P(Matrix, DlpBackToBack,
                         ::testing::Combine(::testing::ValuesIn(kSizes), ::testing::Range(0, 4),
                                            ::testing::Range(0, 4), ::testing::Bool()),
                         Name);

}  // namespace

namespace {

std::vector<uint8_t> Pattern(int size, int salt) {
  std::vector<uint8_t> m(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) m[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 31 + salt) >> 2);
  return m;
}

TEST(DlpBackToBackTraffic, RateRisesOnACleanChannel) {
  DlpOptions o;  // 600S, between 300 and 1200 bps
  BackToBack net(o, o, 0.0, 5);
  const auto msg = Pattern(100000, 1);
  net.Dlp(0).SubmitMessage(msg.data(), 100000, 0, 1, 0);
  int topMode = 0;
  ASSERT_TRUE(net.RunUntil(
      [&] {
        topMode = std::max(topMode, net.Dlp(0).GetStatus().arqRateMode);
        return net.Count(0, DLP_EVENT_MESSAGE_CONFIRM) > 0;
      },
      4000));
  EXPECT_EQ(topMode, DLP_MODE_1200S);  // stops at the maximum
  ASSERT_EQ(net.Count(1, DLP_EVENT_DATA), 1);
  EXPECT_EQ(net.First(1, DLP_EVENT_DATA)->data, msg);
}

TEST(DlpBackToBackTraffic, BothWaysNeverLostSilently) {
  // Each side's message is delivered once and confirmed, or reported
  // failed; never both, never neither. A receiving side takes the turn when
  // its message is the more urgent; otherwise once the sender, confirmed,
  // has shown it has nothing more, well before the sender lets the idle
  // link go. Here every message gets through.
  for (int urgentB : {0, 1}) {
    for (uint32_t seed : {6u, 7u, 8u}) {
      DlpOptions o;
      BackToBack net(o, o, 0.05, seed);
      const auto a = Pattern(10000, 2), b = Pattern(7000, 3);
      net.Dlp(0).SubmitMessage(a.data(), 10000, 1, 11, 0);
      net.Dlp(1).SubmitMessage(b.data(), 7000, 1 + urgentB, 22, 0);
      net.RunFor(20000);
      for (int side = 0; side < 2; ++side) {
        const auto &sent = side == 0 ? a : b;
        const int delivered = net.Count(1 - side, DLP_EVENT_DATA);
        const int confirmed = net.Count(side, DLP_EVENT_MESSAGE_CONFIRM);
        const int failed = net.Count(side, DLP_EVENT_MESSAGE_FAILED);
        EXPECT_EQ(confirmed + failed, 1) << seed << " " << side;
        EXPECT_EQ(delivered, confirmed) << seed << " " << side;
        EXPECT_EQ(delivered, 1) << seed << " " << side;
        if (delivered) {
          EXPECT_EQ(net.First(1 - side, DLP_EVENT_DATA)->data, sent);
        }
      }
      if (urgentB) {
        EXPECT_EQ(net.Count(0, DLP_EVENT_DATA), 1) << seed;
      }
    }
  }
}

TEST(DlpBackToBackTraffic, UrgentMessageOvertakes) {
  DlpOptions o;
  BackToBack net(o, o, 0.05, 8);
  const auto slow = Pattern(40000, 4), urgent = Pattern(900, 5);
  net.Dlp(0).SubmitMessage(slow.data(), 40000, 1, 1, 0);
  net.RunFor(200);  // part of the first one is across
  ASSERT_EQ(net.Count(1, DLP_EVENT_DATA), 0);
  net.Dlp(0).SubmitMessage(urgent.data(), 900, 7, 2, 0);
  ASSERT_TRUE(net.RunUntil([&] { return net.Count(0, DLP_EVENT_MESSAGE_CONFIRM) == 2; }, 20000));
  net.RunFor(300);
  ASSERT_EQ(net.Count(1, DLP_EVENT_DATA), 2);
  EXPECT_EQ(net.S(1).events.size() >= 2, true);
  const DlpEvent *first = net.First(1, DLP_EVENT_DATA);
  EXPECT_EQ(first->data, urgent);  // delivered first
  EXPECT_EQ(first->priority, 7);
  int found = 0;
  for (const auto &e : net.S(1).events)
    if (e->type == DLP_EVENT_DATA && e->data == slow) ++found;
  EXPECT_EQ(found, 1);
  EXPECT_EQ(net.First(0, DLP_EVENT_MESSAGE_CONFIRM)->messageId, 2);
}

TEST(DlpBackToBackTraffic, BroadcastQueuedBehindArqGoesAsBroadcast) {
  // A broadcast message, even the more urgent, neither takes over an ARQ
  // exchange nor is sent in it: it goes in its own mode afterwards.
  DlpOptions o;
  o.broadcastRate = DLP_MODE_1200S;
  BackToBack net(o, o, 0.0, 12);
  const auto arq = Pattern(20000, 6), bc = Pattern(3000, 7);
  net.Dlp(0).SubmitMessage(arq.data(), 20000, 1, 1, 0);
  net.RunFor(60);
  ASSERT_EQ(net.S(0).broadcasts, 0);
  net.Dlp(0).SubmitMessage(bc.data(), 3000, 5, 2, 1);
  ASSERT_TRUE(net.RunUntil([&] { return net.Count(0, DLP_EVENT_MESSAGE_CONFIRM) == 2; }, 5000));
  net.RunFor(300);
  EXPECT_EQ(net.First(0, DLP_EVENT_MESSAGE_CONFIRM)->messageId, 1);
  EXPECT_GE(net.S(0).broadcasts, 1);
  ASSERT_EQ(net.Count(1, DLP_EVENT_DATA), 2);
  EXPECT_EQ(net.First(1, DLP_EVENT_DATA)->data, arq);
  int bcDelivered = 0;
  for (const auto &e : net.S(1).events) bcDelivered += e->type == DLP_EVENT_DATA && e->data == bc;
  EXPECT_EQ(bcDelivered, 1);
}

TEST(DlpBackToBackTraffic, QueueOfMessages) {
  DlpOptions o;
  BackToBack net(o, o, 0.05, 9);
  std::vector<std::vector<uint8_t>> msgs;
  for (int i = 0; i < 8; ++i) {
    msgs.push_back(Pattern(500 + 777 * i, 10 + i));
    ASSERT_GE(net.Dlp(0).SubmitMessage(msgs.back().data(), static_cast<int>(msgs.back().size()), 0, 100 + i, 0), 0);
  }
  ASSERT_TRUE(net.RunUntil([&] { return net.Count(0, DLP_EVENT_MESSAGE_CONFIRM) == 8; }, 30000));
  net.RunFor(300);
  ASSERT_EQ(net.Count(1, DLP_EVENT_DATA), 8);
  int i = 0;
  for (const auto &e : net.S(1).events) {
    if (e->type != DLP_EVENT_DATA) continue;
    EXPECT_EQ(e->data, msgs[static_cast<size_t>(i)]) << i;  // equal priority: slot order
    ++i;
  }
}

}  // namespace

// A receiver answers each delivered message (as a file transfer's reply
// does) at every rate down to the slowest long interleave: the sender keeps
// the idle link until the receiver has had its turn, rather than dropping it
// first and leaving the answer refused (or colliding with it).
TEST(DlpBackToBackTraffic, AnAnswerToADeliveredMessageGetsItsTurnAtEveryRate) {
  for (const auto &[mode, bps] : {std::pair{DLP_MODE_600S, 600}, std::pair{DLP_MODE_300L, 300},
                                  std::pair{DLP_MODE_150L, 150}, std::pair{DLP_MODE_75NL, 75}}) {
    DlpOptions o;
    o.arqDefaultRate = mode;
    o.arqMinimumBps = o.arqMaximumBps = bps;
    BackToBack net(o, o, 0.0, 9);
    const auto file = Pattern(300, 6), reply = Pattern(22, 7);
    net.Dlp(0).SubmitMessage(file.data(), 300, 0, 31, 0);
    ASSERT_TRUE(net.RunUntil([&] { return net.Count(1, DLP_EVENT_DATA) == 1; }, 1800)) << bps;
    net.Dlp(1).SubmitMessage(reply.data(), 22, 0, 41, 0);
    ASSERT_TRUE(net.RunUntil(
        [&] {
          return net.Count(1, DLP_EVENT_MESSAGE_CONFIRM) + net.Count(1, DLP_EVENT_MESSAGE_FAILED) > 0;
        },
        1800))
        << bps;
    EXPECT_EQ(net.Count(1, DLP_EVENT_MESSAGE_FAILED), 0) << bps;
    ASSERT_EQ(net.Count(0, DLP_EVENT_DATA), 1) << bps;
    EXPECT_EQ(net.First(0, DLP_EVENT_DATA)->data, reply) << bps;
    // Neither end let the link go before the answer was through.
    EXPECT_EQ(net.Count(0, DLP_EVENT_DISCONNECT_CONFIRM) + net.Count(1, DLP_EVENT_DISCONNECT_INDICATION), 0) << bps;
    // Once through, the idle link is let go.
    EXPECT_TRUE(net.RunUntil([&] { return net.Count(0, DLP_EVENT_DISCONNECT_CONFIRM) + net.Count(1, DLP_EVENT_DISCONNECT_CONFIRM) > 0; }, 600)) << bps;
  }
}
