#include "ui/frame/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {
// Six station situations, one column each in the expectations below:
//   A held, scanning (state 2), 2G options, no modem, no tuner
//   B held, scanning stopped (state 1), AQC-ALE on in the options, modem,
//     tuner and the map file on
//   C held, linked in 2G, no word arriving, modem on
//   D held, linked in AQC-ALE mode, a word arriving
//   E released, scanning (state 2), AQC-ALE on in the options, map file on
//   F held, in an individual call (state 6), not scanning
CommandInputs Situation(char which) {
  CommandInputs in;
  switch (which) {
    case 'A': in.held = true; in.linkState = 2; in.scanning = true; break;
    case 'B':
      in.held = true; in.linkState = 1; in.aqcEnabled = true;
      in.modemEnabled = true; in.tunerEnabled = true; in.googleEarth = true;
      break;
    case 'C': in.held = true; in.linkState = 11; in.modemEnabled = true; break;
    case 'D': in.held = true; in.linkState = 11; in.aqcMode = true; in.aqcEnabled = true; in.wordSync = true; break;
    case 'E': in.linkState = 2; in.scanning = true; in.aqcEnabled = true; in.googleEarth = true; break;
    case 'F': in.held = true; in.linkState = 6; break;
  }
  return in;
}
const char kSituations[] = "ABCDEF";

struct Expect {
  int id;
  const char *enabled;  // per situation A..F: E enabled, - disabled
  bool held;
};

// Written from the operator's manual of the command set, one row per command.
const Expect kExpected[] = {
    {57665, "EEEEEE", false}, {57634, "EEEEEE", false}, {57635, "------", false}, {57637, "------", false},
    {57643, "EEEEEE", false},
    // Configuration
    {32810, "EEEEEE", false}, {32867, "EEEEEE", false}, {32863, "EEEEEE", false}, {32896, "EEEEEE", false},
    {32839, "EEEEEE", true},  {32855, "EEEEEE", false}, {32822, "EEEEEE", false}, {32860, "EEEEEE", true},
    {32857, "EEEEEE", false}, {32859, "EEEEEE", false}, {32913, "EEEEEE", false},
    // Tools: the tuner item only with the tuner enabled
    {32866, "EEEEEE", true},  {32853, "EEEEEE", false}, {32901, "EEEEEE", false}, {32836, "EEEEEE", false},
    {32910, "-E----", false}, {32926, "EEEEEE", false},
    // Channels
    {32796, "EEEEEE", false}, {32772, "EEEEEE", false}, {32773, "EEEEEE", false}, {32907, "EEEEEE", false},
    {32809, "EEEEEE", false}, {32823, "EEEEEE", true},  {32894, "EEEEEE", false},
    // Addresses
    {32798, "EEEEEE", false}, {32799, "EEEEEE", false}, {32797, "EEEEEE", false}, {32801, "EEEEEE", false},
    {32802, "EEEEEE", false}, {32800, "EEEEEE", false}, {32804, "EEEEEE", false}, {32805, "EEEEEE", false},
    {32803, "EEEEEE", false}, {32807, "EEEEEE", false}, {32808, "EEEEEE", false}, {32806, "EEEEEE", false},
    {32825, "EEEEEE", false}, {32834, "EEEEEE", false},
    // Scan: Start Scan while held only when not scanning, released always
    {32812, "-EEEEE", true},  {32813, "E---E-", false}, {32847, "------", false}, {32849, "-EEE-E", true},
    // Call: not in a call means states 1 to 4; Group also not with AQC-ALE on
    {32779, "EE--E-", true},  {32780, "EE--E-", true},  {32781, "E---E-", true},  {32782, "EE--E-", true},
    {32783, "EE--E-", true},  {32784, "EE--E-", true},  {32785, "EE--E-", true},  {32908, "EEEEEE", false},
    {32815, "EEEEEE", false},
    // Data: the FS-1052 message needs the modem
    {32820, "EEEEEE", true},  {32821, "EEEEEE", false}, {32817, "EEEEEE", true},  {32818, "EEEEEE", true},
    {32862, "-EE---", false}, {32845, "EEEEEE", true},
    // AQC: linked in AQC-ALE mode only
    {32895, "---E--", true},  {32897, "---E--", true},  {32898, "---E--", true},  {32899, "---E--", true},
    {32905, "---E--", true},  {32902, "---E--", false}, {32903, "---E--", false}, {32904, "---E--", false},
    // Clear: linked, either mode
    {32786, "--EE--", true},  {32787, "--EE--", true},  {32788, "--EE--", true},  {32789, "--EE--", true},
    // QRG files and help
    {32814, "EEEEEE", false}, {32819, "EEEEEE", false}, {57664, "EEEEEE", false}, {57670, "EEEEEE", false},
    // Toolbar-only buttons: Send AMD needs a quiet link, the last one is unused
    {32835, "EEEEEE", false}, {32833, "EEEEEE", true},  {32828, "EEEEEE", true},  {32850, "-EEE-E", true},
    {139, "EE--E-", true},    {166, "--E---", true},    {156, "--EE--", true},    {32900, "------", false},
    // Right-button menus
    {32917, "EEEEEE", false}, {32918, "EEEEEE", false}, {32919, "EEEEEE", false}, {32920, "EEEEEE", false},
    {32921, "EEEEEE", false}, {32924, "EEEEEE", false}, {32925, "EEEEEE", false},
};
}  // namespace

