#include "ui/frame/main_frame_window.h"

#ifdef KESTREL_HAVE_QT
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QFileInfo>
#include <QEventLoop>
#include <QKeySequence>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QProgressBar>
#include <QProgressDialog>
#include <QStatusBar>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QShortcut>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include <vector>

#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "audio/sound_card.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/listings.h"
#include "core/display/log.h"
#include "datalink/gps.h"
#include "platform/folders.h"
#include "radio/radio.h"
#include "radio/serial_ports.h"
#include "station/alarms.h"
#include "station/mmi/command_file.h"
#include "station/resources.h"
#include "station/voice_id.h"
#include "ui/app/app_dialogs.h"
#include "ui/dialogs/address_dialogs.h"
#include "ui/dialogs/aqc_dialogs.h"
#include "ui/dialogs/channel_dialogs.h"
#include "ui/dialogs/config_sheet.h"
#include "ui/dialogs/info_dialogs.h"
#include "ui/dialogs/interface_dialogs.h"
#include "ui/dialogs/ambush_dialogs.h"
#include "ui/dialogs/options_dialogs.h"
#include "ui/dialogs/position_dialog.h"
#include "ui/dialogs/radio_panel.h"
#include "ui/dialogs/recorder_dialog.h"
#include "ui/dialogs/call_dialogs.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/transfer_dialogs.h"
#include "ui/frame/command_table.h"
#include "ui/frame/data_bar.h"
#include "ui/frame/tune_bar.h"
#include "ui/frame/frame_resources.h"

const char kMainWindowTitle[] = "Kestrel - MIL-STD 188-141B & MIL-STD 188-110B Controller";
CMainFrame *g_pMainFrame = nullptr;

namespace {
void PostScanEvent(int type) {
  ApiEvent *ev = Api_AllocEvent(0);
  if (ev == nullptr) return;
  ev->type = type;
  ev->addressCount = 0;
  ev->length = 0;
  Api_PostEvent(ev);  // a full queue drops it with its own error line
}

bool CreatePortControl(int) { return true; }
int (*g_runCommandFile)(const char *) = CommandFile_Run;
bool (*g_printDialog)(QPrinter *) = nullptr;
bool (*g_createPortControl)(int) = CreatePortControl;

const char *const kPortControlFailures[5] = {
    "Cannot Create Radio Control Object", "Cannot Create PTT Object", "Cannot Create GPS Serial Object",
    "Cannot Create ATU Serial Object", "Cannot Create Radio Emulation Control Object"};

void PrintOption(const char *what) {
  Display_Print("[%s][%s][%s]\n", Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()), what);
}
}  // namespace

void CMainFrame::SetPortControlCreateForTest(bool (*create)(int)) {
  g_createPortControl = create != nullptr ? create : CreatePortControl;
}

CMainFrame::CMainFrame() {
  App_RegisterDialogs();
  setWindowTitle(kMainWindowTitle);
  Db_Open();
  g_pMainFrame = this;
}

CMainFrame::~CMainFrame() {
  if (g_pMainFrame == this) g_pMainFrame = nullptr;
}

