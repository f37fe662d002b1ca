// The Radio DLL: the example module drives a scripted radio on a
// pseudo-terminal through the station's queue and polling.
#include "radio/radio_dll.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../core/ui_capture.h"
#include "radio_fixture.h"

namespace {

const char* kModule = KESTREL_BINARY_DIR "/examples/scripted_radio/scripted_radio.so";

class RadioDllTest : public RadioTest {
 protected:
  void SetUp() override {
    RadioTest::SetUp();
    ASSERT_TRUE(pty.Open());
    Serial_SetPortPath(3, pty.path.c_str());
    Cfg()->catPort = 3;
    Cfg()->pttPort = 3;
    Cfg()->radioType = 134;
    MakeChannel(1, 7102000, 1, 7102000, 1);
    Db_SetCurrentChannel(1);
  }
  void SetPath(const char* path) {
    memset(Cfg()->radioDllPath, 0, sizeof Cfg()->radioDllPath);
    snprintf(Cfg()->radioDllPath, sizeof Cfg()->radioDllPath, "%s", path);
  }
  void Reply(const std::string& s) {
    pty.SendToStation(s);
    pty.WaitReadable(s.size());
    Serial_PollPorts();
  }
  PtyPair pty;
  CapturePort ui;
};

TEST_F(RadioDllTest, ModuleDrivesTheRadioThroughTheQueue) {
  // The configured field holds 49 characters: reach the module by a short link.
  const std::string link = "/tmp/kdll_" + std::to_string(getpid()) + ".so";
  unlink(link.c_str());
  ASSERT_EQ(symlink(kModule, link.c_str()), 0);
  SetPath(link.c_str());
  Radio_Setup();
  EXPECT_TRUE(ui.warnings.empty());
  EXPECT_EQ(CatPort.Settings(), "19200,N,8,1");
  uint8_t a = 0, b = 0;
  Radio_GetReplyTerminators(&a, &b);
  EXPECT_EQ(a, 0x0D);
  EXPECT_EQ(b, 0x0D);
  EXPECT_NE(Display_GetEventText().find("[Radio Setup: DLL RADIO has been initialized]"), std::string::npos);
  EXPECT_EQ(Bytes(pty.ReadFromStation(200, 2)), "I\r");

  // The tune waits behind the set-up command until the radio answers OK.
  ChannelRecord* ch = MakeChannel(2, 14100000, 1, 14100000, 1);
  Radio_TuneChannel(ch);
  EXPECT_EQ(Bytes(pty.ReadFromStation(30)), "");
  Reply("OK\r");
  EXPECT_EQ(Bytes(pty.ReadFromStation(200, 12)), "F14100000,1\r");
  // A rejection also releases the queue; the rejected command is not repeated.
  Radio_TuneChannel(MakeChannel(3, 3600000, 0, 3600000, 0));
  Radio_TuneChannel(MakeChannel(4, 5000000, 1, 5000000, 1));
  Reply("ERR\r");
  EXPECT_EQ(Bytes(pty.ReadFromStation(200, 11)), "F3600000,0\r");
  Reply("OK\r");
  EXPECT_EQ(Bytes(pty.ReadFromStation(200, 11)), "F5000000,1\r");
  Reply("OK\r");
  EXPECT_EQ(Bytes(pty.ReadFromStation(50)), "");
  unlink(link.c_str());
}

TEST_F(RadioDllTest, RepliesAreCutAtTheCarriageReturn) {
  const std::string link = "/tmp/kdlr_" + std::to_string(getpid()) + ".so";
  unlink(link.c_str());
  ASSERT_EQ(symlink(kModule, link.c_str()), 0);
  SetPath(link.c_str());
  Radio_Setup();
  EXPECT_EQ(Bytes(pty.ReadFromStation(200, 2)), "I\r");
  Radio_TuneChannel(MakeChannel(2, 14100000, 1, 14100000, 1));
  Radio_TuneChannel(MakeChannel(3, 3600000, 0, 3600000, 0));
  Radio_TuneChannel(MakeChannel(4, 5000000, 1, 5000000, 1));
  // A reply arriving in two pieces is one reply, complete at its CR.
  Reply("O");
  EXPECT_EQ(Bytes(pty.ReadFromStation(30)), "");
  Reply("K\r");
  EXPECT_EQ(Bytes(pty.ReadFromStation(200, 12)), "F14100000,1\r");
  // Two replies in one piece release two commands, in order.
  Reply("OK\rOK\r");
  EXPECT_EQ(Bytes(pty.ReadFromStation(300, 22)), "F3600000,0\rF5000000,1\r");
  unlink(link.c_str());
}

TEST_F(RadioDllTest, MissingModuleWarnsOnceAndPrintsNoSuccess) {
  SetPath("no_such_radio_module.so");
  Radio_Setup();
  ASSERT_EQ(ui.warnings.size(), 1u);
  EXPECT_EQ(ui.warnings[0], "Unable to load Radio DLL ");
  EXPECT_EQ(Display_GetEventText().find("DLL RADIO"), std::string::npos);
  Radio_TuneChannel(Db_GetChannel(1));
  Radio_PttOn();
  EXPECT_EQ(Bytes(pty.ReadFromStation(50)), "");
  EXPECT_EQ(ui.warnings.size(), 1u);
}

TEST_F(RadioDllTest, PathRules) {
  char out[4096];
  const std::string link = "/tmp/kdlp_" + std::to_string(getpid()) + ".so";
  unlink(link.c_str());
  ASSERT_EQ(symlink(kModule, link.c_str()), 0);
  EXPECT_TRUE(RadioDll_ResolvePath(link.c_str(), out, sizeof out));
  EXPECT_EQ(out, link);
  unlink(link.c_str());
  EXPECT_FALSE(RadioDll_ResolvePath(kModule, out, sizeof out));  // longer than the field
  // Not on the library search path: only the program's folder is looked in.
  EXPECT_FALSE(RadioDll_ResolvePath("libc.so.6", out, sizeof out));
  EXPECT_FALSE(RadioDll_ResolvePath("/tmp", out, sizeof out));  // not a regular file
  EXPECT_FALSE(RadioDll_ResolvePath("", out, sizeof out));
  char unterminated[50];
  memset(unterminated, 'a', sizeof unterminated);
  EXPECT_FALSE(RadioDll_ResolvePath(unterminated, out, sizeof out));
  EXPECT_EQ(RadioDll_Load("libc.so.6"), 0);
}

}  // namespace
