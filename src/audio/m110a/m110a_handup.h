// The receiver's decoded bits on their way up as bytes. A block's bits go up
// only once the block has been judged signal (after a signal that just stops,
// the noise decoded after it never reaches the data link); the end-of-message
// pattern ends the message only with the standard's flush behind it (zeros to
// the end of the interleaver block holding its 144th bit, up to one in four of
// them decoded wrong, in the 144 and in the rest alike), so the same four
// bytes inside data are data. Bits are counted from the message's first data
// bit; bytes start on multiples of 8 from there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class M110AHandUp {
 public:
  // A fresh message of blocks of blockBits data bits each.
  void Reset(int blockBits);
  // The next decided bit (the decoder's settled decision, or a symbol's bit
  // where nothing is decoded).
  void Push(int bit);
  // The end of an interleaver block: good when it was judged signal. tail:
  // the bits decoded but not yet settled (those after the last Push, up to the
  // block's end), along the decoder's best path and along the path into the
  // all-zero state. True when the message ended at its pattern: nothing from
  // the pattern on goes up.
  bool BlockEnd(bool good, const uint8_t *tailBest, const uint8_t *tailZero, int tailLength);
  // The signal is lost: what the last good block decoded goes up (its
  // unsettled tail as the best path had it), the bits of blocks judged lost
  // after it are dropped. A pattern not yet followed by its flush is data.
  void LockLost();
  // The next byte ready to go up, or -1.
  int NextByte();

  int64_t Decided() const { return base_ + static_cast<int64_t>(bits_.size()); }

 private:
  int Bit(int64_t at) const { return bits_[static_cast<size_t>(at - base_)]; }
  int64_t FlushEnd(int64_t patternEnd) const;
  // 1: the pattern ending at e is the end; 0: data; -1: not known yet.
  int Judge(int64_t e) const;
  void Trim();

  int blockBits_ = 1;
  std::vector<uint8_t> bits_;  // decided bits from base_ on, not yet gone up
  int64_t base_ = 0;
  int64_t next_ = 0;       // first bit of the next byte to go up
  int64_t trusted_ = 0;    // bits below this came in blocks judged signal
  int64_t releasable_ = 0;  // bits below this may go up
  uint32_t window_ = 0;    // the last 32 bits pushed
  uint32_t trustedWindow_ = 0;  // ... as it was at trusted_
  std::vector<int64_t> candidates_;  // ends of patterns not yet judged
  bool ended_ = false;
  // The last good block's unsettled tail (from trusted_ on), and the current
  // block's along the all-zero path (from Decided() on).
  std::vector<uint8_t> goodTail_, zeroTail_;
};
