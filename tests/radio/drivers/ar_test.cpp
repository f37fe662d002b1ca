// AR receiver commands, texts and frames written out by hand.
#include "radio/drivers/ar.h"

#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"

namespace {

using ArTest = DriverTest;

// Up to and including 3 MHz the AR8600 gets MHz with three decimals, above it five. The last of
// the five stays 0 because the value is rounded to 100 Hz: 7100070 becomes 7100100, sent as
// 7.10010.
TEST_F(ArTest, FrequencyTexts) {
  AR8600_SetFrequency(14205000);
  AR8600_SetFrequency(1500000);
  AR8600_SetFrequency(3000000);  // still the short form
  AR8600_SetFrequency(3000001);
  AR8600_SetFrequency(7100070);  // rounded to 100 Hz
  AR8600_SetFrequency(1234567);  // rounded to 1 kHz
  EXPECT_EQ(TakeText(), "RF14.20500\r\n | RF1.500\r\n | RF3.000\r\n | RF3.00000\r\n | RF7.10010\r\n | RF1.235\r\n");
  ARONE_SetFrequency(14205000);
  // The largest 32-bit value shows that the frequency is handled as unsigned and keeps every
  // digit.
  ARONE_SetFrequency(4294967295u);
  EXPECT_EQ(TakeText(), "RF14.205000000\r\n | RF4294.967295000\r\n");
  AR5000_SetChannel(14205000);
  AR5000_SetChannel(500000);
  EXPECT_EQ(TakeText(), "RF14.205000\r | RF0.500000\r");
}

TEST_F(ArTest, ModeDigits) {
  // The two strings below are indexed in step with this array, so a mode added here needs a digit
  // at the same place in both. The final -1 stands for a code that no table lists.
  const int modes[] = {MODE_LSB, MODE_USB, MODE_CW, MODE_FM, MODE_FMW, MODE_AM, MODE_USB_D, MODE_RTTY, -1};
  const char ar8600[] = "435107444";
  const char ar5000[] = "234001222";
  for (size_t i = 0; i < std::size(modes); ++i) {
    AR8600_SetMode(modes[i]);
    // Starting from std::string makes + append the digit; a bare literal plus a char would move
    // the pointer instead.
    EXPECT_EQ(TakeText(), std::string("MD") + ar8600[i] + "\r\n") << modes[i];
    AR5000_SetMode(modes[i]);
    EXPECT_EQ(TakeText(), std::string("MD") + ar5000[i] + "\r") << modes[i];
  }
}

TEST_F(ArTest, Ar7030Frame) {
  // This is 51A2D7 in hex. The frame carries its six digits highest first, with 3 and 6
  // alternating as the high nibble: 35 61 3A 62 3D 67. The mode byte follows.
  EXPECT_EQ(AR7030_TuningValue(14205000), 5350103u);
  ChannelRecord r{};
  r.rxFrequency = 14205000;
  r.rxMode = MODE_USB;
  AR7030_SetChannel(&r);
  EXPECT_EQ(TakeFrames(), "81 50 31 4A 35 61 3A 62 3D 67 67 24 80");
  // Mode nibble: LSB 6, CW 5, FM 3, AM 1, RTTY 4, USB-D as USB.
  const int modes[] = {MODE_LSB, MODE_CW, MODE_FM, MODE_AM, MODE_RTTY, MODE_USB_D};
  const char* last[] = {"66 24 80", "65 24 80", "63 24 80", "61 24 80", "64 24 80", "67 24 80"};
  for (size_t i = 0; i < std::size(modes); ++i) {
    r.rxMode = modes[i];
    AR7030_SetChannel(&r);
    // The first ten bytes take 30 characters with their spaces, so the cut leaves the mode byte
    // and the two after it.
    EXPECT_EQ(TakeFrames().substr(30), last[i]) << modes[i];
  }
}

TEST_F(ArTest, Ar7030TuningValueHasTwentyFourBits) {
  ChannelRecord r{};
  r.rxMode = MODE_USB;
  r.rxFrequency = 44544000;  // FFFE87
  AR7030_SetChannel(&r);
  EXPECT_EQ(TakeFrames(), "81 50 31 4A 3F 6F 3F 6E 38 67 67 24 80");
  Db_SetTraceCommands(1);
  // Cut to six digits this value would go out as 000000, a wrong frequency, so the driver must
  // send nothing at all. The null record is likewise ignored.
  r.rxFrequency = 44545000;  // 1000000
  AR7030_SetChannel(&r);
  AR7030_SetChannel(nullptr);
  EXPECT_EQ(TakeFrames(), "");
  EXPECT_NE(Display_GetEventText().find("[AR7030 frequency 44545000 Hz does not fit the tuning value: not sent]"),
            std::string::npos);
}

// A bandwidth selects the first step wide enough for it: 500 still fits step 0 and 501 needs step
// 1. Six calls give five BW texts, as the last is not sent. Attenuator on is AT1 for the AR8600
// but AT2 for the AR5000.
TEST_F(ArTest, LibraryCommands) {
  AR8600_SetBandwidth(0);
  AR8600_SetBandwidth(500);
  AR8600_SetBandwidth(501);
  AR8600_SetBandwidth(40000);
  AR8600_SetBandwidth(220000);
  AR8600_SetBandwidth(220001);  // nothing that wide
  AR8600_Attenuator(true);
  AR8600_Attenuator(false);
  AR8600_Close();
  AR5000_Close();
  AR5000_Attenuator(true);
  AR5000_Attenuator(false);
  EXPECT_EQ(TakeText(), "BW0\r\n | BW0\r\n | BW1\r\n | BW4\r\n | BW6\r\n | AT1\r\n | AT0\r\n | EX\r\n | EX\r\n | AT2\r | "
                        "AT0\r");
}

// The AR8600 and AR ONE release the queue on every reply; the AR5000 and
// AR7030 leave it to the queue's timer.
TEST_F(ArTest, WhichModelsAcknowledge) {
  const uint8_t reply[] = "RF14.20500\r";
  for (int type : {RADIO_AR8600, RADIO_ARONE, RADIO_AR5000, RADIO_AR7030}) {
    // Two commands are queued so that a release shows as a drop from 2 to 1. Their content does
    // not matter, so the same call serves all four types; the selected type decides who handles
    // the reply.
    UseType(type);
    AR8600_Close();
    AR8600_Close();
    Radio_OnReply(reply, 11);
    const bool acknowledges = type == RADIO_AR8600 || type == RADIO_ARONE;
    EXPECT_EQ(Radio_CatQueue().Waiting(), acknowledges ? 1 : 2) << type;
    TakeText();
  }
}

}  // namespace
