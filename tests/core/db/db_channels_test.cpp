/*
 * Checks the channel table, the scan pointer that walks it and the separate copy kept for the
 * current channel. Channels 1 to 100 are ordinary ones, while channel 0 is special: it is stored
 * with its own rules, and neither adding nor scanning picks it. Most tests place channels at
 * chosen numbers with a helper, select a scan group and then step or query. Storing a channel also
 * reaches into the address book, where it empties the link quality held for that channel.
 */
#include <cstring>
#include <vector>

#include "core/db/db.h"
#include "db_test_util.h"

namespace {

using dbtest::DbTest;

class DbChannelsTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    Db_Open();
  }
  // The transmit frequency is set 1 Hz above the receive frequency so that a mix-up of the two
  // shows. The default usage 3 allows both directions, and groups is a bit mask with bit 0 for
  // group 0.
  static void Put(int n, int groups, int usage = 3, int rxHz = 7000000) {
    ChannelRecord c{};
    c.number = static_cast<uint8_t>(n);
    c.scanGroups = groups;
    c.usage = usage;
    c.rxFrequency = rxHz;
    c.txFrequency = rxHz + 1;
    Db_StoreChannel(&c);
  }
  // Scan pointer positions visited by `steps` calls; 0 for a null result.
  static std::vector<int> Steps(ChannelRecord *(*step)(), int steps) {
    // The scan pointer lives in the database and not here, so a second call of Steps goes on from
    // where the first one stopped.
    std::vector<int> seen;
    for (int i = 0; i < steps; ++i) {
      ChannelRecord *c = step();
      seen.push_back(c ? c->number : 0);
    }
    return seen;
  }
};

TEST_F(DbChannelsTest, AddFillsFirstFreeSlotFromOne) {
  for (int n = 1; n <= 100; ++n) Put(n, 1);
  ChannelRecord r{};
  r.rxFrequency = 5000000;
  EXPECT_EQ(Db_AddChannel(&r), nullptr);  // all 100 in use
  // With all 100 channels taken, deleting 5 leaves one free slot, so the next add must land there.
  Db_DeleteChannel(5);
  ChannelRecord *added = Db_AddChannel(&r);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->number, 5);
  EXPECT_EQ(added, Db_GetChannel(5));
  EXPECT_EQ(added->rxFrequency, 5000000);
  EXPECT_EQ(added->inUse, 1);
  EXPECT_EQ(added->addedFlag, 1);
}

// The number in the record is ignored: an empty table gives slot 1 even though 0 was asked for.
// Most fields are copied, but the sound countdown starts again at 0.
TEST_F(DbChannelsTest, AddNeverUsesChannelZeroAndCopiesFields) {
  ChannelRecord r{};
  r.number = 0;
  r.lpKey = 2;
  r.associatedChannel = 9;
  r.soundCountdown = 44;
  r.reserved = 0x1234;
  ChannelRecord *c = Db_AddChannel(&r);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->number, 1);
  EXPECT_EQ(c->lpKey, 2);
  EXPECT_EQ(c->associatedChannel, 9);
  EXPECT_EQ(c->soundCountdown, 0);
  EXPECT_EQ(c->reserved, 0);  // the reserved word is not copied
  EXPECT_EQ(Db_GetChannel(0)->inUse, 0);
}

TEST_F(DbChannelsTest, AddingOrStoringEmptiesThatChannelsLinkQuality) {
  OtherAddressRecord r{};
  strcpy(r.name, "K1ABC");
  OtherAddressRecord *o = Db_AddOtherAddress(&r);
  ASSERT_NE(o, nullptr);
  // The link quality array is indexed by channel number, so filling channel 1 must empty lqa[1]
  // and leave lqa[2] alone until channel 2 is stored.
  o->lqa[1].measured = 0x123;
  o->lqa[1].measuredAge = 3;
  o->lqa[2].measured = 0x456;
  o->lqa[2].measuredAge = 4;
  ChannelRecord c{};
  ASSERT_NE(Db_AddChannel(&c), nullptr);  // slot 1
  EXPECT_EQ(o->lqa[1].measured, kDbEmptyReading);
  EXPECT_EQ(o->lqa[1].measuredAge, kDbNever);
  EXPECT_EQ(o->lqa[2].measured, 0x456);
  Put(2, 1);
  EXPECT_EQ(o->lqa[2].measured, kDbEmptyReading);
}

