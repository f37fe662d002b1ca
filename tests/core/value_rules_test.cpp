/*
 * Checks the rules that turn typed text into an address, frequency, audio level, hex byte, port or
 * IPv4 address. Each table-driven test fills the output with a marker, calls the rule and compares
 * both the verdict and the output. A refused text must therefore leave the caller's value
 * untouched, and not merely return false.
 */
#include "core/value_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Shared by the tests of numeric rules; value is wide enough to compare with both int and uint8_t
// outputs.
struct TextCase {
  const char *text;
  bool taken;
  long long value;  // the value taken (numbers), unused otherwise
};

TEST(ValueRules, Addresses) {
  const struct {
    const char *text;
    const char *taken;  // null: refused
  } cases[] = {
      {"K1ABC", "K1ABC"},
      {"k1abc", nullptr},  // lower case is upper-cased where typed, never here
      {"@?@", "@?@"},
      {"A", "A"},
      {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},  // 15
      {"ABCDEFGHIJKLMNOP", nullptr},           // 16
      {"", nullptr},
      {"K1-AB", nullptr},
      {"k1-ab!", nullptr},
      {"K1 AB", nullptr},
      {"K1AB\x1b", nullptr},
  };
  for (const auto &c : cases) {
    // No case takes this text, so finding it afterwards proves that nothing was written.
    std::string out = "unchanged";
    EXPECT_EQ(Rule_TakeAddress(c.text, &out), c.taken != nullptr) << c.text;
    EXPECT_EQ(out, c.taken != nullptr ? c.taken : "unchanged") << c.text;
  }
  // Null text is refused before the output is used, as the output is null here too.
  EXPECT_FALSE(Rule_TakeAddress(nullptr, nullptr));
}

TEST(ValueRules, Frequencies) {
  // Both ends of the range, 100000 and 60000000, are taken and their outer neighbours refused.
  // 99999999999 does not fit in 32 bits, so it must be refused and not wrapped into some other
  // number.
  const TextCase cases[] = {
      {"100000", true, 100000}, {"60000000", true, 60000000}, {"7000000", true, 7000000},
      {"99999", false, 0},      {"60000001", false, 0},       {"0", false, 0},
      {"-7000000", false, 0},   {"7000000.5", false, 0},      {"7e6", false, 0},
      {"", false, 0},           {"99999999999", false, 0},    {" 7000000", false, 0},
  };
  for (const auto &c : cases) {
    int hz = -1;
    EXPECT_EQ(Rule_TakeFrequency(c.text, &hz), c.taken) << c.text;
    EXPECT_EQ(hz, c.taken ? c.value : -1) << c.text;
  }
  // The same limits for a value that is already a number, with no text to parse.
  EXPECT_TRUE(Rule_IsFrequency(100000));
  EXPECT_FALSE(Rule_IsFrequency(0));
  EXPECT_FALSE(Rule_IsFrequency(60000001));
}

TEST(ValueRules, AudioLevels) {
  const TextCase cases[] = {
      {"0", true, 0}, {"40", true, 40}, {"100", true, 100}, {"101", false, 0}, {"255", false, 0},
      {"-1", false, 0}, {"", false, 0}, {"5%", false, 0},
  };
  for (const auto &c : cases) {
    int v = -1;
    EXPECT_EQ(Rule_TakeAudioLevel(c.text, &v), c.taken) << c.text;
    EXPECT_EQ(v, c.taken ? c.value : -1) << c.text;
  }
  EXPECT_FALSE(Rule_IsAudioLevel(101));
  EXPECT_TRUE(Rule_IsAudioLevel(0));
}

TEST(ValueRules, HexBytes) {
  // One or two hex digits in either case. "100" would be 256, too large for a byte, and a "0x"
  // prefix is refused.
  const TextCase cases[] = {
      {"FE", true, 0xFE}, {"fe", true, 0xFE}, {"0", true, 0}, {"7", true, 7}, {"00", true, 0},
      {"ZZ", false, 0},   {"G", false, 0},    {"100", false, 0}, {"", false, 0}, {"0x1", false, 0},
      {"-1", false, 0},
  };
  for (const auto &c : cases) {
    // 0x55 is not the value of any case, so a stray write shows.
    uint8_t b = 0x55;
    EXPECT_EQ(Rule_TakeHexByte(c.text, &b), c.taken) << c.text;
    EXPECT_EQ(b, c.taken ? c.value : 0x55) << c.text;
  }
}

TEST(ValueRules, Ports) {
  // The last text is ten times the largest unsigned 64-bit number, so a parser has to notice
  // overflow well before the final digit.
  const TextCase cases[] = {
      {"1", true, 1},      {"4000", true, 4000}, {"65535", true, 65535}, {"0", false, 0},
      {"65536", false, 0}, {"99999", false, 0},  {"", false, 0},         {"-4000", false, 0},
      {"4000x", false, 0}, {"184467440737095516150", false, 0},
  };
  for (const auto &c : cases) {
    int port = -1;
    EXPECT_EQ(Rule_TakePort(c.text, &port), c.taken) << c.text;
    EXPECT_EQ(port, c.taken ? c.value : -1) << c.text;
  }
}

TEST(ValueRules, Ipv4Addresses) {
  const struct {
    const char *text;
    bool taken;
    uint8_t bytes[4];
  } cases[] = {
      {"127.0.0.1", true, {127, 0, 0, 1}},
      {"0.0.0.0", true, {0, 0, 0, 0}},
      {"192.168.1.255", true, {192, 168, 1, 255}},
      {"010.1.1.1", true, {10, 1, 1, 1}},  // decimal, never octal
      {"256.0.0.1", false, {}},
      {"1.2.3", false, {}},
      {"1.2.3.4.5", false, {}},
      {"1..3.4", false, {}},
      {"1.2.3.4 ", false, {}},
      {"16777343", false, {}},  // a raw number is no address
      {"0001.1.1.1", false, {}},
      {"", false, {}},
  };
  for (const auto &c : cases) {
    // Texts such as "1.2.3" begin with valid parts, so this also catches a rule that stores bytes
    // before the whole text has passed.
    uint8_t b[4] = {9, 9, 9, 9};
    EXPECT_EQ(Rule_TakeIpv4(c.text, b), c.taken) << c.text;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b[i], c.taken ? c.bytes[i] : 9) << c.text << " byte " << i;
  }
}

TEST(ValueRules, EveryRuleHasItsText) {
  // The list is written out by hand: a new rule is covered only once it is added here.
  for (ValueRule r : {RULE_ADDRESS, RULE_FREQUENCY, RULE_AUDIO_LEVEL, RULE_HEX_BYTE, RULE_PORT, RULE_IPV4})
    EXPECT_GT(std::string(Rule_Text(r)).size(), 10u) << r;
  EXPECT_EQ(std::string(Rule_Text(RULE_PORT)), "PORT: A WHOLE NUMBER FROM 1 TO 65535");
}

}  // namespace
