// Data block messages: one CMD header word followed by Golay-coded 12-bit
// words, matrix-interleaved over the whole message and sent as raw 147-bit
// word periods. Coding, ARQ responses and reception with best-copy merging.
#pragma once
#include <cstdint>

#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"

constexpr int kDbmBlockWords = 49;                    // 12-bit words per block
constexpr int kDbmBlockBits = kDbmBlockWords * 12;    // 588
constexpr int kDbmMaxTxBlocks = 445;                  // the most a receiver accepts
constexpr int kDbmRxEntries = 21903;                  // room for 447 blocks
constexpr int kDbmBasicTextChars = 81;
constexpr int kDbmBasicBinaryBytes = 71;
constexpr int kDbmDcBasic = 448;
constexpr int kDbmDcArq = 1021;
constexpr uint32_t kDbmHeaderBinary = 0xD88000;       // CMD, "b"
constexpr uint32_t kDbmHeaderText = 0xD89000;         // CMD, "b", KD3
constexpr uint32_t kDbmKd1 = 0x400, kDbmKd2 = 0x800, kDbmKd3 = 0x1000, kDbmKd4 = 0x2000;

// ---- pure coding steps ----
// Blocks and DC of a segment of `length` characters (text) or bytes; blocks
// is 0 for an empty segment (DC 0).
void Dbm_SegmentShape(int length, int text, int *blocks, int *dc);
// Packs `length` 7-bit characters (text) or bytes MSB first into `words`
// 12-bit words, bit 11 first, filling the rest with 1. Returns the data bits.
int Dbm_PackBits12(const uint8_t *data, int length, int text, int *words, int count);
// Message CRC of the data parts of `count` entries (entry >> shift): words 0
// to count-3 as 12-bit values, then the high 8 bits of word count-2.
uint16_t Dbm_MessageCrc(const uint32_t *entries, int count, int shift);
// Stores the inverted CRC in the last 16 bits and turns every 12-bit word v
// into the codeword (v << 12) | Golay_Encode(v).
void Dbm_AddCrcAndGolay(int *words, int count);
// Bit i of the stream = bit 23 - i / count of codeword i % count; `bits`
// holds count x 24 entries, one bit per byte.
void Dbm_Interleave(const int *codewords, int count, uint8_t *bits);

// ---- transmit (thread that builds the frame) ----
// Codes and sends one segment: header word (kind 5) and 8 bit blocks per
// block. `kdBits` holds KD1..KD4; `data` may be null when `length` is 0.
// The whole segment is checked against the free room of the transmit queue
// first; a segment that does not fit is refused (-1, with an error line),
// never cut short. The queue keeps segments small enough to fit.
int Dbm_SendSegment(uint32_t kdBits, const uint8_t *data, int length, int text);
// A segment of the data-message queue (the record stays with the queue).
struct DataMessage;
int Dbm_Send(const DataMessage *message);
int Dbm_InterleaveAndSend(const int *codewords, int blocks);
// ARQ response: 0xD883FD | KD1/KD2 (| KD4 for a negative acknowledgement).
int Dbm_SendControl(int kdBits);

// ---- receive (engine worker thread) ----
void Dbm_Init();
void Dbm_Reset();
void Dbm_ResetFill();
// Header of a CMD word whose first character is "b"; 1 when taken.
int Dbm_StartReceive(const AleWordRecord &rec);
// The same, for a header already known to be addressed to this station.
int Dbm_TakeHeader(uint32_t header);
// One received word period (147 bits, one per byte).
void Dbm_ReceiveBlock(const uint8_t bits[kAleWordBits]);
int Dbm_IsReceiving();
int Dbm_CheckCrc(const uint32_t *entries, int count);
// Takes every current entry whose error count is not above the best copy's.
void Dbm_MergeBestCopy(const uint32_t *current, uint32_t *best, int count);
// Data bits of an accepted copy (entries of (data << 12) | errors): the
// characters (text) or bytes of a segment with header DC `dc` over
// `capacity` words. Returns the number written (at most `max`).
int Dbm_ExtractData(const uint32_t *entries, int capacity, int dc, int text, uint8_t *out, int max);

// Outcome of the last decoded message, for the station's own tests.
enum DbmRxResult : int {
  DBM_RX_NONE = 0,
  DBM_RX_ACCEPTED = 1,    // current copy passed
  DBM_RX_MERGED = 2,      // combined copy passed
  DBM_RX_FAILED = 3,      // both failed, best copy kept
  DBM_RX_DUPLICATE = 4,   // passed, but the segment was already received
};
int Dbm_LastResult();
// Test seams: the receive blocks, and the ARQ responses that would be queued.
const uint32_t *Dbm_BestCopyForTest();
const uint32_t *Dbm_CurrentCopyForTest();
void Dbm_SetResponseTapForTest(void (*tap)(int count));
