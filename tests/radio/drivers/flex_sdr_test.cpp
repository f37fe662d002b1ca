// FLEX-5000, FLEX-3000 and SDR1000: what each dispatcher sends to each
// model, the mode tables, the fields and the rest of the command library.
// Every expected text is worked out by hand from the command formats.
#include "radio/drivers/flex_sdr.h"

#include "core/display/display.h"
#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"

namespace {

// Checks the command text that three radio types, 62, 163 and 164, put on the CAT port. Most tests
// call the general Radio_ dispatchers, which reach the driver through the configured type, and
// then read the queued frames back from the pseudo-terminal, each one acknowledged as it is read.
// Others look at the log of calls and pauses, at the event text, or call the driver's command
// library directly. Radio control remembers state between calls, so the table of dispatcher cases
// starts every case from a reset.
constexpr int kSdr1000 = 62, kFlex3000 = 163, kFlex5000 = 164;

// The helpers used by the case tables are public because the lambdas there are not members of the
// test and reach it only through a reference.
class FlexSdrTest : public DriverTest {
 public:
  // Channel 5, current and at the scan pointer: 14.070 MHz USB, transmit
  // 7.100 MHz LSB.
  ChannelRecord* Channel() {
    // Receive and transmit differ in both frequency and mode, so the expected text shows which
    // side a command was taken from: MD2 is the receive mode, MD1 the transmit mode.
    ChannelRecord* ch = MakeChannel(5, 14070000, MODE_USB, 7100000, MODE_LSB);
    Db_SetCurrentChannel(5);
    // The split takes its mode from the scan channel, not from the current one, so the scan
    // pointer has to stand on channel 5 as well.
    Db_NextScanChannel();
    return ch;
  }
  // The radio panel's working channel 0.
  ChannelRecord* Panel(int hz, int mode) { return MakeChannel(0, hz, mode, hz, mode); }
  // Chooses between the mute command and the AF gain for the FLEX-5000; the FLEX-3000 cases expect
  // gain either way.
  void MuteByLevel(bool on) { Cfg()->muteByLevel = on ? 1 : 0; }

