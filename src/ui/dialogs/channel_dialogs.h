// The channel table dialogs: Add, Modify (with its picker), Delete and Goto
// Channel, the active scan group, and the two channel listings. They change
// the table through the database's own channel calls; saving the image is
// the station core's business.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <functional>
#include <string>
#include <vector>

#include "core/db/db_image.h"
#include "ui/fw/dialog.h"

class QFont;

enum ChannelDialogId {
  IDD_ADD_CHANNEL = 147,
  IDD_DELETE_CHANNEL = 168,
  IDD_SELECT_CHANNEL_TO_MODIFY = 169,
  IDD_MODIFY_CHANNEL = 170,
  IDD_CHANNELS_INFORMATION = 179,
  IDD_GOTO_CHANNEL = 183,
  IDD_CURRENT_GROUP_SETUP = 221,
  IDD_EDIT_GROUP_LABEL = 222,
  // The group listing: the design of 179 under an id of its own, so that
  // the test driver and the gallery can tell the two classes apart.
  IDD_GROUP_CHANNELS = 0x10000 + 179,

  IDC_CH_RX_FREQUENCY = 1025,
  IDC_CH_TX_FREQUENCY = 1026,
  IDC_CH_RX_MODE = 1027,
  IDC_CH_TX_MODE = 1028,
  IDC_CH_USE = 1029,
  IDC_CH_PERMISSION = 1030,
  IDC_CH_OWN_ADDRESS = 1031,
  IDC_CH_POWER = 1032,
  IDC_CH_ANTENNA = 1033,
  IDC_CH_LP_KEY = 1159,
  IDC_CH_ATTENUATOR = 1201,
  IDC_CH_NO_SOUNDING = 1461,
  IDC_ADD_NO_REPORTING = 1475,
  IDC_ADD_NO_CALLING = 1476,
  IDC_MOD_NO_REPORTING = 1473,
  IDC_MOD_NO_CALLING = 1474,
  IDC_CH_ASSOCIATED = 1486,
  IDC_CHANNEL_PICKER = 1135,
  IDC_GROUP_FIRST = 1344,  // 1344..1359, one radio button per scan group
  IDC_EDIT_GROUP_TEXT = 1360,
  IDC_GROUP_LABEL_TEXT = 1361,
  IDC_CHANNEL_HEADING = 1420,
  IDC_CHANNEL_LIST = 1498,
};

// The check box of scan group g (0..15): groups 1..8 are 1370..1377,
// groups 9..16 are 1362..1369.
int ChannelDlg_GroupCheckId(int group);

// The mode codes the two mode boxes give. A data mode is kept only on a
// radio that has data modes; on any other radio a data mode in either box
// makes both USB. A text that is no mode name gives `fallback` (the stored
// mode when modifying).
void ChannelDlg_ModeCodes(const std::string &rxText, const std::string &txText, int radioType, int rxFallback,
                          int txFallback, int *rxMode, int *txMode);
bool ChannelDlg_RadioHasDataModes(int radioType);

// "%.2d  RX %9ldHz - TX %9ldHz": one line of a channel picker.
std::string ChannelDlg_PickerLine(const ChannelRecord &record);
// One line of the channels listing.
std::string ChannelDlg_ListLine(const ChannelRecord &record);
extern const char kChannelListHeading[];
// The channel a picker's text names (its leading decimal number), or -1
// when it starts with no digit.
int ChannelDlg_LeadingNumber(const std::string &text);
// Fills a combo box with the picker lines of the channels 1..100 in use.
void ChannelDlg_FillPicker(fw::Controls &c, int id);
// The channel a picker names, when it is in 1..100 and in use; otherwise -1
// after the console line "* CHANNEL NOT IN USE" (an empty text: -1 quietly).
int ChannelDlg_PickedChannel(const std::string &text);

// Names of the own and other addresses in use, sorted as the combo boxes
// show them.
std::vector<std::string> Dialogs_OwnNames();
// Slot of the own address with that name, -1 when none has it.
int Dialogs_OwnSlot(const std::string &name);
int Dialogs_OtherSlot(const std::string &name);
// A record's name field as text.
std::string Dialogs_Name(const char *field);
// "Courier" 8 points, or the system's fixed-pitch font where there is no
// Courier: the listings' columns must line up.
QFont Dialogs_FixedFont();

