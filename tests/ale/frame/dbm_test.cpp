/*
 * Runs data block segments through a full loop: a segment is queued for transmission, its symbols
 * are drained from the modem as blocks of bits, and those blocks are fed back to the receiver.
 * Between the two, the layout is checked by separate CRC and deinterleaving code, so an error
 * shared by sender and receiver would still show. The first drained block is the header word and
 * the rest carry interleaved codewords. The modem queue, the receiver state and the list of tapped
 * responses are global, so the fixture sets them up again before each of its tests.
 */
#include "../fresh_engine.h"
#include "ale/frame/dbm.h"

#include <gtest/gtest.h>

#include "ale/frame/rx_message.h"
#include "core/display/display.h"

#include <string>
#include <vector>

#include "ale/word/ale_word.h"
#include "ale/word/golay.h"
#include "core/db/db.h"

namespace {

// Plain bitwise CRC-16-CCITT over a bit stream, MSB first, from 0xFFFF.
uint16_t BitCrc(const std::vector<int> &bits, int n) {
  uint16_t reg = 0xFFFF;
  for (int i = 0; i < n; ++i) {
    int top = (reg >> 15) & 1;
    reg = uint16_t(reg << 1);
    if (top ^ bits[size_t(i)]) reg ^= 0x1021;
  }
  return reg;
}

// Data bits of characters (7) or bytes (8), MSB first.
std::vector<int> DataBits(const std::vector<uint8_t> &data, int per) {
  std::vector<int> out;
  for (uint8_t v : data)
    for (int b = per - 1; b >= 0; --b) out.push_back((v >> b) & 1);
  return out;
}

// Blocks taken off the transmit queue, each as 147 bits.
std::vector<std::vector<uint8_t>> DrainBlocks() {
  // The block count is read once up front, so the loop doesn't depend on how the queue shrinks
  // while symbols are drawn. Each symbol gives three bits, highest first, so 49 symbols make the
  // 147 bits.
  std::vector<std::vector<uint8_t>> out;
  int n = AleModem_TxQueueCount();
  for (int k = 0; k < n; ++k) {
    std::vector<uint8_t> bits;
    for (int j = 0; j < kAleBlockSymbols; ++j) {
      uint8_t s = AleModem_NextTxSymbol();
      bits.push_back((s >> 2) & 1);
      bits.push_back((s >> 1) & 1);
      bits.push_back(s & 1);
    }
    out.push_back(bits);
  }
  AleModem_NextTxSymbol();  // retires the last block
  return out;
}

// The step of 37 shares no factor with 95, so all 95 characters from 0x20 to 0x7E appear before
// one repeats. A shifted or swapped character therefore shows up in a comparison.
std::vector<uint8_t> Text(int n) {
  std::vector<uint8_t> t;
  for (int i = 0; i < n; ++i) t.push_back(uint8_t(0x20 + (i * 37) % 95));
  return t;
}
// The odd multiplier runs through all 256 byte values before repeating, high bits included; index
// 2 gives 309 & 0xFF = 53.
std::vector<uint8_t> Bytes(int n) {
  std::vector<uint8_t> b;
  for (int i = 0; i < n; ++i) b.push_back(uint8_t((i * 151 + 7) & 0xFF));
  return b;
}

// The tap is a plain function and can't hold test state, so the response words collect here. A
// word with 0x2000 set is a negative acknowledgement.
std::vector<int> g_responses;
void Tap(int count) { g_responses.push_back(count); }

class Dbm : public ::testing::Test {
 protected:
  aletest::FreshEngine ale_{aletest::kEmptyDatabase};  // fresh engine and station modules per test
  void SetUp() override {
    // The limit of 10 seconds decides which block counts the header test below expects to be
    // taken.
    Db_SetDbmMaxFrameTime(10);
    AleModem_Init(nullptr);
    Dbm_Init();
    g_responses.clear();
    Dbm_SetResponseTapForTest(Tap);
  }
  void TearDown() override {
    Dbm_SetResponseTapForTest(nullptr);
  }

  // Sends a segment and returns the header-word bits and the bit blocks.
  std::vector<std::vector<uint8_t>> Send(uint32_t kd, const std::vector<uint8_t> &data, int text) {
    EXPECT_EQ(Dbm_SendSegment(kd, data.data(), int(data.size()), text), 0);
    return DrainBlocks();
  }

