/*
 * Holds the waveform's constants and the two generators built on them. Channel patterns and
 * preamble scrambling count in eighths of a turn, so the two combine by addition modulo 8. The
 * convolutional encoder keeps its state in the caller's register, while the scrambling sequence is
 * filled in once and then handed out as a read-only table.
 */
#include "audio/m110a/m110a_tables.h"

const uint8_t kM110AChannelPattern[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {0, 4, 0, 4, 0, 4, 0, 4},
    {0, 0, 4, 4, 0, 0, 4, 4}, {0, 4, 4, 0, 0, 4, 4, 0},
    {0, 0, 0, 0, 4, 4, 4, 4}, {0, 4, 0, 4, 4, 0, 4, 0},
    {0, 0, 4, 4, 4, 4, 0, 0}, {0, 4, 4, 0, 4, 0, 0, 4},
};

const uint8_t kM110APreambleScramble[32] = {
    7, 4, 3, 0, 5, 1, 5, 0, 2, 2, 1, 1, 5, 7, 4, 3,
    5, 0, 2, 6, 2, 1, 6, 2, 0, 0, 5, 0, 5, 2, 6, 6};

const uint8_t kM110APreambleFixed[9] = {0, 1, 3, 0, 1, 3, 1, 2, 0};

// Symbols next to each other in phase differ in one bit, so a slip of one step costs one bit:
// values 2 (010) and 6 (110) give symbols 3 and 4.
const uint8_t kM110AGray8[8] = {0, 1, 3, 2, 7, 6, 4, 5};
const uint8_t kM110AGray4[4] = {0, 2, 6, 4};
const uint8_t kM110A75Dibit[4] = {0, 1, 3, 2};

static constexpr float kTxHalf[22] = {
    0.000231f,  -0.001096f, -0.001351f, 0.000415f,  0.002789f,  0.002116f,
    -0.002804f, -0.006467f, -0.001656f, 0.008970f,  0.011270f,  -0.003293f,
    -0.020492f, -0.014325f, 0.017692f,  0.038792f,  0.009702f,  -0.053173f,
    -0.071168f, 0.024086f,  0.205839f,  0.353253f};

// The pulse is even-length and symmetric, so the stored half is mirrored: taps 21 and 22 both read
// kTxHalf[21], and tap 43 reads kTxHalf[0].
#define M110A_SYM44(n) (n < 22 ? kTxHalf[n] : kTxHalf[43 - n])
const float kM110ATxFilter[44] = {
    M110A_SYM44(0),  M110A_SYM44(1),  M110A_SYM44(2),  M110A_SYM44(3),
    M110A_SYM44(4),  M110A_SYM44(5),  M110A_SYM44(6),  M110A_SYM44(7),
    M110A_SYM44(8),  M110A_SYM44(9),  M110A_SYM44(10), M110A_SYM44(11),
    M110A_SYM44(12), M110A_SYM44(13), M110A_SYM44(14), M110A_SYM44(15),
    M110A_SYM44(16), M110A_SYM44(17), M110A_SYM44(18), M110A_SYM44(19),
    M110A_SYM44(20), M110A_SYM44(21), M110A_SYM44(22), M110A_SYM44(23),
    M110A_SYM44(24), M110A_SYM44(25), M110A_SYM44(26), M110A_SYM44(27),
    M110A_SYM44(28), M110A_SYM44(29), M110A_SYM44(30), M110A_SYM44(31),
    M110A_SYM44(32), M110A_SYM44(33), M110A_SYM44(34), M110A_SYM44(35),
    M110A_SYM44(36), M110A_SYM44(37), M110A_SYM44(38), M110A_SYM44(39),
    M110A_SYM44(40), M110A_SYM44(41), M110A_SYM44(42), M110A_SYM44(43)};
#undef M110A_SYM44

const float kM110ARxFilter[19] = {
    0.001572f,  0.004287f,  0.004740f, -0.006294f, -0.028729f,
    -0.034880f, 0.015939f,  0.131216f, 0.257323f,  0.312500f,
    0.257323f,  0.131216f,  0.015939f, -0.034880f, -0.028729f,
    -0.006294f, 0.004740f,  0.004287f, 0.001572f};

// The last six bits stay in reg between calls, so bits must come in order. From reg 0, a 1 gives
// 0x40 and the pair 1, 1; a 0 after it gives 0x20 and 0, 1.
void M110A_ConvEncode(int &reg, int bit, int out[2]) {
  reg = (reg >> 1) | ((bit & 1) << 6);
  out[0] = ((reg >> 0) ^ (reg >> 1) ^ (reg >> 3) ^ (reg >> 4) ^ (reg >> 6)) & 1;
  out[1] = ((reg >> 0) ^ (reg >> 3) ^ (reg >> 4) ^ (reg >> 5) ^ (reg >> 6)) & 1;
}

const uint8_t *M110A_DataScrambler() {
  static uint8_t seq[160];
  static bool built = [] {
    // Galois form of x^12 + x^6 + x^4 + x + 1; bit i of reg is stage s_i.
    unsigned reg = 0xBAD;
    for (int n = 0; n < 160; ++n) {
      for (int s = 0; s < 8; ++s) {
        unsigned f = (reg >> 11) & 1u;
        reg = (reg << 1) & 0xFFFu;
        if (f) reg ^= 0x001u | 0x002u | 0x010u | 0x040u;
      }
      // Read after the eight shifts, so the loaded value itself gives no tribit: the first eight
      // leave 0x948, and seq[0] is 0.
      seq[n] = static_cast<uint8_t>(reg & 7u);
    }
    return true;
  }();
  (void)built;
  return seq;
}
