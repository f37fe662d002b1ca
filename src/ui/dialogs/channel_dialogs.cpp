/*
 * Runs the operator's channel dialogs: adding, modifying, deleting, tuning to and listing
 * channels, and choosing or renaming scan groups. Menu commands call Dialogs_Run, which makes a
 * dialog from the id registered in ChannelDialogs_Register, so registration has to come first. A
 * dialog loads its members from the database before the base OnInitDialog, and its OnOK reads the
 * controls back with UpdateData(true) before it acts. Channels travel as text between the lists
 * and the code: the pickers and the information list put the channel number first, and
 * ChannelDlg_LeadingNumber reads it back. The database's configuration record is the shared state
 * that holds the group labels and the current scan group.
 */
#include "ui/dialogs/channel_dialogs.h"
#include "ui/dialogs/dialog_support.h"

#ifdef KESTREL_HAVE_QT
#include <QLineEdit>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QListWidget>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "ale/link/link_sm.h"
#include "core/db/db.h"
#include "core/value_rules.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "core/display/listings.h"
#include "core/events.h"
#include "radio/radio.h"
#include "ui/frame/command_table.h"

namespace {
// Labels have ids of their own above the controls' range.
enum { L0 = 3000 };

// The longest mode text, "USB-D" or "LSB-D", has 5 characters.
constexpr int kModeChars = 5;
constexpr int kNameChars = 15;
// Combo choices, one per line. ModeCode compares these texts exactly, case included, so a choice
// renamed here must be renamed there and in ModeText too; the same holds for kUses and
// kPermissions with their own pairs of functions.
const char kModes[] = "USB\nLSB\nUSB-D\nLSB-D";
const char kUses[] = "VOICE\nDATA\nBOTH";
const char kPermissions[] = "TX\nRX\nTXRX";

// Radios whose channels may keep LSB-D and USB-D.
const int kDataModeRadios[] = {5,  20, 23,  24,  25,  31,  32,  33,  53,  57,
                               62, 64, 75, 139, 152, 154, 163, 164, 174, 175};

// Milliseconds that Goto Channel waits between stopping the scan and tuning. It is a variable so
// that SetPauseForTest can change it.
int g_gotoPauseMs = 200;

// Four rows of four, wide enough for the groups' labels.
#define GROUP_CHECKS(first, y) \
  {1370, fw::CTL_CHECK, "1", first + 0, y + 0, 88, 20, 0}, \
      {1371, fw::CTL_CHECK, "2", first + 90, y + 0, 88, 20, 0}, \
      {1372, fw::CTL_CHECK, "3", first + 180, y + 0, 88, 20, 0}, \
      {1373, fw::CTL_CHECK, "4", first + 270, y + 0, 88, 20, 0}, \
      {1374, fw::CTL_CHECK, "5", first + 0, y + 22, 88, 20, 0}, \
      {1375, fw::CTL_CHECK, "6", first + 90, y + 22, 88, 20, 0}, \
      {1376, fw::CTL_CHECK, "7", first + 180, y + 22, 88, 20, 0}, \
      {1377, fw::CTL_CHECK, "8", first + 270, y + 22, 88, 20, 0}, \
      {1362, fw::CTL_CHECK, "9", first + 0, y + 44, 88, 20, 0}, \
      {1363, fw::CTL_CHECK, "10", first + 90, y + 44, 88, 20, 0}, \
      {1364, fw::CTL_CHECK, "11", first + 180, y + 44, 88, 20, 0}, \
      {1365, fw::CTL_CHECK, "12", first + 270, y + 44, 88, 20, 0}, \
      {1366, fw::CTL_CHECK, "13", first + 0, y + 66, 88, 20, 0}, \
      {1367, fw::CTL_CHECK, "14", first + 90, y + 66, 88, 20, 0}, \
      {1368, fw::CTL_CHECK, "15", first + 180, y + 66, 88, 20, 0}, \
      {1369, fw::CTL_CHECK, "16", first + 270, y + 66, 88, 20, 0}

// Add and Modify share one layout and differ only in the ids of the No Reporting and No Calling
// boxes, which come in as parameters. DoDataExchange picks the same pair by modify_, so the two
// places must agree.
#define CHANNEL_FIELDS(noReporting, noCalling)                                                         \
  {L0 + 1, fw::CTL_STATIC, "RX", 12, 14, 24, 20, 0},                                                   \
      {IDC_CH_RX_FREQUENCY, fw::CTL_EDIT, "", 40, 10, 110, 24, 0},                                     \
      {L0 + 2, fw::CTL_STATIC, "Hz", 154, 14, 24, 20, 0},                                              \
      {L0 + 3, fw::CTL_STATIC, "TX", 12, 44, 24, 20, 0},                                               \
      {IDC_CH_TX_FREQUENCY, fw::CTL_EDIT, "", 40, 40, 110, 24, 0},                                     \
      {L0 + 4, fw::CTL_STATIC, "Hz", 154, 44, 24, 20, 0},                                              \
      {L0 + 5, fw::CTL_STATIC, "Mode", 270, 14, 40, 20, 0},                                             \
      {IDC_CH_RX_MODE, fw::CTL_COMBO, kModes, 184, 10, 80, 24, 0},                                     \
      {IDC_CH_TX_MODE, fw::CTL_COMBO, kModes, 184, 40, 80, 24, 0},                                     \
      {L0 + 6, fw::CTL_STATIC, "Usage", 12, 76, 90, 18, 0},                                            \
      {IDC_CH_USE, fw::CTL_COMBO, kUses, 12, 94, 90, 24, 0},                                           \
      {L0 + 7, fw::CTL_STATIC, "Permission", 110, 76, 90, 18, 0},                                      \
      {IDC_CH_PERMISSION, fw::CTL_COMBO, kPermissions, 110, 94, 90, 24, 0},                            \
      {L0 + 8, fw::CTL_STATIC, "Own Address", 208, 76, 150, 18, 0},                                    \
      {IDC_CH_OWN_ADDRESS, fw::CTL_COMBO, "", 208, 94, 150, 24, 0},                                    \
      {L0 + 9, fw::CTL_STATIC, "Power %", 12, 126, 60, 18, 0},                                         \
      {IDC_CH_POWER, fw::CTL_EDIT, "", 12, 144, 60, 24, 0},                                            \
      {L0 + 10, fw::CTL_STATIC, "Ant", 80, 126, 40, 18, 0},                                            \
      {IDC_CH_ANTENNA, fw::CTL_EDIT, "", 80, 144, 40, 24, 0},                                          \
      {L0 + 11, fw::CTL_STATIC, "Key", 128, 126, 40, 18, 0},                                           \
      {IDC_CH_LP_KEY, fw::CTL_EDIT, "", 128, 144, 40, 24, 0},                                          \
      {IDC_CH_ATTENUATOR, fw::CTL_CHECK, "ATTN", 180, 146, 60, 20, 0},                                 \
      {L0 + 12, fw::CTL_STATIC, "Associated Channel", 250, 126, 130, 18, 0},                           \
      {IDC_CH_ASSOCIATED, fw::CTL_EDIT, "", 250, 144, 60, 24, 0},                                      \
      {L0 + 13, fw::CTL_GROUPBOX, "Groups", 8, 176, 374, 116, 0}, GROUP_CHECKS(16, 196),                \
      {IDC_CH_NO_SOUNDING, fw::CTL_CHECK, "No Sounding", 12, 300, 110, 20, 0},                         \
      {noReporting, fw::CTL_CHECK, "No Reporting", 126, 300, 110, 20, 0},                              \
      {noCalling, fw::CTL_CHECK, "No Calling", 240, 300, 110, 20, 0},                                  \
      {fw::IDOK, fw::CTL_BUTTON, "OK", 390, 10, 72, 24, fw::CTL_DEFAULT},                              \
      {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 390, 40, 72, 24, 0}

const fw::ControlSpec kAddChannel[] = {CHANNEL_FIELDS(IDC_ADD_NO_REPORTING, IDC_ADD_NO_CALLING)};
const fw::ControlSpec kModifyChannel[] = {CHANNEL_FIELDS(IDC_MOD_NO_REPORTING, IDC_MOD_NO_CALLING)};
// Serves both tables, since both expand the same macro and so have the same number of controls.
constexpr int kChannelEditCount = sizeof kAddChannel / sizeof kAddChannel[0];

// The constructor of CChannelPickerDlg states the count of 3 as a literal, so a control added here
// needs that number changed as well.
const fw::ControlSpec kPicker[] = {
    {IDC_CHANNEL_PICKER, fw::CTL_COMBO, "", 12, 14, 300, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 324, 10, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 324, 40, 72, 24, 0},
};

// Eight buttons to a column: group 9 lands in column 9 / 8 = 1 and row 9 % 8 = 1, at x = 212 and y
// = 36. Only button 0 carries CTL_GROUP, so all sixteen act as one radio group, and the ids must
// stay consecutive because a button's offset from IDC_GROUP_FIRST is its group index.
#define GROUP_RADIO(i) {IDC_GROUP_FIRST + i, fw::CTL_RADIO, "", 12 + (i / 8) * 200, 12 + (i % 8) * 24, 196, 22, i == 0 ? fw::CTL_GROUP : 0}
const fw::ControlSpec kGroupSetup[] = {
    GROUP_RADIO(0),  GROUP_RADIO(1),  GROUP_RADIO(2),  GROUP_RADIO(3),  GROUP_RADIO(4),  GROUP_RADIO(5),
    GROUP_RADIO(6),  GROUP_RADIO(7),  GROUP_RADIO(8),  GROUP_RADIO(9),  GROUP_RADIO(10), GROUP_RADIO(11),
    GROUP_RADIO(12), GROUP_RADIO(13), GROUP_RADIO(14), GROUP_RADIO(15),
    {IDC_EDIT_GROUP_TEXT, fw::CTL_BUTTON, "Edit Current Group Text", 12, 210, 200, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 252, 210, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 332, 210, 72, 24, 0},
};

// CEditGroupLabelDlg::OnOK copies the label by its own length, so this limit must stay within
// kDbGroupLabelSize.
constexpr int kGroupLabelChars = 39;
const fw::ControlSpec kEditGroupLabel[] = {
    {IDC_GROUP_LABEL_TEXT, fw::CTL_EDIT, "", 12, 14, 300, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 324, 10, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 324, 40, 72, 24, 0},
};

// The heading and the list share the same left edge and width so that the heading's columns stand
// over those of the lines. The control count, 3, is a literal in the constructor.
const fw::ControlSpec kChannelsInformation[] = {
    {IDC_CHANNEL_HEADING, fw::CTL_STATIC, kChannelListHeading, 8, 8, 760, 18, 0},
    {IDC_CHANNEL_LIST, fw::CTL_LIST, "", 8, 28, 760, 300, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 348, 336, 72, 24, fw::CTL_DEFAULT},
};

// Turns a combo text into the stored mode code. A text that matches no choice, the empty one
// included, gives the caller's fallback, which is how a modified channel keeps its old value.
int ModeCode(const std::string &text, int fallback) {
  if (text == "USB") return 1;
  if (text == "LSB") return 0;
  if (text == "USB-D") return 22;
  if (text == "LSB-D") return 21;
  return fallback;
}

// The inverse of ModeCode. A code outside the four gives an empty text, and ModeCode answers an
// empty text with its fallback, so a stored mode the dialog can't show isn't turned into one of
// the four.
const char *ModeText(int code) {
  switch (code) {
    case 1: return "USB";
    case 0: return "LSB";
    case 22: return "USB-D";
    case 21: return "LSB-D";
    default: return "";
  }
}

bool IsDataText(const std::string &t) { return t == "USB-D" || t == "LSB-D"; }

// Follows the same fallback rule as ModeCode. The codes don't follow the order of the combo: VOICE
// is 1, DATA 2 and BOTH 0, so a combo index can't stand in for the code.
int UseCode(const std::string &text, int fallback) {
  if (text == "VOICE") return 1;
  if (text == "DATA") return 2;
  if (text == "BOTH") return 0;
  return fallback;
}

const char *UseText(int code) {
  switch (code) {
    case 2: return "DATA";
    case 1: return "VOICE";
    case 0: return "BOTH";
    default: return "";
  }
}

// The result goes to the record's usage field, while UseCode fills its use field; the two names
// are easy to swap. TXRX is 3, and 2 isn't produced here.
int PermissionCode(const std::string &text, int fallback) {
  if (text == "TX") return 1;
  if (text == "RX") return 0;
  if (text == "TXRX") return 3;
  return fallback;
}

const char *PermissionText(int code) {
  switch (code) {
    case 1: return "TX";
    case 0: return "RX";
    case 3: return "TXRX";
    default: return "";
  }
}

}  // namespace

