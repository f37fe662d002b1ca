// The desktop program for end-to-end runs: the station in its main window (on
// Qt's offscreen platform), driven from its standard input as an operator would
// use the window, its console text written to standard output as the headless
// station writes it (the data pane's text is not), so that tests/e2e/lib.sh runs it as a station of a scenario
// (e2e_station_program NAME PATH). It takes the program's arguments; a
// --headless among them is dropped (this program always opens the window).
//
// Lines on standard input, one action each:
//   !RUN ID                 the menu, toolbar or popup command ID, as chosen
//   !DIALOG ID|ITEM|...     a script for the next dialog ID that opens (queue it
//                           before the command that opens it): Tctl=TEXT sets a
//                           control's text, Cctl clicks a control, OK or CANCEL ends
//   !BAR ITEM|...           the command and data bar: Tctl=TEXT, Cctl
//   anything else           an MMI line, as typed into the command field
// Message boxes are answered OK and shown on standard error.
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/display/display.h"
#include "station/app_main.h"
#include "station/mmi/mmi_line.h"
#include "ui/fw/test_driver.h"
#include "ui/frame/main_frame_window.h"
#include "ui/qt_host.h"

namespace {

fw::TestDriver *g_driver = nullptr;
CMainFrame *g_frame = nullptr;
std::string g_pending;

std::vector<std::string> Split(const std::string &s, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t next = s.find(sep, at);
    out.push_back(s.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) return out;
    at = next + 1;
  }
}

// Tctl=TEXT or Cctl on a set of controls; false for an item it does not know.
bool Apply(fw::Controls &c, const std::string &item) {
  if (item.size() > 1 && item[0] == 'T') {
    const size_t eq = item.find('=');
    if (eq == std::string::npos) return false;
    c.SetText(std::atoi(item.c_str() + 1), item.substr(eq + 1));
    return true;
  }
  if (item.size() > 1 && item[0] == 'C') {
    c.Click(std::atoi(item.c_str() + 1));
    return true;
  }
  return false;
}

void Act(const std::string &line) {
  if (line.rfind("!RUN ", 0) == 0) {
    const int id = std::atoi(line.c_str() + 5);
    if (!g_frame->Commands().Run(id)) std::fprintf(stderr, "desktop_station: command %d is not enabled\n", id);
    return;
  }
  if (line.rfind("!DIALOG ", 0) == 0) {
    std::vector<std::string> items = Split(line.substr(8), '|');
    const int id = std::atoi(items[0].c_str());
    items.erase(items.begin());
    g_driver->OnDialog(id, [items](fw::Dialog &d) {
      for (const std::string &item : items) {
        if (item == "OK") fw::TestDriver::PressOk(d);
        else if (item == "CANCEL") fw::TestDriver::PressCancel(d);
        else if (!Apply(d.Ctl(), item)) std::fprintf(stderr, "desktop_station: no dialog item '%s'\n", item.c_str());
      }
    });
    return;
  }
  if (line.rfind("!BAR ", 0) == 0) {
    fw::Controls &c = g_frame->Bar(IDD_DATA_BAR)->Ctl();
    for (const std::string &item : Split(line.substr(5), '|'))
      if (!Apply(c, item)) std::fprintf(stderr, "desktop_station: no bar item '%s'\n", item.c_str());
    return;
  }
  MmiLine_Run(line.c_str(), line.size(), MMI_FROM_OPERATOR);
}

// The event text in call order, as the headless station writes it: the window
// takes the console feed for its panes, so this takes the copy every print
// queues for a remote client (none is served here).
void Feed() {
  std::string text;
  bool any = false;
  while (Display_TakeEcho(&text)) {
    std::fputs(text.c_str(), stdout);
    any = true;
  }
  if (any) std::fflush(stdout);
  static size_t boxes = 0;
  for (; boxes < g_driver->Boxes().size(); ++boxes)
    std::fprintf(stderr, "desktop_station: box: %s\n", g_driver->Boxes()[boxes].text.c_str());
}

void OnWindow(CMainFrame *frame) {
  g_frame = frame;
  static fw::TestDriver driver;
  g_driver = &driver;
  auto *feed = new QTimer(frame);
  QObject::connect(feed, &QTimer::timeout, frame, Feed);
  feed->start(20);
  auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, frame);
  QObject::connect(input, &QSocketNotifier::activated, frame, [input] {
    char buf[4096];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
      input->setEnabled(false);  // the input has ended: the run goes on until EXIT or a signal
      return;
    }
    g_pending.append(buf, static_cast<size_t>(n));
    // A command that opens a dialog runs a loop of its own: no line is taken
    // inside it.
    input->setEnabled(false);
    size_t end;
    while ((end = g_pending.find('\n')) != std::string::npos) {
      std::string line = g_pending.substr(0, end);
      g_pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) Act(line);
    }
    input->setEnabled(true);
  });
}

int Offscreen() { return 1; }

}  // namespace

int main(int argc, char **argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::vector<char *> args;
  for (int i = 0; i < argc; ++i)
    if (std::strcmp(argv[i], "--headless") != 0) args.push_back(argv[i]);
  args.push_back(nullptr);
  QtHost_SetWindowHook(OnWindow);
  const AppDesktopHost desktop{Offscreen, QtHost_Run, QtHost_ShowStartError};
  App_SetDesktopHost(&desktop);
  Display_HoldEcho();  // Feed takes it
  return App_Main(static_cast<int>(args.size()) - 1, args.data());
}
