// The station options dialog: the ALE switches and thresholds, timing and
// audio levels, radio type and serial ports, PTT/mute/power lines, sounding,
// scan rate and antenna, message of the day and the released resources.
// OK writes everything, applies the audio levels, saves the database and
// sets the radio up again only when the radio type or a port changed.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <functional>
#include <string>
#include <vector>

#include "ui/fw/dialog.h"

enum OptionsDialogId {
  IDD_ALE_OPTIONS = 151,
  IDD_CUSTOM_RADIO_PORT = 223,
  IDD_DLL_RADIO_FILENAME = 227,
  IDC_OPT_RADIO_TYPE = 1074,
  IDC_OPT_MOTD_TEXT = 1073,
  IDC_OPT_RADIO_PORT = 1379,
  IDC_OPT_RADIO_DLL = 1422,
  IDC_OPT_REPORT = 1469,
  IDC_OPT_SCAN_RATE_1 = 1056,
  IDC_OPT_NO_SOUND = 1465,
  IDC_OPT_SCAN_ANT_1 = 1505,
  IDC_OPT_MEMORY_UPLOAD = 1536,
};

// Registers the dialogs of this file by their ids.
void OptionsDialogs_Register();

// The configuration menu commands and the dialog each opens. bind is the
// frame's command binder (held check and enable rule included); commands
// whose dialog is not registered are left alone.
void ConfigDialogs_BindCommands(const std::function<void(int, std::function<void()>)> &bind, QWidget *parent);

// Radio names: what the dialog shows for a configured radio type (a list
// entry when one names it, else the type's keyword, "UNKNOWN" for none),
// and the type a shown or typed name stands for (0 when none: exact
// keywords and the list's own spellings, case included). Every type with a
// keyword comes back as itself, so an unchanged OK keeps the radio type.
std::string RadioName_FromType(int type);
int RadioName_ToType(const std::string &name);
// The drop-down list of the radio-type field, in order.
const std::vector<std::string> &RadioName_List();

// What OK starts besides writing the configuration; a test replaces them
// to see what would have happened (null: the station's own).
struct OptionsActions {
  void (*radioSetup)();
  void (*gpsOpenPort)();
  void (*catEmuOpenPort)();
  void (*speakerLevel)(int percent);
  void (*inputLevel)(int percent);
};
void OptionsDialogs_SetActionsForTest(const OptionsActions *actions);

class CAleOptionsDlg final : public fw::Dialog {
 public:
  explicit CAleOptionsDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;
  void OnCommand(int id) override;

  static constexpr int kChecks = 33;
  static constexpr int kEdits = 25;

 private:
  int m_check[kChecks] = {};
  int m_int[kEdits] = {};
  long m_long[kEdits] = {};
  unsigned m_uint[kEdits] = {};
  int m_scanRate = 0;
  int m_sounding = -1;
  int m_scanAntenna = 0;
  std::string m_motd;
  std::string m_radioName;
};

// The serial settings of a custom radio port; nothing saved here (the
// options dialog saves).
class CCustomRadioPortDlg final : public fw::Dialog {
 public:
  explicit CCustomRadioPortDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_note, m_address, m_baud, m_dataBits, m_stopBits, m_parity;
  int m_splitVfo = 0;
};

// The file name of the radio library that the DLL radio type loads.
class CDllRadioFilenameDlg final : public fw::Dialog {
 public:
  explicit CDllRadioFilenameDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  std::string m_path;
};
#endif