const char kChannelListHeading[] =
    "ID RX FREQ    MODE TX FREQ    MODE T/R GRPS     SRC AS SND SELF            ANT PWR% USE ATTN";

// ---- Shared pieces ----

std::string Dialogs_Name(const char *field) { return std::string(field, strnlen(field, kDbNameSize)); }

// Takes only slots marked in use and sorts the names for the combo. The order of the result
// therefore says nothing about slots; Dialogs_OwnSlot finds the slot again by name.
std::vector<std::string> Dialogs_OwnNames() {
  std::vector<std::string> names;
  for (int i = 0; i < kDbOwnCount; ++i)
    if (const OwnAddressRecord *o = Db_GetOwnAddress(i); o && o->inUse == 1) names.push_back(Dialogs_Name(o->name));
  std::sort(names.begin(), names.end());
  return names;
}

// Returns the first slot in use with exactly this name, or -1 if there is none. The empty name is
// refused at once, so a slot in use with a blank name can't match an empty field.
int Dialogs_OwnSlot(const std::string &name) {
  if (name.empty()) return -1;
  for (int i = 0; i < kDbOwnCount; ++i) {
    const OwnAddressRecord *o = Db_GetOwnAddress(i);
    if (o && o->inUse == 1 && Dialogs_Name(o->name) == name) return i;
  }
  return -1;
}

