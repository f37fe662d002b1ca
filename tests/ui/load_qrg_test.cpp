/*
 * Checks how the main window runs a command file. One test puts a slow runner in place of the real
 * one and shows that the file runs on another thread while the window's event loop goes on. The
 * other goes through the menu command with a real file and looks at the scan group and the text it
 * leaves. The fixture works in a temporary folder with database and display reset.
 */
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/db/db.h"
#include "core/display/display.h"
#include "platform/folders.h"
#include "ui/frame/main_frame_window.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

namespace {

class LoadQrg : public ::testing::Test {
 protected:
  void SetUp() override {
    UiTestApp();
    before_ = Platform_WorkingFolder();
    char pattern[] = "/tmp/kestrel_ui_qrg_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
    Display_ResetForTest();
    Db_ResetForTest();
  }
  void TearDown() override {
    // The runner belongs to the class and not to one window, so it would outlive the test if it
    // were not cleared.
    CMainFrame::SetCommandFileRunnerForTest(nullptr);
    Db_ResetForTest();
    Display_ResetForTest();
    Platform_SetWorkingFolder(before_.c_str());
    std::filesystem::remove_all(dir_);
  }
  std::string before_, dir_;
};

// Both flags are shared between the GUI thread and the thread that runs the file, hence atomic.
std::atomic<bool> g_guiRan{false};
std::atomic<bool> g_ranOffTheGuiThread{false};

// A file that takes its time: it only ends once the GUI thread has handled
// a timer, so it would wait its full 10 s if the window were held.
int SlowFile(const char *) {
  g_ranOffTheGuiThread = !fw::IsGuiThread();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!g_guiRan.load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return 1;
}

TEST_F(LoadQrg, TheFileRunsOffTheGuiThreadWhileTheWindowGoesOn) {
  CMainFrame frame;
  ASSERT_TRUE(frame.OnCreate());
  g_guiRan = false;
  g_ranOffTheGuiThread = false;
  CMainFrame::SetCommandFileRunnerForTest(SlowFile);
  // Fires only if events are handled during the call below, and that releases SlowFile.
  QTimer::singleShot(50, &frame, [] { g_guiRan = true; });
  const auto start = std::chrono::steady_clock::now();
  frame.RunCommandFileWithProgress(dir_ + "/slow.qrg");
  EXPECT_TRUE(g_guiRan.load());
  EXPECT_TRUE(g_ranOffTheGuiThread.load());
  // A held window would take the full 10 s, so a limit of 9 s tells the two cases apart.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
}

TEST_F(LoadQrg, AChosenFileIsRunAndItsOutputShown) {
  const std::string file = dir_ + "/net.qrg";
  FILE *f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("SET GROUP 4\nNOSUCHWORD\n", f);
  // Closing writes out the buffered text before the window reads the file.
  fclose(f);
  CMainFrame frame;
  ASSERT_TRUE(frame.OnCreate());
  fw::TestDriver driver;
  // The answer is set beforehand because the command opens the file chooser itself.
  driver.AnswerFiles(file);
  ASSERT_TRUE(frame.Commands().Run(32814));
  // The first line has taken effect although the second is not a known command, whose error
  // appears in the display text below.
  EXPECT_EQ(Db_GetScanGroup(), 4);
  std::string events;
  Display_TakeTexts(&events, nullptr);
  EXPECT_NE(events.find("SYNTAX ERROR -NOSUCHWORD-"), std::string::npos) << events;
}

}  // namespace
#endif
