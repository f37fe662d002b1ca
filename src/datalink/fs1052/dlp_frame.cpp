// Frame coder of the data link (see dlp_frame.h).
#include "datalink/fs1052/dlp_frame.h"

#include <cstring>

namespace {

// Table for the reflected polynomial: entry i is the register after byte i
// from 0, so one byte costs one lookup.
struct CrcTable {
  uint32_t v[256];
  // The array is value-initialised because a constexpr constructor had to initialise every member
  // before C++20.
  constexpr CrcTable() : v() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // One step per bit, low bit first: shift right and XOR the polynomial when a 1 drops out.
      // Entry 128 shifts down to 1 in seven steps and becomes 0xEDB88320 in the eighth.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      v[i] = c;
    }
  }
};
constexpr CrcTable kCrcTable;

// Writes the address characters of one station: the last two at out2[0..1],
// the rest (third-to-last back to the first, zero filled to 16) at out16
// when out16 is given.
void PutAddress(const char *text, int length, uint8_t *out2, uint8_t *out16) {
  if (length < 0) length = 0;
  if (length > kDlpAddressMax) length = kDlpAddressMax;
  // For "ABCDE" this writes 'E' then 'D'; the loop below puts 'C', 'B', 'A' in out16 and leaves
  // zeros after them. A missing character is sent as 0.
  out2[0] = length >= 1 ? static_cast<uint8_t>(text[length - 1]) : 0;
  out2[1] = length >= 2 ? static_cast<uint8_t>(text[length - 2]) : 0;
  if (!out16) return;
  memset(out16, 0, 16);
  // With one or two characters i starts negative, and out16 stays all zero.
  for (int i = length - 3, k = 0; i >= 0; --i, ++k) out16[k] = static_cast<uint8_t>(text[i]);
}

// Collected characters arrive last character first; the text is the run up
// to the first zero, reversed.
void TakeAddress(const uint8_t *collected, int count, char *text, int &length) {
  // Zero is the padding, so it ends the address: 'E', 'D', 'C', 'B', 'A', 0 becomes "ABCDE". With
  // count 2 only "DE" is recovered.
  int n = 0;
  while (n < count && collected[n] != 0) ++n;
  // Needs 20 bytes of room at text; clearing them all removes any longer earlier address.
  memset(text, 0, 20);
  for (int i = 0; i < n; ++i) text[i] = static_cast<char>(collected[n - 1 - i]);
  length = n;
}

// Packs 21 bits low byte first, with three reserved bits on top of the third byte. Value 0x12345
// with reserved 5 gives 45 23 A1. Higher bits of the value are dropped.
void Put21(uint8_t *out, int value, int reserved) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(((value >> 16) & 0x1F) | ((reserved & 7) << 5));
}

int Get21(const uint8_t *in) { return in[0] | (in[1] << 8) | ((in[2] & 0x1F) << 16); }

// Stores the CRC right behind the bytes it covers, so out needs four bytes beyond length.
void PutCrc(uint8_t *out, int length) {
  uint32_t c = DlpCrc32(out, static_cast<size_t>(length));
  for (int i = 0; i < 4; ++i) out[length + i] = static_cast<uint8_t>(c >> (8 * i));
}

}  // namespace

uint32_t DlpCrc32_Byte(uint32_t reg, uint8_t byte) {
  return (reg >> 8) ^ kCrcTable.v[(reg ^ byte) & 0xFF];
}

// Passing the result of one call as reg of the next continues the CRC over data that comes in
// pieces.
uint32_t DlpCrc32(const uint8_t *data, size_t length, uint32_t reg) {
  for (size_t i = 0; i < length; ++i) reg = DlpCrc32_Byte(reg, data[i]);
  return reg;
}

int DlpFrame_ControlLength(int type) {
  // Each length is the last field's offset plus one, plus four CRC bytes: type 2 ends at byte 40,
  // so 41 + 4 = 45. A new field must change this table and both coders.
  switch (type) {
    case 1: return 10;
    case 2: return 45;
    case 3: return 57;
    case 4: return 65;
    default: return 0;
  }
}

