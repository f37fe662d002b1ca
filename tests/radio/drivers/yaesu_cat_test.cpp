// Yaesu 5-byte family: the frames of every model and operation, worked out
// by hand from the radios' packers, opcodes and mode tables (P1 P2 P3 P4 OP;
// the VR-5000 sends its opcode first).
#include "radio/drivers/yaesu_cat.h"

#include <string>
#include <vector>

#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"
#include "radio/radio_steps.h"

namespace {

class YaesuCatTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    Observe();  // pauses are noted, not slept
  }
  // One operation of the model's row; the frames it sent.
  std::string Run(int type, RadioOp op, OpArg arg = {}) {
    UseType(type);
    ClearLog();
    RadioSteps_Call(Radio_Model(type), op, &arg);
    return TakeFrames();
  }
  std::string Run(int type, RadioOp op, const ChannelRecord& r) {
    OpArg a;
    a.record = &r;
    return Run(type, op, a);
  }
  // The pauses of the last operation, in ms.
  std::string Pauses() {
    std::lock_guard<std::mutex> lk(g_logMu);
    std::string s;
    for (const std::string& e : g_log)
      if (e.rfind("pause ", 0) == 0) s += (s.empty() ? "" : " ") + e.substr(6);
    return s;
  }
  static ChannelRecord Record(int rxf, int rxm, int txf = 0, int txm = 0) {
    ChannelRecord r{};
    r.rxFrequency = rxf;
    r.rxMode = rxm;
    r.txFrequency = txf;
    r.txMode = txm;
    return r;
  }
};

struct Case {
  int type;
  RadioOp op;
  int value;
  const char* frames;
};

OpArg Value(int v) {
  OpArg a;
  a.value = v;
  return a;
}

TEST_F(YaesuCatTest, FrequencyFrames) {
  using enum RadioOp;
  const Case cases[] = {
      // Packer A: BCD most significant first in 10 Hz; the 100 MHz digit is P1's high nibble.
      {RADIO_FT817, SetFrequency, 14205000, "01 42 05 00 01"},
      {RADIO_FT817, SetFrequency, 7100000, "00 71 00 00 01"},
      {RADIO_FT817, SetFrequency, 439125670, "43 91 25 67 01"},  // the 1 Hz digit is dropped
      {RADIO_FT817, SetFrequency, 999999999, "99 99 99 99 01"},
      {RADIO_FT817, SetFrequency, 1000000000, ""},  // a 100 MHz digit of 10 does not fit
      {RADIO_FT847, SetFrequency, 50125000, "05 01 25 00 01"},
      {RADIO_FT650, SetFrequency, 28074000, "02 80 74 00 01"},
      {RADIO_VX1700, SetFrequency, 3500000, "00 35 00 00 01"},
      // Packer B: BCD least significant first, P4 = f / 10 MHz in binary.
      {RADIO_FT1000MP, SetFrequency, 14205000, "00 05 42 01 0A"},
      {RADIO_FT1000MP, SetFrequency, 29999990, "99 99 99 02 0A"},
      {RADIO_FT767, SetFrequency, 21300000, "00 00 13 02 08"},
      {RADIO_FT980, SetFrequency, 7102500, "50 02 71 00 08"},
      {RADIO_FT757GX, SetFrequency, 3650000, "00 50 36 00 0A"},
      {RADIO_FRG8800, SetFrequency, 9575000, "00 75 95 00 0A"},
      {RADIO_FT600, SetFrequencyVfoB, 7150000, "00 50 71 00 8A"},
      {RADIO_FT920, SetFrequencyVfoB, 14070000, "00 70 40 01 8A"},
      {RADIO_FT1000MP_QSS, SetFrequency, 14205000, "00 05 42 01 8A"},  // served on VFO B
      {RADIO_FT1000MP, SetFrequency, -5, ""},
      // Packer C, opcode first: f / 10 MHz in binary, then BCD most significant first.
      {RADIO_VR5000, SetFrequency, 14205000, "01 01 42 05 00"},
      {RADIO_VR5000, SetFrequency, 1234567890, "01 7B 45 67 89"},
      // NONE has no frequency command.
      {RADIO_NONE, SetFrequency, 7100000, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.type, c.op, Value(c.value)), c.frames) << c.type << " " << c.value;
}

TEST_F(YaesuCatTest, PackersHoldTheirWholeRange) {
  uint8_t p[4] = {};
  ASSERT_TRUE(YaesuCat_Pack(YaesuPacker::B, 2559999990u, p));  // P4 = 255
  EXPECT_EQ(Hex(std::vector<uint8_t>(p, p + 4)), "99 99 99 FF");
  EXPECT_FALSE(YaesuCat_Pack(YaesuPacker::B, 2560000000u, p));
  ASSERT_TRUE(YaesuCat_Pack(YaesuPacker::C, 2559999990u, p));
  EXPECT_EQ(Hex(std::vector<uint8_t>(p, p + 4)), "FF 99 99 99");
  EXPECT_FALSE(YaesuCat_Pack(YaesuPacker::C, 2560000000u, p));
  EXPECT_FALSE(YaesuCat_Pack(YaesuPacker::None, 7100000u, p));
}

