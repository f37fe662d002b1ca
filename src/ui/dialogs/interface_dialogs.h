// The station's outside connections: sound card, the remote-control
// interface, trace switches, the e-mail gateway, secure file transfer and
// the tuner's firmware display.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio_devices.h"
#include "ui/fw/dialog.h"

class QSlider;

enum InterfaceDialogId {
  IDD_SOUNDCARD = 226,
  IDD_GANNET = 206,
  IDD_TRACING = 232,
  IDD_EMAIL_CONFIG = 212,
  IDD_FTP_CONFIG = 209,
  IDD_AT200PC = 247,
  IDC_SND_INPUT = 1410,
  IDC_SND_OUTPUT = 1411,
  IDC_SND_INPUT_LEVEL = 1412,
  IDC_SND_SPEAKER_LEVEL = 1413,
  IDC_SND_LINE_IN = 1414,
  IDC_SND_MIC_IN = 1415,
  IDC_GANNET_OCTET1 = 1293,
  IDC_GANNET_PORT = 1297,
  IDC_GANNET_ENABLED = 1298,
  IDC_TRACE_RX_WORDS = 1428,
  IDC_TRACE_TX_WORDS = 1429,
  IDC_TRACE_STATES = 1430,
  IDC_TRACE_EVENTS = 1431,
  IDC_TRACE_COMMANDS = 1432,
  IDC_TRACE_TIMERS = 1433,
  IDC_TRACE_FS1052 = 1437,
  IDC_TRACE_SERIAL = 1460,
  IDC_EMAIL_ENABLE = 1313,
  IDC_EMAIL_SECURE = 1315,
  IDC_FTP_SECURE = 1309,
  IDC_AT200_TEXT = 1508,
};

void InterfaceDialogs_Register();

// What the dialogs start in the station; a test replaces them to see the
// calls (null: the station's own).
struct InterfaceActions {
  std::vector<AudioDeviceInfo> (*listDevices)(bool input);
  void (*closeSoundCard)();
  void (*openSoundCard)();
  void (*inputLevel)(int percent);
  void (*speakerLevel)(int percent);
  int (*applyInputSelect)();
  void (*selectInput)(int value);
  void (*remoteStart)();
  void (*remoteStop)();
  void (*dlpConfigure)(const int32_t options[11]);
  void (*mailStart)();
  void (*mailStop)();
  void (*requestTunerVersion)();
};
void InterfaceDialogs_SetActionsForTest(const InterfaceActions *actions);

// Devices, levels and input change at once; OK and Cancel only close.
class CSoundcardConfigureDlg final : public fw::Dialog {
 public:
  explicit CSoundcardConfigureDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void OnChange(int id) override;
  void OnCommand(int id) override;
  QSlider *Slider(int id) const;

 private:
  void FillDevices(int listId, bool input, std::vector<int> *numbers, int stored);
  void LevelReleased(int id);
  std::vector<int> m_inDevices, m_outDevices;  // list position -> device number (-1 default)
  QSlider *m_inLevel = nullptr;
  QSlider *m_speakerLevel = nullptr;
};

class CGannetConfigurationDlg final : public fw::Dialog {
 public:
  explicit CGannetConfigurationDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  int m_octet[4] = {};
  int m_port = 0;
  int m_enabled = 0;
};

class CTracingDlg final : public fw::Dialog {
 public:
  explicit CTracingDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  int m_check[8] = {};
};

class CEmailConfigurationDlg final : public fw::Dialog {
 public:
  explicit CEmailConfigurationDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  int m_secure = 0;
};

class CFtpConfigurationDlg final : public fw::Dialog {
 public:
  explicit CFtpConfigurationDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  int m_secure = 0;
};

// Asks the tuner for its firmware and shows what has come back 100 ms later.
class CDialogAt200pc final : public fw::Dialog {
 public:
  explicit CDialogAt200pc(QWidget *parent = nullptr);
  bool OnInitDialog() override;
};
#endif
