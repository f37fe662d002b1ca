/*
 * Follows a 24-bit word from its coding into 147 bits and 49 symbols, through the transmit queue,
 * to the modem's requests for one symbol at a time. The coding tests need no state. The queue
 * tests share one queue and transmitter state, so they start from a fresh engine, and their
 * results depend on how many symbols have been requested before each check.
 */
#include "../fresh_engine.h"
#include "ale/word/ale_word.h"

#include <gtest/gtest.h>

#include <string>

#include "ale/word/word_decoder.h"

namespace {

// Writes the symbols 0 to 7 as digits, so a whole block compares as one string of 49 characters.
std::string SymbolText(uint32_t word) {
  uint8_t s[kAleBlockSymbols];
  AleWord_EncodeSymbols(word, s);
  std::string out;
  for (uint8_t v : s) out += char('0' + v);
  return out;
}

class AleTxQueue : public ::testing::Test {
 protected:
  aletest::FreshEngine ale_{aletest::kEmptyDatabase};  // fresh engine and station modules per test
};

}  // namespace

TEST(AleWordCoding, BitExactVectors) {
  // Three bits make a symbol, the first bit weighing most. The zero word shows the effect of the
  // copies: 49 is not a multiple of 3, so its second and third copies are cut at other offsets and
  // give other digits than the first.
  struct { uint32_t word; const char *symbols; } cases[] = {
      {0x000000, "0000000025252525000000001252525240000000052525252"},
      // TO ABC
      {0x506143, "1061005563347176043040267156347702142013346716374"},
      // All ones: the complement of the zero word except the stuff bits.
      {0xFFFFFF, "7777777752525252377777776525252517777777725252524"},
  };
  for (auto c : cases) EXPECT_EQ(SymbolText(c.word), c.symbols) << std::hex << c.word;
}

TEST(AleWordCoding, InterleavesCodewordsWithInvertedCheckOfB) {
  // A = 0x123 (parity 0x10B), B = 0xABC (parity 0x43C, sent as 0xBC3).
  const uint32_t ca = 0x12310B, cb = 0xABCBC3;
  uint8_t bits[kAleWordBits];
  AleWord_EncodeBits(0x123ABC, bits);
  // The word splits into A, its upper 12 bits, and B, its lower 12. Both codewords go out from the
  // top bit down, A on the even positions and B on the odd ones.
  for (int k = 0; k < 24; ++k) {
    EXPECT_EQ(bits[2 * k], (ca >> (23 - k)) & 1) << k;
    EXPECT_EQ(bits[2 * k + 1], (cb >> (23 - k)) & 1) << k;
  }
  // Two codewords fill bits 0 to 47; a zero stuff bit makes 49, and the same 49 bits then follow
  // twice more.
  EXPECT_EQ(bits[48], 0);
  for (int i = 0; i < 49; ++i) {
    EXPECT_EQ(bits[i], bits[i + 49]);
    EXPECT_EQ(bits[i], bits[i + 98]);
  }
}

TEST(AleWordCoding, ZeroWordHasOnlyInvertedChecksSet) {
  uint8_t bits[kAleWordBits];
  AleWord_EncodeBits(0, bits);
  for (int i = 0; i < 49; ++i) {
    // The parity of zero is zero, so inverting B's check bits sets the odd positions from 2 * 12 +
    // 1 = 25 to 47 and leaves the rest clear.
    int expected = (i >= 24 && i < 48 && (i % 2) == 1) ? 1 : 0;  // B11..B0
    EXPECT_EQ(bits[i], expected) << i;
  }
}

TEST_F(AleTxQueue, EmptyQueueYieldsSilenceAndStaysIdle) {
  EXPECT_EQ(AleModem_NextTxSymbol(), SYMBOL_NONE);
  EXPECT_EQ(AleModem_GetTxState(), ALE_TX_IDLE);
  EXPECT_EQ(AleModem_TxTimeLeft(), 0);
}

TEST_F(AleTxQueue, OneWordPlaysFortyNineSymbolsThenSilence) {
  ASSERT_EQ(AleTx_SendWord(0x506143), 0);
  EXPECT_EQ(AleModem_GetTxState(), ALE_TX_SENDING);
  // 49 symbols of 8 ms.
  EXPECT_EQ(AleModem_TxTimeLeft(), 392);
  std::string played;
  for (int i = 0; i < 49; ++i) played += char('0' + AleModem_NextTxSymbol());
  EXPECT_EQ(played, "1061005563347176043040267156347702142013346716374");
  EXPECT_EQ(AleModem_GetTxState(), ALE_TX_SENDING);  // block leaves on the next request
  EXPECT_EQ(AleModem_TxQueueCount(), 1);
  EXPECT_EQ(AleModem_NextTxSymbol(), SYMBOL_NONE);
  EXPECT_EQ(AleModem_TxQueueCount(), 0);
  EXPECT_EQ(AleModem_GetTxState(), ALE_TX_IDLE);
}