 protected:
  // The base set-up comes first because it opens the CAT port. PTT and mute by command are
  // switched on so that both show up as frames.
  void SetUp() override {
    DriverTest::SetUp();
    Cfg()->pttUseCat = 1;
    Cfg()->muteUseCat = 1;
    // Two unlike levels, so that AG0003 can only be the mute and AG0200 only the unmute, also at
    // close.
    Cfg()->mutedAudioLevel = 3;
    Cfg()->unmutedAudioLevel = 200;
    // Pauses are noted, not slept.
    Observe();
  }
  // Radio control back to start-up on a fresh pseudo-terminal; the
  // configuration stays.
  void Restart(int type) {
    // Without the reset, a mode remembered from one case could suppress the mode command of the
    // next, as "tune twice" shows within a single case. The old pseudo-terminal is closed before
    // the new one is opened, so no unread bytes carry over.
    Db_ClearChannels();
    Radio_ResetForTest();
    pty_.Close();
    OpenCatOnPty(pty_);
    UseType(type);
  }
};

// op is a plain function pointer, so its lambda can capture nothing and gets the fixture as its
// argument. frames holds the expected commands joined by " | ", and is empty when nothing may be
// sent.
struct DispatchCase {
  int type;
  const char* what;
  void (*op)(FlexSdrTest&);
  const char* frames;
};

// Each row pins one dispatcher on one type, including the cases where the SDR1000 stays silent:
// panel, split, scan and close.
TEST_F(FlexSdrTest, WhatEachDispatcherSendsToEachModel) {
  const DispatchCase cases[] = {
      {kFlex5000, "tune", [](FlexSdrTest& t) { Radio_TuneChannel(t.Channel()); }, "FA00014070000; | MD2;"},
      {kFlex3000, "tune", [](FlexSdrTest& t) { Radio_TuneChannel(t.Channel()); }, "FA00014070000; | MD2;"},
      {kSdr1000, "tune", [](FlexSdrTest& t) { Radio_TuneChannel(t.Channel()); }, "FA00014070000; | ZZMD01;"},
      {kFlex5000, "tune twice",
       [](FlexSdrTest& t) {
         // The first tune sends frequency and mode. The second sends the frequency again but
         // leaves out the mode, which has not changed.
         Radio_TuneChannel(t.Channel());
         // Fetches the channel already made; calling Channel() again would rebuild it and move the
         // scan pointer.
         Radio_TuneChannel(Db_GetChannel(5));
       },
       "FA00014070000; | MD2; | FA00014070000;"},
      {kFlex5000, "panel",
       [](FlexSdrTest& t) { Radio_SetFrequencyAndMode(t.Panel(7102500, MODE_LSB)); },
       "FA00007102500; | MD1;"},
      {kFlex3000, "panel",
       [](FlexSdrTest& t) { Radio_SetFrequencyAndMode(t.Panel(7102500, MODE_CW)); },
       "FA00007102500; | MD7;"},
      {kSdr1000, "panel",
       [](FlexSdrTest& t) { Radio_SetFrequencyAndMode(t.Panel(7102500, MODE_LSB)); }, ""},
      {kFlex5000, "relayed frequency", [](FlexSdrTest&) { Radio_SetFrequency(3500000); }, "FA00003500000;"},
      {kSdr1000, "relayed frequency", [](FlexSdrTest&) { Radio_SetFrequency(28123456); }, "FA00028123456;"},
      {kFlex3000, "relayed mode", [](FlexSdrTest&) { Radio_SetMode(MODE_CWR); }, "MD3;"},
      {kSdr1000, "relayed mode", [](FlexSdrTest&) { Radio_SetMode(MODE_CWR); }, "ZZMD04;"},
      {kFlex5000, "emulation data mode", [](FlexSdrTest&) { Radio_EmulationDataModeOn(0x06, false); }, "MD9;"},
      {kFlex3000, "emulation data mode", [](FlexSdrTest&) { Radio_EmulationDataModeOn(0x04, true); }, "MD9;"},
      {kSdr1000, "emulation data mode", [](FlexSdrTest&) { Radio_EmulationDataModeOn(0x06, false); }, "ZZMD07;"},
      // The split sequence: receive on B, transmit on A, the scan channel's
      // transmit mode, B gets the last receive frequency, back to A/B.
      {kFlex5000, "split",
       [](FlexSdrTest& t) {
         // The tune has to come first, as it sets the last receive frequency that the split then
         // writes to VFO B: 14070000 becomes FB00014070000.
         Radio_TuneChannel(t.Channel());
         Radio_SetTxFrequency();
       },
       "FA00014070000; | MD2; | FR1; | FT0; | MD1; | FB00014070000; | FR0; | FT1;"},
      {kFlex3000, "split again, transmit frequency unchanged",
       [](FlexSdrTest& t) {
         // Nothing is skipped on a repeat: the second call sends all six split commands again, the
         // mode included.
         Radio_TuneChannel(t.Channel());
         Radio_SetTxFrequency();
         Radio_SetTxFrequency();
       },
       "FA00014070000; | MD2; | FR1; | FT0; | MD1; | FB00014070000; | FR0; | FT1; | FR1; | FT0; | MD1; | "
       "FB00014070000; | FR0; | FT1;"},
      {kSdr1000, "split",
       [](FlexSdrTest& t) {
         // The two frames come from the tune alone; the split adds none for this type.
         Radio_TuneChannel(t.Channel());
         Radio_SetTxFrequency();
       },
       "FA00014070000; | ZZMD01;"},
      {kFlex5000, "voice PTT",
       [](FlexSdrTest& t) {
         // Making the channel queues nothing, so the PTT pair is all that shows.
         t.Channel();
         Radio_VoicePttOn();
         Radio_VoicePttOff();
       },
       "TX; | RX;"},
      {kSdr1000, "data PTT",
       [](FlexSdrTest& t) {
         t.Channel();
         Radio_PttOn();
         Radio_PttOff();
       },
       "TX; | RX;"},
      {kFlex5000, "volume 50", [](FlexSdrTest&) { Radio_SetVolume(50); }, "ZZAG050;"},
      {kFlex3000, "volume 50", [](FlexSdrTest&) { Radio_SetVolume(50); }, "AG0050;"},
      {kSdr1000, "volume 50", [](FlexSdrTest&) { Radio_SetVolume(50); }, "ZZAG050;"},
      {kFlex5000, "volume 5", [](FlexSdrTest&) { Radio_SetVolume(5); }, "ZZAG005;"},
      {kFlex5000, "menu mute and unmute by command",
       [](FlexSdrTest& t) {
         t.MuteByLevel(false);
         Radio_MuteReceiver();
         Radio_UnmuteReceiver();
       },
       "ZZMA1; | ZZMA0;"},
      {kSdr1000, "menu mute and unmute by command",
       [](FlexSdrTest& t) {
         t.MuteByLevel(false);
         Radio_MuteReceiver();
         Radio_UnmuteReceiver();
       },
       "ZZMA1; | ZZMA0;"},
      {kFlex5000, "menu mute and unmute by level",
       [](FlexSdrTest& t) {
         t.MuteByLevel(true);
         Radio_MuteReceiver();
         Radio_UnmuteReceiver();
       },
       "AG0003; | AG0200;"},
      // The FLEX-3000 mutes by AF gain whatever the choice.
      {kFlex3000, "menu mute and unmute by command",
       [](FlexSdrTest& t) {
         t.MuteByLevel(false);
         Radio_MuteReceiver();
         Radio_UnmuteReceiver();
       },
       "AG0003; | AG0200;"},
      {kFlex5000, "mute at link down, by command",
       [](FlexSdrTest& t) {
         // The receiver is already muted when the mute is applied again, and the command must
         // still go out a second time.
         t.MuteByLevel(false);
         Radio_MuteReceiver();
         Radio_ApplyMute();
       },
       "ZZMA1; | ZZMA1;"},
      {kFlex5000, "scan start and stop",
       [](FlexSdrTest&) {
         // Start selects VFO A for receive and B for transmit; stop puts both on A.
         Radio_ScanStart();
         Radio_ScanStop();
       },
       "FR0; | FT1; | FR0; | FT0;"},
      {kSdr1000, "scan start and stop",
       [](FlexSdrTest&) {
         Radio_ScanStart();
         Radio_ScanStop();
       },
       ""},
      {kFlex5000, "close", [](FlexSdrTest&) { Radio_Close(); }, "FR0; | FT0; | AG0200;"},
      {kFlex3000, "close", [](FlexSdrTest&) { Radio_Close(); }, "FR0; | FT0; | AG0200;"},
      {kSdr1000, "close", [](FlexSdrTest&) { Radio_Close(); }, ""},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.what);
    // Must come before the operation: it empties the channels, resets radio control and sets the
    // type under test.
    Restart(c.type);
    c.op(*this);
    EXPECT_EQ(TakeText(), c.frames);
  }
}

