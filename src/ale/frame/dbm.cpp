/*
 * Turns data segments into Golay-coded, interleaved bit blocks for the transmit queue, and
 * rebuilds them on reception. Sending checks the room first, then packs, adds the CRC, codes and
 * interleaves. Receiving begins with a header that fixes the size and arms the collector; bit
 * blocks then fill the words until the last one triggers decoding, unpacking into the DtmRx
 * collectors and, if KD4 asks for it, a response. The receive state outlives a segment, because a
 * retry is merged with the copy before it and the toggles tell repeats from new data.
 */
#include "ale/frame/dbm.h"

#include <algorithm>
#include <vector>

#include "ale/frame/ale_frame.h"
#include "ale/frame/aqc_call_req.h"
#include "ale/frame/aqc_rx.h"
#include "ale/frame/data_message.h"
#include "ale/frame/dtm.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_message.h"
#include "ale/frame/segment_toggle.h"
#include "ale/frame/word_builder.h"
#include "ale/lp/lp.h"
#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/session/session.h"
#include "ale/word/ale_word.h"
#include "ale/word/golay.h"
#include "ale/word/word_decoder.h"
#include "ale/word/word_modes.h"
#include "core/crc16.h"
#include "core/db/db.h"
#include "core/display/display.h"

namespace {

struct DbmRx {
  std::vector<uint32_t> words;  // codewords while bits arrive, then (data << 12) | errors
  // Per word, the copy with the fewest errors so far, kept across failed attempts. The filler
  // 0xFFFFFFFF reads as 0xFFF errors, so any decoded word replaces it.
  std::vector<uint32_t> best;
  // Words in the current message, 49 per block; also the modulus that undoes the interleaving.
  int capacity = kDbmBlockWords;
  int fill = 0;
  // Counts 147-bit word periods, eight to each 49-word block.
  int blocksLeft = 0;
  int form = 0;  // 1 basic, 2 extended
  int dc = 0;
  uint32_t header = 0;
  int kd1 = 0, kd2 = 0, kd3 = 0, kd4 = 0;
  // Expected toggles; 2 = not yet known.
  int textKd1 = 2, textKd2 = 2, binKd1 = 2, binKd2 = 2;
  bool receiving = false;
  int lastResult = DBM_RX_NONE;
};

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  DbmRx rx;
  void (*responseTap)(int) = nullptr;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_DBM); }

void EnsureBlocks() {
  if (S().rx.words.size() != size_t(kDbmRxEntries)) S().rx.words.assign(kDbmRxEntries, 0);
  if (S().rx.best.size() != size_t(kDbmRxEntries)) S().rx.best.assign(kDbmRxEntries, 0xFFFFFFFFu);
}

int BitsPer(int text) { return text ? 7 : 8; }

// The inlink flag and transaction code are set even when KD4 is clear and no response goes out. A
// response echoes the segment's KD1 and KD2 so the sender can match it; KD4 in it means negative.
void SendResponse(bool negative) {
  CallReq_SetInlinkFlag(1);
  CallReq_SetTransactionCode(1);
  if (!S().rx.kd4) return;
  int count = int(S().rx.header & (kDbmKd1 | kDbmKd2));
  if (negative) count |= int(kDbmKd4);
  if (S().responseTap) S().responseTap(count);
  auto *section = new FrameSection;
  section->type = SECTION_DBM_ARQ;
  section->value = count;
  // The section is still ours if the queue refuses it, so it must be freed here.
  if (!AleFrame_QueueResponseSection(section)) AleFrame_FreeSection(section);
}

// Feeds `bits` data bits of the chosen copy into a collection, from at most
// `words` words.
void Feed(const uint32_t *entries, int words, int bits, void (*put)(int, int)) {
  // Seventy bits, for instance, go out as five full words and then 10 bits of the sixth; CRC and
  // fill behind them are never passed on.
  for (int i = 0; i < words && bits > 0; ++i) {
    int n = bits < 12 ? bits : 12;
    put(int((entries[i] >> 12) & 0xFFF), n);  // the n bits from bit 11 down
    bits -= n;
  }
}

// A basic DC states the exact bit count. An extended one gives only the block count, so every
// whole character that fits is taken: two blocks hold 1176 bits, less 16 for the CRC leaves 1160,
// or 165 characters (1155 bits).
int TextBits(int capacity, int dc, int form) {
  if (form == 1) return dc - kDbmDcBasic;
  return ((12 * capacity - 16) / 7) * 7;
}