void ChannelDialogs_Register();

// A menu command that opens a dialog, for the frame's command router.
struct DialogCommand {
  int id;
  std::function<void()> run;
};
// The Channels menu. groupChanged runs after Select Active Group closes.
std::vector<DialogCommand> ChannelDialogs_Commands(QWidget *parent, std::function<void()> groupChanged);
// Opens a registered dialog modally and returns IDOK or IDCANCEL (0 when
// none has that id).
int Dialogs_Run(int resourceId, QWidget *parent);

// Add and Modify Channel share the layout and the record they build.
class CChannelEditDlg : public fw::Dialog {
 public:
  CChannelEditDlg(int resourceId, const char *caption, bool modify, QWidget *parent);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;

 protected:
  // The record the fields describe; `stored` gives what an unknown text
  // keeps (null: Add Channel's defaults).
  ChannelRecord BuildRecord(const ChannelRecord *stored) const;

  bool modify_;
  long m_rx = 0;
  long m_tx = 0;
  std::string m_rxMode = "USB";
  std::string m_txMode = "USB";
  std::string m_use = "BOTH";
  std::string m_permission = "TXRX";
  std::string m_own;
  int m_power = 100;
  int m_antenna = 0;
  int m_key = 0;
  int m_attenuator = 0;
  int m_groups[16] = {};
  int m_noSounding = 0;
  int m_noReporting = 0;
  int m_noCalling = 0;
  int m_associated = 0;
};

class CAddChannelDlg final : public CChannelEditDlg {
 public:
  explicit CAddChannelDlg(QWidget *parent = nullptr);
  void OnOK() override;
};

class CModifyChannelDlg final : public CChannelEditDlg {
 public:
  explicit CModifyChannelDlg(QWidget *parent = nullptr);
  void SetChannel(int number) { channel_ = number; }
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  int channel_ = 1;
};

// The three pickers: the combo box of channels in use.
class CChannelPickerDlg : public fw::Dialog {
 public:
  CChannelPickerDlg(int resourceId, const char *caption, int limit, QWidget *parent);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;

 protected:
  int limit_;
  std::string m_choice;
};

class CSelectChannelToModifyDlg final : public CChannelPickerDlg {
 public:
  explicit CSelectChannelToModifyDlg(QWidget *parent = nullptr);
  void OnOK() override;
};

class CDeleteChannelDlg final : public CChannelPickerDlg {
 public:
  explicit CDeleteChannelDlg(QWidget *parent = nullptr);
  void OnOK() override;
};

class CGotoChannelDlg final : public CChannelPickerDlg {
 public:
  explicit CGotoChannelDlg(QWidget *parent = nullptr);
  void OnOK() override;
  // Test seam: the pause between stopping the scan and tuning.
  static void SetPauseForTest(int ms);
};

// The label of one scan group (39 characters at most); the database image
// takes it, saving is the station core's business.
class CEditGroupLabelDlg final : public fw::Dialog {
 public:
  explicit CEditGroupLabelDlg(QWidget *parent = nullptr);
  void SetGroup(int group) { group_ = group; }
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnOK() override;

 private:
  int group_ = 0;
  std::string m_label;
};

class CCurrentGroupSetupDlg final : public fw::Dialog {
 public:
  explicit CCurrentGroupSetupDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void DoDataExchange(fw::DataExchange &dx) override;
  void OnCommand(int id) override;
  void OnOK() override;

 private:
  int m_group = 0;
};

// Channels Information: every channel in use, or (group listing) those of
// the current scan group. A double click on a line modifies that channel.
class CChannelsInformationDlg : public fw::Dialog {
 public:
  explicit CChannelsInformationDlg(QWidget *parent = nullptr, bool groupOnly = false);
  bool OnInitDialog() override;
  // What a double click on line `row` does (public for the tests).
  void OpenLine(int row);

 private:
  bool Qualifies(const ChannelRecord &r) const;
  bool groupOnly_;
};

class CGroupChannelsDlg final : public CChannelsInformationDlg {
 public:
  explicit CGroupChannelsDlg(QWidget *parent = nullptr) : CChannelsInformationDlg(parent, true) {}
};
#endif