int DlpFrame_EncodeControl(const DlpControlFrame &f, uint8_t *out) {
  const int total = DlpFrame_ControlLength(f.type);
  if (total == 0) return 0;
  memset(out, 0, static_cast<size_t>(total));
  const bool longAddr = f.addressMode == DLP_ADDRESS_18_BYTE;
  // Bits 2 and 3, read back as the version, are sent as 0 whatever f.version holds. The low bits
  // 11 differ from the 01 of a data frame.
  out[0] = static_cast<uint8_t>(0x03 | ((f.controlMode & 3) << 4) | ((f.negotiationMode & 1) << 6) |
                                ((longAddr ? 1 : 0) << 7));
  const bool body = f.type >= 2;  // bytes 6.. exist
  // A type 1 frame has no bytes for the long part, so it carries just the last two characters even
  // when the long address bit is set.
  PutAddress(f.source, f.sourceLength, out + 1, longAddr && body ? out + 6 : nullptr);
  PutAddress(f.destination, f.destinationLength, out + 3, longAddr && body ? out + 22 : nullptr);
  out[5] = static_cast<uint8_t>((f.linkState & 3) | ((f.timeoutCode & 15) << 2) | ((f.ackType & 3) << 6));
  if (body) {
    if (!longAddr) {
      memcpy(out + 6, f.bitmap, 32);
      // Byte 37 is bitmap byte 31. Its top bit belongs to flow control, so whatever the bitmap
      // holds there is masked out first.
      out[37] = static_cast<uint8_t>((f.bitmap[31] & 0x7F) | (f.flowControl ? 0x80 : 0));
    }
    // bytesPerFrame is ten bits split over two bytes: 233 puts its low bits, 1, in the top of byte
    // 38 and 58 in byte 39; decoding gives 1 + 58 * 4.
    out[38] = static_cast<uint8_t>((f.ackSeq & 1) | ((f.relative & 1) << 1) | ((f.rateCode & 7) << 2) |
                                   ((f.longInterleave & 1) << 5) | ((f.bytesPerFrame & 3) << 6));
    out[39] = static_cast<uint8_t>((f.bytesPerFrame >> 2) & 0xFF);
    out[40] = static_cast<uint8_t>(f.framesInNextSeries);
  }
  if (f.type >= 3) {
    out[41] = static_cast<uint8_t>(f.txMessageId);
    out[42] = static_cast<uint8_t>(f.txConnectionId);
    out[43] = static_cast<uint8_t>(f.txMessageSizeBits);
    out[44] = static_cast<uint8_t>(f.txMessageSizeBits >> 8);
    out[45] = static_cast<uint8_t>(f.txMessageSizeBits >> 16);
    Put21(out + 46, f.txNextBytePosition, f.reservedA);
    out[49] = static_cast<uint8_t>(f.txPriority);
    Put21(out + 50, f.rxNextBytePosition, f.reservedB);
  }
  if (f.type == 4) {
    out[53] = static_cast<uint8_t>(f.userId);
    // Fourteen bits of user id and the top eighteen of functionBitsB share four bytes. The low
    // fourteen bits of functionBitsB are not sent and decode as 0.
    out[54] = static_cast<uint8_t>(((f.userId >> 8) & 0x3F) | (((f.functionBitsB >> 14) & 3) << 6));
    out[55] = static_cast<uint8_t>(f.functionBitsB >> 16);
    out[56] = static_cast<uint8_t>(f.functionBitsB >> 24);
    for (int i = 0; i < 4; ++i) out[57 + i] = static_cast<uint8_t>(f.functionBitsA >> (8 * i));
  }
  // Must come last, since it covers every byte written above.
  PutCrc(out, total - 4);
  return total;
}

