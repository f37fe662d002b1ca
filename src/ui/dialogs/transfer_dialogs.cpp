/*
 * Implements the dialogs for data link and modem options, the transfer and linking-protection
 * keys, file transfer and free text messages. Each one loads members in OnInitDialog, exchanges
 * them with the controls in DoDataExchange and acts on them in OnOK. Settings go to the
 * configuration record or the database setters, while work for the link, the modem and the file
 * transfer goes through the table behind g_actions, which a test can replace. The option dialogs
 * translate between stored codes and shown texts, so the lists, keyword tables and conversions
 * must agree in spelling and order.
 */
#include "ui/dialogs/transfer_dialogs.h"

#ifdef KESTREL_HAVE_QT
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "datalink/dlp_host.h"
#include "datalink/ftp.h"
#include "datalink/payload.h"
#include "ui/dialogs/config_layout.h"

// OnDataRate finds an entry by its command number and stores the keyword; the middle text is only
// what the menu shows.
const DataRateItem kDataRateMenu[13] = {
    {32868, "75 BPS LONG", "75NL"},     {32882, "75 BPS SHORT", "75NS"},    {32883, "150 BPS LONG", "150L"},
    {32884, "150 BPS SHORT", "150S"},   {32885, "300 BPS LONG", "300L"},    {32886, "300 BPS SHORT", "300S"},
    {32887, "600 BPS LONG", "600L"},    {32888, "600 BPS SHORT", "600S"},   {32889, "1200 BPS LONG", "1200L"},
    {32890, "1200 BPS SHORT", "1200S"}, {32891, "2400 BPS LONG", "2400L"},  {32892, "2400 BPS SHORT", "2400S"},
    {32893, "4800 BPS NONE", "4800S"},
};

