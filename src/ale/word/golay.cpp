#include "ale/word/golay.h"


namespace {

constexpr int kParityRows[12] = {
    0x5C7, 0xB8D, 0x2DE, 0x5BC, 0xB78, 0x337,  // data bits 0..5
    0x66D, 0xCD9, 0xC76, 0xD2B, 0xF92, 0xAE3,  // data bits 6..11
};

constexpr int ParityOf(int d) {
  int p = 0;
  for (int i = 0; i < 12; ++i)
    if (d & (1 << i)) p ^= kParityRows[i];
  return p;
}

struct GolayTables {
  uint16_t parity[4096];
  uint16_t syndrome[4096];  // data error bits 0-11, weight in bits 12-15
  bool filled[4096];

  GolayTables() {
    for (int d = 0; d < 4096; ++d) {
      parity[d] = uint16_t(ParityOf(d));
      filled[d] = false;
    }
    // Patterns are visited by rising weight, so the first one stored for a
    // syndrome is the lightest; among weight-4 ties the smallest data part wins.
    Visit(0, 0, 0, 0);
    for (int w = 1; w <= 4; ++w) Visit(w, 0, 0, 0);
  }

  void Store(uint32_t e, int weight) {
    int ed = int(e >> 12) & 0xFFF;
    int ep = int(e) & 0xFFF;
    int s = parity[ed] ^ ep;
    if (!filled[s]) {
      filled[s] = true;
      syndrome[s] = uint16_t(ed | (weight << 12));
    } else if ((syndrome[s] >> 12) == weight && ed < (syndrome[s] & 0xFFF)) {
      syndrome[s] = uint16_t(ed | (weight << 12));
    }
  }

  // All 24-bit patterns of exactly `left` more bits chosen from bit `from` up.
  void Visit(int left, int from, uint32_t e, int weight) {
    if (left == 0) {
      Store(e, weight);
      return;
    }
    for (int b = from; b <= 24 - left; ++b) Visit(left - 1, b + 1, e | (1u << b), weight + 1);
  }
};

const GolayTables &Tables() {
  static const GolayTables t;
  return t;
}

}  // namespace

int Golay_Encode(int data) { return Tables().parity[data & 0xFFF]; }

void Golay_Decode(int data, int check, int *corrected, uint8_t *errors) {
  const GolayTables &t = Tables();
  data &= 0xFFF;
  int s = (check ^ t.parity[data]) & 0xFFF;
  uint16_t e = t.syndrome[s];
  if (corrected) *corrected = data ^ (e & 0xFFF);
  if (errors) *errors = uint8_t((e >> 12) & 0xF);
}

uint32_t Golay_SyndromeEntry(int syndrome) { return Tables().syndrome[syndrome & 0xFFF]; }
