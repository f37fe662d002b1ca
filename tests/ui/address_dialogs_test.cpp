/*
 * Drives the address dialogs as an operator would and checks what the database holds afterwards,
 * together with the texts of the information windows. A test first gives the driver a handler for
 * a dialog and then opens that dialog; the handler fills the controls and presses a button while
 * the dialog is up, and Open returns the button's result. Where one dialog brings up another, the
 * second handler has to be in place before the step that opens it. Refusals show up in two places:
 * message boxes in the driver's list, and the database's warnings in the spy behind the notify
 * port. Without KESTREL_HAVE_QT nothing here is compiled.
 */
#ifdef KESTREL_HAVE_QT
#include "ui/dialogs/address_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QListWidget>

#include <string>
#include <vector>

#include "ale/link/link_sm.h"
#include "core/notify.h"
#include "dialog_fixture.h"
#include "ui/dialogs/info_dialogs.h"

using fw::Dialog;
using fw::TestDriver;

namespace {
// Records the warning boxes the database's refusals raise.
class WarningSpy final : public NotifyPort {
 public:
  void TextChanged(NotifyText, const char *, bool) override {}
  void StatusChanged(StatusPane, int) override {}
  // Keeps a copy of the text, so the caller's buffer may go away after the call.
  void WarningBox(const char *text) override { warnings.emplace_back(text); }
  void PromptOwnAddress() override {}
  void Beep(int, int) override {}
  int ShellOpen(const char *) override { return -1; }
  void EnableDataBar(bool) override {}
  // Collects over the whole test in the order raised. The tests compare the complete list, so a
  // warning too many fails just as a missing one does.
  std::vector<std::string> warnings;
};

class AddressDialogs : public DialogDb {
 protected:
  // The information dialogs are registered too, because List Other Addresses opens the Address
  // Information window.
  void SetUp() override {
    DialogDb::SetUp();
    AddressDialogs_Register();
    InfoDialogs_Register();
    Notify_SetPort(&spy_);
  }
  // The port is taken away while spy_ still exists; left in place, it would point at a destroyed
  // member once the fixture is gone. The linked table is cleared so that its stations do not reach
  // the next test.
  void TearDown() override {
    Notify_SetPort(nullptr);
    LinkedTable_Clear();
    DialogDb::TearDown();
  }
  WarningSpy spy_;
};

// Gives an empty vector when the control is missing or is no list widget, so a wrong id fails the
// comparison instead of crashing.
std::vector<std::string> ListItems(Dialog &d, int id) {
  std::vector<std::string> out;
  if (auto *list = qobject_cast<QListWidget *>(d.Ctl().Get(id)))
    for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

// Reads the name whether or not the slot is in use, so the tests check inUse separately.
std::string OwnName(int slot) { return Dialogs_Name(Db_GetOwnAddress(slot)->name); }
}  // namespace

// Member slots and their combo boxes, as the shared net layout numbers them.
TEST(AddressDialogLayout, NetMemberSlotsMapToTheirControls) {
  // Entry 0 is a filler, as slots count from 1. The ids are not one run: slots 1 to 5 and 12 to 20
  // are 1115 + k, slots 6 to 10 are 1116 + k, and slot 11 takes the 1121 left between them.
  const int want[21] = {0,    1116, 1117, 1118, 1119, 1120, 1122, 1123, 1124, 1125, 1126,
                        1121, 1127, 1128, 1129, 1130, 1131, 1132, 1133, 1134, 1135};
  for (int k = 1; k <= 20; ++k) EXPECT_EQ(AddressDlg_MemberId(k), want[k]) << k;
}

TEST_F(AddressDialogs, OwnAddressesAddModifyAndDeleteWithTheInUseRule) {
  TestDriver driver;
  // The empty name and the second ALPHA also close the dialog with OK but store nothing, which is
  // why slot 2 is still free below.
  const char *adds[] = {"", "ALPHA", "BRAVO", "ALPHA"};
  for (const char *name : adds) {
    driver.OnDialog(IDD_ADD_OWN_ADDRESS, [name](Dialog &d) {
      TestDriver::SetText(d, IDC_ADD_OWN, name);
      TestDriver::PressOk(d);
    });
    EXPECT_EQ(driver.Open(IDD_ADD_OWN_ADDRESS), fw::IDOK);
  }
  EXPECT_EQ(OwnName(0), "ALPHA");
  EXPECT_EQ(OwnName(1), "BRAVO");
  EXPECT_EQ(Db_GetOwnAddress(2)->inUse, 0);

  // Rename through Select Address.
  driver.OnDialog(IDD_SELECT_OWN_ADDRESS, [](Dialog &d) {
    EXPECT_EQ(d.Ctl().Count(IDC_SELECT_ADDRESS), 2);
    TestDriver::SetText(d, IDC_SELECT_ADDRESS, "BRAVO");
    TestDriver::PressOk(d);
  });
  // Queued before Select Address is opened, because pressing OK there brings up this dialog within
  // the same Open call.
  driver.OnDialog(IDD_MODIFY_OWN_ADDRESS, [](Dialog &d) {
    EXPECT_EQ(TestDriver::Text(d, IDC_MODIFY_OWN), "BRAVO");
    TestDriver::SetText(d, IDC_MODIFY_OWN, "BRAVO2");
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_SELECT_OWN_ADDRESS);
  EXPECT_EQ(OwnName(1), "BRAVO2");

  // ALPHA is the self address of a channel: refused with the warning.
  Channel(3, 3000000, 3000000)->selfAddress = 0;
  // Three outcomes: ALPHA is refused, BRAVO2 goes, and NOBODY matches nothing and raises no
  // warning. So exactly one warning is left at the end.
  for (const char *name : {"ALPHA", "BRAVO2", "NOBODY"}) {
    driver.OnDialog(IDD_DELETE_OWN_ADDRESS, [name](Dialog &d) {
      TestDriver::SetText(d, IDC_DELETE_OWN, name);
      TestDriver::PressOk(d);
    });
    driver.Open(IDD_DELETE_OWN_ADDRESS);
  }
  EXPECT_EQ(spy_.warnings, (std::vector<std::string>{"OWN Address In Use"}));
  Reopen();
  EXPECT_EQ(Db_GetOwnAddress(0)->inUse, 1);
  EXPECT_EQ(Db_GetOwnAddress(1)->inUse, 0);
  EXPECT_TRUE(driver.Unexpected().empty());
}

// Letters typed into an address box become capitals.
TEST_F(AddressDialogs, TypedAddressesBecomeCapitals) {
  TestDriver driver;
  driver.OnDialog(IDD_ADD_OWN_ADDRESS, [](Dialog &d) {
    QWidget *edit = d.Ctl().Get(IDC_ADD_OWN);
    for (char ch : std::string("k1abc")) {
      const QString text(QChar::fromLatin1(ch));
      // The key code is 0, so the letter travels in the event's text alone. sendEvent delivers
      // before it returns and does not take the event over, so an event on the stack is fine here.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
      QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(TestDriver::Text(d, IDC_ADD_OWN), "K1ABC");
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_ADD_OWN_ADDRESS);
  EXPECT_NE(Db_FindOwnAddress("K1ABC"), nullptr);
}

// An address the console could neither call nor delete is refused where it
// is typed, with the address rule; the dialog stays open and nothing is kept.
TEST_F(AddressDialogs, AddressesFollowTheConsolesRule) {
  const struct {
    int dialog, field;
  } boxes[] = {
      {IDD_ADD_OWN_ADDRESS, IDC_ADD_OWN},
      {IDD_ADD_OTHER_ADDRESS, IDC_OTHER_NAME},
  };
  for (const auto &b : boxes) {
    for (const char *typed : {"K1-AB", "K1AB!", "K1 AB"}) {
      SCOPED_TRACE(typed);
      // A fresh driver for each name, so Boxes() holds this round's message only.
      TestDriver driver;
      bool open = false;
      driver.OnDialog(b.dialog, [&](Dialog &d) {
        TestDriver::SetText(d, b.field, typed);
        TestDriver::PressOk(d);
        // Read right after OK: a refused address must leave the dialog up. It then has to be
        // cancelled, or Open would not return; that is why IDCANCEL is expected.
        open = d.isVisible();
        TestDriver::PressCancel(d);
      });
      EXPECT_EQ(driver.Open(b.dialog), fw::IDCANCEL);
      EXPECT_TRUE(open);
      ASSERT_EQ(driver.Boxes().size(), 1u);
      EXPECT_EQ(driver.Boxes()[0].text, "AN ADDRESS IS 1 TO 15 OF THE CHARACTERS A-Z 0-9 @ ?");
      EXPECT_EQ(Db_FindOwnAddress(typed), nullptr);
      EXPECT_EQ(Db_FindOtherAddress(typed), nullptr);
    }
  }
}

TEST_F(AddressDialogs, OtherAddressesAddModifyDeleteAndReset) {
  // Fills slots 0 to 299, so the addresses under test start at slot 300, a number that no longer
  // fits in a byte.
  for (int i = 0; i < 300; ++i) Other(("FILL" + std::to_string(i)).c_str());
  TestDriver driver;
  const struct {
    const char *name, *tt, *twr;
  } adds[] = {{"K1ABC", "0", "0"}, {"W2XYZ", "500", "900"}, {"", "1", "1"}};
  for (const auto &a : adds) {
    driver.OnDialog(IDD_ADD_OTHER_ADDRESS, [&a](Dialog &d) {
      EXPECT_EQ(TestDriver::Text(d, IDC_OTHER_TT), "1045");
      EXPECT_EQ(TestDriver::Text(d, IDC_OTHER_TWR), "2048");
      TestDriver::SetText(d, IDC_OTHER_NAME, a.name);
      TestDriver::SetText(d, IDC_OTHER_TT, a.tt);
      TestDriver::SetText(d, IDC_OTHER_TWR, a.twr);
      TestDriver::PressOk(d);
    });
    driver.Open(IDD_ADD_OTHER_ADDRESS);
  }
  // The 1 marks the address as learned, which the reset further down goes by.
  Other("HEARD", 1);
  Reopen();
  const OtherAddressRecord *k = Db_GetOtherAddress(300);
  EXPECT_EQ(Dialogs_Name(k->name), "K1ABC");
  EXPECT_EQ(k->twrMs, 2048);
  EXPECT_EQ(k->twrtMs, 1045);
  EXPECT_EQ(k->learned, 0);
  const OtherAddressRecord *w = Db_GetOtherAddress(301);
  EXPECT_EQ(Dialogs_Name(w->name), "W2XYZ");
  EXPECT_EQ(w->twrMs, 900);
  EXPECT_EQ(w->twrtMs, 500);
  EXPECT_EQ(Db_GetOtherAddress(302)->learned, 1);
  EXPECT_EQ(Db_GetOtherAddress(303)->inUse, 0);

  // A name that is no other address opens empty and OK keeps it open.
  bool stayed = false;
  driver.OnDialog(IDD_SELECT_OTHER_ADDRESS, [](Dialog &d) {
    TestDriver::SetText(d, IDC_SELECT_ADDRESS, "NOBODY");
    TestDriver::PressOk(d);
  });
  driver.OnDialog(IDD_MODIFY_OTHER_ADDRESS, [&](Dialog &d) {
    EXPECT_EQ(TestDriver::Text(d, IDC_OTHER_NAME), "");
    EXPECT_EQ(TestDriver::Text(d, IDC_OTHER_TT), "0");
    // OK is refused while the name is empty, so the handler has to leave by Cancel.
    TestDriver::PressOk(d);
    stayed = d.isVisible();
    TestDriver::PressCancel(d);
  });
  driver.Open(IDD_SELECT_OTHER_ADDRESS);
  EXPECT_TRUE(stayed);

  driver.OnDialog(IDD_SELECT_OTHER_ADDRESS, [](Dialog &d) {
    TestDriver::SetText(d, IDC_SELECT_ADDRESS, "W2XYZ");
    TestDriver::PressOk(d);
  });
  driver.OnDialog(IDD_MODIFY_OTHER_ADDRESS, [](Dialog &d) {
    EXPECT_EQ(TestDriver::Text(d, IDC_OTHER_TWR), "900");
    TestDriver::SetText(d, IDC_OTHER_NAME, "W2XYZA");
    // The TT box goes to twrtMs and the TWR box to twrMs; two different values show a mix-up.
    TestDriver::SetText(d, IDC_OTHER_TT, "30000");
    TestDriver::SetText(d, IDC_OTHER_TWR, "12000");
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_SELECT_OTHER_ADDRESS);
  // w points at the stored record, not at a copy, so it shows what the dialog has just changed.
  EXPECT_EQ(Dialogs_Name(w->name), "W2XYZA");
  EXPECT_EQ(w->twrtMs, 30000);
  EXPECT_EQ(w->twrMs, 12000);

  // Slot 300 leaves the book; a net member is refused with the warning.
  const char *net[] = {"NETA", "W2XYZA", "OWNX"};
  Own("OWNX");
  ASSERT_EQ(Db_DefineNet(net, 3), 1);
  for (const char *name : {"K1ABC", "W2XYZA"}) {
    driver.OnDialog(IDD_DELETE_OTHER_ADDRESS, [name](Dialog &d) {
      // Picks the entry by its position in the box, unlike the own-address test, which sets the
      // text.
      d.Ctl().SetCurSel(IDC_DELETE_OTHER, d.Ctl().FindExact(IDC_DELETE_OTHER, name));
      TestDriver::PressOk(d);
    });
    driver.Open(IDD_DELETE_OTHER_ADDRESS);
  }
  EXPECT_EQ(spy_.warnings, (std::vector<std::string>{"OTHER Address In Use"}));
  driver.OnDialog(IDD_RESET_DYNAMIC_ADDRESSES, [](Dialog &d) { TestDriver::PressOk(d); });
  driver.Open(IDD_RESET_DYNAMIC_ADDRESSES);
  Reopen();
  // Slot 300 went by the delete and slot 302 by the reset. The filler in 299 and the net member in
  // 301 were entered by hand, not learned, and stay.
  EXPECT_EQ(Db_GetOtherAddress(300)->inUse, 0);
  EXPECT_EQ(Db_GetOtherAddress(301)->inUse, 1);
  EXPECT_EQ(Db_GetOtherAddress(302)->inUse, 0);  // the learned one
  EXPECT_EQ(Db_GetOtherAddress(299)->inUse, 1);
  EXPECT_TRUE(driver.Unexpected().empty());
}

// Add Net Address passes the filled slots in slot order; an empty name is
// refused and the dialog stays open.
TEST_F(AddressDialogs, AddNetPassesTheFilledSlotsInOrder) {
  const int own = Own("KESTREL");
  const int alfa = Other("ALFA");
  const int bravo = Other("BRAVO");
  TestDriver driver;
  bool stayed = false;
  driver.OnDialog(IDD_ADD_NET_ADDRESS, [&](Dialog &d) {
    // A member box offers own and other addresses together: one own and two others.
    EXPECT_EQ(d.Ctl().Count(AddressDlg_MemberId(1)), 3);
    // Slots 2, 12 and 18 become members 0, 1 and 2, so the gaps between them are closed. The own
    // address comes first, which gives self position 0.
    TestDriver::SetText(d, AddressDlg_MemberId(2), "KESTREL");
    TestDriver::SetText(d, AddressDlg_MemberId(12), "BRAVO");
    TestDriver::SetText(d, AddressDlg_MemberId(18), "ALFA");
    // The first OK has no net name and is refused with the warning. The filled slots survive it,
    // so the second OK needs nothing but the name.
    TestDriver::PressOk(d);
    stayed = d.isVisible();
    TestDriver::SetText(d, IDC_NET_NAME, "NET1");
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_ADD_NET_ADDRESS), fw::IDOK);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(spy_.warnings, (std::vector<std::string>{"Missing NET Address"}));
  Reopen();
  const NetAddressRecord *n = Db_GetNetAddress(0);
  ASSERT_EQ(n->inUse, 1);
  EXPECT_EQ(Dialogs_Name(n->name), "NET1");
  ASSERT_EQ(n->memberCount, 3);
  // selfPosition is the place among the members, selfSlot the slot in the own-address book.
  EXPECT_EQ(n->selfPosition, 0);
  EXPECT_EQ(n->selfSlot, own);
  EXPECT_EQ(n->members[1], bravo);
  EXPECT_EQ(n->members[2], alfa);
}

// Modify Net closes the members up in slot order and puts the self
// position where the own address now is; list mode stores nothing.
TEST_F(AddressDialogs, ModifyNetCompactsMembersAndMovesTheSelfPosition) {
  Own("KESTREL");
  const int alfa = Other("ALFA");
  const int bravo = Other("BRAVO");
  const int charlie = Other("CHARLIE");
  const char *names[] = {"NET1", "KESTREL", "ALFA", "BRAVO", "CHARLIE"};
  ASSERT_EQ(Db_DefineNet(names, 5), 1);
  // A copy by value, taken to show that the list mode leaves every byte of the record as it was.
  const NetAddressRecord before = *Db_GetNetAddress(0);
  TestDriver driver;
  driver.OnDialog(IDD_LIST_NET_ADDRESS, [&](Dialog &d) {
    EXPECT_EQ(ListItems(d, IDC_NET_LIST), std::vector<std::string>{"NET1"});
    // Set from inside the outer handler because OpenLine brings this dialog up. The same dialog id
    // serves listing and modifying; the title and the state of the controls tell them apart.
    driver.OnDialog(IDD_MODIFY_NET_ADDRESS, [](Dialog &m) {
      EXPECT_EQ(m.windowTitle().toStdString(), "List Net Address");
      EXPECT_EQ(TestDriver::Text(m, IDC_NET_NAME), "NET1");
      EXPECT_EQ(TestDriver::Text(m, AddressDlg_MemberId(1)), "KESTREL");
      EXPECT_EQ(TestDriver::Text(m, AddressDlg_MemberId(4)), "CHARLIE");
      EXPECT_EQ(TestDriver::Text(m, AddressDlg_MemberId(5)), "");
      for (int k = 1; k <= 20; ++k) EXPECT_FALSE(m.Ctl().IsEnabled(AddressDlg_MemberId(k))) << k;
      EXPECT_FALSE(m.Ctl().IsEnabled(IDC_NET_NAME));
      EXPECT_TRUE(m.Ctl().Get(fw::IDCANCEL)->isHidden());
      // Changes a disabled control from the program, so OK is pressed with contents that differ
      // from the stored net.
      TestDriver::SetText(m, AddressDlg_MemberId(2), "");
      TestDriver::PressOk(m);
    });
    static_cast<DialogSelectNetAddress &>(d).OpenLine(0);
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_LIST_NET_ADDRESS);
  EXPECT_EQ(std::memcmp(Db_GetNetAddress(0), &before, sizeof before), 0);

  driver.OnDialog(IDD_SELECT_NET_ADDRESS, [&](Dialog &d) {
    driver.OnDialog(IDD_MODIFY_NET_ADDRESS, [](Dialog &m) {
      EXPECT_EQ(m.windowTitle().toStdString(), "Modify Net Address");
      // The net starts as KESTREL, ALFA, BRAVO, CHARLIE in slots 1 to 4. After these edits slot 3
      // holds BRAVO, 4 CHARLIE, 5 KESTREL, 6 NOBODY and 11 ALFA. NOBODY is in no address book and
      // drops out, so four members remain, with KESTREL moved from position 0 to 2.
      TestDriver::SetText(m, AddressDlg_MemberId(1), "");
      TestDriver::SetText(m, AddressDlg_MemberId(2), "");
      TestDriver::SetText(m, AddressDlg_MemberId(5), "KESTREL");
      TestDriver::SetText(m, AddressDlg_MemberId(6), "NOBODY");
      TestDriver::SetText(m, AddressDlg_MemberId(11), "ALFA");
      TestDriver::PressOk(m);
    });
    static_cast<DialogSelectNetAddress &>(d).OpenLine(0);
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_SELECT_NET_ADDRESS);
  Reopen();
  const NetAddressRecord *n = Db_GetNetAddress(0);
  ASSERT_EQ(n->memberCount, 4);
  EXPECT_EQ(n->members[0], bravo);
  EXPECT_EQ(n->members[1], charlie);
  EXPECT_EQ(n->selfPosition, 2);
  // Only the position in the net moved; KESTREL still has slot 0 of the own-address book.
  EXPECT_EQ(n->selfSlot, 0);
  EXPECT_EQ(n->members[3], alfa);
  EXPECT_EQ(Dialogs_Name(n->name), "NET1");

  // Without an own member the net is not stored and the dialog stays open.
  bool stayed = false;
  driver.OnDialog(IDD_MODIFY_NET_ADDRESS, [&](Dialog &m) {
    // The stored net now fills slots 1 to 4 without gaps, so slot 3 is KESTREL, its one own
    // member.
    TestDriver::SetText(m, AddressDlg_MemberId(3), "");
    TestDriver::PressOk(m);
    stayed = m.isVisible();
    TestDriver::PressCancel(m);
  });
  // Run directly on net 0, without the select dialog; the driver's handler meets it all the same.
  DialogModifyNetAddress modify;
  modify.SetNet(0, 1);
  modify.DoModal();
  EXPECT_TRUE(stayed);
  // The single entry also shows that dropping NOBODY earlier raised no warning.
  EXPECT_EQ(spy_.warnings, (std::vector<std::string>{"Missing OWN Address"}));
  EXPECT_EQ(Db_GetNetAddress(0)->memberCount, 4);

  driver.OnDialog(IDD_DELETE_NET_ADDRESS, [](Dialog &d) {
    TestDriver::SetText(d, IDC_DELETE_NET, "NET1");
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_DELETE_NET_ADDRESS);
  EXPECT_EQ(Db_GetNetAddress(0)->inUse, 0);
  EXPECT_TRUE(driver.Unexpected().empty());
}

TEST_F(AddressDialogs, StationsLinkedListsTheLinkedTable) {
  LinkedTable_Clear();
  LinkedTable_Add("W2XYZ");
  LinkedTable_Add("K1ABC");
  TestDriver driver;
  std::vector<std::string> shown;
  driver.OnDialog(IDD_STATIONS_LINKED, [&](Dialog &d) {
    shown = ListItems(d, IDC_LINKED_LIST);
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_STATIONS_LINKED);
  // The list does not follow the order of adding: K1ABC came second and stands first.
  EXPECT_EQ(shown, (std::vector<std::string>{"K1ABC", "W2XYZ"}));
}

// List Other Addresses: an empty address shows the whole book, a known one
// its own page, an unknown one nothing.
TEST_F(AddressDialogs, ListOtherAddressesOpensTheInformationItAsksFor) {
  Other("ALFA");
  Other("BRAVO");
  TestDriver driver;
  // Each row gives the two typed fields, whether an information window follows, and how its text
  // begins. Channel 150 is out of range: it raises a message box, but the page still opens.
  const struct {
    const char *name, *channel;
    bool opens;
    const char *starts;
  } rows[] = {{"", "7", true, "00 ALFA            01 BRAVO           02 ..............."},
              {"BRAVO", "7", true, "ID OTHER ADDRESS"},
              {"BRAVO", "150", true, "ID OTHER ADDRESS"},  // after the range message
              {"NOBODY", "7", false, ""}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    std::string text;
    driver.OnDialog(IDD_LIST_OTHER_ADDRESSES, [&](Dialog &d) {
      TestDriver::SetText(d, IDC_LIST_OTHER, row.name);
      TestDriver::SetText(d, IDC_LIST_CHANNEL, row.channel);
      TestDriver::PressOk(d);
    });
    // Queued only when a window is expected; a handler left over would make the Pending() check
    // below fail.
    if (row.opens)
      driver.OnDialog(IDD_ADDRESS_INFORMATION, [&](Dialog &d) {
        text = TestDriver::Text(d, IDC_INFO_TEXT);
        TestDriver::PressOk(d);
      });
    // The boxes add up over the rows, so each row counts from here.
    const size_t boxes = driver.Boxes().size();
    driver.Open(IDD_LIST_OTHER_ADDRESSES);
    EXPECT_EQ(driver.Pending(), 0u);
    EXPECT_EQ(driver.Boxes().size() - boxes, std::strcmp(row.channel, "150") == 0 ? 1u : 0u);
    EXPECT_EQ(text.substr(0, std::strlen(row.starts)), row.starts);
  }
  EXPECT_TRUE(driver.Unexpected().empty());
}

// ---- Information texts from a seeded database ----

TEST_F(AddressDialogs, WholeBookListingHasFourSlotsALine) {
  Other("ALFA");
  // Written straight into the last slot, so the end of the book can be checked without adding a
  // thousand addresses.
  Db_GetOtherAddress(999)->inUse = 1;
  std::strcpy(Db_GetOtherAddress(999)->name, "LAST");
  const std::string text = InfoDlg_AddressText(-1, 0);
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  // 1000 slots, four to a line.
  EXPECT_EQ(lines, 250u);
  // An entry is the number, a blank, 15 characters of name and a blank: 19 with a two-digit
  // number, so a line is 4 * 19 + 2 = 78 characters. With three digits it is 4 * 20 + 2 = 82, the
  // length used for the last line.
  EXPECT_EQ(text.substr(0, 78), "00 ALFA            01 ............... 02 ............... 03 ............... \r\n");
  EXPECT_EQ(text.substr(text.size() - 82),
            "996 ............... 997 ............... 998 ............... 999 LAST            \r\n");
}

TEST_F(AddressDialogs, AddressInformationPageOfOneStation) {
  Channel(1, 3000000, 3000000);                  // group 1, the current group
  Channel(2, 4000000, 4000000)->scanGroups = 2;  // another group
  Channel(7, 7000000, 7000000)->scanGroups = 2;
  const int slot = Other("ALFA");
  OtherAddressRecord *o = Db_GetOtherAddress(slot);
  // Three fields in one number: BER in the low six bits, SINAD in the six above them, MP from bit
  // 12 up. Here that is 8192 + 768 + 3 = 8963.
  o->lqa[1].reported = (2 << 12) | (12 << 6) | 3;  // MP 2, SINAD 12, BER 3
  // In seconds: 65 shows as 00:01:05 in the cell section.
  o->lqa[1].reportedAge = 65;
  const std::string rule(53, '-');
  // In the table A stands for a channel that does not exist and N for one outside the current
  // group. A dash is a channel of the group without a measured value. With channels 1, 2 and 7
  // stored, the first row reads A, dash, N, four A, N, A, A.
  const std::string a = "  A  ", n = "  N  ";
  std::string want = "ID OTHER ADDRESS   TYPE TWR(ms) TT(ms)  DD:HH:MM  CH\r\n"
                     "-- --------------- ---- ------- ------- --------  --\r\n"
                     "00 ALFA              S  2048    1045    ??:??:??  00\r\n" +
                     rule + "\r\n     0    1    2    3    4    5    6    7    8    9  \r\n" + rule + "\r\n" + "0  " +
                     a + "  -  " + n + a + a + a + a + n + a + a + " \r\n";
  // The rows for channels 10 to 99; none of them is stored.
  for (int r = 1; r < 10; ++r) want += std::to_string(r) + "  " + a + a + a + a + a + a + a + a + a + a + " \r\n";
  want += rule + "\r\n";
  const std::string page = InfoDlg_AddressText(slot, 1);
  // want is longer than cell, so this check also keeps the subtraction below from wrapping.
  ASSERT_GE(page.size(), want.size());
  EXPECT_EQ(page.substr(0, want.size()), want);
  const std::string cell = "\r\nLQA Cell for Channel 1\r\n\r\n"
                           "        BER    SINAD    MP    AGE\r\n"
                           "OWN      3       12     2     00:01:05\r\n"
                           "OTHER    -       -      -     ??:??:??\r\n";
  EXPECT_EQ(page.substr(page.size() - cell.size()), cell);
  // Channel 7 is not in the current group: no cell section.
  EXPECT_EQ(InfoDlg_AddressText(slot, 7).find("LQA Cell"), std::string::npos);
  // A measured SINAD shows in its cell.
  o->lqa[1].measured = (7 << 12) | (25 << 6) | 49;
  // The table shows the measured SINAD, 25. The reported 12 alone had left the dash in this place.
  EXPECT_NE(InfoDlg_AddressText(slot, 1).find("0    A   25    N  "), std::string::npos);
}

TEST_F(AddressDialogs, AmdReceivedOldestFirstWithItsFlags) {
  EXPECT_EQ(InfoDlg_AmdText(), " NO AMD HAS BEEN RECEIVED");
  DatabaseImage *img = Db_GetImage();
  // Places an entry at a chosen index of the store, as the order of the listing depends on the
  // index. The times differ in the minute alone, so each line can be told by it.
  auto put = [&](int at, const char *sender, const char *text, int crc, int minute) {
    AmdStoreEntry &e = img->amd[at];
    e = AmdStoreEntry{};
    e.valid = 1;
    e.received = TodRecord{0, 30, minute, 14, 19, 12, 2026};
    e.crcState = crc;
    std::strcpy(e.sender, sender);
    std::strcpy(e.text, text);
    e.channel = 5;
  };
  // Of the states used here, 3 adds the CRC BAD mark, while 0 and 2 print nothing.
  put(0, "K1ABC", "NEWEST", 2, 3);
  put(1, "W2XYZ", "OLDEST", 3, 1);
  put(99, "N3QRP", "MIDDLE", 0, 2);
  // AQC-ALE coded: the built-in words 25 "THIS" and 14 "IS", then the
  // letters A and B; a coded text is never marked as a bad CRC.
  const char coded[] = {'\x80', 25, 14, 'A', 'B', 0};
  put(50, "K9AQC", "", 3, 4);
  // Copies the code bytes with their closing zero over the empty text that put() stored.
  std::memcpy(img->amd[50].text, coded, sizeof coded);
  // The next message would go to index 1, so the oldest one is there. The listing starts at 1,
  // runs up through 50 and 99 and wraps round to 0. It does not sort by time: the 14:04 entry at
  // index 50 comes second.
  img->amdNextIndex = 1;
  EXPECT_EQ(InfoDlg_AmdText(),
            "[12-19-2026 14:01:30][CH 05][W2XYZ          ][OLDEST][CRC BAD]\r\n"
            "[12-19-2026 14:04:30][CH 05][K9AQC          ][THIS IS AB]\r\n"
            "[12-19-2026 14:02:30][CH 05][N3QRP          ][MIDDLE]\r\n"
            "[12-19-2026 14:03:30][CH 05][K1ABC          ][NEWEST]\r\n");
}

TEST_F(AddressDialogs, OwnAddressesListingAndTheDialogs) {
  Own("KESTREL");
  Own("SECOND");
  Db_DeleteOwnAddress(0);
  Own("THIRD");  // takes the free slot 0
  std::string want = "00 THIRD           01 SECOND          02 ............... 03 ............... \r\n";
  for (int line = 1; line < 5; ++line) {
    for (int s = line * 4; s < line * 4 + 4; ++s) want += (s < 10 ? "0" : "") + std::to_string(s) + " ............... ";
    want += "\r\n";
  }
  EXPECT_EQ(InfoDlg_OwnText(), want);
  TestDriver driver;
  const struct {
    int id;
    const char *caption;
  } dialogs[] = {{IDD_OWN_ADDRESSES, "Own Addresses "}, {IDD_AMD_RECEIVED, "AMD Received "}};
  for (const auto &dlg : dialogs) {
    std::string caption, text;
    driver.OnDialog(dlg.id, [&](Dialog &d) {
      caption = d.windowTitle().toStdString();
      text = TestDriver::Text(d, IDC_INFO_TEXT);
      // The columns line up only in a fixed-pitch font. QFontInfo tells about the font really in
      // use, which may differ from the one asked for.
      EXPECT_TRUE(QFontInfo(d.Ctl().Get(IDC_INFO_TEXT)->font()).fixedPitch());
      TestDriver::PressOk(d);
    });
    EXPECT_EQ(driver.Open(dlg.id), fw::IDOK);
    EXPECT_EQ(caption, dlg.caption);
    // 21 characters are the first entry's 19 and the number of the second.
    if (dlg.id == IDD_OWN_ADDRESSES) EXPECT_EQ(text.substr(0, 21), "00 THIRD           01");
    else EXPECT_EQ(text, " NO AMD HAS BEEN RECEIVED");
  }
}
#endif
