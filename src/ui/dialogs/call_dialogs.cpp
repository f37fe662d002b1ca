/*
 * Gathers the operator's input for ALE calls and link clears and hands it to the functions of
 * DialogEngine_Get. The dialogs share one path: the constructor sets upper case entry,
 * OnInitDialog fills the pickers where there are any, DoDataExchange moves values between controls
 * and members, and OnOK builds a TargetList or a channel number and calls the engine. A failed
 * exchange leaves the dialog open, while a missing channel or address is treated differently from
 * dialog to dialog. CallDialogs_Commands ties menu and toolbar commands to the ids that
 * CallDialogs_Register registers.
 */
#include "ui/dialogs/call_dialogs.h"

#ifdef KESTREL_HAVE_QT
#include <vector>

#include "ale/frame/aqc_call_req.h"
#include "ui/dialogs/dialog_engine.h"
#include "ui/dialogs/dialog_support.h"

using fw::ControlSpec;

namespace {
// Labels and frames need ids of their own in a control table.
enum { IDC_LABEL1 = 3001, IDC_LABEL2, IDC_LABEL3, IDC_LABEL4 };

// Cancel sits 30 below OK and is 24 high, so the pair needs 54 in height: at y = 110 it ends at
// 164, in a dialog 176 high. The expansion ends without a comma; the table supplies it.
#define OK_CANCEL(x, y)                                                                             \
  {fw::IDOK, fw::CTL_BUTTON, "OK", x, y, 72, 24, fw::CTL_DEFAULT}, {                                \
    fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", x, (y) + 30, 72, 24, 0                                  \
  }
// The frame takes IDC_LABEL4, so a table that uses this macro must keep its other labels to
// IDC_LABEL1 to IDC_LABEL3. Only TIS carries CTL_GROUP, as the first button of the pair exchanged
// through IDC_TIS; TWS is the second, which ApplyTerminator expects as value 1.
#define TERMINATION(x, y)                                                                           \
  {IDC_LABEL4, fw::CTL_GROUPBOX, "Termination", x, y, 150, 52, 0},                                  \
      {IDC_TIS, fw::CTL_RADIO, "TIS", (x) + 12, (y) + 22, 56, 20, fw::CTL_GROUP}, {                 \
    IDC_TWS, fw::CTL_RADIO, "TWS", (x) + 80, (y) + 22, 56, 20, 0                                    \
  }

// OK and Cancel end at 286 + 72 = 358, the right edge of the message frame (12 + 346).
const ControlSpec kIndividualCall[] = {
    {IDC_LABEL1, fw::CTL_STATIC, "Address", 12, 16, 60, 20, 0},
    {IDC_CALL_ADDRESS, fw::CTL_COMBO, "", 80, 12, 170, 24, 0},
    {IDC_LABEL2, fw::CTL_GROUPBOX, "AMD Message", 12, 46, 346, 56, 0},
    {IDC_AMD, fw::CTL_EDIT, "", 22, 68, 326, 24, 0},
    TERMINATION(12, 110),
    OK_CANCEL(286, 110),
};

const ControlSpec kNetCall[] = {
    {IDC_LABEL1, fw::CTL_STATIC, "Net", 12, 16, 60, 20, 0},
    {IDC_NET, fw::CTL_COMBO, "", 80, 12, 170, 24, 0},
    {IDC_LABEL2, fw::CTL_GROUPBOX, "AMD Message", 12, 46, 346, 56, 0},
    {IDC_AMD, fw::CTL_EDIT, "", 22, 68, 326, 24, 0},
    TERMINATION(12, 110),
    OK_CANCEL(286, 110),
};

// The address boxes of Group Call and Group Clear: five rows of three.
#define GROUP_BOX(i) \
  {IDC_GROUP_ADDRESS1 + (i), fw::CTL_COMBO, "", 22 + ((i) % 3) * 150, 32 + ((i) / 3) * 32, 140, 24, 0}

// GROUP_BOX(7) is column 1, row 2, counted from 0, so it lands at x = 22 + 150 = 172, y = 32 + 64
// = 96. The dialog loops over IDC_GROUP_ADDRESS1 + i up to kGroupCallBoxes, so the entries here
// and that constant must change together.
const ControlSpec kGroupCall[] = {
    {IDC_LABEL1, fw::CTL_GROUPBOX, "Addresses", 12, 8, 470, 196, 0},
    GROUP_BOX(0), GROUP_BOX(1), GROUP_BOX(2), GROUP_BOX(3), GROUP_BOX(4), GROUP_BOX(5), GROUP_BOX(6),
    GROUP_BOX(7), GROUP_BOX(8), GROUP_BOX(9), GROUP_BOX(10), GROUP_BOX(11), GROUP_BOX(12), GROUP_BOX(13),
    GROUP_BOX(14),
    {IDC_LABEL2, fw::CTL_GROUPBOX, "AMD Message", 12, 212, 470, 56, 0},
    {IDC_AMD, fw::CTL_EDIT, "", 22, 234, 450, 24, 0},
    TERMINATION(12, 276),
    OK_CANCEL(410, 276),
};

// The message field is IDC_AMD_TEXT here and in kIndividualClear, but IDC_AMD in the other tables;
// the constructor and DoDataExchange must name the same one.
const ControlSpec kGlobalAllcall[] = {
    {IDC_LABEL1, fw::CTL_GROUPBOX, "Channel", 12, 8, 346, 56, 0},
    {IDC_CHANNEL, fw::CTL_COMBO, "", 22, 30, 326, 24, 0},
    {IDC_LABEL2, fw::CTL_GROUPBOX, "AMD Text", 12, 72, 346, 56, 0},
    {IDC_AMD_TEXT, fw::CTL_EDIT, "", 22, 94, 326, 24, 0},
    TERMINATION(12, 136),
    OK_CANCEL(286, 136),
};

// Without TERMINATION the operator gets no choice of terminator; the same holds for
// kSelectiveAnycall and the clear tables.
const ControlSpec kGlobalAnycall[] = {
    {IDC_LABEL1, fw::CTL_GROUPBOX, "Channel", 12, 8, 346, 56, 0},
    {IDC_CHANNEL, fw::CTL_COMBO, "", 22, 30, 326, 24, 0},
    {IDC_LABEL2, fw::CTL_GROUPBOX, "AMD Message", 12, 72, 346, 56, 0},
    {IDC_AMD, fw::CTL_EDIT, "", 22, 94, 326, 24, 0},
    OK_CANCEL(208, 136),
};

// The message frame takes IDC_LABEL3 because IDC_LABEL4 belongs to the termination frame.
const ControlSpec kSelectiveAllcall[] = {
    {IDC_LABEL1, fw::CTL_GROUPBOX, "Channel", 12, 8, 346, 56, 0},
    {IDC_CHANNEL, fw::CTL_COMBO, "", 22, 30, 326, 24, 0},
    {IDC_LABEL2, fw::CTL_STATIC, "Address character", 12, 76, 130, 20, 0},
    {IDC_SELECTIVE_ADDRESS, fw::CTL_EDIT, "", 150, 72, 40, 24, 0},
    {IDC_LABEL3, fw::CTL_GROUPBOX, "AMD Message", 12, 104, 346, 56, 0},
    {IDC_AMD, fw::CTL_EDIT, "", 22, 126, 326, 24, 0},
    TERMINATION(12, 168),
    OK_CANCEL(286, 168),
};

const ControlSpec kSelectiveAnycall[] = {
    {IDC_LABEL1, fw::CTL_GROUPBOX, "Channel", 12, 8, 346, 56, 0},
    {IDC_CHANNEL, fw::CTL_COMBO, "", 22, 30, 326, 24, 0},
    {IDC_LABEL2, fw::CTL_STATIC, "Address characters", 12, 76, 130, 20, 0},
    {IDC_SELECTIVE_ADDRESS, fw::CTL_EDIT, "", 150, 72, 50, 24, 0},
    {IDC_LABEL3, fw::CTL_GROUPBOX, "AMD Message", 12, 104, 346, 56, 0},
    {IDC_AMD, fw::CTL_EDIT, "", 22, 126, 326, 24, 0},
    OK_CANCEL(208, 168),
};

const ControlSpec kIndividualClear[] = {
    {IDC_LABEL1, fw::CTL_GROUPBOX, "Address", 12, 8, 346, 56, 0},
    {IDC_CLEAR_ADDRESS, fw::CTL_COMBO, "", 22, 30, 170, 24, 0},
    {IDC_LABEL2, fw::CTL_GROUPBOX, "AMD Text", 12, 72, 346, 56, 0},
    {IDC_AMD_TEXT, fw::CTL_EDIT, "", 22, 94, 326, 24, 0},
    OK_CANCEL(208, 136),
};

// Five boxes fill the first row and two places of the second: GROUP_BOX(4) lands at x = 172, y =
// 64. Their number must agree with kGroupClearBoxes.
const ControlSpec kGroupClear[] = {
    {IDC_LABEL1, fw::CTL_GROUPBOX, "Addresses", 12, 8, 470, 100, 0},
    GROUP_BOX(0), GROUP_BOX(1), GROUP_BOX(2), GROUP_BOX(3), GROUP_BOX(4),
    {IDC_LABEL2, fw::CTL_GROUPBOX, "AMD Message", 12, 116, 470, 56, 0},
    {IDC_AMD, fw::CTL_EDIT, "", 22, 138, 450, 24, 0},
    OK_CANCEL(332, 180),
};

const ControlSpec kClearNet[] = {
    {IDC_LABEL1, fw::CTL_STATIC, "Net", 12, 16, 60, 20, 0},
    {IDC_NET, fw::CTL_COMBO, "", 80, 12, 170, 24, 0},
    {IDC_LABEL2, fw::CTL_GROUPBOX, "AMD Message", 12, 46, 346, 56, 0},
    {IDC_AMD, fw::CTL_EDIT, "", 22, 68, 326, 24, 0},
    OK_CANCEL(208, 110),
};

const ControlSpec kClearGlobalAllcall[] = {
    {IDC_LABEL1, fw::CTL_GROUPBOX, "AMD Message", 12, 8, 346, 56, 0},
    {IDC_AMD, fw::CTL_EDIT, "", 22, 30, 326, 24, 0},
    OK_CANCEL(208, 72),
};

// Works on the array itself only; given a pointer, sizeof would yield a wrong count.
#define COUNT(table) static_cast<int>(sizeof table / sizeof table[0])

// Menu and toolbar command, dialog.
const int kCommands[][2] = {
    {32779, IDD_INDIVIDUAL_CALL},  {139, IDD_INDIVIDUAL_CALL},         {32780, IDD_NET_CALL},
    {32781, IDD_GROUP_CALL},       {32782, IDD_GLOBAL_ALLCALL},        {32783, IDD_SELECTIVE_ALLCALL},
    {32784, IDD_GLOBAL_ANYCALL},   {32785, IDD_SELECTIVE_ANYCALL},     {32786, IDD_INDIVIDUAL_CLEAR},
    {156, IDD_INDIVIDUAL_CLEAR},   {32787, IDD_CLEAR_NET},             {32788, IDD_GROUP_CLEAR},
    {32789, IDD_CLEAR_GLOBAL_ALLCALL},
};

// Target that Individual Clear uses for every link when it is confirmed without an address.
const char kEveryLink[] = "?@?";
// Target name of the global allcall link, offered in Individual Clear and fixed in Clear Global
// Allcall.
const char kGlobalAllcallName[] = "@?@";

// D must have a constructor that takes the parent alone. That constructor passes its own id to the
// base class, so the id given here has to be the same one.
template <class D>
void Register(int id) {
  fw::RegisterDialog(id, [](QWidget *parent) -> fw::Dialog * { return new D(parent); });
}

// The texts of the address boxes from first on, non-empty ones only.
TargetList BoxList(const std::string *boxes, int count) {
  TargetList list;
  // Gaps are closed, but order and duplicates stay: with only boxes 1 and 4 filled the list has
  // two entries. With every box empty the count is 0, which Group Call and Group Clear treat
  // differently.
  for (int i = 0; i < count; ++i)
    if (!boxes[i].empty()) list.Add(boxes[i]);
  return list;
}
}  // namespace

void CallDialogs_Register() {
  Register<CIndividualCallDlg>(IDD_INDIVIDUAL_CALL);
  Register<CNetCallDlg>(IDD_NET_CALL);
  Register<CGroupCallDlg>(IDD_GROUP_CALL);
  Register<CGlobalAllcallDlg>(IDD_GLOBAL_ALLCALL);
  Register<CGlobalAnycallDlg>(IDD_GLOBAL_ANYCALL);
  Register<CSelectiveAllcallDlg>(IDD_SELECTIVE_ALLCALL);
  Register<CSelectiveAnycallDlg>(IDD_SELECTIVE_ANYCALL);
  Register<CIndividualClearDlg>(IDD_INDIVIDUAL_CLEAR);
  Register<CGroupClearDlg>(IDD_GROUP_CLEAR);
  Register<CClearNetDlg>(IDD_CLEAR_NET);
  Register<CClearGlobalAllcallDlg>(IDD_CLEAR_GLOBAL_ALLCALL);
}

std::vector<DialogCommand> CallDialogs_Commands(QWidget *parent) {
  std::vector<DialogCommand> commands;
  // Two command numbers may open the same dialog, as 32779 and 139 do for Individual Call. Each
  // closure copies the id and the parent pointer, so the parent window must outlive the commands.
  for (const auto &c : kCommands) commands.push_back({c[0], [parent, id = c[1]] { Dialogs_Run(id, parent); }});
  return commands;
}

// Turns the radio choice into engine state: 1 is TWS, every other value falls back to TIS.
// placeCall and the allcall functions are given no terminator argument, so this has to run before
// them.
void CCallDialogBase::ApplyTerminator() const {
  if (m_terminator == 1) DialogEngine_Get().setTerminatorThisWas();
  else DialogEngine_Get().setTerminatorThisIs();
}

// ---- Individual Call ----

CIndividualCallDlg::CIndividualCallDlg(QWidget *parent)
    : CCallDialogBase(IDD_INDIVIDUAL_CALL, "Individual Call", kIndividualCall, COUNT(kIndividualCall), 370, 176,
                      parent) {
  Ctl().SetUpperCase(IDC_CALL_ADDRESS);
  Ctl().SetUpperCase(IDC_AMD);
}

bool CIndividualCallDlg::OnInitDialog() {
  Dlg_FillList(Ctl(), IDC_CALL_ADDRESS, Dlg_OtherAddressNames());
  return CCallDialogBase::OnInitDialog();
}

// Serves both directions: UpdateData(false) shows the members, UpdateData(true) reads the controls
// back into them, with kAddressChars and kAmdChars as length limits.
void CIndividualCallDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.ComboExact(IDC_CALL_ADDRESS, &m_address, kAddressChars);
  dx.Text(IDC_AMD, &m_amd, kAmdChars);
  dx.Radio(IDC_TIS, &m_terminator);
}