TEST_F(AleTxQueue, TimeLeftCountsBlockInFlightOnce) {
  ASSERT_EQ(AleTx_SendWord(0x000000), 0);
  AleModem_NextTxSymbol();
  EXPECT_EQ(AleModem_TxTimeLeft(), 384);  // 48 symbols of 8 ms
  ASSERT_EQ(AleTx_SendWord(0x000000), 0);
  EXPECT_EQ(AleModem_TxTimeLeft(), 384 + 392);
  // With the symbol requested earlier this makes 49. The first block is still in the queue but has
  // no time left, so the second block's 392 ms remain.
  for (int i = 0; i < 48; ++i) AleModem_NextTxSymbol();
  EXPECT_EQ(AleModem_TxTimeLeft(), 392);
  AleModem_NextTxSymbol();  // first symbol of the second block
  EXPECT_EQ(AleModem_TxTimeLeft(), 384);
}

TEST_F(AleTxQueue, FlushKeepsOnlyTheHead) {
  ASSERT_EQ(AleTx_SendWord(0x111111), 0);
  AleModem_FlushTxQueue();
  EXPECT_EQ(AleModem_TxQueueCount(), 1);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(AleTx_SendWord(0x222222), 0);
  // Starts the first of five queued blocks. This symbol is the one that n already counts when the
  // loop below begins.
  AleModem_NextTxSymbol();
  AleModem_FlushTxQueue();
  EXPECT_EQ(AleModem_TxQueueCount(), 1);
  // The block being played is played to its end.
  int n = 1;
  while (AleModem_NextTxSymbol() != SYMBOL_NONE) ++n;
  EXPECT_EQ(n, 49);
}

TEST_F(AleTxQueue, FullQueueRefusesWholeFrame) {
  for (int i = 0; i < kAleTxQueueBlocks - 2; ++i) ASSERT_EQ(AleTx_SendWord(0x506143), 0);
  EXPECT_EQ(AleTx_FreeBlocks(), 2);
  uint32_t frame[3] = {0x506143, 0x506143, 0x506143};
  EXPECT_EQ(AleTx_SendWords(frame, 3), -1);
  EXPECT_EQ(AleModem_TxQueueCount(), kAleTxQueueBlocks - 2);  // nothing of it queued
  // The answers run opposite to the send calls: here 0 means no room and 1 means room, while
  // sending returns 0 for success and -1 for refusal.
  EXPECT_EQ(AleTx_CheckRoom(3), 0);
  EXPECT_EQ(AleTx_CheckRoom(2), 1);
  EXPECT_EQ(AleTx_SendWords(frame, 2), 0);
  EXPECT_EQ(AleTx_SendWord(0x506143), -1);
  EXPECT_EQ(AleModem_TxQueueCount(), kAleTxQueueBlocks);
}

TEST_F(AleTxQueue, BitBlockAndBurstBlock) {
  uint8_t bits[kAleWordBits];
  AleWord_EncodeBits(0x506143, bits);
  ASSERT_EQ(AleTx_QueueBitBlock(bits), 0);
  ASSERT_EQ(AleTx_SendBurstBlock(), 0);
  std::string played;
  for (int i = 0; i < 49; ++i) played += char('0' + AleModem_NextTxSymbol());
  EXPECT_EQ(played, "1061005563347176043040267156347702142013346716374");
  // A burst block lasts as long as a word block, but each of its 49 requests returns the burst
  // marker instead of a tone symbol.
  for (int i = 0; i < 49; ++i) ASSERT_EQ(AleModem_NextTxSymbol(), SYMBOL_PSK_BURST);
  EXPECT_EQ(AleModem_NextTxSymbol(), SYMBOL_NONE);
}

TEST_F(AleTxQueue, FillBlocksFollowTheTuneSetting) {
  // The tune-word setting defaults to 0: nothing is queued.
  EXPECT_EQ(AleTx_SendFillBlocks(), 0);
  EXPECT_EQ(AleModem_TxQueueCount(), 0);
}

TEST_F(AleTxQueue, TransmitKindIsNeverSent) {
  // The kind is added to the value that is queued. The symbols must still match those of the plain
  // word 0x506143, or the receiver would decode something else.
  ASSERT_EQ(AleTx_SendWord(AleTx_WithKind(0x506143, TXKIND_MESSAGE)), 0);
  std::string played;
  for (int i = 0; i < 49; ++i) played += char('0' + AleModem_NextTxSymbol());
  EXPECT_EQ(played, "1061005563347176043040267156347702142013346716374");
}