TEST_F(DbChannelsTest, StoreChannelZeroJoinsEveryGroup) {
  ChannelRecord c{};
  c.number = 0;
  c.scanGroups = 0x2;
  c.use = 2;
  c.soundCountdown = 9;
  // For channel 0 the given group mask 0x2 is replaced by 0xFFFF, and use and countdown are forced
  // to 0.
  Db_StoreChannel(&c);
  const ChannelRecord *z = Db_GetChannel(0);
  EXPECT_EQ(z->inUse, 1);
  EXPECT_EQ(z->scanGroups, 0xFFFF);
  EXPECT_EQ(z->use, 0);
  EXPECT_EQ(z->soundCountdown, 0);
}

TEST_F(DbChannelsTest, StoreChecksTheNumber) {
  Put(100, 1, 3, 14000000);
  EXPECT_EQ(Db_GetChannel(100)->rxFrequency, 14000000);
  ChannelRecord c{};
  c.number = 101;
  c.rxFrequency = 1;
  Db_StoreChannel(&c);
  EXPECT_EQ(Db_GetChannel(101), nullptr);
  EXPECT_EQ(Db_GetChannel(-1), nullptr);
  EXPECT_EQ(Db_GetChannel(100)->rxFrequency, 14000000);
}

TEST_F(DbChannelsTest, NegativeOrLargeNumbersAreRefused) {
  Put(7, 1);
  Db_DeleteChannel(-1);
  Db_DeleteChannel(101);
  EXPECT_EQ(Db_ChannelInUse(7), 1);
  EXPECT_EQ(Db_ChannelInUse(-7), 0);
  EXPECT_EQ(Db_ChannelInScanGroup(-7), 0);
  Db_SetChannelRxFrequency(-1, 5);
  // Key slots run from 0 to 4 and own address slots from 0 to 19. A value outside leaves the old
  // setting, and the highest valid one is accepted.
  Db_SetChannelLpKey(7, 5);
  Db_SetChannelLpKey(7, -1);
  EXPECT_EQ(Db_GetChannel(7)->lpKey, 0);
  Db_SetChannelLpKey(7, 4);
  EXPECT_EQ(Db_GetChannel(7)->lpKey, 4);
  Db_SetChannelSelf(7, 20);
  Db_SetChannelSelf(7, -1);
  EXPECT_EQ(Db_GetChannel(7)->selfAddress, 0);
  Db_SetChannelSelf(7, 19);
  EXPECT_EQ(Db_GetChannel(7)->selfAddress, 19);
  // A refused number returns -1 and leaves the current channel at its starting value 1.
  EXPECT_EQ(Db_SetCurrentChannel(-1), -1);
  EXPECT_EQ(Db_SetCurrentChannel(101), -1);
  EXPECT_EQ(Db_GetCurrentChannel(), 1);
}

TEST_F(DbChannelsTest, SettersActOnlyOnChannelsInUse) {
  // Channel 8 is not in use yet, so both calls are ignored and the record keeps its defaults: mode
  // 1 and frequency 0. The same kind of call works once the channel is stored.
  Db_SetChannelRxMode(8, 2);
  Db_SetChannelTxFrequency(8, 99);
  EXPECT_EQ(Db_GetChannel(8)->rxMode, 1);
  EXPECT_EQ(Db_GetChannel(8)->txFrequency, 0);
  Put(8, 1);
  Db_SetChannelRxMode(8, 2);
  Db_SetChannelTxMode(8, 0);
  Db_SetChannelRxFrequency(8, 3500000);
  EXPECT_EQ(Db_GetChannel(8)->rxMode, 2);
  EXPECT_EQ(Db_GetChannel(8)->txMode, 0);
  EXPECT_EQ(Db_GetChannel(8)->rxFrequency, 3500000);
}

TEST_F(DbChannelsTest, ScanStepsOverGroupMembersOnly) {
  Put(3, 0x1);
  Put(7, 0x1);
  Put(50, 0x2);  // another group
  Put(100, 0x1);
  Put(0, 0);     // the special channel is in every group but never scanned
  // The scan group is 0 at first, which matches mask bit 0x1. The pointer skips channel 50 and
  // wraps from 100 back to 3.
  EXPECT_EQ(Steps(Db_NextScanChannel, 5), (std::vector<int>{3, 7, 100, 3, 7}));
  EXPECT_EQ(Db_GetScanChannel()->number, 7);
  // Going back starts from channel 7, where the forward steps ended, and wraps from 3 to 100.
  EXPECT_EQ(Steps(Db_PrevScanChannel, 4), (std::vector<int>{3, 100, 7, 3}));
  EXPECT_EQ(Db_CountGroupChannels(), 3);
}