void CIndividualCallDlg::OnOK() {
  if (!UpdateData(true)) return;
  const DialogEngine &e = DialogEngine_Get();
  ApplyTerminator();
  // Of the call dialogs only this one marks an operator call, and it does so before placing it.
  e.markOperatorCall();
  // An empty address goes to the engine as it is: it reports the target.
  TargetList list;
  list.Add(m_address);
  e.placeCall(list.Data(), 1, m_amd.c_str());
  EndDialog(fw::IDOK);
}

// ---- Net Call ----

CNetCallDlg::CNetCallDlg(QWidget *parent)
    : CCallDialogBase(IDD_NET_CALL, "Net Call", kNetCall, COUNT(kNetCall), 370, 176, parent) {
  Ctl().SetUpperCase(IDC_NET);
  Ctl().SetUpperCase(IDC_AMD);
}

bool CNetCallDlg::OnInitDialog() {
  Dlg_FillList(Ctl(), IDC_NET, Dlg_NetNames());
  return CCallDialogBase::OnInitDialog();
}

void CNetCallDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.ComboExact(IDC_NET, &m_net, kAddressChars);
  dx.Text(IDC_AMD, &m_amd, kAmdChars);
  dx.Radio(IDC_TIS, &m_terminator);
}

// Like Individual Call this passes one target without testing for an empty name, but it does not
// mark an operator call.
void CNetCallDlg::OnOK() {
  if (!UpdateData(true)) return;
  ApplyTerminator();
  TargetList list;
  list.Add(m_net);
  DialogEngine_Get().placeCall(list.Data(), 1, m_amd.c_str());
  EndDialog(fw::IDOK);
}

