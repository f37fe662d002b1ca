// JRC family: ASCII commands closed by CR. Every expected command is written
// out by hand from the radios' command formats.
#include "radio/drivers/jrc.h"

#include "family_fixture.h"

namespace {

class JrcTest : public FamilyTest {};

constexpr int kNrd535Library[] = {RADIO_NRD345, RADIO_NRD525, RADIO_NRD535, RADIO_NRD535D};

TEST_F(JrcTest, FrequencyFields) {
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::SetFrequency, 7102000), "F0007102000\r");
  EXPECT_EQ(Run(RADIO_JST245, RadioOp::SetFrequency, 7102000), "F0007102000A\r");
  for (int type : kNrd535Library) {
    EXPECT_EQ(Run(type, RadioOp::SetFrequency, 7102000), "F07102000\r") << type;
    EXPECT_EQ(Run(type, RadioOp::SetFrequency, 99999999), "F99999999\r") << type;
    EXPECT_EQ(Run(type, RadioOp::SetFrequency, 5), "F00000005\r") << type;
  }
  // The 10 Hz and 1 Hz digits are not in the JSB-176's field.
  EXPECT_EQ(Run(RADIO_JSB176, RadioOp::SetFrequency, 7102050), "FR071020\r");
  EXPECT_EQ(Run(RADIO_JSB176, RadioOp::SetTxFrequency, 14100099), "FT141000\r");
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::SetTxFrequency, 7102000), "");
  // From 100 MHz the top digit is no digit: not sent, and said so.
  Db_SetTraceCommands(1);
  for (int type : {RADIO_NRD545, RADIO_JST245, RADIO_NRD535, RADIO_JSB176})
    EXPECT_EQ(Run(type, RadioOp::SetFrequency, 100000000), "") << type;
  EXPECT_EQ(Run(RADIO_JSB176, RadioOp::SetTxFrequency, 145000000), "");
  const std::string text = Display_GetEventText();
  EXPECT_NE(text.find("[NRD545 receive frequency 100000000 Hz does not fit the radio's field: not sent]"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[JSB176 transmit frequency 145000000 Hz does not fit the radio's field: not sent]"),
            std::string::npos)
      << text;
}

TEST_F(JrcTest, ModeDigits) {
  struct Case {
    int mode;
    char d, m;
  } cases[] = {{MODE_LSB, '3', '2'},  {MODE_USB, '2', '1'},   {MODE_CW, '1', '4'},    {MODE_FM, '5', '2'},
               {MODE_FMW, '5', '2'},  {MODE_AM, '4', '3'},    {MODE_FSK, '3', '2'},   {MODE_RTTY, '0', '5'},
               {MODE_CWR, '3', '2'},  {MODE_LSB_D, '3', '2'}, {MODE_USB_D, '3', '2'}, {-1, '3', '2'}};
  for (const Case& c : cases) {
    const std::string d = std::string("D") + c.d + "\r";
    for (int type : {RADIO_NRD345, RADIO_NRD525, RADIO_NRD535, RADIO_NRD535D, RADIO_NRD545, RADIO_JST245})
      EXPECT_EQ(Run(type, RadioOp::SetMode, c.mode), d) << type << " " << c.mode;
    EXPECT_EQ(Run(RADIO_JSB176, RadioOp::SetMode, c.mode), std::string("M") + c.m + "\r") << c.mode;
  }
}

TEST_F(JrcTest, Nrd535LibraryRemoteCommands) {
  for (int type : kNrd535Library) {
    EXPECT_EQ(Run(type, RadioOp::Init), "H1\r") << type;
    EXPECT_EQ(Run(type, RadioOp::RemoteOff), "H0\r") << type;
    EXPECT_EQ(Run(type, RadioOp::Close), "H0\r") << type;
    EXPECT_EQ(Run(type, RadioOp::SetVolume, 50), "") << type;
  }
}

// The NRD-545 scales 0..100 by 2.55 and sends the remote-on command, with
// its stored volume, ahead of a volume command while remote is off.
TEST_F(JrcTest, Nrd545VolumeAndRemoteControl) {
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::SetVolume, 40), "H1\r | JJ102\r | JJ102\r");
  EXPECT_EQ(Noted(), "pause 1");
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::SetVolume, 40), "JJ102\r");
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::SetVolume, 100), "JJ254\r");
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::SetVolume, 25), "JJ063\r");
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::SetVolume, 0), "JJ000\r");
  // Levels as stored run to 255: more than 100 is the radio's top.
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::SetVolume, 200), "JJ254\r");
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::SetVolume, -4), "JJ000\r");
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::SetVolume, 77), "JJ196\r");
  // Mute sends 0, unmute the stored volume.
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::Mute), "JJ000\r");
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::Unmute), "JJ196\r");
  // Close leaves remote control; the next volume takes it again.
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::Close), "H0\r");
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::Unmute), "H1\r | JJ196\r | JJ196\r");
  // Set-up: the stored volume back to 0, then remote on with it.
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::Init), "H1\r | JJ000\r");
  EXPECT_EQ(Run(RADIO_NRD545, RadioOp::Unmute), "JJ000\r");
  ClearLog();
}