bool CMainFrame::OnCreate() {
  fw::CommandRouter &c = Commands();
  // 2. The tuning bar, fixed at the top.
  fw::DialogBar *tuneBar = AddDialogBar(IDD_TUNE_BAR, kTuneBar, kTuneBarCount, kTuneBarWidth, kTuneBarHeight, true);
  // The bar's controls sit on light grey; the drawing area is its own.
  QPalette grey = tuneBar->palette();
  grey.setColor(QPalette::Window, QColor(200, 200, 200));
  tuneBar->setPalette(grey);
  tuneBar->setAutoFillBackground(true);
  if (auto *modem = qobject_cast<QLabel *>(tuneBar->Ctl().Get(IDC_MODEM_TEXT)))
    modem->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  tuneDisplay_ = new TuneDisplay(tuneBar, [tuneBar] { return tuneBar->Ctl().Check(IDC_SYNC) == 1; });
  tuneDisplay_->move(kTuneDisplayX, kTuneDisplayY);
  // 3. The status bar with its eight panes, and the progress of a data
  // transfer beside them while one runs.
  SetPanes(kStatusPanes, kStatusPaneCount);
  transferBar_ = new QProgressBar(this);
  transferBar_->setRange(0, 100);
  transferBar_->setMinimumWidth(260);
  transferBar_->setVisible(false);
  statusBar()->addWidget(transferBar_, 1);
  // 4. The command and data bar, fixed at the bottom.
  dataBar_ = std::make_unique<CDataDialogBar>(
      AddDialogBar(IDD_DATA_BAR, kDataBar, kDataBarCount, kDataBarWidth, kDataBarHeight, false));
  dataBar_->ResetModeButtons();
  // 5. The toolbar.
  std::vector<int> toolIds;
  std::vector<const char *> toolTexts;
  for (int i = 0; i < kToolButtonRowCount; ++i) {
    toolIds.push_back(kToolButtonRows[i].id);
    toolTexts.push_back(kToolButtonRows[i].text);
  }
  QToolBar *tools = AddToolBar(ID_TOOL_BAR, toolIds.data(), toolTexts.data(), kToolButtonRowCount);
  tools->setIconSize(QSize(30, 30));
  // A command may sit on the bar twice over; each button gets its own tip.
  const QList<QAction *> buttons = tools->actions();
  const QByteArray locale = QLocale().name().toLatin1();
  for (int i = 0, b = 0; i < kToolButtonRowCount && b < buttons.size(); ++i, ++b)
    if (kToolButtonRows[i].id != 0)
      buttons[b]->setToolTip(QString::fromLatin1(Command_ToolTip(kToolButtonRows[i], locale.constData())));
  // 6. The five serial-port controls; a failure is shown and start-up goes on.
  for (int i = 0; i < 5; ++i)
    if (!g_createPortControl(i)) fw::MessageBox(kPortControlFailures[i], std::string(), fw::BOX_WARNING);
  // 7. Tuning bar: the tone display and the label of the scan group.
  Bar(IDD_TUNE_BAR)->Ctl().SetCheck(IDC_TONES, 1);
  ShowScanGroupLabel();
  // 8. The program folder; the heard-station file goes with the station's
  // other files in the working folder (the program's may not be writable).
  m_programDir = Platform_ProgramFolder();
  PosRep_SetKmlPath(Platform_WorkingFolder().c_str(), "stations.kml");

  // The client area: the data view above the event view.
  QSplitter *splitter = MakeRowSplitter();
  dataView_ = new DataView(splitter, &c);
  eventView_ = new CALEView(splitter, &doc_, &c);
  splitter->addWidget(dataView_);
  splitter->addWidget(eventView_);
  dataView_->resize(100, 100);
  eventView_->resize(100, 100);

  BindCommands();
  BuildMenus(this, &c);

  OnMessage(WM_REFRESH_STATUS, [this](long, long) { OnRefreshStatus(); });
  OnMessage(WM_REFRESH_TUNE_BAR, [this](long, long) {
    // Cleared first: a request made while this one is handled is kept.
    tunePending_.store(false);
    OnRefreshTuneBar(tuneArgument_.load());
  });
  OnMessage(WM_SHOW_RECORDER_TEXT, [this](long, long) { OnShowRecorderText(); });
  OnMessage(WM_SHOW_MODEM_TEXT, [this](long, long) { OnShowModemText(); });
  OnMessage(WM_SHOW_ALE_MODE, [this](long, long) { OnShowAleMode(); });
  OnMessage(WM_SHOW_TRANSFER, [this](long, long) { OnShowTransfer(); });

  refresh_ = new QTimer(this);
  refresh_->setInterval(kEventRefreshMs);
  QObject::connect(refresh_, &QTimer::timeout, this, [this] {
    if (changed_.exchange(false)) TakeNewText();
    UpdateCommandUi();
    dataBar_->OnUpdateCmdUI();
  });
  refresh_->start();
  resize(980, 700);
  return true;
}