// ---- Group Call ----

CGroupCallDlg::CGroupCallDlg(QWidget *parent)
    : CCallDialogBase(IDD_GROUP_CALL, "Group Call", kGroupCall, COUNT(kGroupCall), 494, 342, parent) {
  for (int i = 0; i < kGroupCallBoxes; ++i) Ctl().SetUpperCase(IDC_GROUP_ADDRESS1 + i);
  Ctl().SetUpperCase(IDC_AMD);
}

bool CGroupCallDlg::OnInitDialog() {
  // The names are fetched once and reused for each of the boxes.
  const std::vector<std::string> names = Dlg_OtherAddressNames();
  for (int i = 0; i < kGroupCallBoxes; ++i) Dlg_FillList(Ctl(), IDC_GROUP_ADDRESS1 + i, names);
  return CCallDialogBase::OnInitDialog();
}

void CGroupCallDlg::DoDataExchange(fw::DataExchange &dx) {
  for (int i = 0; i < kGroupCallBoxes; ++i) dx.ComboExact(IDC_GROUP_ADDRESS1 + i, &m_addresses[i], kAddressChars);
  dx.Text(IDC_AMD, &m_amd, kAmdChars);
  dx.Radio(IDC_TIS, &m_terminator);
}

void CGroupCallDlg::OnOK() {
  if (!UpdateData(true)) return;
  TargetList list = BoxList(m_addresses, kGroupCallBoxes);
  // No address at all: the dialog closes and the engine is not touched.
  if (list.Count() > 0) {
    // The terminator is set only once there is a target, so an empty form leaves the engine's
    // setting as it was.
    ApplyTerminator();
    DialogEngine_Get().placeCall(list.Data(), list.Count(), m_amd.c_str());
  }
  EndDialog(fw::IDOK);
}

