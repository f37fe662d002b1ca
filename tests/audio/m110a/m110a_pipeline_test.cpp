#include <gtest/gtest.h>

#include "m110a_pipeline.h"

using namespace m110a_test;

TEST(M110APipeline, Clean600S) {
  auto msg = Pattern(40);
  Channel ch;
  Result r = RunPipeline(M110A_600S, msg, ch);
  EXPECT_EQ(r.rxMode, M110A_600S);
  ASSERT_GE(r.bytes.size(), msg.size());
  EXPECT_EQ(ByteErrors(msg, r.bytes), 0);
}

// Every mode is detected from its preamble and decodes bit-exact at 30 dB.
TEST(M110APipeline, AllModesAwgn30dB) {
  for (int m = 0; m < kM110ADataModes; ++m) {
    SCOPED_TRACE(Modem110A::ModeText(m));
    auto msg = Pattern(m <= M110A_75NL ? 12 : 60, 100 + m);
    Channel ch;
    ch.snrDb = 30;
    ch.seed = 10 + m;
    Result r = RunPipeline(m, msg, ch);
    EXPECT_EQ(r.rxMode, m);
    EXPECT_EQ(r.syncs, 1);
    ASSERT_GE(r.bytes.size(), msg.size());
    EXPECT_EQ(ByteErrors(msg, r.bytes), 0);
  }
}
