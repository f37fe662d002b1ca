/*
 * Runs the channel and scan group dialogs under a scripted driver and checks the records they
 * leave in the station database. A test prepares channels, own addresses, labels and the radio
 * type through the fixture's helpers, then opens a dialog by its id, or builds it directly where
 * it must first be told which channel or group to edit. Scripts run while their dialog is modal
 * and may register another script for a dialog opened from within. Several tests reopen the
 * database before comparing, so that they see what reached the file and not just memory. The text
 * tests compare list lines and printed refusals character by character.
 */
#ifdef KESTREL_HAVE_QT
#include "ui/dialogs/channel_dialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>

#include <string>
#include <vector>

#include "dialog_fixture.h"

using fw::Dialog;
using fw::TestDriver;

namespace {
// The pause of the Goto dialog is a static of its class and outlives a test. It is set to 0 so
// that the tests do not wait, and TearDown sets it to 200 again for whatever runs later in the
// process.
class ChannelDialogs : public DialogDb {
 protected:
  void SetUp() override {
    DialogDb::SetUp();
    ChannelDialogs_Register();
    CGotoChannelDlg::SetPauseForTest(0);
  }
  void TearDown() override {
    CGotoChannelDlg::SetPauseForTest(200);
    DialogDb::TearDown();
  }
};

// Reads either kind of list, because the channel listings use a list widget and the pickers a
// combo box. A control that is neither gives an empty result.
std::vector<std::string> Items(Dialog &d, int id) {
  std::vector<std::string> out;
  if (auto *list = qobject_cast<QListWidget *>(d.Ctl().Get(id))) {
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  } else {
    auto *combo = qobject_cast<QComboBox *>(d.Ctl().Get(id));
    for (int i = 0; combo && i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
  }
  return out;
}
}  // namespace

// Every field of Add Channel lands in the first free slot, in memory and in
// the file read back; a TX frequency of 0 stores the RX frequency.
TEST_F(ChannelDialogs, AddChannelStoresEveryFieldAndTheFileKeepsThem) {
  Own("ALPHA");
  // ALPHA takes the first own address, so BRAVO's index differs from the default one and a
  // selection that was not stored would be noticed.
  const int bravo = Own("BRAVO");
  // Occupies slot 1, which makes slot 2 the first free one, where the new channel has to land.
  Channel(1, 3000000, 3000000);
  Db_SetRadioType(64);
  TestDriver driver;
  driver.OnDialog(IDD_ADD_CHANNEL, [](Dialog &d) {
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_RX_MODE), "USB");
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_PERMISSION), "TXRX");
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_USE), "BOTH");
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_POWER), "100");
    EXPECT_EQ(TestDriver::Text(d, ChannelDlg_GroupCheckId(0)), "GROUP 1");
    // The check box ids do not follow the group order: group 1 is 1370, group 9 is 1362 and group
    // 16 is 1369. ChannelDlg_GroupCheckId maps a group index counted from 0 to its id.
    EXPECT_EQ(TestDriver::Text(d, 1362), "GROUP 9");
    EXPECT_EQ(Items(d, IDC_CH_OWN_ADDRESS), (std::vector<std::string>{"ALPHA", "BRAVO"}));
    TestDriver::SetText(d, IDC_CH_RX_FREQUENCY, "7100000");
    TestDriver::SetText(d, IDC_CH_TX_FREQUENCY, "0");
    TestDriver::SetText(d, IDC_CH_RX_MODE, "USB-D");
    TestDriver::SetText(d, IDC_CH_TX_MODE, "LSB");
    TestDriver::SetText(d, IDC_CH_USE, "DATA");
    TestDriver::SetText(d, IDC_CH_PERMISSION, "RX");
    TestDriver::SetText(d, IDC_CH_OWN_ADDRESS, "BRAVO");
    TestDriver::SetText(d, IDC_CH_POWER, "55");
    TestDriver::SetText(d, IDC_CH_ANTENNA, "10");
    TestDriver::SetText(d, IDC_CH_LP_KEY, "4");
    TestDriver::Click(d, IDC_CH_ATTENUATOR);
    TestDriver::Click(d, ChannelDlg_GroupCheckId(1));  // group 2
    TestDriver::Click(d, 1369);                        // group 16
    TestDriver::Click(d, IDC_CH_NO_SOUNDING);
    TestDriver::Click(d, IDC_ADD_NO_CALLING);
    TestDriver::SetText(d, IDC_CH_ASSOCIATED, "100");
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_ADD_CHANNEL), fw::IDOK);
  // Reads the database back from its file, so the expectations below hold for what was saved. The
  // record pointer is fetched after this and not before.
  Reopen();
  const ChannelRecord *r = Db_GetChannel(2);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->inUse, 1);
  EXPECT_EQ(r->addedFlag, 1);
  EXPECT_EQ(r->number, 2);
  EXPECT_EQ(r->rxFrequency, 7100000);
  EXPECT_EQ(r->txFrequency, 7100000);
  // Modes are stored as numbers: 0 is LSB, 1 USB, 21 LSB-D and 22 USB-D. Radio type 64 has data
  // modes, so USB-D is kept next to LSB.
  EXPECT_EQ(r->rxMode, 22);
  EXPECT_EQ(r->txMode, 0);
  EXPECT_EQ(r->use, 2);
  EXPECT_EQ(r->usage, 0);
  EXPECT_EQ(r->selfAddress, bravo);
  EXPECT_EQ(r->power, 55);
  EXPECT_EQ(r->antenna, 10);
  EXPECT_EQ(r->lpKey, 4);
  EXPECT_EQ(r->attenuator, 1);
  // Bit n stands for group n + 1: group 2 gives 0x0002 and group 16 gives 0x8000, together 0x8002.
  EXPECT_EQ(r->scanGroups, 0x8002);
  // The flags add up: 1 for no sounding, 2 for no reporting and 4 for no calling. The two boxes
  // clicked give 1 + 4 = 5.
  EXPECT_EQ(r->flags, 5);
  EXPECT_EQ(r->associatedChannel, 100);
  EXPECT_EQ(r->soundCountdown, 0);
  // One OK fills one slot; the next one must still be free.
  EXPECT_EQ(Db_GetChannel(3)->inUse, 0);
}

