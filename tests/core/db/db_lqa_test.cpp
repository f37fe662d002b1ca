/*
 * Checks how the database keeps link readings, ages them, picks channels to sound and stores
 * received messages, on a newly opened database for each test. A test seeds stations or channels,
 * makes store calls or a minute step, then reads the result through pointers into the live tables,
 * often after planting an age just below a limit. Sounding starts go through Tick into a shared
 * list, and the listing tests read back what Db_ListAmd printed to the display module.
 */
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "db_test_util.h"

namespace {

using dbtest::DbTest;

// A reading packs BER into bits 0-5, SINAD into bits 6-11 and multipath into bits 12-14. BER 25,
// SINAD 20 and multipath 7 make 25 + 20 * 64 + 7 * 4096 = 29977.
int Ber(int32_t r) { return r & 0x3F; }
int Sinad(int32_t r) { return (r >> 6) & 0x3F; }
int Multipath(int32_t r) { return (r >> 12) & 0x7; }

class DbLqaTest : public DbTest {
 protected:
  // The base SetUp goes first because the file path and clock must be in place before Db_Open.
  // g_starts is static and would otherwise carry starts over from the previous test.
  void SetUp() override {
    DbTest::SetUp();
    Display_ResetForTest();
    Db_Open();
    g_starts.clear();
  }
  void TearDown() override {
    Display_ResetForTest();
    DbTest::TearDown();
  }
  static OtherAddressRecord *Add(const char *name, int learned) {
    OtherAddressRecord r{};
    snprintf(r.name, sizeof(r.name), "%s", name);
    r.learned = learned;
    return Db_AddOtherAddress(&r);
  }
  // One minute's step; the sounding it names due is recorded.
  static void Tick() {
    const DbSoundingDue due = Db_SoundingTick();
    if (due.mode != 0) g_starts.emplace_back(due.mode, due.channel);
  }
  // Usage 3 lets a channel sound, while 0 makes it receive only. The default group 1 is the one
  // being sounded, so passing 2 keeps a channel out.
  static void Put(int n, int usage, int flags, int groups = 1) {
    ChannelRecord c{};
    c.number = static_cast<uint8_t>(n);
    c.usage = usage;
    c.flags = flags;
    c.scanGroups = groups;
    Db_StoreChannel(&c);
  }
  static inline std::vector<std::pair<int, int>> g_starts;
};

TEST_F(DbLqaTest, BetterReadingReplacesWorseOnePullsHalfway) {
  Add("K1ABC", 0);
  Db_StoreLqa("K1ABC", 5, 20, 25, 0x1234);
  const OtherAddressRecord *o = Db_FindOtherAddress("K1ABC");
  const LqaEntry &e = o->lqa[5];
  EXPECT_EQ(Sinad(e.measured), 20);
  EXPECT_EQ(Ber(e.measured), 25);
  EXPECT_EQ(Multipath(e.measured), 7);
  EXPECT_EQ(e.measuredAge, 0);
  EXPECT_EQ(e.noise, 0x34);
  EXPECT_EQ(o->heardMinutes, 0);
  EXPECT_EQ(o->lastChannel, 5);
  // A value above the stored one replaces it, so BER goes from 25 to 29. A lower one moves it
  // halfway: SINAD becomes (20 + 10) / 2 = 15, and in the next store (15 + 10) / 2 = 12, rounded
  // down.
  Db_StoreLqa("K1ABC", 5, 10, 29, 0);
  EXPECT_EQ(Sinad(e.measured), 15);
  EXPECT_EQ(Ber(e.measured), 29);
  Db_StoreLqa("K1ABC", 5, 10, 0, 0);  // (29 + 0) / 2 rounded down
  EXPECT_EQ(Ber(e.measured), 14);
  EXPECT_EQ(Sinad(e.measured), 12);
}

TEST_F(DbLqaTest, FailedBerCountsAsEmpty) {
  Add("K1ABC", 0);
  Db_StoreLqa("K1ABC", 2, 5, 50, 0);
  OtherAddressRecord *o = Db_FindOtherAddress("K1ABC");
  EXPECT_EQ(Ber(o->lqa[2].measured), 50);
  // Averaging with the stored 50 would give 26; getting exactly 3 shows the old value took no
  // part.
  Db_StoreLqa("K1ABC", 2, 5, 3, 0);
  EXPECT_EQ(Ber(o->lqa[2].measured), 3);
}

TEST_F(DbLqaTest, ChannelHundredStoredLikeAnyOther) {
  Add("K1ABC", 0);
  Db_StoreLqa("K1ABC", 100, 11, 12, 0);
  EXPECT_EQ(Sinad(Db_FindOtherAddress("K1ABC")->lqa[100].measured), 11);
}

TEST_F(DbLqaTest, UnknownStationLearnedWhenAutoFillIsOn) {
  Db_StoreLqa("W2XYZ", 3, 20, 25, 0);
  const OtherAddressRecord *o = Db_FindOtherAddress("W2XYZ");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->learned, 1);
  EXPECT_EQ(o->heardMinutes, 0);
  EXPECT_EQ(o->twrMs, 2048);
  EXPECT_EQ(Sinad(o->lqa[3].measured), 20);
  Db_DisableRxAutoFill();
  Db_StoreLqa("W3XYZ", 3, 20, 25, 0);
  EXPECT_EQ(Db_FindOtherAddress("W3XYZ"), nullptr);
}

