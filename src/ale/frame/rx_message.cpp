#include "ale/frame/rx_message.h"

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/session/session.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "datalink/payload.h"

namespace {

struct Packer {
  unsigned acc = 0;
  int count = 0;
};

// DTM and DBM payloads are collected apart: a DTM arriving between two DBM
// segments must not be spliced into the DBM payload. Allocated on first use.
struct ByteCollection {
  std::vector<uint8_t> bytes;
  Packer packer;
  bool overflow = false;  // payload longer than the collection: dropped
};
// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  char text[kDtmRxTextMax];
  int textCount = 0;
  Packer chars;
  // The text's kind and whether its first segment (and so its header line)
  // is still to be printed.
  const char *textKind = "DTM";
  bool textHeaderDue = true;
  ByteCollection dtmBytes{};
  ByteCollection dbmBytes{};
  void (*payloadTap)(const uint8_t *, int, int) = nullptr;
  // Set here on the engine's thread and by the data link's event thread.
  std::atomic<int> dataSource{ALE_RX_DATA_NONE};
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_RX_MESSAGE); }

void AddByte(ByteCollection &c, uint8_t b) {
  if (c.overflow) return;
  if (int(c.bytes.size()) >= kDtmRxBytesMax) {
    // Half a payload handed on would be dispatched by a byte that is not
    // its identifier; the whole payload is dropped instead.
    Ale_Print("ERROR received data message longer than %d bytes dropped\n", kDtmRxBytesMax);
    c.bytes.clear();
    c.overflow = true;
    return;
  }
  c.bytes.push_back(b);
}

void CharBit(int bit) {
  S().chars.acc = ((S().chars.acc << 1) | unsigned(bit & 1)) & 0x7F;
  S().chars.count = (S().chars.count + 1) % 7;
  if (S().chars.count == 0) {
    const int c = int(S().chars.acc);
    S().chars.acc = 0;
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
    S().dataSource.store(dbm ? ALE_RX_DATA_DBM : ALE_RX_DATA_DTM);
    if (S().payloadTap) S().payloadTap(c.bytes.data(), int(c.bytes.size()), dbm);
    // The sender is the station of the link (its frames' caller so far).
    Payload_ReceiveFrom(dbm ? "DBM" : "DTM", Ale_Session().callerName, c.bytes.data(), int(c.bytes.size()));
  }
  Discard(c);
}

}  // namespace

void DtmRx_AddTextChar(int c) {
  if (S().textCount >= kDtmRxTextMax) {
    // The flush clears the packer; a character it is assembling is kept.
    const Packer keep = S().chars;
    DtmRx_FlushText();
    S().chars = keep;
  }
  S().text[S().textCount++] = char(c);
}

void DtmRx_NewDtmText() {
  S().textKind = "DTM";
  S().textHeaderDue = true;
}

void DtmRx_NewDbmText() {
  S().textKind = "DBM";
  S().textHeaderDue = true;
}

void DtmRx_FlushText() {
  // A text's segments follow one another in the data text under one line
  // naming its kind and sender (the station of the link).
  if (S().textCount > 0)
    S().dataSource.store(std::string_view(S().textKind) == "DBM" ? ALE_RX_DATA_DBM : ALE_RX_DATA_DTM);
  if (S().textCount > 0 && S().textHeaderDue) {
    Ale_Console().ReceivedTextHeader(S().textKind, Ale_Session().callerName);
    S().textHeaderDue = false;
  }
  if (S().textCount > 0) {
    for (int off = 0; off < S().textCount; off += 4095) {
      const int n = (S().textCount - off) > 4095 ? 4095 : S().textCount - off;
      Ale_Console().PrintDataBlock(reinterpret_cast<const uint8_t *>(S().text + off), n);
    }
  }
  S().textCount = 0;
  S().chars = Packer{};
}

void DtmRx_PutBits(int word, int n) {
  if (n > 21) n = 21;
  for (int i = 0; i < n; ++i) ByteBit(S().dtmBytes, (word >> (20 - i)) & 1);
}

void DtmRx_PutChars(int word, int n) {
  if (n > 12) n = 12;
  for (int i = 0; i < n; ++i) CharBit((word >> (11 - i)) & 1);
}

void DtmRx_PutDbmBits(int word, int n) {
  if (n > 12) n = 12;
  for (int i = 0; i < n; ++i) ByteBit(S().dbmBytes, (word >> (11 - i)) & 1);
}

void DtmRx_FlushBytes() { Flush(S().dtmBytes, 0); }
void DtmRx_FlushDbmBytes() { Flush(S().dbmBytes, 1); }
void DtmRx_DiscardBytes() { Discard(S().dtmBytes); }
void DtmRx_DiscardDbmBytes() { Discard(S().dbmBytes); }

void DtmRx_Reset() {
  S().textCount = 0;
  S().chars = Packer{};
  Discard(S().dtmBytes);
  Discard(S().dbmBytes);
}

int DtmRx_TextCount() { return S().textCount; }
int DtmRx_ByteCount() { return int(S().dtmBytes.bytes.size()); }
int DtmRx_DbmByteCount() { return int(S().dbmBytes.bytes.size()); }
void DtmRx_SetPayloadTapForTest(void (*tap)(const uint8_t *bytes, int count, int dbm)) { S().payloadTap = tap; }

void AleRx_SetDataSourceDlp() { S().dataSource.store(ALE_RX_DATA_FS1052); }
int AleRx_GetDataSource() { return S().dataSource.load(); }