// Out-of-range fields keep the dialog open with the range message and add
// nothing; Modify Channel accepts power 0.
TEST_F(ChannelDialogs, RangesAreCheckedBeforeAnythingIsStored) {
  // One wrong field per row, with the exact message expected for it. A TX frequency of 0 is not
  // among them, because it stands for "same as RX"; an RX frequency of 0 is refused.
  const struct {
    int id;
    const char *text;
    const char *message;
  } rows[] = {
      {IDC_CH_POWER, "0", "Please enter an integer between 1 and 10000."},
      {IDC_CH_POWER, "10001", "Please enter an integer between 1 and 10000."},
      // The console's rule for a frequency: ADD CHANNELS refuses the same.
      {IDC_CH_RX_FREQUENCY, "1000000001", "FREQUENCY IN HZ: A WHOLE NUMBER FROM 100000 TO 60000000"},
      {IDC_CH_RX_FREQUENCY, "0", "FREQUENCY IN HZ: A WHOLE NUMBER FROM 100000 TO 60000000"},
      {IDC_CH_RX_FREQUENCY, "99999", "FREQUENCY IN HZ: A WHOLE NUMBER FROM 100000 TO 60000000"},
      {IDC_CH_TX_FREQUENCY, "-1", "FREQUENCY IN HZ: A WHOLE NUMBER FROM 100000 TO 60000000"},
      {IDC_CH_TX_FREQUENCY, "60000001", "FREQUENCY IN HZ: A WHOLE NUMBER FROM 100000 TO 60000000"},
      {IDC_CH_ANTENNA, "11", "Please enter an integer between 0 and 10."},
      {IDC_CH_LP_KEY, "5", "Please enter an integer between 0 and 4."},
      {IDC_CH_ASSOCIATED, "101", "Please enter an integer between 0 and 100."},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.text);
    TestDriver driver;
    bool stayed = false;
    driver.OnDialog(IDD_ADD_CHANNEL, [&](Dialog &d) {
      // A valid RX frequency goes in first, so the row's own field is the only one that can be
      // refused. In the RX rows the second text replaces it.
      TestDriver::SetText(d, IDC_CH_RX_FREQUENCY, "7000000");
      TestDriver::SetText(d, row.id, row.text);
      TestDriver::PressOk(d);
      stayed = d.isVisible();
      // The focus must land on the refused field, so that the operator can correct it at once.
      EXPECT_EQ(d.Ctl().FocusedId(), row.id);
      TestDriver::PressCancel(d);
    });
    EXPECT_EQ(driver.Open(IDD_ADD_CHANNEL), fw::IDCANCEL);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].text, row.message);
    EXPECT_EQ(Db_GetChannel(1)->inUse, 0);
  }
  Channel(4, 5000000, 5000000);
  TestDriver driver;
  driver.OnDialog(IDD_MODIFY_CHANNEL, [](Dialog &d) {
    TestDriver::SetText(d, IDC_CH_POWER, "0");
    TestDriver::PressOk(d);
  });
  // Modify Channel has to know its channel before it opens, so the object is built here and run
  // with DoModal. The driver still finds its script by the dialog id.
  CModifyChannelDlg modify;
  modify.SetChannel(4);
  EXPECT_EQ(modify.DoModal(), fw::IDOK);
  EXPECT_TRUE(driver.Boxes().empty());
  EXPECT_EQ(Db_GetChannel(4)->power, 0);
}

