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

const ControlSpec kTuneBar[] = {
    {1, fw::CTL_GROUPBOX, "Display", 4, 2, 150, 52, 0},
    {IDC_TONES, fw::CTL_RADIO, "Tones", 12, 18, 64, 16, fw::CTL_GROUP},
    {IDC_SPECTRUM, fw::CTL_RADIO, "Spectrum", 12, 34, 80, 16, 0},
    {2, fw::CTL_STATIC, "Group:", 164, 8, 50, 16, 0},
    {IDC_GROUP_LABEL, fw::CTL_STATIC, "", 214, 8, 130, 16, 0},
    {3, fw::CTL_STATIC, "Modem:", 164, 32, 50, 16, 0},
    {IDC_MODEM_TEXT, fw::CTL_STATIC, "", 214, 32, 180, 16, 0},
    {IDC_ALE_MODE_TEXT, fw::CTL_STATIC, "", 400, 8, 110, 16, 0},
    {IDC_RECORDER_TEXT, fw::CTL_STATIC, "", 400, 32, 110, 16, 0},
    {IDC_RESOURCES, fw::CTL_BUTTON, "RESOURCES", 520, 6, 100, 22, 0},
    {IDC_MAN_SOUND, fw::CTL_BUTTON, "MAN SOUND", 520, 30, 100, 22, 0},
};
const int kTuneBarCount = sizeof kTuneBar / sizeof kTuneBar[0];
const int kTuneBarWidth = 630, kTuneBarHeight = 56;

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

void BuildMenus(QMainWindow *frame, fw::CommandRouter *router) {
  QMenuBar *bar = frame->menuBar();
  std::map<std::string, QMenu *> menus;  // "menu" and "menu/submenu"
  std::vector<QMenu *> tops;
  for (int i = 0; i < kCommandRowCount; ++i) {
    const CommandRow &row = kCommandRows[i];
    if (row.menu == nullptr) continue;
    QMenu *&top = menus[row.menu];
    if (top == nullptr) {
      top = bar->addMenu(QString::fromLatin1(row.menu));
      tops.push_back(top);
    }
    QMenu *into = top;
    if (row.submenu != nullptr) {
      QMenu *&sub = menus[std::string(row.menu) + "/" + row.submenu];
      if (sub == nullptr) sub = top->addMenu(QString::fromLatin1(row.submenu));
      into = sub;
    }
    into->addAction(router->MakeAction(row.id, QString::fromLatin1(row.item), into));
  }
  for (QMenu *m : tops)
    QObject::connect(m, &QMenu::aboutToShow, m, [router, m] { router->UpdateMenu(m); });
}
#endif
