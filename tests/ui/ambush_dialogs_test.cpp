// The ambush dialogs: what each button and field does to the ambush list in
// the configuration, and that Cancel stores nothing.
#ifdef KESTREL_HAVE_QT
#include "ui/dialogs/ambush_dialogs.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include <string>
#include <vector>

#include "ale/link/ambush.h"
#include "core/db/db.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

using fw::TestDriver;

namespace {
// Every test gets a freshly reset configuration with defaults. The helpers read both sides of a
// dialog separately: Lines takes the texts from the widget and Stored takes them from the
// configuration, so a test can see when only one of the two has changed.
class AmbushDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    Db_ResetForTest();
    Db_SetDefaults();
    AmbushDialogs_Register();
  }
  void TearDown() override { Db_ResetForTest(); }
  // qobject_cast gives null for a control that is not a QListWidget, and the callers dereference
  // the result directly, so IDC_AMBUSH_LIST has to remain that widget type.
  static QListWidget *List(fw::Dialog &d) { return qobject_cast<QListWidget *>(d.Ctl().Get(IDC_AMBUSH_LIST)); }
  static std::vector<std::string> Lines(fw::Dialog &d) {
    std::vector<std::string> out;
    for (int i = 0; i < List(d)->count(); ++i) out.push_back(List(d)->item(i)->text().toStdString());
    return out;
  }
  static std::vector<std::string> Stored() {
    std::vector<std::string> out;
    // The slots may have gaps, so all of them are visited and empty ones skipped. With addresses
    // in slots 1 and 4 the result has two entries, in slot order.
    for (int i = 0; i < kDbAmbushCount; ++i)
      if (Db_GetAmbushAddress(i)[0] != '\0') out.push_back(Db_GetAmbushAddress(i));
    return out;
  }
  // Goes through the field and the button as a user would, so the limits of both apply.
  static void Add(fw::Dialog &d, const std::string &address) {
    TestDriver::SetText(d, IDC_AMBUSH_ADDRESS, address);
    TestDriver::Click(d, IDC_AMBUSH_ADD);
  }
};

TEST_F(AmbushDialogs, OpensWithTheSwitchAndTheListedStationsInEntryOrder) {
  // Slot 4 is written before slot 1, yet the expected list starts with slot 1: the order follows
  // the slots, not the calls.
  Db_SetAmbushAddress(4, "W2XYZ");
  Db_SetAmbushAddress(1, "K1ABC");
  Db_SetAmbushEnabled(1);
  TestDriver driver;
  driver.OnDialog(IDD_AMBUSH, [](fw::Dialog &d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Ambush");
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"K1ABC", "W2XYZ"}));
    EXPECT_EQ(d.Ctl().Check(IDC_AMBUSH_ENABLE), 1);
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_AMBUSH), fw::IDOK);
  EXPECT_EQ(Db_IsAmbushEnabled(), 1);
}

// Each row: the address typed, then whether the list takes it.
TEST_F(AmbushDialogs, AddTable) {
  TestDriver driver;
  driver.OnDialog(IDD_AMBUSH, [](fw::Dialog &d) {
    // The second K1ABC is refused as a duplicate while k1abc is taken, so the comparison respects
    // case.
    const struct {
      const char *typed;
      bool taken;
    } rows[] = {{"K1ABC", true}, {"K1ABC", false}, {"", false}, {"W2XYZ", true}, {"k1abc", true}};
    std::vector<std::string> want;
    for (const auto &r : rows) {
      SCOPED_TRACE(r.typed);
      Add(d, r.typed);
      if (r.taken) want.push_back(r.typed);
      EXPECT_EQ(Lines(d), want);
      // Checked while the dialog is still open: an added address reaches the configuration at
      // once, without waiting for OK.
      EXPECT_EQ(Stored(), want);
      EXPECT_EQ(TestDriver::Text(d, IDC_AMBUSH_ADDRESS), "");  // emptied either way
    }
    // The field takes at most 15 characters.
    TestDriver::SetText(d, IDC_AMBUSH_ADDRESS, "ABCDEFGHIJKLMNOPQ");
    // Seventeen letters, A to Q, go in and the last two are dropped.
    EXPECT_EQ(TestDriver::Text(d, IDC_AMBUSH_ADDRESS), "ABCDEFGHIJKLMNO");
    TestDriver::PressCancel(d);
  });
  EXPECT_EQ(driver.Open(IDD_AMBUSH), fw::IDCANCEL);
}

