#include "ui/app/ale_app.h"

#ifdef KESTREL_HAVE_QT
#include "station/alarms.h"
#include "station/app_main.h"
#include "ui/frame/main_frame_window.h"

bool App_InitInstance(CMainFrame *frame, QtPort *port, int count, const char *const *args) {
  if (!frame->OnCreate()) return false;
  Notify_SetPort(port);
  // The alarm tones' default device is the desktop's (when it is not the radio's).
  Alarm_SetDesktopRoute("alsa:default");
  frame->setWindowTitle(kMainWindowTitle);
  frame->show();
  frame->repaint();
  // The first-run Own Address prompt runs modally inside the engine start;
  // the warnings of the start-up wait for it and come after it in one box.
  port->HoldWarnings();
  App_StartEngine(count, args);
  port->ShowHeldWarnings();
  frame->TakeNewText();
  frame->OnRefreshStatus();
  return true;
}
#endif
