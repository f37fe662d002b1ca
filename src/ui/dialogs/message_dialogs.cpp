/*
 * Lets the operator compose AMD, DTM, DBM and quick AMD messages and hands them to the engine
 * through the functions of DialogEngine_Get. When a dialog opens, the station choice is filled
 * from the address book or, for the first three during a call, from the linked stations. OnOK
 * tests the link state again where it matters, sets the engine's flags and then places the call or
 * queues the text. The quick AMD dialog keeps its message as dictionary codes in m_codes and
 * derives the visible text from them after each change.
 */
#include "ui/dialogs/message_dialogs.h"

#ifdef KESTREL_HAVE_QT
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <cstdint>
#include <vector>

#include "ale/word/aqc_text.h"
#include "datalink/payload.h"
#include "ui/dialogs/dialog_engine.h"
#include "ui/dialogs/dialog_support.h"

using fw::ControlSpec;

namespace {
enum { IDC_LABEL1 = 3001, IDC_LABEL2, IDC_LABEL3, IDC_LABEL4, IDC_LABEL5, IDC_LABEL6, IDC_LABEL7 };

// Stands in as the target when a message is sent without a chosen station.
const char kEveryLink[] = "?@?";
const char kGlobalAllcallName[] = "@?@";
// These codes say which dictionary an entry belongs to; Append receives them together with the
// entry's own code.
constexpr char kSelectDictionary1 = static_cast<char>(0x80);
constexpr char kSelectDictionary2 = static_cast<char>(0x81);
// The words of dictionary 0 have the codes 2 to 31, the entries of dictionaries 1 and 2 the codes
// 96 to 127.
constexpr int kFirstWordCode = 2;
constexpr int kWordCount = 30;
constexpr int kFirstEntryCode = 96;
constexpr int kEntryCount = 32;

// Works for real arrays only; a pointer would give a wrong count without an error.
#define COUNT(table) static_cast<int>(sizeof table / sizeof table[0])

const ControlSpec kSendAmd[] = {
    {IDC_LABEL1, fw::CTL_STATIC, "Address ", 12, 16, 60, 20, 0},
    {IDC_MSG_ADDRESS, fw::CTL_COMBO, "", 80, 12, 170, 24, 0},
    {IDC_LABEL2, fw::CTL_GROUPBOX, "Message", 12, 46, 446, 56, 0},
    {IDC_AMD_MESSAGE, fw::CTL_EDIT, "", 22, 68, 426, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 306, 112, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 386, 112, 72, 24, 0},
};

const ControlSpec kDataMessage[] = {
    {IDC_LABEL1, fw::CTL_STATIC, "TO:", 12, 16, 30, 20, 0},
    {IDC_MSG_ADDRESS, fw::CTL_COMBO, "", 48, 12, 170, 24, 0},
    {IDC_MSG_ARQ, fw::CTL_RADIO, "ARQ", 240, 14, 56, 20, fw::CTL_GROUP},
    {IDC_MSG_BRD, fw::CTL_RADIO, "BRD", 300, 14, 56, 20, 0},
    {IDC_TERMINATE_WHEN_DONE, fw::CTL_CHECK, "Terminate when done", 370, 14, 160, 20, 0},
    {IDC_MSG_DATA_TEXT, fw::CTL_MULTIEDIT, "", 12, 44, 516, 220, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 376, 274, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 456, 274, 72, 24, 0},
};

const ControlSpec kQuickAmd[] = {
    {IDC_QUICK_TEXT, fw::CTL_EDIT, "", 12, 12, 596, 24, 0},
    {IDC_LABEL1, fw::CTL_STATIC, "Dictionary 0", 12, 46, 190, 18, 0},
    {IDC_LABEL2, fw::CTL_STATIC, "Dictionary 1", 215, 46, 190, 18, 0},
    {IDC_LABEL3, fw::CTL_STATIC, "Dictionary 2", 418, 46, 190, 18, 0},
    {IDC_DICTIONARY0, fw::CTL_LIST, "", 12, 66, 190, 200, 0},
    {IDC_DICTIONARY1, fw::CTL_LIST, "", 215, 66, 190, 200, 0},
    {IDC_DICTIONARY2, fw::CTL_LIST, "", 418, 66, 190, 200, 0},
    {IDC_LABEL4, fw::CTL_STATIC, "Add Address", 12, 278, 90, 20, 0},
    {IDC_ADD_ADDRESS, fw::CTL_DROPLIST, "", 104, 274, 150, 24, 0},
    {IDC_LABEL5, fw::CTL_STATIC, "Delete Address", 270, 278, 100, 20, 0},
    {IDC_DELETE_ADDRESS, fw::CTL_DROPLIST, "", 372, 274, 150, 24, 0},
    {IDC_UNDO, fw::CTL_BUTTON, "Undo", 536, 274, 72, 24, 0},
    {IDC_SLOT_TEXT, fw::CTL_STATIC, "", 12, 308, 596, 36, 0},
    {IDC_ACK_THIS, fw::CTL_CHECK, "Ack This", 12, 352, 120, 20, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 456, 350, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 536, 350, 72, 24, 0},
};

// Menu and toolbar command, dialog.
const int kCommands[][2] = {
    {32820, IDD_SEND_AMD}, {166, IDD_SEND_AMD}, {32817, IDD_DTM_MESSAGE},
    {32818, IDD_DBM_MESSAGE}, {32895, IDD_QUICK_AMD},
};

// The lambda captures nothing, so each dialog class gets its own plain factory function.
template <class D>
void Register(int id) {
  fw::RegisterDialog(id, [](QWidget *parent) -> fw::Dialog * { return new D(parent); });
}

// Offers the stations to send to: the address book when no call is in
// progress; in a call the first linked station preset and the others listed
// (with the global allcall at their head when asked).
void FillStations(fw::Controls &c, int id, bool withGlobalAllcall, std::string *address) {
  // The address is cleared first, so it stays empty outside a call or when no station is linked.
  // With A1, B2 and C3 linked, A1 becomes the preset address and the list holds B2 and C3,
  // preceded by the global name when asked for.
  address->clear();
  if (DialogEngine_Get().isNotInCall()) {
    Dlg_FillList(c, id, Dlg_OtherAddressNames());
    return;
  }
  const std::vector<std::string> linked = Dlg_LinkedNames();
  if (linked.empty()) {
    Dlg_FillList(c, id, {});
    return;
  }
  *address = linked.front();
  std::vector<std::string> names;
  if (withGlobalAllcall) names.emplace_back(kGlobalAllcallName);
  names.insert(names.end(), linked.begin() + 1, linked.end());
  Dlg_FillList(c, id, names);
}

// The buffer has one byte more than the room, for the terminator. The result is cut at the room,
// which is why DecodedLength asks for one character beyond the limit to tell a full text from one
// that is too long.
std::string Decode(const std::string &codes, size_t room) {
  std::vector<char> out(room + 1);
  const size_t n = AqcText_DecodeString(reinterpret_cast<const uint8_t *>(codes.data()),
                                        static_cast<int>(codes.size()), out.data(), out.size());
  return std::string(out.data(), n);
}

// The decoded text, or one character more than the room when it is longer.
size_t DecodedLength(const std::string &codes) { return Decode(codes, kQuickAmdTextChars + 1).size(); }
}  // namespace