TEST_F(AmbushDialogs, TheTwentyFirstAddressIsNotAdded) {
  TestDriver driver;
  driver.OnDialog(IDD_AMBUSH, [](fw::Dialog &d) {
    // STN1 to STN20 fill the list, so the last pass is the one that must be refused.
    for (int i = 1; i <= 21; ++i) Add(d, "STN" + std::to_string(i));
    EXPECT_EQ(List(d)->count(), 20);
    EXPECT_EQ(Lines(d).back(), "STN20");
    EXPECT_FALSE(Ambush_Contains("STN21"));
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_AMBUSH);
}

TEST_F(AmbushDialogs, DeleteRemovesTheSelectedLineOnlyAndNothingWithoutOne) {
  Db_SetAmbushAddress(0, "K1ABC");
  Db_SetAmbushAddress(1, "W2XYZ");
  Db_SetAmbushAddress(2, "N3DEF");
  TestDriver driver;
  driver.OnDialog(IDD_AMBUSH, [](fw::Dialog &d) {
    // No line has been selected yet, so this click must leave both the list and the configuration
    // alone.
    TestDriver::Click(d, IDC_AMBUSH_DELETE);
    EXPECT_EQ(Lines(d).size(), 3u);
    EXPECT_EQ(Stored().size(), 3u);
    // Row 1 is the middle line, W2XYZ, so a neighbour on each side shows that nothing else went.
    List(d)->setCurrentRow(1);
    TestDriver::Click(d, IDC_AMBUSH_DELETE);
    EXPECT_EQ(Lines(d), (std::vector<std::string>{"K1ABC", "N3DEF"}));
    EXPECT_EQ(Stored(), (std::vector<std::string>{"K1ABC", "N3DEF"}));
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_AMBUSH);
}

TEST_F(AmbushDialogs, TheSwitchIsStoredOnOkOnly) {
  // In the second row the switch starts at 0 and is clicked on, but Escape drops the change and 0
  // remains. The last row presses OK without a click and must keep the 1.
  const struct {
    int before;
    bool click;
    bool ok;
    int after;
  } rows[] = {{0, true, true, 1}, {0, true, false, 0}, {1, true, true, 0}, {1, true, false, 1}, {1, false, true, 1}};
  for (const auto &r : rows) {
    SCOPED_TRACE(std::to_string(r.before) + (r.click ? " click" : "") + (r.ok ? " OK" : " Cancel"));
    Db_SetAmbushEnabled(r.before);
    TestDriver driver;
    driver.OnDialog(IDD_AMBUSH, [&](fw::Dialog &d) {
      if (r.click) TestDriver::Click(d, IDC_AMBUSH_ENABLE);
      if (r.ok) TestDriver::PressOk(d);
      else TestDriver::PressEscape(d);
    });
    driver.Open(IDD_AMBUSH);
    EXPECT_EQ(Db_IsAmbushEnabled(), r.after);
  }
}

TEST_F(AmbushDialogs, ADoubleClickOpensTheStationsTextAndTerminateFlag) {
  Db_SetAmbushAddress(0, "K1ABC");
  Db_SetAmbushAddress(1, "W2XYZ");
  Ambush_SetAmdText("W2XYZ", "OLD TEXT");
  Ambush_SetTerminate("W2XYZ", 1);
  // Cancel has to run first. It leaves the old text and flag in place, which the OK round then
  // expects to find; in the other order the second round would see the new text.
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    TestDriver driver;
    driver.OnDialog(IDD_AMBUSH, [](fw::Dialog &d) {
      QListWidget *list = List(d);
      // Emitting the signal brings up the station's own dialog, which the second handler answers.
      // Both handlers are therefore queued before Open.
      emit list->itemDoubleClicked(list->item(1));
      TestDriver::PressOk(d);
    });
    std::string title, shown;
    // The flag is only ever 0 or 1 here, so -1 makes the later check fail if the station dialog
    // never appeared.
    int terminate = -1;
    driver.OnDialog(IDD_AMBUSH_ADDRESS, [&](fw::Dialog &d) {
      title = d.windowTitle().toStdString();
      shown = TestDriver::Text(d, IDC_AMBUSH_AMD_TEXT);
      terminate = d.Ctl().Check(IDC_AMBUSH_TERMINATE);
      TestDriver::SetText(d, IDC_AMBUSH_AMD_TEXT, "QSY 7102 KHZ");
      // The stored flag is 1, so one click clears it and OK stores 0.
      TestDriver::Click(d, IDC_AMBUSH_TERMINATE);
      if (ok) TestDriver::PressOk(d);
      else TestDriver::PressCancel(d);
    });
    driver.Open(IDD_AMBUSH);
    EXPECT_EQ(driver.Pending(), 0u);
    EXPECT_EQ(title, "W2XYZ");
    EXPECT_EQ(shown, "OLD TEXT");  // Cancel left it for the OK round
    EXPECT_EQ(terminate, 1);
    EXPECT_STREQ(Ambush_GetAmdText("W2XYZ"), ok ? "QSY 7102 KHZ" : "OLD TEXT");
    EXPECT_EQ(Ambush_GetTerminate("W2XYZ"), ok ? 0 : 1);
    // The other listed station must stay without a text, since the settings belong to one address.
    EXPECT_STREQ(Ambush_GetAmdText("K1ABC"), "");
  }
}

TEST_F(AmbushDialogs, TheAmdTextTakesNinetyCharacters) {
  Db_SetAmbushAddress(0, "K1ABC");
  TestDriver driver;
  driver.OnDialog(IDD_AMBUSH, [](fw::Dialog &d) {
    emit List(d)->itemDoubleClicked(List(d)->item(0));
    TestDriver::PressOk(d);
  });
  driver.OnDialog(IDD_AMBUSH_ADDRESS, [](fw::Dialog &d) {
    TestDriver::SetText(d, IDC_AMBUSH_AMD_TEXT, std::string(95, 'A'));
    TestDriver::PressOk(d);
  });
  driver.Open(IDD_AMBUSH);
  // Of the 95 characters entered, the last five must be missing from the stored text.
  EXPECT_EQ(std::string(Ambush_GetAmdText("K1ABC")), std::string(90, 'A'));
}
}  // namespace
#endif
