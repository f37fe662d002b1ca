/*
 * Edits the station's connection settings and starts or stops the services behind them. A dialog
 * loads values from the configuration record into its members, exchanges them with the controls in
 * DoDataExchange, and writes them back in OnOK. The sound card dialog differs: it changes the
 * record and the audio at once, from its change and slider handlers. Calls to audio, remote
 * control, data link, mail and tuner requests go through the table behind g_actions, which a test
 * can replace.
 */
#include "ui/dialogs/interface_dialogs.h"

#ifdef KESTREL_HAVE_QT
#include <QComboBox>
#include <QSlider>

#include <chrono>
#include <cstring>
#include <thread>

#include "ale/word/ale_trace.h"
#include "audio/mixer.h"
#include "audio/sound_card.h"
#include "core/db/db.h"
#include "core/value_rules.h"
#include "datalink/dlp_host.h"
#include "datalink/mail.h"
#include "datalink/remote.h"
#include "radio/atu.h"
#include "ui/dialogs/config_layout.h"
#include "ui/dialogs/dialog_support.h"

namespace {

// The entries are matched to the members of InterfaceActions by position alone. Several share a
// signature, such as the start and stop functions, so a swapped pair would still compile.
const InterfaceActions kStationActions = {
    PlatformAudio_ListDevices, Audio_CloseSoundCard, Audio_OpenSoundCard, Mixer_SetInputLevel,
    Mixer_SetSpeakerLevel,     Mixer_ApplyInputSelect, Mixer_SelectInput,  Remote_Start,
    Remote_Stop,               DlpHost_Configure,      Mail_StartSockets,  Mail_StopSockets,
    At200_RequestVersion,
};
// The table is not copied, so a replacement must stay alive for as long as dialogs may use it.
const InterfaceActions *g_actions = &kStationActions;

// The default entry counts towards this limit, which leaves room for 49 real devices.
constexpr int kMaxDevices = 50;  // entries of each device list
constexpr int kDlpTrace = 5;     // the trace value among the data link options

// ---- Controls ----

const fw::ControlSpec kSoundcard[] = {
    {kConfigLabelBase, fw::CTL_STATIC, "Input Device", 12, 12, 120, 20, 0},
    {IDC_SND_INPUT, fw::CTL_DROPLIST, "", 12, 34, 300, 24, 0},
    {kConfigLabelBase + 1, fw::CTL_STATIC, "Output Device", 12, 68, 120, 20, 0},
    {IDC_SND_OUTPUT, fw::CTL_DROPLIST, "", 12, 90, 300, 24, 0},
    {kConfigLabelBase + 2, fw::CTL_STATIC, "Input Level", 12, 128, 120, 20, 0},
    {kConfigLabelBase + 3, fw::CTL_STATIC, "Speaker Level", 12, 178, 120, 20, 0},
    {IDC_SND_LINE_IN, fw::CTL_CHECK, "Line In", 12, 232, 90, 22, 0},
    {IDC_SND_MIC_IN, fw::CTL_CHECK, "Mic In", 110, 232, 90, 22, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 150, 270, 76, 26, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 236, 270, 76, 26, 0},
};

// The four address boxes need consecutive ids, since DoDataExchange reaches them as
// IDC_GANNET_OCTET1 + i.
const fw::ControlSpec kGannet[] = {
    {kConfigLabelBase, fw::CTL_STATIC, "IP Address", 12, 14, 80, 20, 0},
    {1293, fw::CTL_EDIT, "", 96, 10, 44, 24, 0},
    {1294, fw::CTL_EDIT, "", 146, 10, 44, 24, 0},
    {1295, fw::CTL_EDIT, "", 196, 10, 44, 24, 0},
    {1296, fw::CTL_EDIT, "", 246, 10, 44, 24, 0},
    {kConfigLabelBase + 1, fw::CTL_STATIC, "Port", 12, 48, 80, 20, 0},
    {IDC_GANNET_PORT, fw::CTL_EDIT, "", 96, 44, 70, 24, 0},
    {IDC_GANNET_ENABLED, fw::CTL_CHECK, "Interface Enabled", 12, 80, 200, 22, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 130, 114, 76, 26, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 214, 114, 76, 26, 0},
};

// One row drives the layout, loading, exchange and storing of a switch, and its position is the
// index into m_check. A new row therefore needs the array size, the size of m_check and the loops'
// limit of 8 changed together.
const struct {
  int id;
  const char *label;
  int32_t ConfigRecord::*field;  // null: the data link's trace value
} kTraces[8] = {
    {IDC_TRACE_RX_WORDS, "Trace RX words", &ConfigRecord::traceRxWords},
    {IDC_TRACE_TX_WORDS, "Trace TX words", &ConfigRecord::traceTxWords},
    {IDC_TRACE_STATES, "Trace States", &ConfigRecord::traceStates},
    {IDC_TRACE_EVENTS, "Trace Events", &ConfigRecord::traceEvents},
    {IDC_TRACE_COMMANDS, "Trace Commands", &ConfigRecord::traceCommands},
    {IDC_TRACE_TIMERS, "TraceTimers", &ConfigRecord::traceTimers},
    {IDC_TRACE_FS1052, "Trace FS-1052", nullptr},
    {IDC_TRACE_SERIAL, "Trace Serial", &ConfigRecord::traceSerial},
};

// Rows are 26 units apart, so the last box starts at 12 + 7 * 26 = 194 and ends at 216, within the
// dialog's height of 228.
std::vector<fw::ControlSpec> BuildTracing() {
  ConfigLayout l;
  for (int i = 0; i < 8; ++i) l.Add(kTraces[i].id, fw::CTL_CHECK, kTraces[i].label, 16, 12 + i * 26, 180, 22, 0);
  l.Add(fw::IDOK, fw::CTL_BUTTON, "OK", 200, 12, 76, 26, fw::CTL_DEFAULT);
  return l.Take();
}
// The list is built on first use and kept, so the pointer handed to the base constructor stays
// valid after the constructor returns.
const std::vector<fw::ControlSpec> &TracingControls() {
  static const std::vector<fw::ControlSpec> specs = BuildTracing();
  return specs;
}

// The constructors of this dialog and the next two pass their row counts as literals (4, 3 and 3),
// so adding a row to any of these tables means changing its count as well.
const fw::ControlSpec kEmail[] = {
    {IDC_EMAIL_ENABLE, fw::CTL_CHECK, "Enable Email", 16, 14, 180, 22, 0},
    {IDC_EMAIL_SECURE, fw::CTL_CHECK, "Secure Email", 16, 42, 180, 22, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 200, 12, 76, 26, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 200, 44, 76, 26, 0},
};

const fw::ControlSpec kFtp[] = {
    {IDC_FTP_SECURE, fw::CTL_CHECK, "Secure FTP Transfers", 16, 14, 180, 22, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 200, 12, 76, 26, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 200, 44, 76, 26, 0},
};

const fw::ControlSpec kAt200[] = {
    {IDC_AT200_TEXT, fw::CTL_STATIC, "", 16, 16, 260, 40, 0},
    {fw::IDOK, fw::CTL_BUTTON, "OK", 120, 64, 76, 26, fw::CTL_DEFAULT},
    {fw::IDCANCEL, fw::CTL_BUTTON, "Cancel", 204, 64, 76, 26, 0},
};

// The sliders are not part of the control table and carry their id as object name. The range also
// limits what setValue accepts: a stored level of 120 would show as 100.
QSlider *MakeLevelSlider(QWidget *parent, int id, int y) {
  auto *s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(QString::number(id));
  s->setGeometry(12, y, 300, 28);
  s->setRange(0, 100);
  s->setTickInterval(10);
  s->setTickPosition(QSlider::TicksBelow);
  return s;
}

}  // namespace