// The mode boxes by radio type, through both dialogs. A data mode is kept
// on a radio with data modes (the same list for both dialogs); otherwise a
// data mode in either box makes both USB. Modify keeps a stored mode whose
// text is no choice (its box opens empty).
TEST_F(ChannelDialogs, ModeRuleTablePerRadioType) {
  const struct {
    int radioType;
    bool modify;
    // Stored modes that have no entry in the boxes are 2 (CW) and 5 (AM). They matter because
    // Modify must tell a box the operator left empty from one in which a mode was chosen.
    int storedRx, storedTx;  // Modify only
    const char *rx;          // null: leave the box as it opened
    const char *tx;
    int wantRx, wantTx;
  } rows[] = {
      {64, false, 0, 0, "USB-D", "LSB", 22, 0},
      {6, false, 0, 0, "USB-D", "LSB", 1, 1},
      {6, false, 0, 0, "LSB", "USB", 0, 1},
      {31, false, 0, 0, "USB-D", "USB", 22, 1},
      {31, true, 1, 1, "USB-D", "USB", 22, 1},
      {31, true, 22, 22, nullptr, nullptr, 22, 22},  // an unchanged OK keeps USB-D
      {175, false, 0, 0, "LSB-D", "USB-D", 21, 22},
      {5, true, 1, 1, "LSB", "LSB-D", 0, 21},
      {0, false, 0, 0, "LSB", "LSB-D", 1, 1},
      {53, true, 1, 1, "USB-D", "USB-D", 22, 22},
      {163, false, 0, 0, "USB-D", "USB-D", 22, 22},
      {6, true, 2, 5, nullptr, nullptr, 2, 5},   // CW and AM shown empty, kept
      {6, true, 2, 1, "LSB", nullptr, 0, 1},
      {6, true, 2, 1, "USB-D", nullptr, 1, 1},
      {6, false, 0, 0, "FOO", "LSB", 1, 0},     // Add: an unknown text is USB
      {6, true, 0, 0, "FOO", "USB", 0, 1},      // Modify: it keeps the stored mode
  };
  // The rule looks at both boxes together. On type 6, USB-D with LSB gives 1 and 1: the LSB box
  // becomes USB too, although its own mode was allowed. On type 31 the same USB-D stays 22.
  for (const auto &row : rows) {
    SCOPED_TRACE(std::to_string(row.radioType) + (row.modify ? " modify " : " add ") + (row.rx ? row.rx : "-") +
                 "/" + (row.tx ? row.tx : "-"));
    // Empties the channel table so that Add uses slot 1 in every row, where the result is read.
    Db_ClearChannels();
    Db_SetRadioType(row.radioType);
    TestDriver driver;
    auto script = [&](Dialog &d) {
      if (row.modify && (row.storedRx == 2 || row.storedRx == 5)) {
        EXPECT_EQ(TestDriver::Text(d, IDC_CH_RX_MODE), "");
      }
      if (row.rx) TestDriver::SetText(d, IDC_CH_RX_MODE, row.rx);
      if (row.tx) TestDriver::SetText(d, IDC_CH_TX_MODE, row.tx);
      // Add opens without a usable RX frequency and would refuse OK; Modify already has one from
      // the stored record.
      if (!row.modify) TestDriver::SetText(d, IDC_CH_RX_FREQUENCY, "7000000");
      TestDriver::PressOk(d);
    };
    // Modify works on a record prepared in slot 9 with the row's stored modes, Add on a fresh one,
    // so the two branches read their results from different slots.
    if (row.modify) {
      ChannelRecord *ch = Channel(9, 7000000, 7000000);
      ch->rxMode = row.storedRx;
      ch->txMode = row.storedTx;
      driver.OnDialog(IDD_MODIFY_CHANNEL, script);
      CModifyChannelDlg modify;
      modify.SetChannel(9);
      ASSERT_EQ(modify.DoModal(), fw::IDOK);
      EXPECT_EQ(Db_GetChannel(9)->rxMode, row.wantRx);
      EXPECT_EQ(Db_GetChannel(9)->txMode, row.wantTx);
    } else {
      driver.OnDialog(IDD_ADD_CHANNEL, script);
      ASSERT_EQ(driver.Open(IDD_ADD_CHANNEL), fw::IDOK);
      EXPECT_EQ(Db_GetChannel(1)->rxMode, row.wantRx);
      EXPECT_EQ(Db_GetChannel(1)->txMode, row.wantTx);
    }
  }
}