void MessageDialogs_Register() {
  Register<CSendAmdMessageDlg>(IDD_SEND_AMD);
  Register<CDtmMessageDlg>(IDD_DTM_MESSAGE);
  Register<CDbmMessageDlg>(IDD_DBM_MESSAGE);
  Register<CQuickAmdMessageDlg>(IDD_QUICK_AMD);
}

// The id is captured by value because the loop variable is gone when the command runs. The parent
// is kept as a bare pointer and must outlive the commands.
std::vector<DialogCommand> MessageDialogs_Commands(QWidget *parent) {
  std::vector<DialogCommand> commands;
  for (const auto &c : kCommands) commands.push_back({c[0], [parent, id = c[1]] { Dialogs_Run(id, parent); }});
  return commands;
}

// ---- Send AMD Message ----

CSendAmdMessageDlg::CSendAmdMessageDlg(QWidget *parent)
    : fw::Dialog(IDD_SEND_AMD, "Send AMD Message", kSendAmd, COUNT(kSendAmd), 470, 148, parent) {
  Ctl().SetUpperCase(IDC_MSG_ADDRESS);
  Ctl().SetUpperCase(IDC_AMD_MESSAGE);
}

// The stations are filled in before the base call, so that the preset address is in m_address when
// the controls are loaded.
bool CSendAmdMessageDlg::OnInitDialog() {
  FillStations(Ctl(), IDC_MSG_ADDRESS, true, &m_address);
  const bool ok = fw::Dialog::OnInitDialog();
  // The operator's first click and keys go to the message.
  Ctl().Focus(IDC_AMD_MESSAGE);
  return ok;
}

void CSendAmdMessageDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.ComboExact(IDC_MSG_ADDRESS, &m_address, kAddressChars);
  dx.Text(IDC_AMD_MESSAGE, &m_message, kAmdChars);
}

// Sends according to the link state. An empty message, or an empty address outside a call, closes
// the dialog without sending.
void CSendAmdMessageDlg::OnOK() {
  if (!UpdateData(true)) return;
  const DialogEngine &e = DialogEngine_Get();
  // The link state now, not when the dialog opened, decides the form.
  if (!m_message.empty()) {
    // In a call an empty address means every linked station. The flags are set before the call
    // function because they describe the call about to be made.
    if (!e.isNotInCall()) {
      if (m_address.empty()) m_address = kEveryLink;
      e.setInlinkFlag(1);
      e.setTerminatorThisIs();
      e.linkedCallAddress(m_address.c_str(), m_message.c_str());
    } else if (!m_address.empty()) {
      e.setTerminatorThisIs();
      e.callAddress(m_address.c_str(), m_message.c_str());
    }
  }
  EndDialog(fw::IDOK);
}

// ---- Enter DTM / DBM Message ----

CDataMessageDlg::CDataMessageDlg(int resourceId, const char *caption, int transport, QWidget *parent)
    : fw::Dialog(resourceId, caption, kDataMessage, COUNT(kDataMessage), 540, 310, parent), transport_(transport) {
  Ctl().SetUpperCase(IDC_MSG_ADDRESS);
}

CDtmMessageDlg::CDtmMessageDlg(QWidget *parent)
    : CDataMessageDlg(IDD_DTM_MESSAGE, "Enter DTM Message", TRANSPORT_DTM_TEXT, parent) {}

CDbmMessageDlg::CDbmMessageDlg(QWidget *parent)
    : CDataMessageDlg(IDD_DBM_MESSAGE, "Enter DBM Message", TRANSPORT_DBM_TEXT, parent) {}

bool CDataMessageDlg::OnInitDialog() {
  FillStations(Ctl(), IDC_MSG_ADDRESS, false, &m_address);
  // Mode 0 is the first radio button, ARQ.
  m_mode = 0;
  m_terminate = 0;
  const bool ok = fw::Dialog::OnInitDialog();
  Ctl().Focus(IDC_MSG_DATA_TEXT);
  return ok;
}

void CDataMessageDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.ComboExact(IDC_MSG_ADDRESS, &m_address, kAddressChars);
  dx.Text(IDC_MSG_DATA_TEXT, &m_message, kDataMessageChars);
  dx.Radio(IDC_MSG_ARQ, &m_mode);
  dx.Check(IDC_TERMINATE_WHEN_DONE, &m_terminate);
}

