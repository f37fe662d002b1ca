// Kenwood TK-80 and TK-90: what each dispatcher sends, with and without the
// radio's memory channels, the mode tables, keying by transmit mode and the
// rest of the command library. Expected bytes are worked out by hand; "\r"
// is the TK-90's terminator.
#include "radio/drivers/kenwood_tk.h"

#include "core/display/display.h"
#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"

namespace {

// Type numbers for UseType, which choose the driver behind the Radio_ calls. The library functions
// take kTk80Model or kTk90Model instead.
constexpr int kTk80 = 142, kTk90 = 143, kTk90Hs = 144;

// The helpers used by the table's lambdas are public because those lambdas reach them through a
// KenwoodTkTest reference. C++ does not let a derived test class use protected members that way.
class KenwoodTkTest : public DriverTest {
 public:
  // One frequency serves both directions, but the modes are separate because keying depends on the
  // transmit mode. The channel is also made current, since Radio_PttOn and Radio_VoicePttOn take
  // no channel argument.
  ChannelRecord* Channel(int n, int hz, int rxMode, int txMode) {
    ChannelRecord* ch = MakeChannel(n, hz, rxMode, hz, txMode);
    Db_SetCurrentChannel(n);
    return ch;
  }
  void Memories(bool on) { Cfg()->radioMemoryChannels = on ? 1 : 0; }
  void MuteByLevel(bool on) { Cfg()->muteByLevel = on ? 1 : 0; }