namespace {

// Filled by position, so the order here must follow the member order of TransferActions.
const TransferActions kStationActions = {DlpHost_Configure,    Ftp_SelectAleDbm,   Ftp_SelectFs1052,
                                         Ftp_GetTransportMode, Ftp_SetFileName,    Ftp_SetDestination,
                                         Ftp_QueueTransfer,    Calls_SendText,     DlpHost_SetRemoteAddress,
                                         LinkSm_IsNotInCall,   LinkedTable_GetName, Api_PostEvent};
// Not null at any time: TransferDialogs_SetActionsForTest turns null back into the station's own
// table, so callers need no check.
const TransferActions *g_actions = &kStationActions;

// The data link's options, in their order.
enum {
  // These are indexes into the stored dlpOptions array. Inserting or reordering a name would make
  // existing configurations read differently.
  DLP_IMMEDIATE, DLP_NEGOTIATE, DLP_ARQ_MODE, DLP_FRAME_SIZE, DLP_RETRIES, DLP_TRACE,
  DLP_TRANSMISSIONS, DLP_BROADCAST_RATE, DLP_ARQ_DEFAULT, DLP_ARQ_MIN, DLP_ARQ_MAX,
};

// The modem's modes by index, as the data link names them.
const char *const kModeKeywords[14] = {"75S",  "75L",   "150S",  "150L",  "300S",  "300L",  "600S",
                                       "600L", "1200S", "1200L", "2400S", "2400L", "2400V", "4800S"};
// A rate's place here is half its index in kModeKeywords, where short comes before long. 600 is at
// 3, so 600 short is mode 6 and 600 long is mode 7. The last two modes, 12 and 13, have no
// counterpart here.
const int kBps[6] = {75, 150, 300, 600, 1200, 2400};
// Turns the selected radio position into the stored code; OnInitDialog holds the reverse mapping
// and must change with it.
constexpr int kArqModeOf[3] = {3, 0, 2};  // "Fixed", "Variable", "Circuit"

std::string BpsText(int bps) {
  for (int b : kBps)
    if (b == bps) return std::to_string(b) + " BPS";
  return "????";
}

// The exact reverse of BpsText: "600 BPS" gives 600, and a text that differs in a single character
// gives -1.
int BpsOf(const std::string &text) {
  for (int b : kBps)
    if (text == std::to_string(b) + " BPS") return b;
  return -1;
}

std::vector<fw::ControlSpec> BuildDlp() {
  // These entries must be spelled as BpsText writes them, or a stored rate would not be found in
  // the list and a chosen one would not convert back.
  const char *rates = "75 BPS\n150 BPS\n300 BPS\n600 BPS\n1200 BPS\n2400 BPS";
  ConfigLayout l;
  l.Add(IDC_DLP_IMMEDIATE, fw::CTL_CHECK, "Immediate Mode", 16, 12, 180, 22, 0);
  l.Add(IDC_DLP_NEGOTIATE, fw::CTL_CHECK, "Negotiate Every Series", 16, 38, 200, 22, 0);
  l.Label("Frame Size", 16, 72, 90, 20);
  l.Add(IDC_DLP_FRAME_SIZE, fw::CTL_EDIT, "", 110, 68, 60, 24, 0);
  l.Label("Retry Count", 16, 104, 90, 20);
  l.Add(IDC_DLP_RETRIES, fw::CTL_EDIT, "", 110, 100, 60, 24, 0);
  l.Group("ARQ Mode", 230, 8, 330, 192);
  // CTL_GROUP starts a new radio group, and the exchange uses the position within it. Fixed,
  // Variable and Circuit are 0, 1 and 2; the flag on Long Interleave starts again at 0.
  l.Add(IDC_DLP_FIXED, fw::CTL_RADIO, "Fixed", 242, 30, 90, 22, fw::CTL_GROUP);
  l.Add(IDC_DLP_VARIABLE, fw::CTL_RADIO, "Variable", 242, 54, 90, 22, 0);
  l.Add(IDC_DLP_CIRCUIT, fw::CTL_RADIO, "Circuit", 242, 78, 90, 22, 0);
  l.Add(IDC_DLP_LONG, fw::CTL_RADIO, "Long Interleave", 350, 30, 150, 22, fw::CTL_GROUP);
  l.Add(IDC_DLP_SHORT, fw::CTL_RADIO, "Short Interleave", 350, 54, 150, 22, 0);
  l.Label("ARQ Minimum Datarate", 242, 110, 170, 20);
  l.Add(IDC_DLP_ARQ_MIN, fw::CTL_DROPLIST, rates, 420, 106, 120, 24, 0);
  l.Label("ARQ Maximum Datarate", 242, 140, 170, 20);
  l.Add(IDC_DLP_ARQ_MAX, fw::CTL_DROPLIST, rates, 420, 136, 120, 24, 0);
  l.Label("ARQ Default Datarate", 242, 170, 170, 20);
  l.Add(IDC_DLP_ARQ_DEFAULT, fw::CTL_DROPLIST, rates, 420, 166, 120, 24, 0);
  l.Group("Broadcast Mode", 16, 136, 204, 96);
  l.Label("Datarate", 28, 162, 90, 20);
  l.Add(IDC_DLP_BROADCAST_RATE, fw::CTL_DROPLIST,
        "75S\n75L\n150L\n150S\n300L\n300S\n600L\n600S\n1200L\n1200S\n2400L\n2400S", 122, 158, 90, 24, 0);
  l.Label("Transmissions", 28, 196, 92, 20);
  l.Add(IDC_DLP_TRANSMISSIONS, fw::CTL_EDIT, "", 122, 192, 60, 24, 0);
  l.Add(fw::IDOK, fw::CTL_BUTTON, "OK", 400, 214, 76, 26, fw::CTL_DEFAULT);
  l.Add(fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 484, 214, 76, 26, 0);
  return l.Take();
}
// Built on first use and kept for the life of the program, since the constructor hands the dialog
// a pointer into the vector.
const std::vector<fw::ControlSpec> &DlpControls() {
  static const std::vector<fw::ControlSpec> specs = BuildDlp();
  return specs;
}

// The order within each radio group is the stored value: OFF, LINKED and ALWAYS are 0, 1 and 2,
// and so are the three modes.
const fw::ControlSpec kModem[] = {
    {kConfigLabelBase, fw::CTL_GROUPBOX, "Modem", 12, 8, 130, 104, 0},
    {IDC_MODEM_OFF, fw::CTL_RADIO, "OFF", 24, 30, 100, 22, fw::CTL_GROUP},
    {1418, fw::CTL_RADIO, "LINKED", 24, 54, 100, 22, 0},
    {1419, fw::CTL_RADIO, "ALWAYS", 24, 78, 100, 22, 0},
    {kConfigLabelBase + 1, fw::CTL_GROUPBOX, "Mode", 152, 8, 150, 104, 0},
    {IDC_MODEM_ASYNC, fw::CTL_RADIO, "ASYNC", 164, 30, 130, 22, fw::CTL_GROUP},
    {1341, fw::CTL_RADIO, "FS-1052 DLP", 164, 54, 130, 22, 0},
    {IDC_MODEM_5066, fw::CTL_RADIO, "5066 DLP", 164, 78, 130, 22, fw::CTL_DISABLED},
    {kConfigLabelBase + 2, fw::CTL_STATIC, "Data Rate", 12, 126, 80, 20, 0},
    {IDC_MODEM_RATE, fw::CTL_BUTTON, "", 96, 122, 110, 26, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 144, 162, 76, 26, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 226, 162, 76, 26, 0},
};

constexpr int kKeyBytes = 24;
// The constructor passes the number of entries as a plain 4, which must change when a row is added
// or removed.
const fw::ControlSpec kKey[] = {
    {kConfigLabelBase, fw::CTL_STATIC,
     "24 byte Encryption key used for File and Email Transfers.\nFormat is Hexidecimal", 12, 10, 420, 40, 0},
    {IDC_TRANSFER_KEY, fw::CTL_EDIT, "", 12, 56, 420, 24, fw::CTL_PASSWORD},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 274, 92, 76, 26, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 356, 92, 76, 26, 0},
};
const char kKeyMessage[] = "Please enter the key as 48 hexadecimal digits (24 bytes).";

