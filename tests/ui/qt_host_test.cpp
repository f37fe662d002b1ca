// The desktop host's box for a start that ended before the station ran.
#ifdef KESTREL_HAVE_QT
#include "ui/qt_host.h"

#include <gtest/gtest.h>

#include "ui/fw/fw.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

namespace {

// The caller passes only the reason; the expected text shows that the "Kestrel did not start: "
// prefix is added by the function. The count is asserted first because the later checks index the
// first box.
TEST(QtHostStartError, TheReasonIsShownInAnErrorBox) {
  UiTestApp();
  fw::TestDriver driver;
  QtHost_ShowStartError("the station folder /x is in use by another station (process 7); not started");
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text,
            "Kestrel did not start: the station folder /x is in use by another station (process 7); not started");
  EXPECT_EQ(driver.Boxes()[0].caption, "Kestrel");
  EXPECT_EQ(driver.Boxes()[0].icon, fw::BOX_ERROR);
  EXPECT_TRUE(driver.Boxes()[0].modal);
}

}  // namespace
#endif
