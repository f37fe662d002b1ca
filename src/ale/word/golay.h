// Extended Golay (24,12) code used for both 12-bit halves of every ALE word
// and for the DBM blocks. The parity is systematic: codeword = data << 12 | parity.
#pragma once
#include <cstdint>

// 12-bit parity of a 12-bit value (bits above 11 are ignored).
int Golay_Encode(int data);

// Corrects a received half. `data` and `check` are taken to 12 bits.
// `*corrected` receives the corrected data, `*errors` the weight of the
// error pattern (0..3), or 4 when the pattern is uncorrectable (the data is
// then still written, corrected by the lightest pattern with the smallest
// data part).
void Golay_Decode(int data, int check, int *corrected, uint8_t *errors);

// Table access for tests: entry s = data error pattern (bits 0-11) and the
// error weight (bits 12-15) for syndrome s.
uint32_t Golay_SyndromeEntry(int syndrome);
