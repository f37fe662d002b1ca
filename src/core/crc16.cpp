/*
 * Computes the CRC from a table built at compile time, with steps for bytes, nibbles and whole
 * words that all advance one register held by the caller, so fields of different widths can be
 * chained after a single Crc16_Init.
 */
#include "core/crc16.h"

#include <array>

namespace {
constexpr std::array<uint16_t, 256> MakeTable() {
  std::array<uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = i << 8;
    // Bits shifted past bit 15 do not affect the test and are masked off at the end. For i = 1,
    // seven shifts give 0x8000 and the eighth leaves 0x1021.
    for (int b = 0; b < 8; ++b) r = (r & 0x8000) ? ((r << 1) ^ 0x1021) : (r << 1);
    t[i] = static_cast<uint16_t>(r & 0xFFFF);
  }
  return t;
}
constexpr auto kTable = MakeTable();
}  // namespace

const uint16_t kCrc16Table[256] = {
#define R(i) kTable[i]
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R8
#undef R
};

void Crc16_Init(uint32_t *reg) { *reg = 0xFFFF; }

void Crc16_Byte(uint32_t byte, uint32_t *reg) {
  *reg = ((*reg << 8) ^ kTable[(byte ^ (*reg >> 8)) & 0xFF]) & 0xFFFF;
}

// The first 16 table entries serve here too: an index below 16 has four leading zero bits, which
// leave a zero register unchanged.
void Crc16_Nibble(uint32_t nibble, uint32_t *reg) {
  *reg = ((*reg << 4) ^ kTable[(nibble ^ (*reg >> 12)) & 0xF]) & 0xFFFF;
}

// Highest bits go first: 0xABC is fed as byte 0xAB, then nibble 0xC.
void Crc16_Word12(uint32_t value, uint32_t *reg) {
  Crc16_Byte((value >> 4) & 0xFF, reg);
  Crc16_Nibble(value & 0xF, reg);
}

void Crc16_Word24(uint32_t value, uint32_t *reg) {
  Crc16_Byte((value >> 16) & 0xFF, reg);
  Crc16_Byte((value >> 8) & 0xFF, reg);
  Crc16_Byte(value & 0xFF, reg);
}

// An empty block returns the initial 0xFFFF.
uint16_t Crc16_Block(const void *data, size_t len) {
  uint32_t reg;
  Crc16_Init(&reg);
  const auto *p = static_cast<const uint8_t *>(data);
  for (size_t i = 0; i < len; ++i) Crc16_Byte(p[i], &reg);
  return static_cast<uint16_t>(reg);
}
