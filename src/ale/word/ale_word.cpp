/*
 * Turns 24-bit words into blocks of 49 symbols and keeps them in a fixed ring until the player
 * takes them, one symbol per call. A sent word passes the optional test tap, then the protection
 * hook, then Golay coding and interleaving, and PushBlock copies the result into the ring.
 * AleModem_NextTxSymbol copies the head block into the player's own buffer, but frees its slot
 * only after the last symbol, so queue counts include the block being played. The ring fields are
 * guarded by the queue lock, while the play position and state are atomics that the timing and
 * status calls read without it.
 */
#include "ale/word/ale_word.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/session/session.h"
#include "ale/word/ale_trace.h"
#include "ale/word/golay.h"
#include "ale/word/word_decoder.h"
#include "core/crc16.h"
#include "core/db/db.h"
#include "core/display/display.h"

namespace {

// Fixed ring of blocks: no allocation on either side, and the head block is
// never rewritten while it is queued, so the player may hold a copy of it.
struct TxQueue {
  std::mutex lock;
  uint8_t blocks[kAleTxQueueBlocks][kAleBlockSymbols];
  int head = 0;
  int count = 0;
  // Both the fill limit and the modulus of the ring, so it changes only in AleModem_Init, which
  // empties the ring under the same lock.
  int capacity = kAleTxQueueBlocks;
};

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  TxQueue tx;
  // Player state, written only by the audio thread.
  uint8_t current[kAleBlockSymbols];
  // Index of the next symbol in `current`; kAleBlockSymbols means that nothing of a block is left
  // to play.
  std::atomic<int> txPos{kAleBlockSymbols};
  std::atomic<int> txState{ALE_TX_IDLE};
  void (*wordTap)(uint32_t) = nullptr;
  // The transmit step of linking protection, installed by the engine.
  void (*protect)(uint32_t *value) = nullptr;
  // Running CRC of the message section being sent.
  uint32_t crc = 0xFFFF;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_WORD_TX); }

int PushBlock(const uint8_t symbols[kAleBlockSymbols]) {
  std::lock_guard<std::mutex> g(S().tx.lock);
  if (S().tx.count >= S().tx.capacity) return -1;
  // First free slot behind the queued blocks, wrapping at the end: with capacity 2000, head 1998
  // and count 3, slot 2001 % 2000 = 1.
  int slot = (S().tx.head + S().tx.count) % S().tx.capacity;
  std::memcpy(S().tx.blocks[slot], symbols, kAleBlockSymbols);
  ++S().tx.count;
  return 0;
}

int PushOrReport(const uint8_t symbols[kAleBlockSymbols]) {
  if (PushBlock(symbols) == 0) return 0;
  Ale_Print("ERROR ALE TX Queue Full: block dropped\n");
  return -1;
}

// AleTx_SendWord and AleTx_SendWords both ask this, so the room reserved for a frame includes the
// burst block that follows each such FROM word.
bool BurstDue(uint32_t value) {
  return Ale_Db().IsAqcBurstEnabled() && AleWord_Preamble(value) == PREAMBLE_FROM &&
         LinkSm_IsAqcTransmitState();
}

}  // namespace

void AleWord_BitsToSymbols(const uint8_t bits[kAleWordBits], uint8_t symbols[kAleBlockSymbols]) {
  for (int j = 0; j < kAleBlockSymbols; ++j)
    symbols[j] = uint8_t(4 * (bits[3 * j] & 1) + 2 * (bits[3 * j + 1] & 1) + (bits[3 * j + 2] & 1));
}

