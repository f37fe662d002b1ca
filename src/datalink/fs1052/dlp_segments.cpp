// Held-byte tracking of one message (see dlp_segments.h).
#include "datalink/fs1052/dlp_segments.h"

#include <cstddef>

// Clips the new range to the bytes between done and size, merges it with the held pieces it
// touches, then moves done over the front piece once no gap is left.
bool DlpSegments::Track(int position, int length, int size, int &done) {
  long begin = position, end = static_cast<long>(position) + length;
  if (begin < 0) begin = 0;
  if (end > size) end = size;
  if (begin < done) begin = done;
  if (end <= begin) return true;  // nothing new
  // Pieces [first, last) touch or overlap the new range and merge into it.
  size_t first = 0;
  while (first < pieces_.size() && pieces_[first].end < begin) ++first;
  size_t last = first;
  while (last < pieces_.size() && pieces_[last].begin <= end) ++last;
  // A range starting at done passes even when the list is full, since the last loop absorbs it at
  // once.
  if (first == last && pieces_.size() >= static_cast<size_t>(kMaxPieces) && begin > done) return false;
  if (first < last) {
    if (pieces_[first].begin < begin) begin = pieces_[first].begin;
    if (pieces_[last - 1].end > end) end = pieces_[last - 1].end;
    pieces_.erase(pieces_.begin() + static_cast<long>(first), pieces_.begin() + static_cast<long>(last));
  }
  pieces_.insert(pieces_.begin() + static_cast<long>(first), Piece{static_cast<int>(begin), static_cast<int>(end)});
  // With done 100 and [200, 300) held, bytes 100 to 199 merge into [100, 300) and done becomes
  // 300.
  while (!pieces_.empty() && pieces_.front().begin <= done) {
    if (pieces_.front().end > done) done = pieces_.front().end;
    pieces_.erase(pieces_.begin());
  }
  return true;
}

long DlpSegments::HeldBeyond() const {
  long n = 0;
  // Pieces never overlap, so no byte counts twice.
  for (const Piece &p : pieces_) n += p.end - p.begin;
  return n;
}
