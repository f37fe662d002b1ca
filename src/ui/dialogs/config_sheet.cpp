/*
 * Shows five tabbed pages of settings and writes them back into the shared configuration record
 * that Db_GetConfig returns. Each page follows the same path: OnInitPage copies the record into
 * members and calls UpdateData(false) to show them, DoDataExchange ties members to controls, and
 * OnApply copies the members back before handing over to the base class. OnApply reads the members
 * as they stand, so the exchange from the controls has to come before it. The alarm sound list
 * stays outside the exchange and is read straight from its combo box.
 */
#include "ui/dialogs/config_sheet.h"

#ifdef KESTREL_HAVE_QT
#include <QFont>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/ale_chars.h"
#include "core/db/db.h"
#include "platform/audio.h"
#include "station/alarms.h"
#include "ui/dialogs/config_layout.h"

namespace {
// The sheet is as wide as its widest page: these rows make it wide enough
// for all five tabs side by side.
const fw::ControlSpec kAlarms[] = {
    {IDC_CALL_ALARM, fw::CTL_CHECK, "Incoming Call Alarm", 16, 16, 420, 22, 0},
    {IDC_AMD_ALARM, fw::CTL_CHECK, "Incoming Amd Alarm", 16, 44, 420, 22, 0},
    {kConfigLabelBase, fw::CTL_STATIC, "Alarm Sound", 16, 80, 200, 20, 0},
    {IDC_ALARM_SOUND, fw::CTL_DROPLIST, "", 16, 102, 300, 24, 0},
};

std::vector<AudioDeviceInfo> PlaybackCards() { return PlatformAudio_ListCards(false); }
// A function rather than a stored list, so the cards are listed afresh each time the alarm page is
// initialised.
std::vector<AudioDeviceInfo> (*g_soundCards)() = PlaybackCards;
// The page's constructor passes the row count as a plain 5, so a row added or removed here needs
// that number changed too.
const fw::ControlSpec kScanSection[] = {
    {IDC_LIMIT_LENGTH, fw::CTL_CHECK, "Limit Length", 16, 16, 200, 22, 0},
    {IDC_SECTION_MIN, fw::CTL_EDIT, "", 16, 48, 50, 22, 0},
    {kConfigLabelBase, fw::CTL_STATIC, "Scanning section minimum length in secs", 74, 51, 260, 20, 0},
    {IDC_SECTION_MAX, fw::CTL_EDIT, "", 16, 80, 50, 22, 0},
    {kConfigLabelBase + 1, fw::CTL_STATIC, "Scanning section maximum length in secs", 74, 83, 260, 20, 0},
};
// Its row count, 6, is likewise written out in the page's constructor.
const fw::ControlSpec kCalling[] = {
    {IDC_LQA_ONLY, fw::CTL_CHECK, "Allow calls on channels with LQA only", 16, 16, 300, 22, 0},
    {IDC_ANY_ADDRESS, fw::CTL_CHECK, "Allow any address", 16, 44, 300, 22, 0},
    {IDC_ATTEMPTS_BEST, fw::CTL_EDIT, "", 16, 76, 50, 22, 0},
    {kConfigLabelBase, fw::CTL_STATIC, "Number of attempts on best channel", 74, 79, 260, 20, 0},
    {IDC_ATTEMPTS_ALL, fw::CTL_EDIT, "", 16, 108, 50, 22, 0},
    {kConfigLabelBase + 1, fw::CTL_STATIC, "Number Attempts on all channels", 74, 111, 260, 20, 0},
};
const fw::ControlSpec kChat[] = {
    {IDC_CHAT_COMPRESSION, fw::CTL_CHECK, "Enable text compression", 16, 16, 240, 22, 0},
};
const fw::ControlSpec kRapidCall[] = {
    {kConfigLabelBase, fw::CTL_STATIC, "Rapid Address", 16, 19, 100, 20, 0},
    {IDC_RAPID_ADDRESS, fw::CTL_EDIT, "", 120, 16, 160, 22, 0},
};
// Used both as the limit of the edit field and for the cut in OnApply, so the two stay in step.
constexpr int kRapidChars = 15;

// The call-attempt counts the call set-up works with.
unsigned Attempts(unsigned n) { return std::clamp(n, 1u, 5u); }
}  // namespace

// The new source is used from the next OnInitPage of the alarm page; a list already filled stays
// as it is.
void ConfigSheet_SetSoundCardsForTest(std::vector<AudioDeviceInfo> (*list)()) {
  g_soundCards = list != nullptr ? list : PlaybackCards;
}

