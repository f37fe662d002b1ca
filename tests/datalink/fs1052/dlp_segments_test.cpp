// Held-byte tracking: contiguous prefix, out-of-order pieces, duplicates.
#include "datalink/fs1052/dlp_segments.h"

#include <gtest/gtest.h>

namespace {

TEST(DlpSegments, OutOfOrderJoinsThePrefix) {
  DlpSegments s;
  int done = 0;
  EXPECT_TRUE(s.Track(0, 100, 250, done));
  EXPECT_EQ(done, 100);
  EXPECT_TRUE(s.Track(200, 100, 250, done));  // clipped to the message: 50
  EXPECT_EQ(done, 100);
  EXPECT_EQ(s.Pieces(), 1);
  EXPECT_EQ(s.HeldBeyond(), 50);
  EXPECT_TRUE(s.Track(100, 100, 250, done));
  EXPECT_EQ(done, 250);
  EXPECT_EQ(s.Pieces(), 0);
}

TEST(DlpSegments, DuplicatesAndOverlapsMerge) {
  DlpSegments s;
  int done = 0;
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(s.Track(500, 100, 10000, done));
  EXPECT_EQ(s.Pieces(), 1);
  EXPECT_TRUE(s.Track(550, 100, 10000, done));  // overlap
  EXPECT_TRUE(s.Track(650, 50, 10000, done));   // touching
  EXPECT_EQ(s.Pieces(), 1);
  EXPECT_EQ(s.HeldBeyond(), 200);
  EXPECT_TRUE(s.Track(0, 500, 10000, done));
  EXPECT_EQ(done, 700);
  EXPECT_TRUE(s.Track(0, 300, 10000, done));  // held already
  EXPECT_EQ(done, 700);
  EXPECT_EQ(s.Pieces(), 0);
}

TEST(DlpSegments, PeerValuesClampedAndTableBounded) {
  DlpSegments s;
  int done = 0;
  EXPECT_TRUE(s.Track(-50, 100, 1000, done));  // from 0
  EXPECT_EQ(done, 50);
  EXPECT_TRUE(s.Track(5000, 100, 1000, done));  // beyond the message
  EXPECT_EQ(s.Pieces(), 0);
  EXPECT_TRUE(s.Track(100, -7, 1000, done));
  EXPECT_EQ(done, 50);
  // 255 separate pieces fit; a 256th is refused and changes nothing.
  DlpSegments t;
  int d = 0;
  for (int i = 0; i < DlpSegments::kMaxPieces; ++i) ASSERT_TRUE(t.Track(10 + 10 * i, 5, 100000, d));
  EXPECT_EQ(t.Pieces(), 255);
  EXPECT_FALSE(t.Track(5000, 5, 100000, d));
  EXPECT_EQ(t.Pieces(), 255);
  // Joining the prefix or merging into a piece still works when full.
  EXPECT_TRUE(t.Track(12, 5, 100000, d));
  EXPECT_TRUE(t.Track(0, 10, 100000, d));
  EXPECT_EQ(d, 17);
  EXPECT_EQ(t.Pieces(), 254);
}

}  // namespace