void DlpFrame_DecodeControl(const uint8_t *b, int type, DlpControlFrame &f) {
  // Clears what an earlier frame left, as the shorter types fill only some of the fields.
  f = DlpControlFrame{};
  f.type = type;
  f.version = (b[0] >> 2) & 3;
  f.controlMode = (b[0] >> 4) & 3;
  f.negotiationMode = (b[0] >> 6) & 1;
  f.addressMode = (b[0] >> 7) & 1;
  const bool longAddr = f.addressMode == DLP_ADDRESS_18_BYTE;
  const bool body = type >= 2;
  uint8_t src[kDlpAddressMax] = {}, dst[kDlpAddressMax] = {};
  src[0] = b[1];
  src[1] = b[2];
  dst[0] = b[3];
  dst[1] = b[4];
  int count = 2;
  if (longAddr && body) {
    // The two end characters are already in front, so the whole array runs last to first, as
    // TakeAddress expects.
    memcpy(src + 2, b + 6, 16);
    memcpy(dst + 2, b + 22, 16);
    count = kDlpAddressMax;
  }
  TakeAddress(src, count, f.source, f.sourceLength);
  TakeAddress(dst, count, f.destination, f.destinationLength);
  f.linkState = b[5] & 3;
  f.timeoutCode = (b[5] >> 2) & 15;
  f.ackType = (b[5] >> 6) & 3;
  if (body) {
    if (!longAddr) {
      memcpy(f.bitmap, b + 6, 32);
      f.flowControl = (b[37] & 0x80) != 0;
    }
    f.ackSeq = b[38] & 1;
    f.relative = (b[38] >> 1) & 1;
    f.rateCode = (b[38] >> 2) & 7;
    f.longInterleave = (b[38] >> 5) & 1;
    f.bytesPerFrame = (b[38] >> 6) | (b[39] << 2);
    f.framesInNextSeries = b[40];
    f.hasSeries = f.framesInNextSeries != 0;
  }
  if (type >= 3) {
    f.txMessageId = b[41];
    f.txConnectionId = b[42];
    f.txMessageSizeBits = b[43] | (b[44] << 8) | (b[45] << 16);
    f.txNextBytePosition = Get21(b + 46);
    f.reservedA = b[48] >> 5;
    f.txPriority = b[49];
    f.rxNextBytePosition = Get21(b + 50);
    f.reservedB = b[52] >> 5;
    f.hasMessage = f.txMessageSizeBits != 0;
  }
  if (type == 4) {
    f.userId = b[53] | ((b[54] & 0x3F) << 8);
    f.functionBitsB = (static_cast<uint32_t>(b[54] >> 6) << 14) | (static_cast<uint32_t>(b[55]) << 16) |
                      (static_cast<uint32_t>(b[56]) << 24);
    // The top byte is widened to unsigned before the shift, which would otherwise reach the sign
    // bit of int.
    f.functionBitsA = b[57] | (b[58] << 8) | (b[59] << 16) | (static_cast<uint32_t>(b[60]) << 24);
    f.hasUser = true;
  }
}

int DlpFrame_EncodeData(const DlpDataFrame &f, int bytesPerFrame, uint8_t *out) {
  if (bytesPerFrame < 0) bytesPerFrame = 0;
  if (bytesPerFrame > kDlpFrameDataMax) bytesPerFrame = kDlpFrameDataMax;
  out[0] = static_cast<uint8_t>(0x01 | ((f.relative & 1) << 2) | ((f.rateCode & 7) << 3) |
                                ((f.longInterleave & 1) << 6) | ((f.reservedA & 1) << 7));
  out[1] = static_cast<uint8_t>(f.sequenceNumber);
  Put21(out + 2, f.byteOffset, 0);
  // Short data is zero filled to the full frame size: length 3 with bytesPerFrame 10 gives 3 data
  // bytes, 7 zeros and a return value of 19.
  int n = f.length < bytesPerFrame ? (f.length < 0 ? 0 : f.length) : bytesPerFrame;
  memcpy(out + 5, f.data, static_cast<size_t>(n));
  memset(out + 5 + n, 0, static_cast<size_t>(bytesPerFrame - n));
  PutCrc(out, 5 + bytesPerFrame);
  return bytesPerFrame + 9;
}

// Sets header fields only and does not reset f; its length and data stay as the caller left them.
void DlpFrame_DecodeDataHeader(const uint8_t *b, DlpDataFrame &f) {
  f.relative = (b[0] >> 2) & 1;
  f.rateCode = (b[0] >> 3) & 7;
  f.longInterleave = (b[0] >> 6) & 1;
  f.reservedA = (b[0] >> 7) & 1;
  f.sequenceNumber = b[1];
  f.byteOffset = Get21(b + 2);
  f.reservedB = b[4] >> 5;
}

void DlpAck_Set(uint8_t bitmap[32], int s) {
  // Number 0 would map to bit 255, the flow-control flag, so it is refused here and reads as false
  // in DlpAck_Test.
  if (s < 1 || s > 255) return;
  // Number 1 is bit 254, byte 31 bit 6; number 255 is bit 0 of byte 0.
  const int bit = 255 - s;
  bitmap[bit / 8] = static_cast<uint8_t>(bitmap[bit / 8] | (1u << (bit % 8)));
}

bool DlpAck_Test(const uint8_t bitmap[32], int s) {
  if (s < 1 || s > 255) return false;
  const int bit = 255 - s;
  return (bitmap[bit / 8] >> (bit % 8)) & 1;
}
