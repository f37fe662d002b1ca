// The position report settings dialog: fields to configuration on OK, the
// length limits, and nothing on Cancel.
#ifdef KESTREL_HAVE_QT
#include "ui/dialogs/position_dialog.h"

#include <gtest/gtest.h>

#include <QGroupBox>

#include <string>

#include "core/db/db.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

using fw::TestDriver;

namespace {
// The stored values set up here differ from what Fill types in every field, for example "BASE"
// against "HQ" and GPS 0 against 1. That difference lets the OK test prove each field was written
// and the Cancel test prove each was left alone, so keep the two sets distinct when changing
// either.
class PositionDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    Db_ResetForTest();
    Db_SetDefaults();
    PositionDialog_Register();
    Db_SetPosReportText("QTH JN58");
    Db_SetPosReportAddress("BASE");
    // Has to start at 0, because Fill clicks the box once and the OK test expects 1 afterwards.
    Db_SetPosReportGps(0);
    Db_SetPosReportObject("UNIT1");
    Db_SetPosReportComment("DEMO");
  }
  void TearDown() override { Db_ResetForTest(); }
  static void Fill(fw::Dialog &d) {
    TestDriver::SetText(d, IDC_POS_MANUAL_TEXT, "QTH JO62");
    TestDriver::SetText(d, IDC_POS_ADDRESS, "HQ");
    // A click flips the box instead of setting a value, so the result depends on the state the
    // dialog opened with: 0 from the fixture becomes 1.
    TestDriver::Click(d, IDC_POS_USE_GPS);
    TestDriver::SetText(d, IDC_POS_OBJECT, "TRUCK#2");
    TestDriver::SetText(d, IDC_POS_COMMENT, "ON THE ROAD");
  }
};

TEST_F(PositionDialog, ShowsTheConfiguration) {
  TestDriver driver;
  // The handler is registered before Open, which runs it on the dialog and returns the result the
  // dialog closed with. It therefore has to end by closing the dialog itself.
  driver.OnDialog(IDD_POSITION_REPORT, [](fw::Dialog &d) {
    EXPECT_EQ(d.windowTitle().toStdString(), "Report");
    EXPECT_EQ(TestDriver::Text(d, IDC_POS_MANUAL_TEXT), "QTH JN58");
    EXPECT_EQ(TestDriver::Text(d, IDC_POS_ADDRESS), "BASE");
    EXPECT_EQ(d.Ctl().Check(IDC_POS_USE_GPS), 0);
    EXPECT_EQ(TestDriver::Text(d, IDC_POS_OBJECT), "UNIT1");
    EXPECT_EQ(TestDriver::Text(d, IDC_POS_COMMENT), "DEMO");
    EXPECT_EQ(qobject_cast<QGroupBox *>(d.Ctl().Get(IDC_POS_GPS_FRAME))->title().toStdString(), "GPS Configuration");
    TestDriver::PressCancel(d);
  });
  EXPECT_EQ(driver.Open(IDD_POSITION_REPORT), fw::IDCANCEL);
}

TEST_F(PositionDialog, OkStoresEveryField) {
  TestDriver driver;
  driver.OnDialog(IDD_POSITION_REPORT, [](fw::Dialog &d) {
    Fill(d);
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_POSITION_REPORT), fw::IDOK);
  EXPECT_STREQ(Db_GetPosReportText(), "QTH JO62");
  EXPECT_STREQ(Db_GetPosReportAddress(), "HQ");
  EXPECT_EQ(Db_IsPosReportGps(), 1);
  EXPECT_STREQ(Db_GetPosReportObject(), "TRUCK#2");
  EXPECT_STREQ(Db_GetPosReportComment(), "ON THE ROAD");
}

TEST_F(PositionDialog, CancelStoresNothing) {
  TestDriver driver;
  driver.OnDialog(IDD_POSITION_REPORT, [](fw::Dialog &d) {
    Fill(d);
    // Leaves by the Escape key, where the first test uses the Cancel button; both must end in
    // IDCANCEL.
    TestDriver::PressEscape(d);
  });
  EXPECT_EQ(driver.Open(IDD_POSITION_REPORT), fw::IDCANCEL);
  EXPECT_STREQ(Db_GetPosReportText(), "QTH JN58");
  EXPECT_STREQ(Db_GetPosReportAddress(), "BASE");
  EXPECT_EQ(Db_IsPosReportGps(), 0);
  EXPECT_STREQ(Db_GetPosReportObject(), "UNIT1");
  EXPECT_STREQ(Db_GetPosReportComment(), "DEMO");
}

// Each field takes at most its limit: the text typed beyond it is cut.
TEST_F(PositionDialog, LimitTable) {
  const struct {
    int id;
    size_t limit;
  } rows[] = {{IDC_POS_MANUAL_TEXT, 90}, {IDC_POS_ADDRESS, 15}, {IDC_POS_OBJECT, 15}, {IDC_POS_COMMENT, 25}};
  TestDriver driver;
  driver.OnDialog(IDD_POSITION_REPORT, [&](fw::Dialog &d) {
    for (const auto &r : rows) {
      // Five characters too many, so 95 are typed into the 90 character field. Comparing the
      // length read back for equality catches a limit that is too low as well as one that is too
      // high.
      TestDriver::SetText(d, r.id, std::string(r.limit + 5, 'X'));
      EXPECT_EQ(TestDriver::Text(d, r.id).size(), r.limit) << r.id;
    }
    TestDriver::PressOk(d);
  });
  EXPECT_EQ(driver.Open(IDD_POSITION_REPORT), fw::IDOK);
  // The stored text must have the full 90 characters, which shows that saving does not shorten a
  // field filled to its limit.
  EXPECT_EQ(std::string(Db_GetPosReportText()), std::string(90, 'X'));
  EXPECT_EQ(std::string(Db_GetPosReportAddress()), std::string(15, 'X'));
  EXPECT_EQ(std::string(Db_GetPosReportObject()), std::string(15, 'X'));
  EXPECT_EQ(std::string(Db_GetPosReportComment()), std::string(25, 'X'));
}
}  // namespace
#endif