void InterfaceDialogs_SetActionsForTest(const InterfaceActions *actions) {
  g_actions = actions != nullptr ? actions : &kStationActions;
}

void InterfaceDialogs_Register() {
  fw::RegisterDialog(IDD_SOUNDCARD, [](QWidget *p) -> fw::Dialog * { return new CSoundcardConfigureDlg(p); });
  fw::RegisterDialog(IDD_GANNET, [](QWidget *p) -> fw::Dialog * { return new CGannetConfigurationDlg(p); });
  fw::RegisterDialog(IDD_TRACING, [](QWidget *p) -> fw::Dialog * { return new CTracingDlg(p); });
  fw::RegisterDialog(IDD_EMAIL_CONFIG, [](QWidget *p) -> fw::Dialog * { return new CEmailConfigurationDlg(p); });
  fw::RegisterDialog(IDD_FTP_CONFIG, [](QWidget *p) -> fw::Dialog * { return new CFtpConfigurationDlg(p); });
  fw::RegisterDialog(IDD_AT200PC, [](QWidget *p) -> fw::Dialog * { return new CDialogAt200pc(p); });
}

// ---- Sound card ----

CSoundcardConfigureDlg::CSoundcardConfigureDlg(QWidget *parent)
    : fw::Dialog(IDD_SOUNDCARD, "Soundcard Configure", kSoundcard, sizeof kSoundcard / sizeof kSoundcard[0], 324,
                 306, parent) {
  // Created after the base constructor has run, because the control table has no slider type in
  // use here; the dialog owns them as their parent.
  m_inLevel = MakeLevelSlider(this, IDC_SND_INPUT_LEVEL, 148);
  m_speakerLevel = MakeLevelSlider(this, IDC_SND_SPEAKER_LEVEL, 198);
  for (QSlider *s : {m_inLevel, m_speakerLevel}) {
    const int id = s == m_inLevel ? IDC_SND_INPUT_LEVEL : IDC_SND_SPEAKER_LEVEL;
    // During a drag valueChanged is ignored because the slider is down, and the release applies
    // the final position once. Both signals are needed: a key press moves the handle without ever
    // sending sliderReleased.
    QObject::connect(s, &QSlider::sliderReleased, this, [this, id] { LevelReleased(id); });
    // Keys and clicks beside the handle move it without a drag: taken at once as well.
    QObject::connect(s, &QSlider::valueChanged, this, [this, s, id] {
      if (!s->isSliderDown()) LevelReleased(id);
    });
  }
}