void CMainFrame::Bind(int id, std::function<void()> run) {
  const CommandRow *row = Command_Find(id);
  if (row == nullptr) {
    Commands().On(id, std::move(run));
    return;
  }
  const bool held = row->held;
  const CommandRule rule = row->rule;
  const CommandCheck check = row->check;
  // The held check is made when the command runs: a released station shows
  // Start Scan enabled, but choosing it does nothing.
  auto guarded = [held, run = std::move(run)] {
    if (held && Db_GetConfig()->resourcesHeld != 1) return;
    run();
  };
  std::function<int()> checked;
  if (check != CHECK_NONE) checked = [check] { return Command_IsChecked(check, Command_ReadStation()); };
  Commands().On(id, std::move(guarded), [rule] { return Command_IsEnabled(rule, Command_ReadStation()); },
                std::move(checked));
}

void CMainFrame::BindCommands() {
  Bind(IDC_RESOURCES, [this] { OnResources(); });
  Bind(IDC_MAN_SOUND, [this] { OnManualSound(); });
  Bind(ID_POPUP_MANUAL_SOUND, [this] { OnManualSound(); });
  Bind(ID_POPUP_RAPID_CALL, [] { Ale_RapidCall(); });
  Bind(ID_EDIT_COPY, [this] {
    // The event view copies for itself when it is the active one.
    if (eventView_->hasFocus()) eventView_->CopySelection();
    else OnEditCopy();
  });
  Bind(ID_EDIT_UNDO, [] {});
  Bind(ID_HELP_HELP, [this] { OnHelp(); });
  Bind(ID_HELP, [this] { OnHelp(); });
  Bind(ID_APP_ABOUT, [this] { OnAbout(); });
  Bind(ID_APP_EXIT, [this] { close(); });
  Bind(ID_CLEAR_SCREEN, [] { Display_FlushAllLogs(); });
  // The document never counts as modified: a new one keeps the texts.
  Bind(ID_FILE_NEW, [] {});
  Bind(ID_FILE_OPEN, [this] { OnFileOpen(); });
  Bind(ID_FILE_SAVE, [this] { OnFileSave(); });
  Bind(ID_NEXT_PANE, [this] { NextPane(); });
  Bind(ID_PREV_PANE, [this] { NextPane(); });  // two panes: either way is the other one

  Bind(ID_VOICE_ID, [] { VoiceId_PlayNow(); });
  Bind(ID_RESET_MODEM, [] { Ale_ResetModem(); });
  Bind(ID_RADIO_CONTROL, [this] { RadioPanel_Run(this); });
  Bind(ID_AMBUSH, [this] { CAmbushDlg(this).DoModal(); });
  Bind(ID_RECORDER, [this] { CRecorderParametersDlg(this).DoModal(); });
  Bind(ID_GOOGLE_EARTH, [] { Db_SetGoogleEarthEnabled(Db_IsGoogleEarthEnabled() ? 0 : 1); });
  Bind(ID_START_SCAN, [] {
    Db_SetForceModeUpdate();
    Radio_ScanStart();
    PostScanEvent(API_EV_START_SCAN);
  });
  Bind(ID_STOP_SCAN, [] {
    PostScanEvent(API_EV_STOP_SCAN);
    Radio_ScanStop();
  });
  Bind(ID_STEP_FORWARD, [] {
    Db_SetForceModeUpdate();
    Radio_StepForward();
    Display_ShowState(LinkSm_GetState());
  });
  Bind(ID_TOOL_STEP_BACK, [] {
    Db_SetForceModeUpdate();
    Radio_StepBackward();
    Display_ShowState(LinkSm_GetState());
  });
  Bind(ID_KILL, [] { Ale_Kill(); });
  Bind(ID_TOOL_MUTING, [] { Radio_ToggleMuting(); });
  Bind(ID_TOOL_PTT, [] { Radio_TogglePtt(); });
  // Select Active Group: the tuning bar then shows the label of the group.
  for (const DialogCommand &d : ChannelDialogs_Commands(this, [this] { ShowScanGroupLabel(); })) Bind(d.id, d.run);
  for (const DialogCommand &d : AddressDialogs_Commands(this)) Bind(d.id, d.run);
  ConfigDialogs_BindCommands([this](int id, std::function<void()> run) { Bind(id, std::move(run)); }, this);
  for (const DialogCommand &d : CallDialogs_Commands(this)) Bind(d.id, d.run);
  for (const DialogCommand &d : MessageDialogs_Commands(this)) Bind(d.id, d.run);
  for (const DialogCommand &d : AqcDialogs_Commands(this)) Bind(d.id, d.run);
  Bind(ID_LOAD_QRG, [this] { OnLoadQrg(); });
  Bind(ID_FILE_PRINT, [this] { OnFilePrint(); });
  Bind(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
  Bind(IDC_SEND_DATA, [this] { dataBar_->OnSendData(); });
  Bind(IDC_RESET_MODEM, [this] { dataBar_->OnResetModem(); });
  Bind(IDC_SEND_REPORT, [this] { dataBar_->OnSendReport(); });
  Bind(ID_DUMP_QRG, [this] { OnDumpQrg(); });

  for (int i = 0; i < kAcceleratorRowCount; ++i) {
    auto *shortcut = new QShortcut(QKeySequence(QString::fromLatin1(kAcceleratorRows[i].key)), this);
    const int command = kAcceleratorRows[i].id;
    QObject::connect(shortcut, &QShortcut::activated, this, [this, command] { Commands().Run(command); });
  }
}

void CMainFrame::NextPane() {
  if (eventView_->hasFocus()) dataView_->setFocus();
  else eventView_->setFocus();
}

void CMainFrame::OnLoadQrg() {
  std::string path = "*.qrg";
  if (!fw::FileDialog(true, "Open", "Frequency Files (*.qrg)", &path)) return;
  RunCommandFileWithProgress(path);
}

void CMainFrame::SetPrintDialogForTest(bool (*dialog)(QPrinter *)) { g_printDialog = dialog; }

void CMainFrame::OnFilePrint() {
  if (!printer_) printer_ = std::make_unique<QPrinter>();
  bool print = false;
  if (g_printDialog != nullptr) {
    print = g_printDialog(printer_.get());
  } else {
    QPrintDialog dialog(printer_.get(), this);
    print = dialog.exec() == QDialog::Accepted;
  }
  if (print && !PrintEventText(printer_.get()))
    fw::MessageBox("Failed to print the event text.", std::string(), fw::BOX_WARNING);
}

void CMainFrame::OnFilePrintSetup() {
  if (!printer_) printer_ = std::make_unique<QPrinter>();
  QPageSetupDialog dialog(printer_.get(), this);
  dialog.exec();
}

bool CMainFrame::PrintEventText(QPrinter *printer) {
  if (printer == nullptr || !printer->isValid()) return false;
  QTextDocument text;
  text.setDefaultFont(eventView_->font());
  text.setPlainText(eventView_->toPlainText());
  text.print(printer);
  return printer->printerState() != QPrinter::Error;
}

void CMainFrame::SetCommandFileRunnerForTest(int (*run)(const char *path)) {
  g_runCommandFile = run != nullptr ? run : CommandFile_Run;
}

void CMainFrame::RunCommandFileWithProgress(const std::string &path) {
  // With the engine running every line waits for the worker, so a long file
  // takes a while: it runs on a thread of its own while the window goes on
  // drawing, and the progress box keeps other commands out until it is done.
  struct Progress {
    std::atomic<long> done{0}, total{0};
    std::atomic<bool> finished{false};
  } progress;
  QProgressDialog box(QString::fromLocal8Bit(("Loading " + path).c_str()), QString(), 0, 1000, this);
  box.setWindowTitle("Load QRG File");
  box.setWindowModality(Qt::WindowModal);
  box.setMinimumDuration(300);
  box.setAutoReset(false);
  box.setAutoClose(false);
  std::thread runner([&progress, path] {
    CommandFileProgressScope scope(
        [](long done, long total, void *context) {
          auto *p = static_cast<Progress *>(context);
          p->total.store(total);
          p->done.store(done);
        },
        &progress);
    g_runCommandFile(path.c_str());
    progress.finished.store(true);
  });
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    const long total = progress.total.load();
    if (total > 0) box.setValue(static_cast<int>(std::min(1000L, progress.done.load() * 1000 / total)));
    if (progress.finished.load()) loop.quit();
  });
  poll.start();
  loop.exec();
  runner.join();
  // What the file printed shows now, not at the next refresh.
  TakeNewText();
}

