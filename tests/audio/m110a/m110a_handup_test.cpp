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

// A flush decoded with wrong bits (a fade over the last block) is still the
// flush: up to one in four in its 144 bits and in the rest to the block's
// end alike; more in either is data.
TEST(M110AHandUp, AFlushWithWrongBitsStillEnds) {
  struct Case {
    int inFlush, inRest;
    bool ends;
  };
  // Pattern from 40 to 72, flush to 216, the rest to 256 (40 bits, 10 may be wrong).
  for (const Case c : {Case{36, 10, true}, Case{37, 0, false}, Case{0, 11, false}, Case{20, 5, true}}) {
    SCOPED_TRACE(std::to_string(c.inFlush) + " + " + std::to_string(c.inRest));
    std::string flush = Repeat("0", 144), rest = Repeat("0", 40);
    for (int k = 0; k < c.inFlush; ++k) flush.at(static_cast<size_t>(3 * k + 1)) = '1';
    for (int k = 0; k < c.inRest; ++k) rest.at(static_cast<size_t>(3 * k + 2)) = '1';
    const std::string bits = Repeat("1", 40) + kEom + flush + rest;
    Feed f;
    bool ended = false;
    for (size_t at = 0; at < bits.size() && !ended; at += kBlock) {
      f.Push(bits.substr(at, kBlock));
      ended = f.End(true);
    }
    EXPECT_EQ(ended, c.ends);
    if (!ended) f.Lost();
    EXPECT_EQ(f.bytes, c.ends ? Bytes(Repeat("1", 40)) : Bytes(bits));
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