// The log names the driver's operations with their arguments, so this test pins the order of calls
// and the waits between them, which the frames alone cannot show.
TEST_F(FlexSdrTest, PausesOfPanelSplitAndScan) {
  UseType(kFlex5000);
  ChannelRecord* ch = Channel();
  // Drops what building the channel may have logged, since the comparison below is for the whole
  // log.
  ClearLog();
  Radio_SetFrequencyAndMode(ch);
  // The mode here is the program's own number, 1 for USB, not the digit sent, which is 2. The
  // pause falls only between the two commands.
  EXPECT_EQ(Log(), "FLEX5000_SetFrequency(slot,14070000); pause 200; FLEX5000_SetMode(slot,1)");
  ClearLog();
  // A pause of 100 follows each of the six steps, the last included, so a split waits 600 in all.
  Radio_SetTxFrequency();
  EXPECT_EQ(Log(),
            "FLEX5000_SelectRxVfo(slot,1); pause 100; FLEX5000_SelectTxVfo(slot,0); pause 100; "
            "FLEX5000_SetMode(slot,0); pause 100; FLEX5000_SetTxFrequency(slot,14070000); pause 100; "
            "FLEX5000_SelectRxVfo(slot,0); pause 100; FLEX5000_SelectTxVfo(slot,1); pause 100");
  ClearLog();
  // The second pause is twice the first.
  Radio_ScanStart();
  EXPECT_EQ(Log(), "FLEX5000_SelectRxVfo(slot,0); pause 100; FLEX5000_SelectTxVfo(slot,1); pause 200");
  TakeText();
}

