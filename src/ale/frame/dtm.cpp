/*
 * Turns one data segment into a run of words for sending, and puts received runs back together
 * into text or bytes. Sending goes from Dtm_BuildSegment to an empty, text or binary form.
 * Reception needs the order header, data words, CRC word: the header opens the word table, data
 * words fill it, and the CRC word has the copy checked, merged with earlier copies if it fails,
 * delivered and answered. The toggles kept between segments tell a repeat from a new segment.
 */
#include "ale/frame/dtm.h"

#include <algorithm>
#include <vector>

#include "ale/frame/ale_frame.h"
#include "ale/frame/aqc_call_req.h"
#include "ale/frame/data_message.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_message.h"
#include "ale/frame/rx_parser.h"
#include "ale/frame/segment_toggle.h"
#include "ale/frame/word_builder.h"
#include "ale/lp/lp.h"
#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/session/session.h"
#include "ale/word/ale_word.h"
#include "core/crc16.h"
#include "core/display/display.h"

namespace {

constexpr uint32_t kKd1 = 0x400, kKd2 = 0x800, kKd3 = 0x1000, kKd4 = 0x2000;
// KD3 is left out because it is the text flag: the builders set it themselves to match the form
// they build.
constexpr uint32_t kKdMask = kKd1 | kKd2 | kKd4;

// ---- transmit ----

struct Out {
  uint32_t *out;
  int n = 0;
  // The CRC takes the word before its kind is added, so words must be added here in the order they
  // are sent.
  void Message(uint32_t w) {
    AleTx_CrcUpdate(w);
    out[n++] = AleTx_WithKind(w, TXKIND_MESSAGE);
  }
  void Data(uint32_t bits21) {
    // DATA first, then REP, DATA, ... (word n - 1 is the first data word).
    const uint32_t pre = (n % 2 == 1) ? PREAMBLE_DATA : PREAMBLE_REP;
    const uint32_t w = (pre << 21) | (bits21 & 0x1FFFFF);
    AleTx_CrcUpdate(w);
    out[n++] = AleTx_WithKind(w, TXKIND_PLAIN);
  }
  void Crc() { n += AleTx_BuildCrcWord(out + n); }
};

uint32_t Chars3(const uint8_t *c) {
  return (uint32_t(c[0] & 0x7F) << 14) | (uint32_t(c[1] & 0x7F) << 7) | uint32_t(c[2] & 0x7F);
}

// An empty segment is a header with a data count of 0. The receiver acts on it at once, without
// waiting for a CRC word, which follows only in AQC mode.
int BuildEmpty(uint32_t header, int text, uint32_t *out) {
  const bool kd4 = (header & kKd4) != 0;
  AleFrame_SetNoReplyExpected(kd4 ? 0 : 1);
  CallReq_SetAckRequestFlag(kd4 ? 1 : 0);
  Out o{out};
  o.Message(kDtmHeaderBase | (text ? kKd3 : 0) | (header & kKdMask));
  if (Ale_IsAqcMode() == 1) o.Crc();
  return o.n;
}

int BuildText(uint32_t header, const uint8_t *c, int n, uint32_t *out) {
  Out o{out};
  header = kDtmHeaderBase | kKd3 | (header & kKdMask);
  // The basic form has five bits for the word count, so it ends at 31 words, or 93 characters.
  if (n <= kDtmBasicTextChars) {
    const int r = n % 3;
    const int w = n / 3 + (r ? 1 : 0);
    // Valid bits in the last word plus 10, indexed by the characters left over: 21, 7 or 14 bits
    // give 31, 17 or 24. Four characters make two words with code 17, so the count field is 17 *
    // 32 + 2 = 546.
    static const int kCode[3] = {31, 17, 24};
    o.Message(header | uint32_t(w) | (uint32_t(kCode[r]) << 5));
    for (int i = 0; i + 3 <= n; i += 3) o.Data(Chars3(c + i));
    // Unused character places in the last word are filled with ones; the code in the header tells
    // the receiver to skip them.
    if (r == 1) o.Data((uint32_t(c[n - 1] & 0x7F) << 14) | 0x3FFF);
    if (r == 2) o.Data((uint32_t(c[n - 2] & 0x7F) << 14) | (uint32_t(c[n - 1] & 0x7F) << 7) | 0x7F);
  } else {
    // The long form carries only a word count and cannot mark a part-filled last word, so the
    // characters must fill whole words. Refusing here, before the first word is added, leaves the
    // running CRC untouched.
    if (n % 3 != 0 || n / 3 > kDtmMaxDataWords) {
      Ale_Print("ERROR DTM text segment of %d characters has no form\n", n);
      return -1;
    }
    o.Message(header | uint32_t(n / 3));
    for (int i = 0; i < n; i += 3) o.Data(Chars3(c + i));
  }
  o.Crc();
  return o.n;
}

int BuildBinary(uint32_t header, const uint8_t *b, int n, uint32_t *out) {
  const int bits = 8 * n;
  const int w = (bits + 20) / 21;
  header = kDtmHeaderBase | (header & kKdMask);
  // Above 81 bytes the bits must fill whole words: 84 bytes are 672 bits, exactly 32 words, while
  // 85 bytes are refused.
  if (n > kDtmBasicBinaryBytes && (bits % 21 != 0 || w > kDtmMaxDataWords)) {
    Ale_Print("ERROR DTM binary segment of %d bytes has no form\n", n);
    return -1;
  }
  std::vector<uint32_t> words(static_cast<size_t>(w));
  Dtm_PackBits21(b, n, words.data(), w);
  Out o{out};
  if (n <= kDtmBasicBinaryBytes) {
    // Five bytes are 40 bits in 2 words, with 19 valid bits in the last, sent as 29. The code is
    // at least 11, so a basic count field is at least 353 and stays clear of the ARQ value 352.
    const int valid = bits - 21 * (w - 1);
    o.Message(header | uint32_t(w) | (uint32_t(valid + 10) << 5));
  } else {
    o.Message(header | uint32_t(w));
  }
  for (uint32_t v : words) o.Data(v);
  o.Crc();
  return o.n;
}

// ---- receive ----

struct DtmRx {
  // Each entry holds a word in its low 24 bits and its reading quality in the top 8, lower being
  // better. In the best copy, all ones marks a place with no word yet.
  std::vector<uint32_t> words;
  std::vector<uint32_t> best;
  int stored = 0;
  int dataWords = 0;
  int basic = 0;
  uint32_t crcStart = 0xFFFF;
  uint32_t header = 0;
  bool haveHeader = false;
  int kd1 = 0, kd2 = 0, kd3 = 0, kd4 = 0;
  // The toggle values expected next, kept apart for text and binary; 2 means not known yet.
  int textKd1 = 2, textKd2 = 2, binKd1 = 2, binKd2 = 2;
  int lastResult = DTM_RX_NONE;
};

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  DtmRx rx;
  void (*responseTap)(int) = nullptr;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_DTM); }

