/*
 * Works the radio by hand from a modal panel, using a private copy of a channel record that is
 * stored as channel 0. Buttons arrive in OnCommand, which edits the typed text or the frequency,
 * writes the result into workChannel_, stores that record and hands it to the radio. The entering_
 * flag decides who owns the frequency display: while it is set, the typed text stands and
 * refreshes from the station are ignored. The volume slider runs beside this path and counts from
 * the top, so position and level are complements of each other.
 */
#include "ui/dialogs/radio_panel.h"

#ifdef KESTREL_HAVE_QT
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/event_lines.h"
#include "radio/drivers/yaesu_cat.h"
#include "radio/radio.h"
#include "radio/radio_types.h"

namespace {
using fw::CTL_BUTTON;
using fw::CTL_GROUP;
using fw::CTL_GROUPBOX;
using fw::CTL_RADIO;
using fw::CTL_STATIC;

// OnCommand works out the digit from the distance to IDC_KEY_1, so the ids of keys 1 to 9 must
// stay consecutive. The key labelled "*" enters the decimal point.
const fw::ControlSpec kPanel[] = {
    {IDC_MODE_TEXT, CTL_STATIC, "", 10, 10, 60, 24, 0},
    {IDC_FREQUENCY_TEXT, CTL_STATIC, "", 76, 10, 148, 24, 0},
    {IDC_KEY_1 + 0, CTL_BUTTON, "1", 10, 44, 44, 28, 0},
    {IDC_KEY_1 + 1, CTL_BUTTON, "2", 58, 44, 44, 28, 0},
    {IDC_KEY_1 + 2, CTL_BUTTON, "3", 106, 44, 44, 28, 0},
    {IDC_KEY_1 + 3, CTL_BUTTON, "4", 10, 76, 44, 28, 0},
    {IDC_KEY_1 + 4, CTL_BUTTON, "5", 58, 76, 44, 28, 0},
    {IDC_KEY_1 + 5, CTL_BUTTON, "6", 106, 76, 44, 28, 0},
    {IDC_KEY_1 + 6, CTL_BUTTON, "7", 10, 108, 44, 28, 0},
    {IDC_KEY_1 + 7, CTL_BUTTON, "8", 58, 108, 44, 28, 0},
    {IDC_KEY_1 + 8, CTL_BUTTON, "9", 106, 108, 44, 28, 0},
    {IDC_KEY_POINT, CTL_BUTTON, "*", 10, 140, 44, 28, 0},
    {IDC_KEY_0, CTL_BUTTON, "0", 58, 140, 44, 28, 0},
    {IDC_DELETE, CTL_BUTTON, "DEL", 106, 140, 44, 28, 0},
    {IDC_CLEAR, CTL_BUTTON, "CLEAR", 160, 44, 64, 28, 0},
    {IDC_ENTER_HZ, CTL_BUTTON, "ENTER", 160, 76, 64, 28, 0},
    {IDC_ENTER_KHZ, CTL_BUTTON, "Khz", 160, 108, 64, 28, 0},
    {IDC_ENTER_MHZ, CTL_BUTTON, "Mhz", 160, 140, 64, 28, 0},
    {IDC_MODE_USB, CTL_BUTTON, "USB", 10, 180, 50, 26, 0},
    {IDC_MODE_LSB, CTL_BUTTON, "LSB", 64, 180, 50, 26, 0},
    {IDC_MODE_FM, CTL_BUTTON, "FM", 118, 180, 50, 26, 0},
    {IDC_MODE_AM, CTL_BUTTON, "AM", 172, 180, 52, 26, 0},
    {IDC_STEP_FRAME, CTL_GROUPBOX, "Step", 10, 214, 214, 84, 0},
    {IDC_STEP_1HZ, CTL_RADIO, "1 Hz", 20, 234, 64, 22, CTL_GROUP},
    {IDC_STEP_10HZ, CTL_RADIO, "10 Hz", 88, 234, 64, 22, 0},
    {IDC_STEP_100HZ, CTL_RADIO, "100 Hz", 20, 264, 64, 22, 0},
    {IDC_STEP_1KHZ, CTL_RADIO, "1 KHz", 88, 264, 64, 22, 0},
    {IDC_STEP_UP, CTL_BUTTON, "UP", 160, 232, 56, 26, 0},
    {IDC_STEP_DOWN, CTL_BUTTON, "DN", 160, 264, 56, 26, 0},
    {IDC_VOLUME_FRAME, CTL_GROUPBOX, "VOL", 236, 38, 56, 168, 0},
    {IDC_SAVE, CTL_BUTTON, "SAVE", 236, 214, 56, 26, 0},
    {IDC_SCAN, CTL_BUTTON, "SCAN", 236, 244, 56, 26, 0},
    {IDC_MUTE, CTL_BUTTON, "MUTE", 236, 274, 56, 26, 0},
    {fw::IDCANCEL, CTL_BUTTON, "QUIT", 236, 306, 56, 26, 0},
};
constexpr int kPanelCount = sizeof kPanel / sizeof kPanel[0];

const fw::ControlSpec kAreYouSure[] = {
    {fw::IDOK, CTL_BUTTON, "OK", 20, 20, 75, 24, fw::CTL_DEFAULT},
    {fw::IDCANCEL, CTL_BUTTON, "Cancel", 110, 20, 75, 24, 0},
};

// Set by OnInitDialog and cleared when the dialog finishes or is destroyed. Both places compare it
// with this first, so one panel cannot clear the pointer of another.
CRadioControlDlg *g_shown = nullptr;

// Puts a space before the number: 7102500 becomes " 7102500". The buffer holds the longest int
// with its sign, the space and the terminating zero.
std::string HzText(int hz) {
  char text[16];
  std::snprintf(text, sizeof text, " %d", hz);
  return text;
}

// The same four modes that the panel's mode buttons can set.
bool IsPlainMode(int mode) { return mode == 0 || mode == 1 || mode == 3 || mode == 5; }

// The current channel's record, when the table holds one.
const ChannelRecord *CurrentChannel() {
  const ChannelRecord *rec = Db_GetChannel(Db_GetCurrentChannel());
  return rec != nullptr && rec->inUse == 1 ? rec : nullptr;
}

bool IsOneOf(int value, std::initializer_list<int> list) {
  for (int v : list)
    if (v == value) return true;
  return false;
}
}  // namespace

