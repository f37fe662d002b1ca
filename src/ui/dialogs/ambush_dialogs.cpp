/*
 * Shows the ambush address list with its enable switch and, for one address, its AMD text and
 * terminate setting. CAmbushDlg loads the list from the database slots and changes it through the
 * Ambush_ calls as soon as Add or Delete is pressed, while the switch waits for OK. A double click
 * opens CAmbushAddressDlg on top, which reads and writes its two values by address and stores them
 * only on OK. AmbushDialogs_Register makes both dialogs reachable by id.
 */
#include "ui/dialogs/ambush_dialogs.h"

#ifdef KESTREL_HAVE_QT
#include <QListWidget>

#include "ale/link/ambush.h"
#include "core/db/db.h"

namespace {
using fw::CTL_BUTTON;
using fw::CTL_CHECK;
using fw::CTL_EDIT;
using fw::CTL_LIST;
using fw::CTL_STATIC;

const fw::ControlSpec kAmbush[] = {
    {IDC_AMBUSH_LIST, CTL_LIST, "", 10, 10, 150, 160, 0},
    {IDC_AMBUSH_ADDRESS, CTL_EDIT, "", 170, 10, 130, 24, 0},
    {IDC_AMBUSH_ADD, CTL_BUTTON, "Add Address", 170, 42, 130, 26, 0},
    {IDC_AMBUSH_DELETE, CTL_BUTTON, "Delete Address", 170, 74, 130, 26, 0},
    {IDC_AMBUSH_ENABLE, CTL_CHECK, "Enable Ambush", 170, 110, 130, 24, 0},
    {fw::IDOK, CTL_BUTTON, "OK", 170, 144, 130, 26, fw::CTL_DEFAULT},
};
constexpr int kAddressChars = 15;

const fw::ControlSpec kAmbushAddress[] = {
    {IDC_AMBUSH_AMD_LABEL, CTL_STATIC, "AMD Text ", 10, 14, 70, 20, 0},
    {IDC_AMBUSH_AMD_TEXT, CTL_EDIT, "", 80, 10, 330, 24, 0},
    {IDC_AMBUSH_TERMINATE, CTL_CHECK, "Terminate When Done", 80, 42, 200, 24, 0},
    {fw::IDOK, CTL_BUTTON, "OK", 254, 76, 75, 26, fw::CTL_DEFAULT},
    {fw::IDCANCEL, CTL_BUTTON, "Cancel", 335, 76, 75, 26, 0},
};
constexpr int kAmdChars = 90;

QListWidget *List(fw::Dialog &d) { return qobject_cast<QListWidget *>(d.Ctl().Get(IDC_AMBUSH_LIST)); }
}  // namespace

void AmbushDialogs_Register() {
  fw::RegisterDialog(IDD_AMBUSH, [](QWidget *parent) -> fw::Dialog * { return new CAmbushDlg(parent); });
  // Opened by id, the address dialog has no station: it gets an empty address and keeps the title
  // "Ambush Address". The list passes a real one itself.
  fw::RegisterDialog(IDD_AMBUSH_ADDRESS,
                     [](QWidget *parent) -> fw::Dialog * { return new CAmbushAddressDlg(std::string(), parent); });
}

CAmbushDlg::CAmbushDlg(QWidget *parent)
    : fw::Dialog(IDD_AMBUSH, "Ambush", kAmbush, sizeof kAmbush / sizeof kAmbush[0], 310, 180, parent) {
  // The limit is set here because DoDataExchange does not carry the address box; OnCommand reads
  // its text directly.
  Ctl().SetLimit(IDC_AMBUSH_ADDRESS, kAddressChars);
  QObject::connect(List(*this), &QListWidget::itemDoubleClicked, this,
                   [this](QListWidgetItem *item) { OnListDoubleClick(List(*this)->row(item)); });
}

bool CAmbushDlg::OnInitDialog() {
  m_enabled = Db_IsAmbushEnabled() == 1 ? 1 : 0;
  UpdateData(false);
  Ctl().ResetContent(IDC_AMBUSH_LIST);
  for (int i = 0; i < kDbAmbushCount; ++i) {
    // Empty slots are skipped, so a row number in the list is not a slot number; later steps go by
    // the address text.
    const char *address = Db_GetAmbushAddress(i);
    if (address != nullptr && address[0] != '\0') Ctl().AddString(IDC_AMBUSH_LIST, address);
  }
  return true;
}

void CAmbushDlg::DoDataExchange(fw::DataExchange &dx) { dx.Check(IDC_AMBUSH_ENABLE, &m_enabled); }

void CAmbushDlg::OnOK() {
  if (!UpdateData(true)) return;
  Db_SetAmbushEnabled(m_enabled);
  EndDialog(fw::IDOK);
}

void CAmbushDlg::OnCommand(int id) {
  if (id == IDC_AMBUSH_ADD) {
    const std::string address = Ctl().Text(IDC_AMBUSH_ADDRESS);
    // A row is added only when the engine reports 1, which keeps the list in step with it; the box
    // is cleared either way.
    if (Ambush_AddAddress(address.c_str()) == 1) Ctl().AddString(IDC_AMBUSH_LIST, address);
    Ctl().SetText(IDC_AMBUSH_ADDRESS, "");
  } else if (id == IDC_AMBUSH_DELETE) {
    QListWidget *list = List(*this);
    const QList<QListWidgetItem *> chosen = list->selectedItems();
    if (chosen.isEmpty()) return;
    // The text must be read before the next line frees the item. takeItem hands the item over to
    // the caller, so it has to be deleted here.
    Ambush_RemoveAddress(chosen.front()->text().toLatin1().constData());
    delete list->takeItem(list->row(chosen.front()));
  }
}

void CAmbushDlg::OnListDoubleClick(int row) {
  QListWidget *list = List(*this);
  // QListWidget::row gives -1 for an item it does not hold.
  if (row < 0 || row >= list->count()) return;
  CAmbushAddressDlg address(list->item(row)->text().toLatin1().toStdString(), this);
  address.DoModal();
}

CAmbushAddressDlg::CAmbushAddressDlg(const std::string &address, QWidget *parent)
    : fw::Dialog(IDD_AMBUSH_ADDRESS, "Ambush Address", kAmbushAddress, sizeof kAmbushAddress / sizeof kAmbushAddress[0],
                 420, 112, parent),
      m_address(address) {}

bool CAmbushAddressDlg::OnInitDialog() {
  if (!m_address.empty()) setWindowTitle(QString::fromLatin1(m_address.c_str()));
  m_text = Ambush_GetAmdText(m_address.c_str());
  m_terminate = Ambush_GetTerminate(m_address.c_str()) == 1 ? 1 : 0;
  return UpdateData(false);
}

void CAmbushAddressDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.Text(IDC_AMBUSH_AMD_TEXT, &m_text, kAmdChars);
  dx.Check(IDC_AMBUSH_TERMINATE, &m_terminate);
}

void CAmbushAddressDlg::OnOK() {
  if (!UpdateData(true)) return;
  Ambush_SetAmdText(m_address.c_str(), m_text.c_str());
  Ambush_SetTerminate(m_address.c_str(), m_terminate);
  EndDialog(fw::IDOK);
}
#endif
