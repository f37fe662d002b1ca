// The main window's Push to Talk command with the CAT port on a
// pseudo-terminal: the bytes it puts on the wire, worked out by hand from the
// CI-V frame layout (FE FE <radio> E0 1C 00 <01 on, 00 off> FD).
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "../radio/drivers/driver_capture.h"
#include "platform/folders.h"
#include "radio/radio_types.h"
#include "ui/frame/command_table.h"
#include "ui/frame/main_frame_window.h"
#include "ui_test_app.h"

namespace {
class PushToTalkWire : public DriverTest {
 protected:
  void SetUp() override {
    UiTestApp();
    DriverTest::SetUp();
    // The window opens the station's database in its folder: a fresh one.
    before_ = Platform_WorkingFolder();
    char pattern[] = "/tmp/kestrel_ui_ptt_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(Platform_SetWorkingFolder(pattern), 0);
  }
  void TearDown() override {
    Platform_SetWorkingFolder(before_.c_str());
    std::filesystem::remove_all(dir_);
    DriverTest::TearDown();
  }
  // After the window opened the station's database.
  void Station() {
    UseType(RADIO_IC7000);  // CI-V address 70h, keyed by command for voice too
    Cfg()->pttUseCat = 1;
    MakeChannel(2, 7100000, 1, 7100000, 1);  // both ways
    MakeChannel(4, 7200000, 1, 7200000, 1, 0);  // receive only
    Db_SetCurrentChannel(2);
  }
  std::string before_, dir_;
};

// Each choice of the command turns the radio's voice PTT the other way.
TEST_F(PushToTalkWire, TheCommandKeysAndReleasesTheRadio) {
  CMainFrame frame;
  ASSERT_TRUE(frame.OnCreate());
  Station();
  ASSERT_TRUE(frame.Commands().Run(ID_TOOL_PTT));
  EXPECT_EQ(TakeFrames(), "FE FE 70 E0 1C 00 01 FD");
  EXPECT_EQ(Radio_IsPttOn(), 1);
  ASSERT_TRUE(frame.Commands().Run(ID_TOOL_PTT));
  EXPECT_EQ(TakeFrames(), "FE FE 70 E0 1C 00 00 FD");
  EXPECT_EQ(Radio_IsPttOn(), 0);
  // A channel that may not transmit is not keyed.
  Db_SetCurrentChannel(4);
  ASSERT_TRUE(frame.Commands().Run(ID_TOOL_PTT));
  EXPECT_EQ(TakeFrames(), "");
  EXPECT_EQ(Radio_IsPttOn(), 0);
}
}  // namespace
#endif
