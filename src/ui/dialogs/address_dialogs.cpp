/*
 * Builds the Qt dialogs that add, change, list and delete own addresses, other addresses and nets,
 * and those that show linked stations and pick an address to list. A control table lays out the
 * window, OnInitDialog fills its lists from the database, and OnOK reads the boxes into the m_
 * fields through DoDataExchange. OnOK then turns the name into a table slot and calls the
 * database. Nothing is cached between dialogs: names are looked up again at OK.
 * AddressDialogs_Register has to run before the menu commands, which know the dialogs only by id.
 */
#include "ui/dialogs/address_dialogs.h"

#ifdef KESTREL_HAVE_QT
#include <QListWidget>

#include <algorithm>
#include <cstring>
#include <memory>

#include "ale/link/link_sm.h"
#include "core/db/db.h"
#include "core/value_rules.h"
#include "core/display/event_lines.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/info_dialogs.h"
#include "ui/frame/command_table.h"

namespace {
// The length limit passed along with the name boxes, in characters without the terminating zero.
constexpr int kNameChars = 15;
// Label ids count up from here, above the control ids of the header, so a label never shares an id
// with a box. The net dialog uses the most, 3000 to 3020.
enum { L0 = 3000 };

const fw::ControlSpec kAddOwn[] = {
    {L0, fw::CTL_STATIC, "Address", 12, 16, 60, 20, 0},
    {IDC_ADD_OWN, fw::CTL_EDIT, "", 76, 12, 160, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 248, 12, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 248, 42, 72, 24, 0},
};
const fw::ControlSpec kDeleteOwn[] = {
    {L0, fw::CTL_STATIC, "Address", 12, 16, 60, 20, 0},
    {IDC_DELETE_OWN, fw::CTL_COMBO, "", 76, 12, 160, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 248, 12, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 248, 42, 72, 24, 0},
};
// Serves both own and other addresses; the constructor's flag decides the resource id and which
// names fill the box.
const fw::ControlSpec kSelect[] = {
    {L0, fw::CTL_STATIC, "Address", 12, 16, 60, 20, 0},
    {IDC_SELECT_ADDRESS, fw::CTL_COMBO, "", 76, 12, 160, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 248, 12, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 248, 42, 72, 24, 0},
};
const fw::ControlSpec kModifyOwn[] = {
    {L0, fw::CTL_STATIC, "Address", 12, 16, 60, 20, 0},
    {IDC_MODIFY_OWN, fw::CTL_EDIT, "", 76, 12, 160, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 248, 12, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 248, 42, 72, 24, 0},
};
// Shared by the Add and the Modify dialog, so a change here shows in both. Their accepted number
// ranges differ, however, and are set in the two DoDataExchange methods.
const fw::ControlSpec kOther[] = {
    {L0, fw::CTL_STATIC, "Address", 12, 16, 70, 20, 0},
    {IDC_OTHER_NAME, fw::CTL_EDIT, "", 86, 12, 160, 24, 0},
    {L0 + 1, fw::CTL_STATIC, "TT (ms)", 12, 46, 70, 20, 0},
    {IDC_OTHER_TT, fw::CTL_EDIT, "", 86, 42, 80, 24, 0},
    {L0 + 2, fw::CTL_STATIC, "TWR (ms)", 12, 76, 70, 20, 0},
    {IDC_OTHER_TWR, fw::CTL_EDIT, "", 86, 72, 80, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 258, 12, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 258, 42, 72, 24, 0},
};
// The name box is a drop list here, not an editable combo box, which is why this dialog's
// constructor sets no upper case.
const fw::ControlSpec kDeleteOther[] = {
    {L0, fw::CTL_STATIC, "Address", 12, 16, 60, 20, 0},
    {IDC_DELETE_OTHER, fw::CTL_DROPLIST, "", 76, 12, 160, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 248, 12, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 248, 42, 72, 24, 0},
};
const fw::ControlSpec kOkCancel[] = {
    {L0, fw::CTL_STATIC, "Every learned other address leaves the address book.", 12, 12, 300, 36, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 80, 56, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 168, 56, 72, 24, 0},
};
const fw::ControlSpec kDeleteNet[] = {
    {L0, fw::CTL_STATIC, "Net", 12, 16, 60, 20, 0},
    {IDC_DELETE_NET, fw::CTL_COMBO, "", 76, 12, 160, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 248, 12, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 248, 42, 72, 24, 0},
};
const fw::ControlSpec kSelectNet[] = {
    {IDC_NET_LIST, fw::CTL_LIST, "", 12, 12, 200, 200, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 224, 12, 72, 24, fw::CTL_DEFAULT},
};
const fw::ControlSpec kLinked[] = {
    {IDC_LINKED_LIST, fw::CTL_LIST, "", 12, 12, 200, 200, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 224, 12, 72, 24, fw::CTL_DEFAULT},
};
const fw::ControlSpec kListOther[] = {
    {L0, fw::CTL_STATIC, "Other Address", 12, 16, 90, 20, 0},
    {IDC_LIST_OTHER, fw::CTL_COMBO, "", 106, 12, 160, 24, 0},
    {L0 + 1, fw::CTL_STATIC, "Chan", 12, 46, 90, 20, 0},
    {IDC_LIST_CHANNEL, fw::CTL_EDIT, "", 106, 42, 50, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 278, 12, 72, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 278, 42, 72, 24, 0},
};

// Name box, then "Slot 1".."Slot 20" in four columns of five.
std::vector<fw::ControlSpec> NetSpecs() {
  // Indexed by slot minus one. The array is sized by kDbNetMembers: with a larger constant the
  // added labels would be null pointers, with a smaller one the list would not compile.
  static const char *const kSlotLabels[kDbNetMembers] = {
      "Slot 1",  "Slot 2",  "Slot 3",  "Slot 4",  "Slot 5",  "Slot 6",  "Slot 7",  "Slot 8",  "Slot 9",  "Slot 10",
      "Slot 11", "Slot 12", "Slot 13", "Slot 14", "Slot 15", "Slot 16", "Slot 17", "Slot 18", "Slot 19", "Slot 20"};
  std::vector<fw::ControlSpec> s = {
      {L0, fw::CTL_STATIC, "NET ADDRESS", 12, 16, 90, 20, 0},
      {IDC_NET_NAME, fw::CTL_EDIT, "", 106, 12, 160, 24, 0},
  };
  for (int k = 1; k <= kDbNetMembers; ++k) {
    // Slots run down a column before moving right. Slot 7 gives column 1, row 1: its label stands
    // at 182, 96 and its combo box at 182, 112, just below.
    const int col = (k - 1) / 5, row = (k - 1) % 5;
    s.push_back({L0 + k, fw::CTL_STATIC, kSlotLabels[k - 1], 12 + col * 170, 50 + row * 46, 150, 16, 0});
    s.push_back({AddressDlg_MemberId(k), fw::CTL_COMBO, "", 12 + col * 170, 66 + row * 46, 160, 24, 0});
  }
  // The lowest combo boxes end at y 274 (66 + 4 * 46 + 24), so the buttons at 290 clear them. More
  // rows would need the buttons and the dialog height moved as well.
  s.push_back({fw::IDOK, fw::CTL_BUTTON, "OK", 536, 290, 72, 24, fw::CTL_DEFAULT});
  s.push_back({fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 616, 290, 72, 24, 0});
  return s;
}
// The table is built on the first call and then kept for the life of the program. The net dialogs
// pass its raw data pointer to the base class, and the static keeps that pointer valid for as long
// as a dialog might use it.
const std::vector<fw::ControlSpec> &NetLayout() {
  static const std::vector<fw::ControlSpec> specs = NetSpecs();
  return specs;
}

// Clearing the whole field first and copying at most kDbNameSize - 1 characters leaves the last
// byte zero. A longer name is cut but still terminated, and no bytes of an earlier, longer name
// remain behind a shorter one.
void CopyName(char *field, const std::string &name) {
  std::memset(field, 0, kDbNameSize);
  std::strncpy(field, name.c_str(), kDbNameSize - 1);
}

// Finds a net by exact name among the records in use and returns its slot, or -1. An empty name is
// turned away at once, so it cannot match a record whose name is blank. With duplicate names the
// lowest slot wins.
int NetSlot(const std::string &name) {
  if (name.empty()) return -1;
  for (int i = 0; i < kDbNetCount; ++i)
    if (const NetAddressRecord *n = Db_GetNetAddress(i); n && n->inUse == 1 && Dialogs_Name(n->name) == name) return i;
  return -1;
}

// Expands to two constructor arguments, the table and its entry count. It works only on true
// arrays: with a pointer or a vector sizeof would measure the wrong thing, so the net dialogs pass
// data() and size() themselves.
#define STD_DIALOG(specs) specs, static_cast<int>(sizeof specs / sizeof specs[0])
}  // namespace