void CMainFrame::OnDumpQrg() {
  std::string path = "*.qrg";
  if (!fw::FileDialog(false, "Save As", "Frequency Files (*.qrg)", &path)) return;
  if (QrgDump_Write(path.c_str()) != 1) fw::MessageBox("Failed to write the QRG file.", std::string(), fw::BOX_WARNING);
}

void CMainFrame::MarkTextChanged(bool emptied) {
  if (emptied) emptied_.store(true);
  changed_.store(true);
}

void CMainFrame::TakeNewText() {
  std::vector<DisplayPiece> pieces;
  Display_TakeConsoleFeed(&pieces);
  if (emptied_.exchange(false)) {
    // The texts were flushed to the logs: show what they hold now.
    eventView_->SetAll(Display_GetEventText());
    dataView_->SetAll(Display_GetDataText());
    return;
  }
  if (pieces.empty()) return;
  // One insertion per place: later front pieces go above earlier ones.
  std::string front, eventEnd, data;
  for (const DisplayPiece &p : pieces) {
    switch (p.pane) {
      case DISPLAY_EVENT_FRONT: front.insert(0, p.text); break;
      case DISPLAY_EVENT_END: eventEnd += p.text; break;
      case DISPLAY_DATA: data += p.text; break;
    }
  }
  eventView_->AddFront(front);
  eventView_->AddEnd(eventEnd);
  dataView_->AddEnd(data);
}

