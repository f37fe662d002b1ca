/*
 * Shows the station's settings in an options dialog and writes them back to the one ConfigRecord
 * that Db_GetConfig hands out. Two tables, one of switches and one of numbers, drive the layout,
 * loading, checking and storing, so row order is shared by the table, the member arrays and a few
 * index constants. OK stores the values, applies the audio levels, saves, and then restarts the
 * radio, GPS and CAT emulation ports if a set-up value changed. Two smaller dialogs edit the
 * custom port and the radio library name in the same record, and name lookups turn radio types
 * into list entries and back.
 */
#include "ui/dialogs/options_dialogs.h"

#ifdef KESTREL_HAVE_QT
#include <QFont>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/mixer.h"
#include "core/db/db.h"
#include "core/value_rules.h"
#include "radio/radio.h"
#include "radio/radio_types.h"
#include "radio/serial_ports.h"
#include "ui/dialogs/channel_dialogs.h"
#include "ui/dialogs/config_layout.h"
#include "ui/dialogs/config_sheet.h"
#include "ui/dialogs/interface_dialogs.h"
#include "ui/dialogs/position_dialog.h"
#include "ui/dialogs/transfer_dialogs.h"
#include "ui/frame/command_table.h"

namespace {

// ---- Radio names ----

// The list as operators know it. "K2_100" is not in it: no radio type
// stands behind that name.
const char *const kRadioList[] = {
    "NONE", "TXDPULSE", "ADAT", "CODAN", "DX77T", "FLEX3000", "FLEX5000", "FT450", "FT450HS", "FT600", "FT650",
    "FT757GX", "FT767GX", "FT817", "FT817DIG", "FT847", "FT890", "FT920", "FT920DATA", "FT950", "FT950HS", "FT980",
    "FT990", "FT1000MP", "FT2000", "FT2000HS", "FTDX5000", "FTDX5000HS", "FTDX9000", "FURUNO", "GENERIC ICOM",
    "ICOM-ICOM", "IC78", "IC703", "IC706", "IC706MkII", "IC706MkIIG", "IC707", "IC718", "IC725", "IC726", "IC728",
    "IC729", "IC735", "IC736", "IC737", "IC738", "IC746", "IC746PRO", "IC751", "IC756", "IC756PRO", "IC756PROII",
    "IC756PROIII", "IC761", "IC765", "IC775DSP", "IC781", "IC7000", "IC7200", "IC7410", "IC7600", "IC7700", "IC7800",
    "IC9100", "ICF7000", "ICM700PRO", "ICM710", "ICM710RT", "ICM801E", "ICM802", "JSB176", "JSB196", "JSB196GM",
    "JST245", "K505DSP", "KENWOOD", "KENWOOD_HS", "MICOM", "RF350ALK", "RF350ALK_TNC", "RF350KWT", "RF1310",
    "RF3200", "RF5022", "SDR1000", "SEA235", "SGC2000", "T4150", "T4180", "TBUS", "TK80", "TK90", "TK90_HS",
    "TRP8250", "TT516", "TT538", "TT550", "TT550MA", "TT563", "TT564", "TT565", "TT585", "TT586", "TT588RAD",
    "TT588REM", "VX1700", "VX1700J2B", "WJCSMA-ICOM", "XK2100", "AR5000", "AR7030", "AR8600", "ARONE", "EK890",
    "EK896", "EK2000", "FRG100", "FRG8800", "HF1000", "HF2050BRD", "LCR2000", "NRD345", "NRD525", "NRD535",
    "NRD535D", "NRD545", "PCR1000", "PCR1500", "R8", "R8A", "R8B", "R10", "R20", "R71", "R72", "R75", "R2411U",
    "R7000", "R7100", "R8500", "R9000", "R9500", "RA6790GM", "RA6830JD", "R3030STX1", "R3030STX2", "R3030STX3",
    "RF590", "RF590A", "RX320", "RX330", "RX331", "RX340", "RX350", "TCI8174", "VR5000", "WJ8711", "WJCSMA",
};

// List spellings that differ from the type's keyword, and one older name.
const struct {
  // A name is compared with these after the keyword lookup has failed, so an entry that is also a
  // keyword would have no effect. FT100 is missing from kRadioList, so it can be read as a name
  // but is not found when a type is turned back into a list entry.
  const char *name;
  int type;
} kRadioAliases[] = {
    {"FT767GX", RADIO_FT767}, {"HF2050BRD", RADIO_HF2050}, {"R8", RADIO_DRAKER8},
    {"R8A", RADIO_DRAKER8A},  {"R8B", RADIO_DRAKER8B},     {"FT100", RADIO_NONE},
};

// ---- What OK starts ----

const OptionsActions kStationActions = {Radio_Setup, Gps_OpenPort, CatEmu_OpenPort, Mixer_SetSpeakerLevel,
                                        Mixer_SetInputLevel};
// OnOK reaches the hardware through this pointer, which lets a test put its own functions in place
// of the station's.
const OptionsActions *g_actions = &kStationActions;

// ---- The options dialog's controls ----

struct CheckRow {
  int id;
  const char *label;
  // A pointer to member, so that one loop can load, show and store the switches without naming
  // each field.
  int32_t ConfigRecord::*field;
  bool renews;  // compared and stored with the radio set-up fields
};

// The row number is also the index into m_check, and kLpCheck and kFirstReleaseCheck count on it:
// inserting a row above them means moving both. A row removed without lowering kChecks leaves a
// zeroed row at the end, whose null member pointer must not be followed.
const CheckRow kCheckRows[CAleOptionsDlg::kChecks] = {
    {1061, "Polling", &ConfigRecord::pollingEnabled, false},
    {1063, "LQA", &ConfigRecord::lqaEnabled, false},
    {1066, "Allcalls", &ConfigRecord::allcallsEnabled, false},
    {1067, "Anycalls", &ConfigRecord::anycallsEnabled, false},
    {1069, "MOTD", &ConfigRecord::motdEnabled, false},
    {1161, "Display Sounds", &ConfigRecord::displaySoundings, false},
    {1162, "Listen Calls", &ConfigRecord::listenCalls, false},
    {1180, "Wild Cards", &ConfigRecord::wildcardsEnabled, false},
    {1181, "LP", &ConfigRecord::lpEnabled, false},
    {1182, "Busy Detect", &ConfigRecord::voiceDetectEnabled, false},
    {1195, "Freq display", &ConfigRecord::frequencyDisplay, false},
    {1288, "Linked TWX", &ConfigRecord::linkedTwx, false},
    {1289, "Voice ID", &ConfigRecord::voiceIdEnabled, false},
    {1316, "Log to disk", &ConfigRecord::logToDisk, false},
    {1392, "AQC Enable", &ConfigRecord::aqcEnabled, false},
    {1427, "AQC Burst", &ConfigRecord::aqcBurst, false},
    {1457, "Linked Batch File", &ConfigRecord::linkBatchFiles, false},
    {1527, "Display QRZ", &ConfigRecord::displayQrz, false},
    {1323, "Use RTS for PTT", &ConfigRecord::pttUseRts, false},
    {1409, "Use DTR for PTT", &ConfigRecord::pttUseDtr, false},
    {1459, "Use CAT for PTT", &ConfigRecord::pttUseCat, false},
    {1455, "Use RTS for Mute", &ConfigRecord::muteUseRts, false},
    {1456, "Use DTR for Mute", &ConfigRecord::muteUseDtr, false},
    {1528, "Use CAT for Mute", &ConfigRecord::muteUseCat, false},
    {1531, "Level", &ConfigRecord::muteByLevel, false},
    {1524, "Use RTS for  Power", &ConfigRecord::powerUseRts, true},
    {1525, "Use DTR for Power", &ConfigRecord::powerUseDtr, true},
    {1487, "Use GPS", &ConfigRecord::gpsPortEnabled, true},
    {1503, "Use LDG ATU", &ConfigRecord::tunerEnabled, true},
    {IDC_OPT_MEMORY_UPLOAD, "TT-516 Memory Upload", &ConfigRecord::radioMemoryUpload, true},  // written at the radio set-up
    {1533, "CAT Comm Port", &ConfigRecord::releaseRadio1, false},
    {1534, "PTT Comm Port", &ConfigRecord::releaseAltPtt, false},
    {1535, "PC Sound Device", &ConfigRecord::releaseSoundDevice, false},
};
// Counted from 0, this is the "LP" row. It is loaded and shown like the others, but the layout
// disables it and OnOK skips it.
constexpr int kLpCheck = 8;            // shown, never changed here
// Rows 0 to 29 go into the two columns of "Options"; rows 30 to 32 sit side by side in their own
// group.
constexpr int kFirstReleaseCheck = 30;  // the three "Released Resources"

// EDIT_LEVEL: an audio level, under the rule the console's TXAL and RXAL use.
enum EditKind { EDIT_INT, EDIT_LONG, EDIT_PORT, EDIT_LEVEL };
// The kind decides which member array holds the value at the row's index: m_int for EDIT_INT and
// EDIT_LEVEL, m_long for EDIT_LONG, m_uint for EDIT_PORT. The same index in the other two arrays
// is not used.
struct EditRow {
  int id;
  const char *label;
  EditKind kind;
  // Limits for the exchange of EDIT_INT, EDIT_LONG and EDIT_PORT rows. EDIT_LEVEL rows do not read
  // them: Rule_TakeAudioLevel decides there, so changing hi on such a row alters nothing.
  long lo, hi;
  int32_t ConfigRecord::*field;
};

// Row positions matter here too: PortOf knows the ports as rows 20 to 24, and kSoundPeriodEdit and
// kEmulationPortEdit name rows 12 and 24. Add or move rows together with those numbers and kEdits.
const EditRow kEditRows[CAleOptionsDlg::kEdits] = {
    {1075, "TWA", EDIT_INT, 0, 1000, &ConfigRecord::twaSeconds},
    {1076, "PTTD ms", EDIT_INT, 3, 100000, &ConfigRecord::pttDelayMs},
    {1077, "Sync Votes", EDIT_INT, 0, 30, &ConfigRecord::syncVotes},
    {1078, "Sync Errors", EDIT_INT, 0, 3, &ConfigRecord::syncErrors},
    {1079, "Frame Votes", EDIT_INT, 0, 30, &ConfigRecord::frameVotes},
    {1080, "Frame Errors", EDIT_INT, 0, 3, &ConfigRecord::frameErrors},
    {1083, "DTM Retries", EDIT_INT, 0, 30, &ConfigRecord::dtmRetries},
    {1166, "Max frame time ", EDIT_INT, 10, 1800, &ConfigRecord::dtmMaxFrameSeconds},
    {1086, "DBM Retries", EDIT_INT, 0, 30, &ConfigRecord::dbmRetries},
    {1167, "Max Frame time", EDIT_INT, 10, 1800, &ConfigRecord::dbmMaxFrameSeconds},
    {1087, "SC-SC Length", EDIT_INT, 0, 100, &ConfigRecord::scanCallLength},
    {1088, "LQA Timeout", EDIT_LONG, 10, 1000, &ConfigRecord::lqaTimeoutMinutes},
    {1089, "Sounding Period", EDIT_LONG, 0, 300, &ConfigRecord::soundIntervalMinutes},
    {1090, "Resound Period", EDIT_LONG, 0, 1000, &ConfigRecord::resoundMinutes},
    {1093, "TX Audio Level", EDIT_LEVEL, 0, kRuleAudioLevelMax, &ConfigRecord::txAudioLevel},
    {1094, "RX Audio Level", EDIT_LEVEL, 0, kRuleAudioLevelMax, &ConfigRecord::rxAudioLevel},
    {1194, "Listen time ", EDIT_INT, 1, 86400, &ConfigRecord::listenTimeSeconds},
    {1464, "Tune Words", EDIT_INT, 0, 50, &ConfigRecord::tuneWords},
    {1530, "Un-Muted Audio", EDIT_INT, 0, 255, &ConfigRecord::unmutedAudioLevel},
    {1529, "Muted Audio", EDIT_INT, 0, 255, &ConfigRecord::mutedAudioLevel},
    {1134, "CAT Comm Port", EDIT_PORT, 1, 16, &ConfigRecord::catPort},
    {1458, "PTT Comm Port", EDIT_PORT, 1, 16, &ConfigRecord::pttPort},
    {1488, "GPS Comm Port", EDIT_PORT, 1, 16, &ConfigRecord::gpsPort},
    {1504, "LDG Comm Port", EDIT_PORT, 1, 16, &ConfigRecord::tunerPort},
    {1532, "REM Comm Port", EDIT_PORT, 1, 16, &ConfigRecord::emulationPort},
};
// OnOK stores this row through Db_SetSoundInterval instead of writing the field directly.
constexpr int kSoundPeriodEdit = 12;
// A change in this row also raises emulationPortChanged in the record.
constexpr int kEmulationPortEdit = 24;

// Must cover the rightmost number field, which ends at 350 + 2 * 164 + 98 + 58 = 834.
constexpr int kOptionsWidth = 846;
constexpr int kOptionsHeight = 576;

std::vector<fw::ControlSpec> BuildOptionsControls() {
  ConfigLayout l;
  // Switches, two columns.
  l.Group("Options", 8, 8, 330, 356);
  for (int i = 0; i < kFirstReleaseCheck; ++i) {
    // Fifteen rows to a column: row 17 gets column 1, row 2, and so x = 178 and y = 72. The last
    // line of a column ends at 28 + 14 * 22 + 20 = 356, inside the group's bottom edge at 364.
    const int col = i < 15 ? 0 : 1;
    const int row = i < 15 ? i : i - 15;
    l.Add(kCheckRows[i].id, fw::CTL_CHECK, kCheckRows[i].label, 18 + col * 160, 28 + row * 22, 150, 20,
          i == kLpCheck ? fw::CTL_DISABLED : 0);
  }
  // Numbers, three columns of label and field.
  for (int i = 0; i < CAleOptionsDlg::kEdits; ++i) {
    // Nine rows to a column: row 20, the CAT port, gets column 2, row 2, and so x = 678 and y =
    // 72. The ninth row ends at 274, which leaves room for the groups that start at 290; a tenth
    // would run into them.
    const int col = i / 9, row = i % 9;
    const int x = 350 + col * 164, y = 12 + row * 30;
    l.Label(kEditRows[i].label, x, y + 3, 96, 20);
    l.Add(kEditRows[i].id, fw::CTL_EDIT, "", x + 98, y, 58, 22, 0);
  }
  l.Group("Scan Rate", 350, 290, 130, 64);
  // Radio buttons are added in the order of their values, with CTL_GROUP on the first of each set.
  // The scan rate is kept as 0, 1 or 2 for the buttons 1, 2 and 5, not as the rate itself.
  l.Add(1056, fw::CTL_RADIO, "1", 362, 316, 36, 20, fw::CTL_GROUP);
  l.Add(1057, fw::CTL_RADIO, "2", 402, 316, 36, 20, 0);
  l.Add(1058, fw::CTL_RADIO, "5", 442, 316, 36, 20, 0);
  l.Group("Sounding / Reporting", 494, 290, 160, 116);
  // These four stand for sounding modes 0 to 3, so changing their order would change the meaning
  // of stored records.
  l.Add(1465, fw::CTL_RADIO, "No Sound", 506, 312, 140, 20, fw::CTL_GROUP);
  l.Add(1466, fw::CTL_RADIO, "TWS Sound", 506, 334, 140, 20, 0);
  l.Add(1467, fw::CTL_RADIO, "TIS Sound", 506, 356, 140, 20, 0);
  l.Add(1468, fw::CTL_RADIO, "Report", 506, 378, 140, 20, 0);
  l.Group("Scan Antenna", 668, 290, 170, 76);
  // The position here is 0 or 1 while the record holds 1 or 2; OnInitDialog and OnOK shift by one.
  l.Add(1505, fw::CTL_RADIO, "Scan Antenna 1", 680, 312, 150, 20, fw::CTL_GROUP);
  l.Add(1506, fw::CTL_RADIO, "Scan Antenna 2", 680, 336, 150, 20, 0);
  l.Group("Released Resources", 8, 374, 478, 56);
  for (int i = kFirstReleaseCheck; i < CAleOptionsDlg::kChecks; ++i)
    l.Add(kCheckRows[i].id, fw::CTL_CHECK, kCheckRows[i].label, 18 + (i - kFirstReleaseCheck) * 152, 398, 148, 20,
          0);
  l.Group("Radio Type", 494, 414, 344, 58);
  l.Add(IDC_OPT_RADIO_TYPE, fw::CTL_COMBO, "", 506, 436, 170, 24, 0);
  l.Add(IDC_OPT_RADIO_PORT, fw::CTL_BUTTON, "Radio Port", 686, 436, 70, 24, 0);
  l.Add(IDC_OPT_RADIO_DLL, fw::CTL_BUTTON, "Radio DLL", 760, 436, 70, 24, 0);
  l.Group("MOTD", 8, 438, 478, 58);
  l.Add(IDC_OPT_MOTD_TEXT, fw::CTL_EDIT, "", 18, 462, 458, 24, 0);
  l.Add(IDC_OPT_REPORT, fw::CTL_BUTTON, "REPORT", 668, 376, 90, 26, 0);
  l.Add(fw::IDOK, fw::CTL_BUTTON, "OK", 648, 536, 90, 28, fw::CTL_DEFAULT);
  l.Add(fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 746, 536, 90, 28, 0);
  return l.Take();
}

const std::vector<fw::ControlSpec> &OptionsControls() {
  // Built on the first call and kept until the program ends. The constructor passes data() and
  // size() from separate calls, which is sound because both refer to this same vector.
  static const std::vector<fw::ControlSpec> specs = BuildOptionsControls();
  return specs;
}

// Takes a kEditRows index and is called for EDIT_PORT rows. The number shown comes from the
// getter, while OnOK compares with the raw field, so where the two differ an untouched OK stores
// the shown number and counts as a change.
int PortOf(int row) {
  switch (row) {
    case 20: return Db_GetCatPort();
    case 21: return Db_GetPttPort();
    case 22: return Db_GetGpsPort();
    case 23: return Db_GetTunerPort();
    // Row 24, the emulation port, lands here, as would a port row added without a case of its own.
    default: return Db_GetEmulationPort();
  }
}

// ---- Custom radio port and radio library name ----

enum {
  IDC_PORT_NOTE = 1380,
  IDC_PORT_SPLIT = 1381,
  IDC_PORT_ADDRESS = 1382,
  IDC_PORT_BAUD = 1388,
  IDC_PORT_DATA = 1389,
  IDC_PORT_STOP = 1390,
  IDC_PORT_PARITY = 1391,
  IDC_DLL_FILENAME = 1423,
};

std::vector<fw::ControlSpec> BuildPortControls() {
  ConfigLayout l;
  l.Label("Setup Note", 12, 14, 90, 20);
  l.Add(IDC_PORT_NOTE, fw::CTL_EDIT, "", 110, 10, 250, 24, 0);
  l.Label("Radio Address", 12, 46, 90, 20);
  l.Add(IDC_PORT_ADDRESS, fw::CTL_EDIT, "", 110, 42, 50, 24, 0);
  l.Add(IDC_PORT_SPLIT, fw::CTL_CHECK, "Split VFO", 200, 42, 120, 24, 0);
  l.Label("Baud Rate", 12, 78, 90, 20);
  // The choices are spelled as OnInitDialog builds its text: plain decimal for the rate and one
  // character for data bits, stop bits and parity.
  l.Add(IDC_PORT_BAUD, fw::CTL_COMBO, "0\n1200\n2400\n4800\n9600\n19200\n38400\n57600\n115200\n240000", 110, 74,
        110, 24, 0);
  l.Label("Data Bits", 12, 110, 90, 20);
  l.Add(IDC_PORT_DATA, fw::CTL_COMBO, "7\n8", 110, 106, 60, 24, 0);
  l.Label("Stop Bits", 12, 142, 90, 20);
  l.Add(IDC_PORT_STOP, fw::CTL_COMBO, "1\n2", 110, 138, 60, 24, 0);
  l.Label("Parity", 12, 174, 90, 20);
  l.Add(IDC_PORT_PARITY, fw::CTL_COMBO, "E\nN\nO", 110, 170, 60, 24, 0);
  l.Add(fw::IDOK, fw::CTL_BUTTON, "OK", 200, 210, 76, 26, fw::CTL_DEFAULT);
  l.Add(fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 284, 210, 76, 26, 0);
  return l.Take();
}

const std::vector<fw::ControlSpec> &PortControls() {
  static const std::vector<fw::ControlSpec> specs = BuildPortControls();
  return specs;
}

// The constructor passes the number of these rows as a literal 4, so a new row needs that number
// raised as well.
const fw::ControlSpec kDllControls[] = {
    {kConfigLabelBase, fw::CTL_STATIC, "Filename", 12, 16, 70, 20, 0},
    {IDC_DLL_FILENAME, fw::CTL_EDIT, "", 84, 12, 240, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 164, 52, 76, 26, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 248, 52, 76, 26, 0},
};

// The leading hexadecimal digits of text; none gives 0.
unsigned LeadingHex(const std::string &text) {
  unsigned v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    // "7A" gives 7 * 16 + 10 = 122, "5G" stops at the G and gives 5, and "G1" gives 0. More than
    // eight digits would push the first ones out of a 32-bit value; the port dialog asks for two
    // at most.
    v = v * 16 + static_cast<unsigned>(d);
  }
  return v;
}

}  // namespace

