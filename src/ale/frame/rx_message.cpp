#include "ale/frame/rx_message.h"

#include <cstdint>
#include <vector>

#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "datalink/payload.h"

namespace {

struct Packer {
  unsigned acc = 0;
  int count = 0;
};

char g_text[kDtmRxTextMax];
int g_textCount = 0;
Packer g_chars;

// DTM and DBM payloads are collected apart: a DTM arriving between two DBM
// segments must not be spliced into the DBM payload. Allocated on first use.
struct ByteCollection {
  std::vector<uint8_t> bytes;
  Packer packer;
  bool overflow = false;  // payload longer than the collection: dropped
};
ByteCollection g_dtmBytes, g_dbmBytes;
void (*g_payloadTap)(const uint8_t *, int, int) = nullptr;

void AddByte(ByteCollection &c, uint8_t b) {
  if (c.overflow) return;
  if (int(c.bytes.size()) >= kDtmRxBytesMax) {
    // Half a payload handed on would be dispatched by a byte that is not
    // its identifier; the whole payload is dropped instead.
    Display_Print("ERROR received data message longer than %d bytes dropped\n", kDtmRxBytesMax);
    c.bytes.clear();
    c.overflow = true;
    return;
  }
  c.bytes.push_back(b);
}

void CharBit(int bit) {
  g_chars.acc = ((g_chars.acc << 1) | unsigned(bit & 1)) & 0x7F;
  g_chars.count = (g_chars.count + 1) % 7;
  if (g_chars.count == 0) {
    const int c = int(g_chars.acc);
    g_chars.acc = 0;
    DtmRx_AddTextChar(c);
  }
}

void ByteBit(ByteCollection &c, int bit) {
  c.packer.acc = ((c.packer.acc << 1) | unsigned(bit & 1)) & 0xFF;
  c.packer.count = (c.packer.count + 1) % 8;
  if (c.packer.count == 0) {
    const uint8_t b = uint8_t(c.packer.acc);
    c.packer.acc = 0;
    AddByte(c, b);
  }
}

void Discard(ByteCollection &c) {
  c.bytes.clear();
  c.packer = Packer{};
  c.overflow = false;
}

void Flush(ByteCollection &c, int dbm) {
  if (!c.overflow && !c.bytes.empty()) {
    if (g_payloadTap) g_payloadTap(c.bytes.data(), int(c.bytes.size()), dbm);
    Payload_Receive(c.bytes.data(), int(c.bytes.size()));
  }
  Discard(c);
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
  g_chars = Packer{};
}

void DtmRx_PutBits(int word, int n) {
  if (n > 21) n = 21;
  for (int i = 0; i < n; ++i) ByteBit(g_dtmBytes, (word >> (20 - i)) & 1);
}

void DtmRx_PutChars(int word, int n) {
  if (n > 12) n = 12;
  for (int i = 0; i < n; ++i) CharBit((word >> (11 - i)) & 1);
}

void DtmRx_PutDbmBits(int word, int n) {
  if (n > 12) n = 12;
  for (int i = 0; i < n; ++i) ByteBit(g_dbmBytes, (word >> (11 - i)) & 1);
}

void DtmRx_FlushBytes() { Flush(g_dtmBytes, 0); }
void DtmRx_FlushDbmBytes() { Flush(g_dbmBytes, 1); }
void DtmRx_DiscardBytes() { Discard(g_dtmBytes); }
void DtmRx_DiscardDbmBytes() { Discard(g_dbmBytes); }

void DtmRx_Reset() {
  g_textCount = 0;
  g_chars = Packer{};
  Discard(g_dtmBytes);
  Discard(g_dbmBytes);
}

int DtmRx_TextCount() { return g_textCount; }
int DtmRx_ByteCount() { return int(g_dtmBytes.bytes.size()); }
int DtmRx_DbmByteCount() { return int(g_dbmBytes.bytes.size()); }
void DtmRx_SetPayloadTapForTest(void (*tap)(const uint8_t *bytes, int count, int dbm)) { g_payloadTap = tap; }
