/*
 * Checks how channels are ordered for a call, by running the ranking functions against a small
 * database built inside each test. The fixture supplies a fresh engine, and its helpers add
 * channels and stations, whose signal readings the tests then overwrite through the returned
 * pointer. Channels must exist before a ranking is asked for, since the result is drawn from them.
 * The last test skips the database and feeds candidates straight to the ordering step.
 */
#include "ale/link/lqa_rank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../fresh_engine.h"
#include "core/db/db.h"
#include "core/display/display.h"

namespace {

// Packs SINAD above a six-bit BER, so ber must stay below 64 or it spills into the SINAD bits.
// Reading(10, 5) is 10 * 64 + 5 = 645.
int Reading(int sinad, int ber) { return (sinad << 6) | ber; }

class Ranking : public ::testing::Test {
 protected:
  aletest::FreshEngine ale_;  // the engine under test and the station modules, fresh per test

  static void AddChannel(int n, int rxHz) {
    ChannelRecord *c = Db_GetChannel(n);
    c->inUse = 1;
    c->usage = 3;
    c->scanGroups = 1;
    c->rxFrequency = rxHz;
    c->flags = 0;
  }
  static OtherAddressRecord *AddStation(const char *name) {
    OtherAddressRecord r{};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.twrMs = 2048;
    r.twrtMs = 1045;
    Db_AddOtherAddress(&r);
    OtherAddressRecord *s = Db_FindOtherAddress(name);
    // 49/49 stands for no data here, so a channel counts as unmeasured until a test overwrites its
    // entry.
    for (auto &e : s->lqa) e.measured = e.reported = Reading(49, 49);
    return s;
  }
  // Reads only the first n entries, so leftovers from an earlier, longer ranking in the same array
  // don't matter.
  static std::vector<int> Channels(const ScanListEntry *l, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(l[i].channel);
    return out;
  }
};

}  // namespace

TEST_F(Ranking, SingleStationBySinadThenFrequency) {
  AddChannel(1, 7000000);   // A: SINAD 10
  AddChannel(2, 14000000);  // B: no data, higher frequency
  AddChannel(3, 3500000);   // C: no data, lower frequency
  AddChannel(4, 5000000);   // D: SINAD 20
  OtherAddressRecord *s = AddStation("STA");
  s->lqa[1].measured = Reading(10, 5);
  s->lqa[4].measured = Reading(20, 5);
  ScanListEntry list[101];
  int size = -1;
  ASSERT_EQ(Lqa_RankChannelsForAddress("STA", list, &size), 0);
  EXPECT_EQ(Channels(list, size), (std::vector<int>{4, 1, 2, 3}));
  EXPECT_EQ(list[0].attemptsLimit, Db_GetCallAttemptsBestChannel());
  EXPECT_EQ(list[1].attemptsLimit, 1);
  EXPECT_EQ(list[1].marker, 1);
  // Channels 2 and 3 were listed only as unmeasured fallbacks, so they now drop out.
  Db_EnableLqaChannelsOnly();
  ASSERT_EQ(Lqa_RankChannelsForAddress("STA", list, &size), 0);
  EXPECT_EQ(Channels(list, size), (std::vector<int>{4, 1}));
}

TEST_F(Ranking, AssociatedChannelStandsIn) {
  AddChannel(1, 7000000);
  AddChannel(2, 7100000);
  // Channel 2 has no reading of its own and is ranked by channel 5's SINAD of 12, which beats
  // channel 1's 10.
  Db_GetChannel(2)->associatedChannel = 5;  // not in the group, but it has data
  OtherAddressRecord *s = AddStation("STA");
  s->lqa[1].measured = Reading(10, 5);
  s->lqa[5].measured = Reading(12, 5);
  ScanListEntry list[101];
  int size = 0;
  ASSERT_EQ(Lqa_RankChannelsForAddress("STA", list, &size), 0);
  EXPECT_EQ(Channels(list, size), (std::vector<int>{2, 1}));
}