// Queues the text for the chosen station. Without a message or an address the dialog closes and
// nothing is sent.
void CDataMessageDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (!m_message.empty() && !m_address.empty()) {
    const DialogEngine &e = DialogEngine_Get();
    // The radio position is turned round into a flag: position 0 (ARQ) gives 1, position 1 (BRD)
    // gives 0.
    const int arq = m_mode == 0 ? 1 : 0;
    e.setAckRequestFlag(arq);
    e.setInlinkFlag(1);
    // The data address is set before any call is placed, so the text has its destination by the
    // time the link comes up. The call itself carries an empty text.
    e.setDataAddress(m_address.c_str());
    // Not in a call: the call the message will ride on.
    if (e.isNotInCall()) {
      e.setTerminatorThisIs();
      e.callAddress(m_address.c_str(), "");
    }
    // The engine copies the text; it goes to the data address once linked.
    std::vector<uint8_t> text(m_message.begin(), m_message.end());
    // The terminator is in the buffer but not in the length: HELLO takes six bytes and is sent
    // with length 5.
    text.push_back(0);
    // The braces zero the fields that are not set below.
    PayloadRequest request{};
    request.arq = static_cast<uint8_t>(arq);
    request.transport = transport_;
    request.data = text.data();
    request.length = static_cast<int>(m_message.size());
    e.sendText(&request);
    e.setClearAfterMessage(m_terminate);
  }
  EndDialog(fw::IDOK);
}

// ---- Quick AMD Message ----

CQuickAmdMessageDlg::CQuickAmdMessageDlg(QWidget *parent)
    : fw::Dialog(IDD_QUICK_AMD, "Quick AMD Message", kQuickAmd, COUNT(kQuickAmd), 620, 386, parent) {
  Ctl().SetUpperCase(IDC_QUICK_TEXT);
  const int lists[3] = {IDC_DICTIONARY0, IDC_DICTIONARY1, IDC_DICTIONARY2};
  for (int d = 0; d < 3; ++d) {
    auto *list = qobject_cast<QListWidget *>(Ctl().Get(lists[d]));
    // The row number is used directly as the entry number, so the lists must keep the order in
    // which OnInitDialog fills them; sorting them would send the wrong words.
    QObject::connect(list, &QListWidget::itemDoubleClicked, this,
                     [this, list, d](QListWidgetItem *item) { OnDictionaryEntry(d, list->row(item)); });
  }
}

// Fills the dictionary and address lists and starts with an empty message each time the dialog
// opens.
bool CQuickAmdMessageDlg::OnInitDialog() {
  Ctl().ResetContent(IDC_DICTIONARY0);
  for (int i = 0; i < kWordCount; ++i) Ctl().AddString(IDC_DICTIONARY0, AqcText_Decode(kFirstWordCode + i, nullptr));
  const int lists[2] = {IDC_DICTIONARY1, IDC_DICTIONARY2};
  for (int d = 1; d <= 2; ++d) {
    // The same codes stand for different entries in dictionaries 1 and 2, so the dictionary must
    // be selected before its entries are decoded.
    AqcText_SetDictionary(d);
    Ctl().ResetContent(lists[d - 1]);
    for (int i = 0; i < kEntryCount; ++i) Ctl().AddString(lists[d - 1], AqcText_Decode(kFirstEntryCode + i, nullptr));
  }
  const std::vector<std::string> names = Dlg_OtherAddressNames();
  Dlg_FillList(Ctl(), IDC_ADD_ADDRESS, names);
  Dlg_FillList(Ctl(), IDC_DELETE_ADDRESS, names);
  // Made once and kept, so that opening the dialog again does not attach a second editor to the
  // same field.
  if (edit_ == nullptr) edit_ = new CAleEdit(qobject_cast<QLineEdit *>(Ctl().Get(IDC_QUICK_TEXT)), this);
  for (std::string &slot : m_slots) slot.clear();
  m_codes.clear();
  m_ack = 0;
  const bool ok = fw::Dialog::OnInitDialog();
  // Comes after the base call, so the cleared message and slots are what the operator sees.
  AleRefresh();
  return ok;
}

// The message text is left out of the exchange, since m_codes and not the edit's text is what gets
// sent.
void CQuickAmdMessageDlg::DoDataExchange(fw::DataExchange &dx) { dx.Check(IDC_ACK_THIS, &m_ack); }

