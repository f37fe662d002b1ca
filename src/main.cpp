// The station program: see App_Main (src/station/app_main.cpp). The entry
// hands the station its desktop window host.
#include "station/app_main.h"
#include "ui/qt_host.h"

int main(int argc, char **argv) {
  const AppDesktopHost desktop{QtHost_DisplayAvailable, QtHost_Run};
  App_SetDesktopHost(&desktop);
  return App_Main(argc, argv);
}
