/*
 * Enciphers and deciphers byte buffers in place with three-key DES in 8-bit feedback, and offers
 * the single-block operations by themselves. The constant tables drive Permute, and the S-boxes
 * and P are merged into kSp at compile time, so a round is eight lookups. For a buffer, Prepare
 * expands the three keys and adjusts the state, Step spends one triple encryption on each byte,
 * and Des_Wipe clears the state. Des_CfbReset has to follow Des_SetKey, which would otherwise
 * write back the bit it clears.
 */
#include "datalink/transfer_cipher.h"

#include <array>
#include <cstring>

namespace {

// Tables as published: entries are 1-based bit positions, bit 1 the most
// significant.
constexpr uint8_t kIp[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7,
};
// The inverse of kIp: kIp brings bit 58 to place 1, and entry 58 here is 1, which takes it back.
constexpr uint8_t kFp[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25,
};
// Read only by the EIsWindows check; Feistel gets the same bits by rotating.
constexpr uint8_t kE[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,
};
constexpr uint8_t kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};
// The first 28 entries form half C, the last 28 half D. Multiples of 8 do not occur, which is how
// the parity bits drop out.
constexpr uint8_t kPc1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};
// Entries up to 28 pick from C and the later ones from D, so the first 24 round key bits come from
// C alone.
constexpr uint8_t kPc2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};
// The shifts add up to 28, the width of a half, so after round 16 both halves are back where they
// began.
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// S-boxes: row from the outer two input bits, column from the inner four.
constexpr uint8_t kS[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}},
};

// Picks the bits named by the table out of an inBits-wide value.
template <size_t N>
constexpr uint64_t Permute(uint64_t in, int inBits, const uint8_t (&table)[N]) {
  uint64_t out = 0;
  // Bit 1 of an inBits-wide value sits at shift inBits - 1, so entry 58 of a 64-bit table reads
  // shift 6. The first entry ends up as the top bit of an N-bit result.
  for (size_t i = 0; i < N; ++i) out = (out << 1) | ((in >> (inBits - table[i])) & 1u);
  return out;
}

// Each six-bit group of E is a window of R that starts one bit before its
// four-bit slice, which lets the round take the groups by rotation.
constexpr bool EIsWindows() {
  // The + 31 steps back one bit modulo 32: group 0 starts at bit 32, and group 7 ends at (28 + 5 +
  // 31) % 32 + 1 = 1.
  for (int g = 0; g < 8; ++g)
    for (int j = 0; j < 6; ++j)
      if (kE[6 * g + j] != (4 * g + j + 31) % 32 + 1) return false;
  return true;
}
static_assert(EIsWindows());

// S-box i followed by P, for each six-bit input.
constexpr std::array<std::array<uint32_t, 64>, 8> MakeSp() {
  std::array<std::array<uint32_t, 64>, 8> sp{};
  for (int i = 0; i < 8; ++i) {
    for (int x = 0; x < 64; ++x) {
      // For x = 37 (100101) the outer bits give row 3 and the inner ones column 2, which in the
      // first box holds 8.
      const int row = ((x >> 4) & 2) | (x & 1);
      const int col = (x >> 1) & 0xF;
      // Puts the four bits in the box's own slice before P. P only moves bits, so permuting each
      // slice alone and ORing the results equals permuting the whole word.
      const uint64_t s = static_cast<uint64_t>(kS[i][row][col]) << (28 - 4 * i);
      sp[i][x] = static_cast<uint32_t>(Permute(s, 32, kP));
    }
  }
  return sp;
}
constexpr auto kSp = MakeSp();

// Shifting a 32-bit value by 32 is undefined, hence the separate case for 0.
uint32_t Rotl(uint32_t v, int n) { return n == 0 ? v : (v << n) | (v >> (32 - n)); }

uint32_t Feistel(uint32_t r, uint64_t k) {
  uint32_t out = 0;
  for (int g = 0; g < 8; ++g) {
    // Group 0 rotates by 31, which brings bit 32 to the top followed by bits 1 to 5; the shift by
    // 26 keeps those six.
    const uint32_t window = Rotl(r, (4 * g + 31) % 32) >> 26;
    // The key's groups are taken from the top, shift 42 for g = 0 down to 0 for g = 7, and the
    // mask drops the higher groups.
    out |= kSp[g][(window ^ static_cast<uint32_t>(k >> (42 - 6 * g))) & 0x3F];
  }
  return out;
}

uint64_t Load(const uint8_t b[8]) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | b[i];
  return v;
}
void Store(uint64_t v, uint8_t b[8]) {
  for (int i = 7; i >= 0; --i, v >>= 8) b[i] = static_cast<uint8_t>(v);
}

// Deciphering is the same sixteen rounds with the round keys taken from last to first.
uint64_t Crypt(uint64_t block, const DesSchedule *s, bool decrypt) {
  const uint64_t ip = Permute(block, 64, kIp);
  uint32_t l = static_cast<uint32_t>(ip >> 32);
  uint32_t r = static_cast<uint32_t>(ip);
  for (int round = 0; round < 16; ++round) {
    const uint32_t next = l ^ Feistel(r, s->roundKey[decrypt ? 15 - round : round]);
    l = r;
    r = next;
  }
  // The halves go out swapped, undoing the exchange of the last round; without this the reversed
  // key order would not invert the cipher.
  return Permute((static_cast<uint64_t>(r) << 32) | l, 64, kFp);
}

