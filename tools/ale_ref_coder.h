// A second 2G ALE word coder, written from the published description of the
// standard's word (the extended Golay (24,12) code of the generator polynomial
// x^11 + x^9 + x^7 + x^6 + x^5 + x + 1, each half coded, the B half's check bits
// inverted, the halves interleaved bit by bit, a stuff bit, three copies, tribits
// on eight Gray-ordered tones 250 Hz apart from 750 Hz) and not from the station's
// own coder: it shares no code with src/, so traffic made with it tests the
// receiver against the standard rather than against itself. Header only.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace aleref {

enum Preamble { DATA = 0, THRU = 1, TO = 2, TWAS = 3, FROM = 4, TIS = 5, CMD = 6, REP = 7 };

constexpr int kWordBits = 147;     // 3 x (48 coded bits + the stuff bit)
constexpr int kWordSymbols = 49;   // tribits, 8 ms each
constexpr int kSymbolSamples = 384;  // at 48000 Hz

// x^11 + x^9 + x^7 + x^6 + x^5 + x + 1, bit k for x^k.
constexpr uint32_t kGenerator = (1u << 11) | (1u << 9) | (1u << 7) | (1u << 6) | (1u << 5) | (1u << 1) | 1u;

// The 12 check bits of data bit i (0..11) alone: the remainder of x^(i+11) by the
// generator (11 bits), then one overall parity bit that makes the codeword's weight
// even.
inline uint32_t ParityRow(int i) {
  uint32_t r = 1u << (i + 11);
  for (int k = i + 11; k >= 11; --k)
    if (r & (1u << k)) r ^= kGenerator << (k - 11);
  int weight = 1;  // the data bit itself
  for (int k = 0; k < 11; ++k) weight += (r >> k) & 1;
  return (r << 1) | uint32_t(weight & 1);
}

inline uint32_t Parity(uint32_t data12) {
  uint32_t p = 0;
  for (int i = 0; i < 12; ++i)
    if (data12 & (1u << i)) p ^= ParityRow(i);
  return p & 0xFFF;
}

// The 147 bits sent for a 24-bit word, first on air first.
inline void WordBits(uint32_t word, uint8_t bits[kWordBits]) {
  const uint32_t a = (word >> 12) & 0xFFF, b = word & 0xFFF;
  const uint32_t ca = (a << 12) | Parity(a);
  const uint32_t cb = (b << 12) | (Parity(b) ^ 0xFFF);
  uint8_t once[49];
  for (int k = 23, n = 0; k >= 0; --k) {
    once[n++] = uint8_t((ca >> k) & 1);
    once[n++] = uint8_t((cb >> k) & 1);
  }
  once[48] = 0;  // the stuff bit
  for (int c = 0; c < 3; ++c) std::memcpy(bits + 49 * c, once, 49);
}

// The 49 tribits of a word, the first bit of each the most significant.
inline void WordSymbols(uint32_t word, uint8_t sym[kWordSymbols]) {
  uint8_t bits[kWordBits];
  WordBits(word, bits);
  for (int j = 0; j < kWordSymbols; ++j) sym[j] = uint8_t(4 * bits[3 * j] + 2 * bits[3 * j + 1] + bits[3 * j + 2]);
}

// The tone of a tribit: the eight tones in frequency order carry 000, 001, 011, 010,
// 110, 111, 101, 100 (Gray order).
inline int ToneHz(int tribit) {
  static const int kOrder[8] = {0, 1, 3, 2, 6, 7, 5, 4};
  for (int k = 0; k < 8; ++k)
    if (kOrder[k] == (tribit & 7)) return 750 + 250 * k;
  return 0;
}

inline uint32_t Word(int preamble, int c1, int c2, int c3) {
  return (uint32_t(preamble & 7) << 21) | (uint32_t(c1 & 0x7F) << 14) | (uint32_t(c2 & 0x7F) << 7) | uint32_t(c3 & 0x7F);
}

// Three characters of text from position at, padded with pad.
inline uint32_t TextWord(int preamble, const std::string &s, size_t at, char pad) {
  int c[3];
  for (int k = 0; k < 3; ++k) c[k] = at + k < s.size() ? static_cast<unsigned char>(s[at + k]) : pad;
  return Word(preamble, c[0], c[1], c[2]);
}

// An address field: the first word with the field's preamble, the rest DATA, REP,
// DATA ..., the last padded with "@".
inline void AddressWords(int preamble, const std::string &address, std::vector<uint32_t> *out) {
  for (size_t at = 0, n = 0; at < address.size() || n == 0; at += 3, ++n)
    out->push_back(TextWord(n == 0 ? preamble : (n % 2 ? DATA : REP), address, at, '@'));
}

// An AMD: a CMD word with the first three characters, then DATA, REP ... of three
// more each, padded with blanks.
inline void AmdWords(const std::string &text, std::vector<uint32_t> *out) {
  for (size_t at = 0, n = 0; at < text.size(); at += 3, ++n)
    out->push_back(TextWord(n == 0 ? CMD : (n % 2 ? DATA : REP), text, at, ' '));
}

// The characters of an address as the standard allows them: A-Z, 0-9, "@" and "?".
inline bool BasicChar(int c) { return (c >= '0' && c <= '9') || (c >= '?' && c <= 'Z'); }

}  // namespace aleref