// Modify Channel opens with the stored record and an unchanged OK keeps it,
// apart from what storing resets (added, sounding countdown).
TEST_F(ChannelDialogs, ModifyChannelShowsTheRecordAndAnUnchangedOkKeepsIt) {
  Own("ALPHA");
  const int bravo = Own("BRAVO");
  Db_SetRadioType(64);
  ChannelRecord *ch = Channel(12, 14109000, 14109500);
  // The fields get values that differ from what a new channel shows, such as power 250 instead of
  // 100, so a box that was not filled from the record would fail its check.
  ch->rxMode = 22;
  ch->txMode = 0;
  ch->use = 1;
  ch->usage = 0;
  ch->selfAddress = bravo;
  ch->power = 250;
  ch->antenna = 3;
  ch->lpKey = 2;
  ch->attenuator = 1;
  ch->scanGroups = 0x0101;  // groups 1 and 9
  ch->flags = 6;
  ch->associatedChannel = 44;
  // A value other than 0 is needed here, or the reset of the countdown on storing could not be
  // seen.
  ch->soundCountdown = 9;
  // Copied before the dialog opens, because OK writes to the same database slot.
  const ChannelRecord before = *ch;
  TestDriver driver;
  driver.OnDialog(IDD_MODIFY_CHANNEL, [](Dialog &d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Modify Channel");
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_RX_FREQUENCY), "14109000");
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_TX_FREQUENCY), "14109500");
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_RX_MODE), "USB-D");
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_TX_MODE), "LSB");
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_USE), "VOICE");
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_PERMISSION), "RX");
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_OWN_ADDRESS), "BRAVO");
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_POWER), "250");
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_ANTENNA), "3");
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_LP_KEY), "2");
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_ASSOCIATED), "44");
    EXPECT_EQ(d.Ctl().Check(IDC_CH_ATTENUATOR), 1);
    EXPECT_EQ(d.Ctl().Check(1370), 1);
    EXPECT_EQ(d.Ctl().Check(1362), 1);
    EXPECT_EQ(d.Ctl().Check(1371), 0);
    // Flags 6 is 2 + 4: no reporting and no calling are checked, no sounding (1) is not.
    EXPECT_EQ(d.Ctl().Check(IDC_CH_NO_SOUNDING), 0);
    EXPECT_EQ(d.Ctl().Check(IDC_MOD_NO_REPORTING), 1);
    EXPECT_EQ(d.Ctl().Check(IDC_MOD_NO_CALLING), 1);
    TestDriver::PressOk(d);
  });
  CModifyChannelDlg modify;
  modify.SetChannel(12);
  ASSERT_EQ(modify.DoModal(), fw::IDOK);
  Reopen();
  ChannelRecord want = before;
  want.soundCountdown = 0;
  want.addedFlag = 1;
  const ChannelRecord *after = Db_GetChannel(12);
  // Comparing the whole record also covers fields that have no check of their own, so a new field
  // that Modify fails to carry over would be caught as well.
  EXPECT_EQ(std::memcmp(after, &want, sizeof want), 0);
}