// ---- Radio names ----

const std::vector<std::string> &RadioName_List() {
  static const std::vector<std::string> list(std::begin(kRadioList), std::end(kRadioList));
  return list;
}

int RadioName_ToType(const std::string &name) {
  // Keywords win over aliases, and a negative result means that the name is not a keyword. A name
  // found in neither place becomes RADIO_UNKNOWN.
  const int keyword = RadioType_FromKeyword(name.c_str());
  if (keyword >= 0) return keyword;
  for (const auto &a : kRadioAliases)
    if (name == a.name) return a.type;
  return RADIO_UNKNOWN;
}

std::string RadioName_FromType(int type) {
  // The list entry when one stands for the type, so that it is selected.
  for (const char *entry : kRadioList)
    if (RadioName_ToType(entry) == type) return entry;
  // Reached when no list entry leads to the type; the text is then a keyword that the list does
  // not offer, or "UNKNOWN" when there is no keyword either. For RADIO_FT767 the loop has already
  // returned "FT767GX" by way of the alias.
  const char *keyword = RadioType_Keyword(type);
  return keyword != nullptr ? keyword : "UNKNOWN";
}

void ConfigDialogs_BindCommands(const std::function<void(int, std::function<void()>)> &bind, QWidget *parent) {
  // Command ids of the menu, dialog ids of the dialogs they open.
  static const struct {
    int command, dialog;
  } kCommands[] = {
      {ID_ALE_OPTIONS, IDD_ALE_OPTIONS},        {ID_PROPERTIES, IDD_CONFIG_SHEET},
      {ID_SOUNDCARD, IDD_SOUNDCARD},            {ID_GANNET, IDD_GANNET},
      {ID_TRACING, IDD_TRACING},                {ID_EMAIL_CONFIG, IDD_EMAIL_CONFIG},
      {ID_FTP_CONFIG, IDD_FTP_CONFIG},          {ID_TUNER, IDD_AT200PC},
      {ID_FS1052_OPTIONS, IDD_FS1052_OPTIONS},  {ID_MODEM_OPTIONS, IDD_MODEM_OPTIONS},
      {ID_TRANSFER_KEY, IDD_TRANSFER_KEY},      {ID_LP_KEYS, IDD_LP_KEYS},
      {ID_FS1052_MESSAGE, IDD_MODEM_MESSAGE},   {ID_FTP_TRANSFER, IDD_FILE_TRANSFER},
  };
  for (const auto &c : kCommands) {
    // The number is copied into the callback, which runs later, when the command is given. The
    // parent is kept as a bare pointer and has to outlive the bindings.
    const int dialog = c.dialog;
    bind(c.command, [dialog, parent] { Dialogs_Run(dialog, parent); });
  }
}

