/*
 * Checks the CRC-16 with polynomial 0x1021 and start value 0xFFFF against its well-known check
 * value, then checks that the 24-bit, 12-bit and nibble forms agree with feeding the same bits
 * byte by byte. Each running CRC lives in a caller's variable that must go through Crc16_Init
 * first.
 */
#include "core/crc16.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t CrcOf(const char *s) {
  uint32_t r;
  Crc16_Init(&r);
  for (size_t i = 0; i < strlen(s); ++i) Crc16_Byte(static_cast<uint8_t>(s[i]), &r);
  return r;
}

TEST(Crc16, CheckValueOfDigits) { EXPECT_EQ(CrcOf("123456789"), 0x29B1u); }

TEST(Crc16, TableEntries) {
  EXPECT_EQ(kCrc16Table[0], 0x0000);
  EXPECT_EQ(kCrc16Table[1], 0x1021);
  EXPECT_EQ(kCrc16Table[255], 0x1EF0);
}

TEST(Crc16, Word24MatchesBytes) {
  uint32_t a, b;
  Crc16_Init(&a);
  Crc16_Init(&b);
  Crc16_Word24(0x313233, &a);
  for (uint32_t v : {0x31u, 0x32u, 0x33u}) Crc16_Byte(v, &b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, CrcOf("123"));
}

TEST(Crc16, Word12MatchesByteThenNibble) {
  uint32_t a, b;
  Crc16_Init(&a);
  Crc16_Init(&b);
  Crc16_Word12(0xABC, &a);
  Crc16_Byte(0xAB, &b);
  Crc16_Nibble(0xC, &b);
  EXPECT_EQ(a, b);
  // Two 12-bit values carry the same bits as three bytes.
  uint32_t c, d;
  Crc16_Init(&c);
  Crc16_Init(&d);
  Crc16_Word12(0x123, &c);
  Crc16_Word12(0x456, &c);
  for (uint32_t v : {0x12u, 0x34u, 0x56u}) Crc16_Byte(v, &d);
  EXPECT_EQ(c, d);
}

TEST(Crc16, AppendedCrcChecksToZero) {
  const char *msg = "KESTREL";
  uint32_t r = CrcOf(msg);
  uint32_t chk;
  Crc16_Init(&chk);
  for (size_t i = 0; i < strlen(msg); ++i) Crc16_Byte(static_cast<uint8_t>(msg[i]), &chk);
  // The CRC goes in high byte first, the order in which the register shifts, so it cancels to
  // zero.
  Crc16_Byte(r >> 8, &chk);
  Crc16_Byte(r & 0xFF, &chk);
  EXPECT_EQ(chk, 0u);
}

TEST(Crc16, HighBitsStayClear) {
  // The register is 32 bits wide but holds a 16-bit CRC, so a stray carry upward would spoil
  // comparisons.
  uint32_t r = 0xFFFF;
  for (int i = 0; i < 1000; ++i) {
    Crc16_Word24(0xFFFFFF, &r);
    ASSERT_EQ(r & 0xFFFF0000u, 0u);
  }
}

}  // namespace
