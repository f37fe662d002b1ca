#include "ui/qt_host.h"

#include <cstdlib>

#ifdef KESTREL_HAVE_QT
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>

#include "ui/app_main.h"
#include "ui/fw/main_window.h"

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
    MainWindow window;
    QtPort port(&window);
    Ui_SetPort(&port);
    window.show();
    App_StartStation(count, args);
    window.TakeNewText();
    window.RefreshStatus();
    rc = QApplication::exec();
    App_StopStation();
    Ui_SetPort(nullptr);
  }
  return rc;
}
#else
int QtHost_DisplayAvailable() { return 0; }
int QtHost_Run(int, char **, int, const char *const *) { return -1; }
#endif
