/*
 * Shows message boxes and file dialogs and carries calls from other threads to the GUI thread.
 * MessageBox shows a modal box when called on that thread; elsewhere it copies its arguments into
 * a BoxInfo and sends it through Post. Both ways meet in ShowBox, which asks the installed hook
 * before it creates a widget. FileDialog has a hook too but no such hand-over, so it must be
 * called on the GUI thread.
 */
#include "ui/fw/fw.h"

#ifdef KESTREL_HAVE_QT
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

namespace fw {
namespace {
// Read and written on the GUI thread only.
std::function<int(const BoxInfo &)> &BoxHook() {
  // Built on first use, so a hook can be set at any point of start-up; an empty function means no
  // hook.
  static std::function<int(const BoxInfo &)> hook;
  return hook;
}
std::function<bool(bool, const std::string &, std::string *)> &FileHook() {
  static std::function<bool(bool, const std::string &, std::string *)> hook;
  return hook;
}

QMessageBox *MakeBox(const BoxInfo &info) {
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (info.icon) {
    case BOX_WARNING: icon = QMessageBox::Warning; break;
    case BOX_INFORMATION: icon = QMessageBox::Information; break;
    case BOX_QUESTION: icon = QMessageBox::Question; break;
    case BOX_ERROR: icon = QMessageBox::Critical; break;
    default: break;
  }
  // Any value other than the two tested below leaves a lone OK button.
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if (info.buttons == BOX_OKCANCEL) buttons = QMessageBox::Ok | QMessageBox::Cancel;
  if (info.buttons == BOX_YESNO) buttons = QMessageBox::Yes | QMessageBox::No;
  const std::string &caption = info.caption.empty() ? std::string(DefaultCaption()) : info.caption;
  return new QMessageBox(icon, QString::fromLatin1(caption.c_str()), QString::fromLatin1(info.text.c_str()),
                         buttons, QApplication::activeWindow());
}

int ButtonId(int pressed) {
  switch (pressed) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
  }
}

// Runs on the GUI thread: the hook first, then the box itself.
int ShowBox(const BoxInfo &info) {
  if (BoxHook()) {
    // A nonzero answer replaces the box, queued ones included, though the lambdas that queue them
    // discard the result.
    const int answer = BoxHook()(info);
    if (answer != 0) return answer;
  }
  QMessageBox *box = MakeBox(info);
  if (info.modal) {
    const int pressed = box->exec();
    // The modal box has no delete-on-close attribute, so it is freed here.
    delete box;
    return ButtonId(pressed);
  }
  // A box handed over from another thread keeps the station running.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
  return IDQUEUED;
}
}  // namespace

bool IsGuiThread() {
  QCoreApplication *app = QCoreApplication::instance();
  // Without an application this is false, which sends MessageBox to Post, where the box is
  // dropped.
  return app != nullptr && QThread::currentThread() == app->thread();
}

void Post(std::function<void()> fn) {
  QCoreApplication *app = QCoreApplication::instance();
  if (app == nullptr) return;
  // Queued even when the caller is already on the GUI thread: fn runs only once control is back in
  // an event loop.
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

const char *DefaultCaption() { return "Kestrel"; }

int MessageBox(const std::string &text, const std::string &caption, int icon, int buttons) {
  BoxInfo info{text, caption, icon, buttons, true};
  if (IsGuiThread()) return ShowBox(info);
  // Must be cleared before the lambda copies info, or ShowBox would run a modal loop for a box
  // nobody waits for.
  info.modal = false;
  Post([info] { ShowBox(info); });
  return IDQUEUED;
}

void MessageBoxLater(const std::string &text, const std::string &caption, int icon) {
  BoxInfo info{text, caption, icon, BOX_OK, false};
  Post([info] { ShowBox(info); });
}

bool FileDialog(bool open, const std::string &title, const std::string &filter, std::string *path) {
  // The hook's answer is final, false included; a box hook, by contrast, can return 0 to let the
  // real box appear.
  if (FileHook()) return FileHook()(open, title, path);
  const QString t = QString::fromLatin1(title.c_str());
  const QString f = QString::fromLatin1(filter.c_str());
  // path works both ways: its old value is where the dialog starts, and it is overwritten only
  // when a file is chosen. It must not be null.
  const QString start = QString::fromLocal8Bit(path->c_str());
  const QString chosen = open ? QFileDialog::getOpenFileName(QApplication::activeWindow(), t, start, f)
                              : QFileDialog::getSaveFileName(QApplication::activeWindow(), t, start, f);
  if (chosen.isEmpty()) return false;
  *path = chosen.toLocal8Bit().toStdString();
  return true;
}

void SetBoxHook(std::function<int(const BoxInfo &)> hook) { BoxHook() = std::move(hook); }

void SetFileHook(std::function<bool(bool, const std::string &, std::string *)> hook) {
  FileHook() = std::move(hook);
}
}  // namespace fw
#endif