void OptionsDialogs_SetActionsForTest(const OptionsActions *actions) {
  // The table is kept by address, not copied, so it must live as long as it is in use. Null brings
  // the station's own actions back.
  g_actions = actions != nullptr ? actions : &kStationActions;
}

void OptionsDialogs_Register() {
  fw::RegisterDialog(IDD_ALE_OPTIONS, [](QWidget *p) -> fw::Dialog * { return new CAleOptionsDlg(p); });
  // This dialog and the next are opened by id from the options dialog's OnCommand, so they need
  // their entries here.
  fw::RegisterDialog(IDD_CUSTOM_RADIO_PORT, [](QWidget *p) -> fw::Dialog * { return new CCustomRadioPortDlg(p); });
  fw::RegisterDialog(IDD_DLL_RADIO_FILENAME,
                     [](QWidget *p) -> fw::Dialog * { return new CDllRadioFilenameDlg(p); });
}

// ---- Station options ----

CAleOptionsDlg::CAleOptionsDlg(QWidget *parent)
    : fw::Dialog(IDD_ALE_OPTIONS, "MIL-STD-188-141A Options", OptionsControls().data(),
                 static_cast<int>(OptionsControls().size()), kOptionsWidth, kOptionsHeight, parent) {
  setFont(QFont("Sans Serif", 8));
  // The list is filled at construction, before OnInitDialog sets the name to be selected in it.
  for (const std::string &name : RadioName_List()) Ctl().AddString(IDC_OPT_RADIO_TYPE, name);
  Ctl().SetUpperCase(IDC_OPT_MOTD_TEXT);
}

