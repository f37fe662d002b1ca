/*
 * Checks the listings of the display module: channels, status, other and own addresses, nets and
 * keys, each in a human form and mostly also in compact forms chosen by the list mode. The fixture
 * fills the database with a small station, and the listing functions read it and print through the
 * display module. Tests then take the console feed, which gives the output in call order, while
 * the event text holds the same pieces newest first. Database, list mode and feed are shared
 * state, so the fixture rebuilds them for each test and a test may change them freely.
 */
#include "core/display/listings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"

namespace {

void FixedClock(TodRecord *t) { *t = TodRecord{0, 3, 5, 9, 17, 12, 2026}; }

// Taking the array by reference keeps its size known, so sizeof is the field's length and not that
// of a pointer. Zeroing first and copying one byte less leaves a terminating NUL; a longer name is
// cut.
void SetName(char (&field)[kDbNameSize], const char *name) {
  std::memset(field, 0, sizeof field);
  std::strncpy(field, name, sizeof field - 1);
}

// Writes straight into the database record, overwriting what the channel held. Receive and
// transmit sides get the same frequency and mode, so both halves of a listed row match.
void PutChannel(int n, int rx, int mode, int usage, int groups, int countdown, int self, int antenna,
                int power, int use) {
  ChannelRecord *c = Db_GetChannel(n);
  c->number = static_cast<uint8_t>(n);
  c->inUse = 1;
  c->rxFrequency = rx;
  c->txFrequency = rx;
  c->rxMode = mode;
  c->txMode = mode;
  c->usage = usage;
  c->scanGroups = groups;
  c->soundCountdown = countdown;
  c->selfAddress = self;
  c->antenna = antenna;
  c->power = power;
  c->use = use;
  c->lpKey = 0;
}

// The seeded station: two channels, two own addresses, two other stations,
// one net and a key serving AL0 and AL2.
class ListingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Db_ResetForTest();
    Db_SetDefaults();
    Display_ResetForTest();
    Display_ListingsResetForTest();
    Display_SetClockForTest(FixedClock);
    Display_SetListMode(0);
    // Each channel sits in one scan group, channel 1 by bit 0 and channel 2 by bit 1. That lets
    // the group listing tests tell the two apart.
    PutChannel(1, 14109000, 1, 3, 0x0001, 5, 0, 1, 100, 2);
    PutChannel(2, 7102000, 0, 0, 0x0002, 0, 0, 2, 50, 0);
    // Own addresses take slots 0 and 3 with a gap between them, so the tests see whether unused
    // slots are shown or skipped. Other stations use slots 0 and 5 for the same reason.
    Db_SetOwnAddress("K1ABC", 0);
    Db_SetOwnAddress("ME", 3);
    OtherAddressRecord *w = Db_GetOtherAddress(0);
    w->inUse = 1;
    w->learned = 0;
    SetName(w->name, "W1AW");
    w->twrMs = 2048;
    w->twrtMs = 1045;
    w->heardMinutes = kDbNever;
    Db_ResetLqaTable(w->lqa);
    OtherAddressRecord *n = Db_GetOtherAddress(5);
    n->inUse = 1;
    n->learned = 1;
    SetName(n->name, "N0CALL");
    n->twrMs = 2048;
    n->twrtMs = 1045;
    // 1505 minutes is 1 day (1440), 1 hour and 5 minutes, shown as 01:01:05.
    n->heardMinutes = 1505;
    n->lastChannel = 1;
    // The table is reset before the one cell for channel 1 is filled; in the other order the
    // reading would be lost. The cell packs 25, 20 and 3 into one number.
    Db_ResetLqaTable(n->lqa);
    n->lqa[1].measured = 25 | (20 << 6) | (3 << 12);
    n->lqa[1].measuredAge = 4;
    NetAddressRecord *net = Db_GetNetAddress(0);
    net->inUse = 1;
    SetName(net->name, "NET1");
    net->selfSlot = 0;
    net->memberCount = 2;
    // Members are slot numbers of other stations, but the place given by selfPosition stands for
    // the station itself. So the 0 here lists as K1ABC from own slot 0, not as W1AW, and the 5
    // lists as N0CALL.
    net->members[0] = 0;
    net->members[1] = 5;
    net->members[kDbNetMembers] = 0;
    net->selfPosition = 0;
    // Bits 0 and 2 are set, so this key lists AL0 and AL2. The key value is made easy to
    // recognise, so a test can look for it in the output.
    Db_GetLpKey(1)->levels = 0x5;
    Db_GetLpKey(1)->keyHigh = 0x123456;
    Db_SetCurrentChannel(1);
    Display_EnableConsoleFeed(1);
  }
  void TearDown() override {
    Display_ResetForTest();
    Display_SetListMode(0);
    Db_ResetForTest();
  }
  // What a remote client receives: the pieces in call order.
  static std::string Feed() {
    std::vector<DisplayPiece> pieces;
    Display_TakeConsoleFeed(&pieces);
    std::string out;
    for (const DisplayPiece &p : pieces) out += p.text;
    return out;
  }
};

