/*
 * Drives fw dialogs, property sheets, command routers, frame messages and message boxes through
 * TestDriver, so nobody has to answer them by hand. A dialog test first registers a script for a
 * dialog id with OnDialog and then calls DoModal, which runs the script while the dialog is open;
 * the script has to close the dialog, or DoModal would not return. Checks on controls therefore
 * sit in the script, and checks on results and bound variables follow DoModal. The thread tests
 * post work from a second thread and then pump the event loop until it arrives.
 */
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>

#include <string>
#include <thread>

#include "ui/fw/dialog.h"
#include "ui/fw/frame.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

using fw::ControlSpec;
using fw::TestDriver;

namespace {
// The ids run on from 10, which makes the radio buttons 15, 16 and 17. They must stay in a row, as
// the exchange names only the first of them.
enum { IDC_INT = 10, IDC_UINT, IDC_LONG, IDC_TEXT, IDC_CHECK, IDC_R0, IDC_R1, IDC_R2, IDC_COMBO, IDC_NESTED };

// Items of the drop list are separated by newlines, so "LSB" has index 1.
const ControlSpec kFields[] = {
    {IDC_INT, fw::CTL_EDIT, "", 10, 10, 80, 22, 0},
    {IDC_UINT, fw::CTL_EDIT, "", 10, 40, 80, 22, 0},
    {IDC_LONG, fw::CTL_EDIT, "", 10, 70, 80, 22, 0},
    {IDC_TEXT, fw::CTL_EDIT, "", 10, 100, 80, 22, 0},
    {IDC_CHECK, fw::CTL_CHECK, "Check", 10, 130, 80, 22, 0},
    {IDC_R0, fw::CTL_RADIO, "A", 100, 10, 50, 22, fw::CTL_GROUP},
    {IDC_R1, fw::CTL_RADIO, "B", 100, 40, 50, 22, 0},
    {IDC_R2, fw::CTL_RADIO, "C", 100, 70, 50, 22, 0},
    {IDC_COMBO, fw::CTL_DROPLIST, "USB\nLSB\nUSB DATA", 100, 100, 100, 22, 0},
    {IDC_NESTED, fw::CTL_BUTTON, "More", 100, 130, 60, 22, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 220, 10, 60, 22, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 220, 40, 60, 22, 0},
};

// Each default passes its own check in DoDataExchange, so a test that spoils one field gets the
// message of that field and no other.
struct Fields {
  int i = 5;
  unsigned u = 7;
  long l = 100000;
  std::string text = "AB";
  int check = 1;
  int radio = 1;
  std::string combo = "LSB";
};

class FieldsDlg : public fw::Dialog {
 public:
  // The nested copy takes another id, 301, so that the driver can tell its script from that of the
  // outer dialog.
  explicit FieldsDlg(Fields *f, int id = 300)
      : fw::Dialog(id, "Fields", kFields, sizeof kFields / sizeof kFields[0], 300, 170), f_(f) {}
  // One list of bindings serves both directions: opening the dialog fills the controls from the
  // struct, and OK reads them back. A field that fails its limits stops the whole write, not just
  // its own.
  void DoDataExchange(fw::DataExchange &dx) override {
    dx.Int(IDC_INT, &f_->i, 1, 10);
    dx.UInt(IDC_UINT, &f_->u);
    dx.Long(IDC_LONG, &f_->l, -5, 3000000);
    dx.Text(IDC_TEXT, &f_->text, 4);
    dx.Check(IDC_CHECK, &f_->check);
    dx.Radio(IDC_R0, &f_->radio);
    dx.ComboExact(IDC_COMBO, &f_->combo);
  }
  // The nested dialog runs to its end inside the click, so both results are set when the click
  // returns. It edits a local struct with fresh defaults, which leaves the outer values alone.
  void OnCommand(int id) override {
    if (id != IDC_NESTED) return;
    Fields inner;
    FieldsDlg nested(&inner, 301);
    nestedResult = nested.DoModal();
    nestedInt = inner.i;
  }
  int nestedResult = 0;
  int nestedInt = 0;