TEST_F(DbChannelsTest, ScanWithOneOrNoChannel) {
  Put(7, 0x4);
  // Mask 0x4 is bit 2, so channel 7 belongs to group 2. As the only member it is returned on every
  // step, while group 3 has no member and gives null.
  Db_SetScanGroup(2);
  EXPECT_EQ(Steps(Db_NextScanChannel, 3), (std::vector<int>{7, 7, 7}));
  Db_SetScanGroup(3);
  EXPECT_EQ(Db_NextScanChannel(), nullptr);
  EXPECT_EQ(Db_PrevScanChannel(), nullptr);
}

// A scan group from outside that is no bit of the mask makes no channel a
// member, instead of a shift by a negative or huge count.
TEST_F(DbChannelsTest, ScanGroupOutOfRangeSelectsNothing) {
  Put(7, -1);  // all 32 bits set
  for (int g : {-1, 32, 33, 1000}) {
    Db_SetScanGroup(g);
    EXPECT_EQ(Db_ChannelInScanGroup(7), 0) << g;
    EXPECT_EQ(Db_NextScanChannel(), nullptr) << g;
    EXPECT_EQ(Db_ChannelUsableForCall(Db_GetChannel(7)), 0) << g;
  }
  // Bit 31 is the highest one in the mask and still counts as a valid group.
  Db_SetScanGroup(31);
  EXPECT_EQ(Db_ChannelInScanGroup(7), 1);
}

TEST_F(DbChannelsTest, UsableForCallNeedsBothDirections) {
  // Channel 4 fails on its usage 1, and channel 6 fails because mask 0x2 is not in the selected
  // group 0. Channel 5 passes both conditions.
  Put(4, 1, 1);
  Put(5, 1, 3);
  Put(6, 2, 3);
  EXPECT_EQ(Db_ChannelUsableForCall(Db_GetChannel(4)), 0);
  EXPECT_EQ(Db_ChannelUsableForCall(Db_GetChannel(5)), 1);
  EXPECT_EQ(Db_ChannelUsableForCall(Db_GetChannel(6)), 0);
  EXPECT_EQ(Db_ChannelUsableForCall(nullptr), 0);
}

TEST_F(DbChannelsTest, CurrentChannelIsACopy) {
  Put(3, 1, 0, 7100000);
  EXPECT_EQ(Db_SetCurrentChannel(3), 3);
  // The table is changed after the selection, but the current channel keeps the values from that
  // moment, including usage 0, which forbids transmitting.
  Db_SetChannelRxFrequency(3, 9000000);
  Db_GetChannel(3)->usage = 3;
  EXPECT_EQ(Db_GetCurrentRxFrequency(), 7100000);
  EXPECT_EQ(Db_GetCurrentTxFrequency(), 7100001);
  EXPECT_EQ(Db_CurrentChannelCanTransmit(), 0);
  ChannelRecord copy{};
  Db_CopyCurrentChannel(&copy);  // the table's record, not the copy
  EXPECT_EQ(copy.rxFrequency, 9000000);
  // Selecting the same channel again refreshes the copy, so code that edits the current channel's
  // record must do this for the change to take effect.
  Db_SetCurrentChannel(3);
  EXPECT_EQ(Db_GetCurrentRxFrequency(), 9000000);
  EXPECT_EQ(Db_CurrentChannelCanTransmit(), 1);
}

TEST_F(DbChannelsTest, GroupsUsageAndClear) {
  Put(9, 0x1);
  // Groups are added to the mask, not replaced: 0x1 with 0x4 gives 0x5.
  Db_AddChannelGroups(9, 0x4);
  EXPECT_EQ(Db_GetChannel(9)->scanGroups, 0x5);
  Db_SetAllChannelsUsage(0);
  EXPECT_EQ(Db_GetChannel(9)->usage, 0);
  EXPECT_EQ(*Db_GetScanGroupPtr(), 0);
  Db_ClearChannels();
  EXPECT_EQ(Db_ChannelInUse(9), 0);
}

}  // namespace