const char kHeader[] =
    "ID RX FREQ    MODE TX FREQ    MODE T/R GRPS SND SELF            ANT PWR USE KEY SND\n"
    "-- --------------- --------------- --- ---- --- --------------- --- --- --- --- ---\n";
// Follows from PutChannel(1, ...): mode 1 is USB, usage 3 is BX, group bits 0x0001, countdown 5 is
// 005, own slot 0 is K1ABC, use 2 is D and lpKey 0 is 000. The row ends in two blanks, which
// belong to the expected text.
const char kRow1[] = "01 14109000 Hz USB 14109000 Hz USB BX  0001 005 K1ABC           001 100  D  000  \n";
const char kRow2[] = "02 7102000  Hz LSB 7102000  Hz LSB RX  0002 000 K1ABC           002 050  B  000  \n";

TEST_F(ListingsTest, ShortTexts) {
  EXPECT_STREQ(Display_ModeName(0), "LSB");
  EXPECT_STREQ(Display_ModeName(2), "CW ");
  EXPECT_STREQ(Display_ModeName(10), "FSKR");
  EXPECT_STREQ(Display_ModeName(22), "USB-D");
  EXPECT_STREQ(Display_ModeName(11), "???");
  EXPECT_STREQ(Display_UsageName(3), "BX ");
  EXPECT_STREQ(Display_UsageName(2), "???");
  EXPECT_STREQ(Display_ChannelUseName(2), "D");
  EXPECT_STREQ(Display_ChannelUseName(7), "U");
  EXPECT_STREQ(Display_FormatFlags(0x05), "A.C.....");
  EXPECT_STREQ(Display_FormatFlags(0xFF), "ABCDEFGH");
  EXPECT_STREQ(Display_FormatAge(1505), "01:01:05");
  EXPECT_STREQ(Display_FormatAge(kDbNever), "??:??:??");
  EXPECT_STREQ(Display_FormatAge(0), "00:00:00");
}

// Trailing blanks are part of the text and differ by state: WAIT ACK is 10 wide for state 9 but 11
// for state 21. Numbers without a state, such as 40 and -1, read ERROR.
TEST_F(ListingsTest, LinkStateTextsHaveTheirWidths) {
  EXPECT_STREQ(Display_LinkStateShortText(0), "STOPPED    ");
  EXPECT_STREQ(Display_LinkStateShortText(4), "PAUSING ");
  EXPECT_STREQ(Display_LinkStateShortText(8), "ACKING    ");
  EXPECT_STREQ(Display_LinkStateShortText(9), "WAIT ACK  ");
  EXPECT_STREQ(Display_LinkStateShortText(21), "WAIT ACK   ");
  EXPECT_STREQ(Display_LinkStateShortText(20), "ACKING     ");
  EXPECT_STREQ(Display_LinkStateShortText(25), "HANDSHAKING ");
  EXPECT_STREQ(Display_LinkStateShortText(33), "REPORTING   ");
  EXPECT_STREQ(Display_LinkStateShortText(40), "ERROR       ");
  EXPECT_STREQ(Display_LinkStateShortText(-1), "ERROR       ");
}

TEST_F(ListingsTest, ShowStateSetsStatusTexts) {
  // The return value tells only whether the state differs from the last one shown. The status
  // texts are set even when it is false, as the next two checks show.
  EXPECT_FALSE(Display_ShowState(0));  // the link state before any start: no change
  EXPECT_EQ(Display_GetStatusChannelText(), "FRQ 14109000 USB");
  EXPECT_EQ(Display_GetStatusStateText(), "STOPPED    ");
  EXPECT_TRUE(Display_ShowState(1));   // a change, for the link layer to trace
  EXPECT_FALSE(Display_ShowState(1));
  // With frequencyDisplay at 0 the channel text names the channel number instead of its frequency.
  Db_GetConfig()->frequencyDisplay = 0;
  Display_ShowState(0);
  EXPECT_EQ(Display_GetStatusChannelText(), "CHN 01 USB");
}