void AleWord_EncodeBits(uint32_t word, uint8_t bits[kAleWordBits]) {
  uint32_t a = (word >> 12) & 0xFFF;
  uint32_t b = word & 0xFFF;
  uint32_t ca = (a << 12) | uint32_t(Golay_Encode(int(a)));
  // The B half goes out with its check bits inverted.
  uint32_t cb = (b << 12) | (uint32_t(Golay_Encode(int(b))) ^ 0xFFF);
  uint8_t one[kAleBlockSymbols];
  // Interleaves the halves from the top bit down: A's bit 23, B's bit 23, A's bit 22 and so on, 48
  // bits in all. Neighbouring bits on air therefore belong to different Golay codewords.
  for (int k = 23, i = 0; k >= 0; --k) {
    one[i++] = uint8_t((ca >> k) & 1);
    one[i++] = uint8_t((cb >> k) & 1);
  }
  // With 49 bits per copy, which is not a multiple of 3, the copies of one bit fall on different
  // places of a tribit: bit 0 goes out in symbol 0 (weight 4), symbol 16 (weight 2) and symbol 32
  // (weight 1).
  one[48] = 0;  // stuff bit
  for (int r = 0; r < 3; ++r) std::memcpy(bits + 49 * r, one, 49);
}

void AleWord_EncodeSymbols(uint32_t word, uint8_t symbols[kAleBlockSymbols]) {
  uint8_t bits[kAleWordBits];
  AleWord_EncodeBits(word, bits);
  AleWord_BitsToSymbols(bits, symbols);
}

void AleModem_Init(const AleModemInitRecord *init) {
  int txSize = init ? init->txQueueSize : kAleTxQueueBlocks;
  int evSize = init ? init->eventQueueSize : kAleEventQueueSize;
  if (txSize <= 0 || txSize > kAleTxQueueBlocks) txSize = kAleTxQueueBlocks;
  {
    std::lock_guard<std::mutex> g(S().tx.lock);
    S().tx.head = 0;
    S().tx.count = 0;
    S().tx.capacity = txSize;
  }
  // A finished position and the idle state make the next AleModem_NextTxSymbol call go to the
  // queue instead of the rest of an old block.
  S().txPos = kAleBlockSymbols;
  S().txState = ALE_TX_IDLE;
  AleModem_ResetWordLayer(evSize);
}

int AleTx_CheckRoom(int blocks) {
  int free = AleTx_FreeBlocks();
  if (blocks <= free) return 1;
  Ale_Print("ERROR ALE TX Queue Full: frame of %d blocks refused (%d free)\n", blocks, free);
  return 0;
}

int AleTx_FreeBlocks() {
  std::lock_guard<std::mutex> g(S().tx.lock);
  return S().tx.capacity - S().tx.count;
}

int AleTx_EncodeWord(uint32_t value) {
  // Runs before the mask below, because the hook needs the transmit kind in bits 24-26, which the
  // mask then removes.
  if (S().protect) S().protect(&value);
  uint8_t symbols[kAleBlockSymbols];
  AleWord_EncodeSymbols(value & 0xFFFFFF, symbols);
  return PushOrReport(symbols);
}

int AleTx_SendWord(uint32_t value) {
  bool burst = BurstDue(value);
  // Room for the word and its burst is checked together, before the tap and the protection hook
  // see the value, so a refused word leaves both untouched.
  if (!AleTx_CheckRoom(burst ? 2 : 1)) return -1;
  Trace_TxWord(int(value & 0xFFFFFF));
  if (S().wordTap) S().wordTap(value);
  int rc = AleTx_EncodeWord(value);
  if (rc == 0 && burst) rc = AleTx_SendBurstBlock();
  return rc;
}

int AleTx_SendWords(const uint32_t *values, int count) {
  if (count <= 0) return 0;
  if (!values) return -1;
  int need = count;
  for (int i = 0; i < count; ++i)
    if (BurstDue(values[i])) ++need;
  if (!AleTx_CheckRoom(need)) return -1;
  for (int i = 0; i < count; ++i)
    if (AleTx_SendWord(values[i]) != 0) return -1;
  return 0;
}

int AleTx_SendFillBlocks() {
  int n = Ale_Db().GetTuneWords();
  // The database value is limited to 0..50 blocks; 0 queues nothing and still counts as success.
  if (n < 0) n = 0;
  if (n > 50) n = 50;
  if (!AleTx_CheckRoom(n)) return -1;
  uint8_t block[kAleBlockSymbols];
  std::memset(block, SYMBOL_TUNE, sizeof block);
  for (int i = 0; i < n; ++i)
    if (PushOrReport(block) != 0) return -1;
  return 0;
}

