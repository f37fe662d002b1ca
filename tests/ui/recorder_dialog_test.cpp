// The Recorder Parameters dialog: the fields it shows, what OK stores in the
// configuration and in the running recorder, the range check, and Cancel.
#ifdef KESTREL_HAVE_QT
#include "ui/dialogs/recorder_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "audio/recorder.h"
#include "core/db/db.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

using fw::TestDriver;

namespace {
// Each test starts with the stored settings and the running recorder holding different folders, so
// a check can tell which of the two a step has changed.
class RecorderDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    Db_ResetForTest();
    Db_SetDefaults();
    RecorderDialog_Register();
    Preset();
  }
  // Called again before each row of OkTable, because an accepted row changes both the database and
  // the recorder. The 30 seconds set here read back from the recorder as 240000 samples, 8000 for
  // each second.
  static void Preset() {
    Db_SetRecorderEnabled(0);
    Db_SetRecorderPath("/srv/rec/");
    Db_SetRecordLimit(30);
    g_recorder.Disable();
    g_recorder.SetPath("/old/");
    g_recorder.SetLimitSeconds(30);
  }
  // The recorder is a global object that outlives the fixture. Without this the next test in the
  // same process would start with the folder, limit and enabled state this one left.
  void TearDown() override {
    g_recorder.Disable();
    g_recorder.SetPath("C:\\");
    g_recorder.SetLimitSeconds(30);
    Db_ResetForTest();
  }
};

// The box must be ticked although the recorder itself is still disabled, and the folder is the
// stored one, not "/old/": the fields are filled from the database.
TEST_F(RecorderDialog, ShowsTheConfiguration) {
  Db_SetRecorderEnabled(1);
  TestDriver driver;
  driver.OnDialog(IDD_RECORDER, [](fw::Dialog &d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Recorder Parameters");
    EXPECT_EQ(d.Ctl().Check(IDC_RECORDER_ENABLE), 1);
    EXPECT_EQ(TestDriver::Text(d, IDC_RECORDER_SECONDS), "30");
    EXPECT_EQ(TestDriver::Text(d, IDC_RECORDER_PATH), "/srv/rec/");
    TestDriver::PressCancel(d);
  });
  EXPECT_EQ(driver.Open(IDD_RECORDER), fw::IDCANCEL);
}

// Fields typed, then OK: the stored settings and the recorder's, or the
// dialog staying open with the range message.
TEST_F(RecorderDialog, OkTable) {
  // The limit is the seconds times 8000: 120 gives 960000, and 86400 gives 691200000, which still
  // fits an int. Refused rows keep the 240000 of Preset. Both 0 and 86400 are accepted, so the
  // range includes its ends.
  const struct {
    bool enable;
    const char *seconds;
    const char *path;
    bool closes;
    int limitSamples;     // the recorder's limit after OK
    const char *message;  // the box of a refused field
  } rows[] = {
      {true, "120", "/data/wav/", true, 960000, ""},
      {false, "0", "/tmp/", true, 0, ""},
      {true, "86400", "/r/", true, 691200000, ""},
      {true, "86401", "/r/", false, 240000, "Please enter an integer between 0 and 86400."},
      {true, "-1", "/r/", false, 240000, "Please enter an integer between 0 and 86400."},
      {true, "abc", "/r/", false, 240000, nullptr},  // refused; the wording is the framework's
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.seconds);
    Preset();
    TestDriver driver;
    bool open = false;
    driver.OnDialog(IDD_RECORDER, [&](fw::Dialog &d) {
      d.Ctl().SetCheck(IDC_RECORDER_ENABLE, r.enable ? 1 : 0);
      TestDriver::SetText(d, IDC_RECORDER_SECONDS, r.seconds);
      TestDriver::SetText(d, IDC_RECORDER_PATH, r.path);
      TestDriver::PressOk(d);
      // A refused OK leaves the dialog visible; the handler then cancels it so that Open can
      // return.
      open = d.isVisible();
      if (open) TestDriver::PressCancel(d);
    });
    driver.Open(IDD_RECORDER);
    EXPECT_EQ(!open, r.closes);
    EXPECT_EQ(g_recorder.Limit(), r.limitSamples);
    if (r.closes) {
      EXPECT_EQ(Db_IsRecorderEnabled(), r.enable ? 1 : 0);
      EXPECT_EQ(g_recorder.IsEnabled(), r.enable);
      EXPECT_STREQ(Db_GetConfig()->recorderPath, r.path);
      EXPECT_EQ(g_recorder.Folder(), r.path);
      // Reached only for accepted rows, so stoi never sees "abc", on which it would throw.
      EXPECT_EQ(Db_GetRecordLimit(), std::stoi(r.seconds));
    } else {
      ASSERT_EQ(driver.Boxes().size(), 1u);
      if (r.message != nullptr) {
        EXPECT_EQ(driver.Boxes()[0].text, r.message);
      }
      // The refused rows also tick the box and type a new folder, so storing the good fields
      // before finding the bad one would show up here.
      EXPECT_EQ(Db_IsRecorderEnabled(), 0);
      EXPECT_FALSE(g_recorder.IsEnabled());
      EXPECT_STREQ(Db_GetConfig()->recorderPath, "/srv/rec/");
      EXPECT_EQ(g_recorder.Folder(), "/old/");
    }
  }
}

TEST_F(RecorderDialog, CancelStoresNothing) {
  TestDriver driver;
  driver.OnDialog(IDD_RECORDER, [](fw::Dialog &d) {
    d.Ctl().SetCheck(IDC_RECORDER_ENABLE, 1);
    TestDriver::SetText(d, IDC_RECORDER_SECONDS, "99");
    TestDriver::SetText(d, IDC_RECORDER_PATH, "/else/");
    TestDriver::PressCancel(d);
  });
  driver.Open(IDD_RECORDER);
  EXPECT_EQ(Db_IsRecorderEnabled(), 0);
  EXPECT_EQ(Db_GetRecordLimit(), 30);
  EXPECT_STREQ(Db_GetConfig()->recorderPath, "/srv/rec/");
  EXPECT_FALSE(g_recorder.IsEnabled());
  EXPECT_EQ(g_recorder.Folder(), "/old/");
  EXPECT_EQ(g_recorder.Limit(), 240000);
}

// Of 1100 characters typed the field keeps 1023, and the same 1023 reach the configuration: the
// cut happens while typing, and OK loses nothing more.
TEST_F(RecorderDialog, ThePathFieldTakesWhatTheConfigurationHolds) {
  TestDriver driver;
  driver.OnDialog(IDD_RECORDER, [](fw::Dialog &d) {
    TestDriver::SetText(d, IDC_RECORDER_PATH, std::string(1100, 'p'));
    EXPECT_EQ(TestDriver::Text(d, IDC_RECORDER_PATH).size(), 1023u);
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_RECORDER), fw::IDOK);
  EXPECT_EQ(std::string(Db_GetConfig()->recorderPath), std::string(1023, 'p'));
}
}  // namespace
#endif