void Ensure() {
  if (S().rx.words.size() != size_t(kDtmRxEntries)) S().rx.words.assign(kDtmRxEntries, 0);
  if (S().rx.best.size() != size_t(kDtmRxEntries)) S().rx.best.assign(kDtmRxEntries, 0xFFFFFFFFu);
}

void ResetBest() { std::fill(S().rx.best.begin(), S().rx.best.end(), 0xFFFFFFFFu); }

// Echoes the segment's KD1 and KD2 so that the sender can tell which segment is answered; KD4
// marks a negative answer. A section the queue does not take is freed here.
void SendResponse(bool negative) {
  CallReq_SetInlinkFlag(1);
  CallReq_SetTransactionCode(1);
  int count = int(S().rx.header & (kKd1 | kKd2));
  if (negative) count |= int(kKd4);
  if (S().responseTap) S().responseTap(count);
  auto *s = new FrameSection;
  s->type = SECTION_DTM_ARQ;
  s->value = count;
  if (!AleFrame_QueueResponseSection(s)) AleFrame_FreeSection(s);
}

void Store(uint32_t word, int vote, int golay) {
  if (S().rx.stored >= kDtmRxEntries) return;
  if (vote > 30) vote = 30;
  if (vote < 0) vote = 0;
  if (golay < 0) golay = 0;
  // Vote errors go in the top five bits. Held to 30, with fewer than 8 Golay errors, they stay
  // below the 31 of an empty best entry, so a real word replaces the empty mark.
  const uint32_t quality = uint32_t(vote * 8 + golay) & 0xFF;
  S().rx.words[size_t(S().rx.stored++)] = (quality << 24) | (word & 0xFFFFFF);
}

