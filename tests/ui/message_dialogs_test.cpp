/*
 * Runs the AMD, DTM, DBM and Quick AMD dialogs through a test driver and compares the calls they
 * make on a spy engine with expected log lines. A test registers a script for a dialog id, Open
 * runs it inside the dialog, and the checks follow once the dialog has closed, so scripts end in
 * OK or Cancel. The fixture resets the shared state (database, linked stations, spy log, in-call
 * flag, dictionaries), and a test adds its stations before opening a dialog. The last test sends
 * key events straight to a CAleEdit on a plain line edit.
 */
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ale/word/aqc_text.h"
#include "ale/link/link_sm.h"
#include "core/db/db.h"
#include "ui/dialogs/ale_edit.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/fw/test_driver.h"
#include "dialog_spy.h"
#include "ui_test_app.h"

using fw::TestDriver;

namespace {
// Writes the record in place, so the slot number is the caller's choice. The copy stops one byte
// short of the field and leaves that last byte as it was; names shorter than that are padded with
// zeros.
void PutOther(int slot, const char *name) {
  OtherAddressRecord *o = Db_GetOtherAddress(slot);
  o->inUse = 1;
  std::strncpy(o->name, name, sizeof o->name - 1);
}

// Gives the tests a database, a linked table and a dictionary folder of their own, with the spy in
// place of the real dialog engine.
class MessageDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    Db_ResetForTest();
    LinkedTable_Clear();
    MessageDialogs_Register();
    // The spy's log and in-call flag outlive a test, so both are put back here; a leftover entry
    // would break the exact log comparisons.
    spy::Log().clear();
    spy::InCall() = 0;
    DialogEngine_SetForTest(&spy::Engine());
    // Two small dictionaries, written by hand.
    char pattern[] = "/tmp/kestrel_uidlg_dict_XXXXXX";
    // mkdtemp replaces the six X characters in place, which is why pattern is a writable array and
    // dir_ is set after the call.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The unnamed streams close at the end of their statements, so both files are complete on disk
    // before the dictionaries are loaded below.
    std::ofstream(dir_ + "/dict1.txt") << "ALPHA ONE\nBRAVO\n";
    std::ofstream(dir_ + "/dict2.txt") << "CHARLIE\n";
    AqcText_ResetForTest();
    AqcText_LoadDictionariesFrom(dir_.c_str());
  }
  // Takes the spy out first, then clears the shared tables, so that tests of other fixtures in the
  // same program do not find them filled.
  void TearDown() override {
    DialogEngine_SetForTest(nullptr);
    LinkedTable_Clear();
    Db_ResetForTest();
    AqcText_ResetForTest();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

// Reads the entries of a combo box or a list widget in row order. A control of another kind, or
// none at all, fails both casts and gives an empty vector, so an expected empty list does not
// prove that the control exists.
std::vector<std::string> Items(fw::Dialog &d, int id) {
  std::vector<std::string> items;
  QWidget *w = d.Ctl().Get(id);
  if (auto *combo = qobject_cast<QComboBox *>(w))
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
  if (auto *list = qobject_cast<QListWidget *>(w))
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
  return items;
}

// One operator action on a control. An empty string is not a click: it clears the field, which the
// case with the emptied address needs.
struct Step {
  int id;
  const char *text;  // null: click
};

// want holds the whole spy log in order, so an extra, missing or swapped request fails the case.
// An empty want means that OK closes the dialog without asking the engine for anything.
struct Case {
  const char *what;
  int dialog;
  int inCall;
  std::vector<Step> steps;
  std::vector<std::string> want;
};

// Runs a dialog with the steps and OK; it must close.
void RunOk(const Case &c) {
  SCOPED_TRACE(c.what);
  spy::Log().clear();
  // Set before Open, because the dialog fills its address field and list from the in-call state
  // while it opens.
  spy::InCall() = c.inCall;
  TestDriver driver;
  bool closed = false;
  driver.OnDialog(c.dialog, [&](fw::Dialog &d) {
    for (const Step &s : c.steps) {
      if (s.text == nullptr) TestDriver::Click(d, s.id);
      else TestDriver::SetText(d, s.id, s.text);
    }
    TestDriver::PressOk(d);
    closed = !d.isVisible();
    // If OK was refused, Cancel ends the dialog so that Open returns and the failure is reported
    // through closed instead of leaving the test waiting.
    if (!closed) TestDriver::PressCancel(d);
  });
  const int rc = driver.Open(c.dialog);
  EXPECT_TRUE(closed);
  EXPECT_EQ(rc, fw::IDOK);
  EXPECT_EQ(spy::Log(), c.want);
  EXPECT_TRUE(driver.Boxes().empty());
}
}  // namespace

