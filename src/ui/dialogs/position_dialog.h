// The position report settings of the station's own outgoing reports: the
// manual text, where reports go, and the GPS report's object and comment.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <string>

#include "ui/fw/dialog.h"

enum PositionDialogId {
  IDD_POSITION_REPORT = 238,
  IDC_POS_MANUAL_TEXT = 1470,
  IDC_POS_ADDRESS = 1471,
  IDC_POS_USE_GPS = 1487,
  IDC_POS_OBJECT = 1490,
  IDC_POS_COMMENT = 1491,
  IDC_POS_GPS_FRAME = 1486,
  IDC_POS_MANUAL_LABEL = 1472,
  IDC_POS_ADDRESS_LABEL = 1473,
  IDC_POS_OBJECT_LABEL = 1488,
  IDC_POS_COMMENT_LABEL = 1489,
};

void PositionDialog_Register();

// Loaded from the configuration at opening; OK stores every field once all
// are valid; Cancel changes nothing.
class CPositionReportDlg final : public fw::Dialog {
 public:
  explicit CPositionReportDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_text;
  std::string m_address;
  int m_useGps = 0;
  std::string m_object;
  std::string m_comment;
};
#endif
