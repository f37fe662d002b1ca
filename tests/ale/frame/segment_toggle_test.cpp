#include "ale/frame/segment_toggle.h"

#include <gtest/gtest.h>

namespace {
int g_newPayloads = 0;
void NewPayload() { ++g_newPayloads; }

// Expectations worked by hand from the rule: the first segment sets them,
// a KD1 other than the expected one is a repeat, a KD2 equal to the expected
// one starts a new payload and flips the expected KD2.
TEST(SegmentToggle, Table) {
  struct Row {
    int e1, e2, kd1, kd2;
    bool taken;
    int e1After, e2After, newPayloads;
  } rows[] = {
      {2, 2, 1, 0, true, 1, 1, 0},   // first segment heard
      {2, 2, 0, 1, true, 0, 0, 0},
      {1, 1, 0, 1, false, 1, 1, 0},  // received before
      {1, 1, 1, 1, true, 1, 0, 1},   // a new payload
      {1, 0, 1, 1, true, 1, 0, 0},   // the next segment of the same payload
      {0, 0, 0, 0, true, 0, 1, 1},
  };
  for (const Row &r : rows) {
    int e1 = r.e1, e2 = r.e2;
    g_newPayloads = 0;
    EXPECT_EQ(Segment_FollowToggles(&e1, &e2, r.kd1, r.kd2, NewPayload), r.taken) << r.e1 << r.e2 << r.kd1 << r.kd2;
    EXPECT_EQ(e1, r.e1After);
    EXPECT_EQ(e2, r.e2After);
    EXPECT_EQ(g_newPayloads, r.newPayloads);
  }
  int e1 = 1, e2 = 1;
  EXPECT_TRUE(Segment_FollowToggles(&e1, &e2, 1, 1, nullptr));  // text: nothing to hand on
  EXPECT_EQ(e2, 0);
}
}  // namespace
