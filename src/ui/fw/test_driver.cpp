/*
 * Plays the user in window tests by filling the layer's three hooks: modal dialogs, message boxes
 * and file dialogs. Scripts wait in a queue, and Opened gives the front one to the dialog that has
 * just entered its modal loop. The hooks are global and hold this object's address, so the
 * destructor clears them.
 */
#include "ui/fw/test_driver.h"

#ifdef KESTREL_HAVE_QT
#include <QApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace fw {

TestDriver::TestDriver() {
  Dialog::SetModalHook([this](Dialog &d) { Opened(d); });
  SetBoxHook([this](const BoxInfo &info) {
    boxes_.push_back(info);
    return boxAnswer_;
  });
  SetFileHook([this](bool, const std::string &, std::string *path) {
    if (filePath_.empty()) return false;
    *path = filePath_;
    return true;
  });
}

TestDriver::~TestDriver() {
  Dialog::SetModalHook(nullptr);
  SetBoxHook(nullptr);
  SetFileHook(nullptr);
}

void TestDriver::OnDialog(int resourceId, std::function<void(Dialog &)> script) {
  scripts_.push_back(Script{resourceId, std::move(script)});
}

void TestDriver::Opened(Dialog &d) {
  opened_.push_back(d.ResourceId());
  // Only the front script counts: with scripts queued for 10 and 20, opening 20 first cancels it
  // and leaves both pending.
  if (scripts_.empty() || scripts_.front().id != d.ResourceId()) {
    // Nothing expected this dialog: close it so that the test cannot hang.
    unexpected_.push_back(d.ResourceId());
    d.EndDialog(IDCANCEL);
    return;
  }
  std::function<void(Dialog &)> run = std::move(scripts_.front().run);
  // Removed before it runs, since a script may open a nested dialog, which re-enters here and
  // needs its own script at the front.
  scripts_.pop_front();
  run(d);
}

int TestDriver::Open(int resourceId) {
  std::unique_ptr<Dialog> d(MakeDialog(resourceId));
  return d ? d->DoModal() : 0;
}

void TestDriver::PressEscape(Dialog &d) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Goes through the dialog's key handling, unlike PressCancel, which calls OnCancel directly.
  QApplication::sendEvent(&d, &press);
}

bool TestDriver::PumpUntil(const std::function<bool()> &pred, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The condition is tested before the clock, so one that already holds succeeds even with ms at
  // 0.
  while (!pred()) {
    if (std::chrono::steady_clock::now() > until) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool TestDriver::Grab(QWidget *window, const std::string &path) {
  std::error_code ec;
  const std::filesystem::path p(path);
  // The error code keeps a failure from throwing; a missing folder then shows up as a failed save.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  const QPixmap pixmap = window->grab();
  return !pixmap.isNull() && pixmap.save(QString::fromLocal8Bit(path.c_str()), "PNG");
}

}  // namespace fw
#endif
