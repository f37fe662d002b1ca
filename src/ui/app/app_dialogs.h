// The About box and the first-run Own Address prompt.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <string>

#include "ui/fw/dialog.h"

enum AppDialogId {
  IDD_ABOUTBOX = 100,
  IDD_OWN_ADDRESS = 239,
  IDC_ABOUT_TEXT = 1001,
  IDC_ABOUT_ICON = 1002,
  IDC_OWN_ADDRESS_TEXT = 1168,
  IDC_OWN_ADDRESS = 1169,
};

extern const std::string kAboutText;

// Registers every dialog of the program by its id (the About box and the
// prompt of this file, then each dialog group).
void App_RegisterDialogs();

class CAboutDlg final : public fw::Dialog {
 public:
  explicit CAboutDlg(QWidget *parent = nullptr);
};

// The station needs one own address: OK with a name stores it and closes;
// OK with an empty field keeps the prompt open; Escape does not close it.
class COwnAddressDlg final : public fw::Dialog {
 public:
  explicit COwnAddressDlg(QWidget *parent = nullptr);
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_address;
};
#endif
