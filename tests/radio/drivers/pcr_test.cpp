// PCR receiver commands, texts written out by hand.
#include "radio/drivers/pcr.h"

#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"

namespace {

class PcrTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    UseType(RADIO_PCR1000);
  }
};

// The command is K0, ten digits of hertz, two of mode, two of filter, 00 and a newline: 2 + 10 + 2
// + 2 + 2 + 1 = 19. The largest unsigned 32-bit value fills all ten digits, so no frequency can
// overflow the field.
TEST_F(PcrTest, TuningCommandIsNineteenCharacters) {
  PCR_SetFrequencyMode(14205000, MODE_USB);
  const std::string usb = TakeText();
  EXPECT_EQ(usb, "K00014205000010000\n");
  EXPECT_EQ(usb.size(), 19u);
  PCR_SetFrequencyMode(500000, MODE_AM);
  PCR_SetFrequencyMode(4294967295u, MODE_LSB);
  EXPECT_EQ(TakeText(), "K00000500000020100\n | K04294967295000000\n");
}

// RTTY and both data modes share LSB's pair 0000, USB-D included. Mode 13 has AM's mode code 02
// but filter 00 in place of 01.
TEST_F(PcrTest, ModeAndFilterPairs) {
  const struct {
    int mode;
    const char* pair;
  } cases[] = {
      {MODE_LSB, "0000"}, {MODE_USB, "0100"}, {MODE_CW, "0300"},   {MODE_FM, "0502"},    {MODE_FMW, "0600"},
      {MODE_AM, "0201"},  {13, "0200"},       {MODE_RTTY, "0000"}, {MODE_LSB_D, "0000"}, {MODE_USB_D, "0000"},
  };
  for (const auto& c : cases) {
    PCR_SetFrequencyMode(7100000, c.mode);
    EXPECT_EQ(TakeText(), std::string("K00007100000") + c.pair + "00\n") << c.mode;
  }
}

// The percentage becomes level * 255 / 100, rounded down and written as two hexadecimal digits: 5
// gives 12.75, so 0C, and 50 gives 127.5, so 7F.
TEST_F(PcrTest, VolumeIsScaledInIntegers) {
  PCR_SetVolume(100);
  PCR_SetVolume(5);
  PCR_SetVolume(50);
  PCR_SetVolume(0);
  PCR_SetVolume(200);  // above the receiver's scale: its top
  EXPECT_EQ(TakeText(), "J40FF\n | J400C\n | J407F\n | J4000\n | J40FF\n");
}

// Mute and unmute are fixed volume commands, the same texts as volume 0 and 50, so unmuting does
// not bring back an earlier volume. Closing sends the same H100 as remote off.
TEST_F(PcrTest, FixedCommands) {
  PCR_Mute();
  PCR_Unmute();
  PCR_RemoteOn();
  PCR_RemoteOff();
  PCR_SendJ4701();
  PCR_SendJ4700();
  PCR_SendJ4501();
  PCR_SendJ4380();
  PCR_Close();
  PCR_SendJ4100();
  PCR_SendJ4500();
  PCR_SendJ43(0x2A);
  EXPECT_EQ(TakeText(), "J4000\n | J407F\n | H101\n | H100\n | J4701\n | J4700\n | J4501\n | J4380\n | H100\n | "
                        "J4100\n | J4500\n | J432A\n");
}

TEST_F(PcrTest, InitialisationPerReceiver) {
  PCR1000_Init();
  EXPECT_EQ(TakeText(), "H101\n | J407F\n");
  PCR1500_Init();
  EXPECT_EQ(TakeText(), "H100\n | H1?\n | H101\n | G105\n | J5100\n | J5000\n | J4500\n | J4600\n | J4700\n | "
                        "J407F\n | J4100\n");
}

TEST_F(PcrTest, EveryReplyReleasesTheQueue) {
  PCR_Mute();
  PCR_Unmute();
  ASSERT_EQ(Radio_CatQueue().Waiting(), 2);
  const uint8_t reply[] = "G000\n";
  Radio_OnReply(reply, 5);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 1);
  TakeText();
}

// The set-up through radio control: each receiver its own commands.
TEST_F(PcrTest, SetUpSequences) {
  // Radio_Setup runs the receiver's own initialisation and then adds J4701, J4501 and J4380 for
  // both types. The order counts on the PCR1500, whose initialisation has already sent J4700 and
  // J4500: the later commands must come last to take effect.
  Observe();
  Cfg()->pttUseCat = 0;
  Cfg()->muteUseCat = 0;
  Radio_Setup();
  EXPECT_EQ(TakeText(), "H101\n | J407F\n | J4701\n | J4501\n | J4380\n");
  UseType(RADIO_PCR1500);
  Radio_Setup();
  EXPECT_EQ(TakeText(), "H100\n | H1?\n | H101\n | G105\n | J5100\n | J5000\n | J4500\n | J4600\n | J4700\n | "
                        "J407F\n | J4100\n | J4700\n | J4501\n | J4380\n");
}

}  // namespace
