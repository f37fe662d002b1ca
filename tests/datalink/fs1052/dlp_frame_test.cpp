// Frame bytes of the data link, written out by hand from the on-air layout,
// and the CRC-32 against known values.
#include "datalink/fs1052/dlp_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dlp_test_util.h"

using namespace dlp_test;

namespace {

std::vector<uint8_t> Encode(const DlpControlFrame &f) {
  uint8_t buf[kDlpControlMaxBytes];
  int n = DlpFrame_EncodeControl(f, buf);
  return std::vector<uint8_t>(buf, buf + n);
}

std::vector<uint8_t> Zeros(int n) { return std::vector<uint8_t>(static_cast<size_t>(n), 0); }

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> v;
  for (auto &p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

TEST(DlpCrc32, KnownValues) {
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(DlpCrc32(abc, 3), 0xCA6598D0u);
  // By hand: from 0, the byte 0x80 needs seven plain shifts to reach bit 0,
  // the eighth shift folds in the polynomial once.
  const uint8_t b80[] = {0x80};
  EXPECT_EQ(DlpCrc32(b80, 1), 0xEDB88320u);
  // 0x01 folds at the first shift (0xEDB88320), then seven more steps give
  // entry 1 of the well-known reflected table.
  const uint8_t b01[] = {0x01};
  EXPECT_EQ(DlpCrc32(b01, 1), 0x77073096u);
  const uint8_t zero[] = {0, 0, 0};
  EXPECT_EQ(DlpCrc32(zero, 3), 0u);  // initial 0 and no final XOR
  // The CRC goes least significant byte first; over frame and CRC the
  // register ends at 0.
  const uint8_t framed[] = {'a', 'b', 'c', 0xD0, 0x98, 0x65, 0xCA};
  EXPECT_EQ(DlpCrc32(framed, 7), 0u);
  EXPECT_EQ(DlpCrc32(abc, 3), BitCrc(abc, 3));
}

TEST(DlpFrame, Type1TwoByteHerald) {
  DlpControlFrame f = Frame(1, DLP_ADDRESS_2_BYTE, "ABCDE", "XYZ");
  f.negotiationMode = 1;
  f.linkState = DLP_FRAME_CALL_ACK;
  f.timeoutCode = 9;
  f.ackType = DLP_HERALD_ACK;
  // 0x43: frame and control bits, negotiation bit 6. Source bytes 'E','D'
  // (last character first), destination 'Z','Y'. 0xE5: link state 1,
  // timeout 9 in bits 2-5, HERALD ACK 3 in bits 6-7.
  const std::vector<uint8_t> want = {0x43, 0x45, 0x44, 0x5A, 0x59, 0xE5, 0x1D, 0x3B, 0x9B, 0xD7};
  EXPECT_EQ(Encode(f), want);
  EXPECT_EQ(DlpFrame_ControlLength(1), 10);
}

TEST(DlpFrame, Type2EighteenByteAnnouncement) {
  DlpControlFrame f = Frame(2, DLP_ADDRESS_18_BYTE, "ABCDE", "XYZ");
  f.linkState = DLP_FRAME_CALLING;
  f.timeoutCode = 15;
  f.ackType = DLP_NULL_ACK;
  f.rateCode = 3;
  f.bytesPerFrame = 100;
  f.framesInNextSeries = 3;
  // Bytes 6-21: the rest of the source from its third-to-last character back
  // to the first ('C','B','A'); 22-37 the destination's 'X'. 38: rate code 3
  // in bits 2-4, the low bits of 100 (0) in 6-7; 39: 100 >> 2 = 25.
  const auto want = Cat({{0x83, 0x45, 0x44, 0x5A, 0x59, 0x3C, 0x43, 0x42, 0x41},
                         Zeros(13),
                         {0x58},
                         Zeros(15),
                         {0x0C, 0x19, 0x03, 0xCE, 0x67, 0x77, 0xC3}});
  EXPECT_EQ(Encode(f), want);
  ASSERT_EQ(want.size(), 45u);
}

TEST(DlpFrame, Type3TwoByteDataAckWithMessage) {
  DlpControlFrame f = Frame(3, DLP_ADDRESS_2_BYTE, "ABCDE", "XYZ");
  f.negotiationMode = 1;
  f.linkState = DLP_FRAME_LINK_UP;
  f.ackType = DLP_DATA_ACK;
  DlpAck_Set(f.bitmap, 255);  // bit 0 of byte 0
  DlpAck_Set(f.bitmap, 250);  // bit 5 of byte 0
  DlpAck_Set(f.bitmap, 3);    // bit 4 of byte 31
  DlpAck_Set(f.bitmap, 1);    // bit 6 of byte 31
  f.flowControl = true;       // bit 7 of byte 31
  f.ackSeq = 1;
  f.relative = 1;
  f.rateCode = 4;
  f.longInterleave = 1;
  f.bytesPerFrame = 1023;
  f.framesInNextSeries = 200;
  f.txMessageId = 7;
  f.txMessageSizeBits = 0x123456;
  f.txNextBytePosition = 0x1ABCDE;
  f.reservedA = 5;
  f.txPriority = 9;
  f.rxNextBytePosition = 0x012345;
  std::vector<uint8_t> bitmap = Zeros(32);
  bitmap[0] = 0x21;
  bitmap[31] = 0xD0;
  // 38: ACK SEQ 1, relative 1, rate 4 << 2, long 1 << 5, 1023 & 3 << 6 = 0xF3;
  // 39: 1023 >> 2 = 0xFF. 46-48: 0x1ABCDE with RESERVED A 5 in bits 5-7 of 48.
  const auto want = Cat({{0x43, 0x45, 0x44, 0x5A, 0x59, 0x42},
                         bitmap,
                         {0xF3, 0xFF, 0xC8, 0x07, 0x00, 0x56, 0x34, 0x12, 0xDE, 0xBC, 0xBA, 0x09, 0x45, 0x23, 0x01},
                         {0xA0, 0x43, 0x3D, 0x96}});
  EXPECT_EQ(Encode(f), want);
}

TEST(DlpFrame, Type4EighteenByteBroadcastWithUserPart) {
  DlpControlFrame f = Frame(4, DLP_ADDRESS_18_BYTE, "KESTREL1", "@?@");
  f.controlMode = DLP_BROADCAST;
  f.negotiationMode = 1;
  f.linkState = DLP_FRAME_LINK_UP;
  f.timeoutCode = 5;
  f.rateCode = 7;
  f.bytesPerFrame = 100;
  f.framesInNextSeries = 32;
  f.txMessageId = 255;
  f.txMessageSizeBits = 800;
  f.userId = 0x2ABC;
  f.functionBitsB = 0xA5C3C000;  // bits 0-13 are not sent
  f.functionBitsA = 0x01020304;
  // 54: user id bits 8-13 (0x2A) with function bits B 14-15 (3) in 6-7.
  const auto want = Cat({{0xD3, 0x31, 0x4C, 0x40, 0x3F, 0x16, 0x45, 0x52, 0x54, 0x53, 0x45, 0x4B},
                         Zeros(10),
                         {0x40},
                         Zeros(15),
                         {0x1C, 0x19, 0x20, 0xFF, 0x00, 0x20, 0x03, 0x00},
                         Zeros(7),
                         {0xBC, 0xEA, 0xC3, 0xA5, 0x04, 0x03, 0x02, 0x01},
                         {0xAF, 0xE5, 0xE2, 0x53}});
  EXPECT_EQ(Encode(f), want);
  ASSERT_EQ(want.size(), 65u);
}

TEST(DlpFrame, Type1EighteenByteAckRequest) {
  // A type-1 frame has no room for more than the last two characters.
  DlpControlFrame f = Frame(1, DLP_ADDRESS_18_BYTE, "ABCDE", "XYZ");
  f.ackType = DLP_DATA_ACK_REQUEST;  // 2 << 6
  const std::vector<uint8_t> want = {0x83, 0x45, 0x44, 0x5A, 0x59, 0x80, 0x7E, 0xB0, 0xAB, 0xFB};
  EXPECT_EQ(Encode(f), want);
}

TEST(DlpFrame, Type2TwoByteDataAck) {
  DlpControlFrame f = Frame(2, DLP_ADDRESS_2_BYTE, "ABCDE", "XYZ");
  f.negotiationMode = 1;
  f.linkState = DLP_FRAME_LINK_UP;
  f.timeoutCode = 1;
  f.ackType = DLP_DATA_ACK;
  DlpAck_Set(f.bitmap, 128);  // bit 127: byte 15, bit 7
  DlpAck_Set(f.bitmap, 8);    // bit 247: byte 30, bit 7
  f.ackSeq = 1;
  f.rateCode = 5;
  f.bytesPerFrame = 1;  // low bits 1 in bits 6-7 of byte 38
  std::vector<uint8_t> bitmap = Zeros(32);
  bitmap[15] = 0x80;
  bitmap[30] = 0x80;
  const auto want = Cat({{0x43, 0x45, 0x44, 0x5A, 0x59, 0x46}, bitmap, {0x55, 0x00, 0x00, 0x57, 0xD8, 0x8E, 0x38}});
  EXPECT_EQ(Encode(f), want);
}

TEST(DlpFrame, Type3EighteenByteHeraldWithPosition) {
  // The longest address: 18 characters, the 16 beyond the last two from
  // the third-to-last back to the first.
  DlpControlFrame f = Frame(3, DLP_ADDRESS_18_BYTE, "K1", "ABCDEFGHIJKLMNOPQR");
  f.controlMode = DLP_CIRCUIT;
  f.linkState = DLP_FRAME_CALL_ACK;
  f.timeoutCode = 15;
  f.ackType = DLP_HERALD_ACK;
  f.rateCode = 7;
  f.txMessageId = 0x80;
  f.txConnectionId = 3;
  f.txMessageSizeBits = 0xFFFFFF;
  f.txPriority = 255;
  f.rxNextBytePosition = 0x1FFFFF;
  f.reservedB = 7;
  const auto want = Cat({{0xA3, 0x31, 0x4B, 0x52, 0x51, 0xFD},
                         Zeros(16),
                         {0x50, 0x4F, 0x4E, 0x4D, 0x4C, 0x4B, 0x4A, 0x49, 0x48, 0x47, 0x46, 0x45, 0x44, 0x43, 0x42, 0x41},
                         {0x1C, 0x00, 0x00, 0x80, 0x03, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
                         {0x1A, 0x82, 0x0C, 0xA9}});
  EXPECT_EQ(Encode(f), want);
  DlpControlFrame g;
  DlpFrame_DecodeControl(want.data(), 3, g);
  EXPECT_STREQ(g.destination, "ABCDEFGHIJKLMNOPQR");
  EXPECT_EQ(g.destinationLength, 18);
  EXPECT_EQ(g.reservedB, 7);
}

TEST(DlpFrame, Type4TwoByteFixedArq) {
  // A one-character address sends a zero for the missing character.
  DlpControlFrame f = Frame(4, DLP_ADDRESS_2_BYTE, "AB", "C");
  f.controlMode = DLP_FIXED_ARQ;
  f.linkState = DLP_FRAME_DROPPING;
  f.timeoutCode = 2;
  memset(f.bitmap, 0xFF, 32);
  f.flowControl = false;  // bit 7 of byte 37 follows the flag, not the bitmap
  f.userId = 0x3FFF;
  f.functionBitsA = 0xFFFFFFFF;
  std::vector<uint8_t> bitmap(32, 0xFF);
  bitmap[31] = 0x7F;
  const auto want = Cat({{0x33, 0x42, 0x41, 0x43, 0x00, 0x0B},
                         bitmap,
                         Zeros(15),
                         {0xFF, 0x3F, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
                         {0xB0, 0x13, 0xC1, 0x6A}});
  EXPECT_EQ(Encode(f), want);
  DlpControlFrame g;
  DlpFrame_DecodeControl(want.data(), 4, g);
  EXPECT_STREQ(g.destination, "C");
  EXPECT_EQ(g.destinationLength, 1);
  EXPECT_FALSE(g.flowControl);
  EXPECT_EQ(g.userId, 0x3FFF);
  EXPECT_TRUE(g.hasUser);
}

TEST(DlpFrame, DataFrames) {
  DlpDataFrame d;
  d.rateCode = 3;
  d.sequenceNumber = 3;
  d.byteOffset = 200;
  d.length = 2;
  d.data[0] = 'a';
  d.data[1] = 'b';
  uint8_t buf[32];
  // Zero bytes fill the frame to its size (4 here).
  ASSERT_EQ(DlpFrame_EncodeData(d, 4, buf), 13);
  const std::vector<uint8_t> want1 = {0x19, 0x03, 0xC8, 0x00, 0x00, 0x61, 0x62, 0x00, 0x00, 0x0D, 0xAD, 0xD7, 0xB9};
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 13), want1);

  DlpDataFrame e;
  e.relative = 1;
  e.rateCode = 7;
  e.longInterleave = 1;
  e.reservedA = 1;
  e.sequenceNumber = 255;
  e.byteOffset = 0x1FFFFF;
  e.reservedB = 7;  // sent as 0
  e.length = 5;
  for (int i = 0; i < 5; ++i) e.data[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(DlpFrame_EncodeData(e, 5, buf), 14);
  const std::vector<uint8_t> want2 = {0xFD, 0xFF, 0xFF, 0xFF, 0x1F, 1, 2, 3, 4, 5, 0x13, 0x99, 0x29, 0x6B};
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 14), want2);
}

TEST(DlpFrame, DecodeGivesBackFieldsAndAddresses) {
  DlpControlFrame f = Frame(3, DLP_ADDRESS_18_BYTE, "KESTREL1", "ABCDE");
  f.ackType = DLP_HERALD_ACK;
  f.txMessageId = 200;
  f.txMessageSizeBits = 16;
  f.rxNextBytePosition = 0x1FFFFF;
  f.framesInNextSeries = 0;
  auto bytes = Encode(f);
  DlpControlFrame g;
  DlpFrame_DecodeControl(bytes.data(), 3, g);
  EXPECT_STREQ(g.source, "KESTREL1");
  EXPECT_EQ(g.sourceLength, 8);
  EXPECT_STREQ(g.destination, "ABCDE");
  EXPECT_EQ(g.rxNextBytePosition, 0x1FFFFF);
  EXPECT_FALSE(g.hasSeries);  // no frames announced
  EXPECT_TRUE(g.hasMessage);
  EXPECT_FALSE(g.hasUser);

  // Two-byte mode keeps only the last two characters, in order.
  DlpControlFrame h = Frame(2, DLP_ADDRESS_2_BYTE, "ABCDE", "XYZ");
  bytes = Encode(h);
  DlpFrame_DecodeControl(bytes.data(), 2, g);
  EXPECT_STREQ(g.source, "DE");
  EXPECT_STREQ(g.destination, "YZ");
  EXPECT_EQ(g.destinationLength, 2);
}

TEST(DlpFrame, AckBitmapBitPositions) {
  uint8_t bm[32] = {};
  DlpAck_Set(bm, 255);
  EXPECT_EQ(bm[0], 0x01);
  DlpAck_Set(bm, 1);
  EXPECT_EQ(bm[31], 0x40);
  DlpAck_Set(bm, 0);    // not a sequence number
  DlpAck_Set(bm, 256);  // nor this
  EXPECT_EQ(bm[31], 0x40);
  EXPECT_TRUE(DlpAck_Test(bm, 1));
  EXPECT_FALSE(DlpAck_Test(bm, 2));
  bm[31] |= 0x80;  // flow control is no sequence number
  for (int s = 2; s < 255; ++s) EXPECT_FALSE(DlpAck_Test(bm, s)) << s;
}

}  // namespace