// ---- Global Allcall ----

CGlobalAllcallDlg::CGlobalAllcallDlg(QWidget *parent)
    : CCallDialogBase(IDD_GLOBAL_ALLCALL, "Global Allcall", kGlobalAllcall, COUNT(kGlobalAllcall), 370, 204,
                      parent) {
  Ctl().SetUpperCase(IDC_AMD_TEXT);
}

bool CGlobalAllcallDlg::OnInitDialog() {
  Dlg_FillChannels(Ctl(), IDC_CHANNEL);
  return CCallDialogBase::OnInitDialog();
}

void CGlobalAllcallDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.Text(IDC_AMD_TEXT, &m_amd, kAmdChars);
  dx.ComboExact(IDC_CHANNEL, &m_channel, kChannelChars);
  dx.Radio(IDC_TIS, &m_terminator);
}

void CGlobalAllcallDlg::OnOK() {
  if (!UpdateData(true)) return;
  // An empty text means no channel was picked: nothing is sent, yet the dialog closes. Otherwise
  // only the number at the start of the text goes to the engine.
  if (!m_channel.empty()) {
    const int channel = Dlg_LeadingNumber(m_channel);
    ApplyTerminator();
    DialogEngine_Get().globalAllcall(channel, m_amd.c_str());
  }
  EndDialog(fw::IDOK);
}