// The two Kenwood types are decided by model alone, before the lists by type are looked at. For
// the rest the type decides: 45 lies within 43 to 48 and gives 255, 157 gives 0, and a type in no
// list gives -1.
int RadioPanel_VolumeRange(int type, int kenwoodModel) {
  if (type == RADIO_KENWOOD || type == RADIO_KENWOOD_HS)
    return IsOneOf(kenwoodModel, {15, 17, 18, 19, 20, 21, 22}) ? 255 : -1;
  if ((type >= 43 && type <= 48) ||
      IsOneOf(type, {4, 5, 10, 19, 20, 23, 24, 25, 30, 31, 32, 33, 37, 40, 42, 61, 64, 65, 80, 81, 82, 105, 139, 140,
                     154, 158, 170, 171, 174, 175}))
    return 255;
  if (IsOneOf(type, {102, 119, 151, 152})) return 127;
  if (type == 130) return 125;
  if (IsOneOf(type, {49, 51, 62, 87, 92, 103, 104, 110, 111, 115, 142, 163, 164, 167})) return 100;
  if (type == 143 || type == 144) return 31;
  if (IsOneOf(type, {156, 157, 172})) return 0;
  return -1;
}

std::string RadioPanel_ModeText(int mode) {
  switch (mode) {
    case 0: return " LSB ";
    case 1: return " USB ";
    case 3: return " FM  ";
    case 5: return " AM  ";
    case 21: return "LSB-D";
    case 22: return "USB-D";
    default: return std::string();
  }
}