// Mode 0 prints header and rows, mode 1 the rows alone, and mode 2 a short fragment per channel
// without a line end. Display_ListChannels closes with a newline in all three modes; the group
// listing does not, and it shows only channel 1 because the current group is 0.
TEST_F(ListingsTest, ChannelsHumanCompactAndFragments) {
  Display_ListChannels(1);
  EXPECT_EQ(Feed(), std::string(kHeader) + kRow1 + kRow2 + "\n");
  Display_SetListMode(1);
  Display_ListChannels(1);
  EXPECT_EQ(Feed(), std::string(kRow1) + kRow2 + "\n");
  Display_SetListMode(2);
  Display_ListChannels(1);
  EXPECT_EQ(Feed(), "[ C 01 [ C 02 \n");
  Display_ListGroupChannels();
  EXPECT_EQ(Feed(), "[ C 01 ");
}

TEST_F(ListingsTest, ChannelsInTheEventTextReadNewestFirst) {
  Display_SetListMode(2);
  Display_ListChannels(1);
  // Each piece is put in front of the older ones, so even the closing newline, printed last,
  // stands first.
  EXPECT_EQ(Display_GetEventText(), "\n[ C 02 [ C 01 ");
}

TEST_F(ListingsTest, ChannelListLimits) {
  // A start outside the channel range prints nothing at all, not even the header or the closing
  // newline.
  Display_ListChannels(101);
  Display_ListChannels(-1);
  EXPECT_EQ(Feed(), "");
  for (int ch = 1; ch <= 100; ++ch) PutChannel(ch, 1000000 + ch, 1, 3, 1, 0, 0, 0, 0, 0);
  Display_SetListMode(2);
  // One call lists at most 16 channels. From 90 it ends earlier, at channel 100, after 11 entries;
  // from 1 it stops at 16. The two-digit number field widens for 100.
  Display_ListChannels(90);
  EXPECT_EQ(Feed(), "[ C 90 [ C 91 [ C 92 [ C 93 [ C 94 [ C 95 [ C 96 [ C 97 [ C 98 [ C 99 [ C 100 \n");
  Display_ListChannels(1);
  EXPECT_EQ(Feed(),
            "[ C 01 [ C 02 [ C 03 [ C 04 [ C 05 [ C 06 [ C 07 [ C 08 [ C 09 [ C 10 [ C 11 [ C 12 "
            "[ C 13 [ C 14 [ C 15 [ C 16 \n");
}

TEST_F(ListingsTest, GroupChannelsFollowTheCurrentGroup) {
  // The group number selects a bit of scanGroups: group 1 is bit 1, value 0x0002, which only
  // channel 2 has. Group 33 gives 33 mod 32 = 1 and so the same list.
  Db_GetConfig()->currentScanGroup = 1;
  Display_ListGroupChannels();
  EXPECT_EQ(Feed(), std::string(kHeader) + kRow2);
  Db_GetConfig()->currentScanGroup = 33;  // taken modulo 32
  Display_ListGroupChannels();
  EXPECT_EQ(Feed(), std::string(kHeader) + kRow2);
}

TEST_F(ListingsTest, StatusHumanForm) {
  Display_PrintStatus();
  // The version comes from the build, so this cell is composed here: a 14-column label and the
  // version, filled with blanks to column 22 where CURRENT GROUP begins. The other values are
  // those left by Db_SetDefaults.
  std::string version = std::string("VERSION       ") + KESTREL_PROJECT_VERSION;
  version.resize(22, ' ');
  EXPECT_EQ(Feed(),
            version + "CURRENT GROUP 0 \n"
            "SCAN RATE     2c/s   INACT (TWA)   6 m    PTTD PERIOD   30 ms  SCL           12\n"
            "SYNC  ERRORS  0      SYNC  VOTES   10     FRAME ERRORS  3      FRAME VOTES   30\n"
            "SOUND EVERY   60 m   RESOUND AFTER 4 m    LQA TIMEOUT   180m\n"
            "DBM RETRIES   30     DTM RETRIES   30\n"
            "SCANNING      D      VOICE DETECT  D      LQA           E\n"
            "POLLING       D      GPS           D      ECHO          D      BELLS         D\n"
            "ALLCALLS      D      ANYCALLS      D      MOTD          D\n"
            "LP            D      TIME QUALITY  0\n"
            "TXAL          50     RXAL          50     MXAL          50 \n"
            "MOTD          \"\"\n"
            "RADIO TYPE    ICOM IC706\n");
}

