/*
 * Opens the configuration property sheet under a scripted driver, plays a user on its pages and
 * then compares the configuration record. A test passes Run a tab number and a script; the driver
 * hands the script the open sheet, the script edits and closes it with OK or Cancel, and the
 * checks on the record follow once Run has returned. Sheet and tests share the record behind
 * Db_GetConfig, so values a page should show have to be stored before Run.
 */
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <cstring>
#include <functional>
#include <string>

#include "core/db/db.h"
#include "station/alarms.h"
#include "ui/dialogs/config_sheet.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

using fw::TestDriver;

namespace {
// Types into an edit as a user does (the page hears the change).
void Type(fw::PropertyPage *page, int id, const std::string &text) {
  auto *edit = qobject_cast<QLineEdit *>(page->Ctl().Get(id));
  ASSERT_NE(edit, nullptr) << id;
  edit->setText(QString::fromLatin1(text.c_str()));
  // QLineEdit emits textEdited for user input but not for setText, so the signal is sent by hand.
  // It carries edit->text(), which is shorter than the text passed in when the field has a length
  // limit.
  emit edit->textEdited(edit->text());
}

class Sheet : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    Db_ResetForTest();
    Db_SetDefaults();
    ConfigSheet_Register();
  }
  void TearDown() override { Db_ResetForTest(); }
  // Opens the sheet; script gets it with the page of that tab shown.
  int Run(TestDriver &driver, int tab, std::function<void(fw::PropertySheet &, fw::PropertyPage *)> script) {
    // The cast is unchecked and relies on IDD_CONFIG_SHEET opening a PropertySheet. Scripts
    // capture locals of their test by reference, which holds because they run before Open returns.
    // Nothing here closes the sheet, so the script has to.
    driver.OnDialog(IDD_CONFIG_SHEET, [tab, script](fw::Dialog &d) {
      auto &sheet = static_cast<fw::PropertySheet &>(d);
      sheet.SetActivePage(tab);
      script(sheet, sheet.Page(tab));
    });
    return driver.Open(IDD_CONFIG_SHEET);
  }
};

TEST_F(Sheet, CaptionPagesAndTheirOrder) {
  TestDriver driver;
  std::string caption;
  std::vector<std::string> titles;
  std::vector<int> ids;
  Run(driver, 0, [&](fw::PropertySheet &s, fw::PropertyPage *) {
    caption = s.windowTitle().toStdString();
    for (int i = 0; i < s.PageCount(); ++i) {
      titles.push_back(s.Page(i)->Title());
      ids.push_back(s.Page(i)->ResourceId());
    }
    TestDriver::PressCancel(s);
  });
  EXPECT_EQ(caption, "Configuration");
  // Other tests pick a page by its index in this order, for example 2 for Calling and 4 for Rapid
  // Call.
  EXPECT_EQ(titles, (std::vector<std::string>{"Alarms", "Scanning Section", "Calling", "Chat", "Rapid Call"}));
  EXPECT_EQ(ids, (std::vector<int>{248, 249, 250, 251, 252}));
}

// Each page: what is changed on it, and the configuration field it lands in.
TEST_F(Sheet, EachPageWritesItsConfigurationFields) {
  // Attempt counts are pulled into 1 to 5: a typed 0 is stored as 1, 9 and 6 as 5, and 3 stays 3.
  // The section times use 0 and 60, which are accepted as typed. The member pointer lets one loop
  // clear and read whichever field a row names.
  const struct {
    const char *what;
    int tab;
    int id;
    const char *typed;  // null: a click
    int32_t ConfigRecord::*field;
    int32_t want;
  } cases[] = {
      {"call alarm", 0, IDC_CALL_ALARM, nullptr, &ConfigRecord::incomingCallAlarm, 1},
      {"amd alarm", 0, IDC_AMD_ALARM, nullptr, &ConfigRecord::incomingAmdAlarm, 1},
      {"limit length", 1, IDC_LIMIT_LENGTH, nullptr, &ConfigRecord::scanCallLimitEnabled, 1},
      {"section minimum", 1, IDC_SECTION_MIN, "0", &ConfigRecord::scanCallMinSeconds, 0},
      {"section maximum", 1, IDC_SECTION_MAX, "60", &ConfigRecord::scanCallMaxSeconds, 60},
      {"lqa only", 2, IDC_LQA_ONLY, nullptr, &ConfigRecord::lqaChannelsOnly, 1},
      {"any address", 2, IDC_ANY_ADDRESS, nullptr, &ConfigRecord::allowAnyAddress, 1},
      {"best channel 0", 2, IDC_ATTEMPTS_BEST, "0", &ConfigRecord::callAttemptsBestChannel, 1},
      {"best channel 9", 2, IDC_ATTEMPTS_BEST, "9", &ConfigRecord::callAttemptsBestChannel, 5},
      {"best channel 3", 2, IDC_ATTEMPTS_BEST, "3", &ConfigRecord::callAttemptsBestChannel, 3},
      {"all channels 0", 2, IDC_ATTEMPTS_ALL, "0", &ConfigRecord::callAttemptsAllChannels, 1},
      {"all channels 6", 2, IDC_ATTEMPTS_ALL, "6", &ConfigRecord::callAttemptsAllChannels, 5},
      {"compression", 3, IDC_CHAT_COMPRESSION, nullptr, &ConfigRecord::chatCompression, 1},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    // In the Apply pass Cancel follows, so the value must already be in the record by then and
    // Cancel must not take it back. The other pass uses OK alone.
    for (bool viaApply : {false, true}) {
      Db_SetDefaults();
      // A click toggles the box, so the field is cleared after the defaults are set and before the
      // page loads it; the click then gives 1 whatever the default is.
      if (!k.typed) Db_GetConfig()->*k.field = 0;  // each box starts off
      TestDriver driver;
      bool applyBefore = true, applyAfter = true;
      Run(driver, k.tab, [&](fw::PropertySheet &s, fw::PropertyPage *page) {
        applyBefore = s.Ctl().IsEnabled(fw::ID_APPLY_NOW);
        if (k.typed) Type(page, k.id, k.typed);
        else page->Ctl().Click(k.id);
        applyAfter = s.Ctl().IsEnabled(fw::ID_APPLY_NOW);
        if (viaApply) {
          TestDriver::Click(s, fw::ID_APPLY_NOW);
          TestDriver::PressCancel(s);
        } else {
          TestDriver::PressOk(s);
        }
      });
      EXPECT_FALSE(applyBefore);
      EXPECT_TRUE(applyAfter);
      EXPECT_EQ(Db_GetConfig()->*k.field, k.want) << (viaApply ? "Apply" : "OK");
    }
  }
}

