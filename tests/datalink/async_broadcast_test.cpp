/*
 * Checks that AsyncFrame_Send refuses 8003 bytes with -1 and returns 0 for 10.
 */
#include "datalink/async_broadcast.h"

#include <gtest/gtest.h>

#include <vector>

TEST(AsyncBroadcast, TooLongIsRefused) {
  std::vector<uint8_t> in(8003, 1);
  EXPECT_EQ(AsyncFrame_Send(in.data(), 8003), -1);
  EXPECT_EQ(AsyncFrame_Send(in.data(), 10), 0);
}
