// TCI 8174: the brace commands of each dispatcher, the frequency, mode,
// bandwidth and level fields, and what the radio has no command for.
// Expected texts worked out by hand.
#include "radio/drivers/tci8174.h"

#include "core/display/display.h"
#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"

namespace {

// Drives the TCI 8174 through the Radio_ calls and compares the brace commands that come out, with
// " | " between commands. SetUp chooses the radio type and fixes the two audio levels that the
// muting test expects as 003 and 066. The bandwidth step and the library builders are called
// directly instead. Number fields have fixed widths, and the tests pin which values are refused
// and which are clipped to fit.
constexpr int kTci = 130;

class Tci8174Test : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    UseType(kTci);
    Cfg()->pttUseCat = 1;
    Cfg()->muteUseCat = 1;
    Cfg()->mutedAudioLevel = 3;
    Cfg()->unmutedAudioLevel = 66;
    Observe();
  }
};

// The bandwidth 2700 becomes the code '=', and SendAa(3) goes out as "{Aa4". The log proves what
// the text cannot: a pause of 200 follows each command, and the initialized line comes after the
// last pause.
TEST_F(Tci8174Test, SetUpSendsTheFourConfigurationCommands) {
  CatPort.Close();
  Radio_Setup();
  EXPECT_EQ(TakeText(), "{Aef=  } | {Aba0  } | {At127  } | {Aa4  }");
  EXPECT_NE(Log().find("TCI8174_SetBandwidth(2700); pause 200; TCI8174_SendAba0(); pause 200; "
                       "TCI8174_SendAt(127); pause 200; TCI8174_SendAa(3); pause 200; "
                       "line: Radio Setup: TCI8174 has been initialized"),
            std::string::npos)
      << Log();
}

TEST_F(Tci8174Test, TuneSendsTheModeOnlyWhenItChanged) {
  ChannelRecord* ch = MakeChannel(3, 14070000, MODE_USB, 14070000, MODE_USB);
  Radio_TuneChannel(ch);
  // The repeat sends only the frequency, as USB is already set; the LSB record below differs and
  // adds its mode.
  Radio_TuneChannel(ch);
  EXPECT_EQ(TakeText(), "{Af14070000  } | {AeL3  } | {Af14070000  }");
  Radio_SetFrequencyAndMode(MakeChannel(0, 7102500, MODE_LSB, 7102500, MODE_LSB));
  EXPECT_EQ(TakeText(), "{Af07102500  } | {AeL4  }");
}

TEST_F(Tci8174Test, FrequencyField) {
  for (int hz : {7102500, 500000, 0, 29999999, 10000000, 999999}) Radio_SetFrequency(hz);
  EXPECT_EQ(TakeText(),
            "{Af07102500  } | {Af00500000  } | {Af00000000  } | {Af29999999  } | {Af10000000  } | {Af00999999  }");
  // From 30 MHz the radio has no command: the frequency is not changed.
  Cfg()->traceCommands = 1;
  // 29999999 above is the highest value shown to be accepted; 30000000 and -1 are refused whole,
  // not clipped.
  Radio_SetFrequency(30000000);
  Radio_SetFrequency(-1);
  EXPECT_EQ(TakeText(), "");
  EXPECT_NE(Display_GetEventText().find("[TCI8174 frequency 30000000 Hz is outside the radio's range: not sent]"),
            std::string::npos)
      << Display_GetEventText();
}

// Modes without a digit of their own, such as FM and CWR, go out with the LSB digit 4.
TEST_F(Tci8174Test, ModeDigits) {
  const struct {
    int mode;
    const char* text;
  } cases[] = {{MODE_LSB, "{AeL4  }"}, {MODE_USB, "{AeL3  }"},   {MODE_CW, "{AeL2  }"},     {MODE_AM, "{AeL1  }"},
               {15, "{AeL5  }"},       {MODE_FM, "{AeL4  }"},    {MODE_FSK, "{AeL4  }"},    {MODE_RTTY, "{AeL4  }"},
               {MODE_LSB_D, "{AeL4  }"}, {MODE_USB_D, "{AeL4  }"}, {MODE_CWR, "{AeL4  }"}};
  for (const auto& c : cases) {
    Radio_SetMode(c.mode);
    EXPECT_EQ(TakeText(), c.text) << c.mode;
  }
}