// Out of a call the typed address is called: TIS, then CallAddress. In a call AMD goes out as
// LinkedCall, and DTM and DBM send their text with no call before it. ARQ shows up as AckRequest 1
// and arq=1, BRD as 0 in both. A missing message, or a missing address out of a call, still closes
// with OK but requests nothing.
TEST_F(MessageDialogs, OkMakesTheEngineRequestsOfEachDialog) {
  // K1ABC is linked for all the cases, but just those in a call take it as the preset address.
  // Emptying that address makes the AMD go to ?@? instead.
  LinkedTable_Add("K1ABC");
  const Case cases[] = {
      {"AMD, not in a call", IDD_SEND_AMD, 0, {{IDC_MSG_ADDRESS, "W2XYZ"}, {IDC_AMD_MESSAGE, "HELLO"}},
       {"TIS", "CallAddress [W2XYZ] amd=HELLO"}},
      {"AMD, not in a call, no address", IDD_SEND_AMD, 0, {{IDC_AMD_MESSAGE, "HELLO"}}, {}},
      {"AMD in a call to the preset station", IDD_SEND_AMD, 1, {{IDC_AMD_MESSAGE, "HI"}},
       {"Inlink 1", "TIS", "LinkedCall [K1ABC] amd=HI"}},
      {"AMD in a call, address emptied", IDD_SEND_AMD, 1, {{IDC_MSG_ADDRESS, ""}, {IDC_AMD_MESSAGE, "HI"}},
       {"Inlink 1", "TIS", "LinkedCall [?@?] amd=HI"}},
      {"AMD without a message", IDD_SEND_AMD, 1, {}, {}},
      {"DTM, not in a call, ARQ", IDD_DTM_MESSAGE, 0, {{IDC_MSG_ADDRESS, "W2XYZ"}, {IDC_MSG_DATA_TEXT, "LINE 1\nLINE 2"}},
       {"AckRequest 1", "Inlink 1", "DataAddress [W2XYZ]", "TIS", "CallAddress [W2XYZ] amd=",
        "SendText arq=1 transport=2 text=LINE 1\nLINE 2", "ClearAfterMessage 0"}},
      {"DTM in a call places no call", IDD_DTM_MESSAGE, 1, {{IDC_MSG_DATA_TEXT, "QTC"}},
       {"AckRequest 1", "Inlink 1", "DataAddress [K1ABC]", "SendText arq=1 transport=2 text=QTC",
        "ClearAfterMessage 0"}},
      {"DBM, BRD, terminate when done", IDD_DBM_MESSAGE, 0,
       {{IDC_MSG_ADDRESS, "W2XYZ"}, {IDC_MSG_DATA_TEXT, "X"}, {IDC_MSG_BRD, nullptr}, {IDC_TERMINATE_WHEN_DONE, nullptr}},
       {"AckRequest 0", "Inlink 1", "DataAddress [W2XYZ]", "TIS", "CallAddress [W2XYZ] amd=",
        "SendText arq=0 transport=4 text=X", "ClearAfterMessage 1"}},
      {"DBM without an address", IDD_DBM_MESSAGE, 0, {{IDC_MSG_DATA_TEXT, "X"}}, {}},
      {"DTM without a message", IDD_DTM_MESSAGE, 0, {{IDC_MSG_ADDRESS, "W2XYZ"}}, {}},
  };
  for (const Case &c : cases) RunOk(c);
}

