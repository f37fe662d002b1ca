/*
 * Collects the operator's input for AQC-ALE acknowledgement, termination and control messages and
 * passes it to the engine through the g_engine function table. The confirm and picker classes each
 * serve two resource ids and choose the engine call by ResourceId. The three control message
 * dialogs build on CAqcListDlg, which keeps the station addresses in slots_ and puts them into the
 * request through FillAddresses. Every OnOK closes the dialog, whether or not anything was sent,
 * and ignores what the engine returns.
 */
#include "ui/dialogs/aqc_dialogs.h"

#ifdef KESTREL_HAVE_QT
#include <algorithm>
#include <cstring>

#include "ale/link/link_sm.h"
#include "core/db/db.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/frame/command_table.h"

namespace {
// Base for the ids of labels and frames. ADDRESS_LIST uses L0 + 20 and L0 + 21, so a dialog's own
// labels can count up from L0 without meeting them.
enum { L0 = 3000 };

// Filled by position, so the order must follow the fields of AqcEngine. sendRequest and
// terminateAddress share a signature, as do sendAck and terminateOwn; swapping them would compile
// and make the wrong request.
const AqcEngine kCallRequests = {CallReq_SendAck,         CallReq_SendRequest,        CallReq_TerminateAddress,
                                 CallReq_TerminateOwn,    CallReq_SendChannelCommand, CallReq_SendSlotAssignment};
// Never null, since the setter falls back to kCallRequests; the OnOK handlers rely on this. The
// table is not copied, so one set by a test must outlive its use.
const AqcEngine *g_engine = &kCallRequests;

const fw::ControlSpec kConfirm[] = {
    {fw::IDOK, fw::CTL_BUTTON, "OK", 40, 20, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 128, 20, 72, 24, 0},
};
const fw::ControlSpec kAckRequest[] = {
    {L0, fw::CTL_STATIC, "Address", 12, 16, 60, 20, 0},
    {IDC_ACK_REQUEST_ADDRESS, fw::CTL_COMBO, "", 76, 12, 160, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 248, 12, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 248, 42, 72, 24, 0},
};
const fw::ControlSpec kTerminateOther[] = {
    {L0, fw::CTL_STATIC, "Address", 12, 16, 60, 20, 0},
    {IDC_TERMINATE_OTHER, fw::CTL_COMBO, "", 76, 12, 160, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 248, 12, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 248, 42, 72, 24, 0},
};

// The address list, below the dialog's own fields starting at y.
#define ADDRESS_LIST(y)                                                                          \
  {L0 + 20, fw::CTL_STATIC, "Add Address", 12, y, 160, 16, 0},                                   \
      {IDC_AQC_ADD_ADDRESS, fw::CTL_DROPLIST, "", 12, y + 16, 160, 24, 0},                       \
      {L0 + 21, fw::CTL_STATIC, "Delete Address", 184, y, 160, 16, 0},                           \
      {IDC_AQC_DELETE_ADDRESS, fw::CTL_DROPLIST, "", 184, y + 16, 160, 24, 0},                   \
      {IDC_AQC_ADDRESS_LIST, fw::CTL_STATIC, "", 12, y + 48, 332, 56, 0},                        \
      {IDC_AQC_ACK_THIS, fw::CTL_CHECK, "Ack This", 12, y + 110, 100, 20, 0},                    \
      {fw::IDOK, fw::CTL_BUTTON, "OK", 356, 12, 72, 24, fw::CTL_DEFAULT},                        \
      {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 356, 42, 72, 24, 0}

// The shared block ends 130 below its start: with y = 84 the Ack This box ends at 84 + 110 + 20 =
// 214, inside the dialog height of 226.
const fw::ControlSpec kMeetMe[] = {
    {L0, fw::CTL_GROUPBOX, "RX Frequency (Hz)", 8, 4, 168, 72, 0},
    {IDC_AQC_RX_FREQUENCY, fw::CTL_EDIT, "", 16, 24, 150, 24, 0},
    {IDC_AQC_RX_LSB, fw::CTL_CHECK, "LSB", 16, 50, 60, 20, 0},
    {L0 + 1, fw::CTL_GROUPBOX, "TX Frequency (Hz)", 180, 4, 168, 72, 0},
    {IDC_AQC_TX_FREQUENCY, fw::CTL_EDIT, "", 188, 24, 150, 24, 0},
    {IDC_AQC_TX_LSB, fw::CTL_CHECK, "LSB", 188, 50, 60, 20, 0},
    ADDRESS_LIST(84),
};
const fw::ControlSpec kChannelDefinition[] = {
    {L0, fw::CTL_STATIC, "Channel", 12, 8, 160, 16, 0},
    {IDC_AQC_CHANNEL, fw::CTL_COMBO, "", 12, 24, 332, 24, 0},
    ADDRESS_LIST(60),
};
const fw::ControlSpec kSlotAssignment[] = {
    {L0, fw::CTL_STATIC, "Slot Number", 12, 8, 120, 16, 0},
    {IDC_AQC_SLOT_NUMBER, fw::CTL_EDIT, "", 12, 24, 120, 24, 0},
    {L0 + 1, fw::CTL_STATIC, "Slot Width (TW)", 184, 8, 120, 16, 0},
    {IDC_AQC_SLOT_WIDTH, fw::CTL_EDIT, "", 184, 24, 120, 24, 0},
    ADDRESS_LIST(60),
};
#define SPECS(s) s, static_cast<int>(sizeof s / sizeof s[0])
}  // namespace

