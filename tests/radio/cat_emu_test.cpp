// CAT emulation on a pseudo-terminal: a controlling program's frames in,
// the answers it reads back, and what reaches the station's radio.
#include "radio/cat_emu.h"

#include <gtest/gtest.h>

#include "radio/command_queue.h"
#include "radio/drivers/civ.h"
#include "radio/models.h"
#include "radio_fixture.h"

namespace {

using B = std::vector<uint8_t>;

class CatEmuTest : public RadioTest {
 protected:
  void SetUp() override {
    RadioTest::SetUp();
    OpenEmulationOnPty(emu);
    Cfg()->radioType = 20;  // a CI-V radio: relayed calls show as Civ_*
    OpenCatOnPty(cat);
    SetChannel(7102000, 1, 7102000);
    Observe();
  }
  // Hands one frame to the emulation and returns what it wrote back.
  B Send(const B& frame, int ms = 60) {
    CatEmu_OnCommand(frame.data(), static_cast<int>(frame.size()));
    return emu.ReadFromStation(ms);
  }
  std::string Send(const std::string& frame, int ms = 60) {
    CatEmu_OnCommand(reinterpret_cast<const uint8_t*>(frame.data()), static_cast<int>(frame.size()));
    return Bytes(emu.ReadFromStation(ms));
  }
  void SetChannel(int rxf, int rxm, int txf) {
    MakeChannel(1, rxf, rxm, txf, rxm);
    Db_SetCurrentChannel(1);
  }
  PtyPair emu;
  PtyPair cat;
};

const B kAck = {0xFE, 0xFE, 0xE0, 0x66, 0xFB, 0xFD};
const B kRefused = {0xFE, 0xFE, 0xE0, 0x66, 0xFA, 0xFD};

TEST_F(CatEmuTest, CivIdentity) {
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x19, 0x00, 0xFD}),
            (B{0xFE, 0xFE, 0xE0, 0x66, 0x19, 0x66, 0xFD}));
}

TEST_F(CatEmuTest, CivSetFrequencyRelaysAndAcknowledges) {
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x05, 0x00, 0x50, 0x07, 0x14, 0x00, 0xFD}), kAck);
  EXPECT_EQ(Log(), "Civ_SetFrequency(14075000)");
}

// A radio driven by whole channel records takes a mode change as a record
// with the frequency it was last set to: after a client sets 14.075 MHz that
// is 14.075 MHz, not the channel tuned before.
TEST_F(CatEmuTest, CivModeAfterFrequencyKeepsTheNewFrequencyOnARecordRadio) {
  Cfg()->radioType = RADIO_EK890;
  Radio_TuneChannel(Db_GetChannel(1));  // 7.102 MHz
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x05, 0x00, 0x50, 0x07, 0x14, 0x00, 0xFD}), kAck);
  ClearLog();
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x06, 0x01, 0x01, 0xFD}), kAck);
  EXPECT_EQ(Log(), "EK890_SetChannel(ch0)");
  // The record the driver was handed is channel 0.
  const ChannelRecord* ch0 = Db_GetChannel(0);
  ASSERT_NE(ch0, nullptr);
  EXPECT_EQ(ch0->rxFrequency, 14075000);
  EXPECT_EQ(ch0->rxMode, 1);
}

TEST_F(CatEmuTest, CivRmsBlockRemembersAndAnswersTheReadOnce) {
  Cfg()->rmsBlock = 1;
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x05, 0x00, 0x50, 0x07, 0x14, 0x00, 0xFD}), kAck);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x03, 0xFD}),
            (B{0xFE, 0xFE, 0xE0, 0x66, 0x03, 0x00, 0x50, 0x07, 0x14, 0x00, 0xFD}));
}

TEST_F(CatEmuTest, CivFrequencyReadFromTheCurrentChannel) {
  // 7.102 MHz: 00 20 10 07, then 0 hundreds of MHz.
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x03, 0xFD}),
            (B{0xFE, 0xFE, 0xE0, 0x66, 0x03, 0x00, 0x20, 0x10, 0x07, 0x00, 0xFD}));
}