// Both values of resourcesHeld run through the same set-up, and only FR0 and FT0 may differ. The
// identity query and the closing RX are sent either way.
TEST_F(FlexSdrTest, SetUpSelectsTheVfosOnlyAsRadioControlSays) {
  // Radio control's set-up rule selects VFO A for both only while the
  // resources are not marked held.
  for (int held : {1, 0}) {
    SCOPED_TRACE(held);
    Restart(kFlex3000);
    // Restart has just opened the port. Closing it makes Radio_Setup open it itself, and the
    // frames read below prove that it did.
    CatPort.Close();
    // Set on each pass because Restart leaves the configuration alone, and the value of the pass
    // before would remain.
    Cfg()->resourcesHeld = held;
    Radio_Setup();
    EXPECT_EQ(TakeText(), held ? "ID; | RX;" : "ID; | FR0; | FT0; | RX;");
  }
}

TEST_F(FlexSdrTest, SetUpQueriesTheIdentityAndAnyAnswerOnlyReleasesTheQueue) {
  CatPort.Close();
  UseType(kFlex5000);
  Cfg()->resourcesHeld = 0;
  Radio_Setup();
  // The query is framed by RTS on and off with a pause after every step. The log is searched, not
  // compared whole, so other set-up entries may stand around this run.
  EXPECT_NE(Log().find("CAT RTS on; pause 200; FLEX5000_QueryId(slot); pause 200; CAT RTS off; pause 200"),
            std::string::npos)
      << Log();
  EXPECT_NE(Display_GetEventText().find("[Radio Setup: FLEX 5000 has been initialized]"), std::string::npos);
  // "ID;" is in flight; an answer naming any model releases it and starts
  // the next command, nothing else.
  const int waiting = Radio_CatQueue().Waiting();
  // At least one command must wait behind the query, or its release could not be seen to start
  // another. The assertion stops the test here, since the reads below depend on it.
  ASSERT_GE(waiting, 2);
  // Read by hand because TakeText would acknowledge the frame itself, and here the answer has to
  // do that.
  std::vector<uint8_t> first = pty_.ReadFromStation(500, 3);
  EXPECT_EQ(Bytes(first), "ID;");
  ClearLog();
  // The array also holds the closing zero, so the length passed on is 6, not its size of 7.
  const uint8_t answer[] = "ID904;";
  Radio_OnReply(answer, 6);
  // One answer releases one command, no more.
  EXPECT_EQ(Radio_CatQueue().Waiting(), waiting - 1);
  EXPECT_EQ(Log(), "FLEX5000_OnReply(6)");
  // The three commands left run on from the release, so "ID;" must not appear again.
  EXPECT_EQ(TakeText(), "FR0; | FT0; | RX;");
}

// No identity query and no VFO selection are expected for this type, only the event line and the
// general PTT off.
TEST_F(FlexSdrTest, SdrSetUpSendsNothingButItsLine) {
  CatPort.Close();
  UseType(kSdr1000);
  Radio_Setup();
  EXPECT_NE(Display_GetEventText().find("[Radio Setup: SDR1000 has been initialized]"), std::string::npos);
  // The closing PTT off of every set-up with PTT by command.
  EXPECT_EQ(TakeText(), "RX;");
}

// One mode with its three encodings. The last column is not always the digit of the first: RTTY
// gives MD1 there but '6' here, and LSB_D gives MD6 there but '1' here.
struct ModeCase {
  int mode;
  const char* flexMd;  // FLEX-5000/3000 "MD"
  const char* zzmd;    // SDR1000 "ZZMD"
  char sdrMd;          // the SDR1000 copy's own "MD" character (library)
};