// The log is empty from SetUp and is not cleared between the dialogs, so a request made by one of
// them would also fail the passes after it.
TEST_F(MessageDialogs, CancelMakesNoRequest) {
  for (int dialog : {IDD_SEND_AMD, IDD_DTM_MESSAGE, IDD_DBM_MESSAGE, IDD_QUICK_AMD}) {
    SCOPED_TRACE(dialog);
    TestDriver driver;
    driver.OnDialog(dialog, [&](fw::Dialog &d) {
      TestDriver::SetText(d, IDC_MSG_ADDRESS, "W2XYZ");
      TestDriver::SetText(d, IDC_AMD_MESSAGE, "HELLO");
      TestDriver::SetText(d, IDC_MSG_DATA_TEXT, "HELLO");
      // Gives Quick AMD a code to send (row 22 of list 0 is THE). With no codes its OK sends
      // nothing either, and Cancel would then prove little. The cast is valid because the script
      // runs for this dialog id.
      if (dialog == IDD_QUICK_AMD) static_cast<CQuickAmdMessageDlg &>(d).OnDictionaryEntry(0, 22);
      TestDriver::PressCancel(d);
    });
    EXPECT_EQ(driver.Open(dialog), fw::IDCANCEL);
    EXPECT_TRUE(spy::Log().empty());
  }
}

// A message over its limit keeps the dialog open, with the message box and
// the focus on the field, and nothing is sent.
TEST_F(MessageDialogs, AnOverlongMessageKeepsTheDialogOpenOnTheField) {
  for (int dialog : {IDD_DTM_MESSAGE, IDD_DBM_MESSAGE}) {
    SCOPED_TRACE(dialog);
    TestDriver driver;
    bool open = false;
    int focused = 0;
    driver.OnDialog(dialog, [&](fw::Dialog &d) {
      TestDriver::SetText(d, IDC_MSG_ADDRESS, "W2XYZ");
      // One character past the limit of 64000, so a check that is off by one would let it through.
      TestDriver::SetText(d, IDC_MSG_DATA_TEXT, std::string(64001, 'A'));
      TestDriver::PressOk(d);
      // Visibility and focus are read before Cancel, since both are gone once the dialog closes.
      open = d.isVisible();
      focused = d.Ctl().FocusedId();
      TestDriver::PressCancel(d);
    });
    driver.Open(dialog);
    EXPECT_TRUE(open);
    EXPECT_EQ(focused, IDC_MSG_DATA_TEXT);
    // Stops here unless there is exactly one box, as the next check reads the first one.
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].text, "Please enter no more than 64000 characters.");
    EXPECT_TRUE(spy::Log().empty());
  }
  // 64000 characters are taken.
  spy::Log().clear();
  TestDriver driver;
  driver.OnDialog(IDD_DTM_MESSAGE, [&](fw::Dialog &d) {
    TestDriver::SetText(d, IDC_MSG_ADDRESS, "W2XYZ");
    TestDriver::SetText(d, IDC_MSG_DATA_TEXT, std::string(64000, 'A'));
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_DTM_MESSAGE), fw::IDOK);
  // The seven requests of a DTM outside a call: AckRequest, Inlink, DataAddress, TIS, CallAddress,
  // SendText and ClearAfterMessage.
  EXPECT_EQ(spy::Log().size(), 7u);
}