bool CAleOptionsDlg::OnInitDialog() {
  const ConfigRecord *c = Db_GetConfig();
  // The record is copied into members before the base OnInitDialog runs, so that it finds them
  // loaded. The record itself stays untouched until OK.
  for (int i = 0; i < kChecks; ++i) m_check[i] = c->*kCheckRows[i].field;
  for (int i = 0; i < kEdits; ++i) {
    const EditRow &r = kEditRows[i];
    if (r.kind == EDIT_INT || r.kind == EDIT_LEVEL) m_int[i] = c->*r.field;
    else if (r.kind == EDIT_LONG) m_long[i] = c->*r.field;
    else m_uint[i] = static_cast<unsigned>(PortOf(i));
  }
  // A stored rate outside 0 to 2 becomes -1, no choice, and OnOK then leaves the stored value as
  // it was.
  m_scanRate = c->scanRate >= 0 && c->scanRate <= 2 ? c->scanRate : -1;
  // Unlike the scan rate, an unknown mode falls back to 0, "No Sound", and OK writes that 0 to the
  // record.
  m_sounding = c->soundingMode >= 1 && c->soundingMode <= 3 ? c->soundingMode : 0;
  // Stored 2 becomes position 1 and goes back as 2; anything other than 1 or 2 becomes -1 and goes
  // back as 0.
  m_scanAntenna = c->scanAntenna == 1 || c->scanAntenna == 2 ? c->scanAntenna - 1 : -1;
  m_motd = c->motdText;
  m_radioName = RadioName_FromType(c->radioType);
  return fw::Dialog::OnInitDialog();
}

