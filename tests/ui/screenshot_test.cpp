// The release build takes the screenshot on a virtual display; the
// address-sanitizer build leaves it out (the X libraries it loads are not
// instrumented).
#if defined(KESTREL_HAVE_QT) && !defined(__SANITIZE_ADDRESS__)
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QImage>
#include <QSet>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "../required_tools.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "platform/folders.h"
#include "station/app_main.h"
#include "station/engine.h"
#include "ui/app/ale_app.h"
#include "ui/app/app_dialogs.h"
#include "ui/frame/main_frame_window.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

using fw::TestDriver;

namespace {
bool OnlyThePrompt(const char *step) { return std::strcmp(step, "Engine_PromptOwnAddress") == 0; }

// The child under the virtual display: a real start-up in a temporary
// folder, then a picture of the whole window.
void TakeScreenshot(const char *path) {
  UiTestApp();
  char pattern[] = "/tmp/kestrel_shot_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
  Engine_SetStepHook(OnlyThePrompt);
  {
    TestDriver driver;
    driver.OnDialog(IDD_OWN_ADDRESS, [](fw::Dialog &d) {
      TestDriver::SetText(d, IDC_OWN_ADDRESS, "K1ABC");
      TestDriver::PressOk(d);
    });
    CMainFrame frame;
    QtPort port(&frame);
    ASSERT_TRUE(App_InitInstance(&frame, &port, 0, nullptr));
    Display_SetStatusTexts("CHN 01 USB", "SCANNING   ");
    Display_ShowRx();
    Status_PostModemText("", "MIL-STD-188-110A");
    Status_PostAleModeText("NORMAL");
    TestDriver::PumpUntil([] { return false; }, 600);
    ASSERT_TRUE(TestDriver::Grab(&frame, path));
    Notify_SetPort(nullptr);
  }
  std::filesystem::remove_all(pattern);
}

TEST(MainWindowScreenshot, UnderAVirtualDisplay) {
  if (const char *child = getenv("KESTREL_SCREENSHOT_CHILD")) {
    TakeScreenshot(child);
    return;
  }
  KESTREL_NEEDS_PROGRAMS("xvfb-run");
  const std::string out = std::string(KESTREL_BINARY_DIR) + "/screenshots/main.png";
  std::error_code ec;
  std::filesystem::remove(out, ec);
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  const std::string cmd = "KESTREL_SCREENSHOT_CHILD='" + out + "' QT_QPA_PLATFORM=xcb timeout 120 xvfb-run -a -n 117 -s '-screen 0 1280x1024x24' '" +
                          self + "' --gtest_filter=MainWindowScreenshot.UnderAVirtualDisplay >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  QImage image(QString::fromLocal8Bit(out.c_str()));
  ASSERT_FALSE(image.isNull()) << out;
  EXPECT_GE(image.width(), 900);
  EXPECT_GE(image.height(), 600);
  // A real picture has text in it, not one flat colour.
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 8);
}
}  // namespace
#endif
