// The model table: the type index, the named constants, and what every row
// must hold for the dispatchers to run it (the bytes of every type and
// operation are in radio_table.golden).
#include "radio/models.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "radio/radio_steps.h"
#include "radio_fixture.h"

namespace {

TEST(Models, RadioTypeIndex) {
  struct Case {
    int type;
    const char* keyword;
    RadioFamily family;
  };
  const Case cases[] = {
      {0, "UNKNOWN", FAMILY_NONE},           {1, "GENERIC ICOM", FAMILY_ICOM_CIV},
      {7, "IC706MkII", FAMILY_ICOM_CIV},     {43, "ICM700PRO", FAMILY_ICOM_MARINE},
      {50, nullptr, FAMILY_NONE},            {57, "KENWOOD_HS", FAMILY_KENWOOD_TS},
      {71, "FT817DIG", FAMILY_YAESU_CAT},    {98, "RF350ALK_TNC", FAMILY_RF},
      {131, "NONE", FAMILY_YAESU_CAT},       {134, "DLL-RADIO", FAMILY_RADIO_CONTROL},
      {135, nullptr, FAMILY_NONE},           {153, "SEA235", FAMILY_ICOM_MARINE},
      {158, "ICOM-ICOM", FAMILY_ICOM_CIV},   {159, nullptr, FAMILY_NONE},
      {160, "WJCSMA-ICOM", FAMILY_ICOM_CIV}, {175, "IC9100", FAMILY_ICOM_CIV},
  };
  for (const auto& c : cases) {
    const char* k = RadioType_Keyword(c.type);
    if (c.keyword)
      EXPECT_STREQ(k, c.keyword) << c.type;
    else
      EXPECT_EQ(k, nullptr) << c.type;
    EXPECT_EQ(RadioType_Family(c.type), c.family) << c.type;
    EXPECT_EQ(Radio_Model(c.type).keyword, k) << c.type;
  }
  EXPECT_EQ(RadioType_Keyword(-1), nullptr);
  EXPECT_EQ(RadioType_Keyword(176), nullptr);
  EXPECT_EQ(RadioType_FromKeyword("FT817DIG"), 71);
  EXPECT_EQ(RadioType_FromKeyword("DLL-RADIO"), 134);
  EXPECT_EQ(RadioType_FromKeyword("ft817dig"), -1);
  EXPECT_EQ(RadioType_FromKeyword(nullptr), -1);
  int named = 0;
  for (int t = 0; t <= RADIO_TYPE_MAX; ++t) named += RadioType_Keyword(t) != nullptr;
  EXPECT_EQ(named, 172);  // 176 numbers less 50, 52, 135 and 159
}

TEST(Models, NamedConstantsAreTheKeywordsNumbers) {
  EXPECT_EQ(RADIO_GENERIC_ICOM, 1);
  EXPECT_EQ(RADIO_IC706MkII, 7);
  EXPECT_EQ(RADIO_KENWOOD, 53);
  EXPECT_EQ(RADIO_SGC2000, 63);
  EXPECT_EQ(RADIO_NONE, 131);
  EXPECT_EQ(RADIO_DLL_RADIO, 134);
  EXPECT_EQ(RADIO_ICOM_ICOM, 158);
  EXPECT_EQ(RADIO_SECOND_RADIO, 159);
  EXPECT_EQ(RADIO_WJCSMA_ICOM, 160);
  EXPECT_EQ(RADIO_IC9100, 175);
  EXPECT_EQ(RadioType_FromKeyword("IC7410"), RADIO_IC7410);
}

TEST(Models, EveryNumberHasItsRowAndOthersGetTheEmptyOne) {
  for (int t = 0; t <= RADIO_TYPE_MAX; ++t) EXPECT_EQ(Radio_Model(t).type, t);
  EXPECT_EQ(&Radio_Model(-1), &Radio_Model(0));
  EXPECT_EQ(&Radio_Model(176), &Radio_Model(0));
  // Type 0 sends nothing anywhere.
  const RadioModel& none = Radio_Model(0);
  EXPECT_TRUE(none.tune.Empty() && none.panel.Empty() && none.ptt.on.Empty() && none.close.Empty());
  EXPECT_EQ(none.setupForm, SetupForm::None);
}

std::vector<Script> ScriptsOf(const RadioModel& m) {
  return {m.setup.afterOpen, m.setup.steps, m.tune,       m.panel,        m.pass.frequency, m.pass.mode,
          m.split,           m.scan.start,  m.scan.stop,  m.ptt.on,       m.ptt.voiceOn,    m.ptt.off,
          m.ptt.voiceOff,    m.volume,      m.mute.mute,  m.mute.unmute,  m.close,          m.reply,
          m.timer,           m.txPoll,      m.antenna,    m.stored,       m.memorySwitch,   m.emulationData};
}

// A built family leaves no call of its rows unbuilt: a wrong operation word
// in a row would otherwise send nothing without a failing byte test.
TEST(Models, BuiltFamiliesHaveEveryOperationTheirRowsCall) {
  for (int t = 0; t <= RADIO_TYPE_MAX; ++t) {
    const RadioModel& m = Radio_Model(t);
    const bool built =
        m.family == FAMILY_ICOM_CIV || m.family == FAMILY_KENWOOD_TS || m.family == FAMILY_YAESU_CAT ||
        m.family == FAMILY_YAESU_ASCII ||
        m.family == FAMILY_ICOM_MARINE || m.family == FAMILY_MICOM ||
        m.family == FAMILY_FLEX_SDR || m.family == FAMILY_KENWOOD_TK || m.family == FAMILY_TCI8174 ||
        m.family == FAMILY_UNIT_ADDRESS || m.family == FAMILY_DOLLAR_ADDRESS || m.family == FAMILY_JRC ||
        m.family == FAMILY_JSB196 || m.family == FAMILY_RF || m.family == FAMILY_KACHINA ||
        m.family == FAMILY_SGC2000 || m.family == FAMILY_PCR || m.family == FAMILY_AR ||
        m.family == FAMILY_SMALL_TEXT || m.family == FAMILY_TENTEC_STAR || m.family == FAMILY_SKANTI ||
        m.family == FAMILY_GENERIC_FILE || m.family == FAMILY_SMALL_MARINE ||
        m.family == FAMILY_TENTEC_TUNING;
    for (const Script& s : ScriptsOf(m)) {
      for (int i = 0; i < s.count; ++i) {
        const Step& step = s.steps[i];
        if (step.kind == StepKind::Control) {
          EXPECT_NE(step.control, nullptr) << t;
        }
        if (step.kind != StepKind::Call) continue;
        const RadioModel& target = (step.flags & kStepSecond) ? Radio_Model(RADIO_SECOND_RADIO) : m;
        // Every call has a trace name.
        EXPECT_TRUE(step.name || target.prefix) << "type " << t << " " << RadioOp_Word(step.op);
        if (built) {
          EXPECT_NE(target.ops->op[static_cast<int>(step.op)], nullptr)
              << "type " << t << " calls " << RadioOp_Word(step.op) << " of " << target.ops->family;
        }
      }
    }
  }
}

TEST(Models, SetUpRowsOpenWithSettingsThePortTakes) {
  for (int t = 0; t <= RADIO_TYPE_MAX; ++t) {
    const RadioModel& m = Radio_Model(t);
    if (m.setupForm != SetupForm::Port) continue;
    SerialSettings parsed;
    ASSERT_NE(m.serial.settings, nullptr) << t;
    EXPECT_TRUE(Serial_ParseSettings(m.serial.settings, &parsed)) << t << " " << m.serial.settings;
    EXPECT_NE(m.serial.termA, kKeepTerminator) << t;
  }
  // The types without a set-up leave the port closed: 0, 50, 52, the
  // Kenwood variants, 79, 95, 135, 159.
  for (int t : {0, 50, 52, 54, 55, 56, 58, 59, 60, 79, 95, 135, 159})
    EXPECT_EQ(Radio_Model(t).setupForm, SetupForm::None) << t;
}

class NotBuiltTest : public RadioTest {};

// A family that is not built sends nothing; with serial tracing on the
// console says so, so a radio that does not follow is explained. Every
// family is built now: the TT550's row without its family table stands for
// one that is not.
TEST_F(NotBuiltTest, CallsLeaveATraceLineAndSendNothing) {
  PtyPair pty;
  OpenCatOnPty(pty);
  Cfg()->radioType = RADIO_TT550;
  RadioModel unbuilt = Radio_Model(RADIO_TT550);
  unbuilt.ops = nullptr;
  auto tune = [&unbuilt](const ChannelRecord* ch) {
    StepContext ctx;
    ctx.model = &unbuilt;
    ctx.record = ch;
    RadioSteps_Run(unbuilt.tune, ctx);
  };
  Db_SetTraceSerial(1);
  ChannelRecord* ch = MakeChannel(1, 7100000, 1, 7100000, 1);
  tune(ch);
  const std::string text = Display_GetEventText();
  EXPECT_NE(text.find("SERIAL TX: none, driver not built: TT550_SetChannel(ch1)\n"), std::string::npos) << text;
  EXPECT_EQ(Radio_CatQueue().Waiting(), 0);
  EXPECT_TRUE(pty.ReadFromStation(50).empty());
  // Without tracing nothing is printed.
  Db_SetTraceSerial(0);
  Display_ResetForTest();
  tune(ch);
  EXPECT_EQ(Display_GetEventText().find("not built"), std::string::npos);
}

}  // namespace
