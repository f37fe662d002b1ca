// Fixed tables of the serial-tone waveform and of this modem's filters.
#pragma once
#include <cstdint>

// 8-symbol channel patterns (tribit 0..7), each sent four times; only the
// symbols 0 and 4 occur. Rows 0..3 are also the 75 bps normal set, rows
// 4..7 the exceptional set.
extern const uint8_t kM110AChannelPattern[8][8];
// Added modulo 8 to every 32-symbol channel pattern of the preamble.
extern const uint8_t kM110APreambleScramble[32];
// Fixed channel symbols at the head of every preamble frame.
extern const uint8_t kM110APreambleFixed[9];
// Tribit value (b1 b2 b3, b1 most significant) -> symbol, 3 bits a symbol.
extern const uint8_t kM110AGray8[8];
// Dibit value (b1 b2) -> symbol, 2 bits a symbol.
extern const uint8_t kM110AGray4[4];
// 75 bps: dibit value -> pattern number.
extern const uint8_t kM110A75Dibit[4];
// Transmit shaping (44 taps, 4 phases) and receive filter (19 taps).
extern const float kM110ATxFilter[44];
extern const float kM110ARxFilter[19];

// End-of-message pattern, sent most significant bit first after the last data bit.
constexpr uint32_t kM110AEom = 0x4B65A5B2u;

// The 160 tribits of the data scrambling sequence, from the 12-stage
// register loaded with 101110101101 and stepped 8 times a tribit.
const uint8_t *M110A_DataScrambler();

// Rate 1/2, K = 7 code (generators 133 and 171 octal): the new bit enters bit
// 6 of the 7-bit register, which shifts down; out[0] is T1, out[1] T2.
void M110A_ConvEncode(int &reg, int bit, int out[2]);