void AqcDialogs_SetEngineForTest(const AqcEngine *engine) { g_engine = engine != nullptr ? engine : &kCallRequests; }

// ---- Acknowledgement and termination ----

CAqcConfirmDlg::CAqcConfirmDlg(int resourceId, QWidget *parent)
    : fw::Dialog(resourceId, resourceId == IDD_OPERATOR_ACK_CONFIRM ? "Operator ACK Confirm" : "Terminate Own Address",
                 SPECS(kConfirm), 240, 64, parent) {}

void CAqcConfirmDlg::OnOK() {
  if (UpdateData(true)) {
    if (ResourceId() == IDD_OPERATOR_ACK_CONFIRM) g_engine->sendAck();
    else g_engine->terminateOwn();
  }
  EndDialog(fw::IDOK);
}

// The count 4 is written out for both tables, so a row added to kAckRequest or kTerminateOther
// needs it changed too. pickerId_ lets the other methods work on either combo box.
CAqcLinkedPickerDlg::CAqcLinkedPickerDlg(int resourceId, QWidget *parent)
    : fw::Dialog(resourceId,
                 resourceId == IDD_OPERATOR_ACK_REQUEST ? "Operator ACK Request" : "Terminate Other Address",
                 resourceId == IDD_OPERATOR_ACK_REQUEST ? kAckRequest : kTerminateOther, 4, 332, 78, parent),
      pickerId_(resourceId == IDD_OPERATOR_ACK_REQUEST ? IDC_ACK_REQUEST_ADDRESS : IDC_TERMINATE_OTHER) {
  Ctl().SetUpperCase(pickerId_);
}