 private:
  // Borrowed, so the struct must outlive the dialog.
  Fields *f_;
};

// The indexes count from 0: radio = 1 checks the second button, and "LSB" is the second item of
// the list.
TEST(FwDialog, LoadsTheMembersIntoTheControls) {
  UiTestApp();
  TestDriver driver;
  Fields f;
  FieldsDlg d(&f);
  driver.OnDialog(300, [](fw::Dialog &dlg) {
    EXPECT_EQ(TestDriver::Text(dlg, IDC_INT), "5");
    EXPECT_EQ(TestDriver::Text(dlg, IDC_UINT), "7");
    EXPECT_EQ(TestDriver::Text(dlg, IDC_LONG), "100000");
    EXPECT_EQ(TestDriver::Text(dlg, IDC_TEXT), "AB");
    EXPECT_EQ(dlg.Ctl().Check(IDC_CHECK), 1);
    EXPECT_EQ(dlg.Ctl().Check(IDC_R1), 1);
    EXPECT_EQ(dlg.Ctl().Check(IDC_R0), 0);
    EXPECT_EQ(dlg.Ctl().CurSel(IDC_COMBO), 1);
    // The length limit also limits typing.
    EXPECT_EQ(qobject_cast<QLineEdit *>(dlg.Ctl().Get(IDC_TEXT))->maxLength(), 4);
    TestDriver::PressCancel(dlg);
  });
  EXPECT_EQ(d.DoModal(), fw::IDCANCEL);
  EXPECT_TRUE(driver.Unexpected().empty());
}

struct BadField {
  int id;
  const char *text;
  const char *message;
};

// The numbers lie one step outside their limits: 0 and 11 for 1 to 10, -6 and 3000001 for -5 to
// 3000000. 4294967296 is 2^32, one more than a 32-bit unsigned holds.
TEST(FwDialog, AFieldThatFailsShowsItsMessageKeepsTheFocusAndWritesNothing) {
  UiTestApp();
  const BadField cases[] = {
      {IDC_INT, "11", "Please enter an integer between 1 and 10."},
      {IDC_INT, "0", "Please enter an integer between 1 and 10."},
      {IDC_INT, "x3", "Please enter an integer between 1 and 10."},
      {IDC_UINT, "-1", "Please enter a positive integer."},
      {IDC_UINT, "4294967296", "Please enter a positive integer."},
      {IDC_UINT, "", "Please enter a positive integer."},
      {IDC_LONG, "3000001", "Please enter an integer between -5 and 3000000."},
      {IDC_LONG, "-6", "Please enter an integer between -5 and 3000000."},
      {IDC_TEXT, "ABCDE", "Please enter no more than 4 characters."},
  };
  for (const BadField &k : cases) {
    SCOPED_TRACE(k.text);
    // A new driver for each case starts with no recorded boxes, so the count of exactly one below
    // belongs to this case.
    TestDriver driver;
    Fields f;
    FieldsDlg d(&f);
    int focused = 0;
    driver.OnDialog(300, [&](fw::Dialog &dlg) {
      // A good change to another field first: it must not be written either.
      TestDriver::Click(dlg, IDC_R2);
      // The exchange has limited the text field to 4 characters, which would cut "ABCDE" before OK
      // could refuse it. Raising the limit lets the bad text reach the check.
      qobject_cast<QLineEdit *>(dlg.Ctl().Get(k.id))->setMaxLength(32767);
      TestDriver::SetText(dlg, k.id, k.text);
      TestDriver::PressOk(dlg);
      EXPECT_TRUE(dlg.isVisible());
      // Read before Cancel, while the dialog is still open and the refused field should have the
      // focus.
      focused = dlg.Ctl().FocusedId();
      TestDriver::PressCancel(dlg);
    });
    d.DoModal();
    // Fatal, because the next line indexes the first box.
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].text, k.message);
    EXPECT_EQ(focused, k.id);
    EXPECT_EQ(f.i, 5);
    EXPECT_EQ(f.u, 7u);
    EXPECT_EQ(f.l, 100000);
    EXPECT_EQ(f.text, "AB");
    EXPECT_EQ(f.radio, 1);
  }
}