// ---- Global Anycall ----

CGlobalAnycallDlg::CGlobalAnycallDlg(QWidget *parent)
    : CCallDialogBase(IDD_GLOBAL_ANYCALL, "Global Anycall", kGlobalAnycall, COUNT(kGlobalAnycall), 370, 204,
                      parent) {
  Ctl().SetUpperCase(IDC_AMD);
}

bool CGlobalAnycallDlg::OnInitDialog() {
  Dlg_FillChannels(Ctl(), IDC_CHANNEL);
  return CCallDialogBase::OnInitDialog();
}

void CGlobalAnycallDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.ComboExact(IDC_CHANNEL, &m_channel, kChannelChars);
  dx.Text(IDC_AMD, &m_amd, kAmdChars);
}

void CGlobalAnycallDlg::OnOK() {
  if (!UpdateData(true)) return;
  // The anycall always ends its frame with THIS IS.
  if (!m_channel.empty()) DialogEngine_Get().globalAnycall(Dlg_LeadingNumber(m_channel), m_amd.c_str());
  EndDialog(fw::IDOK);
}

// ---- Selective Allcall ----

CSelectiveAllcallDlg::CSelectiveAllcallDlg(QWidget *parent)
    : CCallDialogBase(IDD_SELECTIVE_ALLCALL, "Selective Allcall", kSelectiveAllcall, COUNT(kSelectiveAllcall), 370,
                      236, parent) {
  Ctl().SetUpperCase(IDC_SELECTIVE_ADDRESS);
  Ctl().SetUpperCase(IDC_AMD);
}

