/*
 * Checks the asynchronous packer against exact bytes, its length formula and its refusal of
 * oversized input, with a helper that also holds the returned count to the output's size.
 */
#include "audio/m110a/async_frame.h"

#include <gtest/gtest.h>

namespace {
std::vector<uint8_t> Pack(std::vector<uint8_t> in) {
  std::vector<uint8_t> out;
  int n = AsyncFrame_Pack(in.data(), static_cast<int>(in.size()), out);
  EXPECT_EQ(n, static_cast<int>(out.size()));
  return out;
}
}  // namespace

// Vectors worked out by hand: lead-in FF, 0 + LSB-first byte + 1, EOM.
TEST(AsyncFrame, SingleByte) {
  EXPECT_EQ(Pack({0x41}), (std::vector<uint8_t>{0xFF, 0x41, 0x52, 0xD9, 0x69, 0x6C, 0x80}));
}

TEST(AsyncFrame, FourBytesEndOnBoundaryAndGetZeroByte) {
  EXPECT_EQ(Pack({0x41, 0x42, 0x43, 0x44}),
            (std::vector<uint8_t>{0xFF, 0x41, 0x48, 0x56, 0x14, 0x45, 0x4B, 0x65, 0xA5, 0xB2, 0x00}));
}

TEST(AsyncFrame, EmptyMessage) {
  EXPECT_EQ(Pack({}), (std::vector<uint8_t>{0xFF, 0x4B, 0x65, 0xA5, 0xB2, 0x00}));
}

TEST(AsyncFrame, LengthFormulaAndLastByte) {
  for (int n : {1, 2, 3, 4, 5, 7, 8, 100, 8002}) {
    std::vector<uint8_t> in(n, 0xA5), out;
    ASSERT_EQ(AsyncFrame_Pack(in.data(), n, out), AsyncFrame_PackedLength(n)) << n;
    // One lead-in byte, then ten bits a character and the 32-bit pattern, plus a last byte for
    // leftover bits or, with none left, zero: n = 1 gives 2 + 42 / 8 = 7, n = 4 gives 2 + 72 / 8 =
    // 11.
    EXPECT_EQ(out.size(), static_cast<size_t>(2 + (10 * n + 32) / 8));
    if (n % 4 == 0) {
      EXPECT_EQ(out.back(), 0x00) << n;
    }
  }
  EXPECT_EQ(AsyncFrame_PackedLength(8002), 10008);
}

TEST(AsyncFrame, TooLongIsRefused) {
  // The 9 is a marker: a refused call must leave the caller's vector untouched.
  std::vector<uint8_t> in(8003, 1), out{9};
  EXPECT_EQ(AsyncFrame_Pack(in.data(), 8003, out), -1);
  EXPECT_EQ(out, std::vector<uint8_t>{9});
}
