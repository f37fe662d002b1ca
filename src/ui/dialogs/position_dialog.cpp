/*
 * Edits five position report settings of the configuration record. OnInitDialog copies them into
 * members and sends them to the controls with UpdateData(false); DoDataExchange is the one table
 * pairing members with controls for both directions. OnOK reads the controls back with
 * UpdateData(true) and only then calls the database setters, so Cancel or an invalid field stores
 * nothing.
 */
#include "ui/dialogs/position_dialog.h"

#ifdef KESTREL_HAVE_QT
#include <cstring>

#include "core/db/db.h"

namespace {
using fw::CTL_CHECK;
using fw::CTL_EDIT;
using fw::CTL_STATIC;

const fw::ControlSpec kReport[] = {
    {IDC_POS_MANUAL_LABEL, CTL_STATIC, "Manual Text", 10, 14, 90, 20, 0},
    {IDC_POS_MANUAL_TEXT, CTL_EDIT, "", 104, 10, 330, 24, 0},
    {IDC_POS_ADDRESS_LABEL, CTL_STATIC, " GPR Address", 10, 46, 90, 20, 0},
    {IDC_POS_ADDRESS, CTL_EDIT, "", 104, 42, 150, 24, 0},
    {IDC_POS_GPS_FRAME, fw::CTL_GROUPBOX, "GPS Configuration", 10, 76, 424, 114, 0},
    {IDC_POS_USE_GPS, CTL_CHECK, "Use GPS", 24, 98, 120, 24, 0},
    {IDC_POS_OBJECT_LABEL, CTL_STATIC, "Object Text", 24, 132, 100, 20, 0},
    {IDC_POS_OBJECT, CTL_EDIT, "", 128, 128, 150, 24, 0},
    {IDC_POS_COMMENT_LABEL, CTL_STATIC, "Comment Text", 24, 162, 100, 20, 0},
    {IDC_POS_COMMENT, CTL_EDIT, "", 128, 158, 230, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 278, 200, 75, 26, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 359, 200, 75, 26, 0},
};

// Reads no further than the array's size, so a field filled to its last byte without a terminating
// zero is still read correctly.
std::string Field(const char *field, size_t size) { return std::string(field, strnlen(field, size)); }
}  // namespace

void PositionDialog_Register() {
  fw::RegisterDialog(IDD_POSITION_REPORT, [](QWidget *parent) -> fw::Dialog * { return new CPositionReportDlg(parent); });
}

CPositionReportDlg::CPositionReportDlg(QWidget *parent)
    : fw::Dialog(IDD_POSITION_REPORT, "Report", kReport, sizeof kReport / sizeof kReport[0], 444, 236, parent) {}

bool CPositionReportDlg::OnInitDialog() {
  const ConfigRecord *cfg = Db_GetConfig();
  m_text = Field(cfg->posReportText, sizeof cfg->posReportText);
  m_address = Field(cfg->posReportAddress, sizeof cfg->posReportAddress);
  // A stored value other than 1 shows as unchecked, and OK then writes it back as 0.
  m_useGps = cfg->posReportUseGps == 1 ? 1 : 0;
  m_object = Field(cfg->posReportObject, sizeof cfg->posReportObject);
  m_comment = Field(cfg->posReportComment, sizeof cfg->posReportComment);
  return UpdateData(false);
}

void CPositionReportDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.Text(IDC_POS_MANUAL_TEXT, &m_text, 90);
  dx.Text(IDC_POS_ADDRESS, &m_address, 15);
  dx.Check(IDC_POS_USE_GPS, &m_useGps);
  dx.Text(IDC_POS_OBJECT, &m_object, 15);
  dx.Text(IDC_POS_COMMENT, &m_comment, 25);
}

void CPositionReportDlg::OnOK() {
  // A failed exchange leaves the dialog open for correction, with no setter called yet.
  if (!UpdateData(true)) return;
  Db_SetPosReportText(m_text.c_str());
  Db_SetPosReportAddress(m_address.c_str());
  Db_SetPosReportGps(m_useGps);
  Db_SetPosReportObject(m_object.c_str());
  Db_SetPosReportComment(m_comment.c_str());
  EndDialog(fw::IDOK);
}
#endif
