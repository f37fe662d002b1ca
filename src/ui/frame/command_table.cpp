/*
 * Holds the tables that describe the program's commands, toolbar buttons and shortcut keys, and
 * decides from the station's state whether a command is enabled or checked. The tables are tied
 * together by command id: a button or key names an id, and the command row with that id gives its
 * rule and check kind. Those are judged against a snapshot of inputs passed in by the caller, so
 * the decisions themselves read no global state. The snapshot comes through a replaceable function
 * pointer, which lets tests supply any state.
 */
#include "ui/frame/command_table.h"

#include <cstring>

#include "ale/link/link_sm.h"
#include "audio/fsk8.h"
#include "core/db/db.h"
#include "core/events.h"

namespace {
// This mark is separate from the enable rule, and Command_IsEnabled does not see it. "Recorder"
// carries H with RULE_ALWAYS, so its rule leaves it enabled even while the resources are released.
constexpr bool H = true;   // needs the resources held
constexpr bool F = false;  // works either way
}  // namespace

// In menu order; the toolbar-only and right-button commands last.
const CommandRow kCommandRows[] = {
    {57665, "File", nullptr, "Exit", F, RULE_ALWAYS, CHECK_NONE},
    {57634, "Edit", nullptr, "Copy", F, RULE_ALWAYS, CHECK_NONE},
    {ID_EDIT_CUT, "Edit", nullptr, "Cut", F, RULE_DISABLED, CHECK_NONE},
    {ID_EDIT_PASTE, "Edit", nullptr, "Paste", F, RULE_DISABLED, CHECK_NONE},
    {ID_EDIT_UNDO, "Edit", nullptr, "Undo", F, RULE_ALWAYS, CHECK_NONE},

    {ID_ALE_OPTIONS, "Configuration", nullptr, "MIL-STD 188-141 Options", F, RULE_ALWAYS, CHECK_NONE},
    {ID_MODEM_OPTIONS, "Configuration", nullptr, "MIL-STD 188-110 Options", F, RULE_ALWAYS, CHECK_NONE},
    {ID_FS1052_OPTIONS, "Configuration", nullptr, "FS-1052 Appendix B Options", F, RULE_ALWAYS, CHECK_NONE},
    {ID_SOUNDCARD, "Configuration", nullptr, "Soundcard", F, RULE_ALWAYS, CHECK_NONE},
    {ID_RECORDER, "Configuration", nullptr, "Recorder", H, RULE_ALWAYS, CHECK_NONE},
    {ID_GANNET, "Configuration", nullptr, "Gannet", F, RULE_ALWAYS, CHECK_NONE},
    {ID_LP_KEYS, "Configuration", nullptr, "Linking Protection Keys", F, RULE_ALWAYS, CHECK_NONE},
    {ID_TRANSFER_KEY, "Configuration", nullptr, "Data Transfer Key", H, RULE_ALWAYS, CHECK_NONE},
    {ID_FTP_CONFIG, "Configuration", nullptr, "FTP Configuration", F, RULE_ALWAYS, CHECK_NONE},
    {ID_EMAIL_CONFIG, "Configuration", nullptr, "Email Configuration", F, RULE_ALWAYS, CHECK_NONE},
    {ID_PROPERTIES, "Configuration", nullptr, "Properties", F, RULE_ALWAYS, CHECK_NONE},

    {ID_VOICE_ID, "Tools", nullptr, "Voice ID", H, RULE_ALWAYS, CHECK_NONE},
    {ID_RADIO_CONTROL, "Tools", nullptr, "Radio Control", F, RULE_ALWAYS, CHECK_NONE},
    {ID_RESET_MODEM, "Tools", nullptr, "Reset Modem", F, RULE_ALWAYS, CHECK_NONE},
    {ID_TRACING, "Tools", nullptr, "Tracing", F, RULE_ALWAYS, CHECK_NONE},
    {ID_TUNER, "Tools", nullptr, "LDG AT200PC", F, RULE_TUNER, CHECK_NONE},
    {ID_GOOGLE_EARTH, "Tools", nullptr, "Google Earth", F, RULE_ALWAYS, CHECK_GOOGLE_EARTH},

    {ID_ADD_CHANNEL, "Channels", nullptr, "Add Channel", F, RULE_ALWAYS, CHECK_NONE},
    {ID_DELETE_CHANNEL, "Channels", nullptr, "Delete Channel", F, RULE_ALWAYS, CHECK_NONE},
    {ID_MODIFY_CHANNEL, "Channels", nullptr, "Modify Channel", F, RULE_ALWAYS, CHECK_NONE},
    {ID_GROUP_CHANNELS, "Channels", nullptr, "List Group Channels", F, RULE_ALWAYS, CHECK_NONE},
    {ID_ALL_CHANNELS, "Channels", nullptr, "List All Channels", F, RULE_ALWAYS, CHECK_NONE},
    {ID_GOTO_CHANNEL, "Channels", nullptr, "Goto Channel", H, RULE_ALWAYS, CHECK_NONE},
    {ID_ACTIVE_GROUP, "Channels", nullptr, "Select Active Group", F, RULE_ALWAYS, CHECK_NONE},

    {ID_ADD_OTHER, "Addresses", "Add", "Other", F, RULE_ALWAYS, CHECK_NONE},
    {ID_ADD_NET, "Addresses", "Add", "Net", F, RULE_ALWAYS, CHECK_NONE},
    {ID_ADD_OWN, "Addresses", "Add", "Own", F, RULE_ALWAYS, CHECK_NONE},
    {ID_DELETE_OTHER, "Addresses", "Delete", "Other", F, RULE_ALWAYS, CHECK_NONE},
    {ID_DELETE_NET, "Addresses", "Delete", "Net", F, RULE_ALWAYS, CHECK_NONE},
    {ID_DELETE_OWN, "Addresses", "Delete", "Own", F, RULE_ALWAYS, CHECK_NONE},
    {ID_MODIFY_OTHER, "Addresses", "Modify", "Other", F, RULE_ALWAYS, CHECK_NONE},
    {ID_MODIFY_NET, "Addresses", "Modify", "Net", F, RULE_ALWAYS, CHECK_NONE},
    {ID_MODIFY_OWN, "Addresses", "Modify", "Own", F, RULE_ALWAYS, CHECK_NONE},
    {ID_LIST_OTHER, "Addresses", "List", "Other", F, RULE_ALWAYS, CHECK_NONE},
    {ID_LIST_NET, "Addresses", "List", "Net", F, RULE_ALWAYS, CHECK_NONE},
    {ID_LIST_OWN, "Addresses", "List", "Own", F, RULE_ALWAYS, CHECK_NONE},
    {ID_LINKED_STATIONS, "Addresses", nullptr, "Linked", F, RULE_ALWAYS, CHECK_NONE},
    {ID_RESET_ADDRESSES, "Addresses", nullptr, "Reset", F, RULE_ALWAYS, CHECK_NONE},

    {ID_START_SCAN, "Scan", nullptr, "Start Scan", H, RULE_START_SCAN, CHECK_NONE},
    {ID_STOP_SCAN, "Scan", nullptr, "Stop Scan", F, RULE_SCANNING, CHECK_NONE},
    {ID_STEP_BACK, "Scan", nullptr, "Step Back", F, RULE_DISABLED, CHECK_NONE},
    {ID_STEP_FORWARD, "Scan", nullptr, "Step Forward", H, RULE_NOT_SCANNING, CHECK_NONE},

    {ID_CALL_INDIVIDUAL, "Call", nullptr, "Individual", H, RULE_NOT_IN_CALL, CHECK_NONE},
    {ID_CALL_NET, "Call", nullptr, "Net", H, RULE_NOT_IN_CALL, CHECK_NONE},
    {ID_CALL_GROUP, "Call", nullptr, "Group", H, RULE_GROUP_CALL, CHECK_NONE},
    {ID_CALL_GLOBAL_ALLCALL, "Call", nullptr, "Global Allcall", H, RULE_NOT_IN_CALL, CHECK_NONE},
    {ID_CALL_SELECTIVE_ALLCALL, "Call", nullptr, "Selective Allcall", H, RULE_NOT_IN_CALL, CHECK_NONE},
    {ID_CALL_GLOBAL_ANYCALL, "Call", nullptr, "Global Anycall", H, RULE_NOT_IN_CALL, CHECK_NONE},
    {ID_CALL_SELECTIVE_ANYCALL, "Call", nullptr, "Selective Anycall", H, RULE_NOT_IN_CALL, CHECK_NONE},
    {ID_AMBUSH, "Call", nullptr, "Ambush", F, RULE_ALWAYS, CHECK_NONE},
    {ID_KILL, "Call", nullptr, "Kill", F, RULE_ALWAYS, CHECK_NONE},

    {ID_AMD_SEND, "Data", "AMD MSG", "Send", H, RULE_ALWAYS, CHECK_NONE},
    {ID_AMD_LIST, "Data", "AMD MSG", "List", F, RULE_ALWAYS, CHECK_NONE},
    {ID_DTM_MESSAGE, "Data", nullptr, "DTM MSG", H, RULE_ALWAYS, CHECK_NONE},
    {ID_DBM_MESSAGE, "Data", nullptr, "DBM MSG", H, RULE_ALWAYS, CHECK_NONE},
    {ID_FS1052_MESSAGE, "Data", nullptr, "FS-1052 MSG", F, RULE_MODEM, CHECK_NONE},
    {ID_FTP_TRANSFER, "Data", nullptr, "FTP XFER", H, RULE_ALWAYS, CHECK_NONE},

    {ID_AQC_DICTIONARY_AMD, "AQC", nullptr, "Dictionary AMD", H, RULE_LINKED_AQC, CHECK_NONE},
    {ID_AQC_TERMINATE_OTHER, "AQC", nullptr, "Terminate Other", H, RULE_LINKED_AQC, CHECK_NONE},
    {ID_AQC_TERMINATE_OWN, "AQC", nullptr, "Terminate Own", H, RULE_LINKED_AQC, CHECK_NONE},
    {ID_AQC_ACK_REQUEST, "AQC", nullptr, "Operator ACK REQ", H, RULE_LINKED_AQC, CHECK_NONE},
    {ID_AQC_ACK, "AQC", nullptr, "Operator ACK", H, RULE_LINKED_AQC, CHECK_NONE},
    {ID_AQC_MEET_ME, "AQC", nullptr, "Meet Me", F, RULE_LINKED_AQC, CHECK_NONE},
    {ID_AQC_CHANNEL_DEFINITION, "AQC", nullptr, "Channel Definition", F, RULE_LINKED_AQC, CHECK_NONE},
    {ID_AQC_SLOT_ASSIGNMENT, "AQC", nullptr, "Slot Assignment", F, RULE_LINKED_AQC, CHECK_NONE},

    {ID_CLEAR_INDIVIDUAL, "Clear", nullptr, "Individual", H, RULE_LINKED, CHECK_NONE},
    {ID_CLEAR_NET, "Clear", nullptr, "Net", H, RULE_LINKED, CHECK_NONE},
    {ID_CLEAR_GROUP, "Clear", nullptr, "Group", H, RULE_LINKED, CHECK_NONE},
    {ID_CLEAR_GLOBAL_ALLCALL, "Clear", nullptr, "Globall Allclear", H, RULE_LINKED, CHECK_NONE},

    {ID_LOAD_QRG, "QRG Files", nullptr, "Load QRG File", F, RULE_ALWAYS, CHECK_NONE},
    {ID_DUMP_QRG, "QRG Files", nullptr, "Dump QRG File", F, RULE_ALWAYS, CHECK_NONE},
    {57670, "Help", nullptr, "Help", F, RULE_ALWAYS, CHECK_NONE},
    {57664, "Help", nullptr, "About ALE...", F, RULE_ALWAYS, CHECK_NONE},

    {32835, nullptr, nullptr, "Clear Screen", F, RULE_ALWAYS, CHECK_NONE},
    {ID_TOOL_MUTING, nullptr, nullptr, "Toggle Receiver Muting", H, RULE_ALWAYS, CHECK_NONE},
    {ID_TOOL_PTT, nullptr, nullptr, "Push to Talk", H, RULE_ALWAYS, CHECK_NONE},
    {ID_TOOL_STEP_BACK, nullptr, nullptr, "Step Back a Channel", H, RULE_NOT_SCANNING, CHECK_NONE},
    {ID_TOOL_CALL, nullptr, nullptr, "Individual Call", H, RULE_NOT_IN_CALL, CHECK_NONE},
    {ID_TOOL_AMD, nullptr, nullptr, "Send AMD", H, RULE_LINKED_QUIET, CHECK_NONE},
    {ID_TOOL_CLEAR, nullptr, nullptr, "Individual Clear", H, RULE_LINKED, CHECK_NONE},
    {ID_TOOL_UNUSED, nullptr, nullptr, "", F, RULE_DISABLED, CHECK_NONE},

    {32917, nullptr, nullptr, "Copy", F, RULE_ALWAYS, CHECK_NONE},
    {32918, nullptr, nullptr, "No Sounding", F, RULE_ALWAYS, CHECK_NONE},
    {32919, nullptr, nullptr, "This Was Sounding", F, RULE_ALWAYS, CHECK_NONE},
    {32920, nullptr, nullptr, "This Is Sounding", F, RULE_ALWAYS, CHECK_NONE},
    {32921, nullptr, nullptr, "Report Sounding", F, RULE_ALWAYS, CHECK_NONE},
    {32924, nullptr, nullptr, "Manual Sound", F, RULE_ALWAYS, CHECK_NONE},
    {32925, nullptr, nullptr, "Rapid Call", F, RULE_ALWAYS, CHECK_NONE},

    {57600, nullptr, nullptr, "New", F, RULE_ALWAYS, CHECK_NONE},
    {57601, nullptr, nullptr, "Open", F, RULE_ALWAYS, CHECK_NONE},
    {57603, nullptr, nullptr, "Save", F, RULE_ALWAYS, CHECK_NONE},
    {ID_FILE_PRINT, nullptr, nullptr, "Print", F, RULE_ALWAYS, CHECK_NONE},
    {ID_FILE_PRINT_SETUP, nullptr, nullptr, "Print Setup", F, RULE_ALWAYS, CHECK_NONE},
    {ID_NEXT_PANE, nullptr, nullptr, "Next Pane", F, RULE_ALWAYS, CHECK_NONE},
    {ID_PREV_PANE, nullptr, nullptr, "Previous Pane", F, RULE_ALWAYS, CHECK_NONE},
};
// Taken from the array itself, so a row can be added or removed without touching a number.
const int kCommandRowCount = sizeof kCommandRows / sizeof kCommandRows[0];