void CAleOptionsDlg::DoDataExchange(fw::DataExchange &dx) {
  for (int i = 0; i < kChecks; ++i) dx.Check(kCheckRows[i].id, &m_check[i]);
  for (int i = 0; i < kEdits; ++i) {
    // The branches must pick the same member array for a kind as OnInitDialog and OnOK do, or a
    // value would be checked in one place and stored from another.
    const EditRow &r = kEditRows[i];
    if (r.kind == EDIT_INT) dx.Int(r.id, &m_int[i], static_cast<int>(r.lo), static_cast<int>(r.hi));
    else if (r.kind == EDIT_LEVEL) dx.Ruled(r.id, &m_int[i], Rule_TakeAudioLevel, Rule_Text(RULE_AUDIO_LEVEL));
    else if (r.kind == EDIT_LONG) dx.Long(r.id, &m_long[i], r.lo, r.hi);
    else dx.UInt(r.id, &m_uint[i], static_cast<unsigned>(r.lo), static_cast<unsigned>(r.hi));
  }
  dx.Radio(IDC_OPT_SCAN_RATE_1, &m_scanRate);
  dx.Radio(IDC_OPT_NO_SOUND, &m_sounding);
  dx.Radio(IDC_OPT_SCAN_ANT_1, &m_scanAntenna);
  dx.Text(IDC_OPT_MOTD_TEXT, &m_motd, 90);
  dx.ComboExact(IDC_OPT_RADIO_TYPE, &m_radioName, 15);
}