TEST_F(CatEmuTest, CivFrequencyIsClampedAndStopsAtANonDecimalDigit) {
  struct Case {
    B digits;  // bytes 5..9
    const char* log;
  } cases[] = {
      {{0x00, 0x01, 0x00, 0x00, 0x00}, "Civ_SetFrequency(10000)"},     // 100 Hz
      {{0x00, 0x00, 0x00, 0x99, 0x00}, "Civ_SetFrequency(88000000)"},  // 99 MHz
      {{0x00, 0x5A, 0x07, 0x14, 0x00}, "Civ_SetFrequency(14075)"},     // 1407 5, A stops
  };
  for (const Case& c : cases) {
    ClearLog();
    B f = {0xFE, 0xFE, 0x66, 0xE0, 0x05};
    f.insert(f.end(), c.digits.begin(), c.digits.end());
    f.push_back(0xFD);
    EXPECT_EQ(Send(f), kAck);
    EXPECT_EQ(Log(), c.log);
  }
}

TEST_F(CatEmuTest, CivSetModeAndRadioServerRead) {
  Cfg()->radioServerMode = 1;
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x06, 0x03, 0x01, 0xFD}), kAck);
  EXPECT_EQ(Log(), "Civ_SetMode(2)");
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x04, 0xFD}), (B{0xFE, 0xFE, 0xE0, 0x66, 0x04, 0x03, 0xFD}));
}

TEST_F(CatEmuTest, CivSetModeWithoutTheFilterByte) {
  // Clients that keep the filter send the mode byte alone.
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x06, 0x00, 0xFD}), kAck);
  EXPECT_EQ(Log(), "Civ_SetMode(0)");
}

TEST_F(CatEmuTest, CivModeTable) {
  const std::pair<uint8_t, int> table[] = {{0x00, 0}, {0x01, 1}, {0x02, 5}, {0x03, 2}, {0x04, 7},
                                           {0x05, 3}, {0x06, 4}, {0x07, 8}, {0x08, 10}, {0x12, 23},
                                           {0x13, 24}, {0x17, 1}};
  for (auto [civ, code] : table) {
    ClearLog();
    Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x06, civ, 0x01, 0xFD});
    EXPECT_EQ(Log(), "Civ_SetMode(" + std::to_string(code) + ")") << int(civ);
  }
}

TEST_F(CatEmuTest, CivModeReadFromTheChannel) {
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x04, 0xFD}), (B{0xFE, 0xFE, 0xE0, 0x66, 0x04, 0x01, 0xFD}));
  SetChannel(3600000, 21, 3600000);  // LSB-D
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x04, 0xFD}), (B{0xFE, 0xFE, 0xE0, 0x66, 0x04, 0x00, 0xFD}));
}

TEST_F(CatEmuTest, CivTransmitKeysForVoiceAndIsAcknowledgedOnly) {
  // One answer, FB: the PTT read that shares the first bytes is not added.
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x1C, 0x00, 0x01, 0xFD}), kAck);
  EXPECT_EQ(Radio_IsPttOn(), 1);
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x1C, 0x00, 0x00, 0xFD}), kAck);
  EXPECT_EQ(Radio_IsPttOn(), 0);
  // The PTT read itself.
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x1C, 0x00, 0xFD}), (B{0xFE, 0xFE, 0xE0, 0x66, 0x1C, 0x00, 0x00, 0xFD}));
}

TEST_F(CatEmuTest, CivTunerCommandDoesNotKeyTheRadio) {
  // 1C 01 is the antenna tuner, not PTT: "tuner on" must never transmit.
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x1C, 0x01, 0x01, 0xFD}),
            (B{0xFE, 0xFE, 0xE0, 0x66, 0x1C, 0x01, 0x00, 0xFD}));
  EXPECT_EQ(Radio_IsPttOn(), 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(CatEmuTest, CivDataModeSetIsAcknowledgedWithoutTheDataModeRead) {
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x1A, 0x06, 0x01, 0xFD}), kAck);
  EXPECT_EQ(Log(), "Civ_DataModeOn()");
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x1A, 0x06, 0xFD}), (B{0xFE, 0xFE, 0xE0, 0x66, 0x1A, 0x06, 0x00, 0xFD}));
}

