// RF family: unit frames with their header check and CRC (the CRC bytes are
// those of Python's binascii.crc_hqx(data, 0) over opcode and value), the
// RF5022 CR texts and the RF350ALK LF texts with the keep-alive byte.
#include "radio/drivers/rf.h"

#include "family_fixture.h"

namespace {

class RfTest : public FamilyTest {
 protected:
  // Calls the operation straight from the model row's table, past the dispatchers, with value as
  // its first argument, and returns what was queued as hex frames joined by " | ". UseType comes
  // first so that the selected radio and the row called agree.
  std::string Frames(int type, RadioOp op, int value = 0) {
    UseType(type);
    const RadioModel& row = Radio_Model(type);
    OpCall c;
    c.model = &row;
    c.arg[0].value = value;
    OpFn fn = row.ops->op[static_cast<int>(op)];
    // A null slot gives this text instead of "", so a test that expects "" also proves that the
    // row has the operation and that it chose to send nothing.
    if (!fn) return "(no such operation)";
    fn(c);
    return TakeFrames();
  }
};

TEST_F(RfTest, UnitFrequencyFrames) {
  // 7,102,050 Hz: digits 0 7 | 1 0 | 2 0 | 5 0 to unit 1, header check 01^01^02.
  EXPECT_EQ(Frames(RADIO_RF590, RadioOp::SetFrequency, 7102050),
            "FF F5 01 01 02 02 C1 07 55 82 | FF F5 01 01 02 02 C3 10 51 36 | "
            "FF F5 01 01 02 02 C5 20 CD C3 | FF F5 01 01 02 02 C7 50 D5 36");
  // Eight digits of Hz travel as four pairs, highest first, under C1, C3, C5 and C7: 99,999,990 Hz
  // gives 99, 99, 99 and 90.
  EXPECT_EQ(Frames(RADIO_RF1310, RadioOp::SetFrequency, 99999990),
            "FF F5 01 01 02 02 C1 99 37 F5 | FF F5 01 01 02 02 C3 99 51 97 | "
            "FF F5 01 01 02 02 C5 99 FB 31 | FF F5 01 01 02 02 C7 90 0C 7A");
  // The RF-1310's transmit frequency goes to the receiver unit too.
  EXPECT_EQ(Frames(RADIO_RF1310, RadioOp::SetTxFrequency, 7150000),
            "FF F5 01 01 02 02 C1 07 55 82 | FF F5 01 01 02 02 C3 15 01 93 | "
            "FF F5 01 01 02 02 C5 00 E9 A1 | FF F5 01 01 02 02 C7 00 8F C3");
  // The RF590 fills this slot, yet sends nothing for the same 7,150,000 Hz that gives the RF1310
  // four frames.
  EXPECT_EQ(Frames(RADIO_RF590, RadioOp::SetTxFrequency, 7150000), "");
  // From 100 MHz the top digit has no room: nothing is sent.
  EXPECT_EQ(Frames(RADIO_RF590, RadioOp::SetFrequency, 100000000), "");
  // A negative value is refused whole, like one that is too large: no part of the four-frame group
  // goes out.
  EXPECT_EQ(Frames(RADIO_RF1310, RadioOp::SetTxFrequency, -5), "");
}

TEST_F(RfTest, UnitModeKeyAndMuteFrames) {
  // Value 04 serves LSB and is also the fallback: RTTY, USB_D and -1 end there, with the same CRC
  // because opcode and value are the same. FM and FMW share 08, while the bare number 15 has its
  // own 05.
  struct Case {
    int mode;
    const char* frame;
  } cases[] = {
      {MODE_LSB, "FF F5 01 01 02 02 C9 04 EC 48"}, {MODE_USB, "FF F5 01 01 02 02 C9 03 9C AF"},
      {MODE_CW, "FF F5 01 01 02 02 C9 00 AC CC"},  {MODE_FM, "FF F5 01 01 02 02 C9 08 2D C4"},
      {MODE_FMW, "FF F5 01 01 02 02 C9 08 2D C4"}, {MODE_AM, "FF F5 01 01 02 02 C9 02 8C 8E"},
      {MODE_RTTY, "FF F5 01 01 02 02 C9 04 EC 48"}, {15, "FF F5 01 01 02 02 C9 05 FC 69"},
      {MODE_USB_D, "FF F5 01 01 02 02 C9 04 EC 48"}, {-1, "FF F5 01 01 02 02 C9 04 EC 48"},
  };
  for (const Case& c : cases) EXPECT_EQ(Frames(RADIO_RF590, RadioOp::SetMode, c.mode), c.frame) << c.mode;
  // To the transmitter, unit 18: header check 01^12^02 = 11.
  EXPECT_EQ(Frames(RADIO_RF1310, RadioOp::SetTxMode, MODE_USB), "FF F5 01 12 02 11 C9 03 9C AF");
  // Keying uses two opcodes, D4 and D6, both with value 00, and goes to unit 18. Muting uses the
  // single opcode A9 with 11 or 00 and goes to unit 1.
  EXPECT_EQ(Frames(RADIO_RF1310, RadioOp::PttOn), "FF F5 01 12 02 11 D4 00 D9 E3");
  EXPECT_EQ(Frames(RADIO_RF1310, RadioOp::PttOff), "FF F5 01 12 02 11 D6 00 BF 81");
  EXPECT_EQ(Frames(RADIO_RF1310, RadioOp::Mute), "FF F5 01 01 02 02 A9 11 A5 F6");
  EXPECT_EQ(Frames(RADIO_RF1310, RadioOp::Unmute), "FF F5 01 01 02 02 A9 00 A7 E6");
  // The receiver alone keys and mutes by lines.
  EXPECT_EQ(Frames(RADIO_RF590, RadioOp::PttOn), "");
  EXPECT_EQ(Frames(RADIO_RF590, RadioOp::Mute), "");
  // The calls above left the RF590 selected, so the RF1310 is selected again before Rf_Send is
  // called directly. The name carries the end of the frame: "CB02" becomes opcode CB with value
  // 02.
  UseType(RADIO_RF1310);
  EXPECT_TRUE(Rf_Send(RADIO_RF1310, "CB02"));
  EXPECT_TRUE(Rf_Send(RADIO_RF1310, "CB04"));
  EXPECT_EQ(TakeFrames(), "FF F5 01 12 02 11 CB 02 EA EC | FF F5 01 12 02 11 CB 04 8A 2A");
  // The type passed in decides which names are known: the RF590 refuses one that the RF1310 has
  // just taken.
  EXPECT_FALSE(Rf_Send(RADIO_RF590, "CB02"));
}

TEST_F(RfTest, Rf5022Texts) {
  // The field is seven digits in steps of 10 Hz, padded with zeros: 1,000,000 Hz gives 0100000.
  // What is below 10 Hz is cut, not rounded, so 7,102,055 Hz gives 0710205. 100,000,000 Hz would
  // need an eighth digit and is not sent.
  EXPECT_EQ(Run(RADIO_RF5022, RadioOp::SetFrequency, 10000000), "RXF 1000000\r");
  EXPECT_EQ(Run(RADIO_RF5022, RadioOp::SetFrequency, 1000000), "RXF 0100000\r");
  EXPECT_EQ(Run(RADIO_RF5022, RadioOp::SetTxFrequency, 7102055), "TXF 0710205\r");
  EXPECT_EQ(Run(RADIO_RF5022, RadioOp::SetFrequency, 100000000), "");
  struct Case {
    int mode;
    const char* text;
  } cases[] = {{MODE_LSB, "MODE LS\r"}, {MODE_USB, "MODE US\r"}, {MODE_CW, "MODE CW\r"},
               {MODE_AM, "MODE AM\r"},  {MODE_RTTY, "MODE LS\r"}, {MODE_FM, "MODE LS\r"}};
  for (const Case& c : cases) EXPECT_EQ(Run(RADIO_RF5022, RadioOp::SetMode, c.mode), c.text) << c.mode;
  EXPECT_EQ(Run(RADIO_RF5022, RadioOp::Init, 2), "AG ME\r");
  EXPECT_EQ(Run(RADIO_RF5022, RadioOp::PttOn), "K On\r");
  EXPECT_EQ(Run(RADIO_RF5022, RadioOp::PttOff), "K Off\r");
}

TEST_F(RfTest, Rf5022Library) {
  // FR fills ten characters in both rows: at 7 MHz the leading zero stands before the space, at 14
  // MHz seven digits follow it. AG and ANTENNA turn the number into a two-letter word, SQ pads it
  // to two digits, and full texts such as "SQ On" go out as named.
  struct Case {
    const char* name;
    int value;
    const char* text;
  } cases[] = {
      {"FR", 7102050, "FR0 710205\r"}, {"FR", 14100000, "FR 1410000\r"}, {"AG", 0, "AG DA\r"},
      {"AG", 4, "AG OF\r"},            {"ANTENNA", 2, "ANTENNA TU\r"},   {"SQ On", 0, "SQ On\r"},
      {"MUTE=OFF", 0, "MUTE=OFF\r"},   {"SQ", 5, "SQ 05\r"},             {"SQ", 12, "SQ 12\r"},
  };
  UseType(RADIO_RF5022);
  for (const Case& c : cases) {
    EXPECT_TRUE(Rf_Send(RADIO_RF5022, c.name, c.value)) << c.name;
    EXPECT_EQ(TakeText(), c.text) << c.name << " " << c.value;
  }
  // AG takes 4 but not 5. A refusal must show both as a false result and as an empty queue, which
  // is read once after the three calls.
  EXPECT_FALSE(Rf_Send(RADIO_RF5022, "AG", 5));
  EXPECT_FALSE(Rf_Send(RADIO_RF5022, "ANTENNA", 0));
  EXPECT_FALSE(Rf_Send(RADIO_RF5022, "FR", 100000000));
  EXPECT_EQ(TakeText(), "");
}

TEST_F(RfTest, Rf350AlkTexts) {
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::SetFrequency, 7102050), "F0710205\n");
  // 5,000 Hz is raised to 10,000 Hz, sent as 0001000 in steps of 10 Hz; 10,010 Hz is above that
  // floor and goes out as it is.
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::SetFrequency, 5000), "F0001000\n");
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::SetFrequency, 10010), "F0001001\n");
  EXPECT_EQ(Run(RADIO_RF350ALK_TNC, RadioOp::SetFrequency, 29999990), "F2999999\n");
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::SetFrequency, 100000000), "");
  struct Case {
    int mode;
    const char* text;
  } cases[] = {{MODE_USB, "M1\n"}, {MODE_CW, "M4\n"}, {MODE_AM, "M3\n"},
               {15, "M6\n"},       {MODE_LSB, "M2\n"}, {MODE_RTTY, "M2\n"}, {MODE_FM, "M2\n"}};
  for (const Case& c : cases) EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::SetMode, c.mode), c.text) << c.mode;
  // Memory 0 is sent as 01, the same as memory 1. The field has two digits, so 100 is not sent.
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::SelectMemory, 0), "C01\n");
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::SelectMemory, 1), "C01\n");
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::SelectMemory, 12), "C12\n");
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::SelectMemory, 100), "");
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::Mute), "(0\n");
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::Unmute), "(1\n");
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::SendComma0), ",0\n");
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::SendComma1), ",1\n");
  EXPECT_EQ(Run(RADIO_RF350ALK_TNC, RadioOp::ScanStop), "'1\n");
  EXPECT_EQ(Run(RADIO_RF350ALK_TNC, RadioOp::RemoteOff), "'0\n");
  EXPECT_EQ(Run(RADIO_RF350ALK_TNC, RadioOp::PttOnVoice), "\"1\n");
  EXPECT_EQ(Run(RADIO_RF350ALK_TNC, RadioOp::PttOffVoice), "\"0\n");
}