// Select Channel to Modify lists "%.2d  RX %9ldHz - TX %9ldHz" lines and
// opens Modify Channel for the chosen one.
TEST_F(ChannelDialogs, SelectChannelToModifyOpensModifyForTheChosenLine) {
  Channel(7, 7100000, 7100000);
  Channel(12, 14109000, 14109500);
  // One driver holds both scripts. OK in the first dialog opens the second, so the changed
  // frequency is typed in Modify Channel before Open returns.
  TestDriver driver;
  driver.OnDialog(IDD_SELECT_CHANNEL_TO_MODIFY, [](Dialog &d) {
    EXPECT_EQ(Items(d, IDC_CHANNEL_PICKER),
              (std::vector<std::string>{"07  RX   7100000Hz - TX   7100000Hz", "12  RX  14109000Hz - TX  14109500Hz"}));
    d.Ctl().SetCurSel(IDC_CHANNEL_PICKER, 1);
    TestDriver::PressOk(d);
  });
  driver.OnDialog(IDD_MODIFY_CHANNEL, [](Dialog &d) {
    EXPECT_EQ(TestDriver::Text(d, IDC_CH_RX_FREQUENCY), "14109000");
    TestDriver::SetText(d, IDC_CH_RX_FREQUENCY, "14110000");
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_SELECT_CHANNEL_TO_MODIFY), fw::IDOK);
  // Nothing pending means that both scripts ran, and so that Modify Channel did open.
  EXPECT_EQ(driver.Pending(), 0u);
  EXPECT_TRUE(driver.Unexpected().empty());
  Reopen();
  EXPECT_EQ(Db_GetChannel(12)->rxFrequency, 14110000);
  EXPECT_EQ(Db_GetChannel(7)->rxFrequency, 7100000);
}