// The same search as Dialogs_OwnSlot, over the table of other addresses.
int Dialogs_OtherSlot(const std::string &name) {
  if (name.empty()) return -1;
  for (int i = 0; i < kDbOtherCount; ++i) {
    const OtherAddressRecord *o = Db_GetOtherAddress(i);
    if (o && o->inUse == 1 && Dialogs_Name(o->name) == name) return i;
  }
  return -1;
}

// The channel list lines up its columns with spaces, so it needs characters of equal width.
QFont Dialogs_FixedFont() {
  QFont font("Courier");
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(8);
  // QFontInfo describes the font that Qt really matched, not the one asked for. Where Courier is
  // missing and the match is proportional, the system's fixed font takes its place at the same
  // size.
  if (!QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(8);
  }
  return font;
}

// The check ids run in two blocks, with the second half of the groups on the lower ids: group
// index 7 is 1377, index 8 is 1362, and index 9 is 1363, the box first labelled "10". This must
// agree with GROUP_CHECKS.
int ChannelDlg_GroupCheckId(int group) { return group < 8 ? 1370 + group : 1362 + (group - 8); }

bool ChannelDlg_RadioHasDataModes(int radioType) {
  return std::find(std::begin(kDataModeRadios), std::end(kDataModeRadios), radioType) != std::end(kDataModeRadios);
}