// Out of a call the list offers the address book and the text is empty. In a call the first linked
// station becomes the text and the others the list, to which AMD adds @?@ at the top.
TEST_F(MessageDialogs, OpeningOffersTheAddressBookOrTheLinkedStations) {
  // Filled in reverse, slot 4 before slot 1, so that the expected ALPHA, ZULU cannot come from the
  // order of insertion.
  PutOther(4, "ZULU");
  PutOther(1, "ALPHA");
  LinkedTable_Add("K1ABC");
  LinkedTable_Add("W2XYZ");
  LinkedTable_Add("N3Q");
  const struct {
    int dialog, inCall;
    const char *text;
    std::vector<std::string> items;
  } cases[] = {
      {IDD_SEND_AMD, 0, "", {"ALPHA", "ZULU"}},
      {IDD_DTM_MESSAGE, 0, "", {"ALPHA", "ZULU"}},
      {IDD_SEND_AMD, 1, "K1ABC", {"@?@", "W2XYZ", "N3Q"}},
      {IDD_DTM_MESSAGE, 1, "K1ABC", {"W2XYZ", "N3Q"}},
      {IDD_DBM_MESSAGE, 1, "K1ABC", {"W2XYZ", "N3Q"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.dialog) + " in call " + std::to_string(c.inCall));
    spy::InCall() = c.inCall;
    TestDriver driver;
    driver.OnDialog(c.dialog, [&](fw::Dialog &d) {
      EXPECT_EQ(TestDriver::Text(d, IDC_MSG_ADDRESS), c.text);
      EXPECT_EQ(Items(d, IDC_MSG_ADDRESS), c.items);
      // The focus starts in the message field and not in the address, whether or not the address
      // is preset.
      EXPECT_EQ(d.Ctl().FocusedId(), c.dialog == IDD_SEND_AMD ? IDC_AMD_MESSAGE : IDC_MSG_DATA_TEXT);
      if (c.dialog != IDD_SEND_AMD) {
        EXPECT_EQ(d.Ctl().Check(IDC_MSG_ARQ), 1);
        EXPECT_EQ(d.Ctl().Check(IDC_MSG_BRD), 0);
        EXPECT_EQ(d.Ctl().Check(IDC_TERMINATE_WHEN_DONE), 0);
      }
      TestDriver::PressCancel(d);
    });
    driver.Open(c.dialog);
  }
  // In a call with nobody linked: box and list stay empty.
  LinkedTable_Clear();
  spy::InCall() = 1;
  TestDriver driver;
  driver.OnDialog(IDD_SEND_AMD, [&](fw::Dialog &d) {
    EXPECT_EQ(TestDriver::Text(d, IDC_MSG_ADDRESS), "");
    EXPECT_TRUE(Items(d, IDC_MSG_ADDRESS).empty());
    TestDriver::PressCancel(d);
  });
  driver.Open(IDD_SEND_AMD);
}

// ---- Quick AMD Message ----

namespace {
// Delivers the key press directly and returns once it has been handled, so callers can check the
// result on the next line. The character travels in text, apart from the key code.
void Key(QWidget *w, int key, const char *text, bool autoRepeat = false) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text), autoRepeat);
  QApplication::sendEvent(w, &press);
}
std::string Hex(const std::string &codes) {
  std::string hex;
  for (size_t i = 0; i < codes.size(); ++i) {
    char b[4];
    // Without the cast a code such as 80 would be negative where char is signed and print as
    // FFFFFF80, which does not fit in b. The bytes 18 and 80 give "18 80"; no codes give an empty
    // string.
    snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(codes[i]));
    hex += (i ? " " : "") + std::string(b);
  }
  return hex;
}
// Picks an entry as an operator would. setCurrentIndex does not emit activated, so the signal is
// emitted by hand. A name that is not in the list fails the test and leaves the helper before
// anything is chosen.
void Choose(fw::Dialog &d, int id, const std::string &name) {
  auto *combo = qobject_cast<QComboBox *>(d.Ctl().Get(id));
  const int index = combo->findText(QString::fromLatin1(name.c_str()));
  ASSERT_GE(index, 0) << name;
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}
// Emits the signal without mouse events, so the list need not be laid out or scrolled. The row has
// to exist, since item gives null for one out of range.
void DoubleClick(fw::Dialog &d, int id, int row) {
  auto *list = qobject_cast<QListWidget *>(d.Ctl().Get(id));
  emit list->itemDoubleClicked(list->item(row));
}
}  // namespace