// The ids do not simply follow the slots: slot 5 is 1120, slot 6 is 1122, and the 1121 between
// them belongs to slot 11. From slot 12 on (1127) the plain offset holds again. Code that walks
// the member boxes has to go through this function instead of adding to a first id.
int AddressDlg_MemberId(int slot) {
  if (slot >= 1 && slot <= 5) return 1115 + slot;
  if (slot >= 6 && slot <= 10) return 1116 + slot;
  if (slot == 11) return 1121;
  return 1115 + slot;  // 12..20: 1127..1135
}

// ---- Own addresses ----

CAddOwnAddressDlg::CAddOwnAddressDlg(QWidget *parent)
    : fw::Dialog(IDD_ADD_OWN_ADDRESS, "Add Own Address", STD_DIALOG(kAddOwn), 332, 78, parent) {
  Ctl().SetUpperCase(IDC_ADD_OWN);
}

void CAddOwnAddressDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.Ruled(IDC_ADD_OWN, &m_name, Dlg_TakeAddressOrEmpty, Rule_Text(RULE_ADDRESS), kNameChars);
}

void CAddOwnAddressDlg::OnOK() {
  // A failed read leaves the dialog open with its text, so the input can be corrected.
  if (!UpdateData(true)) return;
  // The exchange accepts an empty box, so OK with no name simply closes and adds nothing.
  if (!m_name.empty()) {
    OwnAddressRecord r{};
    CopyName(r.name, m_name);
    r.inUse = 1;
    Db_AddOwnAddress(&r);
  }
  EndDialog(fw::IDOK);
}

