// What the console family tells the user interface: text changes, posted
// status messages and warning boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "ui/ui_port.h"

namespace {

// Keeps text changes, message numbers and box texts in three separate lists. The two extra values
// of a frame message are dropped, so tests can check which messages were posted but not what came
// with them.
struct RecordingPort : UiPort {
  struct Change {
    UiText which;
    std::string added;
    bool atFront;
  };
  std::vector<Change> changes;
  std::vector<int> messages;
  std::vector<std::string> boxes;
  void TextChanged(UiText which, const char *added, bool atFront) override {
    changes.push_back({which, added, atFront});
  }
  void PostFrameMessage(int message, long, long) override { messages.push_back(message); }
  void WarningBox(const char *text) override { boxes.emplace_back(text); }
  void PromptOwnAddress() override {}
  void Beep(int, int) override {}
  int ShellOpen(const char *) override { return -1; }
};

class UiPortUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Display_ResetForTest();
    // The port goes in last, so nothing from the reset before it is recorded.
    Ui_SetPort(&port_);
  }
  void TearDown() override {
    // Taken out before the fixture, and port_ with it, is destroyed; the reset that follows then
    // runs without a port.
    Ui_SetPort(nullptr);
    Display_ResetForTest();
  }
  RecordingPort port_;
};

TEST_F(UiPortUseTest, WarningBoxTexts) {
  Display_OnlyOneOwnAddress("K1ABC");
  Display_MissingOwnAddress();
  Display_MissingNetAddress();
  Display_OtherAddressInUse();
  Display_OwnAddressInUse();
  // Boxes are listed in the order of the five calls above. Only the first function has a name to
  // add to its wording.
  EXPECT_EQ(port_.boxes, (std::vector<std::string>{"Only One OWN Address Allowed K1ABC", "Missing OWN Address",
                                                    "Missing NET Address", "OTHER Address In Use",
                                                    "OWN Address In Use"}));
  // The warnings must not show up as event lines too.
  EXPECT_EQ(Display_GetEventText(), "");
}

TEST_F(UiPortUseTest, LongNameInTheWarningBoxIsCut) {
  std::string name(400, 'N');
  Display_OnlyOneOwnAddress(name.c_str());
  ASSERT_EQ(port_.boxes.size(), 1u);
  // Of the 259 characters 29 are the fixed wording, which leaves 230 for the name; the other 170
  // N's are cut off.
  EXPECT_EQ(port_.boxes[0].size(), 259u);
}

TEST_F(UiPortUseTest, EveryNonEmptyPrintReportsItsText) {
  Display_Print("A\n");
  Display_Print("%s", "");
  Display_PrintAppend("B\n");
  Display_PrintData("C\n");
  // The "%s" print expands to nothing and is left out, so the entries are the front print, the
  // append and the data print.
  ASSERT_EQ(port_.changes.size(), 3u);
  EXPECT_EQ(port_.changes[0].which, UI_EVENT_TEXT);
  EXPECT_EQ(port_.changes[0].added, "A\n");
  EXPECT_TRUE(port_.changes[0].atFront);
  // The append is reported as added at the end, which tells the receiver where "B\n" belongs
  // relative to "A\n".
  EXPECT_FALSE(port_.changes[1].atFront);
  EXPECT_EQ(port_.changes[2].which, UI_DATA_TEXT);
  EXPECT_EQ(port_.changes[2].added, "C\n");
}

TEST_F(UiPortUseTest, StatusFunctionsPost) {
  Display_ShowTx();
  MainFrame_PostStatusUpdate();
  MainFrame_PostMeterUpdate(1, 0);
  MainFrame_PostRecorderText("RECORDING");
  MainFrame_PostModemText("", "TX 600S");
  MainFrame_PostAleModeText("NORMAL");
  // Each call posts exactly one message. Display_ShowTx and the plain status update share a
  // number, and the modem text is posted although its first string is empty.
  EXPECT_EQ(port_.messages, (std::vector<int>{WM_REFRESH_STATUS, WM_REFRESH_STATUS, WM_REFRESH_TUNE_BAR,
                                              WM_SHOW_RECORDER_TEXT, WM_SHOW_MODEM_TEXT, WM_SHOW_ALE_MODE}));
}

}  // namespace
