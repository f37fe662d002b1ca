// Data text messages: a CMD header word, DATA/REP words of three 7-bit
// characters or 21 data bits, and a CRC word. Building the words of a
// segment and of the ARQ responses; reception with best-copy merging,
// acknowledgement and suppression of repeated segments.
#pragma once
#include <cstdint>

#include "ale/word/word_decoder.h"

struct DataMessage;

constexpr int kDtmRxEntries = 353;       // header, 351 data words, CRC word
constexpr int kDtmMaxDataWords = 351;
constexpr int kDtmDcArq = 352;
constexpr uint32_t kDtmArqWord = 0xD90160;
constexpr int kDtmBasicTextChars = 93;
constexpr int kDtmBasicBinaryBytes = 81;

// ---- transmit ----
// Words of one segment into out (room for 353); the number written. Header
// and CRC word carry the message kind, data words the plain kind.
int AleTx_BuildDataMessage(const DataMessage *message, uint32_t *out);
// The same from the parts of a segment: `header` holds the KD bits; `data`
// may be null when `length` is 0. -1 for a length no form carries.
int Dtm_BuildSegment(uint32_t header, const uint8_t *data, int length, uint32_t *out);
// ARQ response: 0xD90160 | bits (KD1, KD2, KD4 for a negative one).
int Dtm_BuildArqResponse(int value, uint32_t *out);
// Packs `bytes` MSB first into `words` 21-bit words, bit 20 first, the rest 1.
void Dtm_PackBits21(const uint8_t *bytes, int length, uint32_t *words, int count);

// ---- receive (engine worker thread) ----
void AleRx_InitDataMessage();
void DtmRx_ResetMessage();
void DtmRx_ResetWordCount();
void AleRx_OnDataMessageWord(const AleWordRecord &rec);
void DtmRx_OnDataWord(const AleWordRecord &rec);
void DtmRx_OnCrcWord(const AleWordRecord &rec);
// The same three without the "for me" check, for a frame already known to
// be addressed to this station; crcStart is the running CRC before the header.
void DtmRx_TakeHeader(uint32_t header, int voteErrors, int golayErrors, uint32_t crcStart);
void DtmRx_TakeWord(uint32_t word, int voteErrors, int golayErrors);
void DtmRx_TakeCrcWord(uint32_t word, int voteErrors, int golayErrors);

// Outcome of the last checked copy, for the station's own tests.
enum DtmRxResult : int {
  DTM_RX_NONE = 0,
  DTM_RX_ACCEPTED = 1,
  DTM_RX_MERGED = 2,
  DTM_RX_FAILED = 3,
  DTM_RX_DUPLICATE = 4,
};
int DtmRx_LastResult();
// Test seam: the ARQ responses that would be queued (KD bits, 0x2000 = NAK).
void DtmRx_SetResponseTapForTest(void (*tap)(int count));
