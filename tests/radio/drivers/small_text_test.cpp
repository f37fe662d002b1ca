// Small text drivers: the texts each one sends, worked out by hand from the
// drivers' formats (printf widths, clamps, mode tables).
#include "radio/drivers/small_text.h"

#include "family_fixture.h"

namespace {

// Runs operations of the small text drivers and compares the exact text that leaves for the radio.
// A test hands a radio type, an operation and an argument to Run or Record, or calls the
// SmallText_ library directly and collects the output with TakeText; several commands from one
// call come back joined by " | ". An empty expected text means that nothing may be sent. Drivers
// that remember a mode keep it between calls, so calls within such a test depend on their order.
class SmallTextTest : public FamilyTest {
 protected:
  std::string Channel(int type, int rxf, int rxm, int txf = 0, int txm = 0) {
    ChannelRecord* ch = MakeChannel(3, rxf, rxm, txf, txm);
    return Record(type, RadioOp::SetChannel, ch);
  }
};

// The rows sit on the edges of the formats. ADAT drops the part below 1 kHz without rounding
// (7102950 gives 7102000), pads to seven digits (500000 gives 0500000) and sends nothing at nine.
// EK2000 pulls a value into range instead: 5000 Hz goes out as 10000 and 45000000 as 30000000.
TEST_F(SmallTextTest, FrequencyTexts) {
  struct Case {
    int type, hz;
    const char* text;
  } cases[] = {
      {RADIO_WJ8711, 7102000, "FRQ 7.102000\n"},
      {RADIO_HF1000, 14100000, "FRQ 14.100000\n"},
      {RADIO_HF2050, 7102050, "FR     7.10\r"},
      {RADIO_ADAT, 7102950, "$FR1:7102000\r"},
      {RADIO_ADAT, 10000000, "$FR1:10000000\r"},
      {RADIO_ADAT, 500000, "$FR1:0500000\r"},
      {RADIO_ADAT, 100000000, ""},
      {RADIO_EK2000, 5000, "A00F10000\n"},
      {RADIO_EK2000, 45000000, "A00F30000000\n"},
      {RADIO_EK2000, 7102050, "A00F7102050\n"},
      {RADIO_DRAKER8, 7102050, "F 7.10205\r"},
      {RADIO_DRAKER8A, 50000, "F 0.10000\r"},
      {RADIO_DRAKER8B, 45000000, "F 30.00000\r"},
      {RADIO_XK2100, 7102050, "\nF7102050\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.type, RadioOp::SetFrequency, c.hz), c.text) << c.type << " " << c.hz;
}

// ADAT still sends a code for mode -1 ($MOD:03) instead of refusing it. XK2100 sends nothing here,
// because its mode travels inside the channel command, as in "I3,F7102050".
TEST_F(SmallTextTest, ModeTexts) {
  struct Case {
    int type, mode;
    const char* text;
  } cases[] = {
      {RADIO_WJ8711, MODE_LSB, "DET 5\n"}, {RADIO_WJ8711, MODE_AM, "DET 1\n"},   {RADIO_WJ8711, MODE_FM, "DET 2\n"},
      {RADIO_DRAKER8, MODE_CW, "M4\r"},     {RADIO_DRAKER8, MODE_AM, "M6\r"},     {RADIO_DRAKER8, MODE_RTTY, "M3\r"},
      {RADIO_DX77T, MODE_FM, "AL2G5\r"},    {RADIO_DX77T, MODE_CWR, "AL2G3\r"},   {RADIO_DX77T, MODE_AM, "AL2G4\r"},
      {RADIO_EK2000, MODE_CW, "A00I5\n"},   {RADIO_EK2000, MODE_FMW, "A00I9\n"},  {RADIO_EK2000, 15, "A00I3\n"},
      {RADIO_HF2050, MODE_USB, "MO US\r"},  {RADIO_HF2050, 15, "MO IS\r"},        {RADIO_HF2050, MODE_AM, "MO AM\r"},
      {RADIO_ADAT, MODE_LSB, "$MOD:02\r"},  {RADIO_ADAT, MODE_CWR, "$MOD:00\r"},  {RADIO_ADAT, MODE_FM, "$MOD:08\r"},
      {RADIO_ADAT, -1, "$MOD:03\r"},        {RADIO_XK2100, MODE_USB, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.type, RadioOp::SetMode, c.mode), c.text) << c.type << " " << c.mode;
}

TEST_F(SmallTextTest, Dx77FrequencyIsThreeCommandsWithAPause) {
  Noted();
  // One frequency takes three texts, with the same eight zero-padded digits in the last two
  // (7102050 gives 07102050). The range check has to come before the first text, or AL1A1 would go
  // out with no frequency behind it.
  EXPECT_EQ(Run(RADIO_DX77T, RadioOp::SetFrequency, 7102050), "AL1A1\r | AL0A07102050\r | AL0B07102050\r");
  EXPECT_EQ(Noted(), "pause 200");
  // From 100 MHz the eight digits cannot hold it: nothing is sent.
  EXPECT_EQ(Run(RADIO_DX77T, RadioOp::SetFrequency, 100000000), "");
}

TEST_F(SmallTextTest, ChannelCommands) {
  EXPECT_EQ(Channel(RADIO_EK890, 10000000, MODE_USB), "\nA00F10000000,I2\r");
  EXPECT_EQ(Channel(RADIO_EK896, 3500000, MODE_AM), "\nA00F3500000,I1\r");
  // No name for FM: the frequency goes alone.
  EXPECT_EQ(Channel(RADIO_EK890, 29000000, MODE_FM), "\nA00F29000000\r");
  EXPECT_EQ(Channel(RADIO_XK2100, 7102050, MODE_LSB), "\nI3,F7102050\r");
  EXPECT_EQ(Channel(RADIO_XK2100, 7102050, 15), "\nI13,F7102050\r");
  EXPECT_EQ(Channel(RADIO_XK2100, 7102050, MODE_FMW), "\nF7102050\r");
  // Memory numbers have two digits: 0 is raised to 01, and 100 is refused.
  EXPECT_EQ(Run(RADIO_XK2100, RadioOp::SelectMemory, 0), "\nRCL01\r");
  EXPECT_EQ(Run(RADIO_XK2100, RadioOp::SelectMemory, 12), "\nRCL12\r");
  EXPECT_EQ(Run(RADIO_XK2100, RadioOp::SelectMemory, 100), "");
  EXPECT_EQ(Run(RADIO_XK2100, RadioOp::PttOn), "\nX1\r");
  EXPECT_EQ(Run(RADIO_XK2100, RadioOp::PttOff), "\nX0\r");
}

// The stored mode starts at LSB: the first LSB channel sends no mode; the
// emulation's mode does not change what is stored.
TEST_F(SmallTextTest, DrakeSendsTheModeOnlyWhenItChanged) {
  // These calls share the driver's stored mode, so their order is part of the test: LSB matches
  // the starting value, USB differs and adds M1 after the frequency, and the repeat of USB adds
  // nothing.
  EXPECT_EQ(Channel(RADIO_DRAKER8, 7100000, MODE_LSB), "F 7.10000\r");
  EXPECT_EQ(Channel(RADIO_DRAKER8, 7100000, MODE_USB), "F 7.10000\r | M1\r");
  EXPECT_EQ(Channel(RADIO_DRAKER8, 7200000, MODE_USB), "F 7.20000\r");
  // SetMode sends M4 at once but leaves USB stored, so the next USB channel goes out without M1.
  EXPECT_EQ(Run(RADIO_DRAKER8, RadioOp::SetMode, MODE_CW), "M4\r");
  EXPECT_EQ(Channel(RADIO_DRAKER8, 7200000, MODE_USB), "F 7.20000\r");
}

// EK2000 muting fills only the field after seven commas, 1 for muted and 0 for unmuted. A row with
// an empty text pins down that the operation has no command on that radio.
TEST_F(SmallTextTest, SetUpKeyingMutingAndClose) {
  struct Case {
    int type;
    RadioOp op;
    const char* text;
  } cases[] = {
      {RADIO_EK2000, RadioOp::Init, "A00REM0\n"},
      {RADIO_EK2000, RadioOp::Mute, "A00CFGK,,,,,,,1\n"},
      {RADIO_EK2000, RadioOp::Unmute, "A00CFGK,,,,,,,0\n"},
      {RADIO_EK2000, RadioOp::Close, "A00REM1\n"},
      {RADIO_HF2050, RadioOp::Init, "UN 00; BW 3200; SQ 0; NB 0; BF 0; RF 0;\r"},
      {RADIO_HF2050, RadioOp::Close, ""},
      {RADIO_ADAT, RadioOp::RemoteOn, "$VRU>\r"},
      {RADIO_ADAT, RadioOp::RemoteOff, "$VRU<\r"},
      {RADIO_ADAT, RadioOp::ScanStart, "$BYP>\r"},
      {RADIO_ADAT, RadioOp::ScanStop, "$BYP<\r"},
      {RADIO_ADAT, RadioOp::PttOn, "$MOX:01\r"},
      {RADIO_ADAT, RadioOp::PttOff, "$MOX:00\r"},
      {RADIO_EK890, RadioOp::RemoteOn, ""},
      {RADIO_WJ8711, RadioOp::Init, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.type, c.op), c.text) << c.type << " " << RadioOp_Word(c.op);
}

// The library shapes the value to suit each command. HF2050 "BW" goes up to the next width it has:
// 1000 stays, 1001 becomes 3200. "SQ" brings 0 to 255 down to 0 to 15 in steps of 17, rounded up:
// 17 gives 1, 18 gives 2, 238 gives 14 and 239 gives 15. EK2000 "A00W" pads to four places with a
// space.
TEST_F(SmallTextTest, Library) {
  struct Case {
    int type;
    const char* name;
    int value;
    const char* text;
  } cases[] = {
      {RADIO_DX77T, "AL2WC01", 0, "AL2WC01\r"},
      {RADIO_DX77T, "X", 0, "X\r"},
      {RADIO_DX77T, "AL1A2", 3500000, "AL1A2\r | AL0A03500000\r | AL0B03500000\r"},
      {RADIO_EK2000, "A00W", 2400, "A00W2400\n"},
      {RADIO_EK2000, "A00W", 500, "A00W 500\n"},
      {RADIO_EK2000, "A00NF1", 0, "A00NF1\n"},
      {RADIO_EK2000, "A00AGC", 2, "A00AGC 3\n"},
      {RADIO_EK2000, "A00AGC", 7, "A00AGC 2\n"},
      {RADIO_HF2050, "BW", 250, "BW 300\r"},
      {RADIO_HF2050, "BW", 1000, "BW 1000\r"},
      {RADIO_HF2050, "BW", 1001, "BW 3200\r"},
      {RADIO_HF2050, "BW", 5000, "BW 6000\r"},
      {RADIO_HF2050, "SQ", 0, "SQ 0\r"},
      {RADIO_HF2050, "SQ", 17, "SQ 1\r"},
      {RADIO_HF2050, "SQ", 18, "SQ 2\r"},
      {RADIO_HF2050, "SQ", 238, "SQ 14\r"},
      {RADIO_HF2050, "SQ", 239, "SQ 15\r"},
      {RADIO_HF2050, "SQ", 255, "SQ 15\r"},
      {RADIO_HF2050, "RF 40", 0, "RF 40\r"},
      {RADIO_HF2050, "AG", 3, "AG FA\r"},
      {RADIO_HF2050, "AG", 9, "AG SL\r"},
  };
  for (const Case& c : cases) {
    UseType(c.type);
    EXPECT_TRUE(SmallText_Send(c.type, c.name, c.value)) << c.name;
    EXPECT_EQ(TakeText(), c.text) << c.type << " " << c.name << " " << c.value;
  }
  EXPECT_FALSE(SmallText_Send(RADIO_DX77T, "AL2Z"));
  EXPECT_FALSE(SmallText_Send(RADIO_DX77T, "AL1A2", 100000000));
  EXPECT_FALSE(SmallText_Send(RADIO_ADAT, "BW", 300));
  // XK2100 channel: receive USB above transmit LSB gives "I11".
  UseType(RADIO_XK2100);
  ChannelRecord* ch = MakeChannel(4, 7100000, MODE_USB, 7150000, MODE_LSB);
  EXPECT_TRUE(SmallText_SendXk2100Channel(*ch));
  EXPECT_EQ(TakeText(), "\nI11\r | \nF7100000,7150000\r");
  ch = MakeChannel(4, 7100000, MODE_LSB, 7150000, MODE_USB);
  EXPECT_TRUE(SmallText_SendXk2100Channel(*ch));
  EXPECT_EQ(TakeText(), "\nI12\r | \nF7100000,7150000\r");
  // With one mode on both halves a plain number is enough, I5 for CW, but the frequency text still
  // carries both halves when they are equal.
  ch = MakeChannel(4, 7100000, MODE_CW, 7100000, MODE_CW);
  EXPECT_TRUE(SmallText_SendXk2100Channel(*ch));
  EXPECT_EQ(TakeText(), "\nI5\r | \nF7100000,7100000\r");
}

// The DX-77T library's memory write and channel tune: the tune sends the
// mode only when it differs from the one it sent last (none at start).
TEST_F(SmallTextTest, Dx77MemoryWriteAndChannelTune) {
  UseType(RADIO_DX77T);
  MakeChannel(7, 7102000, MODE_USB, 7102000, MODE_USB);
  EXPECT_TRUE(SmallText_Send(RADIO_DX77T, "memory", 7));
  EXPECT_EQ(TakeText(), "S0070020007102000000\r");
  ChannelRecord* ch = MakeChannel(8, 14100000, MODE_FSK, 14100000, MODE_FSK);
  EXPECT_FALSE(SmallText_Send(RADIO_DX77T, "memory", 8));  // no memory mode for FSK
  ch->attenuator = 1;
  // Only the receive mode changes and the write now succeeds, although the transmit mode is still
  // FSK: the receive half decides. The single record read next also shows that the refused write
  // sent nothing.
  ch->rxMode = MODE_RTTY;
  EXPECT_TRUE(SmallText_Send(RADIO_DX77T, "memory", 8));
  EXPECT_EQ(TakeText(), "S0081000014100000000\r");
  ChannelRecord* lsb = MakeChannel(9, 3500000, MODE_LSB, 3500000, MODE_LSB);
  EXPECT_TRUE(SmallText_SendDx77Channel(*lsb));
  EXPECT_EQ(TakeText(), "AL1A1\r | AL0A03500000\r | AL0B03500000\r | AL2G0\r");
  EXPECT_TRUE(SmallText_SendDx77Channel(*lsb));
  EXPECT_EQ(TakeText(), "AL1A1\r | AL0A03500000\r | AL0B03500000\r");
  lsb->rxFrequency = 100000000;
  EXPECT_FALSE(SmallText_SendDx77Channel(*lsb));
  EXPECT_EQ(TakeText(), "");
}

// Replies release the command in flight, except the DX-77T's, which reach
// no driver and leave the queue to its pacing.
TEST_F(SmallTextTest, Replies) {
  struct Case {
    int type;
    int waiting;
  } cases[] = {{RADIO_WJ8711, 1}, {RADIO_DRAKER8, 1}, {RADIO_EK2000, 1}, {RADIO_EK890, 1},
               {RADIO_HF2050, 1}, {RADIO_ADAT, 1},    {RADIO_XK2100, 1}, {RADIO_DX77T, 2}};
  for (const Case& c : cases) {
    UseType(c.type);
    // Two commands make the count 2, since the one in flight is counted until its answer arrives;
    // a reply that reaches the driver brings it to 1.
    Radio_SendCommand("A\r", 2);
    Radio_SendCommand("B\r", 2);
    const uint8_t reply[] = {'O', 'K', '\r'};
    Radio_OnReply(reply, 3);
    EXPECT_EQ(Radio_CatQueue().Waiting(), c.waiting) << c.type;
    TakeFrames();
  }
}

}  // namespace