 protected:
  void SetUp() override {
    DriverTest::SetUp();
    Cfg()->pttUseCat = 1;
    Cfg()->muteUseCat = 1;
    // The two levels differ from each other and from the volumes in the tables, so AG003 and AG200
    // show which setting was sent.
    Cfg()->mutedAudioLevel = 3;
    Cfg()->unmutedAudioLevel = 200;
    Observe();
  }
  // Gives each table row a fresh start. The driver remembers the last mode between tunes, so
  // without the reset a row could lose its MD command because an earlier row had already sent it.
  // The type is chosen after the reset and the reopened port, and memory mode starts off.
  void Restart(int type) {
    Db_ClearChannels();
    Radio_ResetForTest();
    pty_.Close();
    OpenCatOnPty(pty_);
    UseType(type);
    Memories(false);
  }
};

// The operation is a plain function pointer, so its lambda can capture nothing and gets the
// fixture as an argument.
struct DispatchCase {
  int type;
  const char* what;
  void (*op)(KenwoodTkTest&);
  const char* frames;
};

// Rows with empty frames matter as much as the others: they pin down the calls that must put
// nothing on the line, such as a relayed frequency on the TK-80 or split on the TK-90.
TEST_F(KenwoodTkTest, WhatEachDispatcherSends) {
  const DispatchCase cases[] = {
      {kTk80, "tune", [](KenwoodTkTest& t) { Radio_TuneChannel(t.Channel(7, 14070000, MODE_USB, MODE_USB)); },
       "FA00014070000; | MD2;"},
      {kTk90, "tune", [](KenwoodTkTest& t) { Radio_TuneChannel(t.Channel(7, 7102500, MODE_LSB, MODE_LSB)); },
       "FA00007102500\r | MD1\r"},
      {kTk90, "tune twice",
       [](KenwoodTkTest& t) {
         Radio_TuneChannel(t.Channel(7, 7102500, MODE_LSB, MODE_LSB));
         // The second tune repeats the frequency but leaves out MD1, because the mode has not
         // changed since the first.
         Radio_TuneChannel(Db_GetChannel(7));
       },
       "FA00007102500\r | MD1\r | FA00007102500\r"},
      // With the radio's memories the channel number alone.
      {kTk90, "tune, memory channels",
       [](KenwoodTkTest& t) {
         t.Memories(true);
         Radio_TuneChannel(t.Channel(7, 7102500, MODE_LSB, MODE_LSB));
       },
       "MC007\r"},
      {kTk80, "tune, memory channels",
       [](KenwoodTkTest& t) {
         t.Memories(true);
         Radio_TuneChannel(t.Channel(42, 7102500, MODE_LSB, MODE_LSB));
       },
       "MC042;"},
      // The panel sends frequency and mode, in memory mode too.
      {kTk90Hs, "panel, memory channels",
       [](KenwoodTkTest& t) {
         t.Memories(true);
         Radio_SetFrequencyAndMode(t.Channel(0, 3500000, MODE_CW, MODE_CW));
       },
       "FA00003500000\r | MD3\r"},
      {kTk80, "panel", [](KenwoodTkTest& t) { Radio_SetFrequencyAndMode(t.Channel(0, 3500000, MODE_AM, MODE_AM)); },
       "FA00003500000; | MD5;"},
      {kTk80, "relayed frequency", [](KenwoodTkTest&) { Radio_SetFrequency(3500000); }, ""},
      {kTk90, "relayed frequency", [](KenwoodTkTest&) { Radio_SetFrequency(3500000); }, "FA00003500000\r"},
      {kTk80, "relayed USB-D", [](KenwoodTkTest&) { Radio_SetMode(MODE_USB_D); }, "MD1;"},
      {kTk90, "relayed USB-D", [](KenwoodTkTest&) { Radio_SetMode(MODE_USB_D); }, "MD2\r"},
      {kTk90, "split", [](KenwoodTkTest&) { Radio_SetTxFrequency(); }, ""},
      // Data keying on a TK-90 keys the data input in the sideband modes.
      {kTk90, "data PTT, LSB",
       [](KenwoodTkTest& t) {
         t.Channel(7, 7102500, MODE_LSB, MODE_LSB);
         Radio_PttOn();
         Radio_PttOff();
       },
       "TX1\r | RX\r"},
      {kTk90, "data PTT, CW",
       [](KenwoodTkTest& t) {
         // Receive is USB and transmit is CW, so TX0 shows that the transmit mode picks the keying
         // command.
         t.Channel(7, 7102500, MODE_USB, MODE_CW);
         Radio_PttOn();
       },
       "TX0\r"},
      {kTk90Hs, "data PTT, USB-D",
       [](KenwoodTkTest& t) {
         // USB-D does not count as a sideband mode here: data keying gives TX0, as for CW.
         t.Channel(7, 7102500, MODE_USB_D, MODE_USB_D);
         Radio_PttOn();
       },
       "TX0\r"},
      {kTk90, "voice PTT, USB",
       [](KenwoodTkTest& t) {
         // Voice keying stays on TX0 in a sideband mode, where data keying would send TX1. Both
         // are released with the same RX.
         t.Channel(7, 7102500, MODE_USB, MODE_USB);
         Radio_VoicePttOn();
         Radio_VoicePttOff();
       },
       "TX0\r | RX\r"},
      {kTk80, "voice PTT",
       [](KenwoodTkTest& t) {
         t.Channel(7, 7102500, MODE_USB, MODE_USB);
         Radio_VoicePttOn();
         Radio_VoicePttOff();
       },
       "TX; | RX;"},
      {kTk80, "volume 5", [](KenwoodTkTest&) { Radio_SetVolume(5); }, "AG005;"},
      {kTk90, "volume 100", [](KenwoodTkTest&) { Radio_SetVolume(100); }, "AG100\r"},
      // The TK-90 mutes by AF gain whatever the choice; the TK-80 by line.
      {kTk90, "menu mute and unmute by command",
       [](KenwoodTkTest& t) {
         t.MuteByLevel(false);
         Radio_MuteReceiver();
         Radio_UnmuteReceiver();
       },
       "AG003\r | AG200\r"},
      {kTk80, "menu mute and unmute",
       [](KenwoodTkTest&) {
         // Nothing is sent although SetUp has turned on muting by CAT.
         Radio_MuteReceiver();
         Radio_UnmuteReceiver();
       },
       ""},
      {kTk90, "scan and close",
       [](KenwoodTkTest&) {
         Radio_ScanStart();
         Radio_ScanStop();
         Radio_Close();
       },
       ""},
      // ENABLE CHANNELS and DISABLE CHANNELS.
      {kTk90, "memory channels switched on and off",
       [](KenwoodTkTest& t) {
         // The setting has to change before the call, which takes no argument and works from the
         // configuration: on gives FR2, off gives FR0.
         t.Memories(true);
         Radio_MemoryChannelsChanged();
         t.Memories(false);
         Radio_MemoryChannelsChanged();
       },
       "FR2\r | FR0\r"},
      {kTk80, "memory channels switched", [](KenwoodTkTest&) { Radio_MemoryChannelsChanged(); }, ""},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.what);
    // Restart must come before the operation, because the operation itself may switch memory mode
    // on or create channels.
    Restart(c.type);
    c.op(*this);
    EXPECT_EQ(TakeText(), c.frames);
  }
}

