// A start that ends before the station runs (its folder held by another
// station, a folder it cannot make or use) says why on stderr and, for a
// desktop user who has no terminal, in the window host's box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/app_main.h"

namespace {

std::vector<std::string> shown;
int display = 1;
int probes = 0;
int Display() {
  ++probes;
  return display;
}
int NoWindow(int, char **, int, const char *const *) { return -1; }
void Show(const char *text) { shown.push_back(text); }

class StartFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    shown.clear();
    probes = 0;
    display = 1;
    const AppDesktopHost host{Display, NoWindow, Show};
    App_SetDesktopHost(&host);
  }
  void TearDown() override { App_SetDesktopHost(nullptr); }
};

TEST_F(StartFailure, TheDesktopUserIsShownWhyAndTheTerminalToo) {
  const std::string why = "the station folder /x is in use by another station (process 7); not started";
  testing::internal::CaptureStderr();
  App_StartFailed(false, why);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrel: " + why + "\n");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], why);
}

TEST_F(StartFailure, HeadlessOrWithoutADisplayOnlyTheTerminalIsTold) {
  testing::internal::CaptureStderr();
  App_StartFailed(true, "x");
  EXPECT_EQ(probes, 0);  // a headless start never probes for a display
  display = 0;
  App_StartFailed(false, "y");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrel: x\nkestrel: y\n");
  EXPECT_TRUE(shown.empty());
  // A host without the box: the terminal only.
  App_SetDesktopHost(nullptr);
  testing::internal::CaptureStderr();
  App_StartFailed(false, "z");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrel: z\n");
}

}  // namespace
