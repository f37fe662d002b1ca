// MICOM frames byte for byte; the sums are added up by hand ("$" included).
#include "radio/drivers/micom.h"

#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"

namespace {

class MicomTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    UseType(RADIO_MICOM);
  }
};

// The length byte counts the opcode and its data but not the 18: 05 00 00 D6 B0 F0 makes 6. The
// check byte is the low eight bits of the sum of everything before it, here 2BD, so BD. The
// frequency is plain hertz, high byte first: 14070000 is D6B0F0.
TEST_F(MicomTest, Frequency) {
  Micom_SetFrequency(14070000);
  EXPECT_EQ(TakeFrames(), "24 06 18 05 00 00 D6 B0 F0 BD 03");
  ChannelRecord r{};
  r.rxFrequency = 7100000;  // 6C 56 60
  // A transmit frequency unlike the receive one shows which of the two is sent. The null channel
  // after it adds no frame.
  r.txFrequency = 1;
  Micom_SetChannelFrequency(&r);
  Micom_SetChannelFrequency(nullptr);
  EXPECT_EQ(TakeFrames(), "24 06 18 05 00 00 6C 56 60 69 03");
}

// Only mode 0 gives sideband 00. The others listed, CW and 21 included, give 01.
TEST_F(MicomTest, Sideband) {
  const struct {
    int mode;
    const char* frame;
  } cases[] = {
      {0, "24 03 18 03 00 00 42 03"},  {1, "24 03 18 03 00 01 43 03"},  {2, "24 03 18 03 00 01 43 03"},
      {21, "24 03 18 03 00 01 43 03"}, {22, "24 03 18 03 00 01 43 03"}, {5, "24 03 18 03 00 01 43 03"},
  };
  for (const auto& c : cases) {
    Micom_SetMode(c.mode);
    EXPECT_EQ(TakeFrames(), c.frame) << c.mode;
  }
}

// LSB and USB share modulation 00 and need the sideband frame after it to tell them apart. FM (01)
// and AM (02) are complete with one frame, and CW and USB-D send nothing at all.
TEST_F(MicomTest, ModulationThenSideband) {
  Micom_SetModeFilter(MODE_LSB);
  EXPECT_EQ(TakeFrames(), "24 04 18 0D 00 00 00 4D 03 | 24 03 18 03 00 00 42 03");
  Micom_SetModeFilter(MODE_USB);
  EXPECT_EQ(TakeFrames(), "24 04 18 0D 00 00 00 4D 03 | 24 03 18 03 00 01 43 03");
  Micom_SetModeFilter(MODE_FM);
  EXPECT_EQ(TakeFrames(), "24 04 18 0D 00 01 00 4E 03");
  Micom_SetModeFilter(MODE_AM);
  EXPECT_EQ(TakeFrames(), "24 04 18 0D 00 02 00 4F 03");
  Micom_SetModeFilter(MODE_CW);
  Micom_SetModeFilter(MODE_USB_D);
  EXPECT_EQ(TakeFrames(), "");
}

TEST_F(MicomTest, MemoryLevelKeyingAndIdentityRead) {
  Micom_SelectMemory(7);
  Micom_SelectMemory(300);  // low 8 bits: 2C
  EXPECT_EQ(TakeFrames(), "24 04 18 01 00 00 07 48 03 | 24 04 18 01 00 00 2C 6D 03");
  // The level goes out unscaled as the first data byte, followed by a zero: 66 is 42 and 200 is
  // C8.
  Micom_SetVolume(66);
  Micom_SetVolume(0);
  Micom_SetVolume(200);
  EXPECT_EQ(TakeFrames(), "24 03 18 2B 42 00 AC 03 | 24 03 18 2B 00 00 6A 03 | 24 03 18 2B C8 00 32 03");
  Micom_PttOn();
  Micom_PttOff();
  Micom_Init();
  EXPECT_EQ(TakeFrames(), "24 01 18 13 50 03 | 24 01 18 14 51 03 | 24 05 18 24 00 00 00 C8 2D 03");
}

TEST_F(MicomTest, LibraryFrames) {
  // The two arguments become the last two data bytes, in the frame layout that Micom_Init sends
  // with 00 and C8.
  Micom_ReadIdentity(0x3C, 0x08);
  Micom_ReadIdentity(0x1C, 0x10);
  Micom_SendOp09(true);
  Micom_SendOp09(false);
  Micom_SendOpF2();
  Micom_SendOpF1();
  EXPECT_EQ(TakeFrames(),
            "24 05 18 24 00 00 3C 08 A9 03 | 24 05 18 24 00 00 1C 10 91 03 | 24 03 18 09 00 01 49 03 | "
            "24 03 18 09 00 00 48 03 | 24 01 18 F2 2F 03 | 24 01 18 F1 2E 03");
}

// The radio panel sends the channel's frequency and then the modulation of
// the current channel; CW has none.
TEST_F(MicomTest, PanelWithAnAmAndACwChannel) {
  ChannelRecord* am = MakeChannel(4, 14070000, MODE_AM, 14070000, MODE_AM);
  // The modulation is read from the current channel, not from the record passed in, so channel 4
  // must be current before the call.
  Db_SetCurrentChannel(4);
  Radio_SetFrequencyAndMode(am);
  EXPECT_EQ(TakeFrames(), "24 06 18 05 00 00 D6 B0 F0 BD 03 | 24 04 18 0D 00 02 00 4F 03");
  ChannelRecord* cw = MakeChannel(4, 14070000, MODE_CW, 14070000, MODE_CW);
  Radio_SetFrequencyAndMode(cw);
  EXPECT_EQ(TakeFrames(), "24 06 18 05 00 00 D6 B0 F0 BD 03");
}

// Voice keying is not symmetrical: switching on is silent, but switching off still sends the same
// release frame as Micom_PttOff.
TEST_F(MicomTest, VoiceKeyingSendsNothingDataKeyingKeys) {
  Cfg()->pttUseCat = 1;
  Radio_VoicePttOn();
  EXPECT_EQ(TakeFrames(), "");
  Radio_VoicePttOff();
  EXPECT_EQ(TakeFrames(), "24 01 18 14 51 03");
}

}  // namespace
