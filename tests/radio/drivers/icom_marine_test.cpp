// Icom marine sentences and the SEA235 channel sentence, byte for byte.
// Expected texts are written out by hand; the checksums are the XOR of the
// characters between "$" and "*", worked out separately (the IC-M710's
// published "*59", "*17", "*18" and "*1E" come out as such).
#include "radio/drivers/icom_marine.h"

#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"

namespace {

// Each test selects a radio type, has the driver build its sentences and reads them back with
// TakeText, which joins waiting sentences with " | ". A read also empties what was waiting, so the
// next expectation holds only the sentences sent since.
class IcomMarineTest : public DriverTest {
 protected:
  // Called again for every driver command, because several sentences may wait together before they
  // are read and each needs the slot that is next at that moment.
  uint8_t* S() { return Radio_NextCommandSlot(); }
};

// The exact comparison also fixes the length: 20 characters up to the comma after REMOTE, 2 for
// ON, 3 for "*59" and 2 for CR LF make 27.
TEST_F(IcomMarineTest, RemoteOnIsTwentySevenBytesWithItsChecksum) {
  UseType(RADIO_ICM710);
  IcomMarine_RemoteOn(S());
  EXPECT_EQ(TakeText(), "$PICOA,90,01,REMOTE,ON*59\r\n");
  IcomMarine_RemoteOff(S());
  EXPECT_EQ(TakeText(), "$PICOA,90,01,REMOTE,OFF*17\r\n");
}

// The id digit goes into the sentence and into its checksum.
TEST_F(IcomMarineTest, EveryModelSendsItsIdDigit) {
  // Only the id digit differs between the rows, so each checksum follows from the IC-M710's by
  // XOR. Id 2 changes '1' to '2', a difference of 3, and 59 becomes 5A; id 8 differs by 9 and
  // gives 50.
  const struct {
    int type;
    const char* text;
  } cases[] = {
      {RADIO_ICM700PRO, "$PICOA,90,02,REMOTE,ON*5A\r\n"}, {RADIO_ICM710, "$PICOA,90,01,REMOTE,ON*59\r\n"},
      {RADIO_ICM710RT, "$PICOA,90,03,REMOTE,ON*5B\r\n"},  {RADIO_ICM801E, "$PICOA,90,07,REMOTE,ON*5F\r\n"},
      {RADIO_ICM802, "$PICOA,90,08,REMOTE,ON*50\r\n"},    {RADIO_ICF7000, "$PICOA,90,09,REMOTE,ON*51\r\n"},
  };
  for (const auto& c : cases) {
    UseType(c.type);
    IcomMarine_RemoteOn(S());
    EXPECT_EQ(TakeText(), c.text) << c.type;
  }
  UseType(RADIO_ICM801E);
  IcomMarine_RemoteOff(S());
  // The same rule for OFF: id 7 differs from id 1 by 6, so 17 becomes 11.
  EXPECT_EQ(TakeText(), "$PICOA,90,07,REMOTE,OFF*11\r\n");
}

// The field is megahertz in three digits, a point, then the remaining hertz in six, both
// zero-padded: 2182000 gives 002.182000. These sentences carry no checksum.
TEST_F(IcomMarineTest, FrequencyFields) {
  UseType(RADIO_ICM710);
  IcomMarine_SetFrequency(S(), 14205000);
  EXPECT_EQ(TakeText(), "$PICOA,90,01,RXF,014.205000\r\n");
  IcomMarine_SetTxFrequency(S(), 2182000);
  // The largest value three megahertz digits can hold, followed by zero, which is still sent as a
  // frequency.
  IcomMarine_SetFrequency(S(), 999999999);
  IcomMarine_SetFrequency(S(), 0);
  EXPECT_EQ(TakeText(), "$PICOA,90,01,TXF,002.182000\r\n | $PICOA,90,01,RXF,999.999999\r\n | "
                        "$PICOA,90,01,RXF,000.000000\r\n");
}

TEST_F(IcomMarineTest, AFrequencyFromOneGigahertzIsNotSent) {
  UseType(RADIO_ICM802);
  Db_SetTraceCommands(1);
  IcomMarine_SetFrequency(S(), 1000000000);
  // Above the signed 32-bit maximum of 2147483647, so this also shows that the value stays
  // unsigned through the range check and into the console text.
  IcomMarine_SetTxFrequency(S(), 4000000000u);
  EXPECT_EQ(TakeText(), "");
  const std::string text = Display_GetEventText();
  EXPECT_NE(text.find("[Icom marine RXF frequency 1000000000 Hz does not fit the radio's field: not sent]"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[Icom marine TXF frequency 4000000000 Hz"), std::string::npos) << text;
}

// Codes without a mode name of their own fall back to LSB, including the negative and the far too
// large one, so a MODE sentence goes out for every row.
TEST_F(IcomMarineTest, ModesOnlyCodeOneIsUsb) {
  UseType(RADIO_ICM710);
  const struct {
    int mode;
    const char* text;
  } cases[] = {
      {0, "LSB"}, {1, "USB"}, {2, "A1A"}, {3, "LSB"}, {5, "H3E"}, {6, "FSK"}, {7, "LSB"}, {21, "LSB"}, {22, "LSB"},
      {-1, "LSB"}, {99, "LSB"},
  };
  for (const auto& c : cases) {
    IcomMarine_SetMode(S(), c.mode);
    EXPECT_EQ(TakeText(), std::string("$PICOA,90,01,MODE,") + c.text + "\r\n") << c.mode;
  }
}

TEST_F(IcomMarineTest, KeyingSpeakerAndLevel) {
  UseType(RADIO_ICM710);
  IcomMarine_PttOn(S());
  IcomMarine_PttOff(S());
  IcomMarine_Mute(S());
  IcomMarine_Unmute(S());
  EXPECT_EQ(TakeText(), "$PICOA,90,01,TRX,TX\r\n | $PICOA,90,01,TRX,RX\r\n | $PICOA,90,01,SP,OFF\r\n | "
                        "$PICOA,90,01,SP,ON\r\n");
  // Levels are padded to three digits, so 7 is sent as 007.
  IcomMarine_SetVolume(S(), 255);
  IcomMarine_SetVolume(S(), 7);
  IcomMarine_SetVolume(S(), 0);
  // Outside the radio's 0..255 the level is held at its end.
  IcomMarine_SetVolume(S(), 300);
  IcomMarine_SetVolume(S(), -4);
  EXPECT_EQ(TakeText(), "$PICOA,90,01,AFG,255\r\n | $PICOA,90,01,AFG,007\r\n | $PICOA,90,01,AFG,000\r\n | "
                        "$PICOA,90,01,AFG,255\r\n | $PICOA,90,01,AFG,000\r\n");
}

TEST_F(IcomMarineTest, SpeakerOnIsTwentyBytes) {
  UseType(RADIO_ICM710);
  IcomMarine_Unmute(S());
  EXPECT_EQ(TakeText().size(), 20u);
}

// Only some commands carry a checksum: both AGC sentences and SQLC,OFF do, while SQLC,ON and the
// rest end without one.
TEST_F(IcomMarineTest, LibraryCommands) {
  UseType(RADIO_ICM710);
  IcomMarine_SendLibrary(S(), IcomMarineCommand::AgcOn);
  IcomMarine_SendLibrary(S(), IcomMarineCommand::AgcOff);
  IcomMarine_SendLibrary(S(), IcomMarineCommand::SqlcOff);
  IcomMarine_SendLibrary(S(), IcomMarineCommand::SqlcOn);
  IcomMarine_SendLibrary(S(), IcomMarineCommand::TunerTune);
  IcomMarine_SendLibrary(S(), IcomMarineCommand::TxPower0);
  IcomMarine_SendLibrary(S(), IcomMarineCommand::All);
  // AGC,OFF's checksum is 56: the fixed "18" some radios were given belongs
  // to AGC,ON.
  EXPECT_EQ(TakeText(), "$PICOA,90,01,AGC,ON*18\r\n | $PICOA,90,01,AGC,OFF*56\r\n | $PICOA,90,01,SQLC,OFF*1E\r\n | "
                        "$PICOA,90,01,SQLC,ON\r\n | $PICOA,90,01,TUNER,TUNE\r\n | $PICOA,90,01,TXP,0\r\n | "
                        "$PICOA,90,01,ALL\r\n");
  UseType(RADIO_ICF7000);
  // Id 9 differs from id 1 by 8, so the checksum 56 becomes 5E; a fixed text for all models would
  // fail here.
  IcomMarine_SendLibrary(S(), IcomMarineCommand::AgcOff);
  EXPECT_EQ(TakeText(), "$PICOA,90,09,AGC,OFF*5E\r\n");
}

class Sea235Test : public DriverTest {
 protected:
  // One mode serves both directions, and fields not set here are zero. The record is returned by
  // value, so a test keeps it in a local whose address it can pass on.
  ChannelRecord Channel(int rx, int tx, int rxMode) {
    ChannelRecord r{};
    r.rxFrequency = rx;
    r.txFrequency = tx;
    r.rxMode = rxMode;
    r.txMode = rxMode;
    return r;
  }
};

// These sentences end in CR alone. With equal receive and transmit frequencies the digits cancel
// in the XOR, so 1F and 06 differ only by 'U' against 'L' (hex 19).
TEST_F(Sea235Test, ChannelSentences) {
  UseType(RADIO_SEA235);
  ChannelRecord a = Channel(8123400, 8123400, MODE_USB);
  SEA235_SetChannel(&a);
  const std::string first = TakeText();
  EXPECT_EQ(first, "$PSEAS,15,,8123400,8123400,,R,H,U*1F\r");
  EXPECT_EQ(first.size(), 37u);
  ChannelRecord b = Channel(14205000, 14205000, MODE_LSB);
  SEA235_SetChannel(&b);
  const std::string second = TakeText();
  EXPECT_EQ(second, "$PSEAS,15,,14205000,14205000,,R,H,L*06\r");
  EXPECT_EQ(second.size(), 39u);
  // Each field has the width of its own frequency; USB-D is not "U".
  ChannelRecord c = Channel(8123400, 12000000, MODE_USB_D);
  // Unequal frequencies no longer cancel: their digits XOR to 3F, which turns the 06 of the LSB
  // sentence into 39.
  SEA235_SetChannel(&c);
  EXPECT_EQ(TakeText(), "$PSEAS,15,,8123400,12000000,,R,H,L*39\r");
}

TEST_F(Sea235Test, OutOfRangeFrequenciesSendNothing) {
  UseType(RADIO_SEA235);
  Db_SetTraceCommands(1);
  // One hertz below 1 MHz. The next two records each put a nine-digit value in one direction and a
  // valid one in the other, so either field alone must stop the whole sentence.
  ChannelRecord low = Channel(999999, 999999, MODE_USB);
  ChannelRecord high = Channel(100000000, 8000000, MODE_USB);
  ChannelRecord highTx = Channel(8000000, 100000000, MODE_USB);
  SEA235_SetChannel(&low);
  SEA235_SetChannel(&high);
  SEA235_SetChannel(&highTx);
  // A null channel is accepted and sends nothing.
  SEA235_SetChannel(nullptr);
  EXPECT_EQ(TakeText(), "");
  const std::string text = Display_GetEventText();
  EXPECT_NE(text.find("[SEA235 receive frequency 100000000 Hz does not fit the radio's field: not sent]"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[SEA235 transmit frequency 100000000 Hz"), std::string::npos) << text;
}

// Through the dispatcher: the close puts the speaker back and leaves remote
// control, 200 ms after each.
TEST_F(IcomMarineTest, CloseRestoresTheSpeakerAndLeavesRemoteControl) {
  UseType(RADIO_ICM710);
  Observe();  // pauses noted, not slept
  // With level muting and both CAT options off, the close still sends the speaker and remote
  // sentences.
  Cfg()->muteByLevel = 0;
  Cfg()->pttUseCat = 0;
  Cfg()->muteUseCat = 0;
  Radio_Close();
  EXPECT_EQ(TakeText(), "$PICOA,90,01,SP,ON\r\n | $PICOA,90,01,REMOTE,OFF*17\r\n");
  // The log fixes the order as well: the speaker is restored while the radio is still under remote
  // control, and a pause follows each command.
  EXPECT_EQ(Log(), "IcomMarine_Unmute(slot); pause 200; IcomMarine_RemoteOff(slot); pause 200");
}

TEST_F(IcomMarineTest, RtSendsTheTransmitModeWhenItChanges) {
  UseType(RADIO_ICM710RT);
  // Both frequencies are equal but the modes differ, so the two MODE sentences can be told apart
  // and each must follow its own frequency.
  ChannelRecord* ch = MakeChannel(3, 8291000, MODE_USB, 8291000, MODE_LSB);
  Radio_TuneChannel(ch);
  EXPECT_EQ(TakeText(), "$PICOA,90,03,RXF,008.291000\r\n | $PICOA,90,03,MODE,USB\r\n | "
                        "$PICOA,90,03,TXF,008.291000\r\n | $PICOA,90,03,MODE,LSB\r\n");
  // The same channel again: neither mode.
  Radio_TuneChannel(ch);
  // USB is left out although the last MODE sentence sent was LSB, so the receive mode is not
  // judged by the last one sent. The frequencies are repeated even when unchanged.
  EXPECT_EQ(TakeText(), "$PICOA,90,03,RXF,008.291000\r\n | $PICOA,90,03,TXF,008.291000\r\n");
}

}  // namespace