// Returns null for an id that belongs to neither slider.
QSlider *CSoundcardConfigureDlg::Slider(int id) const {
  return id == IDC_SND_INPUT_LEVEL ? m_inLevel : id == IDC_SND_SPEAKER_LEVEL ? m_speakerLevel : nullptr;
}

// Fills the list and the number table in step, so that a list position can be turned back into a
// device number. With devices 0 and 3 the table becomes 0, 3, -1, and a stored 3 selects position
// 1. A stored number that is not present selects nothing here.
void CSoundcardConfigureDlg::FillDevices(int listId, bool input, std::vector<int> *numbers, int stored) {
  Ctl().ResetContent(listId);
  numbers->clear();
  for (const AudioDeviceInfo &dev : g_actions->listDevices(input)) {
    // Stops one short of the limit to keep a place for the default entry, which is added last.
    if (static_cast<int>(numbers->size()) >= kMaxDevices - 1) break;
    Ctl().AddString(listId, " " + dev.name);
    numbers->push_back(dev.number);
  }
  Ctl().AddString(listId, " Default Device");
  numbers->push_back(-1);
  for (size_t i = 0; i < numbers->size(); ++i)
    if ((*numbers)[i] == stored) Ctl().SetCurSel(listId, static_cast<int>(i));
}

bool CSoundcardConfigureDlg::OnInitDialog() {
  fw::Dialog::OnInitDialog();
  const ConfigRecord *c = Db_GetConfig();
  FillDevices(IDC_SND_INPUT, true, &m_inDevices, c->waveInDevice);
  FillDevices(IDC_SND_OUTPUT, false, &m_outDevices, c->waveOutDevice);
  // Setting the positions is not the operator's doing: nothing applied.
  for (QSlider *s : {m_inLevel, m_speakerLevel}) s->blockSignals(true);
  m_inLevel->setValue(c->rxAudioLevel);
  m_speakerLevel->setValue(c->txAudioLevel);
  for (QSlider *s : {m_inLevel, m_speakerLevel}) s->blockSignals(false);
  // The call returns the input in force: 1 is the microphone, and any other value is shown as line
  // in.
  const int mic = g_actions->applyInputSelect();
  Ctl().SetCheck(IDC_SND_MIC_IN, mic == 1 ? 1 : 0);
  Ctl().SetCheck(IDC_SND_LINE_IN, mic == 1 ? 0 : 1);
  return true;
}