TEST_F(ListingsTest, StatusScanRateAndRadio) {
  struct {
    int scanRate, aqc, radio;
    const char *rate, *radioText;
  } rows[] = {
      {0, 0, 53, "SCAN RATE     1c/s   ", "KENWOOD TS850\n"},
      {0, 1, 63, "SCAN RATE     5c/s   ", "SG2000\n"},
      {2, 0, 99, "SCAN RATE     5c/s   ", "UNKNOWN RADIO\n"},
  };
  for (const auto &row : rows) {
    Db_GetConfig()->scanRate = row.scanRate;
    Db_GetConfig()->aqcEnabled = row.aqc;
    Db_GetConfig()->radioType = row.radio;
    Display_PrintStatus();
    std::string out = Feed();
    EXPECT_NE(out.find(row.rate), std::string::npos) << row.rate;
    // The radio type is the last line of the status, so the end of the output is compared with it.
    EXPECT_EQ(out.substr(out.size() - std::strlen(row.radioText)), row.radioText);
  }
}

TEST_F(ListingsTest, StatusCompactForm) {
  Display_SetListMode(1);
  Display_PrintStatus();
  // An empty MOTD leaves two blanks in a row before the radio name. Below, scanning turns D into
  // E, polling turns the fourth flag from N to Y, and "hello" is listed in capitals. Modes 1 and 2
  // share this form.
  EXPECT_EQ(Feed(), "[ P 00 0 1 6 0 10 3 30 60 D N Y N N  IC706  ]\n");
  Db_GetConfig()->scanningActive = 1;
  Db_GetConfig()->pollingEnabled = 1;
  Db_SetMotdText("hello");
  Db_GetConfig()->radioType = 1;
  Display_SetListMode(2);
  Display_PrintStatus();
  EXPECT_EQ(Feed(), "[ P 00 0 1 6 0 10 3 30 60 E N Y Y N HELLO UNKNOWN  ]\n");
}

TEST_F(ListingsTest, OtherAddressGrid) {
  const char *tokens[] = {"OTHER"};
  Display_SetListMode(2);  // printed whatever the mode
  Display_ListOtherAddresses(tokens, 1);
  std::string out = Feed();
  const std::string start =
      "00 W1AW            01 ............... 02 ............... 03 ............... \n"
      "04 ............... 05 N0CALL          06 ............... 07 ............... \n"
      "08 ............... ";
  EXPECT_EQ(out.substr(0, start.size()), start);
  EXPECT_EQ(out.substr(out.size() - 22), "999 ............... \n\n");
  // Cells run from 00 to 999, four to a line: 1000 / 4 = 250 line ends, plus one for the blank
  // line that closes the grid.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 251);
}

TEST_F(ListingsTest, OtherAddressWithNameAloneOrUnknown) {
  // The first token is the command word and counts towards the number passed. A name without a
  // channel prints nothing; with a channel, an unknown name is reported first. The single-station
  // view is silent in mode 2, and channel 9 is refused because it was never filled in.
  const char *two[] = {"OTHER", "N0CALL"};
  Display_ListOtherAddresses(two, 2);
  EXPECT_EQ(Feed(), "");
  const char *unknown[] = {"OTHER", "NOBODY", "1"};
  Display_ListOtherAddresses(unknown, 3);
  EXPECT_EQ(Feed(), "UNKNOWN OTHER ADDRESS -NOBODY-\n");
  const char *known[] = {"OTHER", "N0CALL", "1"};
  Display_SetListMode(2);
  Display_ListOtherAddresses(known, 3);
  EXPECT_EQ(Feed(), "");
  Display_SetListMode(0);
  const char *freeChannel[] = {"OTHER", "N0CALL", "9"};
  Display_ListOtherAddresses(freeChannel, 3);
  EXPECT_EQ(Feed(), "* CHANNEL NOT IN USE\n");
}

// The two reading lines of the station's LQA cell on channel 1.
std::string LqaLines() {
  // Only the measured half of the cell was seeded, so the OTHER line shows 25, 20, 3 and an age of
  // 4 minutes, while the OWN line shows dashes and an unknown age.
  return "OWN      -       -      -     ??:??:??\n"
         "OTHER   25       20     3     00:00:04\n";
}

