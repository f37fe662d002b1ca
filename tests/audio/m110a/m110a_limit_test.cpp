// The longest transmission the transmitter takes in each mode: the 400,000
// bits of its queue hold the bytes, the 176 bits of the end of message and its
// flush, and up to one interleaver block of fill (a whole block is reserved),
// so the bound is (400000 - 176 - block bits) / 8.
#include <gtest/gtest.h>

#include <vector>

#include "audio/m110a/modem110a.h"

namespace {

struct Limit {
  int mode;
  int bytes;
};
// Block bits: 45, 360, 90, 720, 180, 1440, 360, 2880, 720, 5760, 1440,
// 11520, 1440, 2880 (bps times 0.6 s or 4.8 s).
constexpr Limit kLimits[] = {
    {M110A_75NS, 49972},  {M110A_75NL, 49933},  {M110A_150S, 49966},  {M110A_150L, 49888},
    {M110A_300S, 49955},  {M110A_300L, 49798},  {M110A_600S, 49933},  {M110A_600L, 49618},
    {M110A_1200S, 49888}, {M110A_1200L, 49258}, {M110A_2400S, 49798}, {M110A_2400L, 48538},
    {M110A_2400V, 49798}, {M110A_4800S, 49618},
};

TEST(M110ALimit, LongestTransmissionPerMode) {
  std::vector<uint8_t> bytes(50000, 0xA5);
  for (const Limit &l : kLimits) {
    EXPECT_EQ(Modem110A::MaxTransmitBytes(l.mode), l.bytes) << "mode " << l.mode;
    Modem110A m;
    m.SetTxMode(l.mode);
    m.EnableTx();
    EXPECT_FALSE(m.TransmitStart(bytes.data(), l.bytes + 1)) << "mode " << l.mode;
    EXPECT_TRUE(m.TransmitStart(bytes.data(), l.bytes)) << "mode " << l.mode;
  }
  EXPECT_EQ(Modem110A::MaxTransmitBytes(M110A_QUERY_SHORT), 0);
  EXPECT_EQ(Modem110A::MaxTransmitBytes(-1), 0);
}

}  // namespace