// Keying and the keep-alive: the command, then one byte without a
// terminator, and the keep-alive timer (1029) started for 3 s.
TEST_F(RfTest, Rf350AlkKeepAlive) {
  Noted();
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::Init), "?\n | U");
  EXPECT_NE(Noted().find("Timer_Start(1029,3000)"), std::string::npos);
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::PttOn), "K\n | K");
  EXPECT_NE(Noted().find("Timer_Start(1029,3000)"), std::string::npos);
  EXPECT_EQ(Run(RADIO_RF350ALK, RadioOp::PttOff), "U\n | U");
  // The polls send the keep-alive byte alone, with no command before it.
  EXPECT_EQ(Run(RADIO_RF350ALK_TNC, RadioOp::PollKeyed), "K");
  EXPECT_EQ(Run(RADIO_RF350ALK_TNC, RadioOp::PollUnkeyed), "U");
  EXPECT_NE(Noted().find("Timer_Start(1029,3000)"), std::string::npos);
}

TEST_F(RfTest, Rf350AlkLibrary) {
  // A sends one more than its value and stops at 4, so 3 and 9 both give A4. D turns 0 and -1 into
  // 6, and H turns 7 into 1: such values are replaced here, not refused as with the RF5022's AG.
  struct Case {
    const char* name;
    int value;
    const char* text;
  } cases[] = {
      {"A", 0, "A1\n"}, {"A", 3, "A4\n"}, {"A", 9, "A4\n"}, {"D", 0, "D6\n"}, {"D", 5, "D5\n"},
      {"D", -1, "D6\n"}, {"H", 1, "H1\n"}, {"H", 4, "H4\n"}, {"H", 7, "H1\n"}, {"O4", 0, "O4\n"},
      {"?", 0, "?\n"},
  };
  UseType(RADIO_RF350ALK);
  for (const Case& c : cases) {
    EXPECT_TRUE(Rf_Send(RADIO_RF350ALK, c.name, c.value)) << c.name;
    EXPECT_EQ(TakeText(), c.text) << c.name << " " << c.value;
  }
  EXPECT_FALSE(Rf_Send(RADIO_RF350ALK, "O2"));
  EXPECT_FALSE(Rf_Send(RADIO_RF350, "?"));
}