// "7.1025" with the MHz unit gives 7102500. Empty text reads as 0 and so comes back as the lowest
// frequency, as does "5" with the kHz unit, since 5000 Hz is below 10000.
int RadioPanel_EnteredHz(const std::string &text, int unitHz) {
  // The keys make digits and points only; a second point ends the number.
  const double hz = std::strtod(text.c_str(), nullptr) * unitHz;
  // Rounded, not truncated: 7.1025 MHz is 7102499.999... in binary.
  if (!(hz >= kPanelLowestHz)) return kPanelLowestHz;
  // Limited while still a double, because a long row of digits could exceed what lround and int
  // can hold.
  if (hz > kPanelHighestHz) return kPanelHighestHz;
  return static_cast<int>(std::lround(hz));
}

void RadioPanelDialogs_Register() {
  fw::RegisterDialog(IDD_RADIO_CONTROL, [](QWidget *parent) -> fw::Dialog * { return new CRadioControlDlg(parent); });
  fw::RegisterDialog(IDD_ARE_YOU_SURE, [](QWidget *parent) -> fw::Dialog * { return new CAreYouSureDlg(parent); });
}

CRadioControlDlg *RadioPanel_Shown() { return g_shown; }

void RadioPanel_Run(QWidget *parent) {
  // The panel lives on the stack for the length of DoModal, so a pointer from RadioPanel_Shown
  // must not be kept beyond the call that uses it.
  CRadioControlDlg panel(parent);
  panel.DoModal();
}

CAreYouSureDlg::CAreYouSureDlg(QWidget *parent)
    : fw::Dialog(IDD_ARE_YOU_SURE, "Are you sure !", kAreYouSure, 2, 205, 64, parent) {}