// Delete Channel frees the chosen slot; a number outside 1..100 or of a
// free slot deletes nothing and says so; an empty choice says nothing.
TEST_F(ChannelDialogs, DeleteChannelFreesTheChosenSlotOnly) {
  Channel(7, 7100000, 7100000);
  Channel(12, 14109000, 14109500);
  const struct {
    const char *text;
    bool said;
  } refused[] = {{"", false}, {"150  RX", true}, {"0", true}, {"33", true}, {"x12", true}};
  // The number is read from the start of the text, so "150  RX" counts as 150 and "x12" must not
  // reach channel 12. Both channels are checked after each row.
  for (const auto &row : refused) {
    SCOPED_TRACE(row.text);
    // Empties the event text, so a refusal printed for an earlier row is not taken for this one's.
    Display_ResetForTest();
    TestDriver driver;
    driver.OnDialog(IDD_DELETE_CHANNEL, [&](Dialog &d) {
      TestDriver::SetText(d, IDC_CHANNEL_PICKER, row.text);
      TestDriver::PressOk(d);
    });
    driver.Open(IDD_DELETE_CHANNEL);
    EXPECT_EQ(Db_GetChannel(7)->inUse, 1);
    EXPECT_EQ(Db_GetChannel(12)->inUse, 1);
    EXPECT_EQ(EventText().find("* CHANNEL NOT IN USE") != std::string::npos, row.said) << EventText();
  }
  TestDriver driver;
  // Entry 0 is channel 7, the lower of the two in use; channel 12 has to survive.
  driver.OnDialog(IDD_DELETE_CHANNEL, [](Dialog &d) {
    d.Ctl().SetCurSel(IDC_CHANNEL_PICKER, 0);
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_DELETE_CHANNEL);
  Reopen();
  EXPECT_EQ(Db_GetChannel(7)->inUse, 0);
  EXPECT_EQ(Db_GetChannel(12)->inUse, 1);
}

// Goto Channel tunes the chosen channel (it becomes the current one); a
// typed number outside 1..100 tunes nothing and prints the refusal.
TEST_F(ChannelDialogs, GotoChannelTunesOnlyAChannelInUse) {
  Channel(7, 7100000, 7100000);
  Channel(12, 14109000, 14109500);
  // The rows build on each other: the first moves from 7 to 12, the four in the middle must leave
  // 12 in place, and the last goes back to 7. An empty text tunes nothing and prints nothing,
  // unlike a number out of range.
  Db_SetCurrentChannel(7);
  const struct {
    const char *text;
    int wantCurrent;
    bool refused;
  } rows[] = {{"12  RX  14109000Hz - TX  14109500Hz", 12, false},
              {"150", 12, true},
              {"0", 12, true},
              {"101", 12, true},
              {"", 12, false},
              {"7", 7, false}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.text);
    Display_ResetForTest();
    TestDriver driver;
    driver.OnDialog(IDD_GOTO_CHANNEL, [&](Dialog &d) {
      TestDriver::SetText(d, IDC_CHANNEL_PICKER, row.text);
      TestDriver::PressOk(d);
    });
    driver.Open(IDD_GOTO_CHANNEL);
    EXPECT_EQ(Db_GetCurrentChannel(), row.wantCurrent);
    EXPECT_EQ(EventText().find("* CHANNEL NOT IN USE") != std::string::npos, row.refused) << EventText();
  }
}

// List lines written by hand from the listing's column format.
TEST_F(ChannelDialogs, ChannelListLinesAreTheFixedColumnFormat) {
  const int kestrel = Own("KESTREL");
  // The two channels that get no own address below show KESTREL in their lines, which relies on
  // this index being 0.
  ASSERT_EQ(kestrel, 0);
  ChannelRecord *a = Channel(7, 7100000, 7100000);
  a->txMode = 22;
  // 0x5 has bits 0 and 2 set, printed as the letters A and C in columns 1 and 3 with dots between:
  // "A.C.....".
  a->scanGroups = 0x5;  // groups 1 and 3
  // The SRC letters show what is permitted, so a set flag blanks its letter: 2 removes the R and
  // leaves "S C", 7 leaves three blanks, and 0 prints "SRC".
  a->flags = 2;
  a->associatedChannel = 3;
  a->antenna = 1;
  a->use = 2;
  a->attenuator = 1;
  ChannelRecord *b = Channel(12, 14109000, 14109500);
  b->rxMode = 0;
  b->txMode = 0;
  b->usage = 0;
  b->scanGroups = 0x100;  // group 9 only: nothing in the eight columns
  b->flags = 7;
  b->soundCountdown = 15;
  // Five digits are wider than the power column. The value is printed in full and pushes the
  // columns after it to the right.
  b->power = 10000;
  b->use = 1;
  ChannelRecord *c = Channel(100, 29000000, 29000000);
  c->rxMode = 2;
  c->txMode = 77;
  c->usage = 2;
  c->scanGroups = 0xFF;
  c->use = 9;
  c->selfAddress = 5;  // a free slot: no name
  EXPECT_EQ(ChannelDlg_ListLine(*a),
            "07 7100000  Hz USB 7100000  Hz USB-D BX  A.C..... S C 03   0 KESTREL         001 100  D  YES");
  EXPECT_EQ(ChannelDlg_ListLine(*b),
            "12 14109000 Hz LSB 14109500 Hz LSB RX  ........     00  15 KESTREL         000 10000  V  NO ");
  EXPECT_EQ(ChannelDlg_ListLine(*c),
            "100 29000000 Hz CW  29000000 Hz ??? ??? ABCDEFGH SRC 00   0                 000 100  U  NO ");
  EXPECT_STREQ(kChannelListHeading,
               "ID RX FREQ    MODE TX FREQ    MODE T/R GRPS     SRC AS SND SELF            ANT PWR% USE ATTN");
}