TEST_F(CatEmuTest, CivDataModePerRadioType) {
  struct Case {
    int type;
    B tail;  // bytes 5.. before FD
    const char* log;
  } cases[] = {
      {20, {0x06, 0x01}, "Civ_DataModeOn()"},
      {20, {0x06, 0x01, 0x01}, ""},
      {32, {0x06, 0x01, 0x01}, "Civ_DataModeOn()"},
      {5, {0x04, 0x01}, "Civ_DataModeOn()"},
      {31, {0x04, 0x01, 0x01}, "Civ_DataModeOn()"},
      {70, {0x06, 0x01}, "FT817_SetMode(14)"},
      {137, {0x06, 0x01}, ""},
      {137, {0x04, 0x01, 0x01}, "VX1700_SetMode(14)"},
      {64, {0x04, 0x01}, "FT450_SetMode(slot,22)"},
      {20, {0x05, 0x01}, ""},
      {99, {0x06, 0x00}, "Civ_DataModeOff()"},
      {20, {0x06, 0x00, 0x00}, "Civ_DataModeOff()"},
      {20, {0x03, 0x00}, ""},
  };
  for (const Case& c : cases) {
    Cfg()->radioType = c.type;
    ClearLog();
    B f = {0xFE, 0xFE, 0x66, 0xE0, 0x1A};
    f.insert(f.end(), c.tail.begin(), c.tail.end());
    f.push_back(0xFD);
    CatEmu_OnCommand(f.data(), static_cast<int>(f.size()));
    EXPECT_EQ(Log(), c.log) << c.type;
  }
}

TEST_F(CatEmuTest, CivScanningGateRefusesSetsButAnswersReads) {
  Cfg()->scanningActive = 1;
  // Refused (FA) rather than left unanswered, so the client does not wait.
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x05, 0x00, 0x50, 0x07, 0x14, 0x00, 0xFD}), kRefused);
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x06, 0x03, 0x01, 0xFD}), kRefused);
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x1A, 0x06, 0x01, 0xFD}), kRefused);
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x1C, 0x00, 0x01, 0xFD}), kRefused);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Radio_IsPttOn(), 0);
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x03, 0xFD}),
            (B{0xFE, 0xFE, 0xE0, 0x66, 0x03, 0x00, 0x20, 0x10, 0x07, 0x00, 0xFD}));
}

TEST_F(CatEmuTest, CivFixedReadsAndUnknownFrames) {
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x15, 0x02, 0xFD}),
            (B{0xFE, 0xFE, 0xE0, 0x66, 0x15, 0x02, 0x01, 0x20, 0xFD}));
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x16, 0x4B, 0xFD}),
            (B{0xFE, 0xFE, 0xE0, 0x66, 0x16, 0x4B, 0x00, 0xFD}));
  // Commands the emulated radio does not have are refused, as a CI-V radio
  // does: the VFO select and the newer frequency read clients probe with.
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x16, 0x4A, 0xFD}), kRefused);
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x07, 0x00, 0xFD}), kRefused);
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x25, 0x00, 0xFD}), kRefused);
  EXPECT_EQ(Send(B{0xFE, 0xFE, 0x66, 0xE0, 0x05, 0x00, 0x50, 0x07, 0x14, 0x00, 0x00, 0xFD}),
            kRefused);  // six frequency bytes
  EXPECT_EQ(Send(B{0x01, 0x02, 0x03}), B{});  // not CI-V: dropped
  EXPECT_EQ(Log(), "");
}

// ---- Kenwood ----