void CAleOptionsDlg::OnOK() {
  // Nothing has been written yet, so a refused value leaves the record unchanged and the dialog
  // open.
  if (!UpdateData(true)) return;
  ConfigRecord *c = Db_GetConfig();
  bool renew = false;
  // Writes a field only if its value differs and remembers that the ports need setting up again. A
  // port going from 3 to 4 returns true and sets renew; 3 to 3 does neither. Fields written
  // without it do not cause a restart.
  auto store = [&renew](int32_t *field, int32_t value) {
    if (*field == value) return false;
    *field = value;
    renew = true;
    return true;
  };
  for (int i = 0; i < kChecks; ++i) {
    if (i == kLpCheck) continue;  // linking protection is switched elsewhere
    if (kCheckRows[i].renews) store(&(c->*kCheckRows[i].field), m_check[i]);
    else c->*kCheckRows[i].field = m_check[i];
  }
  for (int i = 0; i < kEdits; ++i) {
    // Ports go through store, so changing one restarts the set-up; the other numbers are simply
    // written.
    const EditRow &r = kEditRows[i];
    if (r.kind == EDIT_INT || r.kind == EDIT_LEVEL) c->*r.field = m_int[i];
    else if (i == kSoundPeriodEdit) Db_SetSoundInterval(static_cast<int>(m_long[i]));
    else if (r.kind == EDIT_LONG) c->*r.field = static_cast<int32_t>(m_long[i]);
    else if (store(&(c->*r.field), static_cast<int32_t>(m_uint[i])) && i == kEmulationPortEdit)
      c->emulationPortChanged = 1;
  }
  if (m_scanRate >= 0) c->scanRate = m_scanRate;
  c->soundingMode = m_sounding >= 0 ? m_sounding : 0;
  c->scanAntenna = m_scanAntenna + 1;
  Db_SetMotdText(m_motd.c_str());
  // Types are compared, not names, so another spelling of the same radio does not restart it.
  store(&c->radioType, RadioName_ToType(m_radioName));

  // The levels are applied on each accepted OK, changed or not, and do not depend on renew.
  g_actions->speakerLevel(c->txAudioLevel);
  g_actions->inputLevel(c->rxAudioLevel);
  Db_Save();
  // Set-up comes after the new values are in the record and Db_Save has been called. The three
  // calls run together, whichever of the watched values changed.
  if (renew) {
    g_actions->radioSetup();
    g_actions->gpsOpenPort();
    g_actions->catEmuOpenPort();
  }
  EndDialog(fw::IDOK);
}

