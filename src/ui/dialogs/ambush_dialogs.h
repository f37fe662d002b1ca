// The ambush list dialogs: the stations to call as soon as they are heard
// sounding, the switch for the whole list, and per station the AMD text to
// send and whether to end the link when done.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <string>

#include "ui/fw/dialog.h"

enum AmbushDialogId {
  IDD_AMBUSH = 242,
  IDD_AMBUSH_ADDRESS = 243,
  IDC_AMBUSH_LIST = 1493,
  IDC_AMBUSH_ADD = 1494,
  IDC_AMBUSH_DELETE = 1495,
  IDC_AMBUSH_ENABLE = 1496,
  IDC_AMBUSH_ADDRESS = 1497,
  IDC_AMBUSH_AMD_TEXT = 1499,
  IDC_AMBUSH_TERMINATE = 1500,
  IDC_AMBUSH_AMD_LABEL = 1501,
};

// Registers the two dialogs by their ids.
void AmbushDialogs_Register();

// The list: adding and deleting change the list at once; OK stores the
// switch (the database is saved elsewhere), Cancel leaves the switch.
class CAmbushDlg final : public fw::Dialog {
 public:
  explicit CAmbushDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;
  void OnCommand(int id) override;
  // A double click on a line of the list.
  void OnListDoubleClick(int row);

 private:
  int m_enabled = 0;
};

// One station's AMD text and "Terminate When Done"; the title is the address.
class CAmbushAddressDlg final : public fw::Dialog {
 public:
  CAmbushAddressDlg(const std::string &address, QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_address;
  std::string m_text;
  int m_terminate = 0;
};
#endif