// The tuning bar names the active scan group by its label.
void CMainFrame::ShowScanGroupLabel() {
  const ConfigRecord *cfg = Db_GetConfig();
  const int g = cfg->currentScanGroup;
  if (g < 0 || g >= kDbScanGroupCount) return;
  Bar(IDD_TUNE_BAR)->Ctl().SetText(IDC_GROUP_LABEL,
                                   std::string(cfg->groupLabels[g], strnlen(cfg->groupLabels[g], kDbGroupLabelSize)));
}

void CMainFrame::OnRefreshStatus() {
  if (CRadioControlDlg *panel = RadioPanel_Shown()) panel->RefreshFromStation();
  const std::string channel = Display_GetStatusChannelText();
  const std::string state = Display_GetStatusStateText();
  const std::string txrx = Display_GetStatusTxRxText();
  if (isMinimized()) {
    // A minimized window shows the status in its title, without "FRQ "/"CHN ".
    const std::string shortChannel = channel.size() > 4 ? channel.substr(4) : std::string();
    setWindowTitle(QString::fromLatin1((shortChannel + " " + state + " " + txrx).c_str()));
    m_titleReplaced = true;
    return;
  }
  const bool fix = Db_GetConfig()->gpsPortEnabled == 1 && g_gpsReceiver.HasFix() == 1;
  SetPaneText(0, std::string(Display_TimeStamp()) + (fix ? "+" : " "));
  SetPaneText(1, channel);
  SetPaneText(2, state);
  SetPaneText(3, txrx);
  if (m_titleReplaced) {
    setWindowTitle(kMainWindowTitle);
    m_titleReplaced = false;
  }
}

void CMainFrame::OnRefreshTuneBar(long wParam) {
  ++tuneRefreshes_;
  if (tuneDisplay_) tuneDisplay_->Refresh(static_cast<int>(wParam));
}

void CMainFrame::PostTuneRefresh(long wParam) {
  // Posted after every audio block: the drawing reads the newest levels
  // when it runs, so a request that finds one waiting adds nothing.
  tuneArgument_.store(wParam);
  if (!tunePending_.exchange(true)) PostMessage(WM_REFRESH_TUNE_BAR, wParam, 0);
}