// Translates both mode texts together, because the radio type can overrule the pair.
void ChannelDlg_ModeCodes(const std::string &rxText, const std::string &txText, int radioType, int rxFallback,
                          int txFallback, int *rxMode, int *txMode) {
  *rxMode = ModeCode(rxText, rxFallback);
  *txMode = ModeCode(txText, txFallback);
  // One data mode on a radio outside kDataModeRadios sets both directions to USB, even if the
  // other was LSB. With "LSB-D" and "LSB", radio type 5 gives 21 and 0, while type 7 gives 1 and
  // 1. Only the texts are tested, so a data mode that comes in as a fallback code stays as it is.
  if ((IsDataText(rxText) || IsDataText(txText)) && !ChannelDlg_RadioHasDataModes(radioType)) {
    *rxMode = 1;
    *txMode = 1;
  }
}

// The number must stay first, since ChannelDlg_PickedChannel reads the choice back from this text.
// With a two-digit channel and frequencies of up to nine digits the line has 35 characters, inside
// the limit of 50 that the modify and delete pickers pass on.
std::string ChannelDlg_PickerLine(const ChannelRecord &r) {
  char line[96];
  std::snprintf(line, sizeof line, "%.2d  RX %9ldHz - TX %9ldHz", r.number, static_cast<long>(r.rxFrequency),
                static_cast<long>(r.txFrequency));
  return line;
}

// Builds one line of the channel list, in the column order of kChannelListHeading; a change of
// width or order here needs the same change there. The number comes first for
// ChannelDlg_LeadingNumber, and its zero padding makes the list's text sort put 02 before 10.
std::string ChannelDlg_ListLine(const ChannelRecord &r) {
  char groups[9];
  // Shows the first eight groups as letters by position, with a dot for a clear bit: scanGroups 5
  // has bits 0 and 2 set and gives "A.C.....".
  for (int g = 0; g < 8; ++g) groups[g] = (static_cast<uint32_t>(r.scanGroups) >> g) & 1u ? "ABCDEFGH"[g] : '.';
  groups[8] = '\0';
  const OwnAddressRecord *own = Db_GetOwnAddress(r.selfAddress);
  const std::string self = own ? Dialogs_Name(own->name) : std::string();
  const std::string rxMode = Display_ModeName(r.rxMode);
  const std::string txMode = Display_ModeName(r.txMode);
  char line[256];
  // The three flag bits mean "no", so the letters S, R and C appear when their bits are clear:
  // flags 0 prints "SRC", and flags 5 leaves only the R in the middle.
  std::snprintf(line, sizeof line, "%.2d %-9ldHz %s %-9ldHz %s %s %s %c%c%c %.2d %3d %-15s %.3d %.3d  %s  %s",
                r.number, static_cast<long>(r.rxFrequency), rxMode.c_str(), static_cast<long>(r.txFrequency),
                txMode.c_str(), Display_UsageName(r.usage), groups, (r.flags & 1) ? ' ' : 'S',
                (r.flags & 2) ? ' ' : 'R', (r.flags & 4) ? ' ' : 'C', r.associatedChannel, r.soundCountdown,
                self.c_str(), r.antenna, r.power, Display_ChannelUseName(r.use), r.attenuator ? "YES" : "NO ");
  return line;
}

// Reads the digits after any leading spaces and ignores what follows, so "07  RX ..." gives 7.
// Text without a digit there gives -1.
int ChannelDlg_LeadingNumber(const std::string &text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
  long n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + (text[i] - '0');
    // Stopping at this size also keeps n from overflowing on a long run of digits.
    if (n > 1000000) return 1000000;  // far outside the table either way
  }
  return static_cast<int>(n);
}

// Offers the channels in use in number order. Slot 0 is left out, in step with the range that
// ChannelDlg_PickedChannel accepts.
void ChannelDlg_FillPicker(fw::Controls &c, int id) {
  c.ResetContent(id);
  for (int n = 1; n <= 100; ++n) {
    const ChannelRecord *r = Db_GetChannel(n);
    if (r && r->inUse == 1) c.AddString(id, ChannelDlg_PickerLine(*r));
  }
}

// Turns a picked or typed text into a channel number that is in use, or -1. A blank text is
// refused silently; any other refusal also reports the channel as not in use, and that includes
// text with no number, because its -1 fails the range test.
int ChannelDlg_PickedChannel(const std::string &text) {
  if (text.find_first_not_of(' ') == std::string::npos) return -1;
  const int n = ChannelDlg_LeadingNumber(text);
  // The table has slots 0..100 and the pickers offer 1..100; a typed number
  // of any other channel, or of one not in use, must not reach the radio.
  if (n < 1 || n > 100 || !Db_ChannelInUse(n)) {
    Display_ChannelNotInUse();
    return -1;
  }
  return n;
}

// ---- Add and Modify Channel ----

CChannelEditDlg::CChannelEditDlg(int resourceId, const char *caption, bool modify, QWidget *parent)
    : fw::Dialog(resourceId, caption, modify ? kModifyChannel : kAddChannel, kChannelEditCount, 474, 330, parent),
      modify_(modify) {}

