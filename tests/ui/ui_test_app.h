// The one application object of the window tests. Headless (offscreen)
// unless a screenshot or gallery child asked for the real display.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <stdlib.h>

#include <QApplication>

inline QApplication *UiTestApp() {
  static int argc = 1;
  static char name[] = "test_ui";
  static char *argv[] = {name, nullptr};
  static QApplication *app = [] {
    if (getenv("KESTREL_SCREENSHOT_CHILD") == nullptr && getenv("KESTREL_GALLERY_CHILD") == nullptr)
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto *a = new QApplication(argc, argv);
    QApplication::setApplicationName("Kestrel");
    return a;
  }();
  return app;
}
#endif