bool CAqcLinkedPickerDlg::OnInitDialog() {
  std::vector<std::string> names;
  for (int i = 0; i < kLinkedTableSize; ++i) {
    // The names are copied out of the linked table, so sorting them leaves the table's own order
    // alone.
    const char *name = LinkedTable_GetName(i);
    if (name != nullptr && name[0] != '\0') names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  Ctl().ResetContent(pickerId_);
  for (const std::string &n : names) Ctl().AddString(pickerId_, n);
  return fw::Dialog::OnInitDialog();
}

void CAqcLinkedPickerDlg::DoDataExchange(fw::DataExchange &dx) { dx.Text(pickerId_, &m_address, kAqcAddressChars); }

void CAqcLinkedPickerDlg::OnOK() {
  if (UpdateData(true) && !m_address.empty()) {
    if (ResourceId() == IDD_OPERATOR_ACK_REQUEST) g_engine->sendRequest(m_address.c_str());
    else g_engine->terminateAddress(m_address.c_str());
  }
  EndDialog(fw::IDOK);
}

// ---- The address list ----

CAqcListDlg::CAqcListDlg(int resourceId, const char *caption, const fw::ControlSpec *specs, int count, int width,
                         int height, QWidget *parent)
    : fw::Dialog(resourceId, caption, specs, count, width, height, parent) {}

bool CAqcListDlg::OnInitDialog() {
  const std::vector<std::string> names = Dlg_OtherAddressNames();
  for (int id : {IDC_AQC_ADD_ADDRESS, IDC_AQC_DELETE_ADDRESS}) Dlg_FillList(Ctl(), id, names);
  // The slots are cleared on each start, so a dialog object run again begins with an empty list.
  std::memset(slots_, 0, sizeof slots_);
  ShowList();
  return fw::Dialog::OnInitDialog();
}

void CAqcListDlg::OnChange(int id) {
  if (id != IDC_AQC_ADD_ADDRESS && id != IDC_AQC_DELETE_ADDRESS) return;
  // Cut to 15 characters, the name and its end mark fit a 16-byte slot. Delete cuts its name the
  // same way, so a longer name still matches the slot it was stored in.
  const std::string name = Ctl().Text(id).substr(0, kAqcAddressChars);
  if (name.empty()) return;
  if (id == IDC_AQC_ADD_ADDRESS) {
    // The same name may go in twice; a full list takes nothing.
    for (auto &slot : slots_) {
      // The first free slot is taken, so a gap left by a delete is filled before the end: A, B, C,
      // without B and then with D, reads A, D, C.
      if (slot[0] != '\0') continue;
      std::memcpy(slot, name.c_str(), name.size() + 1);
      break;
    }
  } else {
    // Every slot with this name is emptied, so a name added twice goes with one choice.
    for (auto &slot : slots_)
      if (name == slot) slot[0] = '\0';
  }
  ShowList();
}

std::vector<std::string> CAqcListDlg::Addresses() const {
  std::vector<std::string> out;
  for (const auto &slot : slots_)
    if (slot[0] != '\0') out.emplace_back(slot);
  // Keeps the request's count at one or more: with no slot filled it is 1.
  if (out.empty()) out.emplace_back("?@?");
  return out;
}

void CAqcListDlg::ShowList() {
  std::string shown;
  for (const auto &slot : slots_)
    if (slot[0] != '\0') shown += std::string(" ") + slot;
  Ctl().SetText(IDC_AQC_ADDRESS_LIST, shown);
}

// ---- Meet Me, Channel Definition, Slot Assignment ----

CMeetMeDlg::CMeetMeDlg(QWidget *parent) : CAqcListDlg(IDD_MEET_ME, "Meet Me", SPECS(kMeetMe), 440, 226, parent) {}

void CMeetMeDlg::DoDataExchange(fw::DataExchange &dx) {
  // The limits are in Hz, 1 to 30 MHz. Both frequencies start at 0, below the range, so each has
  // to be entered before a request can go out.
  dx.Long(IDC_AQC_RX_FREQUENCY, &m_rx, 1000000, 30000000);
  dx.Check(IDC_AQC_RX_LSB, &m_rxLsb);
  dx.Long(IDC_AQC_TX_FREQUENCY, &m_tx, 1000000, 30000000);
  dx.Check(IDC_AQC_TX_LSB, &m_txLsb);
  dx.Check(IDC_AQC_ACK_THIS, &m_ackThis);
}

void CMeetMeDlg::OnOK() {
  // A bad frequency shows its message; the dialog closes without sending.
  if (UpdateData(true)) {
    AqcChannelCommand cmd;
    // The request holds pointers into held_, which the next FillAddresses call replaces, so it
    // must be used before that and while this dialog lives.
    FillAddresses(&cmd);
    cmd.ackRequested = m_ackThis;
    cmd.channel = 0;
    // A checked LSB box gives mode 0, an unchecked one mode 1.
    cmd.rxMode = m_rxLsb ? 0 : 1;
    cmd.txMode = m_txLsb ? 0 : 1;
    cmd.rxFrequencyHz = static_cast<unsigned>(m_rx);
    cmd.txFrequencyHz = static_cast<unsigned>(m_tx);
    g_engine->sendChannelCommand(cmd);
  }
  EndDialog(fw::IDOK);
}

CChannelDefinitionDlg::CChannelDefinitionDlg(QWidget *parent)
    : CAqcListDlg(IDD_CHANNEL_DEFINITION, "Channel Definition", SPECS(kChannelDefinition), 440, 202, parent) {}

bool CChannelDefinitionDlg::OnInitDialog() {
  ChannelDlg_FillPicker(Ctl(), IDC_AQC_CHANNEL);
  return CAqcListDlg::OnInitDialog();
}

void CChannelDefinitionDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.ComboExact(IDC_AQC_CHANNEL, &m_channel);
  dx.Check(IDC_AQC_ACK_THIS, &m_ackThis);
}