TEST_F(DbLqaTest, InvalidArgumentsStoreNothing) {
  for (const char *bad : {"@W2XYZ", "w2xyz", "", "ABCDEFGHIJKLMNOP"}) Db_StoreLqa(bad, 3, 1, 1, 0);
  Db_StoreLqa(nullptr, 3, 1, 1, 0);
  Db_StoreLqa("W2XYZ", 101, 1, 1, 0);
  Db_StoreLqa("W2XYZ", -1, 1, 1, 0);
  // Auto fill is on here, so an accepted call would have taken a record; scanning the whole table
  // catches it under whatever name.
  for (int i = 0; i < kDbOtherCount; ++i) EXPECT_EQ(Db_GetOtherAddress(i)->inUse, 0);
}

TEST_F(DbLqaTest, ReportedReadingRules) {
  OtherAddressRecord *o = Add("K1ABC", 0);
  Db_StoreReportedLqa("K1ABC", 4, 18, 22);
  EXPECT_EQ(Sinad(o->lqa[4].reported), 18);
  EXPECT_EQ(Ber(o->lqa[4].reported), 22);
  EXPECT_EQ(o->lqa[4].reportedAge, 0);
  EXPECT_EQ(o->lqa[4].measuredAge, kDbNever);
  o->lqa[4].reportedAge = 9;
  Db_StoreReportedLqa("K1ABC", 4, 10, 31);  // 31: no measurement, BER unchanged
  EXPECT_EQ(Ber(o->lqa[4].reported), 22);
  EXPECT_EQ(Sinad(o->lqa[4].reported), 14);
  EXPECT_EQ(o->lqa[4].reportedAge, 0);
  // A report does not create a station, even with auto fill on, unlike Db_StoreLqa.
  Db_StoreReportedLqa("NOSUCH", 4, 10, 10);
  EXPECT_EQ(Db_FindOtherAddress("NOSUCH"), nullptr);
}

TEST_F(DbLqaTest, MinuteStepFreesLearnedStationsAtTheTimeout) {
  OtherAddressRecord *l = Add("LEARN", 1);
  OtherAddressRecord *s = Add("STAT", 0);
  // One minute short of the default timeout of 180: the step makes it 180, which frees the learned
  // station but only ages the other.
  l->heardMinutes = 179;
  s->heardMinutes = 179;
  Db_AgeLqa();
  EXPECT_EQ(l->inUse, 0);
  EXPECT_EQ(s->inUse, 1);
  EXPECT_EQ(s->heardMinutes, 180);
}

