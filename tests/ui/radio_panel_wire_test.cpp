// The radio panel with the CAT port on a pseudo-terminal: the bytes a key
// press puts on the wire, worked out by hand from the radios' command sets.
#ifdef KESTREL_HAVE_QT
#include <gtest/gtest.h>

#include <string>

#include "../radio/drivers/driver_capture.h"
#include "radio/radio_types.h"
#include "ui/dialogs/radio_panel.h"
#include "ui/fw/test_driver.h"
#include "ui_test_app.h"

using fw::TestDriver;

namespace {
class RadioPanelWire : public DriverTest {
 protected:
  void SetUp() override {
    UiTestApp();
    DriverTest::SetUp();
    Observe();  // pauses are noted, not slept
    RadioPanelDialogs_Register();
    MakeChannel(3, 7100000, 1, 7100000, 1);  // USB
    Db_SetCurrentChannel(3);
  }
  // Opens the panel, drops what opening sent, presses the keys; the frames
  // they sent.
  std::string Press(std::initializer_list<int> keys) {
    std::string frames;
    TestDriver driver;
    driver.OnDialog(IDD_RADIO_CONTROL, [&](fw::Dialog &d) {
      TakeFrames();
      for (int key : keys) TestDriver::Click(d, key);
      frames = TakeFrames();
      TestDriver::PressCancel(d);
    });
    driver.Open(IDD_RADIO_CONTROL);
    return frames;
  }
};

// IC-746PRO at CI-V address 66h: frequency command 05 with the frequency in
// ten BCD digits, least significant pair first; then the mode command 06.
TEST_F(RadioPanelWire, IcomKeypadEntryGoesOutAsTheRoundedFrequency) {
  UseType(RADIO_IC746PRO);
  // 7.1025 MHz: 7102500 Hz -> 00 25 10 07 00.
  const std::string frames = Press({IDC_KEY_1 + 6, IDC_KEY_POINT, IDC_KEY_1 + 0, IDC_KEY_0, IDC_KEY_1 + 1,
                                    IDC_KEY_1 + 4, IDC_ENTER_MHZ});
  // Then mode 01, USB, the current channel's mode, without a filter byte.
  EXPECT_EQ(frames, "FE FE 66 E0 05 00 25 10 07 00 FD | FE FE 66 E0 06 01 FD");
}

// FT-817 in its digital form: a mode button sends the panel's mode with the
// plain five-byte frames (frequency in 10 Hz BCD, opcode 01; mode, opcode 07).
TEST_F(RadioPanelWire, Ft817DigitalModeButtonSendsTheChannelCommand) {
  UseType(RADIO_FT817DIG);
  EXPECT_EQ(Press({IDC_MODE_LSB}), "00 71 00 00 01 | 00 00 00 00 07");
  EXPECT_EQ(Db_GetCurrentChannel(), 3);
}
}  // namespace
#endif