TEST_F(JrcTest, Jst245VolumeIsNotScaledAndEveryCommandMeansRemote) {
  EXPECT_EQ(Run(RADIO_JST245, RadioOp::SetVolume, 100), "H1\r | JJ100\r");
  EXPECT_EQ(Noted(), "pause 1");
  EXPECT_EQ(Run(RADIO_JST245, RadioOp::SetVolume, 200), "JJ200\r");
  EXPECT_EQ(Run(RADIO_JST245, RadioOp::RemoteOff), "H0\r");
  EXPECT_EQ(Run(RADIO_JST245, RadioOp::SetVolume, 7), "H1\r | JJ007\r");
  EXPECT_EQ(Noted(), "pause 1");
  EXPECT_EQ(Run(RADIO_JST245, RadioOp::RemoteOff), "H0\r");
  // Any other command of the radio counts as remote control.
  EXPECT_EQ(Run(RADIO_JST245, RadioOp::SetMode, MODE_USB), "D2\r");
  EXPECT_EQ(Run(RADIO_JST245, RadioOp::SetVolume, 7), "JJ007\r");
  EXPECT_EQ(Run(RADIO_JST245, RadioOp::SetVolume, 1000), "");
  EXPECT_EQ(Run(RADIO_JST245, RadioOp::RemoteOn), "H1\r");
  EXPECT_EQ(Run(RADIO_JST245, RadioOp::PttOn), "X1\r");
  EXPECT_EQ(Run(RADIO_JST245, RadioOp::PttOff), "X0\r");
  EXPECT_EQ(Noted(), "pause 1; pause 1; pause 1");
  Cfg()->mutedAudioLevel = 3;
  Cfg()->unmutedAudioLevel = 200;
  EXPECT_EQ(Run(RADIO_JST245, RadioOp::Mute), "JJ003\r");
  EXPECT_EQ(Run(RADIO_JST245, RadioOp::Unmute), "JJ200\r");
}

TEST_F(JrcTest, Jsb176MemoryVolumeAndKeying) {
  EXPECT_EQ(Run(RADIO_JSB176, RadioOp::SelectMemory, 7), "C007\r");
  EXPECT_EQ(Run(RADIO_JSB176, RadioOp::SelectMemory, 123), "C123\r");
  EXPECT_EQ(Run(RADIO_JSB176, RadioOp::SelectMemory, 1000), "");
  EXPECT_EQ(Run(RADIO_JSB176, RadioOp::RemoteOn), "H1\r");
  EXPECT_EQ(Run(RADIO_JSB176, RadioOp::PttOn), "X1\r");
  EXPECT_EQ(Run(RADIO_JSB176, RadioOp::PttOff), "X0\r");
  EXPECT_EQ(Noted(), "pause 1; pause 1; pause 1; pause 1; pause 1");
  EXPECT_EQ(Run(RADIO_JSB176, RadioOp::SetVolume, 77), "V077\r");
  EXPECT_EQ(Run(RADIO_JSB176, RadioOp::SetVolume, 255), "V255\r");
  EXPECT_EQ(Run(RADIO_JSB176, RadioOp::Close), "H0\r");
}