uint16_t Crc(const uint32_t *entries, int count, uint32_t start) {
  uint32_t reg = start & 0xFFFF;
  for (int i = 0; i < count; ++i) Crc16_Word24(entries[i] & 0xFFFFFF, &reg);
  return uint16_t(reg & 0xFFFF);
}

void Unpack(const uint32_t *e) {
  const int n = S().rx.dataWords;
  // Valid bits of the last word, the reverse of the +10 in the builders. It has meaning only in
  // the basic form; in the long form these bits belong to the word count.
  const int v = int((S().rx.header >> 5) & 0x1F) - 10;
  if (S().rx.kd3) {
    // The first text after a reset begins a text too (the toggles only
    // tell of the ones after it).
    if (S().rx.textKd1 == 2) DtmRx_NewDtmText();
    if (!Segment_FollowToggles(&S().rx.textKd1, &S().rx.textKd2, S().rx.kd1, S().rx.kd2, DtmRx_NewDtmText)) {
      S().rx.lastResult = DTM_RX_DUPLICATE;
      return;
    }
    for (int i = 1; i <= n; ++i) {
      const uint32_t w = e[i];
      const bool last = S().rx.basic && i == n;
      // A character is taken only if all its seven bits are valid: with 14 valid bits the first
      // two are kept and the third, which is fill, is dropped.
      if (!last || v > 6) DtmRx_AddTextChar(int((w >> 14) & 0x7F));
      if (!last || v > 13) DtmRx_AddTextChar(int((w >> 7) & 0x7F));
      if (!last || v > 20) DtmRx_AddTextChar(int(w & 0x7F));
    }
    DtmRx_FlushText();
    S().rx.textKd1 ^= 1;
  } else {
    if (!Segment_FollowToggles(&S().rx.binKd1, &S().rx.binKd2, S().rx.kd1, S().rx.kd2, DtmRx_FlushBytes)) {
      S().rx.lastResult = DTM_RX_DUPLICATE;
      return;
    }
    for (int i = 1; i <= n; ++i) {
      const bool last = S().rx.basic && i == n;
      DtmRx_PutBits(int(e[i] & 0x1FFFFF), last ? std::max(0, std::min(21, v)) : 21);
    }
    S().rx.binKd1 ^= 1;
  }
}

// The answer goes out before the duplicate test, so a repeat whose acknowledgement was lost is
// acknowledged again. The result is set first because Unpack may change it to duplicate, and the
// best copy is cleared last because e may point into it.
void Deliver(const uint32_t *e, int result) {
  S().rx.lastResult = result;
  if (S().rx.kd4) SendResponse(false);
  Unpack(e);
  ResetBest();
}

void OnEmpty() {
  if (S().rx.kd4) SendResponse(false);
  int *e1 = S().rx.kd3 ? &S().rx.textKd1 : &S().rx.binKd1;
  int *e2 = S().rx.kd3 ? &S().rx.textKd2 : &S().rx.binKd2;
  // A repeated empty segment (its acknowledgement was lost) must not flip
  // the toggles a second time.
  if (*e1 != 2 && S().rx.kd1 != *e1) {
    S().rx.lastResult = DTM_RX_DUPLICATE;
    return;
  }
  if (S().rx.kd3) DtmRx_FlushText();
  else DtmRx_FlushBytes();
  // An unknown toggle stays 2; flipping it would give 3, which is neither unknown nor a value a
  // header can carry.
  if (*e1 != 2) *e1 ^= 1;
  if (*e2 != 2) *e2 ^= 1;
  S().rx.lastResult = DTM_RX_ACCEPTED;
}