TEST_F(Sheet, CancelWritesNothing) {
  const ConfigRecord before = *Db_GetConfig();
  TestDriver driver;
  Run(driver, 2, [&](fw::PropertySheet &s, fw::PropertyPage *page) {
    page->Ctl().Click(IDC_LQA_ONLY);
    Type(page, IDC_ATTEMPTS_BEST, "4");
    // Leaves an edited page for another one, so Cancel has to drop changes on a hidden page as
    // well as on the visible one.
    s.SetActivePage(0);
    s.Page(0)->Ctl().Click(IDC_CALL_ALARM);
    TestDriver::PressCancel(s);
  });
  EXPECT_EQ(std::memcmp(&before, Db_GetConfig(), sizeof before), 0);
}

TEST_F(Sheet, PagesShowTheStoredValues) {
  ConfigRecord *c = Db_GetConfig();
  c->incomingAmdAlarm = 1;
  c->scanCallMinSeconds = 7;
  c->scanCallMaxSeconds = 44;
  c->callAttemptsAllChannels = 4;
  std::strcpy(c->rapidCallAddress, "K9XYZ");
  TestDriver driver;
  std::vector<std::string> shown;
  Run(driver, 0, [&](fw::PropertySheet &s, fw::PropertyPage *) {
    shown.push_back(std::to_string(s.Page(0)->Ctl().Check(IDC_CALL_ALARM)));
    shown.push_back(std::to_string(s.Page(0)->Ctl().Check(IDC_AMD_ALARM)));
    // Pages 1, 2 and 4 are read while page 0 is in front, so their controls must be filled without
    // having been shown.
    shown.push_back(s.Page(1)->Ctl().Text(IDC_SECTION_MIN));
    shown.push_back(s.Page(1)->Ctl().Text(IDC_SECTION_MAX));
    shown.push_back(s.Page(2)->Ctl().Text(IDC_ATTEMPTS_BEST));
    shown.push_back(s.Page(2)->Ctl().Text(IDC_ATTEMPTS_ALL));
    shown.push_back(s.Page(4)->Ctl().Text(IDC_RAPID_ADDRESS));
    TestDriver::PressCancel(s);
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "1", "7", "44", "1", "4", "K9XYZ"}));
}

// Two sound cards; card 0 is the radio's (the options' output device), so the
// alarm page does not offer it.
std::vector<AudioDeviceInfo> TwoCards() { return {{0, "USB Audio CODEC"}, {1, "HDA Intel PCH"}}; }

// Chooses an entry of a drop list as a user does.
void Choose(fw::PropertyPage *page, int id, int index) {
  auto *combo = qobject_cast<QComboBox *>(page->Ctl().Get(id));
  ASSERT_NE(combo, nullptr) << id;
  combo->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, which QComboBox keeps for a user's choice.
  emit combo->activated(index);
}

