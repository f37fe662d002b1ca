// The address-book dialogs: own and other addresses, nets, the linked
// stations and the picker in front of the address information. They work
// on the book through the database's own address calls.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <functional>
#include <string>
#include <vector>

#include "ui/dialogs/channel_dialogs.h"
#include "ui/fw/dialog.h"

enum AddressDialogId {
  IDD_LIST_OTHER_ADDRESSES = 144,
  IDD_DELETE_OTHER_ADDRESS = 145,
  IDD_ADD_OTHER_ADDRESS = 146,
  IDD_ADD_OWN_ADDRESS = 149,
  IDD_DELETE_OWN_ADDRESS = 150,
  IDD_ADD_NET_ADDRESS = 160,
  IDD_DELETE_NET_ADDRESS = 162,
  IDD_SELECT_OTHER_ADDRESS = 184,
  IDD_MODIFY_OTHER_ADDRESS = 185,
  IDD_MODIFY_OWN_ADDRESS = 186,
  IDD_SELECT_OWN_ADDRESS = 187,
  IDD_STATIONS_LINKED = 188,
  IDD_RESET_DYNAMIC_ADDRESSES = 189,
  IDD_MODIFY_NET_ADDRESS = 244,
  IDD_SELECT_NET_ADDRESS = 245,
  // The same design in list mode, under an id of its own.
  IDD_LIST_NET_ADDRESS = 0x10000 + 245,

  IDC_LIST_OTHER = 1016,
  IDC_DELETE_OTHER = 1017,
  IDC_OTHER_NAME = 1022,
  IDC_OTHER_TT = 1023,
  IDC_OTHER_TWR = 1024,
  IDC_ADD_OWN = 1046,
  IDC_DELETE_OWN = 1047,
  IDC_SELECT_ADDRESS = 1103,
  IDC_NET_NAME = 1115,
  IDC_DELETE_NET = 1127,
  IDC_MODIFY_OWN = 1169,
  IDC_LIST_CHANNEL = 1184,
  IDC_LINKED_LIST = 1501,
  IDC_NET_LIST = 1502,
};

// The member combo box of net slot k (1..20).
int AddressDlg_MemberId(int slot);

void AddressDialogs_Register();
// The Addresses menu.
std::vector<DialogCommand> AddressDialogs_Commands(QWidget *parent);

class CAddOwnAddressDlg final : public fw::Dialog {
 public:
  explicit CAddOwnAddressDlg(QWidget *parent = nullptr);
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_name;
};

class CDeleteOwnAddressDlg final : public fw::Dialog {
 public:
  explicit CDeleteOwnAddressDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_name;
};

// Select Address, for own (modifyOwn) or other addresses: closes, then
// opens the matching Modify dialog for the name chosen.
class CSelectAddressDlg final : public fw::Dialog {
 public:
  CSelectAddressDlg(bool own, QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  bool own_;
  std::string m_name;
};

class CModifyOwnAddressDlg final : public fw::Dialog {
 public:
  explicit CModifyOwnAddressDlg(QWidget *parent = nullptr);
  void SetName(const std::string &name) { old_ = m_name = name; }
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string old_;
  std::string m_name;
};

class CAddOtherAddressDlg final : public fw::Dialog {
 public:
  explicit CAddOtherAddressDlg(QWidget *parent = nullptr);
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_name;
  int m_tt = kDbDefaultTwrtMs;
  int m_twr = kDbDefaultTwrMs;
};

class CDeleteOtherAddressDlg final : public fw::Dialog {
 public:
  explicit CDeleteOtherAddressDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_name;
};

class CModifyOtherAddressDlg final : public fw::Dialog {
 public:
  explicit CModifyOtherAddressDlg(QWidget *parent = nullptr);
  void SetName(const std::string &name) { old_ = name; }
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string old_;
  std::string m_name;
  int m_tt = 0;
  int m_twr = 0;
};

class CResetDynamicAddressesDlg final : public fw::Dialog {
 public:
  explicit CResetDynamicAddressesDlg(QWidget *parent = nullptr);
  void OnOK() override;
};

// Add Net Address and Modify Net Address share the name box and the twenty
// member boxes.
class CNetDlgBase : public fw::Dialog {
 public:
  CNetDlgBase(int resourceId, const char *caption, QWidget *parent);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;

 protected:
  std::string m_net;
  std::string m_members[kDbNetMembers];
};

class CAddNetAddressDlg final : public CNetDlgBase {
 public:
  explicit CAddNetAddressDlg(QWidget *parent = nullptr);
  void OnOK() override;
};

class DialogModifyNetAddress final : public CNetDlgBase {
 public:
  explicit DialogModifyNetAddress(QWidget *parent = nullptr);
  // mode 1 modify, 0 list (every field disabled, OK only closes).
  void SetNet(int slot, int mode) {
    slot_ = slot;
    mode_ = mode;
  }
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  int slot_ = 0;
  int mode_ = 1;
};

class CDeleteNetAddressDlg final : public fw::Dialog {
 public:
  explicit CDeleteNetAddressDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_name;
};

class DialogSelectNetAddress final : public fw::Dialog {
 public:
  DialogSelectNetAddress(int mode, QWidget *parent = nullptr);
  bool OnInitDialog() override;
  // What a double click on the line `row` does.
  void OpenLine(int row);

 private:
  int mode_;
};

class CStationsLinkedDlg final : public fw::Dialog {
 public:
  explicit CStationsLinkedDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
};

class CListOtherAddressesDlg final : public fw::Dialog {
 public:
  explicit CListOtherAddressesDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_name;
  int m_channel = 0;
};
#endif
