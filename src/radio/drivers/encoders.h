// The encodings radio families share: decimal digits, packed BCD in both
// pair orders, hexadecimal digits and the checksums. Every family builds its
// fields from these, so one set of tests covers them all.
#pragma once

#include <cstddef>
#include <cstdint>

// Decimal digit k of v: (v / 10^k) mod 10.
constexpr int DriverFrame_Digit(uint32_t v, int k) {
  for (int i = 0; i < k; ++i) v /= 10;
  return static_cast<int>(v % 10);
}

// True when v has no digit beyond the lowest n (v < 10^n).
constexpr bool DriverFrame_FitsDigits(uint32_t v, int n) {
  uint64_t limit = 1;
  for (int i = 0; i < n; ++i) limit *= 10;
  return v < limit;
}

// n ASCII decimal digits of v, most significant first, leading zeros.
constexpr uint8_t* DriverFrame_PutDecimal(uint8_t* out, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>('0' + DriverFrame_Digit(v, n - 1 - i));
  return out + n;
}

// The same, except that the first digit is v / 10^(n-1) without the modulo
// (fields whose families send the top digit unbounded). The caller keeps
// that digit below 10 where the field must stay decimal.
constexpr uint8_t* DriverFrame_PutDecimalOpenTop(uint8_t* out, uint32_t v, int n) {
  uint32_t top = v;
  for (int i = 1; i < n; ++i) top /= 10;
  out[0] = static_cast<uint8_t>('0' + top);
  return DriverFrame_PutDecimal(out + 1, v, n - 1);
}

// One packed BCD byte of the two lowest decimal digits of v (tens in the
// high nibble).
constexpr uint8_t DriverFrame_Bcd2(uint32_t v) {
  return static_cast<uint8_t>((DriverFrame_Digit(v, 1) << 4) | DriverFrame_Digit(v, 0));
}

// Packed BCD over nbytes, two digits per byte (high nibble the more
// significant); least significant pair first (CI-V).
constexpr uint8_t* DriverFrame_PutBcdLsbFirst(uint8_t* out, uint32_t v, int nbytes) {
  for (int i = 0; i < nbytes; ++i) {
    out[i] = static_cast<uint8_t>((DriverFrame_Digit(v, 2 * i + 1) << 4) | DriverFrame_Digit(v, 2 * i));
  }
  return out + nbytes;
}

// Packed BCD, most significant pair first (Yaesu 5-byte, T-BUS, SGC-2000).
constexpr uint8_t* DriverFrame_PutBcdMsbFirst(uint8_t* out, uint32_t v, int nbytes) {
  for (int i = 0; i < nbytes; ++i) {
    int pair = nbytes - 1 - i;
    out[i] = static_cast<uint8_t>((DriverFrame_Digit(v, 2 * pair + 1) << 4) | DriverFrame_Digit(v, 2 * pair));
  }
  return out + nbytes;
}

// Reads packed BCD back; -1 on a nibble above 9.
constexpr int64_t DriverFrame_GetBcdLsbFirst(const uint8_t* in, int nbytes) {
  int64_t v = 0;
  for (int i = nbytes - 1; i >= 0; --i) {
    int hi = in[i] >> 4, lo = in[i] & 0x0F;
    if (hi > 9 || lo > 9) return -1;
    v = v * 100 + hi * 10 + lo;
  }
  return v;
}

constexpr int64_t DriverFrame_GetBcdMsbFirst(const uint8_t* in, int nbytes) {
  int64_t v = 0;
  for (int i = 0; i < nbytes; ++i) {
    int hi = in[i] >> 4, lo = in[i] & 0x0F;
    if (hi > 9 || lo > 9) return -1;
    v = v * 100 + hi * 10 + lo;
  }
  return v;
}

// n upper-case hexadecimal digits of v, most significant first.
constexpr uint8_t* DriverFrame_PutHex(uint8_t* out, uint32_t v, int n) {
  constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(kHex[(v >> (4 * (n - 1 - i))) & 0x0F]);
  return out + n;
}

// Additive checksum: low 8 bits of the byte sum.
constexpr uint8_t DriverFrame_SumChecksum(const uint8_t* bytes, size_t n) {
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += bytes[i];
  return static_cast<uint8_t>(s & 0xFF);
}

// XOR checksum (NMEA-style sentences).
constexpr uint8_t DriverFrame_XorChecksum(const uint8_t* bytes, size_t n) {
  uint8_t x = 0;
  for (size_t i = 0; i < n; ++i) x ^= bytes[i];
  return x;
}

// CRC-16 with polynomial 0x1021 from 0, most significant bit first, no final
// xor (the XMODEM check: "123456789" gives 0x31C3), in the byte-wise split
// form the radios' own firmware documents.
constexpr uint16_t DriverFrame_Crc16Xmodem(const uint8_t* bytes, size_t n) {
  uint8_t hi = 0, lo = 0;
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = static_cast<uint8_t>(hi ^ bytes[i]);
    x = static_cast<uint8_t>(x ^ (x >> 4));
    hi = static_cast<uint8_t>(lo ^ (x << 4) ^ (x >> 3));
    lo = static_cast<uint8_t>((x << 5) ^ x);
  }
  return static_cast<uint16_t>(hi << 8 | lo);
}

// v in nbytes binary bytes, most significant first (the Ten-Tec 32-bit
// frequencies, 16-bit tuning words).
constexpr uint8_t* DriverFrame_PutBigEndian(uint8_t* out, uint32_t v, int nbytes) {
  for (int i = 0; i < nbytes; ++i) out[i] = static_cast<uint8_t>(v >> (8 * (nbytes - 1 - i)));
  return out + nbytes;
}

// One row of a sparse code table (mode code -> command character, ...).
template <class T>
struct DriverFrame_Code {
  int key;
  T value;
};

// The value listed for key, else the table's default.
template <class T, size_t N>
constexpr T DriverFrame_Lookup(const DriverFrame_Code<T> (&table)[N], int key, T fallback) {
  for (const DriverFrame_Code<T>& c : table)
    if (c.key == key) return c.value;
  return fallback;
}
