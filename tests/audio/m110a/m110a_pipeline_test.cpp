/*
 * Round-trips 40 bytes at 600S with default channel settings, expecting no byte errors.
 */
#include <gtest/gtest.h>

#include "m110a_pipeline.h"

using namespace m110a_test;

TEST(M110APipeline, Clean600S) {
  auto msg = Pattern(40);
  Channel ch;
  Result r = RunPipeline(M110A_600S, msg, ch);
  EXPECT_EQ(r.rxMode, M110A_600S);
  // Stops the test here if bytes are missing, before the comparison.
  ASSERT_GE(r.bytes.size(), msg.size());
  EXPECT_EQ(ByteErrors(msg, r.bytes), 0);
}