void Unpack(const uint32_t *entries) {
  if (S().rx.kd3) {
    // The first text after a reset begins a text too (the toggles only
    // tell of the ones after it).
    if (S().rx.textKd1 == 2) DtmRx_NewDbmText();
    if (!Segment_FollowToggles(&S().rx.textKd1, &S().rx.textKd2, S().rx.kd1, S().rx.kd2, DtmRx_NewDbmText)) {
      S().rx.lastResult = DBM_RX_DUPLICATE;
      return;
    }
    Feed(entries, S().rx.capacity, TextBits(S().rx.capacity, S().rx.dc, S().rx.form), DtmRx_PutChars);
    // From here on a segment with the old KD1 no longer matches the expected value.
    S().rx.textKd1 ^= 1;
    DtmRx_FlushText();
  } else {
    if (!Segment_FollowToggles(&S().rx.binKd1, &S().rx.binKd2, S().rx.kd1, S().rx.kd2, DtmRx_FlushDbmBytes)) {
      S().rx.lastResult = DBM_RX_DUPLICATE;
      return;
    }
    if (S().rx.form == 1)
      Feed(entries, S().rx.capacity - 1, S().rx.dc - kDbmDcBasic, DtmRx_PutDbmBits);
    else
      Feed(entries, S().rx.capacity, 12 * S().rx.capacity - 16, DtmRx_PutDbmBits);
    S().rx.binKd1 ^= 1;
  }
}

// An empty segment has no blocks, so it is settled on the header alone: it flushes what was
// collected and moves known toggles on. If KD1 was expected as 1 and arrives as 1, 0 is expected
// next, and a repeat with 1 counts as a duplicate.
void OnEmpty() {
  int *e1 = S().rx.kd3 ? &S().rx.textKd1 : &S().rx.binKd1;
  int *e2 = S().rx.kd3 ? &S().rx.textKd2 : &S().rx.binKd2;
  // A repeated empty segment (its acknowledgement was lost) is answered
  // again but must not flip the toggles a second time.
  if (*e1 != 2 && S().rx.kd1 != *e1) {
    S().rx.lastResult = DBM_RX_DUPLICATE;
  } else {
    if (S().rx.kd3) DtmRx_FlushText();
    else DtmRx_FlushDbmBytes();
    if (*e1 != 2) *e1 ^= 1;
    if (*e2 != 2) *e2 ^= 1;
    S().rx.lastResult = DBM_RX_ACCEPTED;
  }
  SendResponse(false);
}

// Decodes in place, so each entry changes from a 24-bit codeword to data and error count, the form
// the CRC check and the merge need. The fresh copy is tried alone first, and only if it fails is
// it merged and the result tried.
void DecodeMessage() {
  int n = S().rx.capacity;
  uint32_t *w = S().rx.words.data();
  for (int i = 0; i < n; ++i) {
    int corrected = 0;
    uint8_t errors = 0;
    Golay_Decode(int((w[i] >> 12) & 0xFFF), int(w[i] & 0xFFF), &corrected, &errors);
    w[i] = (uint32_t(corrected & 0xFFF) << 12) | errors;
  }
  const uint32_t *chosen = nullptr;
  if (Dbm_CheckCrc(w, n)) {
    chosen = w;
    S().rx.lastResult = DBM_RX_ACCEPTED;
  } else {
    Dbm_MergeBestCopy(w, S().rx.best.data(), n);
    if (!Dbm_CheckCrc(S().rx.best.data(), n)) {
      // The best copy is left as it is, so that the next attempt can improve it further.
      S().rx.lastResult = DBM_RX_FAILED;
      SendResponse(true);
      return;
    }
    chosen = S().rx.best.data();
    S().rx.lastResult = DBM_RX_MERGED;
  }
  Unpack(chosen);
  // A duplicate is acknowledged too, so that the sender stops retrying.
  SendResponse(false);
  // Cleared only after a pass, so words of a finished segment cannot leak into a later one.
  std::fill(S().rx.best.begin(), S().rx.best.end(), 0xFFFFFFFFu);
}

}  // namespace

