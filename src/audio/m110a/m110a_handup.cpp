#include "audio/m110a/m110a_handup.h"

#include <algorithm>

#include "audio/m110a/m110a_tables.h"

namespace {
// The standard's flush after the pattern: at least this many zeros (they
// carry the decoder's path past it), then zeros to the block's end.
constexpr int kFlushBits = 144;
// At most one bit in this many of the flush may be decoded wrong.
constexpr int kFlushErrorShare = 4;
// Bits that may still begin a pattern whose last bits have not come.
constexpr int kPatternBits = 32;
}  // namespace

void M110AHandUp::Reset(int blockBits) {
  blockBits_ = blockBits > 0 ? blockBits : 1;
  bits_.clear();
  base_ = next_ = trusted_ = releasable_ = 0;
  window_ = trustedWindow_ = 0;
  candidates_.clear();
  ended_ = false;
  goodTail_.clear();
  zeroTail_.clear();
}

void M110AHandUp::Push(int bit) {
  if (ended_) return;
  bit &= 1;
  bits_.push_back(static_cast<uint8_t>(bit));
  window_ = (window_ << 1) | static_cast<uint32_t>(bit);
  if (Decided() >= kPatternBits && window_ == kM110AEom) candidates_.push_back(Decided());
}

// The end of the interleaver block that holds the flush's last required bit.
int64_t M110AHandUp::FlushEnd(int64_t e) const {
  return ((e + kFlushBits - 1) / blockBits_ + 1) * blockBits_;
}

int M110AHandUp::Judge(int64_t e) const {
  const int64_t end = FlushEnd(e), decided = Decided();
  // The flush as decoded, in two parts: its 144 bits and the zeros after
  // them to the block's end. A fade over the last block leaves wrong bits in
  // both (70 in 632 were seen on a fading path at 10 dB); data after the
  // pattern has every other bit a one, in either part.
  const int64_t split = e + kFlushBits;
  int64_t ones[2] = {0, 0};
  auto over = [&] {
    return ones[0] > kFlushBits / kFlushErrorShare || ones[1] > (end - split) / kFlushErrorShare;
  };
  for (int64_t i = e; i < std::min(end, decided); ++i) ones[i >= split] += Bit(i);
  if (over()) return 0;
  if (decided >= end) return 1;
  // The rest of it not settled yet: the path into the all-zero state (where a
  // flushed encoder ends) must read zeros to the block's end.
  if (decided + static_cast<int64_t>(zeroTail_.size()) < end) return -1;
  for (int64_t i = decided; i < end; ++i) ones[i >= split] += zeroTail_[static_cast<size_t>(i - decided)];
  return over() ? -1 : 1;
}

bool M110AHandUp::BlockEnd(bool good, const uint8_t *tailBest, const uint8_t *tailZero, int n) {
  if (ended_) return true;
  n = std::max(0, n);
  zeroTail_.assign(tailZero, tailZero + n);
  if (good) {
    trusted_ = Decided();
    trustedWindow_ = window_;
    goodTail_.assign(tailBest, tailBest + n);
  }
  for (size_t i = 0; i < candidates_.size();) {
    const int v = Judge(candidates_[i]);
    if (v == 0) {
      candidates_.erase(candidates_.begin() + static_cast<long>(i));
      continue;
    }
    if (v == 1) {
      // The flush decoded whole shows the decoder was right up to it: every
      // bit before the pattern goes up, whatever the block was judged.
      const int64_t start = candidates_[i] - kPatternBits;
      ended_ = true;
      candidates_.clear();
      trusted_ = releasable_ = start;
      return true;
    }
    ++i;
  }
  releasable_ = std::min(trusted_, Decided() - (kPatternBits - 1));
  if (!candidates_.empty()) releasable_ = std::min(releasable_, candidates_.front() - kPatternBits);
  releasable_ = std::max(releasable_, next_);
  return false;
}

void M110AHandUp::LockLost() {
  if (ended_) return;
  // Back to the last good block's end, then its unsettled bits as decoded there.
  bits_.resize(static_cast<size_t>(trusted_ - base_));
  window_ = trustedWindow_;
  while (!candidates_.empty() && candidates_.back() > trusted_) candidates_.pop_back();
  const std::vector<uint8_t> tail = goodTail_;
  for (uint8_t b : tail) Push(b);
  goodTail_.clear();
  zeroTail_.clear();
  // No flush will follow now: a pattern still waiting for one is data.
  candidates_.clear();
  trusted_ = releasable_ = Decided();
}

int M110AHandUp::NextByte() {
  if (next_ + 8 > releasable_) {
    Trim();
    return -1;
  }
  int v = 0;
  for (int k = 0; k < 8; ++k) v = (v << 1) | Bit(next_ + k);
  next_ += 8;
  return v;
}

void M110AHandUp::Trim() {
  // Bits that went up are no longer read (a pattern waiting starts at or after next_).
  const int64_t drop = next_ - base_;
  if (drop < 4096) return;
  bits_.erase(bits_.begin(), bits_.begin() + static_cast<long>(drop));
  base_ = next_;
}
