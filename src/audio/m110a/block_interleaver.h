// Block interleaver matrix shared by the transmitter (bits) and the receiver
// (soft values). Values go in along the "load" walk and come out along the
// "fetch" walk; the receiver runs the two walks the other way round.
#pragma once
#include <vector>

struct BlockInterleaver {
  int rows = 1, cols = 1;
  int rowInc = 1;   // load: row step, modulo rows
  int colStep = 0;  // fetch: column step, modulo cols (cols - decrement)
  int size = 1;
  int count = 0;
  std::vector<float> cell;
  int loadRow = 0, loadCol = 0;
  int fetchRow = 0, fetchCol = 0, fetchStart = 0;

  // colDec 0 gives the plain column-by-column order (no interleaving).
  void Setup(int r, int c, int inc, int colDec);
  void Clear();  // cursors home, count 0, cells zero

  void Load(float v);    // at the load walk
  float Fetch();         // at the fetch walk
  void LoadFetchWalk(float v);  // receiver: values arrive in fetch order
  float FetchLoadWalk();        // receiver: taken back in load order

  bool Full() const { return count >= size; }
  bool Empty() const { return count <= 0; }

 private:
  int LoadIndexAdvance();
  int FetchIndexAdvance();
};
