// Which bytes of one message are held: the contiguous prefix is the owner's
// done position; pieces beyond it wait here until the gap before them fills.
// Duplicates and overlaps merge, so a piece resent any number of times costs
// nothing.
#pragma once
#include <vector>

class DlpSegments {
 public:
  static constexpr int kMaxPieces = 255;

  void Clear() { pieces_.clear(); }
  // Adds [position, position + length) clipped to [0, size) and advances
  // done over every piece that now touches it. False, with nothing changed,
  // when the range would need one piece more than kMaxPieces.
  bool Track(int position, int length, int size, int &done);
  int Pieces() const { return static_cast<int>(pieces_.size()); }
  // Bytes held beyond done.
  long HeldBeyond() const;

 private:
  struct Piece {
    int begin, end;
  };
  std::vector<Piece> pieces_;  // sorted, disjoint, not touching
};