TEST(CommandTable, EveryCommandIsEnabledByItsRuleInEachSituation) {
  for (const Expect &e : kExpected) {
    const CommandRow *row = Command_Find(e.id);
    ASSERT_NE(row, nullptr) << e.id;
    EXPECT_EQ(row->held, e.held) << e.id;
    for (int s = 0; s < 6; ++s) {
      SCOPED_TRACE(std::string("command ") + std::to_string(e.id) + " situation " + kSituations[s]);
      EXPECT_EQ(Command_IsEnabled(row->rule, Situation(kSituations[s])), e.enabled[s] == 'E');
    }
  }
}

TEST(CommandTable, OnlyGoogleEarthIsACheckItemAndFollowsTheOption) {
  for (int i = 0; i < kCommandRowCount; ++i) {
    const CommandRow &row = kCommandRows[i];
    const char *checked = row.id == 32926 ? "-1--1-" : nullptr;
    for (int s = 0; s < 6; ++s) {
      const int want = checked == nullptr ? -1 : (checked[s] == '1' ? 1 : 0);
      EXPECT_EQ(Command_IsChecked(row.check, Situation(kSituations[s])), want) << row.id << " " << kSituations[s];
    }
  }
}

TEST(CommandTable, EachIdHasOneRowAndTheTableHoldsNoOthersThanExpected) {
  std::set<int> ids;
  for (int i = 0; i < kCommandRowCount; ++i) EXPECT_TRUE(ids.insert(kCommandRows[i].id).second) << kCommandRows[i].id;
  for (const Expect &e : kExpected) ids.erase(e.id);
  // What remains are the document and pane shortcuts, always enabled.
  const std::set<int> shortcuts = {57600, 57601, 57603, 57606, 57607, 57680, 57681};
  EXPECT_EQ(ids, shortcuts);
  for (int id : shortcuts) EXPECT_EQ(Command_Find(id)->rule, RULE_ALWAYS) << id;
}

TEST(CommandTable, ToolbarButtonsInOrderWithTheirTips) {
  const struct {
    int id;
    const char *tip;
  } want[] = {{32835, "Clear Screen"},
              {32833, "Toggle Receiver Muting"},
              {32828, "Push to Talk"},
              {0, ""},
              {32850, "Step Back a Channel"},
              {32813, "Pause Scan"},
              {32849, "Step Forward a Channel"},
              {32812, "Resume Scan"},
              {0, ""},
              {139, "Individual Call"},
              {166, "Send AMD"},
              {156, "Individual Clear"},
              {32815, "Kill current Link or Outgoing Call"},
              {0, ""},
              {32853, "Manually Control Radio  Assets"},
              {0, ""},
              {32866, "Manual Voice ID"},
              {0, ""},
              {32900, ""}};
  ASSERT_EQ(kToolButtonRowCount, static_cast<int>(sizeof want / sizeof want[0]));
  for (int i = 0; i < kToolButtonRowCount; ++i) {
    EXPECT_EQ(kToolButtonRows[i].id, want[i].id) << i;
    EXPECT_STREQ(kToolButtonRows[i].tip, want[i].tip) << i;
  }
}

// A system set to UK English shows "Start" and "Stop" on the two scan
// buttons; every other tip, and every other language, keeps the US text.
TEST(CommandTable, UkEnglishTipsOfTheScanButtons) {
  const struct {
    int row;
    const char *locale;
    const char *tip;
  } cases[] = {
      {5, "en_GB", "Stop"},       {7, "en_GB", "Start"},      {5, "en_US", "Pause Scan"},
      {7, "en_US", "Resume Scan"}, {7, "de_DE", "Resume Scan"}, {7, "C", "Resume Scan"},
      {7, nullptr, "Resume Scan"}, {4, "en_GB", "Step Back a Channel"}, {0, "en_GB", "Clear Screen"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string("row ") + std::to_string(c.row) + " " + (c.locale ? c.locale : "(none)"));
    EXPECT_STREQ(Command_ToolTip(kToolButtonRows[c.row], c.locale), c.tip);
  }
}

TEST(CommandTable, ShortcutKeys) {
  const struct {
    const char *key;
    int id;
  } want[] = {{"Ctrl+N", 57600}, {"Ctrl+O", 57601}, {"Ctrl+S", 57603}, {"Ctrl+P", 57607},
              {"Ctrl+Z", 57643}, {"Alt+Backspace", 57643}, {"Ctrl+X", 57635}, {"Shift+Del", 57635},
              {"Ctrl+C", 57634}, {"Ctrl+Ins", 57634}, {"Ctrl+V", 57637}, {"Shift+Ins", 57637},
              {"F6", 57680}, {"Shift+F6", 57681}};
  ASSERT_EQ(kAcceleratorRowCount, static_cast<int>(sizeof want / sizeof want[0]));
  for (int i = 0; i < kAcceleratorRowCount; ++i) {
    EXPECT_STREQ(kAcceleratorRows[i].key, want[i].key);
    EXPECT_EQ(kAcceleratorRows[i].id, want[i].id);
  }
}