void CChannelDefinitionDlg::OnOK() {
  if (UpdateData(true)) {
    // Only a channel of the table in use is announced.
    const int n = ChannelDlg_PickedChannel(m_channel);
    // The record is looked up only for a number above 0, and a null record sends nothing. Modes
    // and frequencies go out as the record has them.
    if (const ChannelRecord *r = n > 0 ? Db_GetChannel(n) : nullptr) {
      AqcChannelCommand cmd;
      FillAddresses(&cmd);
      cmd.ackRequested = m_ackThis;
      cmd.channel = n;
      cmd.rxMode = r->rxMode;
      cmd.txMode = r->txMode;
      cmd.rxFrequencyHz = static_cast<unsigned>(r->rxFrequency);
      cmd.txFrequencyHz = static_cast<unsigned>(r->txFrequency);
      g_engine->sendChannelCommand(cmd);
    }
  }
  EndDialog(fw::IDOK);
}

CSlotAssignmentDlg::CSlotAssignmentDlg(QWidget *parent)
    : CAqcListDlg(IDD_SLOT_ASSIGNMENT, "Slot Assignment", SPECS(kSlotAssignment), 440, 202, parent) {}

void CSlotAssignmentDlg::DoDataExchange(fw::DataExchange &dx) {
  // The command word has 5 bits for the slot and 11 for the width.
  dx.Int(IDC_AQC_SLOT_NUMBER, &m_slot, 0, 31);
  // 2^11 - 1 = 2047, as 2^5 - 1 = 31 for the slot; a larger value would not fit its field.
  dx.Int(IDC_AQC_SLOT_WIDTH, &m_width, 0, 2047);
  dx.Check(IDC_AQC_ACK_THIS, &m_ackThis);
}

void CSlotAssignmentDlg::OnOK() {
  if (UpdateData(true)) {
    AqcSlotCommand cmd;
    FillAddresses(&cmd);
    cmd.ackRequested = m_ackThis;
    cmd.slot = m_slot;
    cmd.width = m_width;
    g_engine->sendSlotAssignment(cmd);
  }
  EndDialog(fw::IDOK);
}

void AqcDialogs_Register() {
  // The id is captured by value, since the factory runs after the loop has ended; from it the
  // dialog picks its caption and engine call.
  for (int id : {IDD_OPERATOR_ACK_CONFIRM, IDD_TERMINATE_OWN_ADDRESS})
    fw::RegisterDialog(id, [id](QWidget *p) -> fw::Dialog * { return new CAqcConfirmDlg(id, p); });
  for (int id : {IDD_OPERATOR_ACK_REQUEST, IDD_TERMINATE_OTHER_ADDRESS})
    fw::RegisterDialog(id, [id](QWidget *p) -> fw::Dialog * { return new CAqcLinkedPickerDlg(id, p); });
  fw::RegisterDialog(IDD_MEET_ME, [](QWidget *p) -> fw::Dialog * { return new CMeetMeDlg(p); });
  fw::RegisterDialog(IDD_CHANNEL_DEFINITION, [](QWidget *p) -> fw::Dialog * { return new CChannelDefinitionDlg(p); });
  fw::RegisterDialog(IDD_SLOT_ASSIGNMENT, [](QWidget *p) -> fw::Dialog * { return new CSlotAssignmentDlg(p); });
}

std::vector<DialogCommand> AqcDialogs_Commands(QWidget *parent) {
  // open returns a closure with its own copies of parent and id, so the commands stay usable after
  // this function returns; the parent window itself must outlive them.
  auto open = [parent](int id) { return [parent, id] { Dialogs_Run(id, parent); }; };
  return {
      {ID_AQC_TERMINATE_OTHER, open(IDD_TERMINATE_OTHER_ADDRESS)},
      {ID_AQC_TERMINATE_OWN, open(IDD_TERMINATE_OWN_ADDRESS)},
      {ID_AQC_ACK_REQUEST, open(IDD_OPERATOR_ACK_REQUEST)},
      {ID_AQC_ACK, open(IDD_OPERATOR_ACK_CONFIRM)},
      {ID_AQC_MEET_ME, open(IDD_MEET_ME)},
      {ID_AQC_CHANNEL_DEFINITION, open(IDD_CHANNEL_DEFINITION)},
      {ID_AQC_SLOT_ASSIGNMENT, open(IDD_SLOT_ASSIGNMENT)},
  };
}
#endif
