// Unit-address family: STX, unit address, text, CR. Every expected command
// is written out by hand from the radios' command formats.
#include "radio/drivers/unit_address.h"

#include "family_fixture.h"

namespace {

class UnitAddressTest : public FamilyTest {};

// Values are held to 10,000..30,000,000 and padded to eight digits, so 5 becomes 00010000 and
// 45,000,000 becomes 30000000. The case -1 ends at the upper limit, not the lower, as a very large
// unsigned number would.
TEST_F(UnitAddressTest, FrequencyFieldIsHeldToTheTuningRange) {
  struct Case {
    int hz;
    const char* digits;
  } cases[] = {
      {10000, "00010000"},    {29999999, "29999999"}, {5, "00010000"},       {45000000, "30000000"},
      {7102000, "07102000"},  {99999, "00099999"},    {100000, "00100000"},  {999999, "00999999"},
      {1000000, "01000000"},  {10000000, "10000000"}, {30000000, "30000000"}, {-1, "30000000"},
  };
  // The same field is checked behind four prefixes. In the literals STX stands apart from the
  // address because a \x escape takes in all hex digits that follow it; "\x02001F" in one piece
  // would not be STX and text.
  for (const Case& c : cases) {
    EXPECT_EQ(Run(RADIO_LCR2000, RadioOp::SetFrequency, c.hz), std::string("\x02" "001F") + c.digits + "\r") << c.hz;
    EXPECT_EQ(Run(RADIO_R2411U, RadioOp::SetFrequency, c.hz), std::string("\x02" "1F") + c.digits + "\r") << c.hz;
    EXPECT_EQ(Run(RADIO_T4150, RadioOp::SetTxFrequency, c.hz), std::string("\x02" "100F") + c.digits + "\r");
    EXPECT_EQ(Run(RADIO_T4150, RadioOp::SetPaFrequency, c.hz), std::string("\x02" "123PAF") + c.digits + "\r");
  }
}

// The address length differs by model: 001, 01 or 1. The three R3030 types share address 01 and
// are told apart by the number of STX characters before it, one to three.
TEST_F(UnitAddressTest, EachModelSpeaksBehindItsOwnAddress) {
  EXPECT_EQ(Run(RADIO_R3030STX1, RadioOp::SetFrequency, 7102000), "\x02" "01F07102000\r");
  EXPECT_EQ(Run(RADIO_R3030STX2, RadioOp::SetFrequency, 7102000), "\x02\x02" "01F07102000\r");
  EXPECT_EQ(Run(RADIO_R3030STX3, RadioOp::SetFrequency, 7102000), "\x02\x02\x02" "01F07102000\r");
  EXPECT_EQ(Run(RADIO_R2411U, RadioOp::SetMode, MODE_USB), "\x02" "1MU\r");
  EXPECT_EQ(Run(RADIO_T4150, RadioOp::SetFrequency, 7102000), "\x02" "001F07102000\r");
  EXPECT_EQ(Run(RADIO_T4180, RadioOp::SetFrequency, 7102000), "\x02" "001F07102000\r");
  // Set-up and close of each kind.
  EXPECT_EQ(Run(RADIO_LCR2000, RadioOp::Init), "\x02" "001X1\r");
  EXPECT_EQ(Run(RADIO_LCR2000, RadioOp::Close), "\x02" "001X0\r");
  EXPECT_EQ(Run(RADIO_R3030STX2, RadioOp::Init), "\x02\x02" "01X1\r");
  EXPECT_EQ(Run(RADIO_R3030STX3, RadioOp::Close), "\x02\x02\x02" "01X0\r");
  // This model uses the same T command for set-up and close, where the others switch between X1
  // and X0.
  EXPECT_EQ(Run(RADIO_R2411U, RadioOp::Init), "\x02" "1T\r");
  EXPECT_EQ(Run(RADIO_R2411U, RadioOp::Close), "\x02" "1T\r");
  EXPECT_EQ(Run(RADIO_R3030STX1, RadioOp::SendW), "\x02" "01W3\r");
  EXPECT_EQ(Run(RADIO_R3030STX1, RadioOp::SendG000), "\x02" "01G000\r");
  // The argument 3 leaves no trace in the text: this command has a fixed form.
  EXPECT_EQ(Run(RADIO_R3030STX3, RadioOp::SendA1, 3), "\x02\x02\x02" "01A1\r");
}

// The tables part ways in two places: FSK is "FS" for the transmitter and "L" elsewhere, and mode
// 15 is "I" except on the R3030. Numbers without an entry, such as -1 and 16, fall back to "L".
TEST_F(UnitAddressTest, ModeLettersOfTheThreeTables) {
  struct Case {
    int mode;
    const char *receiver, *r3030, *transmitter;
  } cases[] = {
      {MODE_LSB, "L", "L", "L"}, {MODE_USB, "U", "U", "U"},  {MODE_CW, "C", "C", "C"},   {MODE_FM, "F", "F", "F"},
      {MODE_FMW, "F", "F", "F"}, {MODE_AM, "A", "A", "A"},   {MODE_FSK, "L", "L", "FS"}, {MODE_RTTY, "L", "L", "L"},
      {15, "I", "L", "I"},       {MODE_CWR, "L", "L", "L"},  {MODE_LSB_D, "L", "L", "L"}, {MODE_USB_D, "L", "L", "L"},
      {-1, "L", "L", "L"},       {16, "L", "L", "L"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(RADIO_LCR2000, RadioOp::SetMode, c.mode), std::string("\x02" "001M") + c.receiver + "\r") << c.mode;
    // The receiver unit of a system uses the same letters as the stand-alone receiver; its
    // transmitter unit, set by SetTxMode, has a table of its own.
    EXPECT_EQ(Run(RADIO_T4150, RadioOp::SetMode, c.mode), std::string("\x02" "001M") + c.receiver + "\r") << c.mode;
    EXPECT_EQ(Run(RADIO_R3030STX1, RadioOp::SetMode, c.mode), std::string("\x02" "01M") + c.r3030 + "\r") << c.mode;
    EXPECT_EQ(Run(RADIO_T4150, RadioOp::SetTxMode, c.mode), std::string("\x02" "100M") + c.transmitter + "\r")
        << c.mode;
  }
}

TEST_F(UnitAddressTest, ReceiverGainOfTheSystemsAndTheLcr2000Volume) {
  struct Case {
    int level;
    const char* text;
  } cases[] = {{0, "001GA-39"}, {25, "001GA-15"}, {39, "001GA-1"}, {40, "001GA+ 0"},
               {41, "001GA+ 1"}, {100, "001GA+60"}, {1, "001GA-39"}, {-5, "001GA-39"}};
  // The gain is level - 40, held at -39 from below: 25 gives -15, 100 gives +60, and 0, 1 and -5
  // all give -39. Positive values are padded with a blank to two places, so level 40 reads "+ 0",
  // while negative ones are not, so 39 reads "-1".
  for (const Case& c : cases) {
    EXPECT_EQ(Run(RADIO_T4150, RadioOp::SetGain, c.level), std::string("\x02") + c.text + "\r") << c.level;
    EXPECT_EQ(Run(RADIO_T4180, RadioOp::SetGain, c.level), std::string("\x02") + c.text + "\r") << c.level;
  }
  for (int level : {0, 25, 77, 100, 255})
    EXPECT_EQ(Run(RADIO_LCR2000, RadioOp::SetVolume, level), "\x02" "001GA-39\r") << level;
}

// A system has three units, each with its own address: receiver 001, transmitter 100 and amplifier
// 123. An operation is told apart by the unit it speaks to, so PttOn and PttOnPa differ in address
// as well as in text.
TEST_F(UnitAddressTest, SystemUnitsAndSetUp) {
  EXPECT_EQ(Run(RADIO_T4150, RadioOp::Init), "\x02" "100BS1\r | \x02" "001X1\r | \x02" "100X1\r");
  // One pause of 200 goes with each of the three set-up commands. The notes belong to the Init run
  // just above, so this check has to come before the next Run.
  EXPECT_EQ(Noted(), "pause 200; pause 200; pause 200");
  EXPECT_EQ(Run(RADIO_T4150, RadioOp::SendPWR, 1), "\x02" "123PWR1\r");
  EXPECT_EQ(Run(RADIO_T4180, RadioOp::SendPAP, 1), "\x02" "123PAP1\r");
  EXPECT_EQ(Run(RADIO_T4150, RadioOp::PttOnPa), "\x02" "123PT1\r");
  EXPECT_EQ(Run(RADIO_T4150, RadioOp::PttOn), "\x02" "100T1\r");
  EXPECT_EQ(Run(RADIO_T4150, RadioOp::PttOff), "\x02" "100T0\r");
  EXPECT_EQ(Run(RADIO_T4150, RadioOp::PttOffPa), "\x02" "123PT0\r");
  EXPECT_EQ(Run(RADIO_T4150, RadioOp::RemoteOffTx), "\x02" "100X0\r");
  EXPECT_EQ(Run(RADIO_T4150, RadioOp::RemoteOffRx), "\x02" "001X0\r");
  EXPECT_EQ(Run(RADIO_T4150, RadioOp::SendBS0), "\x02" "100BS0\r");
  // The receivers have no transmitter or amplifier units.
  EXPECT_EQ(Run(RADIO_LCR2000, RadioOp::PttOn), "");
  // An operation that a model lacks yields no text at all, not an empty command with an address.
  // The last case shows the same for a system, which has a gain but no volume.
  EXPECT_EQ(Run(RADIO_R3030STX1, RadioOp::SetTxFrequency, 7102000), "");
  EXPECT_EQ(Run(RADIO_T4150, RadioOp::SetVolume, 50), "");
}

// Keying through the dispatchers: the amplifier is keyed before the
// transmitter and released after it; a changed transmit frequency retunes
// the transmitter unit first.
TEST_F(UnitAddressTest, KeyingOrderAndSplitThroughTheDispatchers) {
  Cfg()->pttUseCat = 1;
  UseType(RADIO_T4150);
  // Receive and transmit differ in both frequency and mode, so the first keying has something to
  // retune.
  ChannelRecord* ch = MakeChannel(5, 7100000, MODE_USB, 7150000, MODE_FSK);
  // Tuning reaches the receiver unit alone. The transmit side stays untouched until the station
  // keys.
  Radio_TuneChannel(ch);
  EXPECT_EQ(TakeText(), "\x02" "001F07100000\r | \x02" "001MU\r");
  Radio_PttOn();
  // Frequency and mode go out ahead of both keying commands, so the transmitter is not moved while
  // it is on the air.
  EXPECT_EQ(TakeText(), "\x02" "100F07150000\r | \x02" "100MFS\r | \x02" "123PT1\r | \x02" "100T1\r");
  Radio_PttOff();
  EXPECT_EQ(TakeText(), "\x02" "100T0\r | \x02" "123PT0\r");
  // Unchanged transmit frequency: keying alone.
  Radio_PttOn();
  EXPECT_EQ(TakeText(), "\x02" "123PT1\r | \x02" "100T1\r");
  Radio_PttOff();
  TakeText();
  // The radio panel tunes the amplifier to the transmit frequency and the
  // transmitter unit to the receive one.
  ChannelRecord panel{};
  // The four values differ from one another, so the text shows which field reached which unit. The
  // receive mode FSK appears twice, as "L" for the receiver and as "FS" for the transmitter.
  panel.rxFrequency = 14100000;
  panel.rxMode = MODE_FSK;
  panel.txFrequency = 14105000;
  panel.txMode = MODE_USB;
  Radio_SetFrequencyAndMode(&panel);
  EXPECT_EQ(TakeText(), "\x02" "001F14100000\r | \x02" "001ML\r | \x02" "123PAF14105000\r | \x02" "100F14100000\r | "
                        "\x02" "100MFS\r");
}

// The configured levels pass through the gain rule: 0 becomes -39 and 100 becomes +60. Closing
// first restores the gain, while the receiver still accepts remote commands, and then switches off
// transmitter, receiver and BS in that order.
TEST_F(UnitAddressTest, MuteAndCloseOfTheSystems) {
  Cfg()->muteUseCat = 1;
  Cfg()->mutedAudioLevel = 0;
  Cfg()->unmutedAudioLevel = 100;
  UseType(RADIO_T4180);
  Radio_MuteReceiver();
  EXPECT_EQ(TakeText(), "\x02" "001GA-39\r");
  Radio_Close();
  EXPECT_EQ(TakeText(), "\x02" "001GA+60\r | \x02" "100X0\r | \x02" "001X0\r | \x02" "100BS0\r");
}

TEST_F(UnitAddressTest, EveryReplyReleasesTheCommandInFlight) {
  for (int type : {RADIO_LCR2000, RADIO_R3030STX1, RADIO_R3030STX2, RADIO_R3030STX3, RADIO_R2411U, RADIO_T4150,
                   RADIO_T4180}) {
    UseType(type);
    // The length is 7: STX, five characters and CR. The first command goes out at once but is
    // counted until it is answered, hence two waiting before the reply and one after it.
    Radio_SendCommand("\x02" "001X1\r", 7);
    Radio_SendCommand("\x02" "001X0\r", 7);
    EXPECT_EQ(Radio_CatQueue().Waiting(), 2);
    const uint8_t reply[] = {'O', 'K', '\r'};
    Radio_OnReply(reply, 3);
    EXPECT_EQ(Radio_CatQueue().Waiting(), 1) << type;
    // Empties the queue so that the remaining command is not counted against the next type.
    TakeText();
  }
}

// Bandwidths are rounded up to the next step the unit knows. On the receiver 2,650 Hz is 265 tens
// and becomes 270, and 3,501 Hz passes the 350 step and becomes 400. The transmitter works in
// whole Hz, so 620 becomes 650, and 20,000 is held to its top step of 16000.
TEST_F(UnitAddressTest, Library) {
  struct Case {
    int type;
    const char* name;
    double value;
    const char* text;
  } cases[] = {
      // Receiver bandwidth in tens of Hz of the next step.
      {RADIO_LCR2000, "W", 2650, "\x02" "001W270\r"},
      {RADIO_LCR2000, "W", 50, "\x02" "001W10\r"},
      {RADIO_LCR2000, "W", 900, "\x02" "001W90\r"},
      {RADIO_LCR2000, "W", 990, "\x02" "001W100\r"},
      {RADIO_LCR2000, "W", 3500, "\x02" "001W350\r"},
      {RADIO_LCR2000, "W", 3501, "\x02" "001W400\r"},
      {RADIO_LCR2000, "W", 11000, "\x02" "001W1200\r"},
      {RADIO_LCR2000, "W", 14001, "\x02" "001W1600\r"},
      {RADIO_T4150, "W", 2650, "\x02" "001W270\r"},
      // R3030 bandwidth codes, each range against the bandwidth itself.
      {RADIO_R3030STX1, "W", 500, "\x02" "01W0\r"},
      {RADIO_R3030STX1, "W", 501, "\x02" "01W1\r"},
      {RADIO_R3030STX1, "W", 2000, "\x02" "01W2\r"},
      {RADIO_R3030STX1, "W", 2700, "\x02" "01W3\r"},
      {RADIO_R3030STX1, "W", 3200, "\x02" "01W4\r"},
      {RADIO_R3030STX1, "W", 7999, "\x02" "01W5\r"},
      {RADIO_R3030STX1, "W", 8000, "\x02" "01W6\r"},
      {RADIO_R2411U, "W", 2700, "\x02" "1W3\r | \x02" "1AS\r"},
      {RADIO_LCR2000, "G040", 0, "\x02" "001G040\r"},
      {RADIO_R3030STX2, "G000", 0, "\x02\x02" "01G000\r"},
      {RADIO_LCR2000, "A1 Y", 0, "\x02" "001A1 Y400 AT030\r"},
      {RADIO_LCR2000, "A1 Y", 3, "\x02" "001A1 Y030 AT030\r"},
      {RADIO_LCR2000, "A1 Y", 7, "\x02" "001A1 Y200 AT030\r"},
      {RADIO_R3030STX1, "A1 Y", 0, ""},
      {RADIO_LCR2000, "GA", 25, "\x02" "001GA-15\r"},
      {RADIO_R3030STX1, "A1", 9, "\x02" "01A1\r"},
      {RADIO_R2411U, "A", 0, "\x02" "1AO\r"},
      {RADIO_R2411U, "A", 3, "\x02" "1AS\r"},
      {RADIO_R2411U, "A", 4, "\x02" "1AM\r"},
      // Transmitter bandwidth in Hz of the next step.
      {RADIO_T4150, "100W", 90, "\x02" "100W100\r"},
      {RADIO_T4150, "100W", 620, "\x02" "100W650\r"},
      {RADIO_T4150, "100W", 701, "\x02" "100W800\r"},
      {RADIO_T4150, "100W", 3600, "\x02" "100W4000\r"},
      {RADIO_T4150, "100W", 20000, "\x02" "100W16000\r"},
      {RADIO_T4150, "100VOX0", 0, "\x02" "100VOX0\r"},
      {RADIO_T4180, "100IS1", 0, "\x02" "100IS1\r"},
      {RADIO_T4150, "123PAP", 2, "\x02" "123PAP2\r"},
      {RADIO_T4150, "123ATNP", 3.5, "\x02" "123ATNP3.50\r"},
      {RADIO_T4150, "remote off", 0, "\x02" "001X0\r | \x02" "100X0\r | \x02" "100BS0\r"},
      {RADIO_LCR2000, "100W", 1000, ""},
      {RADIO_IC706, "W", 2700, ""},
  };
  // The name picks the unit as well as the command: plain names go to the receiver, names
  // beginning with 100 or 123 to the transmitter or amplifier. A command the model lacks, or a
  // type outside the family, must send nothing.
  for (const Case& c : cases) {
    UseType(c.type);
    UnitAddress_Send(c.type, c.name, c.value);
    EXPECT_EQ(TakeText(), c.text) << c.type << " " << c.name << " " << c.value;
  }
}

}  // namespace
