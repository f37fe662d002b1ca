// 24-bit ALE words, their on-air coding (Golay halves, interleaving, stuff
// bit, triple redundancy, 49 tribit symbols) and the transmit symbol queue
// that the audio thread plays from.
#pragma once
#include <cstdint>

// Word type in bits 21-23.
enum AlePreamble : int {
  PREAMBLE_DATA = 0,
  PREAMBLE_THRU = 1,
  PREAMBLE_TO = 2,
  PREAMBLE_TWAS = 3,
  PREAMBLE_FROM = 4,
  PREAMBLE_TIS = 5,
  PREAMBLE_CMD = 6,
  PREAMBLE_REP = 7,
};

constexpr uint32_t AleWord_PreambleValue(int preamble) { return uint32_t(preamble & 7) << 21; }
constexpr int AleWord_Preamble(uint32_t word) { return int((word >> 21) & 7); }

// Transmit kind in bits 24-26 of a value handed to AleTx_SendWord; read only
// by linking protection, never sent.
enum AleTxKind : int {
  TXKIND_PLAIN = 0,
  TXKIND_PAIR_FIRST = 1,
  TXKIND_PAIR_SECOND = 2,
  TXKIND_FRAME_FIRST = 3,
  TXKIND_NEXT = 4,
  TXKIND_MESSAGE = 5,
};

constexpr uint32_t AleTx_WithKind(uint32_t word, int kind) {
  return (word & 0xFFFFFFu) | (uint32_t(kind & 7) << 24);
}
constexpr int AleTx_KindOf(uint32_t value) { return int((value >> 24) & 7); }

// Symbol values of a block.
enum : uint8_t {
  SYMBOL_TUNE = 8,        // 750 Hz tune tone
  SYMBOL_NONE = 9,        // silence; what an empty queue yields
  SYMBOL_PSK_BURST = 16,  // a block starting with 16 is played as the 8-PSK burst
};

enum AleTxState : int {
  ALE_TX_IDLE = 9,
  ALE_TX_SENDING = 10,
};

constexpr int kAleBlockSymbols = 49;   // symbols per block (one word)
constexpr int kAleWordBits = 147;      // 3 x 49 bits
constexpr int kAleTxQueueBlocks = 2000;
constexpr int kAleEventQueueSize = 20;

struct AleModemInitRecord {
  int eventQueueSize;  // word-event queue (20)
  int txQueueSize;     // transmit symbol queue in blocks (2000)
};

// Pure coding steps (no queue, no linking protection).
// 147 bits, one per byte, of the 24-bit word as sent on air.
void AleWord_EncodeBits(uint32_t word, uint8_t bits[kAleWordBits]);
// The 49 tribit symbols of the word.
void AleWord_EncodeSymbols(uint32_t word, uint8_t symbols[kAleBlockSymbols]);
// Symbol j = 4 x bit[3j] + 2 x bit[3j+1] + bit[3j+2].
void AleWord_BitsToSymbols(const uint8_t bits[kAleWordBits], uint8_t symbols[kAleBlockSymbols]);

// Creates the queues (sizes clamped to the built-in capacities), clears word
// sync and the word layer's state. A null record uses 20 and 2000.
void AleModem_Init(const AleModemInitRecord *init);

// Senders. Each returns 0 when every block was queued, -1 when it was refused
// (a full queue refuses before anything of the request is queued).
int AleTx_SendWord(uint32_t value);
int AleTx_SendWords(const uint32_t *values, int count);
int AleTx_EncodeWord(uint32_t value);      // linking protection, coding, queue
int AleTx_SendFillBlocks();                // Db_GetTuneWords blocks of SYMBOL_TUNE
int AleTx_SendBurstBlock();                // one block of SYMBOL_PSK_BURST
int AleTx_SendBitBlock(const uint8_t bits[kAleWordBits]);
int AleTx_QueueBitBlock(const uint8_t bits[kAleWordBits]);

// Running CRC of the message section being sent.
void AleTx_CrcInit();
void AleTx_CrcUpdate(uint32_t word);
uint32_t AleTx_GetCrc();

// Linking protection's transmit step, which every word goes through before it
// is coded (the layer above installs it; none: words go out as they are).
void AleTx_SetProtection(void (*protect)(uint32_t *value));

// Room check for a whole frame: 1 when `blocks` more blocks fit; otherwise
// prints an error line and returns 0, so that a frame is never cut short.
int AleTx_CheckRoom(int blocks);
int AleTx_FreeBlocks();

// Player side (audio processing thread only).
uint8_t AleModem_NextTxSymbol();
int AleModem_GetTxState();

// Milliseconds still to play; the block in flight is counted once.
int AleModem_TxTimeLeft();
// Blocks in the queue, the one being played included.
int AleModem_TxQueueCount();
// Drops every block behind the head (the head may be playing).
void AleModem_FlushTxQueue();

void AleModem_ResetForTest();
// Test seam: sees every value (word and kind) handed to AleTx_SendWord.
void AleTx_SetWordTapForTest(void (*tap)(uint32_t value));
