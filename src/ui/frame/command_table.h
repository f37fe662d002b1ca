// The operator's commands as one table: every menu item, toolbar button,
// right-button menu entry and shortcut key with its id, text, whether it
// needs the station's resources held, and the rule that enables or checks
// it. The menus, the toolbar and the frame's command router all read it.
#pragma once

// What the enable and check rules look at.
struct CommandInputs {
  int linkState = 0;         // LS_* of the link state machine
  bool wordSync = false;     // the demodulator is receiving a word
  bool aqcMode = false;      // the current link runs in AQC-ALE mode
  bool aqcEnabled = false;   // AQC-ALE chosen in the options
  bool held = false;         // the station's ports and sound card are held
  bool scanning = false;     // scanning is active
  bool modemEnabled = false;
  bool tunerEnabled = false;
  bool googleEarth = false;  // the heard-station map file is written
};

enum CommandRule {
  RULE_ALWAYS,        // enabled whenever the command has a handler
  RULE_DISABLED,      // never enabled
  RULE_NOT_SCANNING,  // scanning is not active
  RULE_SCANNING,      // scanning is active
  RULE_START_SCAN,    // held: not scanning; released: always
  RULE_NOT_IN_CALL,   // link states 1 to 4
  RULE_GROUP_CALL,    // held: not with AQC-ALE on, else not in a call; released: always
  RULE_LINKED,        // linked and idle
  RULE_LINKED_QUIET,  // linked and idle, no word being received
  RULE_LINKED_AQC,    // linked and idle in AQC-ALE mode
  RULE_MODEM,         // the serial-tone modem is enabled
  RULE_TUNER,         // the antenna tuner is enabled
};

enum CommandCheck {
  CHECK_NONE,
  CHECK_GOOGLE_EARTH,
};

enum MenuCommandId {
  ID_FILE_PRINT = 57607,
  ID_FILE_PRINT_SETUP = 57606,
  ID_EDIT_CUT = 57635,
  ID_EDIT_PASTE = 57637,
  ID_EDIT_UNDO = 57643,
  ID_NEXT_PANE = 57680,
  ID_PREV_PANE = 57681,
  ID_ALE_OPTIONS = 32810,
  ID_MODEM_OPTIONS = 32867,
  ID_FS1052_OPTIONS = 32863,
  ID_SOUNDCARD = 32896,
  ID_RECORDER = 32839,
  ID_GANNET = 32855,
  ID_LP_KEYS = 32822,
  ID_TRANSFER_KEY = 32860,
  ID_FTP_CONFIG = 32857,
  ID_EMAIL_CONFIG = 32859,
  ID_PROPERTIES = 32913,
  ID_VOICE_ID = 32866,
  ID_RADIO_CONTROL = 32853,
  ID_RESET_MODEM = 32901,
  ID_TRACING = 32836,
  ID_TUNER = 32910,
  ID_GOOGLE_EARTH = 32926,
  ID_ADD_CHANNEL = 32796,
  ID_DELETE_CHANNEL = 32772,
  ID_MODIFY_CHANNEL = 32773,
  ID_GROUP_CHANNELS = 32907,
  ID_ALL_CHANNELS = 32809,
  ID_GOTO_CHANNEL = 32823,
  ID_ACTIVE_GROUP = 32894,
  ID_ADD_OTHER = 32798,
  ID_ADD_NET = 32799,
  ID_ADD_OWN = 32797,
  ID_DELETE_OTHER = 32801,
  ID_DELETE_NET = 32802,
  ID_DELETE_OWN = 32800,
  ID_MODIFY_OTHER = 32804,
  ID_MODIFY_NET = 32805,
  ID_MODIFY_OWN = 32803,
  ID_LIST_OTHER = 32807,
  ID_LIST_NET = 32808,
  ID_LIST_OWN = 32806,
  ID_LINKED_STATIONS = 32825,
  ID_RESET_ADDRESSES = 32834,
  ID_START_SCAN = 32812,
  ID_STOP_SCAN = 32813,
  ID_STEP_BACK = 32847,
  ID_STEP_FORWARD = 32849,
  ID_CALL_INDIVIDUAL = 32779,
  ID_CALL_NET = 32780,
  ID_CALL_GROUP = 32781,
  ID_CALL_GLOBAL_ALLCALL = 32782,
  ID_CALL_SELECTIVE_ALLCALL = 32783,
  ID_CALL_GLOBAL_ANYCALL = 32784,
  ID_CALL_SELECTIVE_ANYCALL = 32785,
  ID_AMBUSH = 32908,
  ID_KILL = 32815,
  ID_AMD_SEND = 32820,
  ID_AMD_LIST = 32821,
  ID_DTM_MESSAGE = 32817,
  ID_DBM_MESSAGE = 32818,
  ID_FS1052_MESSAGE = 32862,
  ID_FTP_TRANSFER = 32845,
  ID_AQC_DICTIONARY_AMD = 32895,
  ID_AQC_TERMINATE_OTHER = 32897,
  ID_AQC_TERMINATE_OWN = 32898,
  ID_AQC_ACK_REQUEST = 32899,
  ID_AQC_ACK = 32905,
  ID_AQC_MEET_ME = 32902,
  ID_AQC_CHANNEL_DEFINITION = 32903,
  ID_AQC_SLOT_ASSIGNMENT = 32904,
  ID_CLEAR_INDIVIDUAL = 32786,
  ID_CLEAR_NET = 32787,
  ID_CLEAR_GROUP = 32788,
  ID_CLEAR_GLOBAL_ALLCALL = 32789,
  ID_LOAD_QRG = 32814,
  ID_DUMP_QRG = 32819,
  ID_TOOL_MUTING = 32833,
  ID_TOOL_PTT = 32828,
  ID_TOOL_STEP_BACK = 32850,
  ID_TOOL_CALL = 139,
  ID_TOOL_AMD = 166,
  ID_TOOL_CLEAR = 156,
  ID_TOOL_UNUSED = 32900,
};

// One command. menu/submenu name where it sits in the main menu (null: not
// in it); item is its text there.
struct CommandRow {
  int id;
  const char *menu;
  const char *submenu;
  const char *item;
  bool held;  // does nothing unless the resources are held, checked when it runs
  CommandRule rule;
  CommandCheck check;
};

// A toolbar button (id 0: a gap) with its short text and tool tip.
struct ToolButtonRow {
  int id;
  const char *text;
  const char *tip;
};

struct AcceleratorRow {
  const char *key;  // QKeySequence text
  int id;
};

extern const CommandRow kCommandRows[];
extern const int kCommandRowCount;
extern const ToolButtonRow kToolButtonRows[];
extern const int kToolButtonRowCount;
// The tool tip of a toolbar row: the string table's US English text, or for
// the two scan buttons its UK English one ("Start", "Stop") when the system
// is set to UK English (locale name "en_GB").
const char *Command_ToolTip(const ToolButtonRow &row, const char *localeName);
extern const AcceleratorRow kAcceleratorRows[];
extern const int kAcceleratorRowCount;

// The row of id, or null.
const CommandRow *Command_Find(int id);
bool Command_IsEnabled(CommandRule rule, const CommandInputs &in);
int Command_IsChecked(CommandCheck check, const CommandInputs &in);  // -1 when not a check item

// The station's present inputs (link state, database, demodulator).
CommandInputs Command_ReadStation();
// Test seam: where Command_ReadStation takes its inputs (null: the station).
void Command_SetInputSourceForTest(CommandInputs (*source)());
