// Dollar-address family: "$", unit address, text, CR. Every expected command
// is written out by hand from the radios' command formats.
#include "radio/drivers/dollar_address.h"

#include "family_fixture.h"

namespace {

// Runs single driver operations and library commands for the "$" address radios and compares the
// exact bytes queued for each type. The tables pair a radio type and an argument with the full
// text, so the differences between types stand side by side: address 1 or 85, a comma or none
// after it, and the suffix. Run switches the type, calls the operation straight from the type's
// row and drains the queue, so each case starts empty. One test goes through the dispatcher and
// the reply handler instead, and the last calls the library by command name.
class DollarAddressTest : public FamilyTest {};

// These three types must give identical text in the mode, set-up and close tests, so those loop
// over this list. A type whose commands differ in even one of them cannot join it.
constexpr int kRx3xx[] = {RADIO_RX330, RADIO_RX331, RADIO_RX340};

// Hertz become megahertz with six decimals: 7102000 gives 7.102000. Only the frame around the
// number changes by type: a blank before it, a comma after the address, or a "TF" tail.
TEST_F(DollarAddressTest, FrequencyTextsOfEachLayout) {
  struct Case {
    int type, hz;
    const char* text;
  } cases[] = {
      {RADIO_RX340, 7102000, "$1F 7.102000\r"},
      // Wider than the field: nine characters after the blank.
      {RADIO_RX340, 14100000, "$1F 14.100000\r"},
      {RADIO_RX330, 500000, "$1F 0.500000\r"},
      {RADIO_RX331, 29999999, "$1F 29.999999\r"},
      {RADIO_RA6790GM, 7102000, "$1F 7.102000\r"},
      {RADIO_RA6790GM, 14100000, "$1F 14.100000\r"},
      {RADIO_RA6830JD, 7102000, "$85F 7.102000TF\r"},
      {RADIO_RF350KWT, 7102000, "$1F7.102000\r"},
      {RADIO_RF590A, 7102000, "$1,F7.102000\r"},
      {RADIO_RF590A, 100, "$1,F0.000100\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.type, RadioOp::SetFrequency, c.hz), c.text) << c.type << " " << c.hz;
}

// The last rows hold values without an entry of their own, such as -1, and pin the fallback: D6
// for the RX types, D5 for the RA6830JD, D6 for the RF590A and M2 for the RF350KWT. In each column
// that is also the LSB code.
TEST_F(DollarAddressTest, ModeTables) {
  struct Case {
    int mode;
    // The texts leave out the closing CR, which the loop adds. The rx3xx column also serves the
    // RA6790GM.
    const char *rx3xx, *ra6830, *rf590a, *rf350kwt;
  } cases[] = {
      {MODE_LSB, "$1D6", "$85D5", "$1,D6", "$1M2"},  {MODE_USB, "$1D7", "$85D4", "$1,D7", "$1M1"},
      {MODE_CW, "$1D3", "$85D3", "$1,D3", "$1M4"},   {MODE_FM, "$1D2", "$85D2", "$1,D2", "$1M2"},
      {MODE_FMW, "$1D2", "$85D2", "$1,D2", "$1M2"},  {MODE_AM, "$1D1", "$85D1", "$1,D1", "$1M3"},
      {MODE_FSK, "$1D6", "$85D5", "$1,D6", "$1M2"},  {MODE_RTTY, "$1D3", "$85D5", "$1,D3", "$1M2"},
      {15, "$1D6", "$85D5", "$1,D5", "$1M6"},        {MODE_CWR, "$1D6", "$85D5", "$1,D6", "$1M2"},
      {MODE_USB_D, "$1D6", "$85D5", "$1,D6", "$1M2"}, {-1, "$1D6", "$85D5", "$1,D6", "$1M2"},
  };
  for (const Case& c : cases) {
    // Being a std::string, it lets the table's plain char pointers be joined with +.
    const std::string cr = "\r";
    for (int type : kRx3xx) EXPECT_EQ(Run(type, RadioOp::SetMode, c.mode), c.rx3xx + cr) << type << " " << c.mode;
    EXPECT_EQ(Run(RADIO_RA6790GM, RadioOp::SetMode, c.mode), c.rx3xx + cr) << c.mode;
    EXPECT_EQ(Run(RADIO_RA6830JD, RadioOp::SetMode, c.mode), c.ra6830 + cr) << c.mode;
    EXPECT_EQ(Run(RADIO_RF590A, RadioOp::SetMode, c.mode), c.rf590a + cr) << c.mode;
    EXPECT_EQ(Run(RADIO_RF350KWT, RadioOp::SetMode, c.mode), c.rf350kwt + cr) << c.mode;
  }
}

// Operations called without an argument get 0 from Run.
TEST_F(DollarAddressTest, SetUpAndCloseCommands) {
  for (int type : kRx3xx) {
    EXPECT_EQ(Run(type, RadioOp::Init), "$1*R1\r") << type;
    EXPECT_EQ(Run(type, RadioOp::SendI), "$1I2.70\r") << type;
    EXPECT_EQ(Run(type, RadioOp::SendK3), "$1K3\r") << type;
    // The 5 must not reach the text: this command goes out as Q0 whatever the argument, as the
    // library's "Q" with 7 does.
    EXPECT_EQ(Run(type, RadioOp::SendQ, 5), "$1Q0\r") << type;
    // The mode selector goes out without the address.
    EXPECT_EQ(Run(type, RadioOp::SendM3, 3), "M1\r") << type;
    EXPECT_EQ(Run(type, RadioOp::SendN, 0), "$1N0\r") << type;
    EXPECT_EQ(Run(type, RadioOp::SendP), "$1P0.000\r") << type;
    EXPECT_EQ(Run(type, RadioOp::Close), "$1*R0\r") << type;
  }
  // This type is set up and closed with *S2 and *S1 where the RX types use *R1 and *R0.
  EXPECT_EQ(Run(RADIO_RA6790GM, RadioOp::Init), "$1*S2\r");
  EXPECT_EQ(Run(RADIO_RA6790GM, RadioOp::SendI), "$1I3.30\r");
  EXPECT_EQ(Run(RADIO_RA6790GM, RadioOp::Close), "$1*S1\r");
  // Four settings share one address and one CR, separated by commas, so they leave as a single
  // command.
  EXPECT_EQ(Run(RADIO_RA6830JD, RadioOp::Init), "$85*S2,M6,A0,S5\r");
  EXPECT_EQ(Run(RADIO_RA6830JD, RadioOp::SendI), "$85I3.3\r");
  EXPECT_EQ(Run(RADIO_RA6830JD, RadioOp::Close), "$85*S1\r");
  EXPECT_EQ(Run(RADIO_RF590A, RadioOp::SendI), "$1,I2.7\r");
  EXPECT_EQ(Run(RADIO_RF590A, RadioOp::SendA0), "$1,A0\r");
  EXPECT_EQ(Run(RADIO_RF590A, RadioOp::SendM4, 3), "$1,M1\r");
  // The RF350KWT: nothing at set-up or on its timer, PTT and remote with a comma.
  EXPECT_EQ(Run(RADIO_RF350KWT, RadioOp::Init), "");
  // An empty text proves that the operation exists and queued nothing, since Run answers "(no such
  // operation)" for a missing one.
  EXPECT_EQ(Run(RADIO_RF350KWT, RadioOp::OnTimer, 1027), "");
  EXPECT_EQ(Run(RADIO_RF350KWT, RadioOp::PttOn), "$1,K1\r");
  EXPECT_EQ(Run(RADIO_RF350KWT, RadioOp::PttOff), "$1,K0\r");
  EXPECT_EQ(Run(RADIO_RF350KWT, RadioOp::RemoteOff), "$1,Q1\r");
}

TEST_F(DollarAddressTest, TuneThroughTheDispatcherAndReplies) {
  UseType(RADIO_RA6830JD);
  // Receive and transmit are alike here, so the two frames are simply the frequency and then the
  // mode.
  Radio_TuneChannel(MakeChannel(5, 14100000, MODE_USB, 14100000, MODE_USB));
  EXPECT_EQ(TakeText(), "$85F 14.100000TF\r | $85D4\r");
  for (int type : {RADIO_RF350KWT, RADIO_RA6790GM, RADIO_RA6830JD, RADIO_RX330, RADIO_RX331, RADIO_RX340,
                   RADIO_RF590A}) {
    UseType(type);
    // The 5 counts the bytes sent: "$", "1", "K", the digit and CR.
    Radio_SendCommand("$1K3\r", 5);
    Radio_SendCommand("$1K1\r", 5);
    const uint8_t reply[] = {'?', '\r'};
    // The answer matches neither command, yet it must release exactly one of the two waiting.
    Radio_OnReply(reply, 2);
    EXPECT_EQ(Radio_CatQueue().Waiting(), 1) << type;
    // Drains the second command so that the next type starts from an empty queue and the count of
    // 1 holds again.
    TakeText();
  }
}

// Bandwidths arrive in hertz and leave in kilohertz, held to the type's limits: 2400 gives 2.40,
// 50 is raised to 0.10, and 20000 is lowered to 16.0. "N" is held between 0 and 2000 in the same
// way, but "B" above 9990 is dropped, not limited.
TEST_F(DollarAddressTest, Library) {
  struct Case {
    int type;
    const char* name;
    double value;
    // Empty when the type has no such command or the value is refused; nothing may be queued then.
    const char* text;
  } cases[] = {
      {RADIO_RX340, "I", 50, "$1I0.10\r"},
      {RADIO_RX340, "I", 100, "$1I0.10\r"},
      {RADIO_RX340, "I", 2400, "$1I2.40\r"},
      {RADIO_RX340, "I", 16000, "$1I16.00\r"},
      {RADIO_RA6830JD, "I", 2400, "$85I2.4\r"},
      // 0.15 printed with one decimal.
      {RADIO_RF590A, "I", 100, "$1,I0.1\r"},
      {RADIO_RF590A, "I", 20000, "$1,I16.0\r"},
      {RADIO_RX330, "M", 0, "M3\r"},
      {RADIO_RX330, "M", 1, "M3\r"},
      {RADIO_RX330, "M", 2, "M2\r"},
      {RADIO_RX330, "M", 9, "M1\r"},
      {RADIO_RA6790GM, "M", 1, "$1M5\r"},
      {RADIO_RA6790GM, "M", 2, "$1M6\r"},
      {RADIO_RA6790GM, "M", 3, "$1M7\r"},
      {RADIO_RA6790GM, "M", 4, "$1M5\r"},
      {RADIO_RA6830JD, "M", 0, "$85M7\r"},
      {RADIO_RA6830JD, "M", 2, "$85M6\r"},
      {RADIO_RA6830JD, "M", 3, "$85M5\r"},
      {RADIO_RA6830JD, "M", -1, "$85M5\r"},
      {RADIO_RF590A, "M", 0, "$1,M4\r"},
      {RADIO_RF590A, "M", 4, "$1,M5\r"},
      {RADIO_RF590A, "M", 5, "$1,M6\r"},
      {RADIO_RF590A, "M", 6, "$1,M1\r"},
      {RADIO_RX331, "N", 1999, "$1N1999\r"},
      {RADIO_RX331, "N", 2500, "$1N2000\r"},
      {RADIO_RX331, "N", -3, "$1N0\r"},
      {RADIO_RX331, "Q", 7, "$1Q0\r"},
      {RADIO_RX331, "K1", 0, "$1K1\r"},
      {RADIO_RX331, "P", 0, "$1P0.000\r"},
      {RADIO_RA6830JD, "P", -12.5, "$85P-12.500\r"},
      {RADIO_RA6790GM, "P", 2500, ""},
      {RADIO_RA6790GM, "A0", 0, "$1A0\r"},
      {RADIO_RA6830JD, "A0", 0, "$85A0\r"},
      {RADIO_RF350KWT, "Q0", 0, "$1,Q0\r"},
      {RADIO_RF590A, "A", 7, "$1,A7\r"},
      {RADIO_RF590A, "A20", 0, "$1,A20\r"},
      {RADIO_RF590A, "N1", 0, "$1,N1\r"},
      {RADIO_RF590A, "N0", 0, "$1,N0\r"},
      {RADIO_RF590A, "B", 0, "$1,B0.000\r"},
      {RADIO_RF590A, "B", 9990, "$1,B9990.000\r"},
      {RADIO_RF590A, "B", 9991, ""},
      {RADIO_RF350KWT, "I", 2700, ""},
      {RADIO_RX340, "A0", 0, ""},
      {RADIO_LCR2000, "I", 2700, ""},
  };
  for (const Case& c : cases) {
    UseType(c.type);
    DollarAddress_Send(c.type, c.name, c.value);
    EXPECT_EQ(TakeText(), c.text) << c.type << " " << c.name << " " << c.value;
  }
}

}  // namespace