// The values sit on the edges that must still pass: 10 of 1 to 10, -5 as the lower limit, 2^32 - 1
// for the unsigned field and exactly 4 characters of text. The spaces around 10 must be ignored.
TEST(FwDialog, OkWritesEveryFieldAndComboTextMatchesExactly) {
  UiTestApp();
  TestDriver driver;
  Fields f;
  f.combo = "USB D";  // no item has it exactly: nothing chosen
  FieldsDlg d(&f);
  driver.OnDialog(300, [](fw::Dialog &dlg) {
    // "USB D" is the start of "USB DATA", so a match by prefix would give 2 here instead of -1.
    EXPECT_EQ(dlg.Ctl().CurSel(IDC_COMBO), -1);
    TestDriver::SetText(dlg, IDC_INT, " 10 ");
    TestDriver::SetText(dlg, IDC_UINT, "4294967295");
    TestDriver::SetText(dlg, IDC_LONG, "-5");
    TestDriver::SetText(dlg, IDC_TEXT, "ABCD");
    // The box starts checked, so one click clears it and 0 is written.
    TestDriver::Click(dlg, IDC_CHECK);
    TestDriver::Click(dlg, IDC_R0);
    TestDriver::SetText(dlg, IDC_COMBO, "USB DATA");
    TestDriver::PressOk(dlg);
  });
  EXPECT_EQ(d.DoModal(), fw::IDOK);
  EXPECT_EQ(f.i, 10);
  EXPECT_EQ(f.u, 4294967295u);
  EXPECT_EQ(f.l, -5);
  EXPECT_EQ(f.text, "ABCD");
  EXPECT_EQ(f.check, 0);
  EXPECT_EQ(f.radio, 0);
  EXPECT_EQ(f.combo, "USB DATA");
  EXPECT_TRUE(driver.Boxes().empty());
}

// An editable combo box keeps its list as the program filled it: Enter in it
// is the dialog's OK, and the typed text is the field's value, not a new item.
const fw::ControlSpec kComboOnly[] = {
    {IDC_COMBO, fw::CTL_COMBO, "ONE\nTWO", 10, 10, 100, 22, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 120, 10, 60, 22, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 120, 40, 60, 22, 0},
};

class ComboDlg : public fw::Dialog {
 public:
  // The count 3 must follow the length of kComboOnly.
  explicit ComboDlg(std::string *text) : fw::Dialog(302, "Combo", kComboOnly, 3, 190, 70), text_(text) {}
  void DoDataExchange(fw::DataExchange &dx) override { dx.Text(IDC_COMBO, text_, 15); }

 private:
  std::string *text_;
};

TEST(FwDialog, EnterInAnEditableComboIsOkAndAddsNothingToItsList) {
  UiTestApp();
  TestDriver driver;
  std::string text;
  ComboDlg d(&text);
  // Starts at -1, so a script that never got as far as counting cannot look like a list of 2
  // items.
  int items = -1;
  driver.OnDialog(302, [&](fw::Dialog &dlg) {
    auto *combo = qobject_cast<QComboBox *>(dlg.Ctl().Get(IDC_COMBO));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->lineEdit(), nullptr);
    TestDriver::SetText(dlg, IDC_COMBO, "THREE");
    // The key goes straight to the line edit inside the combo box, where typing would arrive. A
    // plain QComboBox that is editable adds the typed text to its list on Enter, and this is what
    // must not happen.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString::fromLatin1("\r"));
    QApplication::sendEvent(combo->lineEdit(), &enter);
    items = combo->count();
    // If Enter did not close the dialog, Cancel does, so the test fails on the result instead of
    // hanging in DoModal.
    if (dlg.isVisible()) TestDriver::PressCancel(dlg);
  });
  EXPECT_EQ(d.DoModal(), fw::IDOK);
  EXPECT_EQ(items, 2);
  EXPECT_EQ(text, "THREE");
}

TEST(FwDialog, EscapeCancelsAndNestedDialogsAreScriptedInOrder) {
  UiTestApp();
  TestDriver driver;
  Fields f;
  FieldsDlg d(&f);
  int nestedResult = 0, nestedInt = 0;
  driver.OnDialog(300, [&](fw::Dialog &dlg) {
    // Returns only after the script for 301 has pressed OK. That script is registered further
    // down, but still before DoModal starts.
    TestDriver::Click(dlg, IDC_NESTED);  // runs 301 modally inside this one
    nestedResult = static_cast<FieldsDlg &>(dlg).nestedResult;
    nestedInt = static_cast<FieldsDlg &>(dlg).nestedInt;
    // 9 is within 1 to 10, so only Escape keeps it from being written.
    TestDriver::SetText(dlg, IDC_INT, "9");
    TestDriver::PressEscape(dlg);
  });
  driver.OnDialog(301, [](fw::Dialog &dlg) {
    TestDriver::SetText(dlg, IDC_INT, "3");
    TestDriver::PressOk(dlg);
  });
  EXPECT_EQ(d.DoModal(), fw::IDCANCEL);
  EXPECT_EQ(nestedResult, fw::IDOK);
  EXPECT_EQ(nestedInt, 3);
  EXPECT_EQ(f.i, 5);  // Escape wrote nothing
  // The outer dialog is listed first because the nested one opens from within its script.
  EXPECT_EQ(driver.Opened(), (std::vector<int>{300, 301}));
}

