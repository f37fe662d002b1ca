// Configuration/Properties: a sheet of five small pages for what the
// options dialog does not hold (alarms, scanning-section length, calling,
// chat compression, the rapid-call address). The pages write the
// configuration; it reaches ALE.DAT at the next save.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <string>
#include <vector>

#include "platform/audio_devices.h"
#include "ui/fw/dialog.h"

enum ConfigSheetId {
  IDD_CONFIG_SHEET = 32867,  // the sheet, by its caption's string id
  IDD_PAGE_ALARMS = 248,
  IDD_PAGE_SCAN_SECTION = 249,
  IDD_PAGE_CALLING = 250,
  IDD_PAGE_CHAT = 251,
  IDD_PAGE_RAPID_CALL = 252,
  IDC_CALL_ALARM = 1510,
  IDC_AMD_ALARM = 1511,
  IDC_ALARM_SOUND = 1512,  // where the alarm tones are played
  IDC_LIMIT_LENGTH = 1513,
  IDC_SECTION_MIN = 1514,
  IDC_SECTION_MAX = 1516,
  IDC_ANY_ADDRESS = 1517,
  IDC_LQA_ONLY = 1518,
  IDC_ATTEMPTS_BEST = 1519,
  IDC_ATTEMPTS_ALL = 1520,
  IDC_CHAT_COMPRESSION = 1521,
  IDC_RAPID_ADDRESS = 1522,
};

// Registers the sheet by its id.
void ConfigSheet_Register();

// The sound cards the alarm page offers (null: the platform's list of
// playback cards); for tests.
void ConfigSheet_SetSoundCardsForTest(std::vector<AudioDeviceInfo> (*list)());

class CConfigurationPropertySheet final : public fw::PropertySheet {
 public:
  explicit CConfigurationPropertySheet(QWidget *parent = nullptr);
  ~CConfigurationPropertySheet() override;
};

class CAlarmPropertyPage final : public fw::PropertyPage {
 public:
  CAlarmPropertyPage();
  void OnInitPage() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  bool OnApply() override;

 private:
  int m_call = 0, m_amd = 0;
  std::vector<int> m_soundValues;  // the alarm setting of each entry of the sound list
};

class CScanningSectionPropertyPage final : public fw::PropertyPage {
 public:
  CScanningSectionPropertyPage();
  void OnInitPage() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  bool OnApply() override;

 private:
  int m_limit = 0, m_min = 0, m_max = 30;
};

class CCallingPropertyPage final : public fw::PropertyPage {
 public:
  CCallingPropertyPage();
  void OnInitPage() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  bool OnApply() override;

 private:
  int m_lqaOnly = 0, m_anyAddress = 0;
  unsigned m_best = 1, m_all = 1;
};

class CChatPropertyPage final : public fw::PropertyPage {
 public:
  CChatPropertyPage();
  void OnInitPage() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  bool OnApply() override;

 private:
  int m_compression = 0;
};

class CRapidCallPropertyPage final : public fw::PropertyPage {
 public:
  CRapidCallPropertyPage();
  void OnInitPage() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  bool OnApply() override;

 private:
  std::string m_address;
};
#endif
