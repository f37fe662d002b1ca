// The main window's tables: the tuning bar's and data bar's controls, the
// status panes, the toolbar buttons and the menu bar.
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
extern const int kTuneBarCount, kTuneBarWidth, kTuneBarHeight;
extern const fw::ControlSpec kDataBar[];
extern const int kDataBarCount, kDataBarWidth, kDataBarHeight;
extern const fw::PaneSpec kStatusPanes[];
extern const int kToolButtons[];
extern const char *const kToolTexts[];
extern const char *const kToolTips[];
extern const int kToolButtonCount;

// File, Edit and Help menus with their routed commands.
void BuildMenus(QMainWindow *frame, fw::CommandRouter *router);
#endif
