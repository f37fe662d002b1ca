// JSB-196 family: SOH, length, ESC, text and (JSB-196) the check nibble.
// Frames and check bytes worked out by hand.
#include "radio/drivers/jsb196.h"

#include "family_fixture.h"

namespace {

class Jsb196Test : public FamilyTest {
 protected:
  // One operation's frames in hexadecimal.
  std::string Frames(int type, RadioOp op, int value = 0) {
    UseType(type);
    const RadioModel& row = Radio_Model(type);
    OpCall c;
    c.model = &row;
    c.arg[0].value = value;
    row.ops->op[static_cast<int>(op)](c);
    return TakeFrames();
  }
};

TEST_F(Jsb196Test, FrequencyFrames) {
  // 01 0A 1B "FR071020": the text keeps six digits of hundreds of Hz.
  EXPECT_EQ(Frames(RADIO_JSB196GM, RadioOp::SetFrequency, 7102000), "01 0A 1B 46 52 30 37 31 30 32 30");
  EXPECT_EQ(Frames(RADIO_JSB196GM, RadioOp::SetFrequency, 14100000), "01 0A 1B 46 52 31 34 31 30 30 30");
  EXPECT_EQ(Frames(RADIO_JSB196, RadioOp::SetFrequency, 7102000), "01 0A 1B 46 52 30 37 31 30 32 30 01");
  EXPECT_EQ(Frames(RADIO_JSB196, RadioOp::SetFrequency, 14100099), "01 0A 1B 46 52 31 34 31 30 30 30 01");
  EXPECT_EQ(Frames(RADIO_JSB196, RadioOp::SetTxFrequency, 7150000), "01 0A 1B 46 54 30 37 31 35 30 30 00");
  // Below 100 kHz the digits are still the frequency's.
  EXPECT_EQ(Frames(RADIO_JSB196GM, RadioOp::SetFrequency, 50000), "01 0A 1B 46 52 30 30 30 35 30 30");
  // From 100 MHz the six digits cannot hold it: nothing is sent.
  EXPECT_EQ(Frames(RADIO_JSB196, RadioOp::SetFrequency, 100000000), "");
  EXPECT_EQ(Frames(RADIO_JSB196GM, RadioOp::SetTxFrequency, -1), "");
}

TEST_F(Jsb196Test, ModeFrames) {
  struct Case {
    int mode;
    char digit;
  } cases[] = {{MODE_LSB, '5'}, {MODE_USB, '0'}, {MODE_CW, '3'},   {MODE_AM, '4'}, {MODE_RTTY, '2'},
               {MODE_FM, '5'},  {MODE_FSK, '5'}, {MODE_USB_D, '5'}, {-1, '5'}};
  for (const Case& c : cases) {
    char want[24];
    std::snprintf(want, sizeof want, "01 04 1B 4D %02X", c.digit);
    EXPECT_EQ(Frames(RADIO_JSB196GM, RadioOp::SetMode, c.mode), want) << c.mode;
  }
  // 04 xor 1B xor 4D xor 30 = 62, low four bits 02; M5 gives 07.
  EXPECT_EQ(Frames(RADIO_JSB196, RadioOp::SetMode, MODE_USB), "01 04 1B 4D 30 02");
  EXPECT_EQ(Frames(RADIO_JSB196, RadioOp::SetMode, MODE_LSB), "01 04 1B 4D 35 07");
}

TEST_F(Jsb196Test, ChannelSelectKeyingAndMuting) {
  // The channel frame's length byte is 0x0A for a text of seven.
  EXPECT_EQ(Frames(RADIO_JSB196GM, RadioOp::SelectMemory, 7), "01 0A 1B 43 48 30 30 30 30 37");
  EXPECT_EQ(Frames(RADIO_JSB196, RadioOp::SelectMemory, 7), "01 0A 1B 43 48 30 30 30 30 37 0D");
  EXPECT_EQ(Frames(RADIO_JSB196, RadioOp::SelectMemory, 123), "01 0A 1B 43 48 30 30 31 32 33 0A");
  EXPECT_EQ(Frames(RADIO_JSB196, RadioOp::PttOn), "01 04 1B 49 32 04");
  EXPECT_EQ(Frames(RADIO_JSB196, RadioOp::PttOff), "01 04 1B 49 30 06");
  EXPECT_EQ(Frames(RADIO_JSB196, RadioOp::Mute), "01 05 1B 53 50 31 0C");
  EXPECT_EQ(Frames(RADIO_JSB196, RadioOp::Unmute), "01 05 1B 53 50 30 0D");
  EXPECT_EQ(Frames(RADIO_JSB196GM, RadioOp::PttOn), "01 04 1B 49 32");
  EXPECT_EQ(Frames(RADIO_JSB196GM, RadioOp::Unmute), "01 05 1B 53 50 30");
}

TEST_F(Jsb196Test, LibraryFrames) {
  struct Case {
    const char* text;
    const char *gm, *check;
  } cases[] = {
      {"C", "01 03 1B 43", "01 03 1B 43 0B"},
      {"SQ00", "01 06 1B 53 51 30 30", "01 06 1B 53 51 30 30 0F"},
      {"CH", "01 04 1B 43 48", "01 04 1B 43 48 04"},
      {"At1", "01 05 1B 41 74 31", "01 05 1B 41 74 31 0A"},
      {"NR3", "01 05 1B 4E 52 33", "01 05 1B 4E 52 33 01"},
  };
  for (const Case& c : cases) {
    UseType(RADIO_JSB196GM);
    EXPECT_TRUE(Jsb196_Send(RADIO_JSB196GM, c.text));
    EXPECT_EQ(TakeFrames(), c.gm) << c.text;
    UseType(RADIO_JSB196);
    EXPECT_TRUE(Jsb196_Send(RADIO_JSB196, c.text));
    EXPECT_EQ(TakeFrames(), c.check) << c.text;
  }
  EXPECT_FALSE(Jsb196_Send(RADIO_JSB196, "XX"));
  EXPECT_FALSE(Jsb196_Send(RADIO_IC706, "C"));
}

// Through the dispatchers: tune by memory number or mode and frequency of
// the current channel, the panel's three frames; replies release nothing.
TEST_F(Jsb196Test, DispatchersAndReplies) {
  UseType(RADIO_JSB196GM);
  ChannelRecord* ch = MakeChannel(7, 7102000, MODE_USB, 7150000, MODE_USB);
  Cfg()->radioMemoryChannels = 1;
  Radio_TuneChannel(ch);
  EXPECT_EQ(TakeFrames(), "01 0A 1B 43 48 30 30 30 30 37");
  Cfg()->radioMemoryChannels = 0;
  Radio_TuneChannel(ch);
  EXPECT_EQ(TakeFrames(), "01 04 1B 4D 30 | 01 0A 1B 46 52 30 37 31 30 32 30");
  Radio_SetFrequencyAndMode(ch);
  EXPECT_EQ(TakeFrames(), "01 0A 1B 46 52 30 37 31 30 32 30 | 01 0A 1B 46 54 30 37 31 35 30 30 | 01 04 1B 4D 30");
  for (int type : {RADIO_JSB196, RADIO_JSB196GM}) {
    UseType(type);
    Radio_SendCommand("\x01\x04\x1BI2", 5);
    Radio_SendCommand("\x01\x04\x1BI0", 5);
    const uint8_t reply[] = {'O', 'K', '\r'};
    Radio_OnReply(reply, 3);
    EXPECT_EQ(Radio_CatQueue().Waiting(), 2) << type;
    TakeFrames();
  }
}

}  // namespace