TEST_F(Sheet, AlarmSoundOffersTheDevicesButTheRadiosAndStoresTheChoice) {
  ConfigSheet_SetSoundCardsForTest(TwoCards);
  Db_GetConfig()->waveOutDevice = 0;
  // A sound card is stored as its number plus one: choosing HDA Intel PCH, card 1, stores 2. A
  // stored 5 means card 4, which is not among the two cards, so it gets an entry of its own at the
  // end and survives OK. Stored -1 and -9 both show Plain Beep, and OK has to leave
  // kAlarmSoundBeep for the -9 although nothing was chosen.
  const struct {
    int stored;
    int choose;  // entry chosen; -1: none, OK as shown
    std::vector<std::string> list;
    int shown;
    int32_t want;
  } cases[] = {
      {0, 2, {" Desktop Default Device", " Plain Beep", " HDA Intel PCH"}, 0, 2},  // card 1
      {2, 1, {" Desktop Default Device", " Plain Beep", " HDA Intel PCH"}, 2, kAlarmSoundBeep},
      {-1, 0, {" Desktop Default Device", " Plain Beep", " HDA Intel PCH"}, 1, kAlarmSoundDesktop},
      {5, -1, {" Desktop Default Device", " Plain Beep", " HDA Intel PCH", " card 4"}, 3, 5},  // not there now
      {-9, -1, {" Desktop Default Device", " Plain Beep", " HDA Intel PCH"}, 1, kAlarmSoundBeep},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.stored);
    Db_GetConfig()->alarmSoundDevice = k.stored;
    TestDriver driver;
    std::vector<std::string> list;
    int shown = -2;
    bool applyBefore = true, applyAfter = false;
    Run(driver, 0, [&](fw::PropertySheet &s, fw::PropertyPage *page) {
      auto *combo = qobject_cast<QComboBox *>(page->Ctl().Get(IDC_ALARM_SOUND));
      ASSERT_NE(combo, nullptr);
      for (int i = 0; i < combo->count(); ++i) list.push_back(combo->itemText(i).toStdString());
      shown = page->Ctl().CurSel(IDC_ALARM_SOUND);
      applyBefore = s.Ctl().IsEnabled(fw::ID_APPLY_NOW);
      if (k.choose >= 0) Choose(page, IDC_ALARM_SOUND, k.choose);
      applyAfter = s.Ctl().IsEnabled(fw::ID_APPLY_NOW);
      TestDriver::PressOk(s);
    });
    EXPECT_EQ(list, k.list);
    EXPECT_EQ(shown, k.shown);
    EXPECT_FALSE(applyBefore);
    EXPECT_EQ(applyAfter, k.choose >= 0);
    EXPECT_EQ(Db_GetConfig()->alarmSoundDevice, k.want);
  }
  // TearDown does not undo the replaced card list, so it is taken back here.
  ConfigSheet_SetSoundCardsForTest(nullptr);
}

TEST_F(Sheet, ScanningSectionOutOfRangeKeepsTheSheetOpen) {
  const struct {
    int id;
    const char *typed;
    const char *message;
  } cases[] = {
      {IDC_SECTION_MAX, "0", "Please enter an integer between 1 and 60."},
      {IDC_SECTION_MAX, "61", "Please enter an integer between 1 and 60."},
      {IDC_SECTION_MIN, "61", "Please enter an integer between 0 and 60."},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.typed);
    Db_SetDefaults();
    TestDriver driver;
    bool open = false;
    const int rc = Run(driver, 1, [&](fw::PropertySheet &s, fw::PropertyPage *page) {
      // Page 0 is in front when OK is pressed, so the sheet has to check the number on a page that
      // is not showing.
      s.SetActivePage(0);
      s.Page(0)->Ctl().Click(IDC_CALL_ALARM);  // an earlier page: applied or not, nothing of page 2 is
      Type(page, k.id, k.typed);
      TestDriver::PressOk(s);
      // Read between the two presses: OK must have left the sheet open, and the Cancel after it
      // gives the IDCANCEL result.
      open = s.isVisible();
      TestDriver::PressCancel(s);
    });
    EXPECT_EQ(rc, fw::IDCANCEL);
    EXPECT_TRUE(open);
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_EQ(driver.Boxes()[0].text, k.message);
    // 18 and 30 are the defaults: unlike the attempt counts, a time out of range is refused, not
    // pulled into range.
    EXPECT_EQ(Db_GetConfig()->scanCallMinSeconds, 18);
    EXPECT_EQ(Db_GetConfig()->scanCallMaxSeconds, 30);
  }
}

TEST_F(Sheet, RapidCallTakesOnlyAValidAddress) {
  const struct {
    const char *typed;
    const char *stored;
  } cases[] = {
      {"k1abc", "K1ABC"},       // typed in lower case: upper case stored
      {"K1-AB", "OLD1"},        // a hyphen is not an address character
      {"", "OLD1"},             // empty: kept
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO"},  // the field takes 15
      {"W1AW", "W1AW"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.typed);
    std::strcpy(Db_GetConfig()->rapidCallAddress, "OLD1");
    TestDriver driver;
    Run(driver, 4, [&](fw::PropertySheet &s, fw::PropertyPage *page) {
      Type(page, IDC_RAPID_ADDRESS, k.typed);
      // No Cancel follows, so OK has to close the sheet even for a refused address; the old one is
      // kept without a message box.
      TestDriver::PressOk(s);
    });
    EXPECT_STREQ(Db_GetConfig()->rapidCallAddress, k.stored);
    EXPECT_TRUE(driver.Boxes().empty());
  }
}
}  // namespace
#endif
