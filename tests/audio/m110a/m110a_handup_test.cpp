// The receiver's hand-up of decided bits, fed bit by bit as the decoder would:
// which bytes go up, when, and where the message ends. Blocks of 64 bits; the
// unsettled tail of each block is given as the two paths would read it.
#include "audio/m110a/m110a_handup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kBlock = 64;
const char *kEom = "01001011011001011010010110110010";  // 4B 65 A5 B2

std::string Repeat(const std::string &s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// Settled bits pushed, then a block end with a tail of `tail` (the zero-path
// tail given separately, or the same).
struct Feed {
  M110AHandUp h;
  std::vector<int> bytes;
  Feed() { h.Reset(kBlock); }
  void Push(const std::string &bits) {
    for (char c : bits) h.Push(c == '1');
  }
  bool End(bool good, const std::string &tail = "", const std::string &zeroTail = "-") {
    const std::string z = zeroTail == "-" ? tail : zeroTail;
    std::vector<uint8_t> a(tail.begin(), tail.end()), b(z.begin(), z.end());
    for (auto &v : a) v = v == '1';
    for (auto &v : b) v = v == '1';
    const bool end = h.BlockEnd(good, a.data(), b.data(), static_cast<int>(a.size()));
    Take();
    return end;
  }
  void Lost() {
    h.LockLost();
    Take();
  }
  void Take() {
    for (int b = h.NextByte(); b >= 0; b = h.NextByte()) bytes.push_back(b);
  }
};

std::vector<int> Bytes(const std::string &bits) {
  std::vector<int> v;
  for (size_t i = 0; i + 8 <= bits.size(); i += 8) v.push_back(std::stoi(bits.substr(i, 8), nullptr, 2));
  return v;
}

}  // namespace

// Bits go up at a block's end, all but the last 31 (they may begin the pattern).
TEST(M110AHandUp, BytesGoUpAtTheBlocksEndBehindAPossiblePattern) {
  Feed f;
  const std::string a = Repeat("10110011", 8);  // 64 bits: the first block
  f.Push(a);
  EXPECT_TRUE(f.bytes.empty());  // nothing before the block is judged
  EXPECT_FALSE(f.End(true));
  EXPECT_EQ(f.bytes, Bytes(a.substr(0, 32)));  // 64 - 31 bits: four whole bytes
  f.Push(a);
  EXPECT_FALSE(f.End(true));
  EXPECT_EQ(f.bytes, Bytes((a + a).substr(0, 96)));
}

// The pattern followed by zeros to the end of the block that holds its 144th
// zero ends the message: the bytes before it go up, the part byte before it
// and everything after it does not.
TEST(M110AHandUp, ThePatternWithItsFlushEndsTheMessage) {
  Feed f;
  const std::string data = Repeat("1", 20);  // two bytes and 4 bits
  // 20 + 32 = 52; zeros to 52 + 144 = 196, in the block ending at 256.
  f.Push(data + kEom + Repeat("0", 256 - 52));
  EXPECT_TRUE(f.End(true));
  EXPECT_EQ(f.bytes, (std::vector<int>{0xFF, 0xFF}));
  f.Push(Repeat("1", 64));
  EXPECT_TRUE(f.End(true));
  EXPECT_EQ(f.bytes.size(), 2u);
}

// A flush decoded with a few wrong bits (a fade over the last block) is still
// the flush: up to one in sixteen; more is data.
TEST(M110AHandUp, AFlushWithAFewWrongBitsStillEnds) {
  for (int wrong : {9, 10}) {
    SCOPED_TRACE(wrong);
    // Pattern from 16 to 48, flush to 192 (block 3's end): 144 bits, 9 may be wrong.
    std::string flush = Repeat("0", 144);
    for (int k = 0; k < wrong; ++k) flush[static_cast<size_t>(5 + 15 * k)] = '1';
    Feed f;
    for (const std::string &b : {Repeat("1", 16) + kEom + flush.substr(0, 16), flush.substr(16, 64), flush.substr(80)}) {
      f.Push(b);
      if (f.End(true)) break;
    }
    if (wrong <= 9) {
      EXPECT_TRUE(f.End(true));
      EXPECT_EQ(f.bytes, (std::vector<int>{0xFF, 0xFF}));
    } else {
      EXPECT_FALSE(f.End(true));
      f.Lost();
      EXPECT_EQ(f.bytes.size(), 192u / 8);
    }
  }
}

