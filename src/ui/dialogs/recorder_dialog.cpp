/*
 * Edits the recorder's on/off switch, time limit and folder. OnInitDialog loads them from the
 * configuration into members, and DoDataExchange moves them to and from the controls. OnOK checks
 * the fields first, then gives each value to both the configuration and g_recorder, so the running
 * recorder and the stored settings agree.
 */
#include "ui/dialogs/recorder_dialog.h"

#ifdef KESTREL_HAVE_QT
#include <cstring>

#include "audio/recorder.h"
#include "core/db/db.h"

namespace {
const fw::ControlSpec kRecorder[] = {
    {IDC_RECORDER_ENABLE, fw::CTL_CHECK, "Enable Recorder", 10, 10, 160, 24, 0},
    {IDC_RECORDER_SECONDS_LABEL, fw::CTL_STATIC, "Max Period in Secs", 10, 46, 130, 20, 0},
    {IDC_RECORDER_SECONDS, fw::CTL_EDIT, "", 140, 42, 80, 24, 0},
    {IDC_RECORDER_PATH_LABEL, fw::CTL_STATIC, "Path", 10, 80, 40, 20, 0},
    {IDC_RECORDER_PATH, fw::CTL_EDIT, "", 50, 76, 290, 24, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 184, 112, 75, 26, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 265, 112, 75, 26, 0},
};
}  // namespace

void RecorderDialog_Register() {
  fw::RegisterDialog(IDD_RECORDER, [](QWidget *parent) -> fw::Dialog * { return new CRecorderParametersDlg(parent); });
}

CRecorderParametersDlg::CRecorderParametersDlg(QWidget *parent)
    : fw::Dialog(IDD_RECORDER, "Recorder Parameters", kRecorder, sizeof kRecorder / sizeof kRecorder[0], 350, 148,
                 parent) {}

bool CRecorderParametersDlg::OnInitDialog() {
  const ConfigRecord *cfg = Db_GetConfig();
  // Any nonzero stored value counts as on, and OK writes it back as 1.
  m_enabled = cfg->recorderEnabled != 0 ? 1 : 0;
  m_seconds = cfg->recordLimitSeconds;
  // The length is bounded by the array, so a path without a terminating zero is not read past its
  // end.
  m_path.assign(cfg->recorderPath, strnlen(cfg->recorderPath, sizeof cfg->recorderPath));
  return UpdateData(false);
}

void CRecorderParametersDlg::DoDataExchange(fw::DataExchange &dx) {
  dx.Check(IDC_RECORDER_ENABLE, &m_enabled);
  dx.Int(IDC_RECORDER_SECONDS, &m_seconds, 0, kRecorderMaxSeconds);
  // The field keeps its terminating zero.
  dx.Text(IDC_RECORDER_PATH, &m_path, static_cast<int>(sizeof(ConfigRecord::recorderPath)) - 1);
}

void CRecorderParametersDlg::OnOK() {
  // Seconds outside 0 to 86400 stop here, before either the configuration or the recorder has
  // changed.
  if (!UpdateData(true)) return;
  Db_SetRecorderEnabled(m_enabled);
  if (m_enabled == 1) g_recorder.Enable();
  else g_recorder.Disable();
  Db_SetRecorderPath(m_path.c_str());
  g_recorder.SetPath(m_path.c_str());
  Db_SetRecordLimit(m_seconds);
  g_recorder.SetLimitSeconds(m_seconds);
  EndDialog(fw::IDOK);
}
#endif
