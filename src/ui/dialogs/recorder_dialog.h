// The "Recorder Parameters" dialog: whether monitored traffic is recorded,
// the longest recording and the folder the WAV files go to.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <string>

#include "ui/fw/dialog.h"

enum RecorderDialogId {
  IDD_RECORDER = 198,
  IDC_RECORDER_ENABLE = 1212,
  IDC_RECORDER_SECONDS = 1213,
  IDC_RECORDER_PATH = 1214,
  IDC_RECORDER_SECONDS_LABEL = 1216,
  IDC_RECORDER_PATH_LABEL = 1217,
};

constexpr int kRecorderMaxSeconds = 86400;

void RecorderDialog_Register();

// OK with valid fields stores the three settings in the configuration and in
// the running recorder; a recording in progress goes on.
class CRecorderParametersDlg final : public fw::Dialog {
 public:
  explicit CRecorderParametersDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  int m_enabled = 0;
  int m_seconds = 0;
  std::string m_path;
};
#endif
