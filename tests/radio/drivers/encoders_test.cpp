// The shared encoders: digits, packed BCD in both orders, hexadecimal and the
// checksums, expected values worked out by hand.
#include "radio/drivers/encoders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bcd(bool lsbFirst, uint32_t v, int n) {
  std::vector<uint8_t> out(n);
  if (lsbFirst)
    DriverFrame_PutBcdLsbFirst(out.data(), v, n);
  else
    DriverFrame_PutBcdMsbFirst(out.data(), v, n);
  return out;
}

TEST(DriverFrame, DecimalDigits) {
  EXPECT_EQ(DriverFrame_Digit(14070000, 0), 0);
  EXPECT_EQ(DriverFrame_Digit(14070000, 4), 7);
  EXPECT_EQ(DriverFrame_Digit(14070000, 7), 1);
  EXPECT_EQ(DriverFrame_Digit(14070000, 9), 0);
  uint8_t buf[12] = {0};
  uint8_t* end = DriverFrame_PutDecimal(buf, 14070000, 11);
  EXPECT_EQ(end - buf, 11);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 11), "00014070000");
  DriverFrame_PutDecimal(buf, 4, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "04");
  // A field narrower than the value keeps its low digits.
  DriverFrame_PutDecimal(buf, 123456, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "456");
}

TEST(DriverFrame, PackedBcdBothOrders) {
  // CI-V: 14.070000 MHz in 5 bytes, 10 Hz and 1 Hz digits first.
  EXPECT_EQ(Bcd(true, 14070000, 5), (std::vector<uint8_t>{0x00, 0x00, 0x07, 0x14, 0x00}));
  EXPECT_EQ(Bcd(true, 7123456, 4), (std::vector<uint8_t>{0x56, 0x34, 0x12, 0x07}));
  // Yaesu 5-byte style: 14.070 MHz in 10 Hz units, highest pair first.
  EXPECT_EQ(Bcd(false, 1407000, 4), (std::vector<uint8_t>{0x01, 0x40, 0x70, 0x00}));
  EXPECT_EQ(Bcd(false, 59, 1), (std::vector<uint8_t>{0x59}));
  uint8_t back[5] = {0x00, 0x00, 0x07, 0x14, 0x00};
  EXPECT_EQ(DriverFrame_GetBcdLsbFirst(back, 5), 14070000);
  uint8_t bad[2] = {0x1A, 0x00};
  EXPECT_EQ(DriverFrame_GetBcdLsbFirst(bad, 2), -1);
}

TEST(DriverFrame, HexAndChecksums) {
  uint8_t buf[8] = {0};
  DriverFrame_PutHex(buf, 0x2B, 2);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "2B");
  DriverFrame_PutHex(buf, 0xABCDEF, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "ABCDEF");
  DriverFrame_PutHex(buf, 0x0A, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "00A");
  // The NMEA example sentence $GPGLL,5057.970,N,00146.110,E,142451,A*27.
  const char* body = "GPGLL,5057.970,N,00146.110,E,142451,A";
  EXPECT_EQ(DriverFrame_XorChecksum(reinterpret_cast<const uint8_t*>(body), strlen(body)), 0x27);
  // Additive: 0x01 + 0x93 = 0x94; the sum keeps its low 8 bits.
  const uint8_t op93[] = {0x01, 0x93};
  EXPECT_EQ(DriverFrame_SumChecksum(op93, 2), 0x94);
  const uint8_t wrap[] = {0xF0, 0x20, 0x05};
  EXPECT_EQ(DriverFrame_SumChecksum(wrap, 3), 0x15);
}

