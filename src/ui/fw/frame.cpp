/*
 * Builds the main window's parts from tables and keeps them reachable: status panes by position,
 * dialog bars by id, message handlers by number. Toolbar actions come from the frame's command
 * router, and the buttons of the dialog bars run through that same router. A timer keeps the
 * toolbar actions in step with the enable rules. A posted message waits in Qt's event queue and
 * ends in SendMessage, which looks up its handler on delivery.
 */
#include "ui/fw/frame.h"

#ifdef KESTREL_HAVE_QT
#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace fw {

DialogBar::DialogBar(int id, const ControlSpec *specs, int count, int width, int height, CommandRouter *router)
    : id_(id) {
  setObjectName(QString::number(id));
  setMinimumSize(width, height);
  // The click handler keeps the plain router pointer, so the router must be alive whenever a
  // button is clicked; with a null router a click does nothing.
  controls_.Create(
      this, specs, count, [router](int cmd) { if (router) router->Run(cmd); }, nullptr);
}

FrameWindow::FrameWindow() {
  // Toolbar states follow the enable rules while the program is idle.
  idle_ = new QTimer(this);
  idle_->setInterval(250);
  QObject::connect(idle_, &QTimer::timeout, this, [this] { UpdateCommandUi(); });
  idle_->start();
}

FrameWindow::~FrameWindow() = default;

void FrameWindow::SetPanes(const PaneSpec *panes, int count) {
  for (int i = 0; i < count; ++i) {
    auto *label = new QLabel(this);
    // The width is the least a pane gets; it grows when its text needs more.
    label->setMinimumWidth(panes[i].width);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (panes[i].indicator != nullptr) {
      label->setText(QString::fromLatin1(panes[i].indicator));
      label->setAlignment(Qt::AlignCenter);
      // Keyboard-state indicators show their text dimmed while the key is off.
      label->setEnabled(false);
      // Permanent widgets go to the right end of the status bar and are not covered by its
      // temporary messages, unlike the panes added below.
      statusBar()->addPermanentWidget(label);
    } else {
      statusBar()->addWidget(label, panes[i].stretch ? 1 : 0);
    }
    // The index follows the table, not the place on screen: an indicator listed first is pane 0
    // though it sits on the right. A second call appends after the existing panes.
    panes_.push_back(label);
  }
}

void FrameWindow::SetPaneText(int index, const std::string &text) {
  if (index < 0 || index >= PaneCount()) return;
  panes_[static_cast<size_t>(index)]->setText(QString::fromLatin1(text.c_str()));
}

std::string FrameWindow::PaneText(int index) const {
  if (index < 0 || index >= PaneCount()) return std::string();
  return panes_[static_cast<size_t>(index)]->text().toLatin1().toStdString();
}

QToolBar *FrameWindow::AddToolBar(int id, const int *commandIds, const char *const *texts, int count) {
  QToolBar *bar = QMainWindow::addToolBar(QString::number(id));
  bar->setObjectName(QString::number(id));
  for (int i = 0; i < count; ++i) {
    // The text of a separator's entry is never read, so it may be null.
    if (commandIds[i] == 0) {
      bar->addSeparator();
      continue;
    }
    QAction *a = commands_.MakeAction(commandIds[i], QString::fromLatin1(texts[i]), bar);
    a->setToolTip(QString::fromLatin1(texts[i]));
    bar->addAction(a);
    toolActions_.push_back(a);
  }
  return bar;
}

DialogBar *FrameWindow::AddDialogBar(int id, const ControlSpec *specs, int count, int width, int height, bool top) {
  auto *holder = new QToolBar(QString::number(id), this);
  // The prefix keeps the holder's name apart from that of the bar inside: for id 7 the holder is
  // "bar7" and the bar "7".
  holder->setObjectName(QString("bar") + QString::number(id));
  holder->setMovable(false);
  holder->setFloatable(false);
  auto *bar = new DialogBar(id, specs, count, width, height, &commands_);
  holder->addWidget(bar);
  // The break goes before a bottom bar but after a top one, so a bottom bar starts a row and
  // whatever is added at the top next begins below this bar.
  if (!top) QMainWindow::addToolBarBreak(Qt::BottomToolBarArea);
  QMainWindow::addToolBar(top ? Qt::TopToolBarArea : Qt::BottomToolBarArea, holder);
  if (top) QMainWindow::addToolBarBreak(Qt::TopToolBarArea);
  bars_[id] = bar;
  return bar;
}

DialogBar *FrameWindow::Bar(int id) const {
  auto it = bars_.find(id);
  return it == bars_.end() ? nullptr : it->second;
}

QSplitter *FrameWindow::MakeRowSplitter() {
  auto *splitter = new QSplitter(Qt::Vertical, this);
  setCentralWidget(splitter);
  return splitter;
}

void FrameWindow::OnMessage(int message, std::function<void(long, long)> handler) {
  // A message has one handler; registering again replaces the earlier one.
  handlers_[message] = std::move(handler);
}

void FrameWindow::PostMessage(int message, long wParam, long lParam) {
  // Queued to this object: Qt drops it when the frame is deleted first.
  QMetaObject::invokeMethod(
      this, [this, message, wParam, lParam] { SendMessage(message, wParam, lParam); }, Qt::QueuedConnection);
}

void FrameWindow::SendMessage(int message, long wParam, long lParam) {
  auto it = handlers_.find(message);
  // A message without a handler is ignored. As the lookup comes this late, a handler registered
  // after the post but before delivery still runs.
  if (it != handlers_.end()) it->second(wParam, lParam);
}

void FrameWindow::UpdateCommandUi() {
  for (QAction *a : toolActions_) commands_.Update(a);
}

}  // namespace fw
#endif