// The two listings: all channels in use, or those of the current group; a
// double click modifies a line, which leaves the group listing when the
// channel left the group.
TEST_F(ChannelDialogs, ListingsShowAllOrTheCurrentGroupAndFollowAModify) {
  Channel(3, 3000000, 3000000);
  ChannelRecord *b = Channel(5, 5000000, 5000000);
  b->scanGroups = 0x2;  // group 2 only
  // 0x3 puts channel 9 in groups 1 and 2. It stays in the group listing after channel 5 has left.
  Channel(9, 9000000, 9000000)->scanGroups = 0x3;
  TestDriver driver;
  std::vector<std::string> all, group;
  driver.OnDialog(IDD_CHANNELS_INFORMATION, [&](Dialog &d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Channels Information");
    EXPECT_EQ(TestDriver::Text(d, IDC_CHANNEL_HEADING), kChannelListHeading);
    all = Items(d, IDC_CHANNEL_LIST);
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_CHANNELS_INFORMATION);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].substr(0, 3), "03 ");
  EXPECT_EQ(all[1].substr(0, 3), "05 ");
  EXPECT_EQ(all[2].substr(0, 3), "09 ");

  // The current group counts from 0, so 1 is group 2 and selects the channels with bit 0x2: 5 and
  // 9.
  Db_GetConfig()->currentScanGroup = 1;
  driver.OnDialog(IDD_GROUP_CHANNELS, [&](Dialog &d) {
    group = Items(d, IDC_CHANNEL_LIST);
    ASSERT_EQ(group.size(), 2u);
    // Line 0 is channel 5: take it out of group 2.
    driver.OnDialog(IDD_MODIFY_CHANNEL, [](Dialog &m) {
      // The first click clears group 2 and the second sets group 3, which turns the mask 0x2 into
      // 0x4. Channel 5 thus keeps a group, but not the one being listed.
      TestDriver::Click(m, ChannelDlg_GroupCheckId(1));
      TestDriver::Click(m, ChannelDlg_GroupCheckId(2));
      TestDriver::PressOk(m);
    });
    // Opens the modify dialog for a line and returns when that dialog has closed, so its script
    // must be registered beforehand and the list read next is the refreshed one.
    static_cast<CChannelsInformationDlg &>(d).OpenLine(0);
    group = Items(d, IDC_CHANNEL_LIST);
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_GROUP_CHANNELS);
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(group[0].substr(0, 3), "09 ");
  EXPECT_EQ(Db_GetChannel(5)->scanGroups, 0x4);
  EXPECT_TRUE(driver.Unexpected().empty());
}