CDeleteOwnAddressDlg::CDeleteOwnAddressDlg(QWidget *parent)
    : fw::Dialog(IDD_DELETE_OWN_ADDRESS, "Delete Own Address", STD_DIALOG(kDeleteOwn), 332, 78, parent) {
  Ctl().SetUpperCase(IDC_DELETE_OWN);
}

bool CDeleteOwnAddressDlg::OnInitDialog() {
  Dlg_FillList(Ctl(), IDC_DELETE_OWN, Dialogs_OwnNames());
  return fw::Dialog::OnInitDialog();
}

void CDeleteOwnAddressDlg::DoDataExchange(fw::DataExchange &dx) { dx.ComboExact(IDC_DELETE_OWN, &m_name, kNameChars); }

// Looks the name up only now, because the box also takes typed text that may match no own address;
// such a name closes the dialog without a deletion. An address in use is kept and reported
// instead, and the dialog closes in that case too.
void CDeleteOwnAddressDlg::OnOK() {
  if (!UpdateData(true)) return;
  const int slot = Dialogs_OwnSlot(m_name);
  if (slot >= 0) {
    if (Db_OwnAddressInUse(slot)) Display_OwnAddressInUse();
    else Db_DeleteOwnAddress(slot);
  }
  EndDialog(fw::IDOK);
}

CSelectAddressDlg::CSelectAddressDlg(bool own, QWidget *parent)
    : fw::Dialog(own ? IDD_SELECT_OWN_ADDRESS : IDD_SELECT_OTHER_ADDRESS, "Select Address", STD_DIALOG(kSelect), 332,
                 78, parent),
      own_(own) {
  Ctl().SetUpperCase(IDC_SELECT_ADDRESS);
}

bool CSelectAddressDlg::OnInitDialog() {
  Dlg_FillList(Ctl(), IDC_SELECT_ADDRESS, own_ ? Dialogs_OwnNames() : Dlg_OtherAddressNames());
  return fw::Dialog::OnInitDialog();
}

void CSelectAddressDlg::DoDataExchange(fw::DataExchange &dx) { dx.ComboExact(IDC_SELECT_ADDRESS, &m_name); }

void CSelectAddressDlg::OnOK() {
  if (!UpdateData(true)) return;
  // The dialog is ended before the next one opens, but the method runs on and still reads own_ and
  // m_name, so the object has to outlive EndDialog.
  EndDialog(fw::IDOK);
  if (own_) {
    // SetName has to come before DoModal: the old name is the key by which the Modify dialog finds
    // the record again at OK.
    CModifyOwnAddressDlg modify;
    modify.SetName(m_name);
    modify.DoModal();
  } else {
    CModifyOtherAddressDlg modify;
    modify.SetName(m_name);
    modify.DoModal();
  }
}

CModifyOwnAddressDlg::CModifyOwnAddressDlg(QWidget *parent)
    : fw::Dialog(IDD_MODIFY_OWN_ADDRESS, "Modify Own Address", STD_DIALOG(kModifyOwn), 332, 78, parent) {
  Ctl().SetUpperCase(IDC_MODIFY_OWN);
}

void CModifyOwnAddressDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.Ruled(IDC_MODIFY_OWN, &m_name, Dlg_TakeAddressOrEmpty, Rule_Text(RULE_ADDRESS), kNameChars);
}

void CModifyOwnAddressDlg::OnOK() {
  if (!UpdateData(true)) return;
  // The slot is found by the name the dialog was opened with, since m_name may hold the new one by
  // now. If that address is gone, the dialog closes without a change. A holder equal to the slot
  // means the name was left as it was, which is allowed.
  const int slot = Dialogs_OwnSlot(old_);
  // An empty name, or one another own address has, would leave two slots
  // that cannot be told apart: the old name stays then.
  const int holder = Dialogs_OwnSlot(m_name);
  if (slot >= 0 && !m_name.empty() && (holder < 0 || holder == slot)) Db_SetOwnAddress(m_name.c_str(), slot);
  EndDialog(fw::IDOK);
}

// ---- Other addresses ----

CAddOtherAddressDlg::CAddOtherAddressDlg(QWidget *parent)
    : fw::Dialog(IDD_ADD_OTHER_ADDRESS, "Add Other Address", STD_DIALOG(kOther), 342, 108, parent) {
  Ctl().SetUpperCase(IDC_OTHER_NAME);
}

void CAddOtherAddressDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.Ruled(IDC_OTHER_NAME, &m_name, Dlg_TakeAddressOrEmpty, Rule_Text(RULE_ADDRESS), kNameChars);
  // The upper limit is 10000 ms here, while the Modify dialog accepts up to 30000 for the same two
  // boxes.
  dx.Int(IDC_OTHER_TT, &m_tt, 0, 10000);
  dx.Int(IDC_OTHER_TWR, &m_twr, 0, 10000);
}

void CAddOtherAddressDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (!m_name.empty()) {
    OtherAddressRecord r{};
    CopyName(r.name, m_name);
    // A zero time stands for "not given" and becomes the database default. The TT box goes to
    // twrtMs and the TWR box to twrMs; the pairs are easily swapped.
    r.twrMs = m_twr != 0 ? m_twr : kDbDefaultTwrMs;
    r.twrtMs = m_tt != 0 ? m_tt : kDbDefaultTwrtMs;
    r.learned = 0;
    Db_AddOtherAddress(&r);
  }
  EndDialog(fw::IDOK);
}

CDeleteOtherAddressDlg::CDeleteOtherAddressDlg(QWidget *parent)
    : fw::Dialog(IDD_DELETE_OTHER_ADDRESS, "Delete Other Address", STD_DIALOG(kDeleteOther), 332, 78, parent) {}

bool CDeleteOtherAddressDlg::OnInitDialog() {
  Dlg_FillList(Ctl(), IDC_DELETE_OTHER, Dlg_OtherAddressNames());
  return fw::Dialog::OnInitDialog();
}

void CDeleteOtherAddressDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.ComboExact(IDC_DELETE_OTHER, &m_name, kNameChars);
}

// Works as for own addresses: an address in use is reported and kept, an unknown name is ignored,
// and the dialog closes either way.
void CDeleteOtherAddressDlg::OnOK() {
  if (!UpdateData(true)) return;
  const int slot = Dialogs_OtherSlot(m_name);
  if (slot >= 0) {
    if (Db_OtherAddressInUse(slot)) Display_OtherAddressInUse();
    else Db_DeleteOtherAddress(slot);
  }
  EndDialog(fw::IDOK);
}

CModifyOtherAddressDlg::CModifyOtherAddressDlg(QWidget *parent)
    : fw::Dialog(IDD_MODIFY_OTHER_ADDRESS, "Modify Other Address", STD_DIALOG(kOther), 342, 108, parent) {
  Ctl().SetUpperCase(IDC_OTHER_NAME);
}

// SetName stores only the old name, so the boxes get their values from the record here, before the
// base method runs. If the name is not found, the name stays empty and both times stay 0.
bool CModifyOtherAddressDlg::OnInitDialog() {
  const int slot = Dialogs_OtherSlot(old_);
  if (slot >= 0) {
    const OtherAddressRecord *o = Db_GetOtherAddress(slot);
    m_name = Dialogs_Name(o->name);
    m_tt = o->twrtMs;
    m_twr = o->twrMs;
  }
  return fw::Dialog::OnInitDialog();
}

void CModifyOtherAddressDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.Ruled(IDC_OTHER_NAME, &m_name, Dlg_TakeAddressOrEmpty, Rule_Text(RULE_ADDRESS), kNameChars);
  dx.Int(IDC_OTHER_TT, &m_tt, 0, 30000);
  dx.Int(IDC_OTHER_TWR, &m_twr, 0, 30000);
}

