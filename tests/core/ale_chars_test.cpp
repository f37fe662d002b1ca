/*
 * Pins down the character and address rules of the ALE helpers by calling them with literal inputs
 * on both sides of each limit. Character classes come first, since address validity and the
 * text-word check rest on the same sets; address length, comparison and wildcards follow, then the
 * link-quality texts and scores, and last the tests on packed 24-bit words. The tests share no
 * state, so they can run in any order.
 */
#include "core/ale_chars.h"

#include <gtest/gtest.h>

#include <string>

namespace {
TEST(AleChars, ClassesByCode) {
  const std::string basic = "0123456789?@ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string rest = " !\"#$%&'()*+,-./:;<=>[\\]^_";
  EXPECT_EQ(basic.size(), 38u);
  EXPECT_EQ(basic.size() + rest.size(), 64u);
  int basicCount = 0, restCount = 0;
  // The range runs past both ends of the 7-bit codes, so negative and large values are tried too.
  // Membership alone would miss a character left out; together with the counts of 38 and 26 it
  // fixes both sets.
  for (int c = -5; c < 300; ++c) {
    const int cls = AleUtil_CharClass(c);
    if (cls == 2) {
      ++basicCount;
      EXPECT_NE(basic.find(static_cast<char>(c)), std::string::npos) << c;
    } else if (cls == 1) {
      ++restCount;
      EXPECT_NE(rest.find(static_cast<char>(c)), std::string::npos) << c;
    }
  }
  EXPECT_EQ(basicCount, 38);
  EXPECT_EQ(restCount, 26);
  EXPECT_EQ(AleUtil_CharClass('a'), 0);
  EXPECT_EQ(AleUtil_CharClass('`'), 0);
  EXPECT_EQ(AleUtil_CharClass('~'), 0);
  EXPECT_EQ(AleUtil_CharClass(127), 0);
  EXPECT_EQ(AleUtil_CharClass(128 + 'A'), 0);
  EXPECT_TRUE(AleUtil_IsExtendedChar('A'));
  EXPECT_TRUE(AleUtil_IsExtendedChar(','));
  EXPECT_FALSE(AleUtil_IsBasicChar(','));
  // The low bits decide: 0x100 has a clear low byte and counts as zero, 0x101 does not.
  EXPECT_TRUE(AleUtil_IsZeroChar(0x100));
  EXPECT_FALSE(AleUtil_IsZeroChar(0x101));
}

TEST(AleChars, AddressValid) {
  // An address has 1 to 15 characters, all of the basic class, so a space or a lower-case letter
  // fails it while "@@@" passes.
  EXPECT_FALSE(AleUtil_AddressValid(""));
  EXPECT_FALSE(AleUtil_AddressValid("ABCDEFGHIJKLMNOP"));  // 16
  EXPECT_FALSE(AleUtil_AddressValid("ABc"));
  EXPECT_FALSE(AleUtil_AddressValid("AB C"));
  EXPECT_FALSE(AleUtil_AddressValid(nullptr));
  EXPECT_TRUE(AleUtil_AddressValid("@@@"));
  EXPECT_TRUE(AleUtil_AddressValid("ABCDEFGHIJ12345"));  // 15
}

TEST(AleChars, WordsAndCallLength) {
  EXPECT_EQ(AleUtil_WordsForAddress("A"), 1);
  EXPECT_EQ(AleUtil_WordsForAddress("ABC"), 1);
  EXPECT_EQ(AleUtil_WordsForAddress("ABCD"), 2);
  // At three characters to a word, both addresses take two words; a last argument of 1 instead of
  // 0 adds 3 here.
  EXPECT_EQ(AleUtil_CallLength("ABCDE", "WXYZ", 1), 26);
  EXPECT_EQ(AleUtil_CallLength("ABCDE", "WXYZ", 0), 23);
}

TEST(AleChars, AddressEqualsAndWildcards) {
  EXPECT_TRUE(AleUtil_AddressEquals("K1ABC", "K1ABC"));
  EXPECT_FALSE(AleUtil_AddressEquals("K1ABC", "K1AB"));
  // Two empty addresses do not match, so an unset address never equals another unset one.
  EXPECT_FALSE(AleUtil_AddressEquals("", ""));
  EXPECT_TRUE(AleUtil_HasWildcard("K?ABC"));
  // A question mark alone is not enough: it is not taken as a wildcard between two @ signs or
  // after a leading space.
  EXPECT_FALSE(AleUtil_HasWildcard("@?@"));
  EXPECT_FALSE(AleUtil_HasWildcard("K1ABC"));
  EXPECT_FALSE(AleUtil_HasWildcard(" ?"));
}

// A station whose address begins another's is not that station: each pair is
// tried both ways round, from one character to the longest address.
TEST(AleChars, AddressEqualsNeedsTheSameLengthInBothOrders) {
  const struct {
    const char *a, *b;
    bool equal;
  } cases[] = {
      {"K1AB", "K1ABC", false},
      {"K", "K1", false},
      {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMNO", false},
      {"K1ABC", "K1ABD", false},
      {"K1ABC", "X1ABC", false},
      {"", "K1", false},
      {"K", "K", true},
      {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO", true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(AleUtil_AddressEquals(c.a, c.b) != 0, c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(AleUtil_AddressEquals(c.b, c.a) != 0, c.equal) << c.b << " vs " << c.a;
  }
  EXPECT_FALSE(AleUtil_AddressEquals(nullptr, "K1"));
  EXPECT_FALSE(AleUtil_AddressEquals("K1", nullptr));
}

TEST(AleChars, ToUpper) {
  char text[] = "k1abc-x";
  AleUtil_ToUpper(text);
  EXPECT_STREQ(text, "K1ABC-X");
}

TEST(AleChars, LqaTexts) {
  // Texts are padded to two characters. Both functions show 49 as a dash, but 50 is "F" for the
  // BER and a plain number for the other.
  EXPECT_STREQ(AleUtil_BerText(7), " 7");
  EXPECT_STREQ(AleUtil_BerText(49), " -");
  EXPECT_STREQ(AleUtil_BerText(50), " F");
  EXPECT_STREQ(AleUtil_BerText(0), " 0");
  EXPECT_STREQ(AleUtil_BerText(23), "23");
  EXPECT_STREQ(AleUtil_LqaValueText(49), " -");
  EXPECT_STREQ(AleUtil_LqaValueText(50), "50");
  EXPECT_STREQ(AleUtil_LqaValueText(5), " 5");
}

TEST(AleChars, SinadAndBer) {
  // The fraction is dropped, not rounded, and the result is held to 0 through 30.
  EXPECT_EQ(AleUtil_ClampSinad(12.9), 12);
  EXPECT_EQ(AleUtil_ClampSinad(-3.0), 0);
  EXPECT_EQ(AleUtil_ClampSinad(0.0), 0);
  EXPECT_EQ(AleUtil_ClampSinad(45.2), 30);
  EXPECT_EQ(AleUtil_ClampSinad(30.0), 30);
  // The score is 30 less the errors, so 29 errors give 1, and it stays at 0 from 30 errors up.
  EXPECT_EQ(AleUtil_BerFromErrors(0), 30);
  EXPECT_EQ(AleUtil_BerFromErrors(29), 1);
  EXPECT_EQ(AleUtil_BerFromErrors(30), 0);
  EXPECT_EQ(AleUtil_BerFromErrors(48), 0);
}

// Words: preamble in bits 21-23, characters in 14-20, 7-13, 0-6.
constexpr uint32_t Word(int pre, int a, int b, int c) {
  // Nothing is masked: a character above 127 would spill into the field above it.
  return (uint32_t(pre) << 21) | (uint32_t(a) << 14) | (uint32_t(b) << 7) | uint32_t(c);
}

TEST(AleChars, TextAndCrcWords) {
  EXPECT_TRUE(AleUtil_IsTextWord(Word(0, 'H', 'I', ' ')));  // DATA
  EXPECT_TRUE(AleUtil_IsTextWord(Word(6, 'A', ',', '.')));  // CMD
  EXPECT_TRUE(AleUtil_IsTextWord(Word(7, '1', '2', '3')));  // REP
  EXPECT_FALSE(AleUtil_IsTextWord(Word(2, 'A', 'B', 'C')));  // TO
  EXPECT_FALSE(AleUtil_IsTextWord(Word(0, 'a', 'B', 'C')));
  // 0xDE0000 is preamble 6 with first character 120. Codes 120 to 123 differ only in their low two
  // bits, which with the 14 bits below leave room for a 16-bit CRC; 119 and 124 fall just outside.
  EXPECT_TRUE(AleUtil_IsCrcWord(0xDE0000 | 0x1234));
  EXPECT_TRUE(AleUtil_IsCrcWord(Word(6, 123, 0, 0)));
  EXPECT_FALSE(AleUtil_IsCrcWord(Word(6, 119, 0, 0)));
  EXPECT_FALSE(AleUtil_IsCrcWord(Word(6, 124, 0, 0)));
  EXPECT_FALSE(AleUtil_IsCrcWord(Word(7, 120, 0, 0)));
}
}  // namespace