TEST_F(DbLqaTest, MinuteStepAgesAndEmptiesStaleEntries) {
  OtherAddressRecord *o = Add("STAT", 0);
  OtherAddressRecord *never = Add("NEVER", 0);  // never heard: not aged
  o->heardMinutes = 3;
  Db_StoreLqa("STAT", 2, 20, 20, 0);
  // Planted after the store, which sets the age to 0. The first step gives 179 and keeps the
  // reading, the second reaches 180 and empties it.
  o->lqa[2].measuredAge = 178;
  Db_StoreReportedLqa("STAT", 6, 20, 20);  // nothing measured on channel 6
  // A report does not count as hearing the station, so NEVER stays unheard and its entry survives
  // the step that empties STAT's channel 6.
  Db_StoreReportedLqa("NEVER", 6, 20, 20);
  o->lqa[0].measuredAge = 5;
  Db_SetTimeSyncAge(4);
  dbtest::g_now += 60;
  Db_AgeLqa();
  EXPECT_EQ(o->heardMinutes, 1);  // the store above set it to 0
  EXPECT_EQ(o->lqa[2].measuredAge, 179);
  EXPECT_EQ(o->lqa[6].reported, kDbEmptyReading);
  EXPECT_EQ(o->lqa[6].reportedAge, kDbNever);
  EXPECT_EQ(o->lqa[0].measuredAge, 5);
  EXPECT_EQ(Sinad(never->lqa[6].reported), 20);
  EXPECT_EQ(Db_GetTimeSyncAge(), 5);
  EXPECT_EQ(Db_GetImage()->timeStamp, dbtest::g_now);
  Db_AgeLqa();
  EXPECT_EQ(o->lqa[2].measured, kDbEmptyReading);  // reached 180
}

// The step names the first station whose measured reading went stale in it, and
// the channel, for a poll: not a reading never measured, nor a learned station
// freed in the same step.
TEST_F(DbLqaTest, MinuteStepNamesTheFirstReadingThatWentStale) {
  Db_GetConfig()->lqaTimeoutMinutes = 10;
  OtherAddressRecord *gone = Add("GONE", 1);
  OtherAddressRecord *a = Add("ALPHA", 0);
  OtherAddressRecord *b = Add("BRAVO", 0);
  Db_StoreLqa("GONE", 3, 20, 20, 0);
  Db_StoreLqa("ALPHA", 5, 20, 20, 0);
  Db_StoreLqa("BRAVO", 2, 20, 20, 0);
  Db_StoreReportedLqa("ALPHA", 4, 20, 20);  // reported only: nothing measured
  // These ages go in after the stores, which reset them. With a timeout of 10, GONE goes from 9 to
  // 10 and is freed in the first step, while the readings of ALPHA and BRAVO go 8, 9, 10 and
  // expire in the second.
  gone->heardMinutes = 9;
  gone->lqa[3].measuredAge = 9;
  a->heardMinutes = 1;
  a->lqa[5].measuredAge = 8;
  b->heardMinutes = 1;
  b->lqa[2].measuredAge = 8;
  DbLqaExpired e = Db_AgeLqa();
  EXPECT_EQ(e.other, -1);  // GONE was freed; ALPHA's channel 4 was never measured
  EXPECT_EQ(gone->inUse, 0);
  e = Db_AgeLqa();
  // The result holds a table index, or -1 when there is nothing to poll. ALPHA, added first, is
  // named although BRAVO's channel number is lower.
  EXPECT_EQ(e.other, static_cast<int>(a - Db_GetOtherAddressTable()));
  EXPECT_EQ(e.channel, 5);
  EXPECT_EQ(a->lqa[5].measured, kDbEmptyReading);
  EXPECT_EQ(b->lqa[2].measured, kDbEmptyReading);  // emptied too, not named
  e = Db_AgeLqa();
  EXPECT_EQ(e.other, -1);
}