// The CI-V jam signal of the library, five FC bytes, goes out on the emulation
// port through its answer queue (no frame of a program makes the emulation send
// it).
TEST_F(CatEmuTest, CivJamSignalGoesOutOnTheEmulationPort) {
  Civ_EmulationJam();
  EXPECT_EQ(emu.ReadFromStation(60), (B{0xFC, 0xFC, 0xFC, 0xFC, 0xFC}));
  EXPECT_EQ(CatEmu_Queue().Waiting(), 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(CatEmuTest, KenwoodIdentity) { EXPECT_EQ(Send(std::string("ID;")), "ID020;"); }

// Set commands get no answer, as from a Kenwood radio: a client checks a set
// by the answer to the command it sends next.
TEST_F(CatEmuTest, KenwoodSetFrequencyRelaysWithoutAnswer) {
  Cfg()->radioServerMode = 1;
  EXPECT_EQ(Send(std::string("FA00014075000;")), "");
  EXPECT_EQ(Log(), "Civ_SetFrequency(14075000)");
  EXPECT_EQ(Radio_LastRxFrequency(), 14075000);
  EXPECT_EQ(Send(std::string("FA;")), "FA00014075000;");
}

TEST_F(CatEmuTest, KenwoodSetFrequencyWhileUnmutedRelaysNothing) {
  Cfg()->radioServerMode = 1;
  Radio_ReleaseMute();
  ClearLog();
  EXPECT_EQ(Send(std::string("FA00014075000;")), "");
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Send(std::string("FA;")), "FA00014075000;");
}

TEST_F(CatEmuTest, KenwoodReadsFromTheChannel) {
  SetChannel(500000, 0, 600000);
  EXPECT_EQ(Send(std::string("FA;")), "FA00000500000;");
  EXPECT_EQ(Send(std::string("FB;")), "FB00000600000;");
  EXPECT_EQ(Send(std::string("MD;")), "MD1;");
  EXPECT_EQ(Send(std::string("IF;")), "IF00000500000     +00000000001000000 ;");
  EXPECT_EQ(Send(std::string("AS000;")), "AS007000005000001;");
}

TEST_F(CatEmuTest, KenwoodSetMode) {
  EXPECT_EQ(Send(std::string("MD3;")), "");
  EXPECT_EQ(Log(), "Civ_SetMode(2)");
  ClearLog();
  EXPECT_EQ(Send(std::string("MD8;")), "");
  EXPECT_EQ(Log(), "Civ_SetMode(1)");
  EXPECT_EQ(CatEmu_State().kenwoodMode, 2);
}

TEST_F(CatEmuTest, KenwoodRmsBlockRemembersAndRelaysNothing) {
  Cfg()->rmsBlock = 1;
  EXPECT_EQ(Send(std::string("MD5;")), "");
  EXPECT_EQ(Send(std::string("MD;")), "MD5;");
  EXPECT_EQ(Send(std::string("FA00007050000;")), "");
  EXPECT_EQ(Send(std::string("FA;")), "FA00007050000;");
  EXPECT_EQ(Log(), "");
}

// The transmit flag of the IF answer (byte 28) follows the keying.
TEST_F(CatEmuTest, KenwoodTransmitAndReceive) {
  EXPECT_EQ(Send(std::string("RX;")), "");  // before any transmit frame
  EXPECT_EQ(Send(std::string("TX0;")), "");
  EXPECT_EQ(Radio_IsPttOn(), 1);
  EXPECT_EQ(Send(std::string("IF;")), "IF00007102000     +00000000012000000 ;");
  EXPECT_EQ(Send(std::string("RX0;")), "");
  EXPECT_EQ(Radio_IsPttOn(), 0);
  EXPECT_EQ(Send(std::string("IF;")), "IF00007102000     +00000000002000000 ;");
  EXPECT_EQ(Send(std::string("TX1;")), "");
  EXPECT_EQ(Radio_IsPttOn(), 1);
  EXPECT_EQ(Send(std::string("RX;")), "");
  EXPECT_EQ(Radio_IsPttOn(), 0);
  EXPECT_EQ(Send(std::string("TX;")), "");
  EXPECT_EQ(Radio_IsPttOn(), 1);
  EXPECT_EQ(Send(std::string("RX;")), "");
}

TEST_F(CatEmuTest, KenwoodSetFormsGetNoAnswerAndReadsGetFixedAnswers) {
  const char* sets[] = {"AC001;", "AG0100;", "AI000;", "EX0010000;", "PL050050;", "SQ0100;",
                        "FR0;", "FB00007000000;", "KY THIS IS A TEST MESSAGE  ;"};
  for (const char* e : sets) EXPECT_EQ(Send(std::string(e)), "") << e;
  const std::pair<const char*, const char*> reads[] = {
      {"AG0;", "AG0100;"}, {"SQ;", "SQ0000;"}, {"SQ0;", "SQ0000;"}, {"SM0;", "SM0011;"},
      {"IS;", "IS 0000;"}, {"PS;", "PS1;"},    {"VD;", "VD1500;"},  {"VX;", "VX0;"},
      {"KY;", "KY1;"},     {"FR;", ""},        {"ZZ;", ""},
  };
  for (auto [q, a] : reads) EXPECT_EQ(Send(std::string(q)), a) << q;
  EXPECT_EQ(Send(std::string("MR;")).size(), 50u);
}

}  // namespace
