/*
 * Checks which class an address string falls into and which own address, if any, takes the place
 * of its pattern. The AddrClass cases depend on the text alone. The AddrMatch cases first write
 * own addresses, the wildcard switch or a channel to the station database, because there the same
 * text can give another result.
 */
#include "ale/frame/addr_match.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../fresh_engine.h"
#include "core/db/db.h"

namespace {

class AddrMatch : public ::testing::Test {
 protected:
  aletest::FreshEngine ale_;  // the engine under test and the station modules, fresh per test

  // Works on a writable copy because the classifier answers through its argument too: a matched
  // pattern is overwritten with the own address, and out shows the text after the call.
  static AddressClass Classify(const char *in, std::string *out) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s", in);
    AddressClass c = AddrMatch_Classify(buf);
    *out = buf;
    return c;
  }
};

}  // namespace

// The length limit lies between the two long rows: 15 characters are still plain, 16 are invalid.
TEST(AddrClass, FormsTable) {
  struct { const char *a; AddressClass c; } cases[] = {
      {"", ADDR_INVALID},
      {"ABCDEFGHIJKLMNOP", ADDR_INVALID},
      {"?@?", ADDR_INLINK},
      {"@?@", ADDR_GLOBAL_ALLCALL},
      {"@@?", ADDR_GLOBAL_ANYCALL},
      {"@@@", ADDR_SPECIAL},
      {"@X@", ADDR_SELECTIVE_ALLCALL},
      {"@@X", ADDR_SELECTIVE_ANYCALL},
      {"@YX", ADDR_SELECTIVE_ANYCALL},
      {"AB?", ADDR_WILDCARD},
      {"?BC", ADDR_WILDCARD},
      {"ABC", ADDR_PLAIN},
      {"ABCDEFGHIJKLMNO", ADDR_PLAIN},
  };
  for (auto c : cases) EXPECT_EQ(AddrMatch_AddressClass(c.a), c.c) << c.a;
}

// A ? stands for exactly one character. The wildcard form needs equal lengths, so AB? refuses
// ABCD, while the prefix form lets the address run on past the pattern.
TEST(AddrClass, MatchRules) {
  EXPECT_EQ(AddrMatch_WildcardMatches("AB?", "ABC"), 1);
  EXPECT_EQ(AddrMatch_WildcardMatches("AB?", "ABCD"), 0);
  EXPECT_EQ(AddrMatch_WildcardMatches("?B?", "XBZ"), 1);
  EXPECT_EQ(AddrMatch_PrefixMatches("A?C", "ABCDEF"), 1);
  EXPECT_EQ(AddrMatch_PrefixMatches("A?", "ABCDEF"), 1);
  EXPECT_EQ(AddrMatch_PrefixMatches("X?C", "ABCDEF"), 0);
}

TEST_F(AddrMatch, WildcardReplacedByOwnAddress) {
  Db_SetOwnAddress("ABC", 0);
  Db_EnableWildcard();
  std::string out;
  EXPECT_EQ(Classify("AB?", &out), ADDR_WILDCARD);
  EXPECT_EQ(out, "ABC");
  Db_DisableWildcard();
  EXPECT_EQ(Classify("AB?", &out), ADDR_INVALID);
}

// With wildcards enabled, a pattern that fits no own address gets a class of its own, not
// ADDR_INVALID, and its text is kept.
TEST_F(AddrMatch, WildcardOfOtherLengthDoesNotMatch) {
  Db_SetOwnAddress("ABCD", 0);
  Db_EnableWildcard();
  std::string out;
  EXPECT_EQ(Classify("AB?", &out), ADDR_WILDCARD_NO_MATCH);
  EXPECT_EQ(out, "AB?");
  char pattern[16] = "AB?";
  EXPECT_EQ(AddrMatch_MatchWildcard(pattern, 1), 1);  // prefix form, text unchanged
  EXPECT_STREQ(pattern, "AB?");
}

// Both own addresses end in C, so slot order decides and slot 0 gives XYC.
TEST_F(AddrMatch, SelectiveAllcallTakesFirstOwnInSlotOrder) {
  Db_SetOwnAddress("XYC", 0);
  Db_SetOwnAddress("ABC", 1);
  std::string out;
  EXPECT_EQ(Classify("@C@", &out), ADDR_SELECTIVE_ALLCALL);
  EXPECT_EQ(out, "XYC");
  EXPECT_EQ(Classify("@Q@", &out), ADDR_INVALID);
}

// The characters after the @ signs are compared with the end of an own address: BC and C fit ABC,
// XC does not.
TEST_F(AddrMatch, SelectiveAnycall) {
  Db_SetOwnAddress("ABC", 0);
  std::string out;
  EXPECT_EQ(Classify("@BC", &out), ADDR_SELECTIVE_ANYCALL);
  EXPECT_EQ(out, "ABC");
  EXPECT_EQ(Classify("@XC", &out), ADDR_INVALID);
  EXPECT_EQ(Classify("@@C", &out), ADDR_SELECTIVE_ANYCALL);
  EXPECT_EQ(out, "ABC");
}

// The channel's selfAddress is a slot number: 3 picks SELF although slot 0 is filled. The channel
// must also be the current one.
TEST_F(AddrMatch, GlobalFormsTakeTheChannelSelfAddress) {
  Db_SetOwnAddress("FIRST", 0);
  Db_SetOwnAddress("SELF", 3);
  ChannelRecord *ch = Db_GetChannel(1);
  ch->inUse = 1;
  ch->selfAddress = 3;
  Db_SetCurrentChannel(1);
  std::string out;
  EXPECT_EQ(Classify("@?@", &out), ADDR_GLOBAL_ALLCALL);
  EXPECT_EQ(out, "SELF");
  EXPECT_EQ(Classify("@@?", &out), ADDR_GLOBAL_ANYCALL);
  EXPECT_EQ(out, "SELF");
  EXPECT_EQ(Classify("@@@", &out), ADDR_SPECIAL);
  EXPECT_EQ(out, "@@@");
  EXPECT_EQ(Classify("?@?", &out), ADDR_INLINK);
  EXPECT_EQ(Classify("STATION", &out), ADDR_PLAIN);
}

// LONGNAME1 ends in 1 as well and has the earlier slot, yet it is passed over as no AQC address.
TEST_F(AddrMatch, AqcShortAddresses) {
  Db_SetOwnAddress("LONGNAME1", 0);
  Db_SetOwnAddress("AB1", 1);
  char out[16] = {0};
  EXPECT_TRUE(AddrMatch_AqcOwnByLastChar('1', out));
  EXPECT_STREQ(out, "AB1");
  EXPECT_FALSE(AddrMatch_AqcOwnByLastChar('9', out));
  EXPECT_TRUE(AddrMatch_IsAqcOwnAddress("AB1"));
  EXPECT_FALSE(AddrMatch_IsAqcOwnAddress("LONGNAME1"));
}