bool CSelectiveAllcallDlg::OnInitDialog() {
  Dlg_FillChannels(Ctl(), IDC_CHANNEL);
  return CCallDialogBase::OnInitDialog();
}

void CSelectiveAllcallDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.ComboExact(IDC_CHANNEL, &m_channel, kChannelChars);
  // One character at most; Selective Anycall takes up to two.
  dx.Text(IDC_SELECTIVE_ADDRESS, &m_character, 1);
  dx.Text(IDC_AMD, &m_amd, kAmdChars);
  dx.Radio(IDC_TIS, &m_terminator);
}

void CSelectiveAllcallDlg::OnOK() {
  if (!UpdateData(true)) return;
  // Both the channel and the character are needed; if either is empty the dialog closes without a
  // call, and the terminator stays as it was.
  if (!m_channel.empty() && !m_character.empty()) {
    const int channel = Dlg_LeadingNumber(m_channel);
    ApplyTerminator();
    DialogEngine_Get().selectiveAllcall(channel, m_character.c_str(), m_amd.c_str());
  }
  EndDialog(fw::IDOK);
}

// ---- Selective Anycall ----

CSelectiveAnycallDlg::CSelectiveAnycallDlg(QWidget *parent)
    : CCallDialogBase(IDD_SELECTIVE_ANYCALL, "Selective Anycall", kSelectiveAnycall, COUNT(kSelectiveAnycall), 370,
                      236, parent) {
  Ctl().SetUpperCase(IDC_SELECTIVE_ADDRESS);
  Ctl().SetUpperCase(IDC_AMD);
}

bool CSelectiveAnycallDlg::OnInitDialog() {
  Dlg_FillChannels(Ctl(), IDC_CHANNEL);
  return CCallDialogBase::OnInitDialog();
}

void CSelectiveAnycallDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.ComboExact(IDC_CHANNEL, &m_channel, kChannelChars);
  dx.Text(IDC_SELECTIVE_ADDRESS, &m_characters, 2);
  dx.Text(IDC_AMD, &m_amd, kAmdChars);
}

void CSelectiveAnycallDlg::OnOK() {
  if (!UpdateData(true)) return;
  // Only emptiness is tested, so a single character goes to the engine just as two do.
  if (!m_channel.empty() && !m_characters.empty()) {
    const int channel = Dlg_LeadingNumber(m_channel);
    const DialogEngine &e = DialogEngine_Get();
    // This dialog has no radio buttons, so THIS IS is set outright; otherwise a THIS WAS chosen
    // for an earlier call could still be in force.
    e.setTerminatorThisIs();
    e.selectiveAnycall(channel, m_characters.c_str(), m_amd.c_str());
  }
  EndDialog(fw::IDOK);
}

// ---- Individual Clear ----

CIndividualClearDlg::CIndividualClearDlg(QWidget *parent)
    : CCallDialogBase(IDD_INDIVIDUAL_CLEAR, "Individual Clear", kIndividualClear, COUNT(kIndividualClear), 370, 204,
                      parent) {
  Ctl().SetUpperCase(IDC_CLEAR_ADDRESS);
  Ctl().SetUpperCase(IDC_AMD_TEXT);
}

bool CIndividualClearDlg::OnInitDialog() {
  // The global allcall link first, then the linked stations in table order.
  std::vector<std::string> names = {kGlobalAllcallName};
  for (const std::string &n : Dlg_LinkedNames()) names.push_back(n);
  Dlg_FillList(Ctl(), IDC_CLEAR_ADDRESS, names);
  // OnOK may have replaced an empty address by "?@?"; clearing it keeps that from coming back when
  // the same object is shown again.
  m_address.clear();
  return CCallDialogBase::OnInitDialog();
}

void CIndividualClearDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.ComboExact(IDC_CLEAR_ADDRESS, &m_address, kAddressChars);
  dx.Text(IDC_AMD_TEXT, &m_amd, kAmdChars);
}