CRadioControlDlg::CRadioControlDlg(QWidget *parent)
    : fw::Dialog(IDD_RADIO_CONTROL, "Radio Control ", kPanel, kPanelCount, 302, 342, parent) {
  for (int id : {static_cast<int>(IDC_MODE_TEXT), static_cast<int>(IDC_FREQUENCY_TEXT)}) {
    if (auto *label = qobject_cast<QLabel *>(Ctl().Get(id))) {
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
  }
  slider_ = new QSlider(Qt::Vertical, this);
  slider_->setObjectName(QString::number(IDC_VOLUME));
  slider_->setGeometry(254, 58, 20, 140);
  slider_->setTickPosition(QSlider::NoTicks);
  // Position 0 at the top, and the up key moves towards it: the top is the
  // loudest setting.
  slider_->setInvertedAppearance(true);
  slider_->setInvertedControls(true);
  QObject::connect(slider_, &QSlider::valueChanged, this, [this](int position) { OnVolumeMoved(position); });
  // Clears the pointer as soon as the dialog closes, which comes before the object itself is
  // destroyed.
  QObject::connect(this, &QDialog::finished, this, [this] {
    if (g_shown == this) g_shown = nullptr;
  });
}

CRadioControlDlg::~CRadioControlDlg() {
  // A panel destroyed while shown (its parent closing) leaves no stale pointer.
  if (g_shown == this) g_shown = nullptr;
}

bool CRadioControlDlg::OnInitDialog() {
  fw::Dialog::OnInitDialog();
  g_shown = this;
  // The working channel starts as the current channel (so a mode button or
  // a step keeps its frequency and mode), or USB on 10 MHz without one.
  const ChannelRecord *current = CurrentChannel();
  workChannel_ = ChannelRecord{};
  if (current != nullptr) {
    workChannel_ = *current;
  } else {
    workChannel_.rxMode = 1;
    workChannel_.rxFrequency = 10000000;
  }
  // The copy still carries the number of the channel it came from. Number 0 keeps the panel's
  // changes in the working channel instead of that one.
  workChannel_.number = 0;
  // The panel works on one frequency and one mode, so a split channel loses its separate transmit
  // settings in the working copy.
  workChannel_.txMode = workChannel_.rxMode;
  workChannel_.txFrequency = workChannel_.rxFrequency;
  Db_StoreChannel(&workChannel_);

  frequencyHz_ = 0;
  entryText_.clear();
  modeText_.clear();
  stepHz_ = 1000;
  entering_ = false;
  ShowCurrentChannel(false);

  const int range = RadioPanel_VolumeRange(Db_GetConfig()->radioType, KenwoodModelId);
  if (range > 0) {
    // Setting the range or the value can emit valueChanged, which would reach OnVolumeMoved and
    // send a level to the radio merely because the panel opened.
    const QSignalBlocker quiet(slider_);
    slider_->setRange(0, range);
    // Position is the range minus the level: with range 255 and a stored level of 200 the slider
    // stands at 55.
    slider_->setValue(range - Radio_LoadVolume());
  } else if (range < 0) {
    slider_->hide();
    Ctl().Show(IDC_VOLUME_FRAME, false);
  }
  Ctl().SetCheck(IDC_STEP_1KHZ, 1);
  Refresh();
  return true;
}

void CRadioControlDlg::Refresh() {
  Ctl().SetText(IDC_MODE_TEXT, modeText_);
  Ctl().SetText(IDC_FREQUENCY_TEXT, entryText_);
}

void CRadioControlDlg::ShowCurrentChannel(bool onlyPlainModes) {
  const ChannelRecord *rec = CurrentChannel();
  // Without a current channel the last shown frequency and mode stay.
  if (rec == nullptr) return;
  frequencyHz_ = rec->rxFrequency;
  entryText_ = HzText(rec->rxFrequency);
  // With onlyPlainModes, a channel in another mode, such as 22, leaves the earlier mode text in
  // place while its frequency is still shown.
  if (!onlyPlainModes || IsPlainMode(rec->rxMode)) modeText_ = RadioPanel_ModeText(rec->rxMode);
}

void CRadioControlDlg::RefreshFromStation() {
  // Without this check a status refresh would overwrite a half-typed number.
  if (entering_) return;
  ShowCurrentChannel(true);
  Refresh();
}

void CRadioControlDlg::OnCommand(int id) {
  // IDC_KEY_1 + 4 gives '1' + 4, the character '5'.
  if (id >= IDC_KEY_1 && id < IDC_KEY_1 + 9) Key(static_cast<char>('1' + (id - IDC_KEY_1)));
  else if (id == IDC_KEY_0) Key('0');
  else if (id == IDC_KEY_POINT) Key('.');
  else if (id == IDC_CLEAR) {
    entryText_.clear();
    Refresh();
    // An emptied field counts as typing, so a station refresh does not fill it again and the next
    // key starts the number.
    entering_ = true;
  } else if (id == IDC_DELETE) Delete();
  else if (id == IDC_ENTER_HZ) Enter(1);
  else if (id == IDC_ENTER_KHZ) Enter(1000);
  else if (id == IDC_ENTER_MHZ) Enter(1000000);
  else if (id == IDC_MODE_USB) Mode(1);
  else if (id == IDC_MODE_LSB) Mode(0);
  else if (id == IDC_MODE_FM) Mode(3);
  else if (id == IDC_MODE_AM) Mode(5);
  else if (id == IDC_STEP_UP) Step(1);
  else if (id == IDC_STEP_DOWN) Step(-1);
  else if (id == IDC_SAVE) Save();
  else if (id == IDC_SCAN) ToggleScan();
  else if (id == IDC_MUTE) Radio_ToggleMuting();
}

void CRadioControlDlg::OnChange(int id) {
  switch (id) {
    case IDC_STEP_1HZ: stepHz_ = 1; break;
    case IDC_STEP_10HZ: stepHz_ = 10; break;
    case IDC_STEP_100HZ: stepHz_ = 100; break;
    case IDC_STEP_1KHZ: stepHz_ = 1000; break;
    default: break;
  }
}

// The first key replaces the shown frequency and starts an entry; later keys append to it.
void CRadioControlDlg::Key(char c) {
  if (entering_) {
    entryText_ += c;
  } else {
    entryText_ = std::string(1, c);
    entering_ = true;
  }
  Refresh();
}

// While typing, removes the last character but keeps a sole remaining one. Otherwise the whole
// shown frequency goes and a new entry begins.
void CRadioControlDlg::Delete() {
  if (entering_) {
    if (entryText_.size() > 1) entryText_.pop_back();
  } else {
    entryText_.clear();
    entering_ = true;
  }
  Refresh();
}

// Sends frequencyHz_ out, so callers set it first. Receive and transmit are set alike, and channel
// 0 is stored before the radio is told to use it.
void CRadioControlDlg::Tune() {
  workChannel_.rxFrequency = frequencyHz_;
  workChannel_.txFrequency = frequencyHz_;
  Db_StoreChannel(&workChannel_);
  Radio_SetFrequencyAndMode(&workChannel_);
}

void CRadioControlDlg::Enter(int unitHz) {
  // The unit keys act only on typed text. After 14250 and Khz the display reads 14250000; a second
  // press would otherwise multiply that by 1000 again.
  if (!entering_) return;
  frequencyHz_ = RadioPanel_EnteredHz(entryText_, unitHz);
  entryText_ = HzText(frequencyHz_);
  Tune();
  entering_ = false;
  Refresh();
}

void CRadioControlDlg::Step(int sign) {
  // Added in 64 bits, so a channel frequency near the limits of int cannot overflow before it is
  // compared with the panel's limits.
  const long long next = static_cast<long long>(frequencyHz_) + static_cast<long long>(sign) * stepHz_;
  if (next > kPanelHighestHz) {
    frequencyHz_ = kPanelHighestHz;
  } else if (next < kPanelLowestHz) {
    frequencyHz_ = kPanelLowestHz;
  } else {
    frequencyHz_ = static_cast<int>(next);
    Tune();
  }
  entryText_ = HzText(frequencyHz_);
  Refresh();
}

void CRadioControlDlg::Mode(int mode) {
  modeText_ = RadioPanel_ModeText(mode);
  // Only the mode changes; the working channel keeps the frequency it already holds.
  workChannel_.rxMode = mode;
  workChannel_.txMode = mode;
  Db_StoreChannel(&workChannel_);
  // These two are tuned by their own channel command: the panel's mode, not
  // their data mode, and channel 0 is not made current.
  const int type = Db_GetConfig()->radioType;
  if (type == RADIO_FT817DIG) FT817_SetChannel(&workChannel_);
  else if (type == RADIO_VX1700J2B) VX1700_SetChannel(&workChannel_);
  else Radio_SetFrequencyAndMode(&workChannel_);
  Refresh();
}

void CRadioControlDlg::Save() {
  // The working channel may be a copy of a full channel, so its other settings are set to fixed
  // values here rather than carried into the new channel.
  workChannel_.inUse = 1;
  workChannel_.attenuator = 0;
  workChannel_.usage = 0;  // receive only
  workChannel_.selfAddress = 0;
  workChannel_.antenna = 0;
  workChannel_.power = 0;
  workChannel_.scanGroups = 1;
  workChannel_.use = 0;
  workChannel_.lpKey = 0;
  workChannel_.soundCountdown = 0;
  CAreYouSureDlg confirm(this);
  // Nothing is added unless the operator confirms and a frequency is set.
  if (confirm.DoModal() != fw::IDOK || workChannel_.rxFrequency == 0) return;
  // A null result means that the table had no room, which is reported with the frequency and mode
  // that were not stored.
  if (Db_AddChannel(&workChannel_) == nullptr)
    Display_ChannelTableFull(static_cast<int>(workChannel_.rxFrequency), workChannel_.rxMode);
}

void CRadioControlDlg::ToggleScan() {
  // Scanning is toggled through the event queue, not directly. If no event can be allocated, only
  // the display is refreshed.
  if (ApiEvent *ev = Api_AllocEvent(0)) {
    ev->type = API_EV_TOGGLE_SCAN;
    ev->addressCount = 0;
    ev->length = 0;
    Api_PostEvent(ev);  // the engine toggles scanning; a full queue prints its own error
  }
  ShowCurrentChannel(true);
  Refresh();
}

void CRadioControlDlg::OnVolumeMoved(int position) {
  const int type = Db_GetConfig()->radioType;
  int range = RadioPanel_VolumeRange(type, KenwoodModelId);
  // For a range of 0 the slider stays visible, but its moves send nothing.
  if (range == 0) return;
  // The slider is hidden for these types; a direct call still gets a scale of 100.
  if (range < 0) range = 100;
  // The reverse of the calculation in OnInitDialog: position 55 of 255 is level 200. A level equal
  // to the stored one is not sent again.
  const int level = range - position;
  if (level != Radio_LoadVolume()) Radio_SetVolume(level);
}
#endif