// Has to run before the sheet can be opened by its id. The factory builds a new sheet, pages
// included, on each call.
void ConfigSheet_Register() {
  fw::RegisterDialog(IDD_CONFIG_SHEET, [](QWidget *p) -> fw::Dialog * { return new CConfigurationPropertySheet(p); });
}

CConfigurationPropertySheet::CConfigurationPropertySheet(QWidget *parent)
    : fw::PropertySheet(IDD_CONFIG_SHEET, "Configuration", parent) {
  // The order of these calls is the order in which the pages join the sheet.
  AddPage(new CAlarmPropertyPage);
  AddPage(new CScanningSectionPropertyPage);
  AddPage(new CCallingPropertyPage);
  AddPage(new CChatPropertyPage);
  AddPage(new CRapidCallPropertyPage);
}

// The pages are children of the sheet's tabs and go with it.
CConfigurationPropertySheet::~CConfigurationPropertySheet() = default;

// ---- Alarms ----

CAlarmPropertyPage::CAlarmPropertyPage()
    : fw::PropertyPage(IDD_PAGE_ALARMS, "Alarms", kAlarms, static_cast<int>(std::size(kAlarms))) {}

// Fills the check boxes through the exchange, then builds the sound list by hand, with
// m_soundValues holding the setting that belongs to each list position.
void CAlarmPropertyPage::OnInitPage() {
  const ConfigRecord *c = Db_GetConfig();
  // Only a stored 1 counts as on; any other value shows as off and is written back as 0 on apply.
  m_call = c->incomingCallAlarm == 1 ? 1 : 0;
  m_amd = c->incomingAmdAlarm == 1 ? 1 : 0;
  UpdateData(false);
  // The sound list: the desktop's default device, the plain beep, then the
  // sound cards but the radio's, whose output is the transmitter's audio.
  const int stored = c->alarmSoundDevice < kAlarmSoundBeep ? kAlarmSoundBeep : c->alarmSoundDevice;
  // The combo box and m_soundValues are emptied together and grow only through add, which keeps
  // position i of one matched to position i of the other.
  Ctl().ResetContent(IDC_ALARM_SOUND);
  m_soundValues.clear();
  auto add = [this](const std::string &name, int value) {
    Ctl().AddString(IDC_ALARM_SOUND, " " + name);
    m_soundValues.push_back(value);
  };
  add("Desktop Default Device", kAlarmSoundDesktop);
  add("Plain Beep", kAlarmSoundBeep);
  // A card is left out only when the output route starts with "alsa:" and a card number is
  // configured; otherwise all listed cards are offered.
  const bool radioOnCard = PlatformAudio_OutputRoute().rfind("alsa:", 0) == 0 && c->waveOutDevice >= 0;
  // A card is stored as its number plus one, so card 2 is kept as 3.
  for (const AudioDeviceInfo &card : g_soundCards())
    if (!(radioOnCard && card.number == c->waveOutDevice)) add(card.name, card.number + 1);
  // With 4 stored and no card 3 in the list, an entry "card 3" is added, so that opening and
  // applying the page does not change the setting. The radio's own card comes back this way too if
  // it is the stored choice.
  if (std::find(m_soundValues.begin(), m_soundValues.end(), stored) == m_soundValues.end())
    add("card " + std::to_string(stored - 1), stored);  // chosen before, not there now
  for (size_t i = 0; i < m_soundValues.size(); ++i)
    if (m_soundValues[i] == stored) Ctl().SetCurSel(IDC_ALARM_SOUND, static_cast<int>(i));
}

void CAlarmPropertyPage::DoDataExchange(fw::DataExchange &dx) {
  dx.Check(IDC_CALL_ALARM, &m_call);
  dx.Check(IDC_AMD_ALARM, &m_amd);
}

bool CAlarmPropertyPage::OnApply() {
  ConfigRecord *c = Db_GetConfig();
  c->incomingCallAlarm = m_call;
  c->incomingAmdAlarm = m_amd;
  // With nothing selected the position falls outside the table and the stored device is left
  // alone.
  const int pos = Ctl().CurSel(IDC_ALARM_SOUND);
  if (pos >= 0 && pos < static_cast<int>(m_soundValues.size()))
    c->alarmSoundDevice = m_soundValues[static_cast<size_t>(pos)];
  return fw::PropertyPage::OnApply();
}

// ---- Scanning section ----

CScanningSectionPropertyPage::CScanningSectionPropertyPage()
    : fw::PropertyPage(IDD_PAGE_SCAN_SECTION, "Scanning Section", kScanSection, 5) {}

void CScanningSectionPropertyPage::OnInitPage() {
  const ConfigRecord *c = Db_GetConfig();
  m_limit = c->scanCallLimitEnabled;
  m_min = c->scanCallMinSeconds;
  m_max = c->scanCallMaxSeconds;
  UpdateData(false);
}

