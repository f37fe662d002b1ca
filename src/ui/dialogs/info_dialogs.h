// The read-only information dialogs: an other station with its link quality
// (or the whole other-address book), the received AMD messages and the own
// addresses, as fixed-column text built once when the dialog opens.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <string>

#include "ui/fw/dialog.h"

enum InfoDialogId {
  IDD_ADDRESS_INFORMATION = 178,
  IDD_OWN_ADDRESSES = 180,
  IDD_AMD_RECEIVED = 181,
  IDC_INFO_TEXT = 1165,
};

// The texts (lines end with CR LF). slot -1: the whole book.
std::string InfoDlg_AddressText(int slot, int channel);
std::string InfoDlg_AmdText();
std::string InfoDlg_OwnText();

void InfoDialogs_Register();

class CInfoTextDlg : public fw::Dialog {
 public:
  CInfoTextDlg(int resourceId, const char *caption, QWidget *parent);
  bool OnInitDialog() override;

 protected:
  virtual std::string BuildText() const = 0;
};

class CAddressInformationDlg final : public CInfoTextDlg {
 public:
  explicit CAddressInformationDlg(QWidget *parent = nullptr);
  void SetAddress(int slot, int channel) {
    slot_ = slot;
    channel_ = channel;
  }

 private:
  std::string BuildText() const override { return InfoDlg_AddressText(slot_, channel_); }
  int slot_ = -1;
  int channel_ = 0;
};

class CAmdReceivedDlg final : public CInfoTextDlg {
 public:
  explicit CAmdReceivedDlg(QWidget *parent = nullptr);

 private:
  std::string BuildText() const override { return InfoDlg_AmdText(); }
};

class COwnAddressesDlg final : public CInfoTextDlg {
 public:
  explicit COwnAddressesDlg(QWidget *parent = nullptr);

 private:
  std::string BuildText() const override { return InfoDlg_OwnText(); }
};
#endif