void Dbm_SegmentShape(int length, int text, int *blocks, int *dc) {
  int b = 0, d = 0;
  if (length > 0) {
    int bits = BitsPer(text) * length;
    int basicMax = text ? kDbmBasicTextChars : kDbmBasicBinaryBytes;
    if (length <= basicMax) {
      b = 1;
      d = bits + kDbmDcBasic;
    } else {
      // The 22 is 16 CRC bits plus up to 6 bits too few for a character. 165 characters give (1155
      // + 22) / 588 = 2 blocks. 82 characters give 596 / 588 = 1, whose 572 usable bits cannot
      // hold 574, so the next line rounds up to 2.
      b = (bits + (text ? 22 : 16)) / kDbmBlockBits;
      // Lengths other than the ones the queue makes still need room for the CRC.
      if (b * kDbmBlockBits - 16 < bits) b = (bits + 16 + kDbmBlockBits - 1) / kDbmBlockBits;
      d = b;
    }
  }
  if (blocks) *blocks = b;
  if (dc) *dc = d;
}

int Dbm_PackBits12(const uint8_t *data, int length, int text, int *words, int count) {
  int per = BitsPer(text);
  int total = count * 12;
  int bits = per * length;
  if (bits > total) bits = total;
  // Starting from all ones and clearing only the zero bits leaves the unused tail as fill. Data
  // beyond `count` words is dropped without an error, so callers size `words` from the segment
  // shape.
  for (int i = 0; i < count; ++i) words[i] = 0xFFF;
  for (int b = 0; b < bits; ++b) {
    int v = (data[b / per] >> (per - 1 - b % per)) & 1;
    if (!v) words[b / 12] &= ~(1 << (11 - b % 12));
  }
  return bits;
}

uint16_t Dbm_MessageCrc(const uint32_t *entries, int count, int shift) {
  uint32_t reg;
  Crc16_Init(&reg);
  for (int i = 0; i + 2 < count; ++i) Crc16_Word12((entries[i] >> shift) & 0xFFF, &reg);
  if (count >= 2) Crc16_Byte(((entries[count - 2] >> shift) >> 4) & 0xFF, &reg);
  return uint16_t(reg & 0xFFFF);
}

void Dbm_AddCrcAndGolay(int *words, int count) {
  if (count < 2) return;
  std::vector<uint32_t> tmp(words, words + count);
  uint16_t stored = uint16_t(~Dbm_MessageCrc(tmp.data(), count, 0));
  // The CRC straddles two words: a stored value of 0xABCD puts A in the low four bits here and BCD
  // in the last word. The mask removes the fill that occupied those bits.
  words[count - 2] = (words[count - 2] & 0xFF0) | (stored >> 12);
  words[count - 1] = stored & 0xFFF;
  for (int i = 0; i < count; ++i) {
    int v = words[i] & 0xFFF;
    words[i] = (v << 12) | Golay_Encode(v);
  }
}

void Dbm_Interleave(const int *codewords, int count, uint8_t *bits) {
  int total = count * 24;
  for (int i = 0; i < total; ++i) bits[i] = uint8_t((codewords[i % count] >> (23 - i / count)) & 1);
}

// The sizes agree because 49 codewords of 24 bits are 1176 bits, exactly eight blocks of 147.
int Dbm_InterleaveAndSend(const int *codewords, int blocks) {
  int count = blocks * kDbmBlockWords;
  std::vector<uint8_t> bits(size_t(count) * 24);
  Dbm_Interleave(codewords, count, bits.data());
  for (int k = 0; k < 8 * blocks; ++k)
    if (AleTx_SendBitBlock(&bits[size_t(k) * kAleWordBits]) != 0) return -1;
  return 0;
}