void CheckMessage() {
  const int n = S().rx.stored;
  if (n < 2) return;
  const uint32_t *w = S().rx.words.data();
  const uint32_t start = Ale_IsAqcMode() == 1 ? 0xFFFFu : S().rx.crcStart;
  // The CRC word carries the complement of the CRC in its low 16 bits.
  const uint16_t wanted = uint16_t(~w[n - 1] & 0xFFFF);
  // Only a copy with every word in place may be delivered or merged; a
  // short or long one would mix words of another copy.
  const bool complete = n == S().rx.dataWords + 2;
  if (complete && Crc(w, n - 1, start) == wanted) {
    Deliver(w, DTM_RX_ACCEPTED);
    return;
  }
  uint32_t *best = S().rx.best.data();
  if (complete) {
    // Merges word by word, header included, keeping the reading with fewer vote errors; on a tie
    // the earlier one stays. The CRC word is not merged, so the merged copy is tested against the
    // CRC just received.
    for (int i = 0; i <= S().rx.dataWords; ++i)
      if ((w[i] >> 27) < (best[i] >> 27)) best[i] = w[i];
  }
  const int covered = S().rx.dataWords + 1;
  bool whole = true;
  for (int i = 0; i < covered; ++i)
    if (best[i] == 0xFFFFFFFFu) whole = false;
  if (whole && Crc(best, covered, start) == wanted) {
    Deliver(best, DTM_RX_MERGED);
    return;
  }
  // The best copy is kept, so a repeat of the segment can still complete it.
  S().rx.lastResult = DTM_RX_FAILED;
  if (S().rx.kd4) SendResponse(true);
}

}  // namespace

void Dtm_PackBits21(const uint8_t *bytes, int length, uint32_t *words, int count) {
  // Starting from all ones and clearing only the zero bits leaves the unused tail filled with
  // ones. Bit 23 of the input, the lowest bit of byte 2, lands in word 1 at bit 18.
  for (int i = 0; i < count; ++i) words[i] = 0x1FFFFF;
  const int bits = std::min(8 * length, 21 * count);
  for (int b = 0; b < bits; ++b)
    if (!((bytes[b / 8] >> (7 - b % 8)) & 1)) words[b / 21] &= ~(1u << (20 - b % 21));
}

// A null data pointer is accepted only with length 0. The reply flags are set before the length is
// tested, so they change even when the form is refused with -1.
int Dtm_BuildSegment(uint32_t header, const uint8_t *data, int length, uint32_t *out) {
  if (!out || length < 0 || (length > 0 && !data)) return -1;
  CallReq_SetInlinkFlag(1);
  CallReq_SetTransactionCode(1);
  AleFrame_SetNoReplyExpected((header & kKd4) ? 0 : 1);
  const int text = (header & kKd3) ? 1 : 0;
  if (length == 0) return BuildEmpty(header, text, out);
  return text ? BuildText(header, data, length, out) : BuildBinary(header, data, length, out);
}

int AleTx_BuildDataMessage(const DataMessage *m, uint32_t *out) {
  if (!m) return 0;
  return Dtm_BuildSegment(uint32_t(m->header), m->data.data(), m->length, out);
}

int Dtm_BuildArqResponse(int value, uint32_t *out) {
  if (!out) return 0;
  Out o{out};
  // The mask keeps stray bits out of the count field and text flag. A negative answer with KD1
  // set, 0x2400, gives 0xD92560.
  o.Message(kDtmArqWord | (uint32_t(value) & kKdMask));
  if (Ale_IsAqcMode() == 1) o.Crc();
  // The response ends the exchange in both modes: the sender returns to the
  // idle link on it and sends no acknowledgement, so a responder waiting for
  // one would take the sender's next segment for it and leave it unanswered.
  Ale_SetDataAckExchanged();
  AleFrame_SetNoReplyExpected(1);
  return o.n;
}

