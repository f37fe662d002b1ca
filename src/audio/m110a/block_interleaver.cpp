/*
 * Two independent cursors walk one row-major matrix, one writing while the other reads; both wrap
 * round rather than stop at size.
 */
#include "audio/m110a/block_interleaver.h"

void BlockInterleaver::Setup(int r, int c, int inc, int colDec) {
  rows = r > 0 ? r : 1;
  cols = c > 0 ? c : 1;
  rowInc = inc % rows;
  // A step back becomes a forward one in 0..cols-1, even past cols: 18 columns, colDec 20 give 16.
  colStep = colDec == 0 ? 0 : ((cols - colDec) % cols + cols) % cols;
  size = rows * cols;
  cell.assign(size, 0.0f);
  Clear();
}

void BlockInterleaver::Clear() {
  count = 0;
  loadRow = loadCol = 0;
  fetchRow = fetchCol = fetchStart = 0;
  for (float &v : cell) v = 0.0f;
}

int BlockInterleaver::LoadIndexAdvance() {
  int at = loadRow * cols + loadCol;
  loadRow = (loadRow + rowInc) % rows;
  // The walk meets every row before row 0 returns only if rowInc and rows share no factor.
  if (loadRow == 0) loadCol = (loadCol + 1) % cols;
  return at;
}

int BlockInterleaver::FetchIndexAdvance() {
  int at = fetchRow * cols + fetchCol;
  fetchRow = (fetchRow + 1) % rows;
  fetchCol = (fetchCol + colStep) % cols;
  if (fetchRow == 0) {
    fetchStart = (fetchStart + 1) % cols;
    fetchCol = fetchStart;
  }
  return at;
}

void BlockInterleaver::Load(float v) {
  cell[LoadIndexAdvance()] = v;
  ++count;
}

float BlockInterleaver::Fetch() {
  --count;
  return cell[FetchIndexAdvance()];
}

void BlockInterleaver::LoadFetchWalk(float v) {
  cell[FetchIndexAdvance()] = v;
  ++count;
}

float BlockInterleaver::FetchLoadWalk() {
  --count;
  return cell[LoadIndexAdvance()];
}