void CAleOptionsDlg::OnCommand(int id) {
  if (id == IDC_OPT_RADIO_PORT) Dialogs_Run(IDD_CUSTOM_RADIO_PORT, this);
  else if (id == IDC_OPT_RADIO_DLL) Dialogs_Run(IDD_DLL_RADIO_FILENAME, this);
  else if (id == IDC_OPT_REPORT) Dialogs_Run(IDD_POSITION_REPORT, this);
}

// ---- Custom radio port ----

CCustomRadioPortDlg::CCustomRadioPortDlg(QWidget *parent)
    : fw::Dialog(IDD_CUSTOM_RADIO_PORT, "Custom Radio Port Setup", PortControls().data(),
                 static_cast<int>(PortControls().size()), 372, 248, parent) {}

bool CCustomRadioPortDlg::OnInitDialog() {
  const ConfigRecord *c = Db_GetConfig();
  char buf[16];
  // strnlen stops at the end of the array, so a note that fills it without a closing zero is still
  // read correctly.
  m_note.assign(c->customSetupNote, strnlen(c->customSetupNote, sizeof c->customSetupNote));
  // At least two digits: address 5 shows as "05", which LeadingHex reads back as 5.
  std::snprintf(buf, sizeof buf, "%.2X", c->customRadioAddress);
  m_address = buf;
  std::snprintf(buf, sizeof buf, "%d", c->customBaudRate);
  m_baud = buf;
  // The record keeps the character, not the number: eight data bits are '8', code 56. Zero means
  // not set and shows as empty text; stop bits and parity work alike.
  m_dataBits = c->customDataBits != 0 ? std::string(1, static_cast<char>(c->customDataBits)) : std::string();
  m_stopBits = c->customStopBits != 0 ? std::string(1, static_cast<char>(c->customStopBits)) : std::string();
  m_parity = c->customParity != 0 ? std::string(1, static_cast<char>(c->customParity)) : std::string();
  m_splitVfo = c->customSplitVfo;
  return fw::Dialog::OnInitDialog();
}

void CCustomRadioPortDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.Text(IDC_PORT_NOTE, &m_note, 39);
  dx.Text(IDC_PORT_ADDRESS, &m_address, 2);
  dx.ComboExact(IDC_PORT_BAUD, &m_baud, 10);
  dx.ComboExact(IDC_PORT_DATA, &m_dataBits, 1);
  dx.ComboExact(IDC_PORT_STOP, &m_stopBits, 1);
  dx.ComboExact(IDC_PORT_PARITY, &m_parity, 1);
  dx.Check(IDC_PORT_SPLIT, &m_splitVfo);
}

void CCustomRadioPortDlg::OnOK() {
  if (UpdateData(true)) {
    ConfigRecord *c = Db_GetConfig();
    Db_SetCustomSetupNote(m_note.c_str());
    // The reverse of OnInitDialog: the first character, or 0 for empty text, so an unset field
    // stays unset.
    auto first = [](const std::string &s) { return static_cast<uint8_t>(s.empty() ? 0 : s[0]); };
    c->customStopBits = first(m_stopBits);
    c->customDataBits = first(m_dataBits);
    c->customParity = first(m_parity);
    c->customBaudRate = static_cast<int32_t>(std::atoi(m_baud.c_str()));
    c->customSplitVfo = m_splitVfo;
    // The exchange limits the address to two characters, so the largest result is FF, 255, and the
    // cast to one byte loses nothing.
    c->customRadioAddress = static_cast<uint8_t>(LeadingHex(m_address));
  }
  EndDialog(fw::IDOK);
}

// ---- Radio library name ----

CDllRadioFilenameDlg::CDllRadioFilenameDlg(QWidget *parent)
    : fw::Dialog(IDD_DLL_RADIO_FILENAME, "DLL Radio Filename", kDllControls, 4, 336, 90, parent) {}

bool CDllRadioFilenameDlg::OnInitDialog() {
  const ConfigRecord *c = Db_GetConfig();
  // Reading is bounded by the array's size, as for the set-up note.
  m_path.assign(c->radioDllPath, strnlen(c->radioDllPath, sizeof c->radioDllPath));
  return fw::Dialog::OnInitDialog();
}

void CDllRadioFilenameDlg::DoDataExchange(fw::DataExchange &dx) { dx.Text(IDC_DLL_FILENAME, &m_path, 30); }

void CDllRadioFilenameDlg::OnOK() {
  if (UpdateData(true)) Db_SetRadioDllPath(m_path.c_str());
  EndDialog(fw::IDOK);
}
#endif