  // Deinterleaves bit blocks by hand into codewords.
  static std::vector<uint32_t> Codewords(const std::vector<std::vector<uint8_t>> &blocks, int words) {
    // Bit j belongs to codeword j % words and is shifted in from the right, so the first bit to
    // arrive ends up highest. With 49 words, bit 52 is the second bit of codeword 3. Eight blocks
    // of 147 bits fill 49 codewords of 24 bits exactly.
    std::vector<uint32_t> cw(size_t(words), 0);
    int j = 0;
    for (size_t k = 1; k < blocks.size(); ++k)
      for (uint8_t b : blocks[k]) {
        cw[size_t(j % words)] = (cw[size_t(j % words)] << 1) | b;
        ++j;
      }
    return cw;
  }

  // Checks the on-air layout against the rule worked out here and returns
  // the data words.
  static void CheckLayout(const std::vector<std::vector<uint8_t>> &blocks, int words,
                          const std::vector<int> &data) {
    std::vector<uint32_t> cw = Codewords(blocks, words);
    std::vector<int> stream;
    for (uint32_t c : cw) {
      // The upper 12 bits of a codeword are data and the lower 12 are its Golay parity.
      int v = int(c >> 12) & 0xFFF;
      ASSERT_EQ(int(c & 0xFFF), Golay_Encode(v));
      for (int b = 11; b >= 0; --b) stream.push_back((v >> b) & 1);
    }
    int total = words * 12;
    for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(stream[i], data[i]) << i;
    // Ones fill the gap between the data and the 16 CRC bits. For 81 characters that is 567 data
    // bits, then 5 ones up to bit 572, then the CRC up to bit 588.
    for (int i = int(data.size()); i < total - 16; ++i) ASSERT_EQ(stream[size_t(i)], 1) << i;
    // The CRC covers the fill bits as well as the data and is sent inverted, highest bit first.
    uint16_t crc = uint16_t(~BitCrc(stream, total - 16));
    for (int b = 0; b < 16; ++b) ASSERT_EQ(stream[size_t(total - 16 + b)], (crc >> (15 - b)) & 1);
  }

  static void Receive(uint32_t header, const std::vector<std::vector<uint8_t>> &blocks) {
    // A failed ASSERT returns only from this helper, so the calling test carries on and its own
    // checks still run.
    ASSERT_EQ(Dbm_TakeHeader(header), 1);
    for (size_t k = 1; k < blocks.size(); ++k) Dbm_ReceiveBlock(blocks[k].data());
    // The receiver works out from the header how many blocks to expect and must stop by itself
    // after the last one.
    EXPECT_EQ(Dbm_IsReceiving(), 0);
  }
};

uint8_t HeaderBitsMatch(const std::vector<uint8_t> &bits, uint32_t word) {
  // The comparison runs over the length of bits, which must therefore not exceed kAleWordBits.
  uint8_t expect[kAleWordBits];
  AleWord_EncodeBits(word, expect);
  return std::equal(bits.begin(), bits.end(), expect) ? 1 : 0;
}

}  // namespace

TEST(DbmShape, BlocksAndDc) {
  // One block holds 588 bits less 16 for the CRC, so 572: 81 characters (567 bits) or 71 bytes
  // (568) fit, one more does not. With one block, dc is the data bit count plus 448, as in 7 + 448
  // = 455. From two blocks on, dc is the block count itself.
  struct Case {
    int length, text, blocks, dc;
  } cases[] = {
      {0, 1, 0, 0},     {0, 0, 0, 0},     {1, 1, 1, 455},   {81, 1, 1, 1015},
      {71, 0, 1, 1016}, {82, 1, 2, 2},    {165, 1, 2, 2},   {72, 0, 2, 2},
      {145, 0, 2, 2},   {249, 1, 3, 3},   {218, 0, 3, 3},
  };
  for (const Case &c : cases) {
    // Starting from -1 shows up an output that was never written, even where 0 is expected.
    int blocks = -1, dc = -1;
    Dbm_SegmentShape(c.length, c.text, &blocks, &dc);
    EXPECT_EQ(blocks, c.blocks) << c.length;
    EXPECT_EQ(dc, c.dc) << c.length;
  }
}

