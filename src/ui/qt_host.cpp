#include "ui/qt_host.h"

#include <cstdlib>

#ifdef KESTREL_HAVE_QT
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <atomic>
#include <string>

#include "core/db/db.h"
#include "station/app_main.h"
#include "station/stop_signals.h"
#include "ui/app/ale_app.h"
#include "ui/frame/main_frame_window.h"
#include "ui/fw/dialog.h"
#include "ui/fw/fw.h"

// The probe runs in a program of its own, this one started again with the
// probe flag: a child forked from this process (threads already running)
// could hang in the allocator before it reaches Qt. posix_spawn execs at once.
int QtHost_DisplayAvailable() {
  const char *x = std::getenv("DISPLAY");
  const char *w = std::getenv("WAYLAND_DISPLAY");
  if ((x == nullptr || *x == '\0') && (w == nullptr || *w == '\0')) return 0;
  char self[] = "/proc/self/exe";
  char flag[] = "--probe-display";
  char *argv[] = {self, flag, nullptr};
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return 0;
  // Qt's complaints about a display it cannot open are not the user's concern.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int rc = posix_spawn(&child, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return 0;
  // A display that takes the connection and never answers must not hold
  // the start for ever: after 10 s there is no desktop.
  int status = 0;
  for (int waited = 0;; waited += 10) {
    const pid_t got = waitpid(child, &status, WNOHANG);
    if (got == child) break;
    if ((got < 0 && errno != EINTR) || waited >= 10000) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return 0;
    }
    usleep(10000);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

int QtHost_ProbeDisplay() {
  int argc = 1;
  char name[] = "kestrel";
  char *argv[] = {name, nullptr};
  { QGuiApplication probe(argc, argv); }
  return 0;
}

namespace {
// Written by the signal thread, read by the GUI thread: a termination signal
// closes the window, so that the station shuts down in its order and saves.
int g_stopPipe[2] = {-1, -1};
void WakeGuiToStop(int) {
  const char one = 1;
  if (g_stopPipe[1] >= 0) (void)!write(g_stopPipe[1], &one, 1);
}
void (*g_windowHook)(CMainFrame *) = nullptr;
}  // namespace

void QtHost_SetWindowHook(void (*hook)(CMainFrame *frame)) { g_windowHook = hook; }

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
    if (g_windowHook != nullptr) g_windowHook(&frame);
    if (!App_InitInstance(&frame, &port, count, args)) return 1;
    if (!stop.load()) rc = QApplication::exec();
    // The window is closed: the station shuts down in its order; a failed
    // save is not an ordinary end.
    if (App_StopStation() != 1 && rc == 0) rc = 1;
    Notify_SetPort(nullptr);
  }
  return rc;
}

void QtHost_ShowStartError(const char *text) {
  const std::string shown = std::string("Kestrel did not start: ") + (text != nullptr ? text : "");
  if (QApplication::instance() != nullptr) {
    fw::MessageBox(shown, "Kestrel", fw::BOX_ERROR);
    return;
  }
  int argc = 1;
  char name[] = "kestrel";
  char *argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kestrel");
  fw::MessageBox(shown, "Kestrel", fw::BOX_ERROR);
}
#else
int QtHost_DisplayAvailable() { return 0; }
int QtHost_ProbeDisplay() { return 1; }
int QtHost_Run(int, char **, int, const char *const *) { return -1; }
void QtHost_SetWindowHook(void (*)(CMainFrame *)) {}
void QtHost_ShowStartError(const char *) {}
#endif
