/*
 * Checks the three address books of the database: other stations, own addresses and nets. The
 * fixture opens a database for each test, and small helpers build a zeroed record, add it and hand
 * back the table's own record, so later checks read the stored state directly. Tests then look
 * entries up by name or by slot, since nets refer to their members by slot number. Defining a net
 * draws on both other books: it needs exactly one own address among the members and adds unknown
 * names to the other-station book.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "core/db/db.h"
#include "core/display/display.h"
#include "db_test_util.h"

namespace {

using dbtest::DbTest;

class DbAddressesTest : public DbTest {
 protected:
  // The display is emptied before Db_Open, so the event text a test searches holds nothing from an
  // earlier test.
  void SetUp() override {
    DbTest::SetUp();
    Display_ResetForTest();
    Db_Open();
  }
  void TearDown() override {
    Display_ResetForTest();
    DbTest::TearDown();
  }
  // The record is zeroed first, so twr and twrt left at 0 ask for the defaults. The result points
  // into the table, or is null when the add is refused; callers that go on to use it rely on the
  // add having worked.
  static OtherAddressRecord *AddOther(const char *name, int learned, int twr = 0, int twrt = 0) {
    OtherAddressRecord r{};
    snprintf(r.name, sizeof(r.name), "%s", name);
    r.learned = learned;
    r.twrMs = twr;
    r.twrtMs = twrt;
    return Db_AddOtherAddress(&r);
  }
  static OwnAddressRecord *AddOwn(const char *name) {
    OwnAddressRecord r{};
    snprintf(r.name, sizeof(r.name), "%s", name);
    return Db_AddOwnAddress(&r);
  }
  // Fills all 1000 slots: static entries, except the learned ones given.
  static void FillBook() {
    char name[16];
    for (int i = 0; i < kDbOtherCount; ++i) {
      // Slot i gets the name S<i> because the book starts empty, so a test can tell from a name
      // which slot was given up.
      snprintf(name, sizeof(name), "S%d", i);
      ASSERT_NE(AddOther(name, 0), nullptr);
    }
  }
  // Valid only for a pointer into the table: the slot is the distance from its first record, so a
  // null result from an add must not be passed in.
  static int Slot(const OtherAddressRecord *o) { return static_cast<int>(o - Db_GetOtherAddressTable()); }
};

TEST_F(DbAddressesTest, FindChecksTheNameFirstAndComparesExactly) {
  ASSERT_NE(AddOther("K1ABC", 0), nullptr);
  EXPECT_NE(Db_FindOtherAddress("K1ABC"), nullptr);
  EXPECT_EQ(Db_FindOtherAddress("K1AB"), nullptr);
  EXPECT_EQ(Db_FindOtherAddress("K1ABCD"), nullptr);
  EXPECT_EQ(Db_FindOtherAddress(""), nullptr);
  EXPECT_EQ(Db_FindOtherAddress(nullptr), nullptr);
  // Stored texts that are no valid address can never be found.
  OtherAddressRecord *o = Db_GetOtherAddress(5);
  // Written straight into the table because adding such a name could be refused. The entry is
  // marked in use, so a failed lookup can come only from the check of the name.
  o->inUse = 1;
  strcpy(o->name, "k1abc");
  EXPECT_EQ(Db_FindOtherAddress("k1abc"), nullptr);
  memcpy(o->name, "ABCDEFGHIJKLMNOP", 16);  // 16 characters, no NUL
  EXPECT_EQ(Db_FindOtherAddress("ABCDEFGHIJKLMNOP"), nullptr);
}

TEST_F(DbAddressesTest, NewStationsGetDefaultsByKind) {
  OtherAddressRecord *s = AddOther("STATIC", 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->heardMinutes, kDbNever);
  EXPECT_EQ(s->twrMs, 2048);
  EXPECT_EQ(s->twrtMs, 1045);
  EXPECT_EQ(s->lqa[50].measured, kDbEmptyReading);
  // Times given by the caller are kept, where the static entry above passed 0 and got 2048 and
  // 1045. A learned station also counts as heard just now (0), not as never heard.
  OtherAddressRecord *l = AddOther("LEARNED", 1, 3000, 900);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->heardMinutes, 0);
  EXPECT_EQ(l->twrMs, 3000);
  EXPECT_EQ(l->twrtMs, 900);
  EXPECT_EQ(AddOther("", 0), nullptr);
}

// Adding a known name updates its record in place. Only the kind and the link quality change here:
// the second add passes 0 for the times, yet 5000 stays and is not replaced by the default 2048.
TEST_F(DbAddressesTest, ReAddingKeepsSlotEmptiesLinkQualityAndTakesKind) {
  OtherAddressRecord *o = AddOther("K1ABC", 1);
  o->heardMinutes = 12;
  o->twrMs = 5000;
  o->lastChannel = 4;
  o->lqa[4].measured = 0x321;
  OtherAddressRecord *again = AddOther("K1ABC", 0);
  EXPECT_EQ(again, o);
  EXPECT_EQ(o->learned, 0);
  EXPECT_EQ(o->lqa[4].measured, kDbEmptyReading);
  EXPECT_EQ(o->heardMinutes, 12);
  EXPECT_EQ(o->twrMs, 5000);
  EXPECT_EQ(o->lastChannel, 4);
}

TEST_F(DbAddressesTest, FullBookGivesUpTheLearnedEntryHeardLongestAgo) {
  FillBook();
  // Learned ones heard 5, 90 and 90 minutes ago; one heard just now (0).
  const int slots[] = {10, 20, 30, 40};
  const int heard[] = {5, 90, 90, 0};
  for (int i = 0; i < 4; ++i) {
    OtherAddressRecord *o = Db_GetOtherAddress(slots[i]);
    // FillBook makes static entries, which are not candidates for removal, so four of them are
    // turned into learned ones by hand. The reading in channel 2 shows later that the reused slot
    // was emptied.
    o->learned = 1;
    o->heardMinutes = heard[i];
    o->lqa[2].measured = 0x111;
  }
  OtherAddressRecord *n = AddOther("NEWSTAT", 0);
  ASSERT_NE(n, nullptr);
  // Slots 20 and 30 tie at 90 minutes, and the lower slot goes first.
  EXPECT_EQ(Slot(n), 20);
  EXPECT_STREQ(n->name, "NEWSTAT");
  EXPECT_EQ(n->learned, 0);
  EXPECT_EQ(n->heardMinutes, kDbNever);
  EXPECT_EQ(n->lqa[2].measured, kDbEmptyReading);
  EXPECT_EQ(Db_FindOtherAddress("S20"), nullptr);
  // Next: slot 30 (the other 90), then 10 (5); heard-0 is never given up.
  EXPECT_EQ(Slot(AddOther("NEW2", 1)), 30);
  // NEW2 entered slot 30 as a learned station with 0 minutes, so it is no candidate itself and
  // slot 10 is the last one left.
  EXPECT_EQ(Slot(AddOther("NEW3", 1)), 10);
  EXPECT_EQ(AddOther("NEW4", 1), nullptr);  // only static or just-heard entries left
}

TEST_F(DbAddressesTest, FullBookWithoutLearnedEntriesRefuses) {
  FillBook();
  EXPECT_EQ(AddOther("NEWSTAT", 0), nullptr);
  EXPECT_EQ(Db_FindOtherAddress("NEWSTAT"), nullptr);
}

TEST_F(DbAddressesTest, DeleteAndTables) {
  OtherAddressRecord *a = AddOther("AAA", 1);
  OtherAddressRecord *b = AddOther("BBB", 0);
  Db_DeleteLearnedAddresses();
  EXPECT_EQ(a->inUse, 0);
  EXPECT_EQ(b->inUse, 1);
  // Slot numbers outside 0 to 999 are ignored, so the static entry must still be there afterwards.
  Db_DeleteOtherAddress(-1);
  Db_DeleteOtherAddress(1000);
  EXPECT_EQ(b->inUse, 1);
  Db_DeleteOtherAddress(Slot(b));
  EXPECT_EQ(b->inUse, 0);
  EXPECT_EQ(Db_GetOtherAddress(1000), nullptr);
  EXPECT_EQ(Db_GetOtherAddress(-1), nullptr);
  EXPECT_EQ(Db_GetOwnAddress(20), nullptr);
  EXPECT_EQ(Db_GetNetAddress(-3), nullptr);
  EXPECT_EQ(Db_GetLpKey(5), nullptr);
  EXPECT_EQ(Db_GetLpKey(-1), nullptr);
  EXPECT_EQ(Db_GetLpKey(0), &Db_GetLpKeyTable()[0]);
  // Slot 999 was never filled, which shows that the new time goes into unused records too.
  Db_SetAllTwr(4000);
  EXPECT_EQ(Db_GetOtherAddress(999)->twrMs, 4000);
}

TEST_F(DbAddressesTest, OwnAddressesAndMyAddress) {
  OwnAddressRecord *a = AddOwn("K1ABC");
  ASSERT_NE(a, nullptr);
  // Adding the same name again returns the existing record and takes no second slot. The loop
  // below depends on this, as it has to fill exactly the remaining slots.
  EXPECT_EQ(AddOwn("K1ABC"), a);
  for (int i = 1; i < kDbOwnCount; ++i) {
    char name[16];
    snprintf(name, sizeof(name), "OWN%d", i);
    ASSERT_NE(AddOwn(name), nullptr);
  }
  EXPECT_EQ(AddOwn("EXTRA"), nullptr);
  // An address that is not in the own book cannot be selected, and the failed call leaves no
  // address selected.
  EXPECT_EQ(Db_SetMyAddress("NOTMINE"), nullptr);
  EXPECT_STREQ(Db_GetMyAddress(), "");
  EXPECT_EQ(Db_GetMyAddressRecord(), nullptr);
  EXPECT_EQ(Db_SetMyAddress("K1ABC"), a);
  EXPECT_STREQ(Db_GetMyAddress(), "K1ABC");
  EXPECT_EQ(Db_GetMyAddressRecord(), a);
  // This overwrites OWN7 in its slot. The name is cut to 15 characters, which leaves
  // "SLOT7LONGERTHAN".
  Db_SetOwnAddress("SLOT7LONGERTHAN15CHARS", 7);
  EXPECT_STREQ(Db_GetOwnAddress(7)->name, "SLOT7LONGERTHAN");
  // Slots 20 and -1 lie just outside the table; both calls must return without storing.
  Db_SetOwnAddress("X", 20);
  Db_SetOwnAddress("X", -1);
  Db_DeleteOwnAddress(0);
  EXPECT_EQ(Db_FindOwnAddress("K1ABC"), nullptr);
  Db_ClearOwnAddresses();
  EXPECT_EQ(Db_FindOwnAddress("OWN3"), nullptr);
}

TEST_F(DbAddressesTest, DefineNetStoresMembersWithOwnPosition) {
  AddOwn("ME");
  AddOther("ALPHA", 0);
  OtherAddressRecord *learned = AddOther("BRAVO", 1);
  learned->lqa[3].measured = 0x222;
  // The first name is the net's own and the rest are members in order, so five names give four
  // members. ME is the third name and therefore member position 1, counted from 0.
  const char *names[] = {"NET1", "ALPHA", "ME", "BRAVO", "CHARLIE"};
  ASSERT_EQ(Db_DefineNet(names, 5), 1);
  NetAddressRecord *net = Db_FindNetAddress("NET1");
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->memberCount, 4);
  EXPECT_EQ(net->selfPosition, 1);
  EXPECT_EQ(net->selfSlot, 0);
  EXPECT_EQ(net->members[0], Slot(Db_FindOtherAddress("ALPHA")));
  // The station's own entry holds 0, which is also a valid slot of the other book, so selfPosition
  // is needed to tell the two apart.
  EXPECT_EQ(net->members[1], 0);
  EXPECT_EQ(net->members[2], Slot(learned));
  EXPECT_EQ(learned->learned, 0);  // a learned member becomes static
  EXPECT_EQ(learned->lqa[3].measured, kDbEmptyReading);
  const OtherAddressRecord *c = Db_FindOtherAddress("CHARLIE");
  ASSERT_NE(c, nullptr);  // a new name enters the book as static
  EXPECT_EQ(c->learned, 0);
  EXPECT_EQ(c->twrMs, 2048);
  EXPECT_EQ(c->twrtMs, 1045);
  EXPECT_EQ(net->members[3], Slot(c));
  EXPECT_EQ(Db_OtherAddressInUse(Slot(c)), 1);
  EXPECT_EQ(Db_OwnAddressInUse(0), 1);
  EXPECT_EQ(Db_OtherAddressInUse(999), 0);
}

TEST_F(DbAddressesTest, DefineNetRefusals) {
  AddOwn("ME");
  AddOwn("ME2");
  AddOther("ALPHA", 0);
  // Two own addresses in one net are refused, and so is a net with none (below), because the
  // station must have one position in it.
  const char *twoOwn[] = {"NET1", "ME", "ALPHA", "ME2"};
  EXPECT_EQ(Db_DefineNet(twoOwn, 4), 0);
  EXPECT_EQ(Db_FindNetAddress("NET1"), nullptr);

  const char *noOwn[] = {"NET2", "ALPHA"};
  EXPECT_EQ(Db_DefineNet(noOwn, 2), 0);
  EXPECT_EQ(Db_FindNetAddress("NET2"), nullptr);

  // The name ALPHA already belongs to another station, so it cannot name a net as well. This
  // refusal is also reported on the display.
  const char *taken[] = {"ALPHA", "ME"};
  EXPECT_EQ(Db_DefineNet(taken, 2), 0);
  EXPECT_NE(Display_GetEventText().find("* INVALID NET ADDRESS ALPHA\n"), std::string::npos);

  const char *empty[] = {""};
  EXPECT_EQ(Db_DefineNet(empty, 1), 0);
  const char *invalid[] = {"net9", "ME"};
  EXPECT_EQ(Db_DefineNet(invalid, 2), 0);
  // Slot 0 would take the first net, so finding it unused shows that none of the refused
  // definitions left a partial record.
  EXPECT_EQ(Db_GetNetAddress(0)->inUse, 0);
}

TEST_F(DbAddressesTest, DefineNetTakesAtMostTwentyMembers) {
  AddOwn("ME");
  std::string storage[26];
  const char *names[26];
  storage[0] = "BIGNET";
  storage[1] = "ME";
  for (int i = 2; i < 26; ++i) storage[i] = "M" + std::to_string(i);
  // The pointers are taken only after all strings are final, since changing a string can
  // invalidate its c_str().
  for (int i = 0; i < 26; ++i) names[i] = storage[i].c_str();
  ASSERT_EQ(Db_DefineNet(names, 26), 1);
  // Of the 25 members offered, ME and M2 to M20 make up the 20 that are kept. M21 and later names
  // are dropped before they reach the address book.
  EXPECT_EQ(Db_FindNetAddress("BIGNET")->memberCount, 20);
  EXPECT_NE(Db_FindOtherAddress("M20"), nullptr);
  EXPECT_EQ(Db_FindOtherAddress("M21"), nullptr);
}

TEST_F(DbAddressesTest, MemberAtHighSlotReadsBack) {
  AddOwn("ME");
  // Slot 300 does not fit in one byte (it would read back as 44), so this proves that member slots
  // are stored wide enough. The entry is placed by hand to avoid filling 300 slots first.
  OtherAddressRecord *o = Db_GetOtherAddress(300);
  o->inUse = 1;
  strcpy(o->name, "FAR");
  const char *names[] = {"NET3", "ME", "FAR"};
  ASSERT_EQ(Db_DefineNet(names, 3), 1);
  const NetAddressRecord *net = Db_FindNetAddress("NET3");
  EXPECT_EQ(net->members[1], 300);
  EXPECT_STREQ(Db_GetOtherAddress(net->members[1])->name, "FAR");
}

TEST_F(DbAddressesTest, NetBookOperations) {
  NetAddressRecord n{};
  strcpy(n.name, "ABC1");
  n.memberCount = 1;
  NetAddressRecord *a = Db_AddNetAddress(&n);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->number, 0);
  EXPECT_EQ(a->inUse, 1);
  n.memberCount = 2;
  EXPECT_EQ(Db_AddNetAddress(&n), a);  // same name: overwritten in place
  EXPECT_EQ(a->memberCount, 2);
  // ABCDEF finds ABC1 although the fourth characters differ, so no more than three characters are
  // compared. A shorter text compares only what it has, and an empty one matches the first net.
  EXPECT_EQ(Db_FindNetByPrefix("ABCDEF"), a);
  EXPECT_EQ(Db_FindNetByPrefix("AB"), a);
  EXPECT_EQ(Db_FindNetByPrefix(""), a);
  EXPECT_EQ(Db_FindNetByPrefix("ABD"), nullptr);
  // Db_StoreNet takes the slot from the record's number, unlike Db_AddNetAddress, which chose slot
  // 0 itself. Number 20 below is past the end of the table.
  n.number = 5;
  strcpy(n.name, "NET5");
  Db_StoreNet(&n);
  EXPECT_STREQ(Db_GetNetAddress(5)->name, "NET5");
  n.number = 20;
  Db_StoreNet(&n);  // refused
  Db_DeleteNet(0);
  EXPECT_EQ(Db_FindNetAddress("ABC1"), nullptr);
  Db_ClearNets();
  EXPECT_EQ(Db_GetNetAddress(5)->inUse, 0);
}

}  // namespace
