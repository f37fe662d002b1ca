#ifdef KESTREL_HAVE_QT
#include "ui/fw/main_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/db.h"
#include "core/display/display.h"
#include "core/engine.h"
#include "platform/folders.h"
#include "ui/app_main.h"

// The font library keeps a cache it never frees; that is not ours to report.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {
QApplication *App() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char *argv[] = {name, nullptr};
  static QApplication *app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return app;
}

// Keeps the engine's threads and devices out of the window test.
bool NoEngineStep(const char *) { return false; }

// Runs the GUI thread's events until pred holds or two seconds pass.
template <typename Pred>
bool PumpUntil(Pred pred) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(MainWindow, StartUpInATempFolderShowsBannerAndListing) {
  App();
  const std::string before = Platform_WorkingFolder();
  char pattern[] = "/tmp/kestrel_gui_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
  Display_ResetForTest();
  Db_ResetForTest();
  Engine_ResetForTest();
  Engine_SetStepHook(NoEngineStep);
  {
    MainWindow window;
    QtPort port(&window);
    Ui_SetPort(&port);
    window.show();
    EXPECT_EQ(window.windowTitle().toStdString(),
              "MIL-STD 188-141B & MIL-STD 188-110B Controller");
    App_StartStation(0, nullptr);
    // The refresh timer adds the new text without being asked.
    ASSERT_TRUE(PumpUntil([&] {
      return window.EventView()->toPlainText().contains("][End of current OWN Address Book listing]");
    })) << window.EventView()->toPlainText().toStdString();
    const std::string events = window.EventView()->toPlainText().toStdString();
    const std::string data = window.DataView()->toPlainText().toStdString();
    // Newest first: the Begin line above the End line, no carriage returns.
    const size_t begin = events.find("][Begin display of current OWN Address Book listing]");
    const size_t end = events.find("][End of current OWN Address Book listing]");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(begin, end);
    EXPECT_EQ(events.find('\r'), std::string::npos);
    // The data pane starts with the banner and an empty line.
    EXPECT_EQ(data.substr(0, 1), "[");
    EXPECT_NE(data.find("]>>[v1.08 Build 1.0.0.0 Beta] *** TEST BUILD #1 - FOR EVALUATION ONLY ***\n\n"),
              std::string::npos)
        << data;
    EXPECT_EQ(data.find("OWN Address"), std::string::npos);

    // A print after start-up is added in front of what is shown, once.
    Display_Print("newest line\n");
    ASSERT_TRUE(PumpUntil([&] { return window.EventView()->toPlainText().startsWith("newest line\n"); }));
    EXPECT_EQ(window.EventView()->toPlainText().count("newest line"), 1);

    // A status post from another thread reaches the panes on the GUI thread.
    Display_SetStatusTexts("CHN 01 ALE", "SCANNING   ");
    std::thread poster([] { Ui_PostFrameMessage(WM_REFRESH_STATUS, 0, 0); });
    poster.join();
    ASSERT_TRUE(PumpUntil([&] { return window.StatusPane(2)->text() == "SCANNING   "; }));
    EXPECT_EQ(window.StatusPane(1)->text().toStdString(), "CHN 01 ALE");
    EXPECT_EQ(window.StatusPane(0)->text().size(), 9);  // "HH:MM:SS "
    EXPECT_EQ(window.StatusPane(5)->text().toStdString(), "CAP");
    Ui_SetPort(nullptr);
  }
  Engine_ResetForTest();
  Db_ResetForTest();
  Display_ResetForTest();
  Platform_SetWorkingFolder(before.c_str());
  std::filesystem::remove_all(pattern);
}
}  // namespace
#endif
