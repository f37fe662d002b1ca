// Yaesu ASCII family: the texts of every model's reached operations and of
// the command library, worked out by hand from the command layouts.
#include "radio/drivers/yaesu_ascii.h"

#include <string>

#include "driver_capture.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"
#include "radio/radio_steps.h"

namespace {

class YaesuAsciiTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    Observe();
  }
  // One reached operation of the type's row, built in a fresh slot as the
  // dispatchers do; the text it sent.
  std::string Run(int type, RadioOp op, int value = 0) {
    UseType(type);
    OpCall c;
    c.model = &Radio_Model(type);
    c.slot = Radio_NextCommandSlot();
    c.arg[0].value = value;
    Radio_Model(type).ops->op[static_cast<int>(op)](c);
    return TakeText();
  }
  std::string Lib(int type, const char* name, std::initializer_list<long long> args = {}) {
    UseType(type);
    YaesuAscii_Send(type, nullptr, name, args);
    return TakeText();
  }
};

constexpr int kTypes[] = {RADIO_FT450,   RADIO_FT450HS, RADIO_FT2000,   RADIO_FT2000HS,  RADIO_FTDX9000,
                          RADIO_FT950,   RADIO_FT950HS, RADIO_FTDX5000, RADIO_FTDX5000HS};

bool IsFt450(int type) { return type == RADIO_FT450 || type == RADIO_FT450HS; }

TEST_F(YaesuAsciiTest, FrequencyField) {
  for (int type : kTypes) {
    EXPECT_EQ(Run(type, RadioOp::SetFrequency, 7102500), "FA07102500;") << type;
    EXPECT_EQ(Run(type, RadioOp::SetFrequency, 14070000), "FA14070000;") << type;
    EXPECT_EQ(Run(type, RadioOp::SetFrequency, 0), "FA00000000;") << type;
    EXPECT_EQ(Run(type, RadioOp::SetFrequency, 99999999), "FA99999999;") << type;
    // Eight digits hold up to 99.999999 MHz: a frequency above is not sent
    // (it would reach the radio 100 MHz low).
    EXPECT_EQ(Run(type, RadioOp::SetFrequency, 100000000), "") << type;
    EXPECT_EQ(Run(type, RadioOp::SetFrequency, 144300000), "") << type;
    EXPECT_EQ(Run(type, RadioOp::SetFrequency, -1), "") << type;
  }
  Db_SetTraceCommands(1);
  Run(RADIO_FT950, RadioOp::SetFrequency, 144300000);
  EXPECT_NE(Display_GetEventText().find("[FT950 frequency 144300000 Hz does not fit the radio's field: not sent]"),
            std::string::npos)
      << Display_GetEventText();
}

TEST_F(YaesuAsciiTest, ModeTables) {
  struct Mode {
    int code;
    char ft2000, ft450;
  } modes[] = {
      {0, '1', '1'},   {1, '2', '2'},  {2, '3', '3'},  {3, '4', '4'},  {5, '5', '5'},  {6, '6', '6'},
      {8, '7', '7'},   {10, '9', '9'}, {13, 'D', 'D'}, {16, '8', '1'}, {17, 'B', 'B'},
      // The data modes: the FT-450's own; the others go out as their sideband.
      {21, '1', '8'},  {22, '2', 'C'},
      // Codes without a character of their own are LSB.
      {4, '1', '1'},   {7, '1', '1'},  {9, '1', '1'},  {11, '1', '1'}, {12, '1', '1'}, {14, '1', '1'},
      {15, '1', '1'},  {18, '1', '1'}, {23, '1', '1'}, {-1, '1', '1'},
  };
  for (int type : kTypes) {
    for (const Mode& m : modes) {
      const std::string want = std::string("MD0") + (IsFt450(type) ? m.ft450 : m.ft2000) + ";";
      EXPECT_EQ(Run(type, RadioOp::SetMode, m.code), want) << "type " << type << " mode " << m.code;
    }
  }
}

TEST_F(YaesuAsciiTest, LevelKeyingAndReplies) {
  for (int type : kTypes) {
    EXPECT_EQ(Run(type, RadioOp::SetVolume, 0), "AG0000;") << type;
    EXPECT_EQ(Run(type, RadioOp::SetVolume, 25), "AG0025;") << type;
    EXPECT_EQ(Run(type, RadioOp::SetVolume, 100), "AG0100;") << type;
    EXPECT_EQ(Run(type, RadioOp::SetVolume, 200), "AG0200;") << type;
    EXPECT_EQ(Run(type, RadioOp::SetVolume, 255), "AG0255;") << type;
    EXPECT_EQ(Run(type, RadioOp::SetVolume, 256), "") << type;
    EXPECT_EQ(Run(type, RadioOp::SetVolume, -1), "") << type;
    EXPECT_EQ(Run(type, RadioOp::PttOn), "TX1;") << type;
    EXPECT_EQ(Run(type, RadioOp::PttOff), "TX0;") << type;
  }
}