int Dbm_SendSegment(uint32_t kdBits, const uint8_t *data, int length, int text) {
  if (length < 0 || (length > 0 && !data)) return -1;
  // KD3 is dropped because the text header base already contains it; `text` alone decides the
  // form.
  kdBits &= kDbmKd1 | kDbmKd2 | kDbmKd4;
  uint32_t base = text ? kDbmHeaderText : kDbmHeaderBinary;
  int blocks = 0, dc = 0;
  Dbm_SegmentShape(length, text, &blocks, &dc);
  if (blocks > kDbmMaxTxBlocks) {
    Ale_Print("ERROR DBM segment of %d blocks refused (at most %d)\n", blocks, kDbmMaxTxBlocks);
    return -1;
  }
  int aqc = Ale_IsAqcMode();
  // The whole segment must fit the transmit queue; a half-sent segment
  // would only earn a NAK.
  if (!AleTx_CheckRoom(1 + 8 * blocks + (aqc ? 1 : 0) + 1)) return -1;
  AleTx_CrcInit();
  uint32_t header = base | kdBits | uint32_t(dc);
  AleTx_CrcUpdate(header);
  if (AleTx_SendWord(AleTx_WithKind(header, TXKIND_MESSAGE)) != 0) return -1;
  if (blocks > 0) {
    std::vector<int> words(size_t(blocks) * kDbmBlockWords);
    Dbm_PackBits12(data, length, text, words.data(), int(words.size()));
    Dbm_AddCrcAndGolay(words.data(), int(words.size()));
    if (Dbm_InterleaveAndSend(words.data(), blocks) != 0) return -1;
  }
  if (aqc) return AleTx_SendCrcWord();
  return 0;
}

int Dbm_Send(const DataMessage *m) {
  if (!m) return -1;
  CallReq_SetInlinkFlag(1);
  CallReq_SetTransactionCode(1);
  const uint32_t header = uint32_t(m->header);
  // KD4 asks the other station for a response, so only a segment without it is marked as expecting
  // none.
  AleFrame_SetNoReplyExpected((header & kDbmKd4) ? 0 : 1);
  return Dbm_SendSegment(header, m->data.data(), m->length, (header & kDbmKd3) ? 1 : 0);
}

int Dbm_SendControl(int kdBits) {
  AleTx_CrcInit();
  // The constant is the binary header base with DC 1021, which the receiving side recognises as a
  // response.
  uint32_t word = 0xD883FDu | (uint32_t(kdBits) & (kDbmKd1 | kDbmKd2 | kDbmKd4));
  AleTx_CrcUpdate(word);
  Ale_SetDataAckExchanged();
  AleFrame_SetNoReplyExpected(1);
  if (AleTx_SendWord(AleTx_WithKind(word, TXKIND_MESSAGE)) != 0) return -1;
  if (Ale_IsAqcMode()) return AleTx_SendCrcWord();
  return 0;
}

void Dbm_Init() {
  EnsureBlocks();
  Dbm_Reset();
}

void Dbm_Reset() {
  EnsureBlocks();
  S().rx.fill = 0;
  // With the toggles unknown again, the next segment is not judged against those from before the
  // reset.
  S().rx.textKd1 = S().rx.textKd2 = S().rx.binKd1 = S().rx.binKd2 = 2;
  S().rx.receiving = false;
  S().rx.blocksLeft = 0;
  S().rx.lastResult = DBM_RX_NONE;
  std::fill(S().rx.best.begin(), S().rx.best.end(), 0xFFFFFFFFu);
  DtmRx_FlushText();
  // A payload cut short by the reset is not handed on.
  DtmRx_DiscardDbmBytes();
}

void Dbm_ResetFill() { S().rx.fill = 0; }

int Dbm_StartReceive(const AleWordRecord &rec) {
  if (!AleRx_IsCallForMe()) return 0;
  return Dbm_TakeHeader(rec.word);
}

