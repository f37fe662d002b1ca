// The AQC-ALE orderwire dialogs: operator acknowledgement, directed link
// termination, and the control messages (Meet Me, Channel Definition, Slot
// Assignment) to one station or several. They hand their work to the
// engine's call requests and print nothing themselves.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <string>
#include <vector>

#include "ale/frame/aqc_call_req.h"
#include "ui/dialogs/channel_dialogs.h"
#include "ui/fw/dialog.h"

enum AqcDialogId {
  IDD_TERMINATE_OTHER_ADDRESS = 228,
  IDD_TERMINATE_OWN_ADDRESS = 229,
  IDD_OPERATOR_ACK_REQUEST = 230,
  IDD_OPERATOR_ACK_CONFIRM = 231,
  IDD_MEET_ME = 233,
  IDD_CHANNEL_DEFINITION = 234,
  IDD_SLOT_ASSIGNMENT = 235,

  IDC_AQC_RX_FREQUENCY = 1025,
  IDC_AQC_TX_FREQUENCY = 1026,
  IDC_AQC_RX_LSB = 1441,
  IDC_AQC_TX_LSB = 1442,
  IDC_AQC_ADD_ADDRESS = 1443,
  IDC_AQC_DELETE_ADDRESS = 1444,
  IDC_AQC_ADDRESS_LIST = 1439,
  IDC_AQC_ACK_THIS = 1426,
  IDC_AQC_CHANNEL = 1135,
  IDC_AQC_SLOT_NUMBER = 1454,
  IDC_AQC_SLOT_WIDTH = 1453,
  IDC_TERMINATE_OTHER = 1424,
  IDC_ACK_REQUEST_ADDRESS = 1425,
};

constexpr int kAqcListSlots = 17;
constexpr int kAqcAddressChars = 15;

// What the dialogs ask of the engine; a test may put its own in place.
struct AqcEngine {
  void (*sendAck)();
  int (*sendRequest)(const char *address);
  int (*terminateAddress)(const char *address);
  void (*terminateOwn)();
  int (*sendChannelCommand)(const AqcChannelCommand &cmd);
  int (*sendSlotAssignment)(const AqcSlotCommand &cmd);
};
// null: the engine's own call requests.
void AqcDialogs_SetEngineForTest(const AqcEngine *engine);

void AqcDialogs_Register();
// The AQC menu (Dictionary AMD belongs to the message dialogs).
std::vector<DialogCommand> AqcDialogs_Commands(QWidget *parent);

// OK and Cancel only: the acknowledgement to the current address, or the
// directed terminate of the own link.
class CAqcConfirmDlg final : public fw::Dialog {
 public:
  CAqcConfirmDlg(int resourceId, QWidget *parent = nullptr);
  void OnOK() override;
};

// A picker of the linked stations: the acknowledgement request or the
// directed terminate of that station.
class CAqcLinkedPickerDlg final : public fw::Dialog {
 public:
  CAqcLinkedPickerDlg(int resourceId, QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  int pickerId_;
  std::string m_address;
};

// The address list of the control messages: seventeen slots filled from the
// Add box and emptied from the Delete box.
class CAqcListDlg : public fw::Dialog {
 public:
  CAqcListDlg(int resourceId, const char *caption, const fw::ControlSpec *specs, int count, int width, int height,
              QWidget *parent);
  bool OnInitDialog() override;
  void OnChange(int id) override;
  // The filled slots in order, "?@?" when there is none.
  std::vector<std::string> Addresses() const;

 protected:
  // Fills the address part of a request; the texts live in the dialog.
  template <class Command>
  void FillAddresses(Command *cmd) {
    held_ = Addresses();
    cmd->count = static_cast<int>(held_.size());
    for (int i = 0; i < cmd->count && i < AQC_MAX_COMMAND_TARGETS; ++i) cmd->addresses[i] = held_[i].c_str();
  }
  void ShowList();

  char slots_[kAqcListSlots][kAqcAddressChars + 1] = {};
  int m_ackThis = 0;
  std::vector<std::string> held_;
};

class CMeetMeDlg final : public CAqcListDlg {
 public:
  explicit CMeetMeDlg(QWidget *parent = nullptr);
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  long m_rx = 0;
  long m_tx = 0;
  int m_rxLsb = 0;
  int m_txLsb = 0;
};

class CChannelDefinitionDlg final : public CAqcListDlg {
 public:
  explicit CChannelDefinitionDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_channel;
};

class CSlotAssignmentDlg final : public CAqcListDlg {
 public:
  explicit CSlotAssignmentDlg(QWidget *parent = nullptr);
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  int m_slot = 0;
  int m_width = 0;
};
#endif