// Current Group Setup: the buttons carry the labels, OK sets the group; the
// label editor edits the chosen group's label, and its return shows the new
// captions with the configured group chosen again.
TEST_F(ChannelDialogs, CurrentGroupSetupChoosesTheActiveGroupAndEditsItsLabel) {
  // Index 4 is the fifth group. Groups without a label of their own show "GROUP n", as index 15
  // does with "GROUP 16".
  Label(4, "FIVE");
  Db_GetConfig()->currentScanGroup = 2;
  TestDriver driver;
  driver.OnDialog(IDD_CURRENT_GROUP_SETUP, [&](Dialog &d) {
    EXPECT_EQ(TestDriver::Text(d, IDC_GROUP_FIRST + 4), "FIVE");
    EXPECT_EQ(TestDriver::Text(d, IDC_GROUP_FIRST + 15), "GROUP 16");
    EXPECT_EQ(d.Ctl().Check(IDC_GROUP_FIRST + 2), 1);
    // Selects the group whose label is to be edited. The configured group is still 2 at this
    // point, since the choice takes effect on OK.
    TestDriver::Click(d, IDC_GROUP_FIRST + 4);
    driver.OnDialog(IDD_EDIT_GROUP_LABEL, [](Dialog &e) {
      EXPECT_EQ(e.windowTitle().toStdString(), "Edit Group Label");
      EXPECT_EQ(TestDriver::Text(e, IDC_GROUP_LABEL_TEXT), "FIVE");
      TestDriver::SetText(e, IDC_GROUP_LABEL_TEXT, "FIFTH GROUP");
      TestDriver::PressOk(e);
    });
    TestDriver::Click(d, IDC_EDIT_GROUP_TEXT);
    EXPECT_EQ(TestDriver::Text(d, IDC_GROUP_FIRST + 4), "FIFTH GROUP");
    // After the label editor closes, the buttons are set from the configuration again, so the
    // click on index 4 is lost and has to be repeated below before OK.
    EXPECT_EQ(d.Ctl().Check(IDC_GROUP_FIRST + 2), 1);
    EXPECT_EQ(d.Ctl().Check(IDC_GROUP_FIRST + 4), 0);
    TestDriver::Click(d, IDC_GROUP_FIRST + 4);
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_CURRENT_GROUP_SETUP), fw::IDOK);
  EXPECT_EQ(Db_GetConfig()->currentScanGroup, 4);
  EXPECT_STREQ(Db_GetConfig()->groupLabels[4], "FIFTH GROUP");
  EXPECT_EQ(driver.Pending(), 0u);
  driver.OnDialog(IDD_CURRENT_GROUP_SETUP, [](Dialog &d) {
    // A choice followed by Cancel must leave the group at 4, the value the first run stored.
    TestDriver::Click(d, IDC_GROUP_FIRST + 9);
    TestDriver::PressCancel(d);
  });
  driver.Open(IDD_CURRENT_GROUP_SETUP);
  EXPECT_EQ(Db_GetConfig()->currentScanGroup, 4);
  EXPECT_TRUE(driver.Unexpected().empty());
}

// Edit Group Label: 39 characters at most; Cancel keeps the label.
TEST_F(ChannelDialogs, EditGroupLabelTakesAtMost39Characters) {
  // 39 characters is the longest label. The row with a null text stands for this string, in its
  // input as well as in its expected value.
  const std::string longest(39, 'L');
  const struct {
    const char *text;
    bool ok;
    std::string want;
  } rows[] = {{"NEW", true, "NEW"},
              {"", true, ""},
              {nullptr, true, longest},
              // The box takes no 40th character.
              {"1234567890123456789012345678901234567890", true, "123456789012345678901234567890123456789"},
              {"CANCELLED", false, "OLD"}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.text ? row.text : "39 characters");
    // Every row starts from the same label, so the cancelled one can show that "OLD" was kept.
    Label(6, "OLD");
    TestDriver driver;
    driver.OnDialog(IDD_EDIT_GROUP_LABEL, [&](Dialog &d) {
      TestDriver::SetText(d, IDC_GROUP_LABEL_TEXT, row.text ? row.text : longest);
      if (row.ok) TestDriver::PressOk(d);
      else TestDriver::PressCancel(d);
    });
    CEditGroupLabelDlg edit;
    edit.SetGroup(6);
    edit.DoModal();
    EXPECT_EQ(std::string(Db_GetConfig()->groupLabels[6]), row.want);
    // A text that is too long is cut at the limit without a message: of the 40 digits the last 0
    // is missing and the label ends in 9.
    EXPECT_TRUE(driver.Boxes().empty());
  }
}
#endif