// Handles the device lists and the input boxes as soon as they change.
void CSoundcardConfigureDlg::OnChange(int id) {
  if (id == IDC_SND_INPUT || id == IDC_SND_OUTPUT) {
    const std::vector<int> &numbers = id == IDC_SND_INPUT ? m_inDevices : m_outDevices;
    const int pos = Ctl().CurSel(id);
    // With no valid selection the stored device stays as it is, but the card is still closed and
    // reopened below.
    if (pos >= 0 && pos < static_cast<int>(numbers.size())) {
      if (id == IDC_SND_INPUT) Db_GetConfig()->waveInDevice = numbers[static_cast<size_t>(pos)];
      else Db_GetConfig()->waveOutDevice = numbers[static_cast<size_t>(pos)];
    }
    // The new number is already in the record at this point, so an open that reads the record
    // finds it. Closing comes first to release the device in use.
    g_actions->closeSoundCard();
    g_actions->openSoundCard();
  } else if (id == IDC_SND_LINE_IN || id == IDC_SND_MIC_IN) {
    // The two boxes act as a pair: the one clicked is the input.
    const bool mic = id == IDC_SND_MIC_IN;
    Ctl().SetCheck(IDC_SND_MIC_IN, mic ? 1 : 0);
    Ctl().SetCheck(IDC_SND_LINE_IN, mic ? 0 : 1);
    g_actions->selectInput(mic ? 1 : 0);
  }
}

// Reads the position from the slider itself, stores it and then applies it. Any id other than the
// input level is treated as the speaker level.
void CSoundcardConfigureDlg::LevelReleased(int id) {
  ConfigRecord *c = Db_GetConfig();
  if (id == IDC_SND_INPUT_LEVEL) {
    c->rxAudioLevel = m_inLevel->value();
    g_actions->inputLevel(c->rxAudioLevel);
  } else {
    c->txAudioLevel = m_speakerLevel->value();
    g_actions->speakerLevel(c->txAudioLevel);
  }
}

// Nothing is done for commands: the two input boxes are handled in OnChange.
void CSoundcardConfigureDlg::OnCommand(int) {}

// ---- Remote-control interface ----

CGannetConfigurationDlg::CGannetConfigurationDlg(QWidget *parent)
    : fw::Dialog(IDD_GANNET, "GANNET Configuration", kGannet, sizeof kGannet / sizeof kGannet[0], 302, 152, parent) {}

bool CGannetConfigurationDlg::OnInitDialog() {
  const ConfigRecord *c = Db_GetConfig();
  uint8_t b[4];
  // The address is copied byte by byte in memory order, so the first box shows the first byte
  // whatever the machine's byte order. OnOK hands the bytes back in the same order.
  std::memcpy(b, &c->listenAddress, 4);
  for (int i = 0; i < 4; ++i) m_octet[i] = b[i];
  m_port = Db_GetRemotePortNumber();
  m_enabled = c->remoteEnabled;
  // The base call comes last because it shows the members loaded above.
  return fw::Dialog::OnInitDialog();
}

void CGannetConfigurationDlg::DoDataExchange(fw::DataExchange &dx) {
  // The limit of 255 lets OnOK narrow each value to a byte without loss.
  for (int i = 0; i < 4; ++i) dx.Int(IDC_GANNET_OCTET1 + i, &m_octet[i], 0, 255);
  // The port rule of the console's -P; 0 is "none set" (refused when enabling).
  dx.Ruled(IDC_GANNET_PORT, &m_port, Dlg_TakePortOrZero, Rule_Text(RULE_PORT));
  dx.Check(IDC_GANNET_ENABLED, &m_enabled);
}

void CGannetConfigurationDlg::OnOK() {
  if (!UpdateData(true)) return;
  // Port 0 passes the exchange because it is acceptable while the interface is off; switching it
  // on needs a real port. This test stands before the first write, so a refusal leaves the record
  // untouched and the dialog open.
  if (m_enabled == 1 && m_port == 0) {
    fw::MessageBox(Rule_Text(RULE_PORT), std::string(), fw::BOX_WARNING);
    Ctl().Focus(IDC_GANNET_PORT);
    return;
  }
  ConfigRecord *c = Db_GetConfig();
  uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(m_octet[i]);
  // Address, port and switch are stored before the start call, so that the interface can come up
  // with the new values. OK issues a start or stop even when nothing was changed.
  Db_SetListenAddressBytes(b);
  Db_SetRemotePortNumber(m_port);
  c->remoteEnabled = m_enabled;
  if (m_enabled == 1) g_actions->remoteStart();
  else g_actions->remoteStop();
  Db_Save();
  EndDialog(fw::IDOK);
}

// ---- Tracing ----

CTracingDlg::CTracingDlg(QWidget *parent)
    : fw::Dialog(IDD_TRACING, "Tracing", TracingControls().data(), static_cast<int>(TracingControls().size()), 288,
                 228, parent) {}

bool CTracingDlg::OnInitDialog() {
  const ConfigRecord *c = Db_GetConfig();
  // The row without a field takes its state from the low byte of the data link's trace option.
  for (int i = 0; i < 8; ++i)
    m_check[i] = kTraces[i].field != nullptr ? c->*kTraces[i].field : (c->dlpOptions[kDlpTrace] & 0xFF);
  return fw::Dialog::OnInitDialog();
}