// The TK-90 types choose FR2 or FR0 from the memory setting before RX; the TK-80 sends RX in both
// cases. The reported line does not follow the frames: 143 with memories sends FR2 yet reports the
// plain text, while 144 names the memory mode.
TEST_F(KenwoodTkTest, SetUpPerTypeAndMemoryMode) {
  struct {
    int type;
    bool memories;
    const char* frames;
    const char* line;
  } cases[] = {
      {kTk80, false, "RX;", "[Radio Setup: TK80 has been initialized]"},
      {kTk80, true, "RX;", "[Radio Setup: TK80 Radio Memory Mode has been initialized]"},
      {kTk90, false, "FR0\r | RX\r", "[Radio Setup: TK90 has been initialized]"},
      {kTk90, true, "FR2\r | RX\r", "[Radio Setup: TK90 has been initialized]"},
      {kTk90Hs, true, "FR2\r | RX\r", "[Radio Setup: TK90 Radio Memory Mode has been initialized]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Restart(c.type);
    Memories(c.memories);
    CatPort.Close();
    // Two neighbouring rows expect the same line, so the display is emptied first; otherwise text
    // left by one row could satisfy the next.
    Display_ResetForTest();
    Radio_Setup();
    EXPECT_EQ(TakeText(), c.frames);
    EXPECT_NE(Display_GetEventText().find(c.line), std::string::npos) << Display_GetEventText();
  }
}

// A mode without a code of its own falls back to 1 on the TK-80 and 2 on the TK-90. That covers
// FM, RTTY and the data modes as well as a negative number.
TEST_F(KenwoodTkTest, ModeTables) {
  // ModeCode: TK-80, TK-90 ("6" for the family's own code 14).
  const struct {
    int mode;
    char tk80, tk90;
  } cases[] = {
      {MODE_LSB, '1', '1'}, {MODE_USB, '2', '2'},   {MODE_CW, '3', '3'},     {MODE_FM, '1', '2'},
      {MODE_FMW, '1', '2'}, {MODE_AM, '5', '5'},    {MODE_FSK, '4', '4'},    {MODE_RTTY, '1', '2'},
      {MODE_CWR, '1', '2'}, {MODE_TUNE, '1', '2'},  {MODE_FSKR, '1', '2'},   {14, '6', '6'},
      {MODE_LSB_D, '1', '2'}, {MODE_USB_D, '1', '2'}, {-3, '1', '2'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    UseType(kTk80);
    Radio_SetMode(c.mode);
    EXPECT_EQ(TakeText(), std::string("MD") + c.tk80 + ";");
    UseType(kTk90);
    Radio_SetMode(c.mode);
    EXPECT_EQ(TakeText(), std::string("MD") + c.tk90 + "\r");
  }
}

TEST_F(KenwoodTkTest, WhatDoesNotFitIsNotSent) {
  UseType(kTk90);
  Cfg()->traceCommands = 1;
  Radio_SetFrequency(999999999);
  Radio_SetFrequency(1000000000);
  // Volume is limited where frequency is refused: 1000 goes out as AG999, while 1000000000 Hz is
  // dropped and leaves only the trace line.
  Radio_SetVolume(1000);
  EXPECT_EQ(TakeText(), "FA00999999999\r | AG999\r");
  EXPECT_NE(Display_GetEventText().find("[TK90 frequency 1000000000 Hz does not fit the radio's field: not sent]"),
            std::string::npos)
      << Display_GetEventText();
}

// The content of the reply plays no part. One reply releases one command, so a single one of the
// two is left.
TEST_F(KenwoodTkTest, EveryReplyReleasesTheQueue) {
  UseType(kTk90);
  Radio_SetVolume(1);
  Radio_SetVolume(2);
  ASSERT_EQ(Radio_CatQueue().Waiting(), 2);
  const uint8_t reply[] = "anything\r";
  Radio_OnReply(reply, 9);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 1);
  TakeText();
}

TEST_F(KenwoodTkTest, Library) {
  // The count covers the whole fixed table, so adding or removing an entry means changing this
  // number too.
  EXPECT_EQ(KenwoodTk_FixedCount(), 30);
  // Fixed commands are found by their text, and one that is not in the table, such as RA02, is
  // refused. The model argument supplies the terminator.
  EXPECT_TRUE(KenwoodTk_SendFixed(kTk80Model, "AC110"));
  EXPECT_TRUE(KenwoodTk_SendFixed(kTk90Model, "RA01"));
  EXPECT_FALSE(KenwoodTk_SendFixed(kTk90Model, "RA02"));
  EXPECT_EQ(TakeText(), "AC110; | RA01\r");
  EXPECT_TRUE(KenwoodTk_SendWithArgument(kTk80Model, "AV", 7));
  EXPECT_TRUE(KenwoodTk_SendWithArgument(kTk80Model, "PC", 100));
  EXPECT_TRUE(KenwoodTk_SendWithArgument(kTk90Model, "PT", 5));
  EXPECT_TRUE(KenwoodTk_SendWithArgument(kTk80Model, "SC", 0));
  EXPECT_TRUE(KenwoodTk_SendWithArgument(kTk80Model, "SC", 3));
  // PT has a two-digit field, so 5 becomes 05 and 100 is refused, while PC has three digits and
  // takes 100. SC works the other way round from its argument: 0 sends SC1 and 3 sends SC0.
  EXPECT_FALSE(KenwoodTk_SendWithArgument(kTk80Model, "PT", 100));
  EXPECT_FALSE(KenwoodTk_SendWithArgument(kTk80Model, "ZZ", 1));
  EXPECT_EQ(TakeText(), "AV007; | PC100; | PT05\r | SC1; | SC0;");
  EXPECT_TRUE(KenwoodTk_MemoryRead(kTk90Model, 1, 3));
  EXPECT_TRUE(KenwoodTk_MemoryRead(kTk80Model, 0, 99));
  EXPECT_FALSE(KenwoodTk_MemoryRead(kTk80Model, 0, 100));
  EXPECT_EQ(TakeText(), "MR1 03\r | MR0 99;");
  // Power-on sends a bare terminator as a command of its own before PS1.
  KenwoodTk_PowerOn(kTk80Model);
  KenwoodTk_PowerOn(kTk90Model);
  EXPECT_EQ(TakeText(), "; | PS1; | \r | PS1\r");
}

TEST_F(KenwoodTkTest, MemoryWriteIsTwentyFourBytes) {
  KenwoodTkMemory w;
  w.flag = 0;
  w.channel = 12;
  w.hz = 7100000;
  w.mode = MODE_LSB;
  w.option19 = 1;
  w.option20 = 1;
  w.code = 8;
  // MW, flag, blank, channel, 11 frequency digits, mode digit, the 19th and
  // 20th characters, 2 digits, blank, terminator.
  EXPECT_TRUE(KenwoodTk_MemoryWrite(kTk80Model, w));  // TK-80: option 1 gives "0"
  EXPECT_TRUE(KenwoodTk_MemoryWrite(kTk90Model, w));  // TK-90: non-zero gives "1"
  w.flag = 1;
  // The memory frame has its own mode digits: FSKR is 9 here, though Radio_SetMode falls back to 1
  // or 2 for it.
  w.mode = MODE_FSKR;
  // Option 0 is the reverse of the first pair: the 19th character is now "1" on the TK-80 and "0"
  // on the TK-90. The 20th follows the same rule on both, 1 giving "0" and 2 giving "1".
  w.option19 = 0;
  w.option20 = 2;
  w.code = 99;
  EXPECT_TRUE(KenwoodTk_MemoryWrite(kTk80Model, w));
  EXPECT_TRUE(KenwoodTk_MemoryWrite(kTk90Model, w));
  const std::string frames = TakeText();
  EXPECT_EQ(frames,
            "MW0 120000710000010008 ; | MW0 120000710000011008 \r | MW1 120000710000091199 ; | "
            "MW1 120000710000090199 \r");
  // The first separator stands at index 24, which proves the length of the first frame.
  EXPECT_EQ(frames.find(" | "), 24u);
  w.channel = 100;
  EXPECT_FALSE(KenwoodTk_MemoryWrite(kTk90Model, w));
  // The channel is made valid again so that the frequency alone causes the second refusal.
  w.channel = 1;
  w.hz = 1000000000;
  EXPECT_FALSE(KenwoodTk_MemoryWrite(kTk90Model, w));
  EXPECT_EQ(TakeText(), "");
}

}  // namespace