// Gives the button's tip, with two British wordings in place of "Resume Scan" and "Pause Scan".
// The result is a string literal or the row's own pointer, so the caller must not free it.
const char *Command_ToolTip(const ToolButtonRow &row, const char *localeName) {
  // Only the exact name counts: "en_GB.UTF-8" or a null locale gets the row's own tip.
  const bool uk = localeName != nullptr && std::strcmp(localeName, "en_GB") == 0;
  if (uk && row.id == ID_START_SCAN) return "Start";
  if (uk && row.id == ID_STOP_SCAN) return "Stop";
  return row.tip;
}

// Buttons from left to right; rows with id 0 and empty texts divide the groups. Some buttons share
// a menu command's id, such as Kill, and follow the same row. Others have their own id so that
// their rule can differ: the menu's "Step Back" is always disabled, while the toolbar's works
// whenever no scan is running, and the toolbar's AMD needs a quiet link where the menu's "Send"
// does not.
const ToolButtonRow kToolButtonRows[] = {
    {32835, "Clear", "Clear Screen"},
    {ID_TOOL_MUTING, "Mute", "Toggle Receiver Muting"},
    {ID_TOOL_PTT, "PTT", "Push to Talk"},
    {0, "", ""},
    {ID_TOOL_STEP_BACK, "<<", "Step Back a Channel"},
    {ID_STOP_SCAN, "Pause", "Pause Scan"},
    {ID_STEP_FORWARD, ">>", "Step Forward a Channel"},
    {ID_START_SCAN, "Resume", "Resume Scan"},
    {0, "", ""},
    {ID_TOOL_CALL, "Call", "Individual Call"},
    {ID_TOOL_AMD, "AMD", "Send AMD"},
    {ID_TOOL_CLEAR, "Clear", "Individual Clear"},
    {ID_KILL, "Kill", "Kill current Link or Outgoing Call"},
    {0, "", ""},
    {ID_RADIO_CONTROL, "Radio", "Manually Control Radio  Assets"},
    {0, "", ""},
    {ID_VOICE_ID, "Voice ID", "Manual Voice ID"},
    {0, "", ""},
    {ID_TOOL_UNUSED, "?", ""},
};
const int kToolButtonRowCount = sizeof kToolButtonRows / sizeof kToolButtonRows[0];