void CMainFrame::OnShowRecorderText() {
  Bar(IDD_TUNE_BAR)->Ctl().SetText(IDC_RECORDER_TEXT, Status_GetRecorderText());
}

void CMainFrame::OnShowModemText() { Bar(IDD_TUNE_BAR)->Ctl().SetText(IDC_MODEM_TEXT, Status_GetModemText()); }

void CMainFrame::OnShowTransfer() {
  if (!transferBar_) return;
  std::string text;
  const int percent = Status_GetTransferProgress(&text);
  if (percent < 0) {
    transferBar_->setVisible(false);
    return;
  }
  // The bar draws its format, where %p, %v and %m stand for its numbers: a
  // file name holding one keeps it as it is written.
  QString format = QString::fromLatin1(text.c_str());
  for (const char *code : {"%p", "%v", "%m"})
    format.replace(QLatin1String(code), QString(QLatin1String(code)).insert(1, QChar(0x200B)));
  transferBar_->setFormat(format);
  transferBar_->setToolTip(QString::fromLatin1(text.c_str()));
  transferBar_->setValue(percent);
  transferBar_->setVisible(true);
}

void CMainFrame::OnShowAleMode() { Bar(IDD_TUNE_BAR)->Ctl().SetText(IDC_ALE_MODE_TEXT, Status_GetAleModeText()); }

void CMainFrame::OnResources() { Resources_Toggle(kResourcesWindowTexts); }

void CMainFrame::OnManualSound() {
  const int state = LinkSm_GetState();
  if (state == 31 || state == 32 || state == 33) {
    PrintOption("ERROR: CAN NOT START MANUAL SOUNDING WHILE SOUNDING");
    return;
  }
  // "No Sound" leaves the sounding nothing to send: the button says so
  // instead of doing nothing.
  const int kind = Db_GetConfig()->soundingMode;
  if (kind < 1 || kind > 3) {
    PrintOption("ERROR: NO SOUNDING KIND CHOSEN: TWS, TIS OR REPORT (NOW NO SOUND)");
    return;
  }
  Ale_ManualSounding();
}

void CMainFrame::OnEditCopy() {
  for (fw::TextView *view : {static_cast<fw::TextView *>(eventView_), static_cast<fw::TextView *>(dataView_)})
    if (!view->SelectedText().empty()) view->CopySelection();
}

// The user guide: the station folder's own copy first (as the design has
// it), then the one made with the program: doc/ beside it in the build tree,
// share/kestrel/doc of an installation.
std::string CMainFrame_UserGuidePath() {
  const std::string program = Platform_ProgramFolder();
  for (const std::string &path : {Platform_JoinPath(Platform_WorkingFolder(), kUserGuideName),
                                  program + "/doc/" + kUserGuideName,
                                  program + "/../share/kestrel/doc/" + kUserGuideName})
    if (Platform_FileExists(path.c_str())) return path;
  return std::string();
}

void CMainFrame::OnHelp() {
  const std::string guide = CMainFrame_UserGuidePath();
  if (guide.empty()) {
    fw::MessageBox(std::string("No user guide was found: it is made with the program as doc/") + kUserGuideName +
                       " beside it, and installed in share/kestrel/doc.",
                   std::string(), fw::BOX_WARNING);
    return;
  }
  // Without a program to show it the operator is told where it is.
  if (Notify_ShellOpen(guide.c_str()) != 0)
    fw::MessageBox("No program to show the user guide was found. It is " + guide, std::string(), fw::BOX_INFORMATION);
}

void CMainFrame::OnAbout() {
  CAboutDlg about(this);
  about.DoModal();
}

void CMainFrame::OnFileOpen() {
  std::string path;
  if (!fw::FileDialog(true, "Open", "All Files (*.*)", &path)) return;
  if (doc_.LoadEventText(path.c_str()) != 0) fw::MessageBox("Failed to open document.", std::string(), fw::BOX_WARNING);
}