TEST(DriverFrame, DecimalFieldsWithAnOpenTopDigit) {
  // Kenwood's 11-digit frequency field: "00", then the hundreds of MHz
  // unbounded, then the rest.
  uint8_t buf[9] = {0};
  DriverFrame_PutDecimalOpenTop(buf, 7102500, 9);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 9), "007102500");
  DriverFrame_PutDecimalOpenTop(buf, 999999999, 9);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 9), "999999999");
  // The top digit runs past 9 rather than wrapping: 1.2 GHz puts '0' + 12 there.
  DriverFrame_PutDecimalOpenTop(buf, 1200000000, 9);
  EXPECT_EQ(buf[0], static_cast<uint8_t>('0' + 12));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf + 1), 8), "00000000");
  EXPECT_TRUE(DriverFrame_FitsDigits(99999999, 8));
  EXPECT_FALSE(DriverFrame_FitsDigits(100000000, 8));
  EXPECT_TRUE(DriverFrame_FitsDigits(0, 1));
  EXPECT_TRUE(DriverFrame_FitsDigits(4294967295u, 10));
}

TEST(DriverFrame, OneBcdByteAndBothReadBackOrders) {
  EXPECT_EQ(DriverFrame_Bcd2(42), 0x42);
  EXPECT_EQ(DriverFrame_Bcd2(7), 0x07);
  EXPECT_EQ(DriverFrame_Bcd2(255), 0x55);  // the two lowest digits
  const uint8_t msb[4] = {0x01, 0x40, 0x70, 0x00};
  EXPECT_EQ(DriverFrame_GetBcdMsbFirst(msb, 4), 1407000);
  const uint8_t bad[2] = {0x00, 0x0F};
  EXPECT_EQ(DriverFrame_GetBcdMsbFirst(bad, 2), -1);
  // The encoders are usable in constant tables.
  constexpr uint8_t kField[2] = {DriverFrame_Bcd2(12), DriverFrame_Bcd2(34)};
  static_assert(DriverFrame_GetBcdMsbFirst(kField, 2) == 1234);
  static_assert(DriverFrame_Digit(14070000, 4) == 7);
}

TEST(DriverFrame, BigEndianBytes) {
  uint8_t buf[4] = {0};
  // 14,070,000 Hz = 0x00D6B0F0.
  EXPECT_EQ(DriverFrame_PutBigEndian(buf, 14070000, 4) - buf, 4);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{0x00, 0xD6, 0xB0, 0xF0}));
  DriverFrame_PutBigEndian(buf, 0x5C4C, 2);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 2), (std::vector<uint8_t>{0x5C, 0x4C}));
  DriverFrame_PutBigEndian(buf, 0xFFFFFFFFu, 4);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  // Bits above the field are dropped.
  DriverFrame_PutBigEndian(buf, 0x12345, 2);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 2), (std::vector<uint8_t>{0x23, 0x45}));
}

TEST(DriverFrame, SparseCodeTable) {
  constexpr DriverFrame_Code<char> kTable[] = {{0, 'a'}, {5, 'b'}, {22, 'c'}};
  static_assert(DriverFrame_Lookup(kTable, 5, 'z') == 'b');
  EXPECT_EQ(DriverFrame_Lookup(kTable, 0, 'z'), 'a');
  EXPECT_EQ(DriverFrame_Lookup(kTable, 22, 'z'), 'c');
  EXPECT_EQ(DriverFrame_Lookup(kTable, 1, 'z'), 'z');
  EXPECT_EQ(DriverFrame_Lookup(kTable, -1, 'z'), 'z');
}

}  // namespace

// The check value of the XMODEM CRC and two radio frames' data bytes; the
// frame values are those of Python's binascii.crc_hqx(data, 0).
TEST(DriverFrame, Crc16Xmodem) {
  const char* check = "123456789";
  EXPECT_EQ(DriverFrame_Crc16Xmodem(reinterpret_cast<const uint8_t*>(check), 9), 0x31C3);
  const uint8_t mhz[] = {0xC1, 0x07};
  EXPECT_EQ(DriverFrame_Crc16Xmodem(mhz, 2), 0x5582);
  const uint8_t hz[] = {0xC7, 0x50};
  EXPECT_EQ(DriverFrame_Crc16Xmodem(hz, 2), 0xD536);
  EXPECT_EQ(DriverFrame_Crc16Xmodem(mhz, 0), 0x0000);
}