// An addition that would make the decoded text too long is refused whole, so a dictionary entry is
// never added in part.
void CQuickAmdMessageDlg::Append(const std::string &codes) {
  if (DecodedLength(m_codes + codes) > static_cast<size_t>(kQuickAmdTextChars)) return;
  m_codes += codes;
  AleRefresh();
}

void CQuickAmdMessageDlg::OnDictionaryEntry(int dictionary, int entry) {
  // A row lookup that finds nothing gives -1, which is ignored here.
  if (entry < 0) return;
  // A word is followed by a select code: entry 4 of dictionary 0 adds 0x06, 0x80. In the other
  // dictionaries the select code comes first and the entry code has its high bit set, 96 + 128 =
  // 0xE0, so entry 3 of dictionary 2 adds 0x81, 0xE3.
  if (dictionary == 0 && entry < kWordCount) {
    Append({static_cast<char>(kFirstWordCode + entry), kSelectDictionary1});
  } else if ((dictionary == 1 || dictionary == 2) && entry < kEntryCount) {
    // Every entry carries the select code of its dictionary.
    Append({dictionary == 1 ? kSelectDictionary1 : kSelectDictionary2, static_cast<char>(0xE0 + entry)});
  }
}

// Brings both texts on screen into line with m_codes and m_slots. Codes are dropped two at a time
// until the text fits, and the size test keeps the subtraction from going below zero.
void CQuickAmdMessageDlg::AleRefresh() {
  // A typed character that would not fit in the shown text is taken back.
  while (m_codes.size() >= 2 && DecodedLength(m_codes) > static_cast<size_t>(kQuickAmdTextChars))
    m_codes.resize(m_codes.size() - 2);
  Ctl().SetText(IDC_QUICK_TEXT, Decode(m_codes, kQuickAmdTextChars));
  std::string shown;
  for (const std::string &slot : m_slots)
    if (!slot.empty()) shown += " " + slot;
  Ctl().SetText(IDC_SLOT_TEXT, shown);
}

void CQuickAmdMessageDlg::AleBackspace() {
  if (!m_codes.empty()) m_codes.pop_back();
  AleRefresh();
}

void CQuickAmdMessageDlg::OnCommand(int id) {
  if (id == IDC_UNDO) AleBackspace();
}

void CQuickAmdMessageDlg::OnChange(int id) {
  if (id == IDC_ADD_ADDRESS) {
    const std::string name = Ctl().Text(IDC_ADD_ADDRESS);
    if (name.empty()) return;
    // The name goes into the first free slot. When all are taken it is dropped without a message,
    // and a name chosen twice fills two slots.
    for (std::string &slot : m_slots) {
      if (slot.empty()) {
        slot = name;
        break;
      }
    }
    AleRefresh();
  } else if (id == IDC_DELETE_ADDRESS) {
    const std::string name = Ctl().Text(IDC_DELETE_ADDRESS);
    // Clears every slot holding the name, so duplicates go together. The gaps may stay, because
    // the display and OnOK skip empty slots.
    for (std::string &slot : m_slots)
      if (slot == name) slot.clear();
    AleRefresh();
  }
}

// Sends the codes to the chosen stations in one list call. Without codes the dialog closes and
// nothing is sent.
void CQuickAmdMessageDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (!m_codes.empty()) {
    const DialogEngine &e = DialogEngine_Get();
    e.setAqcTextMode(1);
    // The engine receives pointers into this list, so it must stay alive until listCall returns.
    TargetList list;
    for (const std::string &slot : m_slots)
      if (!slot.empty()) list.Add(slot);
    // No chosen station means every linked one, and the engine is never given an empty list.
    if (list.Count() == 0) list.Add(kEveryLink);
    e.setInlinkFlag(1);
    // The codes go out undecoded and with an explicit length, as they are not ordinary text.
    e.listCall(list.Data(), list.Count(), m_codes.data(), static_cast<int>(m_codes.size()), m_ack);
  }
  EndDialog(fw::IDOK);
}
#endif