uint64_t Ede(uint64_t block, const Des3Cfb8State *state) {
  return Crypt(Crypt(Crypt(block, &state->key[0], false), &state->key[1], true), &state->key[2], false);
}

// The register after a byte: its newest byte moves into bytes 1 to 7 and
// the ciphertext byte takes byte 0.
uint8_t Step(uint8_t in, uint8_t reg[8], const Des3Cfb8State *state, bool decrypt) {
  uint8_t o[8];
  // The keystream byte is made before the register takes the new byte, so it depends on earlier
  // ciphertext only. Both directions encrypt here.
  Store(Ede(Load(reg), state), o);
  const uint8_t out = static_cast<uint8_t>(in ^ o[0]);
  // Has to come before reg[0] is replaced. A register of A B B B B B B B with ciphertext byte C
  // becomes C A A A A A A A.
  std::memset(reg + 1, reg[0], 7);
  reg[0] = decrypt ? in : out;
  explicit_bzero(o, sizeof o);
  return out;
}

void Prepare(const uint8_t keys[24], Des3Cfb8State *state) {
  for (int k = 0; k < 3; ++k) Des_SetKey(keys + 8 * k, &state->key[k]);
  Des_CfbReset(state);
}

}  // namespace

void Des_SetKey(const uint8_t key[8], DesSchedule *schedule) {
  const uint64_t cd = Permute(Load(key), 64, kPc1);
  uint32_t c = static_cast<uint32_t>(cd >> 28) & 0x0FFFFFFF;
  uint32_t d = static_cast<uint32_t>(cd) & 0x0FFFFFFF;
  for (int round = 0; round < 16; ++round) {
    const int n = kShifts[round];
    // Rotates within 28 bits; the mask removes what the left shift pushes past the half. The
    // rotations accumulate from round to round.
    c = ((c << n) | (c >> (28 - n))) & 0x0FFFFFFF;
    d = ((d << n) | (d >> (28 - n))) & 0x0FFFFFFF;
    schedule->roundKey[round] = Permute((static_cast<uint64_t>(c) << 28) | d, 56, kPc2);
  }
  std::memset(schedule->encRegister, 0, sizeof schedule->encRegister);
  std::memset(schedule->decRegister, 0, sizeof schedule->decRegister);
}

void Des_CfbReset(Des3Cfb8State *state) {
  std::memset(state->key[0].encRegister + 1, 0, 7);
  // Bit 47 is the first bit of the 48-bit round key. Ede runs this schedule in reverse, so the
  // changed key is used in the last round of the middle pass.
  state->key[1].roundKey[0] &= ~(uint64_t{1} << 47);
}

void Des_CfbEncryptByte(uint8_t in, uint8_t *out, Des3Cfb8State *state) {
  *out = Step(in, state->key[0].encRegister, state, false);
}

void Des_CfbDecryptByte(uint8_t in, uint8_t *out, Des3Cfb8State *state) {
  *out = Step(in, state->key[0].decRegister, state, true);
}

void Des_Wipe(Des3Cfb8State *state) { explicit_bzero(state, sizeof *state); }

// The input is loaded whole before anything is stored, so in and out may be the same block.
void Des_EncryptBlock(const uint8_t in[8], uint8_t out[8], const DesSchedule *schedule) {
  Store(Crypt(Load(in), schedule, false), out);
}

void Des_DecryptBlock(const uint8_t in[8], uint8_t out[8], const DesSchedule *schedule) {
  Store(Crypt(Load(in), schedule, true), out);
}

void Des3_EncryptBlock(const uint8_t in[8], uint8_t out[8], const Des3Cfb8State *state) {
  Store(Ede(Load(in), state), out);
}

void TransferCipher_Encrypt(bool enabled, const uint8_t keys[24], uint8_t *bytes, size_t length) {
  if (!enabled) return;
  Des3Cfb8State state;
  Prepare(keys, &state);
  // Runs strictly from the first byte to the last, as each step needs the ciphertext of the ones
  // before. The input byte is passed by value, so its slot can take the result.
  for (size_t i = 0; i < length; ++i) Des_CfbEncryptByte(bytes[i], &bytes[i], &state);
  Des_Wipe(&state);
}

void TransferCipher_Decrypt(bool enabled, const uint8_t keys[24], uint8_t *bytes, size_t length) {
  if (!enabled) return;
  Des3Cfb8State state;
  Prepare(keys, &state);
  // A byte stays in the register for two steps, so one damaged ciphertext byte spoils its own
  // place and the next two, after which the text is right again.
  for (size_t i = 0; i < length; ++i) Des_CfbDecryptByte(bytes[i], &bytes[i], &state);
  Des_Wipe(&state);
}