TEST_F(YaesuCatTest, AFrequencyThatDoesNotFitLeavesATraceLine) {
  Db_SetTraceCommands(1);
  EXPECT_EQ(Run(RADIO_FT817, RadioOp::SetFrequency, Value(1296000000)), "");
  EXPECT_NE(Display_GetEventText().find("[FT817 frequency 1296000000 Hz does not fit the radio's field: not sent]"),
            std::string::npos)
      << Display_GetEventText();
}

// Mode code -> the radio's mode frame, for every one of the sixteen tables:
// each listed code, a code the table does not list, and the data modes
// (their sideband's entry where the table has none of its own).
TEST_F(YaesuCatTest, ModeTables) {
  using enum RadioOp;
  const Case cases[] = {
      // FT-817, FT-817DIG, FT-897, VX-1700, VX-1700J2B: opcode 07, the code in P1.
      {RADIO_FT817, SetMode, 0, "00 00 00 00 07"},  {RADIO_FT817, SetMode, 1, "01 00 00 00 07"},
      {RADIO_FT817, SetMode, 2, "02 00 00 00 07"},  {RADIO_FT817, SetMode, 3, "08 00 00 00 07"},
      {RADIO_FT817, SetMode, 5, "04 00 00 00 07"},  {RADIO_FT817, SetMode, 8, "03 00 00 00 07"},
      {RADIO_FT817, SetMode, 14, "0A 00 00 00 07"}, {RADIO_FT817, SetMode, 16, "0C 00 00 00 07"},
      {RADIO_FT817, SetMode, 7, "00 00 00 00 07"},  {RADIO_FT817, SetMode, 21, "00 00 00 00 07"},
      {RADIO_FT817, SetMode, 22, "01 00 00 00 07"}, {RADIO_FT897, SetMode, 14, "0A 00 00 00 07"},
      {RADIO_VX1700, SetMode, 14, "0A 00 00 00 07"}, {RADIO_VX1700J2B, SetMode, 8, "03 00 00 00 07"},
      // FT-847
      {RADIO_FT847, SetMode, 11, "82 00 00 00 07"}, {RADIO_FT847, SetMode, 12, "83 00 00 00 07"},
      {RADIO_FT847, SetMode, 17, "88 00 00 00 07"}, {RADIO_FT847, SetMode, 8, "03 00 00 00 07"},
      {RADIO_FT847, SetMode, 4, "00 00 00 00 07"},  {RADIO_FT847, SetMode, 22, "01 00 00 00 07"},
      // FT-650: no CWR
      {RADIO_FT650, SetMode, 11, "82 00 00 00 07"}, {RADIO_FT650, SetMode, 17, "88 00 00 00 07"},
      {RADIO_FT650, SetMode, 3, "08 00 00 00 07"},  {RADIO_FT650, SetMode, 8, "00 00 00 00 07"},
      {RADIO_FT650, SetMode, 22, "01 00 00 00 07"},
      // FT-980: opcode 0A, the code in P4
      {RADIO_FT980, SetMode, 0, "00 00 00 10 0A"},  {RADIO_FT980, SetMode, 1, "00 00 00 11 0A"},
      {RADIO_FT980, SetMode, 2, "00 00 00 13 0A"},  {RADIO_FT980, SetMode, 3, "00 00 00 17 0A"},
      {RADIO_FT980, SetMode, 5, "00 00 00 14 0A"},  {RADIO_FT980, SetMode, 6, "00 00 00 16 0A"},
      {RADIO_FT980, SetMode, 11, "00 00 00 12 0A"}, {RADIO_FT980, SetMode, 13, "00 00 00 15 0A"},
      {RADIO_FT980, SetMode, 18, "00 00 00 17 0A"}, {RADIO_FT980, SetMode, 8, "00 00 00 10 0A"},
      {RADIO_FT980, SetMode, 21, "00 00 00 10 0A"}, {RADIO_FT980, SetMode, 22, "00 00 00 11 0A"},
      // FT-767
      {RADIO_FT767, SetMode, 1, "00 00 00 11 0A"},  {RADIO_FT767, SetMode, 2, "00 00 00 12 0A"},
      {RADIO_FT767, SetMode, 3, "00 00 00 14 0A"},  {RADIO_FT767, SetMode, 5, "00 00 00 13 0A"},
      {RADIO_FT767, SetMode, 8, "00 00 00 12 0A"},  {RADIO_FT767, SetMode, 16, "00 00 00 15 0A"},
      {RADIO_FT767, SetMode, 18, "00 00 00 14 0A"}, {RADIO_FT767, SetMode, 0, "00 00 00 10 0A"},
      {RADIO_FT767, SetMode, 22, "00 00 00 11 0A"},
      // FT-920 and FT-920DATA: opcode 0C; data modes of its own
      {RADIO_FT920, SetMode, 1, "00 00 00 01 0C"},  {RADIO_FT920, SetMode, 2, "00 00 00 03 0C"},
      {RADIO_FT920, SetMode, 3, "00 00 00 06 0C"},  {RADIO_FT920, SetMode, 5, "00 00 00 04 0C"},
      {RADIO_FT920, SetMode, 8, "00 00 00 02 0C"},  {RADIO_FT920, SetMode, 17, "00 00 00 07 0C"},
      {RADIO_FT920, SetMode, 21, "00 00 00 08 0C"}, {RADIO_FT920DATA, SetMode, 22, "00 00 00 0A 0C"},
      {RADIO_FT920, SetMode, 0, "00 00 00 00 0C"},
      // FT-920 VFO B
      {RADIO_FT920, SetModeVfoB, 0, "00 00 00 80 0C"},  {RADIO_FT920, SetModeVfoB, 1, "00 00 00 81 0C"},
      {RADIO_FT920, SetModeVfoB, 2, "00 00 00 83 0C"},  {RADIO_FT920, SetModeVfoB, 3, "00 00 00 86 0C"},
      {RADIO_FT920, SetModeVfoB, 5, "00 00 00 84 0C"},  {RADIO_FT920, SetModeVfoB, 8, "00 00 00 82 0C"},
      {RADIO_FT920, SetModeVfoB, 16, "00 00 00 88 0C"}, {RADIO_FT920, SetModeVfoB, 17, "00 00 00 87 0C"},
      {RADIO_FT920, SetModeVfoB, 21, "00 00 00 88 0C"}, {RADIO_FT920, SetModeVfoB, 22, "00 00 00 8A 0C"},
      {RADIO_FT920, SetModeVfoB, 4, "00 00 00 00 0C"},
      // FT-1000MP: USB is the entry for other codes
      {RADIO_FT1000MP, SetMode, 0, "00 00 00 00 0C"},  {RADIO_FT1000MP, SetMode, 2, "00 00 00 02 0C"},
      {RADIO_FT1000MP, SetMode, 3, "00 00 00 06 0C"},  {RADIO_FT1000MP, SetMode, 5, "00 00 00 04 0C"},
      {RADIO_FT1000MP, SetMode, 8, "00 00 00 03 0C"},  {RADIO_FT1000MP, SetMode, 16, "00 00 00 0B 0C"},
      {RADIO_FT1000MP, SetMode, 18, "00 00 00 07 0C"}, {RADIO_FT1000MP, SetMode, 1, "00 00 00 01 0C"},
      {RADIO_FT1000MP, SetMode, 4, "00 00 00 01 0C"},  {RADIO_FT1000MP, SetMode, 21, "00 00 00 00 0C"},
      {RADIO_FT1000MP, SetMode, 22, "00 00 00 01 0C"},
      // FT-1000MP VFO B, which the FT1000MP_QSS uses for everything
      {RADIO_FT1000MP, SetModeVfoB, 0, "00 00 00 80 0C"},  {RADIO_FT1000MP, SetModeVfoB, 1, "00 00 00 81 0C"},
      {RADIO_FT1000MP, SetModeVfoB, 2, "00 00 00 82 0C"},  {RADIO_FT1000MP, SetModeVfoB, 3, "00 00 00 86 0C"},
      {RADIO_FT1000MP, SetModeVfoB, 5, "00 00 00 84 0C"},  {RADIO_FT1000MP, SetModeVfoB, 8, "00 00 00 83 0C"},
      {RADIO_FT1000MP, SetModeVfoB, 16, "00 00 00 8B 0C"}, {RADIO_FT1000MP, SetModeVfoB, 18, "00 00 00 87 0C"},
      {RADIO_FT1000MP, SetModeVfoB, 4, "00 00 00 01 0C"},  {RADIO_FT1000MP, SetModeVfoB, 21, "00 00 00 80 0C"},
      {RADIO_FT1000MP, SetModeVfoB, 22, "00 00 00 81 0C"}, {RADIO_FT1000MP_QSS, SetMode, 2, "00 00 00 82 0C"},
      // FT-990
      {RADIO_FT990, SetMode, 1, "00 00 00 01 0C"},  {RADIO_FT990, SetMode, 2, "00 00 00 02 0C"},
      {RADIO_FT990, SetMode, 3, "00 00 00 06 0C"},  {RADIO_FT990, SetMode, 5, "00 00 00 04 0C"},
      {RADIO_FT990, SetMode, 8, "00 00 00 03 0C"},  {RADIO_FT990, SetMode, 16, "00 00 00 0B 0C"},
      {RADIO_FT990, SetMode, 18, "00 00 00 07 0C"}, {RADIO_FT990, SetMode, 0, "00 00 00 00 0C"},
      {RADIO_FT990, SetMode, 22, "00 00 00 01 0C"},
      // FT-890
      {RADIO_FT890, SetMode, 1, "00 00 00 01 0C"},  {RADIO_FT890, SetMode, 2, "00 00 00 02 0C"},
      {RADIO_FT890, SetMode, 3, "00 00 00 06 0C"},  {RADIO_FT890, SetMode, 5, "00 00 00 04 0C"},
      {RADIO_FT890, SetMode, 11, "00 00 00 03 0C"}, {RADIO_FT890, SetMode, 13, "00 00 00 05 0C"},
      {RADIO_FT890, SetMode, 8, "00 00 00 00 0C"},  {RADIO_FT890, SetMode, 22, "00 00 00 01 0C"},
      // FT-600
      {RADIO_FT600, SetMode, 1, "00 00 00 01 0C"},  {RADIO_FT600, SetMode, 2, "00 00 00 02 0C"},
      {RADIO_FT600, SetMode, 5, "00 00 00 04 0C"},  {RADIO_FT600, SetMode, 11, "00 00 00 03 0C"},
      {RADIO_FT600, SetMode, 19, "00 00 00 09 0C"}, {RADIO_FT600, SetMode, 20, "00 00 00 08 0C"},
      {RADIO_FT600, SetMode, 3, "00 00 00 00 0C"},  {RADIO_FT600, SetMode, 22, "00 00 00 01 0C"},
      // FT-757GX
      {RADIO_FT757GX, SetMode, 1, "00 00 00 01 0C"}, {RADIO_FT757GX, SetMode, 0, "00 00 00 00 0C"},
      {RADIO_FT757GX, SetMode, 2, "00 00 00 00 0C"}, {RADIO_FT757GX, SetMode, 22, "00 00 00 01 0C"},
      // FRG-100
      {RADIO_FRG100, SetMode, 1, "00 00 00 01 0C"}, {RADIO_FRG100, SetMode, 2, "00 00 00 03 0C"},
      {RADIO_FRG100, SetMode, 3, "00 00 00 06 0C"}, {RADIO_FRG100, SetMode, 4, "00 00 00 07 0C"},
      {RADIO_FRG100, SetMode, 5, "00 00 00 04 0C"}, {RADIO_FRG100, SetMode, 0, "00 00 00 00 0C"},
      {RADIO_FRG100, SetMode, 22, "00 00 00 01 0C"},
      // FRG-8800: LSB is the entry for other codes
      {RADIO_FRG8800, SetMode, 1, "00 00 00 02 0C"},  {RADIO_FRG8800, SetMode, 2, "00 00 00 0B 0C"},
      {RADIO_FRG8800, SetMode, 3, "00 00 00 0C 0C"},  {RADIO_FRG8800, SetMode, 5, "00 00 00 00 0C"},
      {RADIO_FRG8800, SetMode, 11, "00 00 00 03 0C"}, {RADIO_FRG8800, SetMode, 13, "00 00 00 08 0C"},
      {RADIO_FRG8800, SetMode, 18, "00 00 00 04 0C"}, {RADIO_FRG8800, SetMode, 0, "00 00 00 01 0C"},
      {RADIO_FRG8800, SetMode, 21, "00 00 00 01 0C"}, {RADIO_FRG8800, SetMode, 22, "00 00 00 02 0C"},
      // VR-5000: 07 m 21 00 00, CW as 07 21 00 00 00
      {RADIO_VR5000, SetMode, 1, "07 01 21 00 00"},  {RADIO_VR5000, SetMode, 2, "07 21 00 00 00"},
      {RADIO_VR5000, SetMode, 3, "07 88 21 00 00"},  {RADIO_VR5000, SetMode, 5, "07 04 21 00 00"},
      {RADIO_VR5000, SetMode, 11, "07 03 21 00 00"}, {RADIO_VR5000, SetMode, 13, "07 84 21 00 00"},
      {RADIO_VR5000, SetMode, 18, "07 48 21 00 00"}, {RADIO_VR5000, SetMode, 0, "07 00 21 00 00"},
      {RADIO_VR5000, SetMode, 22, "07 01 21 00 00"}, {RADIO_VR5000, SetMode, -3, "07 00 21 00 00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run(c.type, c.op, Value(c.value)), c.frames) << "type " << c.type << " mode " << c.value;
}

struct FixedCase {
  int type;
  RadioOp op;
  const char* frames;
  const char* pauses = "";
};

TEST_F(YaesuCatTest, SetUpCloseKeyingAndScanFrames) {
  using enum RadioOp;
  const FixedCase cases[] = {
      {RADIO_FT650, Init, "00 00 00 00 00"},
      {RADIO_FT757GX, Init, "00 00 00 00 04"},
      {RADIO_FT600, Init, ""},
      {RADIO_FT817, Init, "00 00 00 00 00"},
      {RADIO_FT897, Init, "00 00 00 00 00"},
      {RADIO_FT847, Init, "00 00 00 00 00"},
      {RADIO_FT890, Init, ""},
      {RADIO_FT920, Init, ""},
      {RADIO_FT980, Init, ""},
      {RADIO_FT990, Init, "00 00 00 00 05"},
      {RADIO_FT1000MP, Init, ""},
      {RADIO_FRG100, Init, ""},
      {RADIO_VX1700, Init, "FF FF FF FF FF | 00 00 00 00 0F | 00 00 00 00 03", "200 200"},
      {RADIO_VX1700J2B, Init, "FF FF FF FF FF | 00 00 00 00 0F | 00 00 00 00 03", "200 200"},
      {RADIO_FT767, RemoteOn, "00 00 00 00 00"},
      {RADIO_FT980, RemoteOn, "00 00 00 00 00"},
      {RADIO_FRG8800, RemoteOn, "00 00 00 00 00"},
      {RADIO_VR5000, RemoteOn, "00 00 00 00 00"},
      {RADIO_FT767, RemoteOff, "00 00 00 01 00"},
      {RADIO_FT817, RemoteOff, "01 00 00 00 07 | 00 00 00 00 80"},
      {RADIO_FT817DIG, RemoteOff, "01 00 00 00 07 | 00 00 00 00 80"},
      {RADIO_VX1700, RemoteOff, "01 00 00 00 07 | 00 00 00 00 80"},
      {RADIO_FT847, RemoteOff, "00 00 00 00 80"},
      {RADIO_FT980, RemoteOff, "00 00 00 00 00"},
      {RADIO_FRG8800, RemoteOff, "00 00 00 80 00"},
      {RADIO_VR5000, RemoteOff, "80 00 00 00 00"},
      {RADIO_FT1000MP_QSS, RemoteOff, "00 00 00 00 05"},
      {RADIO_FT650, Close, "00 00 00 00 80"},
      {RADIO_FT757GX, Close, "00 00 00 00 04"},
      {RADIO_FT1000MP_QSS, Close, "00 00 00 00 01"},
      {RADIO_FT650, PttOn, "00 00 00 00 08"},
      {RADIO_FT650, PttOff, "00 00 00 00 88"},
      {RADIO_FT817, PttOn, "00 00 00 00 08"},
      {RADIO_FT847, PttOff, "00 00 00 00 88"},
      {RADIO_VX1700J2B, PttOn, "00 00 00 00 08"},
      {RADIO_FT600, PttOn, "00 00 00 01 0F"},
      {RADIO_FT600, PttOff, "00 00 00 00 0F"},
      {RADIO_FT890, PttOn, "00 00 00 01 0F"},
      {RADIO_FT920DATA, PttOn, "00 00 00 01 0F"},
      {RADIO_FT990, PttOff, "00 00 00 00 0F"},
      {RADIO_FT1000MP, PttOn, "00 00 00 01 0F"},
      {RADIO_FT1000MP_QSS, PttOff, "00 00 00 00 0F"},
      {RADIO_FT757GX, PttOn, ""},
      {RADIO_FT767, PttOn, ""},
      {RADIO_FT980, PttOn, ""},
      {RADIO_FRG100, PttOn, ""},
      {RADIO_FRG8800, PttOff, ""},
      {RADIO_VR5000, PttOn, ""},
      {RADIO_FT920, ScanStart, "00 00 00 01 01"},
      {RADIO_FT920DATA, ScanStop, "00 00 00 00 01"},
      {RADIO_FT990, ScanStart, "00 00 00 01 01"},
      {RADIO_FT990, ScanStop, "00 00 00 00 01"},
      {RADIO_FT1000MP_QSS, ScanStart, "00 00 00 01 83"},
      {RADIO_FT1000MP_QSS, ScanStop, "00 00 00 00 83"},
      {RADIO_FT1000MP, ScanStart, ""},
      {RADIO_FT990, SetTxFrequency, "00 00 00 00 85"},
      {RADIO_FT757GX, TuneAntenna, ""},
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(Run(c.type, c.op), c.frames) << "type " << c.type << " " << RadioOp_Word(c.op);
    EXPECT_EQ(Pauses(), c.pauses) << "type " << c.type << " " << RadioOp_Word(c.op);
  }
}

TEST_F(YaesuCatTest, WholeRecordFormsCompareWithTheModelsLastChannel) {
  using enum RadioOp;
  const ChannelRecord a = Record(7100000, MODE_USB, 7150000, MODE_LSB);
  const ChannelRecord b = Record(14205000, MODE_USB, 14205000, MODE_USB);
  const ChannelRecord c = Record(14205000, MODE_CW, 14205000, MODE_CW);
  // FT-757GX: frequency only.
  EXPECT_EQ(Run(RADIO_FT757GX, SetChannel, a), "00 00 71 00 0A");
  EXPECT_EQ(Run(RADIO_FT757GX, SetChannel, a), "00 00 71 00 0A");
  // FT-767: frequency, then the mode when it differs; its remote-on keeps the record.
  EXPECT_EQ(Run(RADIO_FT767, SetChannel, a), "00 00 71 00 08 | 00 00 00 11 0A");
  EXPECT_EQ(Run(RADIO_FT767, SetChannel, b), "00 05 42 01 08");
  EXPECT_EQ(Run(RADIO_FT767, RemoteOn), "00 00 00 00 00");
  EXPECT_EQ(Run(RADIO_FT767, SetChannel, c), "00 05 42 01 08 | 00 00 00 12 0A");
  // FT-600: VFO A receive, VFO B transmit, the changed mode; set-up forgets.
  EXPECT_EQ(Run(RADIO_FT600, SetChannel, a), "00 00 71 00 0A | 00 50 71 00 8A | 00 00 00 01 0C");
  EXPECT_EQ(Run(RADIO_FT600, SetChannel, a), "00 00 71 00 0A | 00 50 71 00 8A");
  Run(RADIO_FT600, Init);
  EXPECT_EQ(Run(RADIO_FT600, SetChannel, a), "00 00 71 00 0A | 00 50 71 00 8A | 00 00 00 01 0C");
  // VR-5000: each of frequency and mode only when it differs.
  EXPECT_EQ(Run(RADIO_VR5000, SetChannel, a), "01 00 71 00 00 | 07 01 21 00 00");
  EXPECT_EQ(Run(RADIO_VR5000, SetChannel, a), "");
  EXPECT_EQ(Run(RADIO_VR5000, SetChannel, b), "01 01 42 05 00");
  EXPECT_EQ(Run(RADIO_VR5000, SetChannel, c), "07 21 00 00 00");
  // FRG-100 (library form): the same rule.
  EXPECT_EQ(Run(RADIO_FRG100, SetChannel, b), "00 05 42 01 0A | 00 00 00 01 0C");
  EXPECT_EQ(Run(RADIO_FRG100, SetChannel, b), "");
  // FT-890 (library form): both, always.
  EXPECT_EQ(Run(RADIO_FT890, SetChannel, b), "00 05 42 01 0A | 00 00 00 01 0C");
  EXPECT_EQ(Run(RADIO_FT890, SetChannel, b), "00 05 42 01 0A | 00 00 00 01 0C");
  // FT-847 (library form): the mode when it differs.
  EXPECT_EQ(Run(RADIO_FT847, SetChannel, b), "01 42 05 00 01 | 01 00 00 00 07");
  EXPECT_EQ(Run(RADIO_FT847, SetChannel, b), "01 42 05 00 01");
  // Models sharing a record keep their own state.
  EXPECT_EQ(Run(RADIO_FT920, SetChannel, b), "00 05 42 01 0A | 00 00 00 01 0C");
  EXPECT_EQ(Run(RADIO_FT920DATA, SetChannel, b), "00 05 42 01 0A | 00 00 00 01 0C");
}

TEST_F(YaesuCatTest, PausedAndDigitalChannelForms) {
  using enum RadioOp;
  const ChannelRecord a = Record(7100000, MODE_USB);
  const ChannelRecord cw = Record(7030000, MODE_CW);
  // Frequency, 200 ms, the record's mode, and 200 ms more once a channel was sent.
  EXPECT_EQ(Run(RADIO_FT817, SetChannel, a), "00 71 00 00 01 | 01 00 00 00 07");
  EXPECT_EQ(Pauses(), "200");
  EXPECT_EQ(Run(RADIO_FT817, SetChannel, cw), "00 70 30 00 01 | 02 00 00 00 07");
  EXPECT_EQ(Pauses(), "200 200");
  // Keying forgets the last channel.
  Run(RADIO_FT817, PttOn);
  EXPECT_EQ(Run(RADIO_FT817, SetChannel, a), "00 71 00 00 01 | 01 00 00 00 07");
  EXPECT_EQ(Pauses(), "200");
  // The digital form: frequency, 200 ms, mode 14, 200 ms.
  EXPECT_EQ(Run(RADIO_FT817DIG, SetDataChannel, a), "00 71 00 00 01 | 0A 00 00 00 07");
  EXPECT_EQ(Pauses(), "200 200");
  EXPECT_EQ(Run(RADIO_VX1700J2B, SetDataChannel, cw), "00 70 30 00 01 | 0A 00 00 00 07");
  EXPECT_EQ(Pauses(), "200 200");
  // The FT-920's data form: 2125 Hz low, USB-D for a USB channel, LSB-D otherwise.
  EXPECT_EQ(Run(RADIO_FT920, SetDataChannel, Record(14072125, MODE_USB)), "00 70 40 01 0A | 00 00 00 0A 0C");
  EXPECT_EQ(Run(RADIO_FT920, SetDataChannel, Record(7037125, MODE_LSB)), "00 35 70 00 0A | 00 00 00 08 0C");
}

// The radio panel's mode buttons: the button's mode goes out, not mode 14,
// and the state is the configured model's.
TEST_F(YaesuCatTest, PanelChannelSelection) {
  const ChannelRecord lsb = Record(3790000, MODE_LSB);
  UseType(RADIO_VX1700J2B);
  VX1700_SetChannel(&lsb);
  EXPECT_EQ(TakeFrames(), "00 37 90 00 01 | 00 00 00 00 07");
  EXPECT_EQ(Pauses(), "200");
  ClearLog();
  VX1700_SetChannel(&lsb);  // the VX-1700J2B sent one before
  EXPECT_EQ(TakeFrames(), "00 37 90 00 01 | 00 00 00 00 07");
  EXPECT_EQ(Pauses(), "200 200");
  // The VX-1700J2B's state is not the FT-817DIG's.
  UseType(RADIO_FT817DIG);
  ClearLog();
  FT817_SetChannel(&lsb);
  EXPECT_EQ(TakeFrames(), "00 37 90 00 01 | 00 00 00 00 07");
  EXPECT_EQ(Pauses(), "200");
}

TEST_F(YaesuCatTest, CommandLibraries) {
  struct Lib {
    int type;
    const char* frames;
  } libs[] = {
      {RADIO_VX1700, "00 00 00 00 0F | 00 00 00 00 03 | 00 00 00 00 85 | 00 00 00 00 02 | 00 00 00 00 82"},
      {RADIO_FT817, "00 00 00 00 85 | 00 00 00 00 02 | 00 00 00 00 82"},
      {RADIO_FT847, "00 00 00 00 4E | 00 00 00 00 8E"},
      {RADIO_FT767, "00 00 00 40 0A | 00 00 00 30 0A"},
      {RADIO_FT980, "00 00 00 40 0A | 00 00 00 30 0A | 00 00 00 0F 05 | 00 00 00 FE 04"},
      {RADIO_FT920, "00 00 00 01 09 | 00 00 00 FF 09 | 00 00 00 00 81 | 00 00 00 01 81 | 00 00 00 00 82"},
      {RADIO_FT1000MP,
       "00 00 00 01 09 | 00 00 00 81 09 | 00 00 00 FF 09 | 00 00 00 01 01 | 00 00 00 00 01 | 00 00 00 00 81 | "
       "00 00 00 01 81 | 00 00 00 00 82 | 00 00 00 00 05 | 00 00 00 02 05 | 00 00 00 00 85 | 00 00 00 00 8C | "
       "00 00 00 01 8C | 00 00 00 80 8C | 00 00 00 81 8C | 00 00 00 84 8C | 00 00 00 00 04 | 00 00 00 01 04 | "
       "00 00 00 01 02 | 00 00 00 01 03"},
      {RADIO_FT990,
       "00 00 00 00 09 | 00 00 00 80 09 | 00 00 00 FF 09 | 00 00 00 00 81 | 00 00 00 01 81 | 00 00 00 00 82 | "
       "00 00 00 01 05 | 00 00 00 00 8C | 00 00 00 01 8C"},
      {RADIO_FT890,
       "00 00 00 01 09 | 00 00 00 FF 09 | 00 00 00 01 01 | 00 00 00 00 01 | 00 00 00 00 81 | 00 00 00 01 81 | "
       "00 00 00 00 82"},
      {RADIO_FT757GX, "00 00 00 00 05 | 00 00 00 00 01"},
      {RADIO_FT650, ""},
      {RADIO_VR5000, ""},
      {RADIO_IC706, ""},  // not of the family
  };
  for (const Lib& l : libs) {
    UseType(l.type);
    const int n = YaesuCat_LibrarySize(l.type);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(YaesuCat_SendLibrary(l.type, i));
    EXPECT_FALSE(YaesuCat_SendLibrary(l.type, n));
    EXPECT_FALSE(YaesuCat_SendLibrary(l.type, -1));
    EXPECT_EQ(TakeFrames(), l.frames) << l.type;
  }
}

TEST_F(YaesuCatTest, VX1700MemorySelectAndStoreAll) {
  using enum RadioOp;
  EXPECT_EQ(Run(RADIO_VX1700, SelectMemory, Value(42)), "00 00 00 2A 02");
  EXPECT_EQ(Run(RADIO_VX1700, SelectMemory, Value(256)), "");
  Db_ClearChannels();
  MakeChannel(1, 7100000, MODE_USB, 7100000, MODE_USB);
  MakeChannel(3, 14205000, MODE_CW, 14205000, MODE_CW);
  // Every channel in use: frequency, 200 ms, mode, 100 ms, store in memory n.
  EXPECT_EQ(Run(RADIO_VX1700, WriteMemories),
            "00 71 00 00 01 | 01 00 00 00 07 | 00 00 00 01 03 | 01 42 05 00 01 | 02 00 00 00 07 | 00 00 00 03 03");
  EXPECT_EQ(Pauses(), "200 100 200 100");
  // The VX-1700J2B stores its channels in the digital mode.
  EXPECT_EQ(Run(RADIO_VX1700J2B, WriteMemories),
            "00 71 00 00 01 | 0A 00 00 00 07 | 00 00 00 01 03 | 01 42 05 00 01 | 0A 00 00 00 07 | 00 00 00 03 03");
}

// FT-767 and FT-980: a reply to a command puts P4 = 00, OP 0B next on the
// wire, ahead of what waits; the reply to the 0B only releases it.
TEST_F(YaesuCatTest, FollowUpAfterEachReplyButNotAfterItsOwn) {
  const uint8_t reply[] = {0x01, 0x0A};
  for (int type : {RADIO_FT767, RADIO_FT980}) {
    UseType(type);
    ClearLog();
    OpArg usb = Value(MODE_USB), hz = Value(7100000);
    RadioSteps_Call(Radio_Model(type), RadioOp::SetMode, &usb);
    RadioSteps_Call(Radio_Model(type), RadioOp::SetFrequency, &hz);
    std::vector<std::string> wire;
    auto next = [&] {
      std::vector<uint8_t> f = pty_.ReadFromStation(300, 5);
      wire.push_back(Hex(f));
    };
    next();  // the mode
    for (int i = 0; i < 4; ++i) {
      Radio_OnReply(reply, 2);
      if (Radio_CatQueue().Waiting() > 0) next();
    }
    EXPECT_EQ(Joined(wire), "00 00 00 11 0A; 00 00 00 00 0B; 00 00 71 00 08; 00 00 00 00 0B") << type;
    EXPECT_EQ(Radio_CatQueue().Waiting(), 0) << type;
    EXPECT_TRUE(pty_.ReadFromStation(50).empty()) << type;
    // A reply while nothing is in flight: the 0B goes out at once and waits
    // for its own answer.
    Radio_OnReply(reply, 2);
    EXPECT_EQ(Hex(pty_.ReadFromStation(300, 5)), "00 00 00 00 0B");
    EXPECT_EQ(Radio_CatQueue().Waiting(), 1);
    Radio_OnReply(reply, 2);
    EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
    EXPECT_TRUE(pty_.ReadFromStation(50).empty());
  }
}

// The others acknowledge every reply, whatever it holds.
TEST_F(YaesuCatTest, RepliesAcknowledge) {
  const uint8_t reply[] = {0x0A};
  for (int type : {RADIO_FT757GX, RADIO_FT817, RADIO_FT1000MP, RADIO_NONE, RADIO_VR5000, RADIO_VX1700J2B}) {
    UseType(type);
    Radio_SendCommand("\x00\x00\x00\x00\x01", 5);
    Radio_SendCommand("\x00\x00\x00\x00\x02", 5);
    ASSERT_EQ(Radio_CatQueue().Waiting(), 2);
    Radio_OnReply(reply, 1);
    EXPECT_EQ(Radio_CatQueue().Waiting(), 1) << type;
    TakeFrames();
  }
}

// The tune dispatcher on the FT-920DATA: every frequency 2125 Hz low.
TEST_F(YaesuCatTest, Ft920DataTunesItsChannel2125HzLow) {
  UseType(RADIO_FT920DATA);
  ChannelRecord* ch = MakeChannel(4, 14072125, MODE_USB, 14072125, MODE_USB);
  Db_SetCurrentChannel(4);
  Radio_TuneChannel(ch);
  EXPECT_EQ(TakeFrames(), "00 00 00 01 0C | 00 70 40 01 0A");
}

}  // namespace