// Edits and level boxes of each key row.
const int kLpRows[5][4] = {
    {1155, 1156, 1157, 1158}, {1163, 1164, 1165, 1166}, {1167, 1168, 1169, 1170},
    {1179, 1180, 1181, 1182}, {1183, 1184, 1185, 1186},
};
const char *const kLpNames[5] = {"KEY 0", "KEY 1", "KEY 2", "KEY 3", "KEY 4"};
std::vector<fw::ControlSpec> BuildLp() {
  ConfigLayout l;
  l.Label("ALL KEYS 14 DIGITS LONG", 12, 8, 220, 20);
  l.Label("(56 BITS)", 12, 26, 220, 20);
  for (int r = 0; r < 5; ++r) {
    // Rows are 32 pixels apart starting at 52, so row 2 stands at 116 and the last at 180, above
    // the buttons at 218.
    const int y = 52 + r * 32;
    l.Label(kLpNames[r], 12, y + 3, 50, 20);
    l.Add(kLpRows[r][0], fw::CTL_EDIT, "", 66, y, 150, 24, fw::CTL_PASSWORD);
    l.Add(kLpRows[r][1], fw::CTL_CHECK, "AL0", 226, y, 52, 24, 0);
    l.Add(kLpRows[r][2], fw::CTL_CHECK, "AL1", 280, y, 52, 24, 0);
    l.Add(kLpRows[r][3], fw::CTL_CHECK, "AL2", 334, y, 52, 24, 0);
  }
  l.Add(fw::IDOK, fw::CTL_BUTTON, "OK", 228, 218, 76, 26, fw::CTL_DEFAULT);
  l.Add(fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 310, 218, 76, 26, 0);
  return l.Take();
}
const std::vector<fw::ControlSpec> &LpControls() {
  static const std::vector<fw::ControlSpec> specs = BuildLp();
  return specs;
}


// The constructor passes the entry count, 7, as a literal, so it must follow changes to this
// table.
const fw::ControlSpec kFileTransfer[] = {
    {kConfigLabelBase, fw::CTL_STATIC, "Other Station Address", 12, 12, 200, 20, 0},
    {IDC_FTP_ADDRESS, fw::CTL_COMBO, "", 12, 34, 200, 24, 0},
    {IDC_FTP_FILE, fw::CTL_BUTTON, "File", 224, 34, 76, 24, 0},
    {IDC_FTP_ALE_DBM, fw::CTL_RADIO, "ALE DBM", 12, 70, 100, 22, fw::CTL_GROUP},
    {IDC_FTP_FS1052, fw::CTL_RADIO, "FS-1052", 120, 70, 100, 22, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 142, 106, 76, 26, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 224, 106, 76, 26, 0},
};
constexpr int kAddressChars = 15;