// Through the dispatchers: mute and unmute by level, close with the unmuted
// level, the FT-450's CAT emulation data mode.
TEST_F(YaesuAsciiTest, DispatchersSendTheLevelsAndTheDataMode) {
  Cfg()->muteUseCat = 1;
  Cfg()->mutedAudioLevel = 0;
  Cfg()->unmutedAudioLevel = 25;
  UseType(RADIO_FTDX5000);
  Radio_MuteReceiver();
  EXPECT_EQ(TakeText(), "AG0000;");
  Radio_UnmuteReceiver();
  EXPECT_EQ(TakeText(), "AG0025;");
  Radio_Close();
  EXPECT_EQ(TakeText(), "AG0025;");
  UseType(RADIO_FT450);
  Radio_EmulationDataModeOn(0x06, false);
  EXPECT_EQ(TakeText(), "MD0C;");
  UseType(RADIO_FT450HS);
  Radio_EmulationDataModeOn(0x06, false);
  EXPECT_EQ(TakeText(), "");
}

TEST_F(YaesuAsciiTest, LibraryCommandsWithArguments) {
  struct Case {
    int type;
    const char* name;
    std::initializer_list<long long> args;
    const char* text;
  } cases[] = {
      {RADIO_FT2000, "FL", {1, 5}, "FL002009;"},
      {RADIO_FT2000, "FL", {5, 4}, "FL009007;"},
      {RADIO_FT2000, "FL", {0, 6}, "FL000010;"},
      {RADIO_FT2000, "FL", {7, 0}, ""},
      {RADIO_FT950, "MR", {7, 0}, "MR0 07;"},
      {RADIO_FT950, "MR", {42, 1}, "MR1 42;"},
      {RADIO_FT450, "MC", {3}, "MC 03;"},
      {RADIO_FTDX5000, "LK", {0}, "LK1;"},
      {RADIO_FTDX5000, "LK", {1}, "LK0;"},
      {RADIO_FTDX5000, "XT", {0}, "XT1;"},
      {RADIO_FTDX9000, "MX", {7}, "MX0;"},
      {RADIO_FT450, "RT", {0}, "RT1;"},
      {RADIO_FT950, "SC", {1}, "SC0;"},
      {RADIO_FT2000, "IS0-", {250}, "IS0-0250;"},
      {RADIO_FT2000, "IS0+", {9999}, "IS0+9999;"},
      {RADIO_FT2000, "IS0+", {10000}, ""},
      {RADIO_FT2000, "IS", {42}, "IS0042;"},
      {RADIO_FTDX9000, "IS1+", {100}, "IS1+0100;"},
      {RADIO_FT950, "IS1+", {100}, ""},  // the FTDX copies only
      {RADIO_FT2000, "FW", {1234}, "FW1234;"},
      {RADIO_FT2000, "PC", {123}, "PC123;"},
      {RADIO_FT2000, "PR", {7}, "PR007;"},
      {RADIO_FT450, "RG0", {255}, "RG0255;"},
      {RADIO_FT2000, "PT", {5}, "PT05;"},
      {RADIO_FT2000, "SH", {12}, "SH12;"},
      {RADIO_FT2000, "SL", {3}, "SL03;"},
      {RADIO_FT2000, "VB", {99}, "VB99;"},
      {RADIO_FT2000, "TN", {100}, ""},
      {RADIO_FTDX5000, "FB", {14070000}, "FB14070000;"},
      {RADIO_FTDX5000, "FB", {100000000}, ""},
      {RADIO_FTDX5000, "MD1", {1}, "MD12;"},
      {RADIO_FT950, "MD1", {22}, "MD12;"},
      {RADIO_FT950, "MD1", {16}, "MD18;"},
      {RADIO_FT450, "MD1", {1}, ""},  // not in the FT-450 copy
      {RADIO_FT2000, "AG1", {999}, "AG1999;"},
      {RADIO_FT450, "AG1", {5}, ""},
      {RADIO_FT450, "BP01", {123}, "BP01123;"},
      {RADIO_FTDX5000, "BP0", {5}, "BP0005;"},
      {RADIO_FTDX9000, "BP1", {750}, "BP1750;"},
      {RADIO_FTDX5000, "BP01", {5}, ""},
      {RADIO_FT2000, "BS", {'A', 'B'}, "BSAB;"},
      {RADIO_FTDX5000, "BS", {'A', 'B'}, ""},
      {RADIO_FT450, "DS", {'1'}, "DS1;"},
      {RADIO_FT950, "ED", {'+', 5}, "ED+05;"},
      {RADIO_FT950, "EU", {'-', 42}, "EU-42;"},
      {RADIO_FT950, "FK", {'2'}, "FK2;"},
      {RADIO_FT950, "FS", {'1'}, "FS1;"},
      {RADIO_FT2000, "DA", {12, 34}, "DA1234;"},
      {RADIO_FT2000, "DA", {100, 1}, ""},
      {RADIO_FT2000, "DA char", {'X'}, "DAX;"},
      {RADIO_FT2000, "DA char", {';'}, ""},  // the terminator would end the command early
      {RADIO_FT2000, "DA char", {0x07}, ""},
      {RADIO_FT2000, "FR", {2}, "FR2;"},
      {RADIO_FT2000, "FR", {3}, ""},
      {RADIO_FT450, "FR", {0}, ""},
      {RADIO_FT450, "FT", {1}, "FT1;"},
      {RADIO_FT450, "RM", {3}, "RM3;"},
      {RADIO_FT450, "RM", {4}, ""},
      {RADIO_FTDX5000, "NL0", {5}, "NL0005;"},
      {RADIO_FTDX5000, "NL1", {999}, "NL1999;"},
      {RADIO_FT450, "NL0", {5}, ""},
      // The memory write: flag, blank, 2 digits, "00", 9 digits of frequency,
      // the mode, a flag, "0" for 1 else "1", 2 digits, blank, ";" (24 bytes).
      {RADIO_FT2000, "MW", {0, 5, 7102500, MODE_USB, 0, 0, 9}, "MW0 050000710250020109 ;"},
      {RADIO_FT450, "MW", {1, 99, 146520000, MODE_FM, 1, 1, 0}, "MW1 990014652000041000 ;"},
      {RADIO_FT2000, "MW", {0, 5, 7102500, MODE_FMW, 0, 0, 9}, ""},
      {RADIO_FT2000, "MW", {0, 5, 1000000000, MODE_USB, 0, 0, 9}, ""},
      {RADIO_FT2000, "MW", {0, 5, 7102500, MODE_USB, 0, 0}, ""},  // an argument short
      {RADIO_FT2000, "XX", {}, ""},
      {RADIO_IC706, "FA", {7100000}, ""},  // not of the family
  };
  for (const Case& c : cases) EXPECT_EQ(Lib(c.type, c.name, c.args), c.text) << c.type << " " << c.name;
}

