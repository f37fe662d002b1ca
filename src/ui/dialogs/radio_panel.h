// The radio control panel: the operator works the radio by hand through
// channel 0 (keypad entry in Hz, kHz or MHz, frequency steps, mode buttons,
// receiver audio level, muting, scan toggle, and storing the tuned frequency
// as a new channel). Tuning goes through the station's radio control.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <string>

#include "core/db/db_image.h"
#include "ui/fw/dialog.h"

class QSlider;

enum RadioPanelId {
  IDD_RADIO_CONTROL = 204,
  IDD_ARE_YOU_SURE = 205,
  IDC_KEY_1 = 1245,  // 1245..1253 are the keys 1..9
  IDC_KEY_0 = 1254,
  IDC_KEY_POINT = 1255,
  IDC_MODE_USB = 1256,
  IDC_MODE_LSB = 1257,
  IDC_MODE_FM = 1258,
  IDC_MODE_AM = 1259,
  IDC_ENTER_HZ = 1260,
  IDC_CLEAR = 1261,
  IDC_ENTER_MHZ = 1262,
  IDC_ENTER_KHZ = 1263,
  IDC_STEP_1HZ = 1265,
  IDC_STEP_10HZ = 1266,
  IDC_STEP_100HZ = 1267,
  IDC_STEP_1KHZ = 1268,
  IDC_STEP_UP = 1269,
  IDC_STEP_DOWN = 1270,
  IDC_STEP_FRAME = 1271,
  IDC_DELETE = 1272,
  IDC_SAVE = 1275,
  IDC_SCAN = 1276,
  IDC_MUTE = 1278,
  IDC_MODE_TEXT = 1279,
  IDC_FREQUENCY_TEXT = 1280,
  IDC_VOLUME = 1282,
  IDC_VOLUME_FRAME = 1283,
};

constexpr int kPanelLowestHz = 10000;
constexpr int kPanelHighestHz = 88000000;

// The volume slider's top value for a radio type: 0 leaves the slider alone
// and sends nothing, -1 hides it (with its frame).
int RadioPanel_VolumeRange(int radioType, int kenwoodModel);
// The five-character mode text of a channel mode, empty for others.
std::string RadioPanel_ModeText(int mode);
// Typed text times the unit, to the nearest Hz, held within the panel's limits.
int RadioPanel_EnteredHz(const std::string &text, int unitHz);

// Registers the panel and its confirmation by their ids.
void RadioPanelDialogs_Register();

class CRadioControlDlg final : public fw::Dialog {
 public:
  explicit CRadioControlDlg(QWidget *parent = nullptr);
  ~CRadioControlDlg() override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnChange(int id) override;
  // The main frame's status refresh while the panel is shown: follows the
  // current channel unless the operator is typing.
  void RefreshFromStation();
  // A move of the volume slider to position (0 is the top).
  void OnVolumeMoved(int position);

  QSlider *VolumeSlider() const { return slider_; }
  const ChannelRecord &WorkChannel() const { return workChannel_; }
  int FrequencyHz() const { return frequencyHz_; }
  int StepHz() const { return stepHz_; }
  bool Entering() const { return entering_; }

 private:
  void Refresh();
  void Key(char c);
  void Delete();
  void Enter(int unitHz);
  void Step(int sign);
  void Mode(int mode);
  void Save();
  void ToggleScan();
  // Shows the current channel's frequency; its mode only for the four
  // plain modes when onlyPlainModes.
  void ShowCurrentChannel(bool onlyPlainModes);
  void Tune();

  QSlider *slider_ = nullptr;
  std::string modeText_;
  std::string entryText_;
  bool entering_ = false;
  ChannelRecord workChannel_{};
  int frequencyHz_ = 0;
  int stepHz_ = 1000;
};

class CAreYouSureDlg final : public fw::Dialog {
 public:
  explicit CAreYouSureDlg(QWidget *parent = nullptr);
};

// The frame's panel while it is shown (null otherwise).
CRadioControlDlg *RadioPanel_Shown();
// Opens the panel modally (the Tools/Radio Control command).
void RadioPanel_Run(QWidget *parent);
#endif
