/*
 * Classifies the characters of 24-bit ALE words, checks and measures addresses, and formats link
 * quality figures. A word holds a 3-bit preamble above three 7-bit characters, and the word tests
 * unpack these and pass each character through one class function. The two text formatters each
 * keep their own static buffer, so a BER text and an LQA text can be used together.
 */
#include "core/ale_chars.h"

#include <cctype>
#include <cstring>

#include "core/db/db.h"

namespace {
char berBuffer[3];
char lqaBuffer[3];

int Char1(uint32_t w) { return static_cast<int>((w >> 14) & 0x7F); }
int Char2(uint32_t w) { return static_cast<int>((w >> 7) & 0x7F); }
int Char3(uint32_t w) { return static_cast<int>(w & 0x7F); }
int Preamble(uint32_t w) { return static_cast<int>((w >> 21) & 0x7); }

constexpr int kPreData = 0;
constexpr int kPreCmd = 6;
constexpr int kPreRep = 7;

int IsBasicWord(uint32_t w) {
  return AleUtil_IsBasicChar(Char1(w)) && AleUtil_IsBasicChar(Char2(w)) && AleUtil_IsBasicChar(Char3(w));
}

// Only the last two digits are kept and a zero tens digit becomes a blank: 7 gives " 7", 30 gives
// "30", 107 gives " 7".
void TwoDigits(char *buf, int code) {
  const int tens = (code / 10) % 10;
  buf[0] = tens == 0 ? ' ' : static_cast<char>('0' + tens);
  buf[1] = static_cast<char>('0' + code % 10);
  buf[2] = '\0';
}
}  // namespace

// Lower-case letters fall in class 0, so text must be in upper case before it is tested.
int AleUtil_CharClass(int c) {
  if (c < 0 || c > 127) return 0;
  if ((c >= 48 && c <= 57) || (c >= 63 && c <= 90)) return 2;
  if ((c >= 32 && c <= 47) || (c >= 58 && c <= 62) || (c >= 91 && c <= 95)) return 1;
  return 0;
}

int AleUtil_IsBasicChar(int c) { return AleUtil_CharClass(c) == 2; }
int AleUtil_IsExtendedChar(int c) { return AleUtil_CharClass(c) != 0; }
int AleUtil_IsZeroChar(int c) { return (c & 0xFF) == 0; }

int AleUtil_IsTextWord(uint32_t w) {
  const int p = Preamble(w);
  if (p != kPreData && p != kPreCmd && p != kPreRep) return 0;
  return AleUtil_IsExtendedChar(Char1(w)) && AleUtil_IsExtendedChar(Char2(w)) &&
         AleUtil_IsExtendedChar(Char3(w));
}

// The first character, 120 to 123, lies outside the 64-character subset, so a CRC word can never
// pass as a text word.
int AleUtil_IsCrcWord(uint32_t w) {
  const int c = Char1(w);
  return Preamble(w) == kPreCmd && c >= 120 && c <= 123;
}

int AleUtil_IsBasicWord(uint32_t w) { return IsBasicWord(w); }

int AleUtil_AddressValid(const char *text) {
  if (text == nullptr) return 0;
  const size_t n = std::strlen(text);
  if (n < 1 || n > 15) return 0;
  for (size_t i = 0; i < n; ++i) {
    if (!AleUtil_IsBasicChar(static_cast<unsigned char>(text[i]))) return 0;
  }
  return 1;
}

// Rounds up to whole words of three characters: 3 characters give 1, 4 give 2, 15 give 5, and an
// empty text 0.
int AleUtil_WordsForAddress(const char *text) {
  if (text == nullptr) return 0;
  return static_cast<int>((std::strlen(text) + 2) / 3);
}

// Two empty texts do not count as equal, and case matters.
int AleUtil_AddressEquals(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return 0;
  const size_t n = std::strlen(a);
  return n != 0 && n == std::strlen(b) && std::memcmp(a, b, n) == 0;
}

// An empty text fails the first-character test, while a leading '?' passes it and counts as a
// wildcard.
int AleUtil_HasWildcard(const char *text) {
  if (text == nullptr || text[0] == '@') return 0;
  if (!AleUtil_IsBasicChar(static_cast<unsigned char>(text[0]))) return 0;
  return std::strchr(text, '?') != nullptr;
}

// A 3-character called address and a 5-character caller give 6 * 1 + 3 * 2 = 12, so 20 with the
// flag set and 17 without.
int AleUtil_CallLength(const char *called, const char *caller, int flag) {
  const int base = 6 * AleUtil_WordsForAddress(called) + 3 * AleUtil_WordsForAddress(caller);
  // Eight words of overhead; three fewer when the flag is 0.
  return base + 8 - (flag == 0 ? 3 : 0);
}

void AleUtil_ToUpper(char *text) {
  if (text == nullptr) return;
  // The cast keeps bytes above 127 from reaching toupper as negative values, for which it is
  // undefined.
  for (; *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}

const char *AleUtil_BerText(int ber) {
  // 49 and 50 are marks rather than figures, shown as '-' and 'F'; a negative value prints as 0.
  if (ber == 49) {
    berBuffer[0] = ' ';
    berBuffer[1] = '-';
    berBuffer[2] = '\0';
  } else if (ber == 50) {
    berBuffer[0] = ' ';
    berBuffer[1] = 'F';
    berBuffer[2] = '\0';
  } else {
    TwoDigits(berBuffer, ber < 0 ? 0 : ber);
  }
  return berBuffer;
}

const char *AleUtil_LqaValueText(int lqa) {
  if (lqa == 49) {
    lqaBuffer[0] = ' ';
    lqaBuffer[1] = '-';
    lqaBuffer[2] = '\0';
  } else {
    TwoDigits(lqaBuffer, lqa < 0 ? 0 : lqa);
  }
  return lqaBuffer;
}

// The fraction is dropped, not rounded: 17.9 gives 17.
int AleUtil_ClampSinad(double snr) {
  if (snr <= 0.0) return 0;
  if (snr >= 30.0) return 30;
  return static_cast<int>(snr);
}

// Fewer errors give a higher figure: 0 gives 30, 12 gives 18, and 30 or more give 0.
int AleUtil_BerFromErrors(int count) { return count < 30 ? 30 - count : 0; }

void AleUtil_NoOperation(void *) {}