TEST_F(Ranking, NoDataAnywhereWithLqaOnlyGivesEmptyList) {
  AddChannel(1, 7000000);
  AddChannel(2, 8000000);
  AddStation("STA");
  Db_EnableLqaChannelsOnly();
  ScanListEntry list[101];
  // Starting at -1 proves that the call itself writes the zero; an empty list still returns 0.
  int size = -1;
  ASSERT_EQ(Lqa_RankChannelsForAddress("STA", list, &size), 0);
  EXPECT_EQ(size, 0);
}

TEST_F(Ranking, OneUsableChannelNeedsNoRecord) {
  AddChannel(7, 7000000);
  AddChannel(8, 8000000);
  Db_GetChannel(8)->flags = 4;  // no calling
  ScanListEntry list[101];
  int size = 0;
  ASSERT_EQ(Lqa_RankChannelsForAddress("NOBODY", list, &size), 0);
  ASSERT_EQ(size, 1);
  EXPECT_EQ(list[0].channel, 7);
}

TEST_F(Ranking, NoUsableChannelOrNoStation) {
  ScanListEntry list[101];
  int size = 0;
  EXPECT_EQ(Lqa_RankChannelsForAddress("STA", list, &size), 1);
  // Two channels are needed here: with a single usable one the call succeeds even for an unknown
  // station.
  AddChannel(1, 1);
  AddChannel(2, 2);
  EXPECT_EQ(Lqa_RankChannelsForAddress("STA", list, &size), 1);
}

TEST_F(Ranking, GroupByLowestBerSumWithStableTies) {
  AddChannel(1, 1);
  AddChannel(2, 2);
  AddChannel(3, 3);
  OtherAddressRecord *a = AddStation("AAA");
  OtherAddressRecord *b = AddStation("BBB");
  for (int ch = 1; ch <= 3; ++ch) a->lqa[ch].measured = a->lqa[ch].reported = Reading(10, 10);
  for (int ch = 1; ch <= 3; ++ch) b->lqa[ch].measured = b->lqa[ch].reported = Reading(10, 10);
  // One lower BER from BBB is enough to lift channel 3; channels 1 and 2 stay tied and keep their
  // order.
  b->lqa[3].measured = Reading(10, 2);
  char n1[] = "AAA", n2[] = "BBB", n3[] = "CCC";
  char *both[] = {n1, n2};
  ScanListEntry list[101];
  int size = 0;
  ASSERT_EQ(Lqa_RankChannelsForCall(both, 2, list, &size), 0);
  EXPECT_EQ(Channels(list, size), (std::vector<int>{3, 1, 2}));
  char *missing[] = {n1, n3};
  EXPECT_EQ(Lqa_RankChannelsForCall(missing, 2, list, &size), 1);
}

TEST_F(Ranking, BestChannel) {
  EXPECT_EQ(Lqa_SelectBestChannel(), 0);
  EXPECT_NE(Display_GetEventText().find("* CHANNEL NOT IN USE"), std::string::npos);
  AddChannel(3, 1);
  AddChannel(5, 1);
  EXPECT_EQ(Lqa_SelectBestChannel(), 3);  // a tie goes to the lower channel
  OtherAddressRecord *a = AddStation("AAA");
  a->lqa[3].measured = Reading(10, 20);
  // SINAD is equal on both channels, so BER 1 against 20 decides and overturns the earlier tie.
  a->lqa[5].measured = Reading(10, 1);
  EXPECT_EQ(Lqa_SelectBestChannel(), 5);
}

TEST(RankingCore, EqualScoresKeepChannelOrder) {
  LqaRankCandidate c[3] = {};
  for (int i = 0; i < 3; ++i) {
    c[i].channel = 10 + i;
    c[i].sinad = 7;
    c[i].assocSinad = kLqaNoData;
  }
  ScanListEntry list[3];
  int size = 0;
  // The 2 passed here comes back as the first entry's attemptsLimit.
  Lqa_OrderForStation(c, 3, 0, 2, list, &size);
  EXPECT_EQ(list[0].channel, 10);
  EXPECT_EQ(list[1].channel, 11);
  EXPECT_EQ(list[2].channel, 12);
  EXPECT_EQ(list[0].attemptsLimit, 2);
}