// Counts its OnApply calls through a pointer, so a test can tell a page that was applied from one
// that was only checked. Both pointers are borrowed from the test.
class ValuePage : public fw::PropertyPage {
 public:
  ValuePage(int *value, int *applied) : fw::PropertyPage(400, "Values", kPage, 1), value_(value), applied_(applied) {}
  void DoDataExchange(fw::DataExchange &dx) override { dx.Int(IDC_INT, value_, 0, 99); }
  bool OnApply() override {
    ++*applied_;
    return fw::PropertyPage::OnApply();
  }

 private:
  // Static, so the table exists before the base class constructor receives it; an ordinary member
  // would not be initialised yet.
  static constexpr ControlSpec kPage[1] = {{IDC_INT, fw::CTL_EDIT, "", 10, 10, 80, 22, 0}};
  int *value_;
  int *applied_;
};

TEST(FwPropertySheet, ApplyWritesModifiedPagesAndIsEnabledOnlyThen) {
  UiTestApp();
  TestDriver driver;
  int value = 4, applied = 0;
  fw::PropertySheet sheet(500, "Properties");
  auto *page = new ValuePage(&value, &applied);
  sheet.AddPage(page);
  driver.OnDialog(500, [&](fw::Dialog &dlg) {
    EXPECT_FALSE(dlg.Ctl().IsEnabled(fw::ID_APPLY_NOW));
    // The field is looked up through the page, while the Apply button is looked up through the
    // sheet.
    auto *edit = qobject_cast<QLineEdit *>(page->Ctl().Get(IDC_INT));
    edit->setText("42");
    // QLineEdit sends textEdited only for edits by the user, not for setText, so the signal is
    // raised by hand to mark the page modified.
    emit edit->textEdited("42");
    EXPECT_TRUE(dlg.Ctl().IsEnabled(fw::ID_APPLY_NOW));
    TestDriver::Click(dlg, fw::ID_APPLY_NOW);
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(dlg.Ctl().IsEnabled(fw::ID_APPLY_NOW));
    // A bad value: Apply and OK write nothing and the sheet stays open.
    edit->setText("100");
    emit edit->textEdited("100");
    TestDriver::PressOk(dlg);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(value, 42);
    TestDriver::PressCancel(dlg);
  });
  EXPECT_EQ(sheet.DoModal(), fw::IDCANCEL);
  // Only the good Apply counts. The OK with 100 is refused before OnApply is reached.
  EXPECT_EQ(applied, 1);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "Please enter an integer between 0 and 99.");
}

// Leaving a page checks it first; OK applies the pages that were shown,
// modified or not, and leaves a page never opened alone.
TEST(FwPropertySheet, LeavingAPageChecksItAndOkAppliesThePagesShown) {
  UiTestApp();
  TestDriver driver;
  int v1 = 1, v2 = 2, v3 = 3, applied1 = 0, applied2 = 0, applied3 = 0;
  fw::PropertySheet sheet(501, "Properties");
  auto *p1 = new ValuePage(&v1, &applied1);
  auto *p2 = new ValuePage(&v2, &applied2);
  auto *p3 = new ValuePage(&v3, &applied3);
  sheet.AddPage(p1);
  sheet.AddPage(p2);
  sheet.AddPage(p3);
  int stayed = -1, moved = -1;
  driver.OnDialog(501, [&](fw::Dialog &dlg) {
    auto *tabs = dlg.findChild<QTabWidget *>();
    ASSERT_NE(tabs, nullptr);
    auto *edit = qobject_cast<QLineEdit *>(p1->Ctl().Get(IDC_INT));
    edit->setText("100");
    emit edit->textEdited("100");
    // Refused, because 100 is over the limit of 99: the sheet shows the message and the index
    // stays 0.
    tabs->setCurrentIndex(1);
    stayed = tabs->currentIndex();
    edit->setText("7");
    emit edit->textEdited("7");
    // The same move succeeds once the field holds 7, and this makes the second page one that was
    // shown.
    tabs->setCurrentIndex(1);
    moved = tabs->currentIndex();
    TestDriver::PressOk(dlg);
  });
  EXPECT_EQ(sheet.DoModal(), fw::IDOK);
  EXPECT_EQ(stayed, 0);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(v1, 7);
  EXPECT_EQ(applied1, 1);
  EXPECT_EQ(applied2, 1);  // shown, not changed: still applied
  EXPECT_EQ(applied3, 0);  // never shown
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "Please enter an integer between 0 and 99.");
}