TEST_F(Tci8174Test, BandwidthCodes) {
  const struct {
    int hz;
    char code;
  } cases[] = {{300, '5'},  {250, '5'},  {-5, '5'},   {301, '7'},  {500, '7'},  {501, '9'},  {1000, '9'},
               {1001, '<'}, {2200, '<'}, {2201, ';'}, {2400, ';'}, {2401, '='}, {2700, '='}, {2701, '?'},
               {3000, '?'}, {3001, '>'}, {3100, '>'}, {3101, '@'}, {3200, '@'}, {3201, 0},   {3300, 0},
               {3301, 'A'}, {3600, 'A'}, {3601, 'B'}, {4000, 'B'}, {4001, '1'}, {5999, '1'}, {6000, '1'},
               {8000, '1'}};
  // An upper bound belongs to its own code: 300 gives '5' and 301 gives '7'. Between 3200 and 3301
  // there is no code and the result is 0.
  for (const auto& c : cases) EXPECT_EQ(Tci8174_BandwidthCode(c.hz), c.code) << c.hz;
  // What the set-up's bandwidth step sends for a code, and nothing for the gap.
  const OpCall call = [] {
    OpCall k;
    k.arg[0].value = 3250;
    return k;
  }();
  // 3250 lies in the gap, so no command may be built.
  kTci8174Ops.op[static_cast<int>(RadioOp::SetBandwidth)](call);
  EXPECT_EQ(TakeText(), "");
  OpCall wide;
  wide.arg[0].value = 8000;
  kTci8174Ops.op[static_cast<int>(RadioOp::SetBandwidth)](wide);
  EXPECT_EQ(TakeText(), "{Aef1  }");
}

TEST_F(Tci8174Test, LevelsMutingAndClose) {
  Radio_SetVolume(5);
  Radio_SetVolume(66);
  Radio_SetVolume(100);
  Radio_SetVolume(1200);  // kept to three digits
  EXPECT_EQ(TakeText(), "{An3005  } | {An3066  } | {An3100  } | {An3999  }");
  // By level whatever the choice, and the close-down restores the normal level.
  Cfg()->muteByLevel = 0;
  Radio_MuteReceiver();
  Radio_UnmuteReceiver();
  Radio_Close();
  EXPECT_EQ(TakeText(), "{An3003  } | {An3066  } | {An3066  }");
}

TEST_F(Tci8174Test, NoKeyingSplitOrScan) {
  // A current channel exists, so the silence below is not for want of one.
  MakeChannel(3, 14070000, MODE_USB, 14070000, MODE_USB);
  Db_SetCurrentChannel(3);
  Radio_PttOn();
  Radio_PttOff();
  Radio_VoicePttOn();
  Radio_SetTxFrequency();
  Radio_ScanStart();
  Radio_ScanStop();
  EXPECT_EQ(TakeText(), "");
}

TEST_F(Tci8174Test, EveryReplyReleasesTheQueue) {
  Radio_SetVolume(1);
  Radio_SetVolume(2);
  ASSERT_EQ(Radio_CatQueue().Waiting(), 2);
  const uint8_t reply[] = "{x}";
  // Length 3 leaves out the string's terminating zero.
  Radio_OnReply(reply, 3);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 1);
  TakeText();
}

TEST_F(Tci8174Test, LibraryBuilders) {
  EXPECT_TRUE(Tci8174_SendAiPlus(25));
  EXPECT_TRUE(Tci8174_SendAiMinus(9999));
  Tci8174_SendAbA0();
  // The field holds four digits: 9999 fits, while 10000 and -1 return false and send nothing.
  EXPECT_FALSE(Tci8174_SendAiPlus(10000));
  EXPECT_FALSE(Tci8174_SendAiMinus(-1));
  EXPECT_EQ(TakeText(), "{Ai+0025  } | {Ai-9999  } | {AbA0  }");
}

}  // namespace