void AleRx_InitDataMessage() {
  Ensure();
  DtmRx_ResetMessage();
}

void DtmRx_ResetMessage() {
  Ensure();
  S().rx.stored = 0;
  S().rx.textKd1 = S().rx.textKd2 = S().rx.binKd1 = S().rx.binKd2 = 2;
  S().rx.haveHeader = false;
  S().rx.lastResult = DTM_RX_NONE;
  ResetBest();
  DtmRx_FlushText();
  // A payload cut short by the reset is not handed on.
  DtmRx_DiscardBytes();
}

// With no stored header, the data and CRC words that follow are ignored. The best copy and toggles
// stay, so a later repeat can still be merged.
void DtmRx_ResetWordCount() { S().rx.stored = 0; }

void AleRx_OnDataMessageWord(const AleWordRecord &rec) {
  if (!AleRx_IsCallForMe()) return;
  DtmRx_TakeHeader(rec.word, rec.voteErrors, rec.golayErrors, AleRx_GetCrc());
}

void DtmRx_OnDataWord(const AleWordRecord &rec) {
  if (!AleRx_IsCallForMe()) return;
  DtmRx_TakeWord(rec.word, rec.voteErrors, rec.golayErrors);
}

void DtmRx_OnCrcWord(const AleWordRecord &rec) {
  if (!AleRx_IsCallForMe()) return;
  DtmRx_TakeCrcWord(rec.word, rec.voteErrors, rec.golayErrors);
}

// The count field chooses the case: 0 is empty, 1 to 351 a long segment, 352 an ARQ response,
// above that a basic one. A response leaves the best copy alone. KD4 is not compared with the
// previous header, so a repeat that differs only there still merges.
void DtmRx_TakeHeader(uint32_t header, int vote, int golay, uint32_t crcStart) {
  Ensure();
  header &= 0xFFFFFF;
  const int dc = int(header & 0x3FF);
  const int kd1 = (header >> 10) & 1, kd2 = (header >> 11) & 1;
  const int kd3 = (header >> 12) & 1, kd4 = (header >> 13) & 1;
  S().rx.stored = 0;
  if (dc == kDtmDcArq) {
    DataMessage_AckDtm(int(header));
    Ale_SetDataAckExchanged();
    return;
  }
  // Another segment (toggles, text flag or DC) starts a new best copy.
  if (!S().rx.haveHeader || (S().rx.header & 0x1FFF) != (header & 0x1FFF)) ResetBest();
  S().rx.haveHeader = true;
  S().rx.header = header;
  S().rx.kd1 = kd1;
  S().rx.kd2 = kd2;
  S().rx.kd3 = kd3;
  S().rx.kd4 = kd4;
  if (dc == 0) {
    S().rx.dataWords = 0;
    OnEmpty();
    return;
  }
  S().rx.basic = dc > kDtmDcArq ? 1 : 0;
  // A basic field of 930 gives 930 & 31 = 2 data words; its upper bits, 29, give 19 valid bits.
  S().rx.dataWords = S().rx.basic ? (dc & 0x1F) : dc;
  Lp_SetRxPlainWords(S().rx.dataWords);
  // The header becomes entry 0 because the CRC covers it too, and a nonzero count is what lets the
  // following words in.
  Store(header, vote, golay);
  S().rx.crcStart = crcStart & 0xFFFF;
}

void DtmRx_TakeWord(uint32_t word, int vote, int golay) {
  if (S().rx.stored == 0) return;  // no header of a data segment
  Store(word, vote, golay);
}

void DtmRx_TakeCrcWord(uint32_t word, int vote, int golay) {
  if (S().rx.stored == 0) return;
  Store(word, vote, golay);
  CheckMessage();
  // Closes the segment, so later words are ignored until another header comes.
  S().rx.stored = 0;
}

int DtmRx_LastResult() { return S().rx.lastResult; }
// The tap sees each answer before it is queued and does not replace the queueing; null removes it.
void DtmRx_SetResponseTapForTest(void (*tap)(int)) { S().responseTap = tap; }