TEST_F(ListingsTest, OtherAddressSingleStationView) {
  const char *known[] = {"OTHER", "N0CALL", "1"};
  // Station, channel and LQA readings follow each other in one listing. The type column is D for
  // the learned N0CALL and S for W1AW, whose time was never set and reads as question marks.
  Display_ListOtherAddresses(known, 3);
  EXPECT_EQ(Feed(), std::string("ID OTHER ADDRESS   TYPE TWR(ms) TT(ms)  DD:HH:MM  CH\n"
                                "-- --------------- ---- ------- ------- --------  --\n"
                                "05 N0CALL            D  2048    1045    01:01:05  01\n"
                                "\n") +
                        kHeader + kRow1 + "\n" + "\n        BER    SINAD    MP    AGE\n" +
                        LqaLines());
  const char *never[] = {"OTHER", "W1AW", "2"};
  Display_SetListMode(1);
  Display_ListOtherAddresses(never, 3);
  std::string out = Feed();
  EXPECT_NE(out.find("00 W1AW              S  2048    1045    ??:??:??  00\n"), std::string::npos);
  EXPECT_EQ(out.find("ID RX FREQ"), std::string::npos);  // channel header only in mode 0
}

TEST_F(ListingsTest, OwnAddresses) {
  // The human form shows all 20 slots, with dots for the free ones; the compact form skips free
  // slots and prints one line per address.
  Display_ListOwnAddresses();
  EXPECT_EQ(Feed(),
            "00 K1ABC           01 ............... 02 ............... 03 ME              \n"
            "04 ............... 05 ............... 06 ............... 07 ............... \n"
            "08 ............... 09 ............... 10 ............... 11 ............... \n"
            "12 ............... 13 ............... 14 ............... 15 ............... \n"
            "16 ............... 17 ............... 18 ............... 19 ............... \n");
  Display_SetListMode(1);
  Display_ListOwnAddresses();
  EXPECT_EQ(Feed(), "[ S 00 K1ABC ]\n[ S 03 ME ]\n");
  // The event text still holds the earlier grid behind the two new lines, so only the first 12 +
  // 15 = 27 characters are compared.
  EXPECT_EQ(Display_GetEventText().substr(0, 27), "[ S 03 ME ]\n[ S 00 K1ABC ]\n");
}

TEST_F(ListingsTest, Nets) {
  Display_ListNets();
  std::string grid = Feed();
  // One grid line is four cells of 19 characters (number, blank, 15-column name, blank) and a
  // newline, 77 in all.
  EXPECT_EQ(grid.substr(0, 77),
            "00 NET1            01 ............... 02 ............... 03 ............... \n");
  Display_SetListMode(1);
  Display_ListNets();
  // Slot 00 is printed blank and the members count from 01, so members[0] appears as Slot 01. The
  // Self line gives the own address slot and its name.
  EXPECT_EQ(Feed(),
            "NET  [00] : NET1            \n"
            "Slot [00] : \n"
            "Slot [01] : K1ABC          \n"
            "Slot [02] : N0CALL         \n"
            "Self [00] : K1ABC          \n");
  Display_SetListMode(2);
  Display_ListNets();
  std::string bangs;
  // The mode 2 line always has 20 member places; the two in use leave 18, each marked "!".
  for (int i = 0; i < 18; ++i) bangs += "! ";
  EXPECT_EQ(Feed(), "[ N 00 NET1 K1ABC N0CALL " + bangs + "]\n");
  // Net 1 was never seeded, so printing it gives a notice instead of an empty net.
  Display_PrintNet(Db_GetNetAddress(1));
  EXPECT_EQ(Feed(), "* NOT IN USE\n");
}

// The key column holds the same 14 stars for all keys, whatever their value, and the levels follow
// from the bits. The last check states the rule on its own: the digits set for key 1 must not turn
// up anywhere, even if the layout changes.
TEST_F(ListingsTest, KeysAreNeverShown) {
  Display_ListLpKeys();
  std::string out = Feed();
  EXPECT_EQ(out,
            "ID   KEY            APP LEVEL\n"
            "--   ---            ---------\n"
            "00   ************** AL0     \n"
            "01   ************** AL0   AL2   \n"
            "02   ************** AL0     \n"
            "03   ************** AL0     \n"
            "04   ************** AL0     \n");
  EXPECT_EQ(out.find("123456"), std::string::npos);
}

TEST_F(ListingsTest, ListAllInCompactMode) {
  Display_SetListMode(2);
  Display_ListAll();
  std::string out = Feed();
  // Each position is the first match of a text that opens one section, so rising positions show
  // the order status, channels, other addresses, own addresses, nets. The other addresses keep
  // their grid form even in compact mode.
  size_t status = out.find("[ P 00 "), channels = out.find("[ C 01 "), others = out.find("00 W1AW"),
         own = out.find("[ S 00 K1ABC ]\n"), nets = out.find("[ N 00 NET1");
  EXPECT_EQ(status, 0u);
  EXPECT_LT(status, channels);
  EXPECT_LT(channels, others);
  EXPECT_LT(others, own);
  EXPECT_LT(own, nets);
}

}  // namespace