// Fills the own address choices and puts the stored group labels on the checks, then calls the
// base. CModifyChannelDlg loads its members before it calls this.
bool CChannelEditDlg::OnInitDialog() {
  fw::Controls &c = Ctl();
  Dlg_FillList(c, IDC_CH_OWN_ADDRESS, Dialogs_OwnNames());
  const ConfigRecord *cfg = Db_GetConfig();
  // A label may fill its whole field without a terminating zero, so strnlen bounds the read.
  for (int g = 0; g < 16; ++g)
    c.SetText(ChannelDlg_GroupCheckId(g), std::string(cfg->groupLabels[g], strnlen(cfg->groupLabels[g], kDbGroupLabelSize)));
  return fw::Dialog::OnInitDialog();
}

void CChannelEditDlg::DoDataExchange(fw::DataExchange &dx) {
  // The console's rule for a channel frequency; TX 0 is "the same as RX".
  dx.Ruled(IDC_CH_RX_FREQUENCY, &m_rx, Rule_TakeFrequency, Rule_Text(RULE_FREQUENCY));
  dx.Ruled(IDC_CH_TX_FREQUENCY, &m_tx, Dlg_TakeFrequencyOrZero, Rule_Text(RULE_FREQUENCY));
  dx.ComboExact(IDC_CH_RX_MODE, &m_rxMode, kModeChars);
  dx.ComboExact(IDC_CH_TX_MODE, &m_txMode, kModeChars);
  dx.ComboExact(IDC_CH_USE, &m_use);
  dx.ComboExact(IDC_CH_PERMISSION, &m_permission);
  dx.ComboExact(IDC_CH_OWN_ADDRESS, &m_own, kNameChars);
  // A new channel needs a power of at least 1, while an existing one may be set to 0.
  dx.Int(IDC_CH_POWER, &m_power, modify_ ? 0 : 1, 10000);
  dx.Int(IDC_CH_ANTENNA, &m_antenna, 0, 10);
  dx.Int(IDC_CH_LP_KEY, &m_key, 0, 4);
  dx.Check(IDC_CH_ATTENUATOR, &m_attenuator);
  for (int g = 0; g < 16; ++g) dx.Check(ChannelDlg_GroupCheckId(g), &m_groups[g]);
  dx.Check(IDC_CH_NO_SOUNDING, &m_noSounding);
  dx.Check(modify_ ? IDC_MOD_NO_REPORTING : IDC_ADD_NO_REPORTING, &m_noReporting);
  dx.Check(modify_ ? IDC_MOD_NO_CALLING : IDC_ADD_NO_CALLING, &m_noCalling);
  dx.Int(IDC_CH_ASSOCIATED, &m_associated, 0, 100);
}

// Builds a record from the members, so UpdateData(true) must have succeeded first. stored is the
// channel being modified, or null for a new one, and supplies the values for texts that name no
// choice. number and inUse stay zero here; CModifyChannelDlg::OnOK sets them itself.
ChannelRecord CChannelEditDlg::BuildRecord(const ChannelRecord *stored) const {
  ChannelRecord r{};
  r.rxFrequency = static_cast<int32_t>(m_rx);
  // An RX of 7102000 with a TX of 0 stores 7102000 in both fields, so the record holds a real
  // transmit frequency and not the 0.
  r.txFrequency = static_cast<int32_t>(m_tx != 0 ? m_tx : m_rx);
  // A text that names no choice keeps what the channel had; a new channel
  // takes the dialog's defaults (USB, both uses, transmit and receive).
  int rx = 1, tx = 1;
  ChannelDlg_ModeCodes(m_rxMode, m_txMode, Db_GetRadioType(), stored ? stored->rxMode : 1,
                       stored ? stored->txMode : 1, &rx, &tx);
  r.rxMode = rx;
  r.txMode = tx;
  r.use = UseCode(m_use, stored ? stored->use : 0);
  r.usage = PermissionCode(m_permission, stored ? stored->usage : 3);
  const int own = Dialogs_OwnSlot(m_own);
  // A blank or unknown name is stored as slot 0, so the -1 never gets into the record.
  r.selfAddress = own >= 0 ? own : 0;
  r.power = m_power;
  r.antenna = m_antenna;
  r.lpKey = m_key;
  r.attenuator = m_attenuator ? 1 : 0;
  // Group index g becomes bit g: with the first and third boxes checked the result is 1 | 4 = 5.
  for (int g = 0; g < 16; ++g)
    if (m_groups[g]) r.scanGroups |= 1 << g;
  // ChannelDlg_ListLine and CModifyChannelDlg::OnInitDialog read these bits by the same values, 1
  // for sounding, 2 for reporting and 4 for calling.
  r.flags = (m_noSounding ? 1 : 0) | (m_noReporting ? 2 : 0) | (m_noCalling ? 4 : 0);
  r.associatedChannel = m_associated;
  return r;
}

CAddChannelDlg::CAddChannelDlg(QWidget *parent) : CChannelEditDlg(IDD_ADD_CHANNEL, "Add Channel", false, parent) {}

// Input that fails the exchange returns early and leaves the dialog open. A null from
// Db_AddChannel is reported as a full table, and the dialog closes all the same.
void CAddChannelDlg::OnOK() {
  if (!UpdateData(true)) return;
  const ChannelRecord r = BuildRecord(nullptr);
  if (Db_AddChannel(&r) == nullptr) Display_ChannelTableFull(static_cast<int>(r.rxFrequency), r.rxMode);
  EndDialog(fw::IDOK);
}