// Through the dispatchers: the memory option tunes by channel number, the
// radio panel sends both frequencies and the mode, keying sends a changed
// transmit frequency first; close restores the volume and leaves remote.
TEST_F(JrcTest, Jsb176ThroughTheDispatchers) {
  Cfg()->pttUseCat = 1;
  Cfg()->muteUseCat = 1;
  Cfg()->unmutedAudioLevel = 120;
  UseType(RADIO_JSB176);
  ChannelRecord* ch = MakeChannel(7, 7102000, MODE_USB, 7150000, MODE_USB);
  Cfg()->radioMemoryChannels = 1;
  Radio_TuneChannel(ch);
  EXPECT_EQ(TakeText(), "C007\r");
  Cfg()->radioMemoryChannels = 0;
  Radio_TuneChannel(MakeChannel(8, 14100000, MODE_LSB, 14100000, MODE_LSB));
  EXPECT_EQ(TakeText(), "M2\r | FR141000\r");
  Radio_SetFrequencyAndMode(ch);
  EXPECT_EQ(TakeText(), "FR071020\r | FT071500\r | M1\r");
  Radio_Close();
  EXPECT_EQ(TakeText(), "V120\r | H0\r");
}

TEST_F(JrcTest, RepliesReleaseTheQueueExceptTheJst245s) {
  for (int type : {RADIO_NRD345, RADIO_NRD525, RADIO_NRD535, RADIO_NRD535D, RADIO_NRD545, RADIO_JSB176}) {
    UseType(type);
    Radio_SendCommand("H1\r", 3);
    Radio_SendCommand("H0\r", 3);
    const uint8_t reply[] = {'A', '\r'};
    Radio_OnReply(reply, 2);
    EXPECT_EQ(Radio_CatQueue().Waiting(), 1) << type;
    TakeText();
  }
  // Radio control hands no JST-245 reply on: the queue moves by its timer.
  UseType(RADIO_JST245);
  Radio_SendCommand("H1\r", 3);
  Radio_SendCommand("H0\r", 3);
  const uint8_t reply[] = {'A', '\r'};
  Radio_OnReply(reply, 2);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 2);
  TakeText();
}

TEST_F(JrcTest, Library) {
  ChannelRecord* ch = MakeChannel(7, 7102000, MODE_USB, 7102000, MODE_USB);
  ch->attenuator = 1;
  MakeChannel(9, 3500000, MODE_FSK, 3500000, MODE_FSK);
  MakeChannel(10, 14100000, MODE_USB, 14100000, MODE_USB);
  struct Case {
    int type;
    const char* name;
    int value;
    const char* text;
  } cases[] = {
      {RADIO_NRD545, "memory", 7, "S0071020007102000002\r"},
      {RADIO_JST245, "memory", 7, "S0071020007102000000\r"},
      {RADIO_JST245, "memory", 9, ""},  // no memory mode for FSK
      // The channel tune sends the mode only when it changed since its last.
      {RADIO_NRD545, "channel", 7, "F0007102000\r | D2\r"},
      {RADIO_NRD545, "channel", 10, "F0014100000\r"},
      {RADIO_JST245, "channel", 10, "F0014100000A\r | D2\r"},
      {RADIO_NRD545, "MM21", 0, "MM21\r"},
      {RADIO_JST245, "F00B", 7102000, "F0007102000B\r"},
      {RADIO_JST245, "P0000", 0, "P0000\r"},
      {RADIO_JST245, "B2", 0, "B2\r"},
      {RADIO_JST245, "H", 0, "H\r"},
      {RADIO_JSB176, "T1", 0, "T1\r"},
      {RADIO_JSB176, "Q", 5, "Q005\r"},
      {RADIO_JSB176, "R", 42, "R042\r"},
      {RADIO_NRD535, "MM21", 0, ""},
      {RADIO_NRD545, "G0", 0, ""},
  };
  for (const Case& c : cases) {
    UseType(c.type);
    Jrc_Send(c.type, c.name, c.value);
    EXPECT_EQ(TakeText(), c.text) << c.type << " " << c.name << " " << c.value;
  }
}

}  // namespace