int AleTx_SendBurstBlock() {
  uint8_t block[kAleBlockSymbols];
  std::memset(block, SYMBOL_PSK_BURST, sizeof block);
  return PushOrReport(block);
}

int AleTx_SendBitBlock(const uint8_t bits[kAleWordBits]) {
  if (!bits) return -1;
  if (!AleTx_CheckRoom(1)) return -1;
  // Advances the protection word counter by one for the block.
  uint32_t v = AleTx_WithKind(0, TXKIND_NEXT);
  if (S().protect) S().protect(&v);
  return AleTx_QueueBitBlock(bits);
}

int AleTx_QueueBitBlock(const uint8_t bits[kAleWordBits]) {
  if (!bits) return -1;
  uint8_t symbols[kAleBlockSymbols];
  AleWord_BitsToSymbols(bits, symbols);
  return PushOrReport(symbols);
}

// Inside a block this takes no lock. After the 49th symbol the next call locks the queue, retires
// the played head and loads the following block, or goes idle and yields SYMBOL_NONE.
uint8_t AleModem_NextTxSymbol() {
  int pos = S().txPos.load(std::memory_order_relaxed);
  int state = S().txState.load(std::memory_order_relaxed);
  if (state == ALE_TX_SENDING && pos < kAleBlockSymbols) {
    S().txPos.store(pos + 1);
    return S().current[pos];
  }
  std::lock_guard<std::mutex> g(S().tx.lock);
  // The count is tested as well because AleModem_Init may have emptied the queue while a block was
  // playing.
  if (state == ALE_TX_SENDING && S().tx.count > 0) {
    S().tx.head = (S().tx.head + 1) % S().tx.capacity;
    --S().tx.count;
  }
  if (S().tx.count > 0) {
    std::memcpy(S().current, S().tx.blocks[S().tx.head], kAleBlockSymbols);
    S().txState.store(ALE_TX_SENDING);
    // Symbol 0 is returned by this very call, so the next one continues at 1.
    S().txPos.store(1);
    return S().current[0];
  }
  S().txState.store(ALE_TX_IDLE);
  S().txPos.store(kAleBlockSymbols);
  return SYMBOL_NONE;
}

int AleModem_GetTxState() {
  if (AleModem_TxQueueCount() > 0 || S().txPos.load() != kAleBlockSymbols) return ALE_TX_SENDING;
  return ALE_TX_IDLE;
}

int AleModem_TxQueueCount() {
  std::lock_guard<std::mutex> g(S().tx.lock);
  return S().tx.count;
}

int AleModem_TxTimeLeft() {
  // A symbol lasts 8 ms and a block 49 x 8 = 392 ms. With 3 blocks queued and position 9, that is
  // 40 x 8 + 2 x 392 = 1104 ms.
  int count = AleModem_TxQueueCount();
  int pos = S().txPos.load();
  if (S().txState.load() == ALE_TX_SENDING && count > 0)
    return (kAleBlockSymbols - pos) * 8 + 392 * (count - 1);
  return 392 * count;
}

void AleModem_FlushTxQueue() {
  std::lock_guard<std::mutex> g(S().tx.lock);
  // The head must stay counted: the player subtracts it itself when its last symbol is out.
  if (S().tx.count > 1) S().tx.count = 1;
}

void AleModem_ResetForTest() {
  AleModem_Init(nullptr);
  // The protection hook and the running CRC are left as they were.
  S().wordTap = nullptr;
}

void AleTx_SetWordTapForTest(void (*tap)(uint32_t value)) { S().wordTap = tap; }

// The CRC is one running value per engine: initialise it at the start of a section, feed it each
// word, then read it. AqcText_Encode feeds the same value.
void AleTx_CrcInit() { Crc16_Init(&S().crc); }
void AleTx_CrcUpdate(uint32_t word) { Crc16_Word24(word & 0xFFFFFF, &S().crc); }
uint32_t AleTx_GetCrc() { return S().crc & 0xFFFF; }

void AleTx_SetProtection(void (*protect)(uint32_t *value)) { S().protect = protect; }