CModifyChannelDlg::CModifyChannelDlg(QWidget *parent)
    : CChannelEditDlg(IDD_MODIFY_CHANNEL, "Modify Channel", true, parent) {}

// Unpacks the stored channel into the members, the reverse of BuildRecord, and must do so before
// the base call. SetChannel has to come before the dialog opens; if the channel has no record, the
// members keep their initial values.
bool CModifyChannelDlg::OnInitDialog() {
  if (const ChannelRecord *r = Db_GetChannel(channel_)) {
    m_rx = r->rxFrequency;
    m_tx = r->txFrequency;
    m_rxMode = ModeText(r->rxMode);
    m_txMode = ModeText(r->txMode);
    m_use = UseText(r->use);
    m_permission = PermissionText(r->usage);
    m_power = r->power;
    m_antenna = r->antenna;
    m_key = r->lpKey;
    m_attenuator = r->attenuator ? 1 : 0;
    for (int g = 0; g < 16; ++g) m_groups[g] = (static_cast<uint32_t>(r->scanGroups) >> g) & 1u;
    m_noSounding = r->flags & 1 ? 1 : 0;
    m_noReporting = r->flags & 2 ? 1 : 0;
    m_noCalling = r->flags & 4 ? 1 : 0;
    m_associated = r->associatedChannel;
    const OwnAddressRecord *own = Db_GetOwnAddress(r->selfAddress);
    // An own address no longer in use is shown as blank, matching the choices, which list only
    // addresses in use.
    m_own = own && own->inUse == 1 ? Dialogs_Name(own->name) : std::string();
  }
  return CChannelEditDlg::OnInitDialog();
}

void CModifyChannelDlg::OnOK() {
  if (!UpdateData(true)) return;
  // Fetches the record again when OK is pressed; if there is none now, nothing is stored and the
  // caller sees a cancel.
  const ChannelRecord *stored = Db_GetChannel(channel_);
  if (stored == nullptr) {
    EndDialog(fw::IDCANCEL);
    return;
  }
  ChannelRecord r = BuildRecord(stored);
  // BuildRecord leaves both of these zero, so without them the stored record would lose its number
  // and its in-use mark.
  r.number = static_cast<uint8_t>(channel_);
  r.inUse = 1;
  Db_StoreChannel(&r);
  EndDialog(fw::IDOK);
}

// ---- Pickers ----

CChannelPickerDlg::CChannelPickerDlg(int resourceId, const char *caption, int limit, QWidget *parent)
    : fw::Dialog(resourceId, caption, kPicker, 3, 408, 76, parent), limit_(limit) {}

bool CChannelPickerDlg::OnInitDialog() {
  ChannelDlg_FillPicker(Ctl(), IDC_CHANNEL_PICKER);
  return fw::Dialog::OnInitDialog();
}

// limit_ comes from the derived picker: 50 for modify and delete, 0 for Goto Channel.
void CChannelPickerDlg::DoDataExchange(fw::DataExchange &dx) { dx.ComboExact(IDC_CHANNEL_PICKER, &m_choice, limit_); }

CSelectChannelToModifyDlg::CSelectChannelToModifyDlg(QWidget *parent)
    : CChannelPickerDlg(IDD_SELECT_CHANNEL_TO_MODIFY, "Select Channel to Modify", 50, parent) {}

// Ends the picker before the edit dialog opens. An empty choice, or one that
// ChannelDlg_PickedChannel refuses, just closes the picker.
void CSelectChannelToModifyDlg::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(fw::IDOK);
  if (m_choice.empty()) return;
  const int n = ChannelDlg_PickedChannel(m_choice);
  if (n < 0) return;
  CModifyChannelDlg modify;
  modify.SetChannel(n);
  modify.DoModal();
}

CDeleteChannelDlg::CDeleteChannelDlg(QWidget *parent)
    : CChannelPickerDlg(IDD_DELETE_CHANNEL, "Delete Channel", 50, parent) {}

// Deletes only a channel that ChannelDlg_PickedChannel accepts; the dialog closes whether or not
// something was deleted.
void CDeleteChannelDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (!m_choice.empty()) {
    const int n = ChannelDlg_PickedChannel(m_choice);
    if (n >= 0) Db_DeleteChannel(n);
  }
  EndDialog(fw::IDOK);
}

CGotoChannelDlg::CGotoChannelDlg(QWidget *parent)
    : CChannelPickerDlg(IDD_GOTO_CHANNEL, "Goto Channel", 0, parent) {}

void CGotoChannelDlg::SetPauseForTest(int ms) { g_gotoPauseMs = ms; }

// Stops the scan, waits, tunes to the channel and posts the stop again. The wait blocks the
// calling thread for g_gotoPauseMs, which gives the posted stop time to be acted on before the
// tune. Refused choices return before the first event, so they leave a running scan alone.
void CGotoChannelDlg::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(fw::IDOK);
  if (m_choice.empty()) return;
  const int n = ChannelDlg_PickedChannel(m_choice);
  if (n < 0) return;
  LinkSm_PostEvent(EV_STOP_SCAN);
  std::this_thread::sleep_for(std::chrono::milliseconds(g_gotoPauseMs));
  Radio_TuneChannel(Db_GetChannel(n));
  LinkSm_PostEvent(EV_STOP_SCAN);
}