TEST_F(MessageDialogs, QuickAmdListsTheWordsAndBothDictionaries) {
  TestDriver driver;
  driver.OnDialog(IDD_QUICK_AMD, [&](fw::Dialog &d) {
    const std::vector<std::string> words = {
        "A",    "AN",   "AND", "ARE",  "AS",  "BE",     "CAN",  "EACH", "EAST", "FOR",  "FROM", "IN",  "IS",   "NORTH", "NOT",
        "OF",   "ON",   "OR",  "SIZE", "SOUTH", "SYSTEM", "THAT", "THE", "THIS", "TO", "USE",  "WEST", "WILL", "WITH", "YOU"};
    // The order matters to the other tests, which choose words by row: SYSTEM is row 20 and THE is
    // row 22.
    EXPECT_EQ(Items(d, IDC_DICTIONARY0), words);
    const std::vector<std::string> one = Items(d, IDC_DICTIONARY1), two = Items(d, IDC_DICTIONARY2);
    // A dictionary list has 32 rows however few words were loaded. A row without a word shows its
    // dictionary and 96 plus the row: row 2 of the first is {1.98}, row 5 of the second {2.101}.
    ASSERT_EQ(one.size(), 32u);
    ASSERT_EQ(two.size(), 32u);
    EXPECT_EQ(one[0], "ALPHA ONE");
    EXPECT_EQ(one[1], "BRAVO");
    EXPECT_EQ(one[2], "{1.98}");
    EXPECT_EQ(one[31], "{1.127}");
    EXPECT_EQ(two[0], "CHARLIE");
    EXPECT_EQ(two[5], "{2.101}");
    EXPECT_EQ(TestDriver::Text(d, IDC_QUICK_TEXT), "");
    EXPECT_EQ(TestDriver::Text(d, IDC_SLOT_TEXT), "");
    TestDriver::PressCancel(d);
  });
  driver.Open(IDD_QUICK_AMD);
}