// The same end decided with the block's unsettled tail: the flush's last bits
// read as zeros along the path into the all-zero state.
TEST(M110AHandUp, TheFlushMayEndInTheUnsettledTail) {
  Feed f;
  f.Push(Repeat("1", 16) + kEom + Repeat("0", 192 - 48 - 40));
  // Settled up to 152 of 192: the rest (40 bits) only as tails. The best path
  // reads a 1 in the last bit (a weak last symbol), the zero path zeros.
  EXPECT_TRUE(f.End(true, Repeat("0", 39) + "1", Repeat("0", 40)));
  EXPECT_EQ(f.bytes, (std::vector<int>{0xFF, 0xFF}));
}

// The pattern and data: at a block's end with data in the next block; with
// 144 zeros and then a one before the block holding them ends; with zeros in
// the tail but a one settled later. Every bit goes up.
TEST(M110AHandUp, ThePatternWithoutItsFlushIsData) {
  struct Case {
    const char *name;
    std::string bits;
  };
  const std::vector<Case> cases = {
      {"at a block's end", Repeat("1", 32) + kEom + Repeat("10", 32 + 64)},
      // The 144th zero opens a block: data fills the rest of it.
      {"144 zeros, then data in their block",
       Repeat("1", 17) + kEom + Repeat("0", 144) + Repeat("10", 31) + "1" + Repeat("1", 64)},
      {"twice in a row", kEom + std::string(kEom) + Repeat("1", 128 - 64) + Repeat("10", 64)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.bits.size() % kBlock, 0u);
    Feed f;
    for (size_t at = 0; at < c.bits.size(); at += kBlock) {
      f.Push(c.bits.substr(at, kBlock));
      EXPECT_FALSE(f.End(true));
    }
    f.Lost();
    EXPECT_EQ(f.bytes, Bytes(c.bits));
  }
}

// A block judged noise is held back: dropped when the signal is then lost
// (the last good block's unsettled tail goes up in its place), handed up when
// the next block is good again (a fade the receiver held through).
TEST(M110AHandUp, ABlockOfNoiseIsHeldThenDroppedOrKept) {
  const std::string a = Repeat("11001010", 8), b = Repeat("01110001", 8);
  {
    Feed f;
    f.Push(a.substr(0, 40));         // settled
    f.End(true, a.substr(40, 24));   // the rest of the block unsettled
    f.Push(a.substr(40, 24) + b.substr(0, 40));  // decided during a noise block
    // What the good block settled goes up now that bits after it rule out a
    // pattern; nothing decided in the noise block does.
    f.End(false, b.substr(40));
    EXPECT_EQ(f.bytes, Bytes(a.substr(0, 40)));
    f.Lost();
    EXPECT_EQ(f.bytes, Bytes(a));  // the first block whole, nothing of the noise
  }
  {
    Feed f;
    f.Push(a.substr(0, 40));
    f.End(true, a.substr(40, 24));
    f.Push(a.substr(40, 24) + b.substr(0, 40));
    f.End(false, b.substr(40));
    f.Push(b.substr(40) + a.substr(0, 40));
    f.End(true, a.substr(40, 24));
    f.Lost();
    EXPECT_EQ(f.bytes, Bytes(a + b + a));
  }
}

// A preamble followed by noise: nothing good, nothing up.
TEST(M110AHandUp, NothingGoodNothingUp) {
  Feed f;
  f.Push(Repeat("1", 64));
  f.End(false, Repeat("1", 20));
  f.Push(Repeat("1", 64));
  f.End(false, Repeat("1", 20));
  f.Lost();
  EXPECT_TRUE(f.bytes.empty());
}