TEST_F(YaesuAsciiTest, FixedCommandsAndWhichCopiesHoldThem) {
  struct Held {
    const char* text;
    bool ft2000, ft950, ftdx9000, ftdx5000, ft450;
  } held[] = {
      {"FA;", 1, 1, 1, 1, 1},    {"AG0000;", 1, 1, 1, 1, 1}, {"FL009007;", 1, 1, 1, 1, 1}, {"VB00;", 1, 1, 1, 1, 1},
      {"RG0255;", 1, 1, 1, 1, 1}, {"TX1;", 1, 1, 1, 1, 1},   {"AG1000;", 1, 1, 1, 1, 0},   {"GT14;", 1, 1, 1, 1, 0},
      {"NB02;", 1, 1, 1, 1, 0},   {"NR1;", 1, 1, 1, 1, 0},    {"AC001;", 1, 1, 0, 0, 1},    {"BP01;", 1, 1, 0, 0, 1},
      {"EK;", 1, 1, 0, 0, 1},     {"NR11;", 1, 1, 0, 0, 0},   {"AC1;", 0, 0, 1, 1, 0},      {"BP1;", 0, 0, 1, 1, 0},
      {"NR;", 0, 0, 1, 1, 0},     {"NB;", 0, 0, 0, 0, 1},
  };
  const int types[] = {RADIO_FT2000HS, RADIO_FT950, RADIO_FTDX9000, RADIO_FTDX5000HS, RADIO_FT450};
  for (const Held& h : held) {
    const bool in[] = {h.ft2000, h.ft950, h.ftdx9000, h.ftdx5000, h.ft450};
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(Lib(types[i], h.text), in[i] ? h.text : "") << h.text << " on type " << types[i];
  }
  // Every copy's commands, counted from the command lists: the reached five,
  // the fixed texts (91 in all copies, 21 not in the FT-450's, 8 of the
  // FT-2000 form with the FT-450, 2 of the FT-2000 and FT-950 only, 6 of the
  // FTDX copies, 1 of the FT-450's) and the builders with arguments (38, 35,
  // 33).
  EXPECT_EQ(YaesuAscii_CommandCount(RADIO_FT2000), 5 + 91 + 21 + 8 + 2 + 38);
  EXPECT_EQ(YaesuAscii_CommandCount(RADIO_FT950HS), 5 + 91 + 21 + 8 + 2 + 38);
  EXPECT_EQ(YaesuAscii_CommandCount(RADIO_FTDX9000), 5 + 91 + 21 + 6 + 35);
  EXPECT_EQ(YaesuAscii_CommandCount(RADIO_FTDX5000), 5 + 91 + 21 + 6 + 35);
  EXPECT_EQ(YaesuAscii_CommandCount(RADIO_FT450HS), 5 + 91 + 8 + 1 + 33);
  EXPECT_EQ(YaesuAscii_CommandCount(RADIO_FT817), 0);
  // Each fixed command sends its own text, within the 3..24 bytes of the family.
  for (int type : types) {
    for (int i = 0; i < YaesuAscii_CommandCount(type); ++i) {
      const std::string name = YaesuAscii_CommandName(type, i);
      if (name.back() != ';') continue;
      EXPECT_EQ(Lib(type, name.c_str()), name) << type;
    }
  }
  EXPECT_EQ(YaesuAscii_CommandName(RADIO_FT2000, 10000), nullptr);
}

}  // namespace