void CMainFrame::OnFileSave() {
  std::string path;
  if (!fw::FileDialog(false, "Save As", "All Files (*.*)", &path)) return;
  if (doc_.StoreEventText(path.c_str()) != 0) fw::MessageBox("Failed to save document.", std::string(), fw::BOX_WARNING);
}

void CMainFrame::EnableDataBar(int flag) {
  if (dataBar_) dataBar_->Enable(flag);
}

// ---- The port ----

QtPort::QtPort(CMainFrame *frame) : frame_(frame) { Display_EnableConsoleFeed(1); }

QtPort::~QtPort() {
  // Prints after this (the closing document's logs) go to the dropping port.
  if (Notify_GetPort() == this) Notify_SetPort(nullptr);
  Display_EnableConsoleFeed(0);
}

void QtPort::TextChanged(NotifyText, const char *added, bool) {
  // Only flags: a print may come from the audio thread with the texts
  // locked. An empty addition says the texts were emptied.
  frame_->MarkTextChanged(added != nullptr && added[0] == '\0');
}

void QtPort::StatusChanged(StatusPane pane, int meter) {
  static constexpr int kMessage[] = {WM_REFRESH_STATUS, WM_REFRESH_TUNE_BAR, WM_SHOW_RECORDER_TEXT,
                                     WM_SHOW_MODEM_TEXT, WM_SHOW_ALE_MODE, WM_SHOW_TRANSFER};
  if (static_cast<unsigned>(pane) >= sizeof kMessage / sizeof kMessage[0]) return;
  if (pane == STATUS_PANE_TUNE_BAR) {
    frame_->PostTuneRefresh(meter);
    return;
  }
  frame_->PostMessage(kMessage[pane], 0, 0);
}

void QtPort::EnableDataBar(bool on) {
  // The link scripts call it on the engine thread with the link lock held.
  fw::Post([on] { if (g_pMainFrame) g_pMainFrame->EnableDataBar(on ? 1 : 0); });
}

void QtPort::WarningBox(const char *text) {
  const std::string message = text != nullptr ? text : "";
  {
    std::lock_guard<std::mutex> hold(heldLock_);
    if (holding_) {
      held_ += (held_.empty() ? "" : "\n") + message;
      return;
    }
  }
  // Always handed over, also from the GUI thread: the caller may hold the
  // link lock, and the station keeps running while the box is open.
  fw::MessageBoxLater(message, std::string(), fw::BOX_WARNING);
}

void QtPort::HoldWarnings() {
  std::lock_guard<std::mutex> hold(heldLock_);
  holding_ = true;
}

void QtPort::ShowHeldWarnings() {
  std::string all;
  {
    std::lock_guard<std::mutex> hold(heldLock_);
    holding_ = false;
    all.swap(held_);
  }
  if (!all.empty()) fw::MessageBoxLater(all, std::string(), fw::BOX_WARNING);
}

void QtPort::PromptOwnAddress() {
  if (fw::IsGuiThread()) {
    COwnAddressDlg prompt;
    prompt.DoModal();
    return;
  }
  fw::Post([] {
    COwnAddressDlg prompt;
    prompt.DoModal();
  });
}

// The alarms sound on threads of their own: tones on the alarm device, or Beep below.
void QtPort::IncomingCallAlarm() { Alarm_IncomingCall(); }
void QtPort::IncomingAmdAlarm() { Alarm_IncomingAmd(); }

void QtPort::Beep(int, int) {
  fw::Post([] { QApplication::beep(); });
}

namespace {
std::atomic<int (*)(const char *)> g_shellOpenForTest{nullptr};
}  // namespace

void QtPort_SetShellOpenForTest(int (*open)(const char *path)) { g_shellOpenForTest.store(open); }

int QtPort::ShellOpen(const char *path) {
  if (int (*open)(const char *) = g_shellOpenForTest.load()) return open(path);
  // A bare name is a file of the working folder.
  const QString file = QFileInfo(QString::fromLocal8Bit(path)).absoluteFilePath();
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file)) ? 0 : -1;
}
#endif
