// The operator's call and clear dialogs: each reads its fields, sets the
// frame terminator where it offers one, and hands the target to the engine
// in one request. The engine answers later with its own event lines; no
// dialog waits for it.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <string>
#include <vector>

#include "ui/dialogs/channel_dialogs.h"  // DialogCommand, Dialogs_Run
#include "ui/fw/dialog.h"

enum CallDialogId {
  IDD_INDIVIDUAL_CALL = 139,
  IDD_GLOBAL_ALLCALL = 154,
  IDD_GLOBAL_ANYCALL = 155,
  IDD_INDIVIDUAL_CLEAR = 156,
  IDD_GROUP_CALL = 157,
  IDD_GROUP_CLEAR = 159,
  IDD_NET_CALL = 161,
  IDD_CLEAR_NET = 164,
  IDD_CLEAR_GLOBAL_ALLCALL = 165,
  IDD_SELECTIVE_ALLCALL = 171,
  IDD_SELECTIVE_ANYCALL = 172,
};

enum CallControlId {
  IDC_CALL_ADDRESS = 1013,     // Individual Call
  IDC_AMD_TEXT = 1100,         // AMD box of Global Allcall and Individual Clear
  IDC_CLEAR_ADDRESS = 1103,    // Individual Clear
  IDC_GROUP_ADDRESS1 = 1105,   // Group Call 1105..1119, Group Clear 1105..1109
  IDC_NET = 1121,
  IDC_CHANNEL = 1135,
  IDC_AMD = 1139,
  IDC_SELECTIVE_ADDRESS = 1148,
  IDC_TIS = 1170,
  IDC_TWS = 1171,
};

constexpr int kGroupCallBoxes = 15;
constexpr int kGroupClearBoxes = 5;

// Registers the call and clear dialogs by their ids.
void CallDialogs_Register();

// The menu and toolbar commands that open the call and clear dialogs over
// parent.
std::vector<DialogCommand> CallDialogs_Commands(QWidget *parent);

// What every call and clear dialog has: the AMD text and, where offered,
// the terminator choice (0 THIS IS, 1 THIS WAS).
class CCallDialogBase : public fw::Dialog {
 public:
  using fw::Dialog::Dialog;

 protected:
  void ApplyTerminator() const;
  std::string m_amd;
  int m_terminator = 0;
};

class CIndividualCallDlg final : public CCallDialogBase {
 public:
  explicit CIndividualCallDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_address;
};

class CNetCallDlg final : public CCallDialogBase {
 public:
  explicit CNetCallDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_net;
};

class CGroupCallDlg final : public CCallDialogBase {
 public:
  explicit CGroupCallDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_addresses[kGroupCallBoxes];
};

class CGlobalAllcallDlg final : public CCallDialogBase {
 public:
  explicit CGlobalAllcallDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_channel;
};

class CGlobalAnycallDlg final : public CCallDialogBase {
 public:
  explicit CGlobalAnycallDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_channel;
};

class CSelectiveAllcallDlg final : public CCallDialogBase {
 public:
  explicit CSelectiveAllcallDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_channel;
  std::string m_character;
};

class CSelectiveAnycallDlg final : public CCallDialogBase {
 public:
  explicit CSelectiveAnycallDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_channel;
  std::string m_characters;
};

class CIndividualClearDlg final : public CCallDialogBase {
 public:
  explicit CIndividualClearDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_address;
};

class CGroupClearDlg final : public CCallDialogBase {
 public:
  explicit CGroupClearDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_addresses[kGroupClearBoxes];
};

class CClearNetDlg final : public CCallDialogBase {
 public:
  explicit CClearNetDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_net;
};

class CClearGlobalAllcallDlg final : public CCallDialogBase {
 public:
  explicit CClearGlobalAllcallDlg(QWidget *parent = nullptr);
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;
};
#endif