TEST_F(Dbm, BasicTextOf81Characters) {
  // A DTM text came first (its line printed): the first DBM text after a
  // reset still gets its own line.
  DtmRx_AddTextChar('X');
  DtmRx_FlushText();
  std::vector<uint8_t> t = Text(81);
  auto blocks = Send(kDbmKd4 | kDbmKd1, t, 1);
  // One header word plus 49 x 24 / 147 = 8 interleaved blocks.
  ASSERT_EQ(blocks.size(), 9u);
  uint32_t header = 0xD89000 | 0x2000 | 0x400 | 1015;
  EXPECT_EQ(HeaderBitsMatch(blocks[0], header), 1);
  CheckLayout(blocks, 49, DataBits(t, 7));
  Receive(header, blocks);
  EXPECT_EQ(Dbm_LastResult(), DBM_RX_ACCEPTED);
  uint8_t out[100];
  ASSERT_EQ(Dbm_ExtractData(Dbm_CurrentCopyForTest(), 49, 1015, 1, out, 100), 81);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 81), t);
  ASSERT_EQ(g_responses.size(), 1u);
  // The answer repeats the segment's KD1 bit with 0x2000 clear, which makes it a positive
  // acknowledgement.
  EXPECT_EQ(g_responses[0], 0x400);
  // The first text after a reset is shown under its DBM line, then the text.
  const std::string data = Display_GetDataText();
  const size_t line = data.find("][DBM][");
  ASSERT_NE(line, std::string::npos) << data;
  EXPECT_EQ(data.substr(data.find('\n', line) + 1), std::string(t.begin(), t.end()));
  EXPECT_LT(data.find("][DTM]["), line) << data;
  EXPECT_NE(data.find("]\nX\n["), std::string::npos) << data;  // the DTM text's line was ended
}

TEST_F(Dbm, BasicBinaryOf71Bytes) {
  std::vector<uint8_t> b = Bytes(71);
  auto blocks = Send(0, b, 0);
  ASSERT_EQ(blocks.size(), 9u);
  uint32_t header = 0xD88000 | 1016;
  EXPECT_EQ(HeaderBitsMatch(blocks[0], header), 1);
  CheckLayout(blocks, 49, DataBits(b, 8));
  Receive(header, blocks);
  EXPECT_EQ(Dbm_LastResult(), DBM_RX_ACCEPTED);
  uint8_t out[100];
  ASSERT_EQ(Dbm_ExtractData(Dbm_CurrentCopyForTest(), 49, 1016, 0, out, 100), 71);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 71), b);
  EXPECT_TRUE(g_responses.empty());  // no acknowledgement asked for
}

TEST_F(Dbm, ExtendedTextOf165Characters) {
  std::vector<uint8_t> t = Text(165);
  auto blocks = Send(kDbmKd2, t, 1);
  ASSERT_EQ(blocks.size(), 17u);
  uint32_t header = 0xD89000 | 0x800 | 2;
  EXPECT_EQ(HeaderBitsMatch(blocks[0], header), 1);
  CheckLayout(blocks, 98, DataBits(t, 7));
  Receive(header, blocks);
  EXPECT_EQ(Dbm_LastResult(), DBM_RX_ACCEPTED);
  uint8_t out[200];
  ASSERT_EQ(Dbm_ExtractData(Dbm_CurrentCopyForTest(), 98, 2, 1, out, 200), 165);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 165), t);
}

TEST_F(Dbm, ExtendedBinaryOf145BytesFillsTheBlocks) {
  // 145 bytes are 1160 bits, exactly the 2 x 588 - 16 available, so no fill bit separates the data
  // from the CRC.
  std::vector<uint8_t> b = Bytes(145);
  auto blocks = Send(0, b, 0);
  ASSERT_EQ(blocks.size(), 17u);
  CheckLayout(blocks, 98, DataBits(b, 8));
  Receive(0xD88000 | 2, blocks);
  EXPECT_EQ(Dbm_LastResult(), DBM_RX_ACCEPTED);
  uint8_t out[200];
  ASSERT_EQ(Dbm_ExtractData(Dbm_CurrentCopyForTest(), 98, 2, 0, out, 200), 145);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 145), b);
}