void CTracingDlg::DoDataExchange(fw::DataExchange &dx) {
  for (int i = 0; i < 8; ++i) dx.Check(kTraces[i].id, &m_check[i]);
}

// Stores the switches and passes the data link its options. The dialog closes whether or not the
// exchange succeeded.
void CTracingDlg::OnOK() {
  if (UpdateData(true)) {
    ConfigRecord *c = Db_GetConfig();
    for (int i = 0; i < 8; ++i) {
      // In the row without a field, a trace option of 0x1203 becomes 0x1201 when the box is
      // checked and 0x1200 when it is not.
      if (kTraces[i].field != nullptr) {
        c->*kTraces[i].field = m_check[i];
      } else {
        // Only the lowest byte is the switch; the others are left as they are.
        c->dlpOptions[kDlpTrace] = (c->dlpOptions[kDlpTrace] & ~0xFF) | (m_check[i] ? 1 : 0);
      }
    }
    // Called after the loop, so that the data link receives the updated trace value along with its
    // other options.
    g_actions->dlpConfigure(c->dlpOptions);
  }
  Trace_LinkState();
  EndDialog(fw::IDOK);
}

// ---- E-mail gateway ----

CEmailConfigurationDlg::CEmailConfigurationDlg(QWidget *parent)
    : fw::Dialog(IDD_EMAIL_CONFIG, "Email Configuration", kEmail, 4, 288, 84, parent) {}

bool CEmailConfigurationDlg::OnInitDialog() {
  m_secure = Db_GetConfig()->emailSecure;
  fw::Dialog::OnInitDialog();
  // The enable box is not part of DoDataExchange, because its state comes from a database function
  // and not from a member. It is set by hand here and read by hand in OnOK.
  Ctl().SetCheck(IDC_EMAIL_ENABLE, Db_IsMailGatewayEnabled() == 1 ? 1 : 0);
  return true;
}

void CEmailConfigurationDlg::DoDataExchange(fw::DataExchange &dx) { dx.Check(IDC_EMAIL_SECURE, &m_secure); }

void CEmailConfigurationDlg::OnOK() {
  if (UpdateData(true)) {
    Db_GetConfig()->emailSecure = m_secure;
    Db_Save();
  }
  // The stored switch is set before the sockets are started or stopped, so the service already
  // finds the new state.
  if (Ctl().Check(IDC_EMAIL_ENABLE) == 1) {
    Db_SetMailGatewayEnabled(1);
    g_actions->mailStart();
  } else {
    Db_SetMailGatewayEnabled(0);
    g_actions->mailStop();
  }
  EndDialog(fw::IDOK);
}

// ---- Secure file transfer ----

CFtpConfigurationDlg::CFtpConfigurationDlg(QWidget *parent)
    : fw::Dialog(IDD_FTP_CONFIG, "FTP Configuration", kFtp, 3, 288, 84, parent) {}

bool CFtpConfigurationDlg::OnInitDialog() {
  m_secure = Db_GetConfig()->transferCipherEnabled;
  return fw::Dialog::OnInitDialog();
}

void CFtpConfigurationDlg::DoDataExchange(fw::DataExchange &dx) { dx.Check(IDC_FTP_SECURE, &m_secure); }

void CFtpConfigurationDlg::OnOK() {
  // A failed exchange keeps the dialog open with nothing stored.
  if (!UpdateData(true)) return;
  Db_GetConfig()->transferCipherEnabled = m_secure;
  Db_Save();
  EndDialog(fw::IDOK);
}

// ---- Tuner firmware ----

CDialogAt200pc::CDialogAt200pc(QWidget *parent)
    : fw::Dialog(IDD_AT200PC, "LDG AT200PC", kAt200, 3, 292, 100, parent) {}

// The request must go out before the wait, and the text is read after it. The sleep blocks the
// calling thread, so the user interface stands still for those 100 ms. A null firmware text leaves
// just the label.
bool CDialogAt200pc::OnInitDialog() {
  g_actions->requestTunerVersion();
  // The tuner answers within a few characters' time; a later reply is not shown.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const char *firmware = Atu_GetFirmwareText();
  Ctl().SetText(IDC_AT200_TEXT, std::string("Firmware Version ") + (firmware != nullptr ? firmware : ""));
  return fw::Dialog::OnInitDialog();
}
#endif