struct QualityCase {
  int age;
  int quality;
};

class DbTimeQualityTable : public DbLqaTest, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(DbTimeQualityTable, AgeGivesQuality) {
  Db_SetTimeSyncAge(GetParam().age);
  EXPECT_EQ(Db_GetTimeQuality(), GetParam().quality);
}

// Pairs such as 20 and 21, or 60000 and 60001, sit on either side of a class limit. A negative age
// counts as class 1, not 0.
INSTANTIATE_TEST_SUITE_P(Ages, DbTimeQualityTable,
                         ::testing::Values(QualityCase{0, 0}, QualityCase{1, 1}, QualityCase{20, 1},
                                           QualityCase{-5, 1}, QualityCase{21, 2}, QualityCase{100, 2},
                                           QualityCase{101, 3}, QualityCase{500, 3}, QualityCase{501, 4},
                                           QualityCase{2001, 5}, QualityCase{10001, 6},
                                           QualityCase{60000, 6}, QualityCase{60001, 7}));

TEST_F(DbLqaTest, SetTimeQualityStoresRepresentativeAge) {
  // The class is stored as its lowest age, so reading it back gives the same class: 501 already
  // counts as class 4, 500 still as 3.
  Db_SetTimeQuality(4);
  EXPECT_EQ(Db_GetTimeSyncAge(), 501);
  Db_SetTimeQuality(7);
  EXPECT_EQ(Db_GetTimeSyncAge(), 60001);
  Db_SetTimeQuality(8);
  Db_SetTimeQuality(-1);
  EXPECT_EQ(Db_GetTimeSyncAge(), 60001);
  Db_IncrementTimeSyncAge();
  EXPECT_EQ(Db_GetTimeSyncAge(), 60002);
}

TEST_F(DbLqaTest, SoundingTickStartsOnlyTheFirstEligibleChannel) {
  Put(2, 0, 0);    // receive only
  Put(3, 3, 0);
  Put(5, 3, 0);
  Put(4, 3, 0, 2); // other group
  Db_SetSoundingMode(2);
  Tick();
  EXPECT_EQ(g_starts, (std::vector<std::pair<int, int>>{{2, 3}}));
}

TEST_F(DbLqaTest, SoundingTickHonoursFlagsAndCountdowns) {
  Put(3, 3, 0x1);  // no sounding
  Put(5, 3, 0x2);  // no reporting
  Put(7, 3, 0);
  // Channel 7 comes after the started channel 5 yet still counts down from 2 to 1, so one start
  // does not hold up the other countdowns.
  Db_GetChannel(7)->soundCountdown = 2;
  Db_SetSoundingMode(1);
  Tick();  // 7 counts down to 1: nothing eligible but 5
  EXPECT_EQ(g_starts, (std::vector<std::pair<int, int>>{{1, 5}}));
  EXPECT_EQ(Db_GetChannel(7)->soundCountdown, 1);
  g_starts.clear();
  Db_SetSoundingMode(3);
  Tick();
  EXPECT_EQ(g_starts, (std::vector<std::pair<int, int>>{{3, 3}}));
  g_starts.clear();
  Db_SetSoundingMode(0);
  Tick();
  Db_SetSoundingMode(4);
  Tick();
  EXPECT_TRUE(g_starts.empty());
  EXPECT_EQ(Db_GetChannel(7)->soundCountdown, 0);
}

TEST_F(DbLqaTest, RestartCountdownOfTheCurrentChannel) {
  Put(3, 3, 0);
  // The restart takes no channel argument, so the current one must be set first. It loads the
  // interval minus one: 45 gives 44.
  Db_SetCurrentChannel(3);
  Db_SetSoundInterval(45);
  Db_RestartSoundingCountdown();
  EXPECT_EQ(Db_GetChannel(3)->soundCountdown, 44);
}

// ---- Received AMD ring ----

