/*
 * Rebuilds text characters and payload bytes from received data words, a bit at a time. Each word
 * is fed high bit first into one of two packers, whose leftover bits carry over to the next word.
 * Completed units collect in file-wide buffers until a flush hands them on or a reset drops them,
 * so a message must end with the matching flush.
 */
#include "ale/rx_message.h"

#include <cstdint>
#include <vector>

#include "core/display/event_lines.h"
#include "datalink/pending.h"

namespace {

struct Packer {
  unsigned acc = 0;
  int count = 0;
};

char g_text[kDtmRxTextMax];
int g_textCount = 0;
Packer g_chars;
// Allocated on first use: most stations never receive binary data.
std::vector<uint8_t> g_bytes;
Packer g_byte;

void AddByte(uint8_t b) {
  if (int(g_bytes.size()) >= kDtmRxBytesMax) DtmRx_FlushBytes();
  g_bytes.push_back(b);
}

void CharBit(int bit) {
  // The seventh bit completes a character: 1000001 gives 0x41, 'A'. A 12-bit word therefore yields
  // one character and leaves five bits waiting.
  g_chars.acc = ((g_chars.acc << 1) | unsigned(bit & 1)) & 0x7F;
  g_chars.count = (g_chars.count + 1) % 7;
  if (g_chars.count == 0) {
    const int c = int(g_chars.acc);
    g_chars.acc = 0;
    DtmRx_AddTextChar(c);
  }
}

void ByteBit(int bit) {
  g_byte.acc = ((g_byte.acc << 1) | unsigned(bit & 1)) & 0xFF;
  g_byte.count = (g_byte.count + 1) % 8;
  if (g_byte.count == 0) {
    const uint8_t b = uint8_t(g_byte.acc);
    // Emptied before AddByte, whose flush at the size limit resets this packer, so no bits are
    // lost there.
    g_byte.acc = 0;
    AddByte(b);
  }
}

}  // namespace

void DtmRx_AddTextChar(int c) {
  if (g_textCount >= kDtmRxTextMax) {
    // The flush clears the packer; a character it is assembling is kept.
    const Packer keep = g_chars;
    DtmRx_FlushText();
    g_chars = keep;
  }
  g_text[g_textCount++] = char(c);
}

void DtmRx_FlushText() {
  if (g_textCount > 0) {
    for (int off = 0; off < g_textCount; off += 4095) {
      const int n = (g_textCount - off) > 4095 ? 4095 : g_textCount - off;
      Display_PrintDataBlock(reinterpret_cast<const uint8_t *>(g_text + off), n);
    }
  }
  g_textCount = 0;
  // Bits of an unfinished character are dropped here, so the next message starts on a character
  // boundary.
  g_chars = Packer{};
}

void DtmRx_PutBits(int word, int n) {
  if (n > 21) n = 21;
  for (int i = 0; i < n; ++i) ByteBit((word >> (20 - i)) & 1);
}

void DtmRx_PutChars(int word, int n) {
  if (n > 12) n = 12;
  for (int i = 0; i < n; ++i) CharBit((word >> (11 - i)) & 1);
}

void DtmRx_PutDbmBits(int word, int n) {
  if (n > 12) n = 12;
  for (int i = 0; i < n; ++i) ByteBit((word >> (11 - i)) & 1);
}

void DtmRx_FlushBytes() {
  if (!g_bytes.empty()) Payload_Receive(g_bytes.data(), int(g_bytes.size()));
  g_bytes.clear();
  g_byte = Packer{};
}

void DtmRx_Reset() {
  g_textCount = 0;
  g_chars = Packer{};
  g_bytes.clear();
  g_byte = Packer{};
}

int DtmRx_TextCount() { return g_textCount; }
int DtmRx_ByteCount() { return int(g_bytes.size()); }