// ---- Group labels ----

CEditGroupLabelDlg::CEditGroupLabelDlg(QWidget *parent)
    : fw::Dialog(IDD_EDIT_GROUP_LABEL, "Edit Group Label", kEditGroupLabel, 3, 408, 76, parent) {}

// SetGroup must come first. An index outside the table loads no label, and OnOK then writes none.
bool CEditGroupLabelDlg::OnInitDialog() {
  if (group_ >= 0 && group_ < kDbScanGroupCount) {
    const char *label = Db_GetConfig()->groupLabels[group_];
    m_label.assign(label, strnlen(label, kDbGroupLabelSize));
  }
  return fw::Dialog::OnInitDialog();
}

void CEditGroupLabelDlg::DoDataExchange(fw::DataExchange &dx) { dx.Text(IDC_GROUP_LABEL_TEXT, &m_label, kGroupLabelChars); }

void CEditGroupLabelDlg::OnOK() {
  if (UpdateData(true) && group_ >= 0 && group_ < kDbScanGroupCount) {
    char *label = Db_GetConfig()->groupLabels[group_];
    // Clearing the whole field first removes the tail of a longer old label and leaves zeros after
    // the new one: "NET" over "NETWORK" would otherwise still read "NETWORK".
    std::memset(label, 0, kDbGroupLabelSize);
    std::memcpy(label, m_label.data(), m_label.size());
  }
  EndDialog(fw::IDOK);
}

// ---- Current Group Setup ----

CCurrentGroupSetupDlg::CCurrentGroupSetupDlg(QWidget *parent)
    : fw::Dialog(IDD_CURRENT_GROUP_SETUP, "Current Group Setup", kGroupSetup,
                 static_cast<int>(sizeof kGroupSetup / sizeof kGroupSetup[0]), 416, 246, parent) {}

// Each radio button takes its group's label as text, so button g always stands for group g,
// whatever the label says.
bool CCurrentGroupSetupDlg::OnInitDialog() {
  const ConfigRecord *cfg = Db_GetConfig();
  m_group = cfg->currentScanGroup;
  for (int g = 0; g < 16; ++g)
    Ctl().SetText(IDC_GROUP_FIRST + g,
                  std::string(cfg->groupLabels[g], strnlen(cfg->groupLabels[g], kDbGroupLabelSize)));
  return fw::Dialog::OnInitDialog();
}

void CCurrentGroupSetupDlg::DoDataExchange(fw::DataExchange &dx) { dx.Radio(IDC_GROUP_FIRST, &m_group); }

void CCurrentGroupSetupDlg::OnCommand(int id) {
  if (id != IDC_EDIT_GROUP_TEXT) return;
  // Reads the selected button first, so that the label edited is the one for the group now chosen
  // and not for the one stored. A negative m_group means there is no group to edit.
  if (!UpdateData(true) || m_group < 0) return;
  CEditGroupLabelDlg edit(this);
  edit.SetGroup(m_group);
  edit.DoModal();
  // Reads the labels again so that the buttons show the edited text.
  OnInitDialog();
}

// The current group is written only here, so Cancel leaves it as it was. Label edits are
// different: CEditGroupLabelDlg stores them on its own OK.
void CCurrentGroupSetupDlg::OnOK() {
  if (UpdateData(true) && m_group >= 0 && m_group < 16) Db_GetConfig()->currentScanGroup = m_group;
  EndDialog(fw::IDOK);
}

// ---- Channels Information ----

CChannelsInformationDlg::CChannelsInformationDlg(QWidget *parent, bool groupOnly)
    : fw::Dialog(groupOnly ? IDD_GROUP_CHANNELS : IDD_CHANNELS_INFORMATION, "Channels Information",
                 kChannelsInformation, 3, 776, 368, parent),
      groupOnly_(groupOnly) {
  // Heading and list need the same fixed font, or the columns would drift apart.
  const QFont mono = Dialogs_FixedFont();
  Ctl().Get(IDC_CHANNEL_HEADING)->setFont(mono);
  if (auto *list = qobject_cast<QListWidget *>(Ctl().Get(IDC_CHANNEL_LIST))) {
    list->setFont(mono);
    list->setSortingEnabled(true);
    // Naming this as the context object ends the connection when the dialog is destroyed, so the
    // captured pointer isn't used after that.
    QObject::connect(list, &QListWidget::itemDoubleClicked, this,
                     [this, list](QListWidgetItem *item) { OpenLine(list->row(item)); });
  }
}

// Decides whether a channel belongs in the list: it must be in use and, in the group-only form, a
// member of the current scan group. Group 2 tests bit 2, so scanGroups 4 qualifies and 3 doesn't.
bool CChannelsInformationDlg::Qualifies(const ChannelRecord &r) const {
  if (r.inUse != 1) return false;
  if (!groupOnly_) return true;
  // The remainder keeps the shift below 32, since shifting a 32-bit value by its width or more is
  // undefined.
  const unsigned bit = static_cast<unsigned>(Db_GetConfig()->currentScanGroup) % 32;
  return ((static_cast<uint32_t>(r.scanGroups) >> bit) & 1u) != 0;
}