TEST_F(Dbm, BurstOfThreeBitsPerCodewordIsCorrected) {
  std::vector<uint8_t> b = Bytes(145);
  auto blocks = Send(0, b, 0);
  // 3 x 49b consecutive bits flipped from an odd start: every codeword loses three bits.
  int start = 500, n = 3 * 98;
  for (int j = start; j < start + n; ++j) {
    // The added 1 skips the header block: bit 500 lies in blocks[4] at position 59. Three errors
    // are the most that the Golay code can correct in one codeword.
    size_t k = 1 + size_t(j / kAleWordBits);
    blocks[k][size_t(j % kAleWordBits)] ^= 1;
  }
  Receive(0xD88000 | 2, blocks);
  EXPECT_EQ(Dbm_LastResult(), DBM_RX_ACCEPTED);
  uint8_t out[200];
  ASSERT_EQ(Dbm_ExtractData(Dbm_CurrentCopyForTest(), 98, 2, 0, out, 200), 145);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 145), b);
}

TEST_F(Dbm, DamagedCopiesAreMergedAndNakedUntilTheyPass) {
  std::vector<uint8_t> t = Text(60);
  auto blocks = Send(kDbmKd4, t, 1);
  uint32_t header = 0xD89000 | 0x2000 | (60 * 7 + 448);
  // Four bits of codeword 3 in the first copy, of codeword 10 in the second:
  // each copy fails alone, the merge passes.
  auto first = blocks, second = blocks;
  for (int r = 0; r < 4; ++r) {
    // Stepping by 49 stays in the same codeword: bits 3, 52, 101 and 150 all belong to codeword 3,
    // the last of them in the second data block. Four errors are one more than can be corrected.
    int j1 = r * 49 + 3, j2 = r * 49 + 10;
    first[1 + size_t(j1 / 147)][size_t(j1 % 147)] ^= 1;
    second[1 + size_t(j2 / 147)][size_t(j2 % 147)] ^= 1;
  }
  Receive(header, first);
  EXPECT_EQ(Dbm_LastResult(), DBM_RX_FAILED);
  ASSERT_EQ(g_responses.size(), 1u);
  EXPECT_EQ(g_responses[0], 0x2000);  // negative acknowledgement
  Receive(header, second);
  EXPECT_EQ(Dbm_LastResult(), DBM_RX_MERGED);
  ASSERT_EQ(g_responses.size(), 2u);
  EXPECT_EQ(g_responses[1], 0);
  EXPECT_EQ(Dbm_BestCopyForTest()[0], 0xFFFFFFFFu);  // reset after success
}

TEST_F(Dbm, NewSegmentHeaderResetsTheBestCopy) {
  auto blocks = Send(kDbmKd4, Text(60), 1);
  uint32_t header = 0xD89000 | 0x2000 | (60 * 7 + 448);
  for (int r = 0; r < 4; ++r) {
    int j = r * 49 + 3;
    blocks[1 + size_t(j / 147)][size_t(j % 147)] ^= 1;
  }
  Receive(header, blocks);
  ASSERT_EQ(Dbm_LastResult(), DBM_RX_FAILED);
  // The failed copy stays stored for merging with a repeat of the same segment.
  EXPECT_NE(Dbm_BestCopyForTest()[0], 0xFFFFFFFFu);
  // The other segment toggle: a different segment.
  ASSERT_EQ(Dbm_TakeHeader(header | kDbmKd1), 1);
  // The reset comes with the header, before any block arrives, so words of two segments can't be
  // merged.
  EXPECT_EQ(Dbm_BestCopyForTest()[0], 0xFFFFFFFFu);
}

TEST_F(Dbm, DuplicateSegmentIsAcknowledgedButNotTakenTwice) {
  std::vector<uint8_t> t = Text(20);
  auto blocks = Send(kDbmKd4, t, 1);
  uint32_t header = 0xD89000 | 0x2000 | (20 * 7 + 448);
  Receive(header, blocks);
  EXPECT_EQ(Dbm_LastResult(), DBM_RX_ACCEPTED);
  Receive(header, blocks);
  EXPECT_EQ(Dbm_LastResult(), DBM_RX_DUPLICATE);
  ASSERT_EQ(g_responses.size(), 2u);
  EXPECT_EQ(g_responses[1], 0);
  // The next segment (other KD1) is taken again.
  auto next = Send(kDbmKd4 | kDbmKd1, t, 1);
  Receive(header | kDbmKd1, next);
  EXPECT_EQ(Dbm_LastResult(), DBM_RX_ACCEPTED);
}