void CScanningSectionPropertyPage::DoDataExchange(fw::DataExchange &dx) {
  dx.Check(IDC_LIMIT_LENGTH, &m_limit);
  // The minimum may be 0 but the maximum starts at 1; both end at 60 seconds.
  dx.Int(IDC_SECTION_MIN, &m_min, 0, 60);
  dx.Int(IDC_SECTION_MAX, &m_max, 1, 60);
}

bool CScanningSectionPropertyPage::OnApply() {
  ConfigRecord *c = Db_GetConfig();
  c->scanCallLimitEnabled = m_limit;
  c->scanCallMinSeconds = m_min;
  c->scanCallMaxSeconds = m_max;
  return fw::PropertyPage::OnApply();
}

// ---- Calling ----

CCallingPropertyPage::CCallingPropertyPage() : fw::PropertyPage(IDD_PAGE_CALLING, "Calling", kCalling, 6) {}

void CCallingPropertyPage::OnInitPage() {
  const ConfigRecord *c = Db_GetConfig();
  // Negative counts are raised to 0 before the cast, since -1 would otherwise turn into a huge
  // unsigned number in the edit field.
  m_best = static_cast<unsigned>(std::max(c->callAttemptsBestChannel, 0));
  m_all = static_cast<unsigned>(std::max(c->callAttemptsAllChannels, 0));
  m_lqaOnly = c->lqaChannelsOnly;
  m_anyAddress = c->allowAnyAddress;
  UpdateData(false);
}

void CCallingPropertyPage::DoDataExchange(fw::DataExchange &dx) {
  dx.Check(IDC_LQA_ONLY, &m_lqaOnly);
  dx.Check(IDC_ANY_ADDRESS, &m_anyAddress);
  dx.UInt(IDC_ATTEMPTS_BEST, &m_best);
  dx.UInt(IDC_ATTEMPTS_ALL, &m_all);
}

bool CCallingPropertyPage::OnApply() {
  ConfigRecord *c = Db_GetConfig();
  c->lqaChannelsOnly = m_lqaOnly;
  c->allowAnyAddress = m_anyAddress;
  // Attempts limits what is stored to 1..5: an entered 0 is saved as 1 and a 9 as 5. The members
  // keep the typed value.
  c->callAttemptsBestChannel = static_cast<int32_t>(Attempts(m_best));
  c->callAttemptsAllChannels = static_cast<int32_t>(Attempts(m_all));
  return fw::PropertyPage::OnApply();
}

// ---- Chat ----

CChatPropertyPage::CChatPropertyPage() : fw::PropertyPage(IDD_PAGE_CHAT, "Chat", kChat, 1) {}

void CChatPropertyPage::OnInitPage() {
  m_compression = Db_GetConfig()->chatCompression;
  UpdateData(false);
}

void CChatPropertyPage::DoDataExchange(fw::DataExchange &dx) { dx.Check(IDC_CHAT_COMPRESSION, &m_compression); }

bool CChatPropertyPage::OnApply() {
  Db_GetConfig()->chatCompression = m_compression;
  return fw::PropertyPage::OnApply();
}

// ---- Rapid call ----

CRapidCallPropertyPage::CRapidCallPropertyPage()
    : fw::PropertyPage(IDD_PAGE_RAPID_CALL, "Rapid Call", kRapidCall, 2) {
  Ctl().SetUpperCase(IDC_RAPID_ADDRESS);
}

void CRapidCallPropertyPage::OnInitPage() {
  const ConfigRecord *c = Db_GetConfig();
  // The length is bounded by the field size, so an address that fills the field without a
  // terminating zero is still read correctly.
  m_address.assign(c->rapidCallAddress, strnlen(c->rapidCallAddress, sizeof c->rapidCallAddress));
  UpdateData(false);
}

void CRapidCallPropertyPage::DoDataExchange(fw::DataExchange &dx) {
  dx.Text(IDC_RAPID_ADDRESS, &m_address, kRapidChars);
}

bool CRapidCallPropertyPage::OnApply() {
  // The edit shows what is typed in upper case; a pasted text is taken the same way.
  std::string address = m_address.substr(0, kRapidChars);
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold for non-ASCII text.
  for (char &ch : address) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  // Anything but a valid ALE address keeps the old one.
  if (AleUtil_AddressValid(address.c_str())) Db_SetRapidCallAddress(address.c_str());
  // The result does not depend on the address check, so a rejected address does not by itself stop
  // the sheet from applying.
  return fw::PropertyPage::OnApply();
}
#endif
