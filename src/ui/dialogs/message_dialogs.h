// The message dialogs: an AMD to one station (on the link, or carried by a
// call), the AQC-ALE orderwire message built from dictionary words, and the
// DTM and DBM text messages that call the station first when no call is in
// progress. Like the call dialogs they hand the work to the engine and print
// nothing themselves.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <string>
#include <vector>

#include "ui/dialogs/ale_edit.h"
#include "ui/dialogs/call_dialogs.h"
#include "ui/fw/dialog.h"

enum MessageDialogId {
  IDD_SEND_AMD = 166,
  IDD_DTM_MESSAGE = 175,
  IDD_DBM_MESSAGE = 176,
  IDD_QUICK_AMD = 225,
};

enum MessageControlId {
  IDC_MSG_ADDRESS = 1103,
  IDC_AMD_MESSAGE = 1100,
  IDC_MSG_DATA_TEXT = 1150,
  IDC_MSG_ARQ = 1152,
  IDC_MSG_BRD = 1153,
  IDC_TERMINATE_WHEN_DONE = 1290,
  IDC_QUICK_TEXT = 1400,
  IDC_DICTIONARY0 = 1404,
  IDC_DICTIONARY1 = 1405,
  IDC_DICTIONARY2 = 1406,
  IDC_UNDO = 1407,
  IDC_ADD_ADDRESS = 1408,
  IDC_DELETE_ADDRESS = 1409,
  IDC_ACK_THIS = 1426,
  IDC_SLOT_TEXT = 1438,
};

constexpr int kDataMessageChars = 64000;
constexpr int kQuickAmdSlots = 17;
constexpr int kQuickAmdTextChars = 1000;  // the most the decoded message may show

void MessageDialogs_Register();
// The menu and toolbar commands that open the message dialogs over parent.
std::vector<DialogCommand> MessageDialogs_Commands(QWidget *parent);

class CSendAmdMessageDlg final : public fw::Dialog {
 public:
  explicit CSendAmdMessageDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_address;
  std::string m_message;
};

// Enter DTM Message and Enter DBM Message: one design, two transports.
class CDataMessageDlg : public fw::Dialog {
 public:
  CDataMessageDlg(int resourceId, const char *caption, int transport, QWidget *parent);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  int transport_;
  std::string m_address;
  std::string m_message;
  int m_mode = 0;  // 0 ARQ, 1 BRD
  int m_terminate = 0;
};

class CDtmMessageDlg final : public CDataMessageDlg {
 public:
  explicit CDtmMessageDlg(QWidget *parent = nullptr);
};

class CDbmMessageDlg final : public CDataMessageDlg {
 public:
  explicit CDbmMessageDlg(QWidget *parent = nullptr);
};

class CQuickAmdMessageDlg final : public fw::Dialog, public AleEditOwner {
 public:
  explicit CQuickAmdMessageDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;
  void OnCommand(int id) override;
  void OnChange(int id) override;

  // A double click on entry `entry` of dictionary list `dictionary` (0..2).
  void OnDictionaryEntry(int dictionary, int entry);
  const std::string &Codes() const { return m_codes; }

  std::string &AleInputText() override { return m_codes; }
  void AleRefresh() override;
  void AleBackspace() override;

 private:
  // Appends codes unless the shown text would grow past its room.
  void Append(const std::string &codes);
  std::string m_codes;  // orderwire codes, one per byte
  std::string m_slots[kQuickAmdSlots];
  int m_ack = 0;
  CAleEdit *edit_ = nullptr;
};
#endif