TEST_F(Dbm, HeadersThatAreNotAccepted) {
  // Single-block counts run from 448 upwards to 448 + 572 = 1020, so these four values lie outside
  // that range and are also far too large as block counts.
  for (int dc : {446, 447, 1022, 1023}) EXPECT_EQ(Dbm_TakeHeader(0xD88000u | uint32_t(dc)), 0) << dc;
  // 10 s x 1.5 = 15 s: 4 blocks (12.544 s) fit, 5 blocks (15.68 s) do not.
  EXPECT_EQ(Dbm_TakeHeader(0xD88000u | 5), 0);
  EXPECT_EQ(Dbm_IsReceiving(), 0);
  EXPECT_EQ(Dbm_TakeHeader(0xD88000u | 4), 1);
  EXPECT_EQ(Dbm_IsReceiving(), 1);
}

TEST_F(Dbm, EmptySegmentAndArqResponseAreOneWord) {
  EXPECT_EQ(Dbm_SendSegment(kDbmKd1 | kDbmKd4 | kDbmKd3, nullptr, 0, 1), 0);
  auto blocks = DrainBlocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(HeaderBitsMatch(blocks[0], 0xD89000 | 0x400 | 0x2000), 1);  // KD3 from the text flag
  // Only the flag bits of the argument reach the word: the low ten bits go in as 0x3FF and come
  // out as 0x3FD.
  EXPECT_EQ(Dbm_SendControl(0x800 | 0x2000 | 0x3FF), 0);
  blocks = DrainBlocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(HeaderBitsMatch(blocks[0], 0xD883FD | 0x800 | 0x2000), 1);
}

TEST(DbmMerge, SmallerErrorCountWinsAndTiesGoToTheNewCopy) {
  // The low digits of each word hold its error count and the upper digits mark which copy it came
  // from. The last entry is the reset value, which loses to any real word.
  uint32_t best[4] = {0x111002, 0x222001, 0x333001, 0xFFFFFFFF};
  const uint32_t cur[4] = {0xAAA001, 0xBBB002, 0xCCC001, 0xDDD004};
  Dbm_MergeBestCopy(cur, best, 4);
  EXPECT_EQ(best[0], 0xAAA001u);
  EXPECT_EQ(best[1], 0x222001u);
  EXPECT_EQ(best[2], 0xCCC001u);
  EXPECT_EQ(best[3], 0xDDD004u);
}

TEST(DbmCrc, ShortCopiesNeverPass) {
  // One codeword carries 12 data bits, too few to hold even the 16-bit CRC.
  uint32_t one = 0;
  EXPECT_EQ(Dbm_CheckCrc(&one, 1), 0);
  EXPECT_EQ(Dbm_CheckCrc(nullptr, 49), 0);
}

TEST_F(Dbm, LargestQueuedSegmentFitsTheTransmitQueue) {
  // The size fills the blocks exactly: 17638 bytes are 141104 bits, and with 16 CRC bits that
  // makes 240 x 588.
  std::vector<uint8_t> b = Bytes(147 * 120 - 2);  // 240 blocks
  EXPECT_EQ(Dbm_SendSegment(0, b.data(), int(b.size()), 0), 0);
  EXPECT_EQ(AleModem_TxQueueCount(), 1 + 8 * 240);
  // The first segment was never drained, so the queue is emptied here; otherwise the zero count
  // below could not show that the refused segment left nothing behind.
  AleModem_Init(nullptr);
  // 444 blocks would not fit: refused whole, nothing of it queued.
  std::vector<uint8_t> big = Bytes(147 * 222 - 2);
  EXPECT_EQ(Dbm_SendSegment(0, big.data(), int(big.size()), 0), -1);
  EXPECT_EQ(AleModem_TxQueueCount(), 0);
}