// The literal 8 in the constructor is this table's entry count.
const fw::ControlSpec kMessage[] = {
    {IDC_MODEM_MSG_TEXT, fw::CTL_MULTIEDIT, "", 12, 12, 420, 150, 0},
    {kConfigLabelBase, fw::CTL_STATIC, "TO:", 12, 178, 30, 20, 0},
    {IDC_MODEM_MSG_TO, fw::CTL_COMBO, "", 44, 174, 180, 24, 0},
    {IDC_MODEM_MSG_ARQ, fw::CTL_RADIO, "ARQ", 236, 174, 60, 24, fw::CTL_GROUP},
    {IDC_MODEM_MSG_BRD, fw::CTL_RADIO, "BRD", 300, 174, 60, 24, 0},
    {IDC_MODEM_MSG_TERMINATE, fw::CTL_CHECK, "Terminate when done", 12, 208, 200, 22, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 274, 208, 76, 26, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 356, 208, 76, 26, 0},
};

// The addresses of every other station in use, in order.
std::vector<std::string> OtherAddresses() {
  std::vector<std::string> names;
  for (int i = 0; i < kDbOtherCount; ++i) {
    const OtherAddressRecord *r = Db_GetOtherAddress(i);
    // Slots that are free or have no name are skipped. The name is bounded by its array and need
    // not end in a zero.
    if (r != nullptr && r->inUse == 1 && r->name[0] != '\0') names.emplace_back(r->name, strnlen(r->name, sizeof r->name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Upper(std::string s) {
  // toupper is undefined for negative values, which a plain char above 127 can be; hence the cast
  // to unsigned char.
  for (char &c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// Returns 0 to 15, or -1 for a character that is no hexadecimal digit. The key dialog uses the -1
// to reject input, and LeadingHex uses it to stop.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The leading hexadecimal digits of text (none gives 0).
uint32_t LeadingHex(const std::string &text) {
  uint32_t v = 0;
  for (char c : text) {
    const int d = HexDigit(c);
    if (d < 0) break;
    // Eight digits fill the 32 bits exactly, and more would push the first ones out. Callers pass
    // pieces of 6 and 8 digits.
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

}  // namespace

void TransferDialogs_SetActionsForTest(const TransferActions *actions) {
  g_actions = actions != nullptr ? actions : &kStationActions;
}

void TransferDialogs_Register() {
  fw::RegisterDialog(IDD_FS1052_OPTIONS, [](QWidget *p) -> fw::Dialog * { return new CFS1052OptionsDlg(p); });
  fw::RegisterDialog(IDD_MODEM_OPTIONS, [](QWidget *p) -> fw::Dialog * { return new CModem110AOptionsDlg(p); });
  fw::RegisterDialog(IDD_TRANSFER_KEY, [](QWidget *p) -> fw::Dialog * { return new CDataTransferKeyDlg(p); });
  fw::RegisterDialog(IDD_MODEM_MESSAGE, [](QWidget *p) -> fw::Dialog * { return new CFS1052MessageDlg(p); });
  fw::RegisterDialog(IDD_FILE_TRANSFER, [](QWidget *p) -> fw::Dialog * { return new CFileTransferDlg(p); });
  fw::RegisterDialog(IDD_LP_KEYS, [](QWidget *p) -> fw::Dialog * { return new CLinkingProtectionKeysDlg(p); });
}

// ---- FS-1052 options ----

CFS1052OptionsDlg::CFS1052OptionsDlg(QWidget *parent)
    : fw::Dialog(IDD_FS1052_OPTIONS, "FS-1052 Options", DlpControls().data(), static_cast<int>(DlpControls().size()),
                 572, 252, parent) {}

bool CFS1052OptionsDlg::OnInitDialog() {
  const int32_t *o = Db_GetConfig()->dlpOptions;
  m_immediate = o[DLP_IMMEDIATE] == 1 ? 1 : 0;
  m_negotiate = o[DLP_NEGOTIATE] == 1 ? 1 : 0;
  // Stored codes 3, 0 and 2 become radio positions 0, 1 and 2. Another code becomes -1, which
  // selects no button and makes OnOK keep what is stored.
  m_arqMode = o[DLP_ARQ_MODE] == 3 ? 0 : o[DLP_ARQ_MODE] == 0 ? 1 : o[DLP_ARQ_MODE] == 2 ? 2 : -1;
  const int def = o[DLP_ARQ_DEFAULT];
  // The default rate is one mode index holding both rate and interleave. 7 is odd, so long
  // interleave, and 7 / 2 = 3 picks 600 BPS. Indexes above 11 would run past kBps and are shown as
  // unknown instead.
  if (def >= 0 && def <= 11) {
    m_interleave = def % 2 == 1 ? 0 : 1;
    m_default = BpsText(kBps[def / 2]);
  } else {
    m_interleave = -1;
    m_default = "????";
  }
  m_frameSize = o[DLP_FRAME_SIZE];
  m_retries = o[DLP_RETRIES];
  // Unlike the default, the minimum and maximum are stored as the rates themselves, such as 600,
  // not as mode indexes.
  m_min = BpsText(o[DLP_ARQ_MIN]);
  m_max = BpsText(o[DLP_ARQ_MAX]);
  m_transmissions = o[DLP_TRANSMISSIONS];
  const int b = o[DLP_BROADCAST_RATE];
  // An index outside the table gives an empty text, which matches no keyword in OnOK.
  m_broadcast = b >= 0 && b <= 13 ? kModeKeywords[b] : "";
  return fw::Dialog::OnInitDialog();
}

void CFS1052OptionsDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.Check(IDC_DLP_IMMEDIATE, &m_immediate);
  dx.Check(IDC_DLP_NEGOTIATE, &m_negotiate);
  dx.Int(IDC_DLP_FRAME_SIZE, &m_frameSize, 56, 1023);
  dx.Int(IDC_DLP_RETRIES, &m_retries, 1, 100);
  dx.Radio(IDC_DLP_FIXED, &m_arqMode);
  dx.Radio(IDC_DLP_LONG, &m_interleave);
  dx.ComboExact(IDC_DLP_ARQ_MIN, &m_min);
  dx.ComboExact(IDC_DLP_ARQ_MAX, &m_max);
  dx.ComboExact(IDC_DLP_ARQ_DEFAULT, &m_default);
  dx.ComboExact(IDC_DLP_BROADCAST_RATE, &m_broadcast);
  dx.Int(IDC_DLP_TRANSMISSIONS, &m_transmissions, 1, 50);
}

void CFS1052OptionsDlg::OnOK() {
  // A number out of range is reported, and the dialog closes with nothing stored.
  if (!UpdateData(true)) {
    EndDialog(fw::IDCANCEL);
    return;
  }
  // Points into the live configuration, so the assignments below change it in place.
  int32_t *o = Db_GetConfig()->dlpOptions;
  o[DLP_IMMEDIATE] = m_immediate;
  o[DLP_NEGOTIATE] = m_negotiate;
  if (m_arqMode >= 0 && m_arqMode <= 2) o[DLP_ARQ_MODE] = kArqModeOf[m_arqMode];
  const int bps = BpsOf(m_default);
  if (m_interleave >= 0 && bps > 0) {
    // The search has no end check because BpsOf returned a rate taken from kBps. For 600 BPS it
    // stops at 3, and with long interleave the stored index is 3 * 2 + 1 = 7.
    int index = 0;
    while (kBps[index] != bps) ++index;
    o[DLP_ARQ_DEFAULT] = index * 2 + (m_interleave == 0 ? 1 : 0);
  }
  o[DLP_FRAME_SIZE] = m_frameSize;
  o[DLP_RETRIES] = m_retries;
  if (BpsOf(m_min) > 0) o[DLP_ARQ_MIN] = BpsOf(m_min);
  if (BpsOf(m_max) > 0) o[DLP_ARQ_MAX] = BpsOf(m_max);
  o[DLP_TRANSMISSIONS] = m_transmissions;
  // A text that matches no keyword leaves the stored broadcast rate as it was.
  for (int i = 0; i < 14; ++i)
    if (m_broadcast == kModeKeywords[i]) o[DLP_BROADCAST_RATE] = i;
  // Called after the last option is written, so the data link gets the complete new set at once.
  g_actions->dlpConfigure(o);
  EndDialog(fw::IDOK);
}

// ---- 110A modem options ----

CModem110AOptionsDlg::CModem110AOptionsDlg(QWidget *parent)
    : fw::Dialog(IDD_MODEM_OPTIONS, "MIL-STD 188-110 Options", kModem, sizeof kModem / sizeof kModem[0], 314, 200,
                 parent) {}

bool CModem110AOptionsDlg::OnInitDialog() {
  const int mode = Db_GetModemMode();
  const int enable = Db_GetModemEnable();
  // Values outside 0 to 2 have no radio button and are shown as the first choice.
  m_mode = mode >= 0 && mode <= 2 ? mode : 0;
  m_enable = enable >= 0 && enable <= 2 ? enable : 0;
  // The data rate is not part of the exchange; the button's caption is its display and is set
  // directly.
  Ctl().SetText(IDC_MODEM_RATE, Db_GetModemDataRate());
  return fw::Dialog::OnInitDialog();
}

void CModem110AOptionsDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.Radio(IDC_MODEM_OFF, &m_enable);
  dx.Radio(IDC_MODEM_ASYNC, &m_mode);
}

void CModem110AOptionsDlg::OnDataRate(int command) {
  for (const DataRateItem &item : kDataRateMenu) {
    if (item.command != command) continue;
    // Stored as soon as it is picked, not at OK, so Cancel does not bring back the earlier rate.
    // The caption is then read from the database and shows what was really stored.
    Db_SetModemDataRate(item.keyword);
    Ctl().SetText(IDC_MODEM_RATE, Db_GetModemDataRate());
  }
}

void CModem110AOptionsDlg::OnCommand(int id) {
  if (id != IDC_MODEM_RATE) return;
  QMenu menu(this);
  menu.setObjectName("DATARATE");
  for (const DataRateItem &item : kDataRateMenu) {
    QAction *a = menu.addAction(QString::fromLatin1(item.text));
    const int command = item.command;
    QObject::connect(a, &QAction::triggered, this, [this, command] { OnDataRate(command); });
  }
  QWidget *button = Ctl().Get(IDC_MODEM_RATE);
  // exec returns once the menu has closed, so the menu can live on the stack. It opens at the
  // lower left corner of the button.
  menu.exec(button->mapToGlobal(QPoint(0, button->height())));
}

void CModem110AOptionsDlg::OnOK() {
  if (!UpdateData(true)) return;
  // -1 means that no button is selected, and is stored as 0.
  Db_SetModemMode(m_mode >= 0 ? m_mode : 0);
  Db_SetModemEnable(m_enable >= 0 ? m_enable : 0);
  EndDialog(fw::IDOK);
}

// ---- Transfer key ----

CDataTransferKeyDlg::CDataTransferKeyDlg(QWidget *parent)
    : fw::Dialog(IDD_TRANSFER_KEY, "Data Transfer Encryption Key", kKey, 4, 444, 128, parent) {}

bool CDataTransferKeyDlg::OnInitDialog() {
  const uint8_t *k = Db_GetConfig()->transferKeys;
  char hex[2 * kKeyBytes + 1];
  // Each byte gives two digits and a terminating zero that the next one overwrites: 0x0A becomes
  // "0A". The last zero lands at index 48, the final place of the buffer.
  for (int i = 0; i < kKeyBytes; ++i) std::snprintf(hex + 2 * i, 3, "%.2X", k[i]);
  m_key = hex;
  return fw::Dialog::OnInitDialog();
}

void CDataTransferKeyDlg::DoDataExchange(fw::DataExchange &dx) { dx.Text(IDC_TRANSFER_KEY, &m_key, 2 * kKeyBytes); }

void CDataTransferKeyDlg::OnOK() {
  if (!UpdateData(true)) return;
  // A short key would leave bytes of the old one (or zeros) in the cipher.
  bool whole = m_key.size() == 2 * kKeyBytes;
  // Checks every character before any byte of the key is touched, so a bad digit leaves the old
  // key whole and the dialog open.
  for (char c : m_key) whole = whole && HexDigit(c) >= 0;
  if (!whole) {
    fw::MessageBox(kKeyMessage, std::string(), fw::BOX_WARNING, fw::BOX_OK);
    Ctl().Focus(IDC_TRANSFER_KEY);
    return;
  }
  uint8_t *k = Db_GetConfig()->transferKeys;
  // Two digits make one byte, the high half first: "3F" is 3 * 16 + 15 = 63.
  for (int i = 0; i < kKeyBytes; ++i) k[i] = static_cast<uint8_t>(HexDigit(m_key[2 * i]) * 16 + HexDigit(m_key[2 * i + 1]));
  Db_Save();
  EndDialog(fw::IDOK);
}

// ---- Linking-protection keys ----

CLinkingProtectionKeysDlg::CLinkingProtectionKeysDlg(QWidget *parent)
    : fw::Dialog(IDD_LP_KEYS, "Linking Protection Keys", LpControls().data(), static_cast<int>(LpControls().size()),
                 398, 256, parent) {
  for (auto &row : m_level) row[0] = 1;  // AL0 until a slot says otherwise
}

bool CLinkingProtectionKeysDlg::OnInitDialog() {
  for (int r = 0; r < 5; ++r) {
    const LpKeySlot *slot = Db_GetLpKey(r);
    // A slot not in use shows an empty key with the levels set by the constructor, even if it
    // still holds an old key.
    if (slot == nullptr || slot->inUse != 1) continue;
    char text[16];
    // Six digits of the high part and eight of the low make the 14 that OnOK requires. The mask
    // keeps the high part to 24 bits, since a negative value would otherwise print eight digits.
    std::snprintf(text, sizeof text, "%.6X%.8X", static_cast<unsigned>(slot->keyHigh) & 0xFFFFFFu,
                  static_cast<unsigned>(slot->keyLow));
    m_key[r] = text;
    // One bit for each level, AL0 lowest: levels 5 checks AL0 and AL2.
    for (int b = 0; b < 3; ++b) m_level[r][b] = (slot->levels >> b) & 1;
  }
  return fw::Dialog::OnInitDialog();
}

void CLinkingProtectionKeysDlg::DoDataExchange(fw::DataExchange &dx) {
  for (int r = 0; r < 5; ++r) {
    dx.Text(kLpRows[r][0], &m_key[r], 14);
    for (int b = 0; b < 3; ++b) dx.Check(kLpRows[r][b + 1], &m_level[r][b]);
  }
}

void CLinkingProtectionKeysDlg::OnOK() {
  if (!UpdateData(true)) return;
  for (int r = 0; r < 5; ++r) {
    LpKeySlot *slot = Db_GetLpKey(r);
    if (slot == nullptr) continue;
    if (m_key[r].size() != 14) {
      slot->inUse = 0;  // the key and levels stay for when it is typed again
      continue;
    }
    // The first 6 digits are the high 24 bits and the other 8 the low 32. "0000010000000A" gives
    // high 1 and low 10.
    slot->keyHigh = static_cast<int32_t>(LeadingHex(m_key[r].substr(0, 6)));
    slot->keyLow = static_cast<int32_t>(LeadingHex(m_key[r].substr(6)));
    slot->levels = m_level[r][0] + 2 * m_level[r][1] + 4 * m_level[r][2];
    // Set last, once the key and levels of the slot are in place.
    slot->inUse = 1;
  }
  EndDialog(fw::IDOK);
}

// ---- File transfer ----

CFileTransferDlg::CFileTransferDlg(QWidget *parent)
    : fw::Dialog(IDD_FILE_TRANSFER, "File Transfer Dialog", kFileTransfer, 7, 312, 144, parent) {
  Ctl().SetUpperCase(IDC_FTP_ADDRESS);
}

bool CFileTransferDlg::OnInitDialog() {
  // FS-1052 is offered only when the modem is not switched off.
  Ctl().Show(IDC_FTP_FS1052, Db_GetModemEnable() != 0);
  m_transport = g_actions->ftpTransportMode() == FTP_MODE_FS1052 ? 1 : 0;
  // The list and the members are made ready before the base OnInitDialog, which puts the members
  // into the controls.
  for (const std::string &n : OtherAddresses()) Ctl().AddString(IDC_FTP_ADDRESS, n);
  return fw::Dialog::OnInitDialog();
}

void CFileTransferDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.ComboExact(IDC_FTP_ADDRESS, &m_address, kAddressChars);
  dx.Radio(IDC_FTP_ALE_DBM, &m_transport);
}

void CFileTransferDlg::OnChange(int id) {
  // The choice takes effect at once, without waiting for OK.
  if (id == IDC_FTP_ALE_DBM) g_actions->ftpSelectAleDbm();
  else if (id == IDC_FTP_FS1052) g_actions->ftpSelectFs1052();
}

void CFileTransferDlg::OnCommand(int id) {
  if (id != IDC_FTP_FILE) return;
  std::string path = "*.*";
  // The file name goes straight to the transfer and is not kept here; a cancelled file dialog
  // leaves the earlier name in force.
  if (fw::FileDialog(true, "Open", "All files (*.*)", &path)) g_actions->ftpSetFileName(path.c_str());
}

void CFileTransferDlg::OnOK() {
  if (!UpdateData(true)) return;
  // Selected again because OnChange may not have run if the operator left the preset transport
  // alone.
  if (m_transport == 0) g_actions->ftpSelectAleDbm();
  else if (m_transport == 1) g_actions->ftpSelectFs1052();
  g_actions->ftpSetDestination(Upper(m_address).c_str());
  // Takes no arguments and works from what was set before, so transport, file and destination must
  // be in place by now.
  g_actions->ftpQueueTransfer();
  EndDialog(fw::IDOK);
}
// ---- Free text through the modem ----

CFS1052MessageDlg::CFS1052MessageDlg(QWidget *parent)
    : fw::Dialog(IDD_MODEM_MESSAGE, "Enter MIL-STD 188-110 Message", kMessage, 8, 444, 244, parent) {
  Ctl().SetUpperCase(IDC_MODEM_MSG_TO);
}

bool CFS1052MessageDlg::OnInitDialog() {
  if (Db_GetModemMode() == 0) {
    // One broadcast to no station: nothing to choose.
    for (int id : {IDC_MODEM_MSG_ARQ, IDC_MODEM_MSG_BRD, IDC_MODEM_MSG_TERMINATE, IDC_MODEM_MSG_TO}) Ctl().Enable(id, false);
  }
  if (g_actions->isNotInCall() == 1) {
    // With no call up, the operator may choose among all the other stations in use.
    for (const std::string &n : OtherAddresses()) Ctl().AddString(IDC_MODEM_MSG_TO, n);
  } else {
    const char *first = g_actions->linkedName(0);
    // In a call, the first linked station becomes the preset address and the further ones fill the
    // list. If the first slot is empty, nothing is offered.
    if (first != nullptr && first[0] != '\0') {
      m_address = first;
      for (int slot = 1; slot < kLinkedTableSize; ++slot) {
        const char *name = g_actions->linkedName(slot);
        if (name != nullptr && name[0] != '\0') Ctl().AddString(IDC_MODEM_MSG_TO, name);
      }
    }
  }
  return fw::Dialog::OnInitDialog();
}

void CFS1052MessageDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.Text(IDC_MODEM_MSG_TEXT, &m_text);
  dx.ComboExact(IDC_MODEM_MSG_TO, &m_address, kAddressChars);
  dx.Radio(IDC_MODEM_MSG_ARQ, &m_arq);
}

void CFS1052MessageDlg::OnOK() {
  if (!UpdateData(true)) {
    EndDialog(fw::IDCANCEL);
    return;
  }
  const std::string address = Upper(m_address);
  // A writable copy, since the request takes a non-const pointer. It lives until OnOK returns, and
  // its closing zero is not counted in request.length.
  std::vector<char> body(m_text.begin(), m_text.end());
  body.push_back('\0');
  PayloadRequest request{};
  std::snprintf(request.destination, sizeof request.destination, "%s", address.c_str());
  // The first radio button, ARQ, has position 0, so the value is turned round: 0 requests ARQ and
  // anything else does not.
  request.arq = m_arq == 0 ? 1 : 0;
  request.data = reinterpret_cast<uint8_t *>(body.data());
  request.length = static_cast<int>(m_text.size());
  const int mode = Db_GetModemMode();
  if (mode == 0) {
    if (!m_text.empty()) {
      request.transport = TRANSPORT_110A_ASYNC;
      g_actions->sendText(&request);
    }
  } else if (!m_text.empty() && !address.empty()) {
    g_actions->setRemoteAddress(address.c_str());
    request.transport = TRANSPORT_FS1052;
    // With a link up the text is submitted directly. Otherwise it goes as an event with one more
    // byte than the text, and if none can be allocated nothing is queued.
    if (g_actions->isNotInCall() != 1) {
      g_actions->sendText(&request);
    } else if (ApiEvent *ev = Api_AllocEvent(static_cast<int>(m_text.size()) + 1)) {
      // No link yet: queued delivery calls the station and submits the text
      // once linked (submitting it now as well would send it twice).
      std::memset(ev, 0, sizeof(ApiEvent));
      ev->type = API_EV_QUEUE_MESSAGE;
      std::snprintf(ev->addresses[0], API_ADDRESS_SIZE, "%s", address.c_str());
      ev->addressCount = 1;
      // The payload is a type byte followed by the text without a terminating zero: "HELLO" has
      // length 6, with its letters at 1 to 5.
      ev->length = static_cast<int>(m_text.size()) + 1;
      ev->payload[0] = PID_TEXT;
      std::memcpy(ev->payload + 1, m_text.data(), m_text.size());
      g_actions->postEvent(ev);
    }
  }
  EndDialog(fw::IDOK);
}
#endif
