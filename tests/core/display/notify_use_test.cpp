// What the console family tells the user interface: text changes, posted
// status messages and warning boxes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "core/notify.h"

namespace {

// Stands in for the user interface and keeps what it is told, in call order within each kind. The
// three lists are separate, so a test can't tell from them whether a box came before a text
// change. The calls with empty bodies leave no trace.
struct RecordingPort : NotifyPort {
  struct Change {
    NotifyText which;
    std::string added;
    bool atFront;
  };
  std::vector<Change> changes;
  std::vector<std::pair<StatusPane, int>> panes;
  std::vector<std::string> boxes;
  void TextChanged(NotifyText which, const char *added, bool atFront) override {
    changes.push_back({which, added, atFront});
  }
  void StatusChanged(StatusPane pane, int meter) override { panes.emplace_back(pane, meter); }
  void WarningBox(const char *text) override { boxes.emplace_back(text); }
  void PromptOwnAddress() override {}
  void Beep(int, int) override {}
  int ShellOpen(const char *) override { return -1; }
};

class NotifyUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Display_ResetForTest();
    // Installed after the reset, so whatever the reset reports doesn't reach the lists and each
    // test starts with them empty.
    Notify_SetPort(&port_);
  }
  void TearDown() override {
    // The port is a member of the fixture and dies with it, so the pointer held by the notify code
    // has to be dropped here first.
    Notify_SetPort(nullptr);
    Display_ResetForTest();
  }
  RecordingPort port_;
};

TEST_F(NotifyUseTest, WarningBoxTexts) {
  Display_OnlyOneOwnAddress("K1ABC");
  Display_MissingOwnAddress();
  Display_MissingNetAddress();
  Display_OtherAddressInUse();
  Display_OwnAddressInUse();
  EXPECT_EQ(port_.boxes, (std::vector<std::string>{"Only One OWN Address Allowed K1ABC", "Missing OWN Address",
                                                    "Missing NET Address", "OTHER Address In Use",
                                                    "OWN Address In Use"}));
  // A warning goes to the box alone; it leaves no line in the event text.
  EXPECT_EQ(Display_GetEventText(), "");
}

TEST_F(NotifyUseTest, LongNameInTheWarningBoxIsCut) {
  std::string name(400, 'N');
  Display_OnlyOneOwnAddress(name.c_str());
  ASSERT_EQ(port_.boxes.size(), 1u);
  // The fixed wording with its closing space takes 29 characters, so 230 of the 400 N's are kept:
  // 29 + 230 = 259.
  EXPECT_EQ(port_.boxes[0].size(), 259u);
}

TEST_F(NotifyUseTest, EveryNonEmptyPrintReportsItsText) {
  Display_Print("A\n");
  Display_Print("%s", "");
  Display_PrintAppend("B\n");
  Display_PrintData("C\n");
  // Four prints give three reports: the format that expands to an empty string isn't reported.
  // Index 1 is therefore the append and index 2 the data print.
  ASSERT_EQ(port_.changes.size(), 3u);
  EXPECT_EQ(port_.changes[0].which, NOTIFY_EVENT_TEXT);
  EXPECT_EQ(port_.changes[0].added, "A\n");
  // Display_Print puts its text before what is already there, while Display_PrintAppend puts it
  // after; the port needs the flag to make the same change to its own copy.
  EXPECT_TRUE(port_.changes[0].atFront);
  EXPECT_FALSE(port_.changes[1].atFront);
  EXPECT_EQ(port_.changes[2].which, NOTIFY_DATA_TEXT);
  EXPECT_EQ(port_.changes[2].added, "C\n");
}

TEST_F(NotifyUseTest, StatusFunctionsPost) {
  Display_ShowTx();
  Status_PostUpdate();
  Status_PostMeterUpdate(1);
  Status_PostRecorderText("RECORDING");
  Status_PostModemText("", "TX 600S");
  Status_PostAleModeText("NORMAL");
  using P = std::pair<StatusPane, int>;
  // One post for each call, in call order. Only the meter update carries a value, its argument 1;
  // the text functions post just the pane with 0, so their strings don't pass through this call.
  EXPECT_EQ(port_.panes, (std::vector<P>{P{STATUS_PANE_STATUS, 0}, P{STATUS_PANE_STATUS, 0}, P{STATUS_PANE_TUNE_BAR, 1},
                                          P{STATUS_PANE_RECORDER, 0}, P{STATUS_PANE_MODEM, 0},
                                          P{STATUS_PANE_ALE_MODE, 0}}));
}

}  // namespace