void CModifyOtherAddressDlg::OnOK() {
  if (!UpdateData(true)) return;
  const int slot = Dialogs_OtherSlot(old_);
  if (slot < 0) return;  // no such address: the dialog stays open
  const int holder = Dialogs_OtherSlot(m_name);
  // This points at the stored record itself, so the assignments below change the address book
  // directly. The times are stored even when the new name is refused, and a zero is stored as
  // zero, not replaced by a default as in the Add dialog.
  OtherAddressRecord *o = Db_GetOtherAddress(slot);
  // The name changes only to one that is not empty and no other entry has.
  if (!m_name.empty() && (holder < 0 || holder == slot)) CopyName(o->name, m_name);
  o->twrtMs = m_tt;
  o->twrMs = m_twr;
  EndDialog(fw::IDOK);
}

CResetDynamicAddressesDlg::CResetDynamicAddressesDlg(QWidget *parent)
    : fw::Dialog(IDD_RESET_DYNAMIC_ADDRESSES, "Reset Dynamic Other Addresses", STD_DIALOG(kOkCancel), 324, 92,
                 parent) {}

// There are no input boxes, so nothing is read first; OK itself is the confirmation.
void CResetDynamicAddressesDlg::OnOK() {
  Db_DeleteLearnedAddresses();
  EndDialog(fw::IDOK);
}

// ---- Nets ----

CNetDlgBase::CNetDlgBase(int resourceId, const char *caption, QWidget *parent)
    : fw::Dialog(resourceId, caption, NetLayout().data(), static_cast<int>(NetLayout().size()), 700, 326, parent) {
  Ctl().SetUpperCase(IDC_NET_NAME);
  // The member boxes also take typed text, and the later lookups compare names, so typing is
  // brought to upper case here as in the name box.
  for (int k = 1; k <= kDbNetMembers; ++k) Ctl().SetUpperCase(AddressDlg_MemberId(k));
}

// Own names come first, then the others, and all member boxes get the same list, because the
// station's own address is itself one of a net's members. DialogModifyNetAddress sets its fields
// before calling this and disables boxes after it.
bool CNetDlgBase::OnInitDialog() {
  std::vector<std::string> names = Dialogs_OwnNames();
  const std::vector<std::string> others = Dlg_OtherAddressNames();
  names.insert(names.end(), others.begin(), others.end());
  for (int k = 1; k <= kDbNetMembers; ++k) Dlg_FillList(Ctl(), AddressDlg_MemberId(k), names);
  return fw::Dialog::OnInitDialog();
}

void CNetDlgBase::DoDataExchange(fw::DataExchange &dx) {
  dx.Text(IDC_NET_NAME, &m_net, kNameChars);
  for (int k = 1; k <= kDbNetMembers; ++k) dx.ComboExact(AddressDlg_MemberId(k), &m_members[k - 1], kNameChars);
}

CAddNetAddressDlg::CAddNetAddressDlg(QWidget *parent)
    : CNetDlgBase(IDD_ADD_NET_ADDRESS, "Add Net Address", parent) {}

// Empty boxes are skipped, so with slot 1 "AB" and slot 3 "CD" filled the database gets the net's
// name, "AB" and "CD", a count of 3. The pointers refer to this dialog's own strings, which must
// not change before the call returns. When the definition is refused the dialog stays open, with
// its entries kept.
void CAddNetAddressDlg::OnOK() {
  if (!UpdateData(true)) return;
  // The net's name first (missing when empty), then the filled slots in order.
  std::vector<const char *> names;
  names.push_back(m_net.empty() ? nullptr : m_net.c_str());
  for (const std::string &m : m_members)
    if (!m.empty()) names.push_back(m.c_str());
  if (Db_DefineNet(names.data(), static_cast<int>(names.size()))) EndDialog(fw::IDOK);
}

DialogModifyNetAddress::DialogModifyNetAddress(QWidget *parent)
    : CNetDlgBase(IDD_MODIFY_NET_ADDRESS, "Modify Net Address", parent) {}

