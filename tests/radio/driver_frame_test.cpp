/*
 * Checks the helpers that radio drivers build frames from against results worked out by hand:
 * digit and BCD writers, hex text, checksums and the radio type table. The writers take a buffer,
 * a value and a field width, so the tests compare by explicit length and do not look for a
 * terminator. The type table is read both ways, from number to keyword and family and from keyword
 * to number. The tests share no state and can run in any order.
 */
#include "radio/drivers/driver_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Here n counts bytes, not digits: each byte packs two, so 4 bytes hold eight digits.
std::vector<uint8_t> Bcd(bool lsbFirst, uint32_t v, int n) {
  std::vector<uint8_t> out(n);
  if (lsbFirst)
    DriverFrame_PutBcdLsbFirst(out.data(), v, n);
  else
    DriverFrame_PutBcdMsbFirst(out.data(), v, n);
  return out;
}

// Positions count from the units digit, so position 4 of 14070000 is the 7; a position past the
// top digit gives 0, which is what pads wide fields.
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
  // The pairs of 07123456 are reversed, but the two digits inside each byte keep their order.
  EXPECT_EQ(Bcd(true, 7123456, 4), (std::vector<uint8_t>{0x56, 0x34, 0x12, 0x07}));
  // Yaesu 5-byte style: 14.070 MHz in 10 Hz units, highest pair first.
  EXPECT_EQ(Bcd(false, 1407000, 4), (std::vector<uint8_t>{0x01, 0x40, 0x70, 0x00}));
  EXPECT_EQ(Bcd(false, 59, 1), (std::vector<uint8_t>{0x59}));
  uint8_t back[5] = {0x00, 0x00, 0x07, 0x14, 0x00};
  EXPECT_EQ(DriverFrame_GetBcdLsbFirst(back, 5), 14070000);
  // The low nibble A is not a decimal digit, so the whole field is refused with -1 and not read as
  // some number.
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
  // The sum covers only what stands between $ and *, so neither sign is in body.
  EXPECT_EQ(DriverFrame_XorChecksum(reinterpret_cast<const uint8_t*>(body), strlen(body)), 0x27);
  // Additive: 0x01 + 0x93 = 0x94; the sum keeps its low 8 bits.
  const uint8_t op93[] = {0x01, 0x93};
  EXPECT_EQ(DriverFrame_SumChecksum(op93, 2), 0x94);
  // F0 + 20 + 05 is 115 hex, and the carry out of the byte is dropped, leaving 15.
  const uint8_t wrap[] = {0xF0, 0x20, 0x05};
  EXPECT_EQ(DriverFrame_SumChecksum(wrap, 3), 0x15);
}

// An unused number has a null keyword. The family cannot tell this: type 0 has a keyword but
// FAMILY_NONE, and type 131 has the keyword NONE but a real family.
TEST(DriverFrame, RadioTypeIndex) {
  struct Case {
    int type;
    const char* keyword;
    RadioFamily family;
  };
  const Case cases[] = {
      {0, "UNKNOWN", FAMILY_NONE},           {1, "GENERIC ICOM", FAMILY_ICOM_CIV},
      {7, "IC706MkII", FAMILY_ICOM_CIV},     {43, "ICM700PRO", FAMILY_ICOM_MARINE},
      {50, nullptr, FAMILY_NONE},            {57, "KENWOOD_HS", FAMILY_KENWOOD_TS},
      {71, "FT817DIG", FAMILY_YAESU_CAT},    {98, "RF350ALK_TNC", FAMILY_RF},
      {131, "NONE", FAMILY_YAESU_CAT},       {134, "DLL-RADIO", FAMILY_RADIO_CONTROL},
      {135, nullptr, FAMILY_NONE},           {153, "SEA235", FAMILY_ICOM_MARINE},
      {158, "ICOM-ICOM", FAMILY_ICOM_CIV},   {159, nullptr, FAMILY_NONE},
      {160, "WJCSMA-ICOM", FAMILY_ICOM_CIV}, {175, "IC9100", FAMILY_ICOM_CIV},
  };
  for (const auto& c : cases) {
    const char* k = RadioType_Keyword(c.type);
    if (c.keyword)
      EXPECT_STREQ(k, c.keyword) << c.type;
    else
      EXPECT_EQ(k, nullptr) << c.type;
    EXPECT_EQ(RadioType_Family(c.type), c.family) << c.type;
  }
  // The numbers just outside both ends of the table must give null, not a read beyond it.
  EXPECT_EQ(RadioType_Keyword(-1), nullptr);
  EXPECT_EQ(RadioType_Keyword(176), nullptr);
  // Keywords match by exact case. Failure is -1 because 0 is itself a valid type.
  EXPECT_EQ(RadioType_FromKeyword("FT817DIG"), 71);
  EXPECT_EQ(RadioType_FromKeyword("DLL-RADIO"), 134);
  EXPECT_EQ(RadioType_FromKeyword("ft817dig"), -1);
  EXPECT_EQ(RadioType_FromKeyword(nullptr), -1);
  int named = 0;
  for (int t = 0; t <= RADIO_TYPE_MAX; ++t) named += RadioType_Keyword(t) != nullptr;
  EXPECT_EQ(named, 172);  // 176 numbers less 50, 52, 135 and 159
}

}  // namespace
