#include "ui/qt_host.h"

#include <cstdlib>

#ifdef KESTREL_HAVE_QT
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>

#include "ui/app/ale_app.h"
#include "ui/app_main.h"
#include "ui/frame/main_frame_window.h"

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

int QtHost_Run(int argc, char **argv, int count, const char *const *args) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kestrel");
  int rc = 0;
  {
    CMainFrame frame;
    QtPort port(&frame);
    if (!App_InitInstance(&frame, &port, count, args)) return 1;
    rc = QApplication::exec();
    // The window is closed: the station shuts down in its order.
    App_StopStation();
    Ui_SetPort(nullptr);
  }
  return rc;
}
#else
int QtHost_DisplayAvailable() { return 0; }
int QtHost_Run(int, char **, int, const char *const *) { return -1; }
#endif