// Modes without an entry of their own fall back to the LSB code in every column, among them FMW,
// TUNE and the numbers 14, 99 and -1.
TEST_F(FlexSdrTest, ModeTables) {
  const ModeCase cases[] = {
      {MODE_LSB, "MD1;", "ZZMD00;", '1'},  {MODE_USB, "MD2;", "ZZMD01;", '2'},  {MODE_CW, "MD7;", "ZZMD03;", '7'},
      {MODE_FM, "MD4;", "ZZMD05;", '4'},   {MODE_FMW, "MD1;", "ZZMD00;", '1'},  {MODE_AM, "MD5;", "ZZMD06;", '5'},
      {MODE_FSK, "MD1;", "ZZMD00;", '1'},  {MODE_RTTY, "MD1;", "ZZMD00;", '6'}, {MODE_CWR, "MD3;", "ZZMD04;", '3'},
      {MODE_TUNE, "MD1;", "ZZMD00;", '1'}, {MODE_FSKR, "MD1;", "ZZMD00;", '1'}, {14, "MD1;", "ZZMD00;", '1'},
      {MODE_LSB_D, "MD6;", "ZZMD09;", '1'}, {MODE_USB_D, "MD9;", "ZZMD07;", '1'}, {99, "MD1;", "ZZMD00;", '1'},
      {-1, "MD1;", "ZZMD00;", '1'},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    for (int type : {kFlex5000, kFlex3000}) {
      UseType(type);
      // Unlike a repeated tune, this sends the mode on every call, even when the code equals the
      // one before, as with FSK followed by RTTY.
      Radio_SetMode(c.mode);
      EXPECT_EQ(TakeText(), c.flexMd);
    }
    UseType(kSdr1000);
    Radio_SetMode(c.mode);
    EXPECT_EQ(TakeText(), c.zzmd);
    // Asked for directly, because the dispatcher sends "ZZMD" for this type and never shows this
    // character.
    EXPECT_EQ(FlexSdr_ModeChar(kSdr1000Model, c.mode), c.sdrMd);
  }
}

