// The LDG AT-200PC tuner: command frames on a pseudo-terminal, reply
// decoding, and the tuner manager around calls.
#include "radio/atu.h"

#include <gtest/gtest.h>

#include "radio_fixture.h"

namespace {

using B = std::vector<uint8_t>;

// Commands and replies share this shape: the start byte 0xA5, a code and two data bytes.
B Frame(int code, int d1 = 0, int d2 = 0) {
  return B{0xA5, static_cast<uint8_t>(code), static_cast<uint8_t>(d1), static_cast<uint8_t>(d2)};
}
B Cat(std::initializer_list<B> parts) {
  B out;
  for (const B& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Replies come in by two ways. Reply pushes bytes straight into the decoder and needs no open
// port, while tuner.SendToStation puts them on the pseudo-terminal, from where Atu_Poll takes
// them. The port stays closed until a test calls Enable or Atu_Start.
class AtuTest : public RadioTest {
 protected:
  void SetUp() override {
    RadioTest::SetUp();
    ASSERT_TRUE(tuner.Open());
    Serial_SetPortPath(7, tuner.path.c_str());
    Cfg()->tunerPort = 7;
    MakeChannel(1, 7000000, 1, 7000000, 1);
    Db_SetCurrentChannel(1);
    Observe();  // pauses are logged, not slept
  }
  void Enable() {
    Cfg()->tunerEnabled = 1;
    ASSERT_TRUE(At200_OpenPort(7));
  }
  B Written(size_t want = SIZE_MAX) { return tuner.ReadFromStation(100, want); }
  void Reply(const B& bytes) {
    for (uint8_t b : bytes) At200_PushByte(b);
  }
  PtyPair tuner;
};

// The two data bytes are 20480000000 / hz, rounded down, high byte first: 14000000 gives 1462.86,
// so 1462 or 0x05B6. Both ends of the range, 1800000 and 54000000 Hz, are accepted, and one hertz
// beyond either is refused.
TEST_F(AtuTest, FrequencyFrames) {
  struct Case {
    int hz;
    int ok;
    int d1, d2;
  } cases[] = {
      {14000000, 1, 0x05, 0xB6}, {7000000, 1, 0x0B, 0x6D},  {14100000, 1, 0x05, 0xAC},
      {1800000, 1, 0x2C, 0x71},  {54000000, 1, 0x01, 0x7B}, {1799999, 0, 0, 0},
      {54000001, 0, 0, 0},       {0, 0, 0, 0},             {-5, 0, 0, 0},
  };
  for (const Case& c : cases) {
    uint8_t f[4] = {};
    EXPECT_EQ(At200_BuildFrequencyFrame(c.hz, f), c.ok) << c.hz;
    if (c.ok) {
      EXPECT_EQ(B(f, f + 4), Frame(0x43, c.d1, c.d2)) << c.hz;
    }
  }
}

TEST_F(AtuTest, CommandFrameFollowsTheRtsPulse) {
  Enable();
  ClearLog();
  At200_Send(AT200_BYPASS);
  EXPECT_EQ(Written(4), Frame(0x2C));
  EXPECT_EQ(Log(), "ATU RTS on; pause 5; ATU RTS off; pause 2");
  // The second argument travels as the top bit of the data byte: 0x15 with 0x80 added is 0x95.
  At200_SetInductor(0x15, 1);
  At200_SetCapacitor(0x22);
  At200_SetVswrThreshold(7);  // no such index
  EXPECT_EQ(Written(8), Cat({Frame(0x41, 0x95), Frame(0x42, 0x22)}));
}

TEST_F(AtuTest, ClosedPortSwallowsFrames) {
  At200_Send(AT200_AUTO);
  Atu_SetManual();
  EXPECT_EQ(Written(), B{});
  // The RTS pulse is left out along with the frame, so the log is empty as well.
  EXPECT_EQ(Log(), "");
}

TEST_F(AtuTest, ReplyDecoding) {
  // 0x01F4 is 500, in hundredths: 5.00. The reflected power below has the same scale, 0x0064
  // giving 1.00.
  Reply(Frame(0x05, 0x01, 0xF4));
  EXPECT_FLOAT_EQ(At200_GetStatus().forwardPower, 5.0f);
  Reply(Frame(0x06, 0x00, 0x40));
  EXPECT_FLOAT_EQ(At200_GetStatus().swr, 3.0f);
  Reply(Frame(0x07, 0x05, 0xB7));
  EXPECT_EQ(At200_GetStatus().frequency, 13998632);  // 20480000000 / 1463
  // A count of zero is reported as 0 Hz, as there is nothing to divide by.
  Reply(Frame(0x07, 0x00, 0x00));
  EXPECT_EQ(At200_GetStatus().frequency, 0);
  // The last three hex digits of the data become the three parts of the version.
  Reply(Frame(0x0B, 0x01, 0x23));
  EXPECT_STREQ(At200_GetStatus().firmware, "1.2.3");
  Reply(Frame(0x12, 0x00, 0x64));
  EXPECT_FLOAT_EQ(At200_GetStatus().reflectedPower, 1.0f);
  Reply(Frame(0x10, 0x04));
  EXPECT_FLOAT_EQ(At200_GetStatus().vswrThreshold, 2.0f);
  // An index outside the table leaves the former threshold in place.
  Reply(Frame(0x10, 0x09));
  EXPECT_FLOAT_EQ(At200_GetStatus().vswrThreshold, 2.0f);
  Reply(Frame(0x02, 0x33));
  EXPECT_EQ(At200_GetStatus().rawValue[1], 0x33);
  Reply(Frame(0x0A, 0x02, 0x00));
  EXPECT_EQ(At200_GetStatus().faultActive, 1);
  EXPECT_STREQ(At200_GetStatus().faultText, "NO MATCH");
  EXPECT_EQ(At200_GetStatus().changed, 0x01 | 0x02 | 0x04 | 0x08 | 0x10);
  At200Snapshot s;
  // Taking the snapshot also clears the change bits and the fault text in the status, so a caller
  // has to read both from its copy.
  At200_TakeSnapshot(&s);
  EXPECT_EQ(s.noFault, 0);
  EXPECT_EQ(s.faultReason, 2);
  EXPECT_STREQ(s.faultText, "NO MATCH");
  EXPECT_EQ(At200_GetStatus().changed, 0);
  EXPECT_STREQ(At200_GetStatus().faultText, "");
}

TEST_F(AtuTest, ReplyFramingDecodesOnceWhenTheLastByteArrives) {
  // The stray 0x00 before the start byte is skipped. Three of the four bytes of a frame must
  // change nothing yet, as the value would be half read.
  Reply(B{0x00, 0xA5, 0x05, 0x01});
  EXPECT_EQ(At200_GetStatus().changed, 0);
  Reply(B{0xF4});
  EXPECT_FLOAT_EQ(At200_GetStatus().forwardPower, 5.0f);
  EXPECT_EQ(At200_GetStatus().changed, 0x01);
}

TEST_F(AtuTest, StartUpFramesWhenEnabled) {
  Cfg()->tunerEnabled = 1;
  Atu_Start();
  EXPECT_TRUE(AtuPort.IsOpen());
  EXPECT_EQ(Written(8), Cat({Frame(0x36), Frame(0x3A)}));
}

TEST_F(AtuTest, StartUpDoesNothingWhenDisabled) {
  Atu_Start();
  EXPECT_FALSE(AtuPort.IsOpen());
}

TEST_F(AtuTest, TuneSendsAutoActiveFrequencyAndAntenna) {
  Enable();
  ChannelRecord* ch = MakeChannel(1, 7000000, 1, 7000000, 1);
  ch->antenna = 1;
  Db_SetCurrentChannel(1);
  Atu_TuneChannel();
  // The channel's antenna counts from 0: 1 selects the second antenna, code 0x0B, and 0 the first,
  // 0x0A.
  EXPECT_EQ(Written(16), Cat({Frame(0x3A), Frame(0x2D), Frame(0x43, 0x0B, 0x6D), Frame(0x0B)}));
  ch->antenna = 0;
  ch->txFrequency = 60000000;  // out of the tuner's range: no FREQ frame
  Db_SetCurrentChannel(1);
  Atu_TuneChannel();
  EXPECT_EQ(Written(12), Cat({Frame(0x3A), Frame(0x2D), Frame(0x0A)}));
}

TEST_F(AtuTest, BypassWithoutScanAntennaSendsOnlyBypass) {
  Enable();
  Atu_Bypass();
  EXPECT_EQ(Written(4), Frame(0x2C));
}

TEST_F(AtuTest, BypassSelectsTheScanAntennaFirst) {
  Enable();
  // Scan antennas count from 1, unlike the channel's antenna field, so 1 here sends 0x0A and 2
  // sends 0x0B.
  Db_SetScanAntenna(1);
  Atu_Bypass();
  EXPECT_EQ(Written(8), Cat({Frame(0x0A), Frame(0x2C)}));  // ANT1, BYPASS
  Db_SetScanAntenna(2);
  Atu_Bypass();
  EXPECT_EQ(Written(8), Cat({Frame(0x0B), Frame(0x2C)}));  // ANT2, BYPASS
  Db_SetScanAntenna(3);  // no such antenna: bypass alone
  Atu_Bypass();
  EXPECT_EQ(Written(4), Frame(0x2C));
}

TEST_F(AtuTest, NoMatchUnkeysAndPrintsOneLine) {
  Enable();
  PtyPair cat;
  OpenCatOnPty(cat);
  Cfg()->radioType = 20;
  Radio_PttOn();
  ASSERT_EQ(Radio_IsPttOn(), 1);
  // Cleared after keying, so the text read below holds only what the fault printed.
  Display_ResetForTest();
  tuner.SendToStation(Frame(0x0A, 0x02, 0x00));
  // The whole frame has to have arrived, because a single poll follows and is expected to act on
  // it.
  tuner.WaitReadable(4);
  Atu_Poll();
  EXPECT_EQ(Radio_IsPttOn(), 0);
  const std::string text = Display_GetEventText();
  EXPECT_NE(text.find("[FRQ 7000000] ATU Failure NO MATCH\n"), std::string::npos);
  // Neither a reply with another code nor a poll that finds nothing new may print the failure
  // again.
  tuner.SendToStation(Frame(0x09));
  tuner.WaitReadable(4);
  Atu_Poll();
  Atu_Poll();
  EXPECT_EQ(Display_GetEventText(), text);
}

TEST_F(AtuTest, FirmwareTextAndMeterReadings) {
  // The start value of valid is neither 0 nor 1, so the 0 checked below must have been written by
  // the call.
  float f = -1, r = -1, s = -1;
  int valid = -1;
  Atu_GetMeterReadings(&f, &r, &s, &valid);
  EXPECT_EQ(valid, 0);
  Enable();
  // Two frames arrive together, and one poll has to decode both.
  tuner.SendToStation(Cat({Frame(0x0B, 0x02, 0x15), Frame(0x05, 0x01, 0xF4)}));
  tuner.WaitReadable(8);
  Atu_Poll();
  EXPECT_STREQ(Atu_GetFirmwareText(), "2.1.5");
  Atu_GetMeterReadings(&f, &r, &s, &valid);
  EXPECT_EQ(valid, 1);
  EXPECT_FLOAT_EQ(f, 5.0f);
}

}  // namespace
