// The desktop main window: the data text above the event text in a splitter,
// the status bar panes, and the user-interface port that feeds them. Prints
// of any thread only raise a flag; a timer of the GUI thread takes what is
// new from the console feed at most ten times a second and adds just that.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <QMainWindow>

#include <atomic>
#include <string>

#include "ui/ui_port.h"

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTimer;

constexpr int kMainWindowRefreshMs = 100;
constexpr int kStatusPaneCount = 8;  // five of the station, then CAP, NUM, SCRL
extern const char kMainWindowTitle[];

class MainWindow final : public QMainWindow {
 public:
  MainWindow();
  ~MainWindow() override;

  // Adds what the console feed holds now; the timer calls it when a print
  // raised the flag.
  void TakeNewText();
  // Status panes from the display's status texts (the 0x405 message).
  void RefreshStatus();
  void MarkTextChanged() { changed_.store(true); }

  QPlainTextEdit *EventView() const { return eventView_; }
  QPlainTextEdit *DataView() const { return dataView_; }
  QLabel *StatusPane(int i) const { return panes_[i]; }

 private:
  QSplitter *splitter_;
  QPlainTextEdit *dataView_;
  QPlainTextEdit *eventView_;
  QLabel *panes_[kStatusPaneCount];
  QTimer *refresh_;
  std::atomic<bool> changed_{false};
  bool titleReplaced_ = false;
};

// The port of the desktop window. Every member may be called from any
// thread: what touches a widget is queued to the GUI thread and never waited
// for, so no caller blocks on the window (a lock held by the caller included).
class QtPort final : public UiPort {
 public:
  explicit QtPort(MainWindow *window);
  ~QtPort() override;

  void TextChanged(UiText which, const char *added, bool atFront) override;
  void PostFrameMessage(int message, long wParam, long lParam) override;
  void WarningBox(const char *text) override;
  void PromptOwnAddress() override;
  void Beep(int frequencyHz, int durationMs) override;
  int ShellOpen(const char *path) override;

 private:
  MainWindow *window_;
};
#endif
