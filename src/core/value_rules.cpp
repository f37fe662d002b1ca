/*
 * Checks a text completely before writing the caller's output, so a refusal halfway through
 * changes nothing. Frequency, audio level and port share one digit parser, whose wide result goes
 * through the same range tests that serve ready-made numbers; addresses, hexadecimal bytes and
 * IPv4 texts are scanned by their own loops. No state is kept between calls.
 */
#include "core/value_rules.h"

#include <cstring>

#include "core/ale_chars.h"

namespace {

// A whole decimal number of at most maxDigits digits, nothing else.
bool TakeDecimal(const char *text, int maxDigits, long long *out) {
  if (text == nullptr || text[0] == '\0') return false;
  long long v = 0;
  int digits = 0;
  for (const char *p = text; *p != '\0'; ++p) {
    // Leading zeros count as digits too. Stopping at maxDigits before the multiplication keeps v
    // from overflowing: ten digits give at most 9999999999.
    if (*p < '0' || *p > '9' || ++digits > maxDigits) return false;
    v = v * 10 + (*p - '0');
  }
  *out = v;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

const char *Rule_Text(ValueRule rule) {
  switch (rule) {
    case RULE_ADDRESS: return "AN ADDRESS IS 1 TO 15 OF THE CHARACTERS A-Z 0-9 @ ?";
    case RULE_FREQUENCY: return "FREQUENCY IN HZ: A WHOLE NUMBER FROM 100000 TO 60000000";
    case RULE_AUDIO_LEVEL: return "AUDIO LEVEL IN PERCENT: A WHOLE NUMBER FROM 0 TO 100";
    case RULE_HEX_BYTE: return "A BYTE IS ONE OR TWO HEXADECIMAL DIGITS, 0 TO FF";
    case RULE_PORT: return "PORT: A WHOLE NUMBER FROM 1 TO 65535";
    case RULE_IPV4: return "IPV4 ADDRESS: FOUR NUMBERS FROM 0 TO 255 WITH DOTS BETWEEN, AS 127.0.0.1";
  }
  return "";
}

bool Rule_TakeAddress(const char *text, std::string *address) {
  if (text == nullptr) return false;
  const size_t n = std::strlen(text);
  if (n < 1 || n > static_cast<size_t>(kRuleAddressChars)) return false;
  for (size_t i = 0; i < n; ++i)
    if (!AleUtil_IsBasicChar(static_cast<unsigned char>(text[i]))) return false;
  address->assign(text, n);
  return true;
}

bool Rule_IsFrequency(long long hz) { return hz >= kRuleFrequencyMinHz && hz <= kRuleFrequencyMaxHz; }

bool Rule_TakeFrequency(const char *text, int *hz) {
  long long v = 0;
  // Ten digits can exceed an int, so the range is tested on the long long before the cast narrows
  // it.
  if (!TakeDecimal(text, 10, &v) || !Rule_IsFrequency(v)) return false;
  *hz = static_cast<int>(v);
  return true;
}

bool Rule_IsAudioLevel(long long percent) { return percent >= 0 && percent <= kRuleAudioLevelMax; }

bool Rule_TakeAudioLevel(const char *text, int *percent) {
  long long v = 0;
  if (!TakeDecimal(text, 10, &v) || !Rule_IsAudioLevel(v)) return false;
  *percent = static_cast<int>(v);
  return true;
}

bool Rule_TakeHexByte(const char *text, uint8_t *byte) {
  if (text == nullptr) return false;
  const size_t n = std::strlen(text);
  if (n < 1 || n > 2) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    const int d = HexDigit(text[i]);
    if (d < 0) return false;
    // The first digit ends up as the high one: "1F" gives 1, then 1 * 16 + 15 = 31.
    v = v * 16 + d;
  }
  *byte = static_cast<uint8_t>(v);
  return true;
}

bool Rule_IsPort(long long port) { return port >= kRulePortMin && port <= kRulePortMax; }

bool Rule_TakePort(const char *text, int *port) {
  long long v = 0;
  if (!TakeDecimal(text, 10, &v) || !Rule_IsPort(v)) return false;
  *port = static_cast<int>(v);
  return true;
}

bool Rule_TakeIpv4(const char *text, uint8_t bytes[4]) {
  if (text == nullptr) return false;
  // Collected here first, since a fault may only show at the fourth number.
  uint8_t got[4];
  const char *p = text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (*p != '.') return false;
      ++p;
    }
    int v = 0, digits = 0;
    while (*p >= '0' && *p <= '9') {
      if (++digits > 3) return false;
      v = v * 10 + (*p - '0');
      ++p;
    }
    // No digits means an empty number, as in "1..2.3". Leading zeros pass within three digits and
    // stay decimal: "010" is 10.
    if (digits == 0 || v > 255) return false;
    got[i] = static_cast<uint8_t>(v);
  }
  // Refuses anything after the fourth number, such as a fifth in "1.2.3.4.5".
  if (*p != '\0') return false;
  std::memcpy(bytes, got, 4);
  return true;
}