// Returns 0 for a DC that is not taken or a message that is too long. A response is handled before
// any receive state is written, so it does not disturb the best copy held for a segment awaiting
// its retry.
int Dbm_TakeHeader(uint32_t header) {
  EnsureBlocks();
  header &= 0xFFFFFF;
  int dc = int(header & 0x3FF);
  int kd1 = (header >> 10) & 1, kd2 = (header >> 11) & 1;
  int kd3 = (header >> 12) & 1, kd4 = (header >> 13) & 1;
  if (dc == 446 || dc == 447 || dc == 1022 || dc == 1023) return 0;
  if (dc == kDbmDcArq) {
    DataMessage_AckDbm(int(header));
    Ale_SetDataAckExchanged();
    return 1;
  }
  // Another segment (toggles, text flag or DC) must not be merged with the
  // best copy of the previous one.
  bool sameSegment = (S().rx.header & 0x1FFF) == (header & 0x1FFF);
  S().rx.dc = dc;
  S().rx.header = header;
  S().rx.kd1 = kd1;
  S().rx.kd2 = kd2;
  S().rx.kd3 = kd3;
  S().rx.kd4 = kd4;
  if (dc == 0) {
    OnEmpty();
    return 1;
  }
  if (dc >= kDbmDcBasic) {
    S().rx.form = 1;
    S().rx.capacity = kDbmBlockWords;
    S().rx.blocksLeft = 8;
  } else {
    float limit = float(Ale_Db().GetDbmMaxFrameTime()) * 1.5f;
    // DC 10 gives 80 word periods, or 31.36, which must stay strictly below one and a half times
    // the configured maximum.
    float length = float(8 * dc) * 0.392f;
    if (!(limit > length)) {
      S().rx.blocksLeft = 0;
      S().rx.receiving = false;
      AleRx_ClearDbmReceive();
      return 0;
    }
    S().rx.form = 2;
    S().rx.capacity = kDbmBlockWords * dc;
    S().rx.blocksLeft = 8 * dc;
  }
  if (!sameSegment) std::fill(S().rx.best.begin(), S().rx.best.end(), 0xFFFFFFFFu);
  Lp_SetRxPlainBlocks(S().rx.blocksLeft);
  std::fill(S().rx.words.begin(), S().rx.words.end(), 0u);
  S().rx.fill = 0;
  S().rx.receiving = true;
  AleRx_SetDbmReceive();
  return 1;
}

void Dbm_ReceiveBlock(const uint8_t bits[kAleWordBits]) {
  if (!S().rx.receiving || !bits) return;
  for (int i = 0; i < kAleWordBits; ++i) {
    uint32_t &e = S().rx.words[size_t(S().rx.fill)];
    // Inverse of the interleaver: each pass over the words adds one bit to every codeword, highest
    // first, and after 24 passes `fill` is back at 0.
    e = (e << 1) | (bits[i] & 1u);
    S().rx.fill = (S().rx.fill + 1) % S().rx.capacity;
  }
  if (--S().rx.blocksLeft <= 0) {
    S().rx.receiving = false;
    AleRx_ClearDbmReceive();
    DecodeMessage();
  }
}

int Dbm_IsReceiving() { return S().rx.receiving ? 1 : 0; }

int Dbm_CheckCrc(const uint32_t *entries, int count) {
  if (!entries || count < 2) return 0;
  uint16_t stored = uint16_t((((entries[count - 2] >> 12) & 0xF) << 12) | ((entries[count - 1] >> 12) & 0xFFF));
  // The sender stored the CRC inverted, so the computed one is inverted before comparing.
  return uint16_t(~Dbm_MessageCrc(entries, count, 12)) == stored ? 1 : 0;
}

// On equal error counts the newer word wins. The result may mix words of several attempts, so it
// needs its own CRC check.
void Dbm_MergeBestCopy(const uint32_t *current, uint32_t *best, int count) {
  for (int i = 0; i < count; ++i)
    if ((best[i] & 0xFFF) >= (current[i] & 0xFFF)) best[i] = current[i];
}

// Uses the same bit counts as reception, but writes to a plain buffer. Two extended binary blocks
// (98 words) give 1160 bits, or 145 bytes; leftover bits short of a whole unit are discarded.
int Dbm_ExtractData(const uint32_t *entries, int capacity, int dc, int text, uint8_t *out, int max) {
  int per = BitsPer(text);
  int bits;
  if (dc >= kDbmDcBasic) bits = dc - kDbmDcBasic;
  else bits = text ? ((12 * capacity - 16) / 7) * 7 : 12 * capacity - 16;
  int n = 0, acc = 0, have = 0;
  for (int b = 0; b < bits && b / 12 < capacity; ++b) {
    acc = (acc << 1) | int((entries[b / 12] >> (12 + 11 - b % 12)) & 1);
    if (++have == per) {
      if (n < max) out[n] = uint8_t(acc);
      ++n;
      acc = have = 0;
    }
  }
  return n < max ? n : max;
}

int Dbm_LastResult() { return S().rx.lastResult; }
const uint32_t *Dbm_BestCopyForTest() { return S().rx.best.data(); }
void Dbm_SetResponseTapForTest(void (*tap)(int)) { S().responseTap = tap; }
const uint32_t *Dbm_CurrentCopyForTest() { return S().rx.words.data(); }
