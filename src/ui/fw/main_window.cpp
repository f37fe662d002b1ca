#include "ui/fw/main_window.h"

#ifdef KESTREL_HAVE_QT
#include <QApplication>
#include <QDesktopServices>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <vector>

#include "core/display/display.h"

const char kMainWindowTitle[] = "MIL-STD 188-141B & MIL-STD 188-110B Controller";

namespace {
QPlainTextEdit *MakeView(QWidget *parent) {
  auto *view = new QPlainTextEdit(parent);
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont font("Courier");
  font.setStyleHint(QFont::TypeWriter);
  font.setBold(true);
  view->setFont(font);
  return view;
}

// The texts end their lines in "\r\n" or "\n"; the views want "\n" only.
QString ViewText(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out.push_back(c);
  return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

// New event text goes in front, everything else at the end.
void InsertAt(QPlainTextEdit *view, const std::string &text, bool atFront) {
  if (text.empty()) return;
  QTextCursor cursor(view->document());
  cursor.movePosition(atFront ? QTextCursor::Start : QTextCursor::End);
  cursor.insertText(ViewText(text));
}
}  // namespace

MainWindow::MainWindow() {
  setWindowTitle(kMainWindowTitle);
  splitter_ = new QSplitter(Qt::Vertical, this);
  dataView_ = MakeView(splitter_);
  eventView_ = MakeView(splitter_);
  splitter_->addWidget(dataView_);
  splitter_->addWidget(eventView_);
  setCentralWidget(splitter_);

  static const int kWidths[kStatusPaneCount] = {50, 100, 90, 20, 50, 30, 30, 30};
  static const char *const kIndicators[3] = {"CAP", "NUM", "SCRL"};
  for (int i = 0; i < kStatusPaneCount; ++i) {
    panes_[i] = new QLabel(this);
    panes_[i]->setMinimumWidth(kWidths[i]);
    panes_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (i >= 5) {
      panes_[i]->setText(kIndicators[i - 5]);
      panes_[i]->setEnabled(false);
    }
    // Pane 4 takes what width is left.
    statusBar()->addWidget(panes_[i], i == 4 ? 1 : 0);
  }
  resize(900, 650);

  refresh_ = new QTimer(this);
  refresh_->setInterval(kMainWindowRefreshMs);
  QObject::connect(refresh_, &QTimer::timeout, this, [this] {
    if (changed_.exchange(false)) TakeNewText();
  });
  refresh_->start();
}

MainWindow::~MainWindow() = default;

void MainWindow::TakeNewText() {
  std::vector<DisplayPiece> pieces;
  Display_TakeConsoleFeed(&pieces);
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
  InsertAt(eventView_, front, true);
  InsertAt(eventView_, eventEnd, false);
  InsertAt(dataView_, data, false);
}

void MainWindow::RefreshStatus() {
  const std::string channel = Display_GetStatusChannelText();
  const std::string state = Display_GetStatusStateText();
  const std::string txrx = Display_GetStatusTxRxText();
  if (isMinimized()) {
    // A minimized window shows the status in its title, without "FRQ "/"CHN ".
    const std::string shortChannel = channel.size() > 4 ? channel.substr(4) : std::string();
    setWindowTitle(QString::fromLatin1((shortChannel + " " + state + " " + txrx).c_str()));
    titleReplaced_ = true;
    return;
  }
  // No GPS receiver in this build yet: the time is followed by a blank.
  panes_[0]->setText(QString::fromLatin1(Display_TimeStamp()) + " ");
  panes_[1]->setText(QString::fromLatin1(channel.c_str()));
  panes_[2]->setText(QString::fromLatin1(state.c_str()));
  panes_[3]->setText(QString::fromLatin1(txrx.c_str()));
  if (titleReplaced_) {
    setWindowTitle(kMainWindowTitle);
    titleReplaced_ = false;
  }
}

QtPort::QtPort(MainWindow *window) : window_(window) { Display_EnableConsoleFeed(1); }

QtPort::~QtPort() { Display_EnableConsoleFeed(0); }

void QtPort::TextChanged(UiText, const char *, bool) {
  // Only the flag: a print may come from the audio thread with the texts locked.
  window_->MarkTextChanged();
}

void QtPort::PostFrameMessage(int message, long, long) {
  if (message != WM_REFRESH_STATUS) return;  // the tuning bar is not built yet
  QPointer<MainWindow> window(window_);
  QMetaObject::invokeMethod(
      window_, [window] { if (window) window->RefreshStatus(); }, Qt::QueuedConnection);
}

void QtPort::WarningBox(const char *text) {
  const QString message = QString::fromLatin1(text);
  QPointer<MainWindow> window(window_);
  // A box that does not wait: the caller may be an engine thread, and the
  // GUI thread must keep showing the station while the box is open.
  QMetaObject::invokeMethod(
      window_,
      [window, message] {
        if (!window) return;
        auto *box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(), message,
                                    QMessageBox::Ok, window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
      },
      Qt::QueuedConnection);
}

void QtPort::PromptOwnAddress() {
  // The own-address dialog is not built yet: name the MMI line instead.
  Display_Print("* NO OWN ADDRESS: type ADD OWN name to add one\n");
}

void QtPort::Beep(int, int) {
  QMetaObject::invokeMethod(qApp, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

int QtPort::ShellOpen(const char *path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(path))) ? 0 : -1;
}
#endif
