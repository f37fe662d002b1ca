// The station's main window: the tuning bar, status bar, command and data
// bar, toolbar and the two views in a splitter; the GUI thread's end of the
// private messages from the engine threads; RESOURCES, MAN SOUND, copy and
// help.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/notify.h"
#include "ui/docview/ale_views.h"
#include "ui/fw/frame.h"

class CDataDialogBar;
class TuneDisplay;
class QPrinter;
class QProgressBar;
class QTimer;

constexpr int kEventRefreshMs = 100;  // the views take new text ten times a second
constexpr int kStatusPaneCount = 8;   // five of the station, then CAP, NUM, SCRL
extern const char kMainWindowTitle[];

// Bars and controls the frame reaches by id.
enum FrameControlId {
  IDR_MAINFRAME = 128,
  IDD_TUNE_BAR = 190,
  IDD_DATA_BAR = 241,
  ID_TUNE_BAR = 59393,
  ID_TOOL_BAR = 59392,
  IDC_RECORDER_TEXT = 1215,
  IDC_MODEM_TEXT = 1318,
  IDC_ALE_MODE_TEXT = 1435,
  IDC_GROUP_LABEL = 1378,
  IDC_TONES = 1285,
  IDC_SYNC = 1286,
  IDC_RESOURCES = 1523,
  IDC_MAN_SOUND = 1526,
  IDC_SEND_DATA = 1478,
  IDC_RESET_MODEM = 1485,
  IDC_SEND_REPORT = 1492,
  ID_FILE_NEW = 57600,
  ID_FILE_OPEN = 57601,
  ID_FILE_SAVE = 57603,
  ID_APP_ABOUT = 57664,
  ID_APP_EXIT = 57665,
  ID_HELP_HELP = 57667,
  ID_HELP = 57670,
};

// The private messages posted to the main window (QtPort::StatusChanged).
enum FrameUserMessage {
  WM_REFRESH_STATUS = 0x405,
  WM_REFRESH_TUNE_BAR = 0x406,
  WM_SHOW_RECORDER_TEXT = 0x407,
  WM_SHOW_MODEM_TEXT = 0x408,
  WM_SHOW_ALE_MODE = 0x409,
  WM_SHOW_TRANSFER = 0x40A,
};

class CMainFrame final : public fw::FrameWindow {
 public:
  // Builds the members and opens the station database.
  CMainFrame();
  ~CMainFrame() override;

  // Builds bars, status bar, toolbar, port controls and views; false when a
  // bar cannot be made.
  bool OnCreate();

  // Message handlers (GUI thread).
  void OnRefreshStatus();
  void ShowScanGroupLabel();
  void OnRefreshTuneBar(long wParam);
  // The audio thread's redraw request: at most one waits for the GUI thread.
  void PostTuneRefresh(long wParam);
  int TuneRefreshCount() const { return tuneRefreshes_; }
  void OnShowRecorderText();
  void OnShowModemText();
  void OnShowAleMode();
  // The data transfer under way as a progress bar in the status bar, hidden
  // while there is none.
  void OnShowTransfer();
  QProgressBar *TransferBar() const { return transferBar_; }

  void OnResources();
  void OnManualSound();
  void OnEditCopy();
  void OnHelp();
  void OnAbout();
  // Ctrl+O and Ctrl+S: the event text from or to a file the operator picks.
  void OnFileOpen();
  void OnFileSave();
  void EnableDataBar(int flag);
  // QRG Files: a command file run through the interpreter, or the database
  // written as one.
  void OnLoadQrg();
  // Runs a command file off the GUI thread with a progress box; returns
  // when it is through.
  void RunCommandFileWithProgress(const std::string &path);
  static void SetCommandFileRunnerForTest(int (*run)(const char *path));
  // File/Print (Ctrl+P) prints the event text; Print Setup chooses the
  // printer and page for it.
  void OnFilePrint();
  void OnFilePrintSetup();
  // Prints the event text as the event view shows it; false on a failure.
  bool PrintEventText(QPrinter *printer);
  // Test seam: replaces the print dialog (true: print on the printer given).
  static void SetPrintDialogForTest(bool (*dialog)(QPrinter *printer));
  void OnDumpQrg();
  void NextPane();

  // Adds what the console printed since the last look (the refresh timer
  // calls it when a print raised the flag).
  void TakeNewText();
  void MarkTextChanged(bool emptied);

  CALEDoc *Document() { return &doc_; }
  CDataDialogBar *DataBar() const { return dataBar_.get(); }
  TuneDisplay *GetTuneDisplay() const { return tuneDisplay_; }
  CALEView *EventView() const { return eventView_; }
  DataView *GetDataView() const { return dataView_; }
  const std::string &ProgramDir() const { return m_programDir; }

  // Test seam: decides whether creating port control n (0..4) succeeds.
  static void SetPortControlCreateForTest(bool (*create)(int index));

 private:
  // Routes id to run under the command table's held check and rules.
  void Bind(int id, std::function<void()> run);
  void BindCommands();

  bool m_titleReplaced = false;
  std::string m_programDir;
  CALEDoc doc_;
  CALEView *eventView_ = nullptr;
  DataView *dataView_ = nullptr;
  std::unique_ptr<CDataDialogBar> dataBar_;
  TuneDisplay *tuneDisplay_ = nullptr;
  QProgressBar *transferBar_ = nullptr;
  std::unique_ptr<QPrinter> printer_;
  std::atomic<bool> tunePending_{false};
  std::atomic<long> tuneArgument_{1};
  int tuneRefreshes_ = 0;
  QTimer *refresh_ = nullptr;
  std::atomic<bool> changed_{false};
  std::atomic<bool> emptied_{false};
};

extern CMainFrame *g_pMainFrame;

// The user-interface port of the desktop window. Every member may be called
// from any thread; what touches a window is handed to the GUI thread and
// never waited for.
// The user guide Help opens (made from the README and docs/ at build time)
// and where it is found; empty when nowhere.
constexpr const char *kUserGuideName = "aleuserguide.htm";
std::string CMainFrame_UserGuidePath();
// Tests: what the desktop's shell open does (null: the desktop's own).
void QtPort_SetShellOpenForTest(int (*open)(const char *path));

class QtPort final : public NotifyPort {
 public:
  explicit QtPort(CMainFrame *frame);
  ~QtPort() override;

  void TextChanged(NotifyText which, const char *added, bool atFront) override;
  void StatusChanged(StatusPane pane, int meter) override;
  void WarningBox(const char *text) override;
  void PromptOwnAddress() override;
  void Beep(int frequencyHz, int durationMs) override;
  int ShellOpen(const char *path) override;
  void EnableDataBar(bool on) override;
  void IncomingCallAlarm() override;
  void IncomingAmdAlarm() override;

  // During the start-up the warnings (a sound card or port that did not
  // open) are kept, so that none lands on top of the first-run prompt;
  // ShowHeldWarnings then shows them all in one box.
  void HoldWarnings();
  void ShowHeldWarnings();

 private:
  CMainFrame *frame_;
  std::mutex heldLock_;
  bool holding_ = false;
  std::string held_;
};
#endif
