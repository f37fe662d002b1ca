// Data transfer over the link: the FS-1052 data link options, the 110A
// modem options and data rate, the file-transfer key and the
// linking-protection keys.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <cstdint>
#include <string>

#include "ui/fw/dialog.h"

struct ApiEvent;
struct PayloadRequest;

enum TransferDialogId {
  IDD_FS1052_OPTIONS = 216,
  IDD_MODEM_OPTIONS = 218,
  IDD_TRANSFER_KEY = 213,
  IDD_LP_KEYS = 177,
  IDD_FILE_TRANSFER = 200,
  IDC_FTP_ADDRESS = 1218,
  IDC_FTP_FILE = 1220,
  IDC_FTP_ALE_DBM = 1306,
  IDC_FTP_FS1052 = 1307,
  IDD_MODEM_MESSAGE = 214,
  IDC_MODEM_MSG_TEXT = 1150,
  IDC_MODEM_MSG_TO = 1103,
  IDC_MODEM_MSG_ARQ = 1152,
  IDC_MODEM_MSG_BRD = 1153,
  IDC_MODEM_MSG_TERMINATE = 1290,
  IDC_DLP_IMMEDIATE = 1326,
  IDC_DLP_NEGOTIATE = 1327,
  IDC_DLP_FRAME_SIZE = 1328,
  IDC_DLP_RETRIES = 1329,
  IDC_DLP_FIXED = 1330,
  IDC_DLP_VARIABLE = 1331,
  IDC_DLP_CIRCUIT = 1332,
  IDC_DLP_LONG = 1333,
  IDC_DLP_SHORT = 1334,
  IDC_DLP_BROADCAST_RATE = 1336,
  IDC_DLP_TRANSMISSIONS = 1338,
  IDC_DLP_ARQ_MIN = 1436,
  IDC_DLP_ARQ_MAX = 1437,
  IDC_DLP_ARQ_DEFAULT = 1438,
  IDC_MODEM_OFF = 1417,
  IDC_MODEM_ASYNC = 1340,
  IDC_MODEM_5066 = 1342,
  IDC_MODEM_RATE = 1343,
  IDC_TRANSFER_KEY = 1314,
};

void TransferDialogs_Register();

// The modem's data-rate menu: command id, text, keyword stored.
struct DataRateItem {
  int command;
  const char *text;
  const char *keyword;
};
extern const DataRateItem kDataRateMenu[13];

// What the dialogs start in the station (null: its own).
struct TransferActions {
  void (*dlpConfigure)(const int32_t options[11]);
  void (*ftpSelectAleDbm)();
  void (*ftpSelectFs1052)();
  int (*ftpTransportMode)();
  void (*ftpSetFileName)(const char *path);
  void (*ftpSetDestination)(const char *address);
  int (*ftpQueueTransfer)();
  int (*sendText)(PayloadRequest *request);
  void (*setRemoteAddress)(const char *address);
  int (*isNotInCall)();
  const char *(*linkedName)(int slot);
  int (*postEvent)(ApiEvent *event);
};
void TransferDialogs_SetActionsForTest(const TransferActions *actions);

class CFS1052OptionsDlg final : public fw::Dialog {
 public:
  explicit CFS1052OptionsDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  int m_immediate = 0, m_negotiate = 0, m_frameSize = 0, m_retries = 0, m_transmissions = 0;
  int m_arqMode = -1, m_interleave = -1;
  std::string m_min, m_max, m_default, m_broadcast;
};

class CModem110AOptionsDlg final : public fw::Dialog {
 public:
  explicit CModem110AOptionsDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;
  void OnCommand(int id) override;
  // A data-rate menu command: stored at once, shown on the button.
  void OnDataRate(int command);

 private:
  int m_enable = 0, m_mode = 0;
};

// The 24-byte file and e-mail transfer key, typed as 48 hexadecimal digits
// into a masked field.
class CDataTransferKeyDlg final : public fw::Dialog {
 public:
  explicit CDataTransferKeyDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_key;
};

class CLinkingProtectionKeysDlg final : public fw::Dialog {
 public:
  explicit CLinkingProtectionKeysDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_key[5];
  int m_level[5][3] = {};
};

// Sends a file to another station: its address, the file, and whether it
// goes by ALE DBM or over the FS-1052 data link.
class CFileTransferDlg final : public fw::Dialog {
 public:
  explicit CFileTransferDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;
  void OnCommand(int id) override;
  void OnChange(int id) override;

 private:
  std::string m_address;
  int m_transport = 0;
};
// A free text sent through the 110A modem: as one asynchronous broadcast,
// or to a station over the FS-1052 data link (queued for delivery, which
// calls the station, when there is no link yet).
class CFS1052MessageDlg final : public fw::Dialog {
 public:
  explicit CFS1052MessageDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_text, m_address;
  int m_arq = 0;  // 0 "ARQ", 1 "BRD"
};
#endif