AmdStoreEntry Message(const char *sender, const char *text, int crcState, int channel) {
  AmdStoreEntry e{};
  snprintf(e.sender, sizeof(e.sender), "%s", sender);
  snprintf(e.text, sizeof(e.text), "%s", text);
  e.crcState = crcState;
  e.channel = channel;
  e.received.hours = 12;
  e.received.year = 2026;
  return e;
}

TEST_F(DbLqaTest, AmdRingWrapsAfterAHundred) {
  // There are 100 slots: message 100 overwrites slot 0 and the next index becomes 1, which is also
  // where the oldest message now sits.
  for (int i = 0; i < 101; ++i) {
    const AmdStoreEntry e = Message("K1ABC", ("MSG " + std::to_string(i)).c_str(), 0, 1);
    Db_StoreAmd(&e);
  }
  EXPECT_EQ(Db_GetAmdNextIndex(), 1);
  EXPECT_STREQ(Db_GetAmdStore()[0].text, "MSG 100");
  EXPECT_STREQ(Db_GetAmdStore()[1].text, "MSG 1");  // the oldest, listed first
  EXPECT_EQ(Db_GetAmdStore()[0].valid, 1);
  EXPECT_EQ(Db_GetAmdStore()[0].received.year, 2026);
}

TEST_F(DbLqaTest, AmdClearThenStoreGoesToSlotZero) {
  const AmdStoreEntry e = Message("K1ABC", "HELLO", 2, 1);
  Db_StoreAmd(&e);
  Db_StoreAmd(&e);
  Db_ClearAmdStore();
  EXPECT_EQ(Db_GetAmdStore()[1].valid, 0);
  Db_StoreAmd(&e);
  EXPECT_EQ(Db_GetAmdStore()[0].valid, 1);
  EXPECT_EQ(Db_GetAmdNextIndex(), 1);
}

TEST_F(DbLqaTest, AmdStoreTerminatesTextsAndSurvivesADamagedIndex) {
  AmdStoreEntry e = Message("K1ABC", "", 0, 1);
  // Both arrays are filled to the last byte with no terminator, so the strlen checks rely on the
  // store ending its own copy.
  memset(e.sender, 'S', sizeof(e.sender));
  memset(e.text, 'T', sizeof(e.text));
  // An index outside the ring must not be used as a slot; storing starts again at 0.
  Db_GetImage()->amdNextIndex = -7;
  Db_StoreAmd(&e);
  EXPECT_EQ(strlen(Db_GetAmdStore()[0].sender), 15u);
  EXPECT_EQ(strlen(Db_GetAmdStore()[0].text), 90u);
  EXPECT_EQ(Db_GetAmdNextIndex(), 1);
}

TEST_F(DbLqaTest, AmdListingOnAnEmptyStore) {
  Db_ListAmd();
  EXPECT_EQ(Display_GetEventText(), " NO AMD HAS BEEN RECEIVED\n");
}

TEST_F(DbLqaTest, AmdListingKeepsTheEventTextOnScreen) {
  // Printed text goes in front of the pane, so the listing ends up above this earlier line.
  Display_Print("[12:00:00][CHN 01][LINKED  ][K1ABC          ]\n");
  Db_ListAmd();
  EXPECT_EQ(Display_GetEventText(),
            " NO AMD HAS BEEN RECEIVED\n[12:00:00][CHN 01][LINKED  ][K1ABC          ]\n");
}

TEST_F(DbLqaTest, AmdWithBadCrcListedAfterARestart) {
  const AmdStoreEntry e = Message("K1ABC", "HELLO", 3, 1);
  Db_StoreAmd(&e);
  ASSERT_EQ(Db_Save(), 1);
  Db_Open();
  Display_ResetForTest();
  Db_ListAmd();
  const std::string text = Display_GetEventText();
  EXPECT_NE(text.find("[AMD][K1ABC          ][HELLO][CRC BAD]"), std::string::npos) << text;
  EXPECT_EQ(text.find("NO AMD"), std::string::npos);
}

}  // namespace