// Several keys may lead to one command, as Ctrl+C and Ctrl+Ins both copy. A key grants nothing by
// itself: the cut and paste keys point to rows whose rule is RULE_DISABLED.
const AcceleratorRow kAcceleratorRows[] = {
    {"Ctrl+N", 57600},           {"Ctrl+O", 57601},          {"Ctrl+S", 57603},
    {"Ctrl+P", ID_FILE_PRINT},   {"Ctrl+Z", ID_EDIT_UNDO},   {"Alt+Backspace", ID_EDIT_UNDO},
    {"Ctrl+X", ID_EDIT_CUT},     {"Shift+Del", ID_EDIT_CUT}, {"Ctrl+C", 57634},
    {"Ctrl+Ins", 57634},         {"Ctrl+V", ID_EDIT_PASTE},  {"Shift+Ins", ID_EDIT_PASTE},
    {"F6", ID_NEXT_PANE},        {"Shift+F6", ID_PREV_PANE},
};
const int kAcceleratorRowCount = sizeof kAcceleratorRows / sizeof kAcceleratorRows[0];

// Searches the table from the top, so if an id were ever entered twice the first row would win.
// The pointer refers to the constant table and stays valid for the whole run; an unknown id gives
// null, which callers must check for.
const CommandRow *Command_Find(int id) {
  for (const CommandRow &r : kCommandRows)
    if (r.id == id) return &r;
  return nullptr;
}