// Turns the stored slot numbers back into names. SetNet has to be called before the dialog runs;
// otherwise net slot 0 is shown in modify mode.
bool DialogModifyNetAddress::OnInitDialog() {
  setWindowTitle(mode_ == 1 ? "Modify Net Address" : "List Net Address");
  const NetAddressRecord *net = Db_GetNetAddress(slot_);
  m_net.clear();
  for (std::string &m : m_members) m.clear();
  if (net != nullptr) {
    m_net = Dialogs_Name(net->name);
    // The stored count is capped so that the loop cannot run past the end of m_members.
    const int count = net->memberCount <= kDbNetMembers ? net->memberCount : kDbNetMembers;
    for (int p = 0; p < count; ++p) {
      // The self position refers to the own-address table and the other positions to the
      // other-address table, so the same number can mean two different stations. A member whose
      // record is no longer in use leaves its box empty, and that gap closes at the next OK.
      if (p == net->selfPosition) {
        if (const OwnAddressRecord *own = Db_GetOwnAddress(net->selfSlot)) m_members[p] = Dialogs_Name(own->name);
      } else if (const OtherAddressRecord *o = Db_GetOtherAddress(net->members[p]); o && o->inUse == 1) {
        m_members[p] = Dialogs_Name(o->name);
      }
    }
  }
  const bool ok = CNetDlgBase::OnInitDialog();
  Ctl().Enable(IDC_NET_NAME, false);  // a net keeps its name here
  if (mode_ == 0) {
    for (int k = 1; k <= kDbNetMembers; ++k) Ctl().Enable(AddressDlg_MemberId(k), false);
    // With nothing to change, OK and Cancel would do the same, so list mode shows only OK.
    Ctl().Show(fw::IDCANCEL, false);
  }
  return ok;
}

// Rebuilds the member list from the names in the boxes and stores it only if exactly one of them
// is an own address. In list mode it closes before anything is read or written.
void DialogModifyNetAddress::OnOK() {
  if (mode_ == 0) {
    EndDialog(fw::IDOK);
    return;
  }
  const NetAddressRecord *stored = Db_GetNetAddress(slot_);
  // If the net has gone or the boxes cannot be read, the dialog closes as cancelled and the stored
  // net stays as it was.
  if (stored == nullptr || !UpdateData(true)) {
    EndDialog(fw::IDCANCEL);
    return;
  }
  // The members close up in slot order, and the self position is where the
  // own address now stands, so that the count and the positions agree.
  NetAddressRecord net = *stored;
  // Counting starts again on a copy, so the early returns below leave the stored net untouched.
  net.memberCount = 0;
  int ownSeen = 0;
  for (const std::string &m : m_members) {
    if (m.empty()) continue;
    // The own table is searched first, so a name found in both tables counts as the own address. A
    // name in neither is dropped without a message. With other slot 4 in box 1, box 2 empty and
    // own slot 2 in box 3, members becomes 4, 2, the self position 1 and the count 2.
    if (const int own = Dialogs_OwnSlot(m); own >= 0) {
      if (++ownSeen > 1) {
        // A second own address stops the work with the dialog still open, so one of the two can be
        // removed.
        Display_OnlyOneOwnAddress(m.c_str());
        return;
      }
      net.selfPosition = net.memberCount;
      net.selfSlot = static_cast<uint8_t>(own);
      net.members[net.memberCount++] = own;
    } else if (const int other = Dialogs_OtherSlot(m); other >= 0) {
      net.members[net.memberCount++] = other;
    }
  }
  if (ownSeen == 0) {
    Display_MissingOwnAddress();  // a net always calls from one own address
    return;
  }
  for (int p = net.memberCount; p <= kDbNetMembers; ++p) net.members[p] = 0;
  net.number = static_cast<uint8_t>(slot_);
  Db_StoreNet(&net);
  EndDialog(fw::IDOK);
}

CDeleteNetAddressDlg::CDeleteNetAddressDlg(QWidget *parent)
    : fw::Dialog(IDD_DELETE_NET_ADDRESS, "Delete Net Address", STD_DIALOG(kDeleteNet), 332, 78, parent) {
  Ctl().SetUpperCase(IDC_DELETE_NET);
}

bool CDeleteNetAddressDlg::OnInitDialog() {
  Dlg_FillList(Ctl(), IDC_DELETE_NET, Dlg_NetNames());
  return fw::Dialog::OnInitDialog();
}

void CDeleteNetAddressDlg::DoDataExchange(fw::DataExchange &dx) { dx.ComboExact(IDC_DELETE_NET, &m_name, kNameChars); }

// Unlike the address dialogs, this one makes no in-use check before deleting. An unknown name just
// closes the dialog.
void CDeleteNetAddressDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (const int slot = NetSlot(m_name); slot >= 0) Db_DeleteNet(slot);
  EndDialog(fw::IDOK);
}