// Through the dispatchers: replies release the unit frames and RF5022
// commands, not the RF350ALK's; the RF350 sends nothing at all.
TEST_F(RfTest, DispatchersAndReplies) {
  UseType(RADIO_RF5022);
  ChannelRecord* ch = MakeChannel(5, 7100000, MODE_USB, 7150000, MODE_LSB);
  Radio_SetFrequencyAndMode(ch);
  // Both RXF and TXF carry the channel's receive frequency and the mode is the receive mode; the
  // 7,150,000 Hz and LSB of the transmit side do not appear.
  EXPECT_EQ(TakeText(), "RXF 0710000\r | TXF 0710000\r | MODE US\r");
  struct Case {
    int type;
    int waiting;
  } cases[] = {{RADIO_RF590, 1}, {RADIO_RF5022, 1}, {RADIO_RF350ALK, 2}, {RADIO_RF350ALK_TNC, 2}};
  for (const Case& c : cases) {
    UseType(c.type);
    Radio_SendCommand("A\r", 2);
    Radio_SendCommand("B\r", 2);
    const uint8_t reply[] = {'O', 'K', '\r'};
    Radio_OnReply(reply, 3);
    // Waiting counts the command in flight too: of two commands, one is left after a reply that
    // releases the queue, and two after one that does not.
    EXPECT_EQ(Radio_CatQueue().Waiting(), c.waiting) << c.type;
    TakeFrames();
  }
  UseType(RADIO_RF350);
  Radio_TuneChannel(ch);
  Radio_SetFrequencyAndMode(ch);
  EXPECT_EQ(TakeFrames(), "");
}

}  // namespace
