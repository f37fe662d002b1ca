/*
 * Ties dialog ids to the code that builds each dialog, and implements two small ones from static
 * control tables. Registration only stores factories; a dialog object is made when its factory is
 * called. The address prompt works in two stages: the data exchange moves the checked field into
 * m_address, then OnOK turns that into a database record and closes the prompt.
 */
#include "ui/app/app_dialogs.h"

#ifdef KESTREL_HAVE_QT
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QStyle>

#include <cstring>

#include "core/db/db.h"
#include "core/value_rules.h"
#include "core/version.h"
#include "ui/dialogs/address_dialogs.h"
#include "ui/dialogs/ambush_dialogs.h"
#include "ui/dialogs/aqc_dialogs.h"
#include "ui/dialogs/call_dialogs.h"
#include "ui/dialogs/channel_dialogs.h"
#include "ui/dialogs/config_sheet.h"
#include "ui/dialogs/dialog_support.h"
#include "ui/dialogs/info_dialogs.h"
#include "ui/dialogs/interface_dialogs.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/options_dialogs.h"
#include "ui/dialogs/position_dialog.h"
#include "ui/dialogs/radio_panel.h"
#include "ui/dialogs/recorder_dialog.h"
#include "ui/dialogs/transfer_dialogs.h"

// Must stay defined above kAbout, which keeps a pointer into this string: objects in one source
// file are initialised in order, so the text exists by then. Version_Text runs during that
// initialisation, before main.
const std::string kAboutText = std::string("Kestrel Version ") + Version_Text() +
                               "\nMIL-STD-188-141A H.F Link Establishment Controller\nMIL-STD-188-110A Serial tone "
                               "modem\nFED-STD-1052 Appendix B  Data Link Controller";

namespace {
const fw::ControlSpec kAbout[] = {
    {IDC_ABOUT_ICON, fw::CTL_STATIC, "", 12, 12, 40, 40, 0},
    {IDC_ABOUT_TEXT, fw::CTL_STATIC, kAboutText.c_str(), 64, 12, 330, 80, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 330, 100, 64, 24, fw::CTL_DEFAULT},
};

const fw::ControlSpec kOwnAddress[] = {
    {IDC_OWN_ADDRESS_TEXT, fw::CTL_STATIC,
     "Please enter your Callsign (Max15 characters). Kestrel must have a default Callsign (Address). If you are "
     "using this program for monitoring you still need to enter an Address.",
     12, 10, 300, 64, 0},
    {IDC_OWN_ADDRESS, fw::CTL_EDIT, "", 12, 80, 200, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 240, 80, 72, 24, fw::CTL_DEFAULT},
};
// The prompt's text states the same limit in words; change both together.
constexpr int kOwnAddressChars = 15;
}  // namespace

// Has to run before the first dialog is opened by id, including the first-run address prompt. The
// lambdas capture nothing and receive the parent when called.
void App_RegisterDialogs() {
  fw::RegisterDialog(IDD_ABOUTBOX, [](QWidget *parent) -> fw::Dialog * { return new CAboutDlg(parent); });
  fw::RegisterDialog(IDD_OWN_ADDRESS, [](QWidget *parent) -> fw::Dialog * { return new COwnAddressDlg(parent); });
  ChannelDialogs_Register();
  AddressDialogs_Register();
  InfoDialogs_Register();
  RadioPanelDialogs_Register();
  AmbushDialogs_Register();
  RecorderDialog_Register();
  PositionDialog_Register();
  OptionsDialogs_Register();
  ConfigSheet_Register();
  CallDialogs_Register();
  MessageDialogs_Register();
  AqcDialogs_Register();
  InterfaceDialogs_Register();
  TransferDialogs_Register();
}

CAboutDlg::CAboutDlg(QWidget *parent)
    : fw::Dialog(IDD_ABOUTBOX, "About Kestrel", kAbout, 3, 410, 136, parent) {
  setFont(QFont("Arial", 8));
  // The cast gives null if the control is not a label, and the box then simply appears without its
  // icon.
  if (auto *icon = qobject_cast<QLabel *>(Ctl().Get(IDC_ABOUT_ICON)))
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
}

COwnAddressDlg::COwnAddressDlg(QWidget *parent)
    : fw::Dialog(IDD_OWN_ADDRESS, "Own Address", kOwnAddress, 3, 324, 116, parent) {
  SetEscapeCloses(false);
  // Typed as the console takes it: upper case, then the address rule.
  Ctl().SetUpperCase(IDC_OWN_ADDRESS);
}

// An empty field passes the exchange, which leaves OnOK to decide what to do with it.
void COwnAddressDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.Ruled(IDC_OWN_ADDRESS, &m_address, Dlg_TakeAddressOrEmpty, Rule_Text(RULE_ADDRESS), kOwnAddressChars);
}

void COwnAddressDlg::OnOK() {
  // A refused address stops here with the prompt still open and nothing stored.
  if (!UpdateData(true)) return;
  if (m_address.empty()) return;
  OwnAddressRecord record{};
  // The record starts zeroed and the copy leaves out the last byte, so the name stays terminated
  // even when it fills the field.
  std::strncpy(record.name, m_address.c_str(), sizeof record.name - 1);
  record.inUse = 1;
  Db_AddOwnAddress(&record);
  // Closed only after the address has been handed to the database, so code that waits for the
  // prompt can look it up afterwards.
  EndDialog(fw::IDOK);
}
#endif