TEST(FwCommands, RoutingEnableAndCheckRules) {
  UiTestApp();
  fw::CommandRouter frame;
  // The frame is the next router in the chain: commands the view has no handler for go on to it.
  fw::CommandRouter view(&frame);
  bool allowed = false;
  int ran = 0, mode = 0;
  frame.On(1, [&] { ++ran; }, [&] { return allowed; });
  // The four arguments are the id, the action, the enable rule and the check rule. With no enable
  // rule the command can run.
  view.On(2, [&] { mode = 1; }, nullptr, [&] { return mode == 1 ? 1 : 0; });
  EXPECT_FALSE(view.Run(1));  // passed on to the frame, which refuses
  allowed = true;
  EXPECT_TRUE(view.Run(1));
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(view.Run(3));  // nobody handles it
  // Owns both actions. It is declared after the routers and so destroyed before them, taking the
  // actions along.
  QObject owner;
  QAction *a = view.MakeAction(2, "Mode", &owner);
  QAction *none = view.MakeAction(3, "None", &owner);
  EXPECT_FALSE(a->isChecked());
  EXPECT_FALSE(none->isEnabled());
  a->trigger();
  // The check mark is worked out again from the rule here, now that the action has set mode to 1.
  view.Update(a);
  EXPECT_TRUE(a->isChecked());
}

TEST(FwFrame, MessagesPostedFromAnyThreadRunOnTheGuiThread) {
  UiTestApp();
  fw::FrameWindow frame;
  std::vector<long> seen;
  bool onGui = true;
  frame.OnMessage(0x405, [&](long w, long l) {
    // Once false it stays false, so a single call on the wrong thread is enough to fail the test.
    onGui = onGui && fw::IsGuiThread();
    // Puts both arguments into one number: w = 2 and l = 1 give 21, so the list below checks
    // values and order together.
    seen.push_back(w * 10 + l);
  });
  std::thread poster([&] {
    for (long i = 1; i <= 3; ++i) frame.PostMessage(0x405, i, 1);
    frame.PostMessage(0x999, 0, 0);  // no handler: dropped
  });
  // Joined before any pumping: posting must not wait for the handler, or this would never return.
  poster.join();
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return seen.size() == 3; }));
  EXPECT_EQ(seen, (std::vector<long>{11, 21, 31}));
  EXPECT_TRUE(onGui);
}

TEST(FwBoxes, ABoxFromAnotherThreadIsHandedOverAndDoesNotWait) {
  UiTestApp();
  TestDriver driver;
  int rc = 0;
  std::thread t([&] { rc = fw::MessageBox("from the engine"); });
  // The GUI thread is blocked here and shows nothing, so the join also proves that the call
  // returned without an answer.
  t.join();
  EXPECT_EQ(rc, fw::IDQUEUED);
  // The box is recorded only once the event loop of this thread runs.
  ASSERT_TRUE(TestDriver::PumpUntil([&] { return driver.Boxes().size() == 1; }));
  EXPECT_EQ(driver.Boxes()[0].text, "from the engine");
  EXPECT_FALSE(driver.Boxes()[0].modal);
  // On the GUI thread the box is modal and answers.
  driver.AnswerBoxes(fw::IDNO);
  EXPECT_EQ(fw::MessageBox("sure?", "", fw::BOX_QUESTION, fw::BOX_YESNO), fw::IDNO);
  std::string path = "start";
  // No file answer has been set yet, so the call returns false.
  EXPECT_FALSE(fw::FileDialog(true, "Open", "All (*)", &path));
  driver.AnswerFiles("/tmp/x.txt");
  EXPECT_TRUE(fw::FileDialog(false, "Save", "All (*)", &path));
  EXPECT_EQ(path, "/tmp/x.txt");
}
}  // namespace
#endif