// One class serves two menu entries: the mode picks the resource id here and is later handed to
// the net dialog, where 1 allows changes and 0 only shows the net.
DialogSelectNetAddress::DialogSelectNetAddress(int mode, QWidget *parent)
    : fw::Dialog(mode == 0 ? IDD_LIST_NET_ADDRESS : IDD_SELECT_NET_ADDRESS, "Select Net Address",
                 STD_DIALOG(kSelectNet), 308, 224, parent),
      mode_(mode) {
  if (auto *list = qobject_cast<QListWidget *>(Ctl().Get(IDC_NET_LIST))) {
    list->setSortingEnabled(true);
    // The row is worked out at the time of the double click, because sorting can move lines. With
    // this as the context object, Qt drops the connection when the dialog is destroyed.
    QObject::connect(list, &QListWidget::itemDoubleClicked, this,
                     [this, list](QListWidgetItem *item) { OpenLine(list->row(item)); });
  }
}

bool DialogSelectNetAddress::OnInitDialog() {
  Dlg_FillList(Ctl(), IDC_NET_LIST, Dlg_NetNames());
  return fw::Dialog::OnInitDialog();
}

// A row is not a net slot, since the list is sorted by name, so the line's text is used to find
// the slot. Rows outside the list and names no longer in the table are ignored. The list needs no
// refill afterwards: the net dialog does not let the name change.
void DialogSelectNetAddress::OpenLine(int row) {
  auto *list = qobject_cast<QListWidget *>(Ctl().Get(IDC_NET_LIST));
  if (list == nullptr || row < 0 || row >= list->count()) return;
  const int slot = NetSlot(list->item(row)->text().toStdString());
  if (slot < 0) return;
  DialogModifyNetAddress modify(this);
  modify.SetNet(slot, mode_);
  modify.DoModal();
}

// ---- Linked stations and the information picker ----

CStationsLinkedDlg::CStationsLinkedDlg(QWidget *parent)
    : fw::Dialog(IDD_STATIONS_LINKED, "Stations Linked", STD_DIALOG(kLinked), 308, 224, parent) {
  if (auto *list = qobject_cast<QListWidget *>(Ctl().Get(IDC_LINKED_LIST))) list->setSortingEnabled(true);
}

// Takes the linked stations as they are when the dialog opens. The whole table is walked and blank
// entries are skipped, because a free entry may stand between used ones.
bool CStationsLinkedDlg::OnInitDialog() {
  Ctl().ResetContent(IDC_LINKED_LIST);
  for (int i = 0; i < kLinkedTableSize; ++i) {
    const char *name = LinkedTable_GetName(i);
    if (name != nullptr && name[0] != '\0') Ctl().AddString(IDC_LINKED_LIST, name);
  }
  return fw::Dialog::OnInitDialog();
}

CListOtherAddressesDlg::CListOtherAddressesDlg(QWidget *parent)
    : fw::Dialog(IDD_LIST_OTHER_ADDRESSES, "List Other Addresses", STD_DIALOG(kListOther), 362, 78, parent) {
  Ctl().SetUpperCase(IDC_LIST_OTHER);
}

bool CListOtherAddressesDlg::OnInitDialog() {
  Dlg_FillList(Ctl(), IDC_LIST_OTHER, Dlg_OtherAddressNames());
  return fw::Dialog::OnInitDialog();
}

void CListOtherAddressesDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.ComboExact(IDC_LIST_OTHER, &m_name, kNameChars);
  dx.Int(IDC_LIST_CHANNEL, &m_channel, 0, 99);
}

void CListOtherAddressesDlg::OnOK() {
  // A bad channel number has shown its message; the listing still follows
  // with what was read.
  if (!UpdateData(true)) m_name = Ctl().Text(IDC_LIST_OTHER);
  EndDialog(fw::IDOK);
  // An empty name goes on with slot -1, meaning no particular address, whereas a name that is not
  // in the book ends here without opening the information dialog.
  int slot = -1;
  if (!m_name.empty()) {
    slot = Dialogs_OtherSlot(m_name);
    if (slot < 0) return;
  }
  CAddressInformationDlg info;
  info.SetAddress(slot, m_channel);
  info.DoModal();
}