// A built-in word or a typed letter adds its code and then 80; a dictionary word adds 80 or 81 for
// the dictionary and then E0 plus the row. Undo and Backspace take off one byte: 18 80 80 E1
// becomes 18 80 80, and 41 80 42 80 becomes 41 80 42, which still shows AB. Letters join up, while
// a word is set off by a blank.
TEST_F(MessageDialogs, QuickAmdBuildsItsCodesFromTheOperatorsActions) {
  struct Action {
    char kind;  // 'w' word of list n, 'k' key, 'u' Undo, 'b' Backspace key
    int list, row;
    const char *key;
  };
  const struct {
    const char *what;
    std::vector<Action> actions;
    const char *codes;  // hex
    const char *shown;
  } cases[] = {
      {"THE from the built-in words", {{'w', 0, 22, ""}}, "18 80", "THE"},
      {"two entries of dictionary 1", {{'w', 1, 0, ""}, {'w', 1, 1, ""}}, "80 E0 80 E1", "ALPHA ONE BRAVO"},
      {"an entry of dictionary 2", {{'w', 2, 0, ""}}, "81 E0", "CHARLIE"},
      {"Undo after a word keeps its select code", {{'w', 0, 22, ""}, {'w', 1, 1, ""}, {'u', 0, 0, ""}},
       "18 80 80", "THE"},
      {"typed letters, then a word", {{'k', 0, 0, "h"}, {'k', 0, 0, "i"}, {'w', 0, 22, ""}}, "48 80 49 80 18 80",
       "HI THE"},
      {"Backspace in the message box", {{'k', 0, 0, "a"}, {'k', 0, 0, "b"}, {'b', 0, 0, ""}}, "41 80 42", "AB"},
      {"Undo on nothing", {{'u', 0, 0, ""}}, "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TestDriver driver;
    driver.OnDialog(IDD_QUICK_AMD, [&](fw::Dialog &d) {
      auto &q = static_cast<CQuickAmdMessageDlg &>(d);
      QWidget *edit = d.Ctl().Get(IDC_QUICK_TEXT);
      for (const Action &a : c.actions) {
        // Relies on the three dictionary lists having consecutive ids, so that list number 0, 1 or
        // 2 can be added to the first. Letters are sent with an unknown key code, so the edit has
        // to go by the text.
        if (a.kind == 'w') DoubleClick(d, IDC_DICTIONARY0 + a.list, a.row);
        else if (a.kind == 'k') Key(edit, Qt::Key_unknown, a.key);
        else if (a.kind == 'u') TestDriver::Click(d, IDC_UNDO);
        else Key(edit, Qt::Key_Backspace, "\b");
      }
      EXPECT_EQ(Hex(q.Codes()), c.codes);
      EXPECT_EQ(TestDriver::Text(d, IDC_QUICK_TEXT), c.shown);
      TestDriver::PressCancel(d);
    });
    driver.Open(IDD_QUICK_AMD);
  }
}

// Adding a name fills another slot even if the name is already there, and deleting it empties all
// its slots: K1ABC, W2XYZ, K1ABC less K1ABC leaves W2XYZ. With no slot filled the call goes to
// ?@?. Without codes OK closes the dialog and requests nothing, whatever the slots hold.
TEST_F(MessageDialogs, QuickAmdCallsTheSlotsOrEveryStation) {
  PutOther(0, "K1ABC");
  PutOther(1, "W2XYZ");
  struct Run {
    const char *what;
    std::vector<std::string> add, remove;
    bool ack, word;
    const char *slotText;
    std::vector<std::string> want;
  };
  const Run runs[] = {
      {"no slot: every station, Ack This", {}, {}, true, true, "",
       {"AqcTextMode 1", "Inlink 1", "ListCall 1 [?@?] codes=18 80 ack=1"}},
      {"the same name twice", {"K1ABC", "K1ABC"}, {}, false, true, " K1ABC K1ABC",
       {"AqcTextMode 1", "Inlink 1", "ListCall 2 [K1ABC|K1ABC] codes=18 80 ack=0"}},
      {"deleted from both slots", {"K1ABC", "W2XYZ", "K1ABC"}, {"K1ABC"}, false, true, " W2XYZ",
       {"AqcTextMode 1", "Inlink 1", "ListCall 1 [W2XYZ] codes=18 80 ack=0"}},
      {"no codes: nothing, AQC text mode stays off", {"K1ABC"}, {}, true, false, " K1ABC", {}},
  };
  for (const Run &r : runs) {
    SCOPED_TRACE(r.what);
    spy::Log().clear();
    TestDriver driver;
    driver.OnDialog(IDD_QUICK_AMD, [&](fw::Dialog &d) {
      // Additions come before deletions, because a name has to be in a slot before it can be
      // deleted.
      for (const std::string &n : r.add) Choose(d, IDC_ADD_ADDRESS, n);
      for (const std::string &n : r.remove) Choose(d, IDC_DELETE_ADDRESS, n);
      EXPECT_EQ(TestDriver::Text(d, IDC_SLOT_TEXT), r.slotText);
      if (r.ack) TestDriver::Click(d, IDC_ACK_THIS);
      if (r.word) DoubleClick(d, IDC_DICTIONARY0, 22);
      TestDriver::PressOk(d);
    });
    EXPECT_EQ(driver.Open(IDD_QUICK_AMD), fw::IDOK);
    EXPECT_EQ(spy::Log(), r.want);
  }
}

// SYSTEM and a blank take 7 characters: 143 of them fill the 1000 the
// message box shows (143 * 6 + 142); the 144th is refused.
TEST_F(MessageDialogs, QuickAmdStopsAtAThousandShownCharacters) {
  TestDriver driver;
  driver.OnDialog(IDD_QUICK_AMD, [&](fw::Dialog &d) {
    auto &q = static_cast<CQuickAmdMessageDlg &>(d);
    for (int i = 0; i < 150; ++i) DoubleClick(d, IDC_DICTIONARY0, 20);
    // Two codes for each of the 143 words that fit make 286; the last seven of the 150 double
    // clicks must leave both codes and text alone.
    EXPECT_EQ(q.Codes().size(), 286u);
    EXPECT_EQ(TestDriver::Text(d, IDC_QUICK_TEXT).size(), 1000u);
    // A typed character does not fit either.
    Key(d.Ctl().Get(IDC_QUICK_TEXT), Qt::Key_unknown, "x");
    EXPECT_EQ(q.Codes().size(), 286u);
    TestDriver::PressCancel(d);
  });
  driver.Open(IDD_QUICK_AMD);
}

// ---- The ALE text edit ----

namespace {
// Stands in for the dialog behind the edit. The edit writes through the returned reference, so
// input shows exactly what it stored; the two counters tell a refresh from a backspace.
struct Owner : AleEditOwner {
  std::string input;
  int refreshes = 0, backspaces = 0;
  std::string &AleInputText() override { return input; }
  void AleRefresh() override { ++refreshes; }
  void AleBackspace() override { ++backspaces; }
};
}  // namespace

// The rows build on one another, as owner lives through the loop and its text and counts add up. A
// letter is made a capital first, then anything from the blank to the underscore is stored with 80
// after it and refreshed once. Backspace is passed to the owner and does not refresh. The literals
// are split before the 7 because the hex escape would otherwise take it in as another digit.
TEST_F(MessageDialogs, AleEditKeyTable) {
  const struct {
    const char *what;
    int key;         // Qt key
    const char *text;
    bool autoRepeat;
    const char *input;  // the owner's input text after the key
    int refreshes, backspaces;
  } keys[] = {
      {"a small letter", Qt::Key_A, "a", false, "A\x80", 1, 0},
      {"a brace is above the set", Qt::Key_BraceLeft, "{", false, "A\x80", 1, 0},
      {"a tab leaves the field", Qt::Key_Tab, "\t", false, "A\x80", 1, 0},
      {"a digit", Qt::Key_7, "7", false, "A\x80" "7\x80", 2, 0},
      {"the underscore ends the set", Qt::Key_Underscore, "_", false, "A\x80" "7\x80_\x80", 3, 0},
      {"a grave accent is outside", Qt::Key_QuoteLeft, "`", false, "A\x80" "7\x80_\x80", 3, 0},
      {"Backspace", Qt::Key_Backspace, "\b", false, "A\x80" "7\x80_\x80", 3, 1},
      {"a held key, first", Qt::Key_Z, "z", false, "A\x80" "7\x80_\x80Z\x80", 4, 1},
      {"a held key, repeat", Qt::Key_Z, "z", true, "A\x80" "7\x80_\x80Z\x80Z\x80", 5, 1},
      {"a held key, repeat again", Qt::Key_Z, "z", true, "A\x80" "7\x80_\x80Z\x80Z\x80Z\x80", 6, 1},
      {"a space", Qt::Key_Space, " ", false, "A\x80" "7\x80_\x80Z\x80Z\x80Z\x80 \x80", 7, 1},
  };
  QLineEdit field;
  Owner owner;
  new CAleEdit(&field, &owner);
  for (const auto &k : keys) {
    SCOPED_TRACE(k.what);
    Key(&field, k.key, k.text, k.autoRepeat);
    EXPECT_EQ(owner.input, k.input);
    EXPECT_EQ(owner.refreshes, k.refreshes);
    EXPECT_EQ(owner.backspaces, k.backspaces);
    // The field's own text changes only through the owner.
    EXPECT_EQ(field.text().toStdString(), "");
  }
}
#endif
