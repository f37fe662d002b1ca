#include "ui/qt_host.h"

#include <cstdlib>

#ifdef KESTREL_HAVE_QT
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <atomic>

#include "core/db/db.h"
#include "station/app_main.h"
#include "station/stop_signals.h"
#include "ui/app/ale_app.h"
#include "ui/frame/main_frame_window.h"
#include "ui/fw/dialog.h"

int QtHost_DisplayAvailable() {
  const char *x = std::getenv("DISPLAY");
  const char *w = std::getenv("WAYLAND_DISPLAY");
  if ((x == nullptr || *x == '\0') && (w == nullptr || *w == '\0')) return 0;
  const pid_t child = fork();
  if (child < 0) return 0;
  if (child == 0) {
    // Qt's complaints about a display it cannot open are not the user's concern.
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDERR_FILENO);
    int argc = 1;
    char name[] = "kestrel";
    char *argv[] = {name, nullptr};
    { QGuiApplication probe(argc, argv); }
    _exit(0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return 0;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

namespace {
// Written by the signal thread, read by the GUI thread: a termination signal
// closes the window, so that the station shuts down in its order and saves.
int g_stopPipe[2] = {-1, -1};
void WakeGuiToStop(int) {
  const char one = 1;
  if (g_stopPipe[1] >= 0) (void)!write(g_stopPipe[1], &one, 1);
}
}  // namespace

int QtHost_Run(int argc, char **argv, int count, const char *const *args) {
  int sigFd = -1;
  if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    sigFd = g_stopPipe[0];
    StopSignals_SetStopHandler(WakeGuiToStop);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kestrel");
  int rc = 0;
  {
    CMainFrame frame;
    QtPort port(&frame);
    std::atomic<bool> stop{false};
    if (sigFd >= 0) {
      auto *notifier = new QSocketNotifier(sigFd, QSocketNotifier::Read, &frame);
      QObject::connect(notifier, &QSocketNotifier::activated, &frame, [&frame, &stop, sigFd] {
        char drained[16];
        while (read(sigFd, drained, sizeof drained) > 0) {
        }
        stop.store(true);
        // A modal dialog still open (the first-run prompt, which refuses
        // to be closed by hand) ends first, or the window would wait for it.
        while (QWidget *modal = QApplication::activeModalWidget()) {
          if (auto *dialog = dynamic_cast<fw::Dialog *>(modal))
            dialog->EndDialog(fw::IDCANCEL);
          else
            modal->hide();
          if (QApplication::activeModalWidget() == modal) break;
        }
        frame.close();
        QApplication::quit();
      });
    }
    // The frame opened the database: one that is there but cannot be read
    // stops the station before anything runs or is written.
    if (!Db_IsOpen()) {
      port.WarningBox("The station database cannot be read; the station stops and writes nothing.");
      return 1;
    }
    if (!App_InitInstance(&frame, &port, count, args)) return 1;
    if (!stop.load()) rc = QApplication::exec();
    // The window is closed: the station shuts down in its order.
    App_StopStation();
    Notify_SetPort(nullptr);
  }
  return rc;
}
#else
int QtHost_DisplayAvailable() { return 0; }
int QtHost_Run(int, char **, int, const char *const *) { return -1; }
#endif