// The field has eleven digits, but the value may fill only nine of them: 999999999 still goes out,
// while 1000000000 and negative values are refused whole, not cut short.
TEST_F(FlexSdrTest, FrequencyFieldAndWhatDoesNotFit) {
  UseType(kFlex5000);
  Radio_SetFrequency(7102500);
  Radio_SetFrequency(999999999);
  Radio_SetFrequency(0);
  EXPECT_EQ(TakeText(), "FA00007102500; | FA00999999999; | FA00000000000;");
  // Command tracing is on before the refused calls, whose event lines are checked below.
  Cfg()->traceCommands = 1;
  Radio_SetFrequency(1000000000);
  Radio_SetFrequency(-5);
  EXPECT_EQ(TakeText(), "");
  const std::string text = Display_GetEventText();
  EXPECT_NE(text.find("[FLEX5000 frequency 1000000000 Hz does not fit the radio's field: not sent]"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[FLEX5000 frequency -5 Hz does not fit the radio's field: not sent]"), std::string::npos);
}

// Levels outside the three digits are held to the nearest end, so 1000 becomes 999 and -4 becomes
// 000. Frequencies that do not fit are refused instead.
TEST_F(FlexSdrTest, LevelsAndVfoDigitsKeepToTheirFields) {
  UseType(kFlex3000);
  Radio_SetVolume(255);
  Radio_SetVolume(1000);  // three digits carry no more than 999
  Radio_SetVolume(-4);
  EXPECT_EQ(TakeText(), "AG0255; | AG0999; | AG0000;");
  // VFO digits other than 0 and 1 have no command.
  const RadioModel& row = Radio_Model(kFlex5000);
  // Built by hand to reach the operations without a dispatcher, with a VFO digit of 2. No command
  // slot is filled in, as nothing may be sent.
  OpCall call;
  call.model = &row;
  call.arg[0].value = 2;
  kFlexSdrOps.op[static_cast<int>(RadioOp::SelectRxVfo)](call);
  kFlexSdrOps.op[static_cast<int>(RadioOp::SelectTxVfo)](call);
  EXPECT_EQ(TakeText(), "");
}

// "?;" counts as an acknowledgement like any other answer: one command is released, and it is not
// sent again.
TEST_F(FlexSdrTest, EveryReplyIsAcknowledgedUnread) {
  UseType(kFlex3000);
  Radio_SetVolume(1);
  Radio_SetVolume(2);
  // Both commands must be waiting first, or the count of 1 below would prove nothing.
  ASSERT_EQ(Radio_CatQueue().Waiting(), 2);
  const uint8_t reply[] = "?;";
  Radio_OnReply(reply, 2);
  EXPECT_EQ(Radio_CatQueue().Waiting(), 1);
  TakeText();
}

// A fixed command is found by its whole text, semicolon included, and sent unchanged.
TEST_F(FlexSdrTest, FixedLibraryCommands) {
  // Pins the size of the table, so adding or removing a command means changing this number too.
  EXPECT_EQ(FlexSdr_FixedCount(), 106);
  for (const char* c : {"ZZNB1;", "GT004;", "AG1000;", "ZZTVL;", "ZZSF-;", "ZZV2;", "XT0;", "MO1;"}) {
    // This entry needs two numbers, so the fixed table must refuse it. Were it queued all the
    // same, it would turn up in front of the next command read back.
    if (std::string(c) == "ZZSF-;") {
      EXPECT_FALSE(FlexSdr_SendFixed(c));  // only with its two fields
      continue;
    }
    EXPECT_TRUE(FlexSdr_SendFixed(c)) << c;
    EXPECT_EQ(TakeText(), c);
  }
  // An unknown command, one without its semicolon and a null pointer must each return false and
  // queue nothing.
  EXPECT_FALSE(FlexSdr_SendFixed("ZZNB2;"));
  EXPECT_FALSE(FlexSdr_SendFixed("ZZNB1"));
  EXPECT_FALSE(FlexSdr_SendFixed(nullptr));
  EXPECT_EQ(TakeText(), "");
}

// b counts only for commands with two fields, such as "ZZSF-", where 100 and 2800 become 01002800.
struct LibraryCase {
  const char* name;
  int a, b;
  const char* text;  // null: refused
};

// Numbers are padded with zeros to the width of each command's field: 4 gives SH04 and 15 gives
// ZZTL0015. A number too wide for it is refused, so SH takes no 100 and ZZIT+ no 10000. RT is a
// switch where any nonzero value seen here becomes 1, and ZZDM and ZZPA take a character.
TEST_F(FlexSdrTest, LibraryCommandsWithArguments) {
  EXPECT_EQ(FlexSdr_ArgumentCommandCount(), 31);
  const LibraryCase cases[] = {
      {"SH", 4, 0, "SH04;"},         {"ZZCS", 12, 0, "ZZCS12;"},       {"ZZPL", 0, 0, "ZZPL00;"},
      {"AG1", 7, 0, "AG1007;"},      {"ZZNL", 250, 0, "ZZNL250;"},      {"FW", 2400, 0, "FW2400;"},
      {"ZZTL", 15, 0, "ZZTL0015;"},  {"ZZIS", 12345, 0, "ZZIS12345;"}, {"ZZTH", 7, 0, "ZZTH00007;"},
      {"ZZIT+", 50, 0, "ZZIT+0050;"}, {"ZZXF-", 9999, 0, "ZZXF-9999;"}, {"ZZSF-", 100, 2800, "ZZSF-01002800;"},
      {"RT", 0, 0, "RT0;"},          {"RT", 5, 0, "RT1;"},             {"XT", 1, 0, "XT1;"},
      {"ZZDM", 'A', 0, "ZZDMA;"},    {"ZZPA", '2', 0, "ZZPA2;"},
      {"SH", 100, 0, nullptr},       {"PC", -1, 0, nullptr},           {"ZZIT+", 10000, 0, nullptr},
      {"ZZSF-", 1, 10000, nullptr},  {"ZZMR", 300, 0, nullptr},        {"ZZXX", 1, 0, nullptr},
  };
  for (const LibraryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The return value and the queue are checked separately, so a command that is refused but
    // still sent would fail.
    EXPECT_EQ(FlexSdr_SendWithArguments(c.name, c.a, c.b), c.text != nullptr);
    // A null text stands for a refusal and is turned into an empty string, as a std::string cannot
    // be compared with a null pointer.
    EXPECT_EQ(TakeText(), c.text ? c.text : "");
  }
}

}  // namespace
