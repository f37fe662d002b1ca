/*
 * Packs a message into one MSB-first bit stream behind a lead-in byte, checking the arguments
 * before it touches out.
 */
#include "audio/m110a/async_frame.h"

namespace {
constexpr uint8_t kEom[4] = {0x4B, 0x65, 0xA5, 0xB2};

struct BitPacker {
  std::vector<uint8_t> &out;
  int used = 0;  // bits in the current (last) byte
  void Bit(int b) {
    if (used == 0) out.push_back(0);
    if (b) out.back() |= static_cast<uint8_t>(0x80u >> used);
    used = (used + 1) & 7;
  }
};
}  // namespace

int AsyncFrame_PackedLength(int n) { return 2 + (10 * n + 32) / 8; }

int AsyncFrame_Pack(const uint8_t *bytes, int length, std::vector<uint8_t> &out) {
  if (length < 0 || length > kAsyncFrameMaxMessage || (length > 0 && !bytes)) return -1;
  out.clear();
  out.reserve(AsyncFrame_PackedLength(length));
  out.push_back(0xFF);
  BitPacker p{out};
  for (int i = 0; i < length; ++i) {
    p.Bit(0);
    for (int b = 0; b < 8; ++b) p.Bit((bytes[i] >> b) & 1);
    p.Bit(1);
  }
  for (uint8_t e : kEom)
    for (int b = 7; b >= 0; --b) p.Bit((e >> b) & 1);
  // AsyncFrame_PackedLength counts a last byte even when no bits are left over: 4 message bytes
  // make 72 bits, so 1 + 9 + 1 = 11.
  if (p.used == 0) out.push_back(0x00);  // the bits ended on a byte boundary
  return static_cast<int>(out.size());
}