// Applies one rule to one snapshot. It has no side effects, so it can be called as often as menus
// and buttons need refreshing, and the same inputs give the same answer.
bool Command_IsEnabled(CommandRule rule, const CommandInputs &in) {
  // This compares the numeric values of the link states, so renumbering them would silently change
  // which call commands are enabled. States 1 and 4 pass; 0 and 5 do not.
  const bool notInCall = in.linkState >= 1 && in.linkState <= 4;
  // Only this one state counts as linked. It is not simply the opposite of notInCall: a state
  // outside 1 to 4 that is not LS_LINKED_IDLE satisfies neither, and both the call and the clear
  // commands are then disabled.
  const bool linked = in.linkState == LS_LINKED_IDLE;
  switch (rule) {
    case RULE_ALWAYS: return true;
    case RULE_DISABLED: return false;
    case RULE_NOT_SCANNING: return !in.scanning;
    case RULE_SCANNING: return in.scanning;
    // Released, the item stays enabled; the held check when it runs stops it.
    case RULE_START_SCAN: return !in.held || !in.scanning;
    case RULE_NOT_IN_CALL: return notInCall;
    // With the resources released the item is enabled in any link state. Once they are held, AQC
    // must be off and the state within 1 to 4: held in state 2 gives true with AQC off and false
    // with it on.
    case RULE_GROUP_CALL: return !in.held || (!in.aqcEnabled && notInCall);
    case RULE_LINKED: return linked;
    // Word sync blocks this even on an idle link, so the button goes grey while the demodulator is
    // locked to a signal.
    case RULE_LINKED_QUIET: return linked && !in.wordSync;
    // Looks at the AQC mode reported by the ALE code, not at the configuration's AQC setting,
    // which only the group call rule uses. The two can differ.
    case RULE_LINKED_AQC: return linked && in.aqcMode;
    case RULE_MODEM: return in.modemEnabled;
    case RULE_TUNER: return in.tunerEnabled;
  }
  // Reached only by a value outside the listed rules, which leaves the command disabled.
  return false;
}

