// A data link with nothing to count (no link, no timer, nothing on air) lets the
// station's tick sleep: the ticks it slept through, told afterwards as skipped ones,
// leave it where as many ticks would have, and an input that gives it something to
// count asks for the ticks again.
#include <gtest/gtest.h>

#include "dlp_test_util.h"

using dlp_test::Station;

namespace {

int g_wanted = 0;
void Wanted() { ++g_wanted; }

// The tick of the first transmission after the link comes up with a message waiting.
int FirstTransmissionTick(Station &s) {
  uint8_t m[4] = {1, 2, 3, 4};
  s.dlp.SubmitMessage(m, 4, 0, 1, 0);
  s.dlp.SetLinkAvailable();
  for (int t = 1; t <= 1000; ++t) {
    s.Ticks(1);
    if (!s.sent.empty()) return t;
  }
  return -1;
}

}  // namespace

TEST(DlpQuietTicks, TicksToldAsSkippedLeaveTheLinkWhereTicksWould) {
  // 951 ticks: the poll's phase has come round once and stands at 4.5 s, past the
  // 4 s a link's coming sets it to (its traffic goes a second after it at the latest).
  for (int ticks : {10, 951, 1200}) {
    SCOPED_TRACE(ticks);
    Station ticked, skipped;
    ASSERT_TRUE(ticked.dlp.TickQuiet());
    ticked.Ticks(ticks);
    skipped.nowMs += 10 * ticks;
    skipped.dlp.SkipTicks(ticks);
    ASSERT_TRUE(skipped.dlp.TickQuiet());
    const int a = FirstTransmissionTick(ticked), b = FirstTransmissionTick(skipped);
    EXPECT_GT(a, 0);
    EXPECT_EQ(a, b);
    ASSERT_EQ(ticked.sent.size(), skipped.sent.size());
    EXPECT_EQ(ticked.sent[0].bytes, skipped.sent[0].bytes);
  }
}

TEST(DlpQuietTicks, AnInputThatGivesItSomethingToCountAsksForTheTicks) {
  Station s;
  g_wanted = 0;
  s.dlp.SetTickWanted(Wanted);
  s.Ticks(5);
  EXPECT_EQ(g_wanted, 0);  // its own ticks, quiet
  uint8_t m[4] = {1, 2, 3, 4};
  s.dlp.SubmitMessage(m, 4, 0, 1, 0);  // no link yet: waits, nothing to count
  EXPECT_TRUE(s.dlp.TickQuiet());
  s.dlp.SetLinkAvailable();
  EXPECT_FALSE(s.dlp.TickQuiet());
  EXPECT_GE(g_wanted, 1);
  s.dlp.SetTickWanted(nullptr);
}
