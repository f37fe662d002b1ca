// The station program: see App_Main (src/station/app_main.cpp). The entry
// hands the station its desktop window host.
#include <cstring>

#include "station/app_main.h"
#include "ui/qt_host.h"

int main(int argc, char **argv) {
  // The desktop's display probe starts this program again with this flag.
  if (argc == 2 && std::strcmp(argv[1], "--probe-display") == 0) return QtHost_ProbeDisplay();
  const AppDesktopHost desktop{QtHost_DisplayAvailable, QtHost_Run, QtHost_ShowStartError};
  App_SetDesktopHost(&desktop);
  return App_Main(argc, argv);
}