// Three answers: -1 for a command that carries no check mark, 0 for unchecked and 1 for checked.
// Callers must compare with these values, since -1 also tests as true.
int Command_IsChecked(CommandCheck check, const CommandInputs &in) {
  switch (check) {
    case CHECK_NONE: return -1;
    case CHECK_GOOGLE_EARTH: return in.googleEarth ? 1 : 0;
  }
  return -1;
}

namespace {
// Gathers the live state from the link state machine, the demodulator and the configuration. The
// values are read one after another with no lock taken here, so they describe roughly one moment,
// which is enough for refreshing menus.
CommandInputs ReadFromStation() {
  const ConfigRecord *c = Db_GetConfig();
  CommandInputs in;
  in.linkState = LinkSm_GetState();
  in.wordSync = FskDemod_HasWordSync() != 0;
  in.aqcMode = Ale_IsAqcMode() == 1;
  // This flag and the held flag need exactly 1, while the scanning, modem and tuner flags accept
  // any nonzero value. A stored 2 would count as off here but as on for scanning.
  in.aqcEnabled = c->aqcEnabled == 1;
  in.held = c->resourcesHeld == 1;
  in.scanning = c->scanningActive != 0;
  in.modemEnabled = c->modemEnable != 0;
  in.tunerEnabled = c->tunerEnabled != 0;
  in.googleEarth = Db_IsGoogleEarthEnabled() != 0;
  return in;
}
// Never null: it starts at the real reader, and the setter below turns null back into it, so
// Command_ReadStation can call it without a test.
CommandInputs (*g_inputSource)() = ReadFromStation;
}  // namespace

// Each call takes a fresh snapshot. To judge many commands consistently, read once and pass the
// same inputs to every check.
CommandInputs Command_ReadStation() { return g_inputSource(); }

// The replacement stays in force for all later reads until this is called again; passing null
// restores the real station, which a test should do when it ends.
void Command_SetInputSourceForTest(CommandInputs (*source)()) {
  g_inputSource = source != nullptr ? source : ReadFromStation;
}
