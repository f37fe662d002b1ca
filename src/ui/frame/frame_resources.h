// The main window's tables: the tuning bar's and data bar's controls, the
// status panes and the menu bar (built from the command table).
#pragma once
#ifdef KESTREL_HAVE_QT
#include "ui/fw/controls.h"
#include "ui/fw/frame.h"

namespace fw {
class CommandRouter;
}
class QMainWindow;

constexpr int ID_CLEAR_SCREEN = 32835;

extern const fw::ControlSpec kTuneBar[];
extern const int kTuneBarCount, kTuneBarWidth, kTuneBarHeight, kTuneDisplayX, kTuneDisplayY;
extern const fw::ControlSpec kDataBar[];
extern const int kDataBarCount, kDataBarWidth, kDataBarHeight;
extern const fw::PaneSpec kStatusPanes[];
// The main menu, read from the command table, with its routed commands.
void BuildMenus(QMainWindow *frame, fw::CommandRouter *router);
#endif