// Ties each dialog id to a function that creates the dialog. The two Select dialogs appear under
// two ids each, told apart by the constructor argument. The Modify dialogs created here have had
// no SetName or SetNet call, so the normal way to them is through Select.
void AddressDialogs_Register() {
  fw::RegisterDialog(IDD_ADD_OWN_ADDRESS, [](QWidget *p) -> fw::Dialog * { return new CAddOwnAddressDlg(p); });
  fw::RegisterDialog(IDD_DELETE_OWN_ADDRESS, [](QWidget *p) -> fw::Dialog * { return new CDeleteOwnAddressDlg(p); });
  fw::RegisterDialog(IDD_SELECT_OWN_ADDRESS, [](QWidget *p) -> fw::Dialog * { return new CSelectAddressDlg(true, p); });
  fw::RegisterDialog(IDD_MODIFY_OWN_ADDRESS, [](QWidget *p) -> fw::Dialog * { return new CModifyOwnAddressDlg(p); });
  fw::RegisterDialog(IDD_ADD_OTHER_ADDRESS, [](QWidget *p) -> fw::Dialog * { return new CAddOtherAddressDlg(p); });
  fw::RegisterDialog(IDD_DELETE_OTHER_ADDRESS,
                     [](QWidget *p) -> fw::Dialog * { return new CDeleteOtherAddressDlg(p); });
  fw::RegisterDialog(IDD_SELECT_OTHER_ADDRESS,
                     [](QWidget *p) -> fw::Dialog * { return new CSelectAddressDlg(false, p); });
  fw::RegisterDialog(IDD_MODIFY_OTHER_ADDRESS,
                     [](QWidget *p) -> fw::Dialog * { return new CModifyOtherAddressDlg(p); });
  fw::RegisterDialog(IDD_RESET_DYNAMIC_ADDRESSES,
                     [](QWidget *p) -> fw::Dialog * { return new CResetDynamicAddressesDlg(p); });
  fw::RegisterDialog(IDD_ADD_NET_ADDRESS, [](QWidget *p) -> fw::Dialog * { return new CAddNetAddressDlg(p); });
  fw::RegisterDialog(IDD_MODIFY_NET_ADDRESS, [](QWidget *p) -> fw::Dialog * { return new DialogModifyNetAddress(p); });
  fw::RegisterDialog(IDD_DELETE_NET_ADDRESS, [](QWidget *p) -> fw::Dialog * { return new CDeleteNetAddressDlg(p); });
  fw::RegisterDialog(IDD_SELECT_NET_ADDRESS,
                     [](QWidget *p) -> fw::Dialog * { return new DialogSelectNetAddress(1, p); });
  fw::RegisterDialog(IDD_LIST_NET_ADDRESS, [](QWidget *p) -> fw::Dialog * { return new DialogSelectNetAddress(0, p); });
  fw::RegisterDialog(IDD_STATIONS_LINKED, [](QWidget *p) -> fw::Dialog * { return new CStationsLinkedDlg(p); });
  fw::RegisterDialog(IDD_LIST_OTHER_ADDRESSES,
                     [](QWidget *p) -> fw::Dialog * { return new CListOtherAddressesDlg(p); });
}

// Pairs menu commands with functions that open a dialog by id. The Modify commands lead to the
// Select dialogs, because a Modify dialog first needs to know which entry it works on. The
// functions keep the parent pointer, so the parent must live as long as the commands can be used.
std::vector<DialogCommand> AddressDialogs_Commands(QWidget *parent) {
  auto open = [parent](int id) { return [parent, id] { Dialogs_Run(id, parent); }; };
  return {
      {ID_ADD_OTHER, open(IDD_ADD_OTHER_ADDRESS)},       {ID_ADD_NET, open(IDD_ADD_NET_ADDRESS)},
      {ID_ADD_OWN, open(IDD_ADD_OWN_ADDRESS)},           {ID_DELETE_OTHER, open(IDD_DELETE_OTHER_ADDRESS)},
      {ID_DELETE_NET, open(IDD_DELETE_NET_ADDRESS)},     {ID_DELETE_OWN, open(IDD_DELETE_OWN_ADDRESS)},
      {ID_MODIFY_OTHER, open(IDD_SELECT_OTHER_ADDRESS)}, {ID_MODIFY_NET, open(IDD_SELECT_NET_ADDRESS)},
      {ID_MODIFY_OWN, open(IDD_SELECT_OWN_ADDRESS)},     {ID_LIST_OTHER, open(IDD_LIST_OTHER_ADDRESSES)},
      {ID_LIST_NET, open(IDD_LIST_NET_ADDRESS)},         {ID_LIST_OWN, open(IDD_OWN_ADDRESSES)},
      {ID_LINKED_STATIONS, open(IDD_STATIONS_LINKED)},   {ID_RESET_ADDRESSES, open(IDD_RESET_DYNAMIC_ADDRESSES)},
      {ID_AMD_LIST, open(IDD_AMD_RECEIVED)},
  };
}
#endif