void CIndividualClearDlg::OnOK() {
  if (!UpdateData(true)) return;
  const DialogEngine &e = DialogEngine_Get();
  // No address clears every link.
  if (m_address.empty()) m_address = kEveryLink;
  // The engine attaches no message to the clear of one station: the AMD is
  // queued here on the call section.
  if (!m_amd.empty()) {
    // Queued before clearLink, which is then given an empty message so that the text is not handed
    // over twice. The transaction code is set only when there is a message.
    e.attachMessage(m_amd.c_str(), e.queueCallSection);
    e.setTransactionCode(AQC_TC_M141_SECTION);
  }
  // Done with or without a message, and before the link is cleared.
  e.setInlinkFlag(0);
  TargetList list;
  list.Add(m_address);
  e.clearLink(list.Data(), 1, "");
  EndDialog(fw::IDOK);
}

// ---- Group Clear ----

CGroupClearDlg::CGroupClearDlg(QWidget *parent)
    : CCallDialogBase(IDD_GROUP_CLEAR, "Group Clear", kGroupClear, COUNT(kGroupClear), 494, 246, parent) {
  for (int i = 0; i < kGroupClearBoxes; ++i) Ctl().SetUpperCase(IDC_GROUP_ADDRESS1 + i);
  Ctl().SetUpperCase(IDC_AMD);
}

bool CGroupClearDlg::OnInitDialog() {
  const std::vector<std::string> names = Dlg_OtherAddressNames();
  for (int i = 0; i < kGroupClearBoxes; ++i) Dlg_FillList(Ctl(), IDC_GROUP_ADDRESS1 + i, names);
  return CCallDialogBase::OnInitDialog();
}

void CGroupClearDlg::DoDataExchange(fw::DataExchange &dx) {
  for (int i = 0; i < kGroupClearBoxes; ++i) dx.ComboExact(IDC_GROUP_ADDRESS1 + i, &m_addresses[i], kAddressChars);
  dx.Text(IDC_AMD, &m_amd, kAmdChars);
}

void CGroupClearDlg::OnOK() {
  if (!UpdateData(true)) return;
  // Also with no address: the engine then clears what its rules say.
  TargetList list = BoxList(m_addresses, kGroupClearBoxes);
  // A blank form gives a count of 0, passed on as it is; Group Call skips the engine in that case.
  DialogEngine_Get().clearLink(list.Data(), list.Count(), m_amd.c_str());
  EndDialog(fw::IDOK);
}

// ---- Clear Net ----

CClearNetDlg::CClearNetDlg(QWidget *parent)
    : CCallDialogBase(IDD_CLEAR_NET, "Clear Net", kClearNet, COUNT(kClearNet), 370, 176, parent) {
  Ctl().SetUpperCase(IDC_NET);
  Ctl().SetUpperCase(IDC_AMD);
}

bool CClearNetDlg::OnInitDialog() {
  Dlg_FillList(Ctl(), IDC_NET, Dlg_NetNames());
  return CCallDialogBase::OnInitDialog();
}

void CClearNetDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.ComboExact(IDC_NET, &m_net, kAddressChars);
  dx.Text(IDC_AMD, &m_amd, kAmdChars);
}

void CClearNetDlg::OnOK() {
  if (!UpdateData(true)) return;
  // An empty net name sends nothing. This differs from Individual Clear, where an empty address
  // means every link.
  if (!m_net.empty()) {
    TargetList list;
    list.Add(m_net);
    DialogEngine_Get().clearLink(list.Data(), 1, m_amd.c_str());
  }
  EndDialog(fw::IDOK);
}

// ---- Clear Global Allcall ----

CClearGlobalAllcallDlg::CClearGlobalAllcallDlg(QWidget *parent)
    : CCallDialogBase(IDD_CLEAR_GLOBAL_ALLCALL, "Clear Global Allcall", kClearGlobalAllcall,
                      COUNT(kClearGlobalAllcall), 370, 136, parent) {
  Ctl().SetUpperCase(IDC_AMD);
}

// The message is the only input: the target is fixed, so there is no picker to fill and no
// OnInitDialog of its own.
void CClearGlobalAllcallDlg::DoDataExchange(fw::DataExchange &dx) { dx.Text(IDC_AMD, &m_amd, kAmdChars); }

void CClearGlobalAllcallDlg::OnOK() {
  if (!UpdateData(true)) return;
  TargetList list;
  // The same target as the "@?@" entry of Individual Clear, but here the message goes along with
  // clearLink instead of being queued first.
  list.Add(kGlobalAllcallName);
  DialogEngine_Get().clearLink(list.Data(), 1, m_amd.c_str());
  EndDialog(fw::IDOK);
}
#endif