// Rebuilds the list from empty, so a second call doesn't double the lines.
bool CChannelsInformationDlg::OnInitDialog() {
  fw::Controls &c = Ctl();
  c.ResetContent(IDC_CHANNEL_LIST);
  for (int n = 1; n <= 100; ++n) {
    const ChannelRecord *r = Db_GetChannel(n);
    if (r && Qualifies(*r)) c.AddString(IDC_CHANNEL_LIST, ChannelDlg_ListLine(*r));
  }
  return fw::Dialog::OnInitDialog();
}

// Opens the channel behind a row for editing. The number comes from the row's text, because a
// sorted list with channels left out gives no fixed link between row and channel.
void CChannelsInformationDlg::OpenLine(int row) {
  auto *list = qobject_cast<QListWidget *>(Ctl().Get(IDC_CHANNEL_LIST));
  if (list == nullptr || row < 0 || row >= list->count()) return;
  const int n = ChannelDlg_LeadingNumber(list->item(row)->text().toStdString());
  if (n < 1 || n > 100) return;
  CModifyChannelDlg modify(this);
  modify.SetChannel(n);
  if (modify.DoModal() != fw::IDOK) return;
  // takeItem hands the item over to the caller, so it must be deleted here. The line is added anew
  // and not changed in place: a channel that no longer qualifies simply stays out, and sorting
  // places the new one.
  delete list->takeItem(row);
  const ChannelRecord *r = Db_GetChannel(n);
  if (r && Qualifies(*r)) list->addItem(QString::fromLatin1(ChannelDlg_ListLine(*r).c_str()));
}

// Runs a dialog to its end and destroys it afterwards. Returns the result of DoModal, or 0 when
// MakeDialog gives no dialog for the id.
int Dialogs_Run(int resourceId, QWidget *parent) {
  std::unique_ptr<fw::Dialog> d(fw::MakeDialog(resourceId, parent));
  return d ? d->DoModal() : 0;
}

// The handlers keep the bare parent pointer, so parent must outlive the returned commands.
std::vector<DialogCommand> ChannelDialogs_Commands(QWidget *parent, std::function<void()> groupChanged) {
  return {
      {ID_ADD_CHANNEL, [parent] { Dialogs_Run(IDD_ADD_CHANNEL, parent); }},
      {ID_DELETE_CHANNEL, [parent] { Dialogs_Run(IDD_DELETE_CHANNEL, parent); }},
      {ID_MODIFY_CHANNEL, [parent] { Dialogs_Run(IDD_SELECT_CHANNEL_TO_MODIFY, parent); }},
      {ID_GROUP_CHANNELS, [parent] { Dialogs_Run(IDD_GROUP_CHANNELS, parent); }},
      {ID_ALL_CHANNELS, [parent] { Dialogs_Run(IDD_CHANNELS_INFORMATION, parent); }},
      {ID_GOTO_CHANNEL, [parent] { Dialogs_Run(IDD_GOTO_CHANNEL, parent); }},
      {ID_ACTIVE_GROUP,
       [parent, groupChanged] {
         Dialogs_Run(IDD_CURRENT_GROUP_SETUP, parent);
         // Runs after the group dialog closes, on Cancel as well as OK, since labels may have
         // changed even then. The callback may be empty, hence the test.
         if (groupChanged) groupChanged();
       }},
  };
}

// Ties each dialog id to a function that makes a new dialog; Dialogs_Run takes over the object and
// deletes it. A new channel dialog opened through Dialogs_Run needs an entry here as well as a
// command.
void ChannelDialogs_Register() {
  fw::RegisterDialog(IDD_ADD_CHANNEL, [](QWidget *p) -> fw::Dialog * { return new CAddChannelDlg(p); });
  fw::RegisterDialog(IDD_MODIFY_CHANNEL, [](QWidget *p) -> fw::Dialog * { return new CModifyChannelDlg(p); });
  fw::RegisterDialog(IDD_SELECT_CHANNEL_TO_MODIFY,
                     [](QWidget *p) -> fw::Dialog * { return new CSelectChannelToModifyDlg(p); });
  fw::RegisterDialog(IDD_DELETE_CHANNEL, [](QWidget *p) -> fw::Dialog * { return new CDeleteChannelDlg(p); });
  fw::RegisterDialog(IDD_GOTO_CHANNEL, [](QWidget *p) -> fw::Dialog * { return new CGotoChannelDlg(p); });
  fw::RegisterDialog(IDD_EDIT_GROUP_LABEL, [](QWidget *p) -> fw::Dialog * { return new CEditGroupLabelDlg(p); });
  fw::RegisterDialog(IDD_CURRENT_GROUP_SETUP, [](QWidget *p) -> fw::Dialog * { return new CCurrentGroupSetupDlg(p); });
  fw::RegisterDialog(IDD_CHANNELS_INFORMATION,
                     [](QWidget *p) -> fw::Dialog * { return new CChannelsInformationDlg(p); });
  fw::RegisterDialog(IDD_GROUP_CHANNELS, [](QWidget *p) -> fw::Dialog * { return new CGroupChannelsDlg(p); });
}
#endif
