/*
 * Lays out the main window's two control bars and its status panes as constant tables, and builds
 * the menu bar at run time. CMainFrame::OnCreate passes the tables to the frame, then calls
 * BuildMenus once its commands are bound. Control positions are fixed numbers, so moving or
 * widening a control may also mean changing the bar's size or the drawing area's origin.
 */
#include "ui/frame/frame_resources.h"

#ifdef KESTREL_HAVE_QT
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <string>
#include <vector>

#include "ui/docview/ale_views.h"
#include "ui/frame/command_table.h"
#include "ui/frame/data_bar.h"
#include "ui/frame/main_frame_window.h"
#include "ui/fw/commands.h"

using fw::ControlSpec;

// The drawing area (IDC_TUNE_DISPLAY) is not a table control: the frame
// puts it at kTuneDisplayX/Y, in the gap left for it.
const ControlSpec kTuneBar[] = {
    {6, fw::CTL_STATIC, "T\nU\nN\nE", 4, 2, 12, 58, 0},
    {IDC_TONES, fw::CTL_RADIO, "Tones", 220, 10, 64, 18, fw::CTL_GROUP},
    {IDC_SYNC, fw::CTL_RADIO, "Sync", 220, 34, 64, 18, 0},
    {7, fw::CTL_GROUPBOX, "FS - 1052 ", 290, 2, 236, 56, 0},
    {IDC_MODEM_TEXT, fw::CTL_STATIC, "", 298, 24, 220, 22, 0},
    {8, fw::CTL_STATIC, "ALE Mode:", 534, 10, 74, 18, 0},
    {IDC_ALE_MODE_TEXT, fw::CTL_STATIC, "", 610, 10, 90, 18, 0},
    {9, fw::CTL_STATIC, "Scan Group:", 534, 34, 74, 18, 0},
    {IDC_GROUP_LABEL, fw::CTL_STATIC, "", 610, 34, 90, 18, 0},
    {IDC_RESOURCES, fw::CTL_BUTTON, "RESOURCES", 708, 6, 100, 22, 0},
    {IDC_MAN_SOUND, fw::CTL_BUTTON, "MAN SOUND", 708, 32, 100, 22, 0},
    {IDC_RECORDER_TEXT, fw::CTL_STATIC, "", 708, 58, 100, 4, fw::CTL_HIDDEN},
};
const int kTuneBarCount = sizeof kTuneBar / sizeof kTuneBar[0];
// The rightmost buttons end at 708 + 100 = 808, leaving 8 spare; the lowest control ends at 58 + 4
// = 62, the full height.
const int kTuneBarWidth = 816, kTuneBarHeight = 62;
// The letters at the left end at 4 + 12 = 16 and the radio buttons start at 220, so a drawing area
// placed at 18 has 202 across before it covers them.
const int kTuneDisplayX = 18, kTuneDisplayY = 2;

// The report button's text here lasts only until the first CDataDialogBar::OnUpdateCmdUI, which
// sets it from the MMI box.
const ControlSpec kDataBar[] = {
    {4, fw::CTL_STATIC, "ADDRESS", 4, 8, 60, 18, 0},
    {IDC_DATA_ADDRESS, fw::CTL_EDIT, "", 66, 4, 130, 24, 0},
    {5, fw::CTL_STATIC, "TEXT", 206, 8, 36, 18, 0},
    {IDC_DATA_TEXT, fw::CTL_EDIT, "", 244, 4, 600, 24, 0},
    {IDC_MODE_AMD, fw::CTL_RADIO, "AMD", 4, 36, 56, 20, fw::CTL_GROUP},
    {IDC_MODE_DTM, fw::CTL_RADIO, "DTM", 62, 36, 56, 20, 0},
    {IDC_MODE_DBM, fw::CTL_RADIO, "DBM", 120, 36, 56, 20, 0},
    {IDC_MODE_FS1052, fw::CTL_RADIO, "FS1052", 178, 36, 72, 20, 0},
    {IDC_ARQ, fw::CTL_CHECK, "ARQ", 262, 36, 56, 20, 0},
    {IDC_MMI_MODE, fw::CTL_CHECK, "MMI", 320, 36, 56, 20, 0},
    {IDC_SEND_DATA, fw::CTL_BUTTON, "SEND DATA", 400, 34, 110, 24, 0},
    {IDC_RESET_MODEM, fw::CTL_BUTTON, "RESET", 516, 34, 80, 24, 0},
    {IDC_SEND_REPORT, fw::CTL_BUTTON, "SEND GPR", 602, 34, 110, 24, 0},
};
const int kDataBarCount = sizeof kDataBar / sizeof kDataBar[0];
const int kDataBarWidth = 850, kDataBarHeight = 62;

// The widths are the least each pane gets; a pane grows to fit its text.
const fw::PaneSpec kStatusPanes[] = {
    {50, false, nullptr}, {100, false, nullptr}, {90, false, nullptr}, {20, false, nullptr},
    {50, true, nullptr},  {30, false, "CAP"},    {30, false, "NUM"},   {30, false, "SCRL"},
};

// Menus and submenus appear in the order their first rows come in the command table; later rows
// join them even when not adjacent. The map lives for one call, so a second call would add every
// menu again.
void BuildMenus(QMainWindow *frame, fw::CommandRouter *router) {
  QMenuBar *bar = frame->menuBar();
  std::map<std::string, QMenu *> menus;  // "menu" and "menu/submenu"
  std::vector<QMenu *> tops;
  for (int i = 0; i < kCommandRowCount; ++i) {
    const CommandRow &row = kCommandRows[i];
    if (row.menu == nullptr) continue;
    // A new key starts as a null pointer. The reference stays good while the submenu lookup below
    // inserts, because std::map does not move its elements.
    QMenu *&top = menus[row.menu];
    if (top == nullptr) {
      top = bar->addMenu(QString::fromLatin1(row.menu));
      tops.push_back(top);
    }
    QMenu *into = top;
    if (row.submenu != nullptr) {
      // The key includes the parent menu, so equal submenu names under two menus stay separate.
      QMenu *&sub = menus[std::string(row.menu) + "/" + row.submenu];
      if (sub == nullptr) sub = top->addMenu(QString::fromLatin1(row.submenu));
      into = sub;
    }
    into->addAction(router->MakeAction(row.id, QString::fromLatin1(row.item), into));
  }
  // Only top-level menus are connected, so a submenu makes no call of its own when it opens. The
  // router is held by plain pointer and must outlive the menus.
  for (QMenu *m : tops)
    QObject::connect(m, &QMenu::aboutToShow, m, [router, m] { router->UpdateMenu(m); });
}
#endif
