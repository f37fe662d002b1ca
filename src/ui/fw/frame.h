// The main frame of the layer: status bar panes, a toolbar of command
// buttons, dialog bars (rows of controls by id docked at the top or bottom),
// a splitter for the client area and private messages that any thread may
// post to it.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <QMainWindow>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/fw/commands.h"
#include "ui/fw/controls.h"

class QLabel;
class QSplitter;
class QTimer;
class QToolBar;

namespace fw {

// A bar of controls from a table; its buttons are routed as commands.
class DialogBar : public QWidget {
 public:
  DialogBar(int id, const ControlSpec *specs, int count, int width, int height, CommandRouter *router);
  int Id() const { return id_; }
  Controls &Ctl() { return controls_; }

 private:
  int id_;
  Controls controls_;
};

// One status pane: a width in pixels; stretch panes take what is left.
struct PaneSpec {
  int width;
  bool stretch;
  const char *indicator;  // text of a keyboard-state indicator, or null
};

class FrameWindow : public QMainWindow {
 public:
  FrameWindow();
  ~FrameWindow() override;

  CommandRouter &Commands() { return commands_; }

  // Status bar.
  void SetPanes(const PaneSpec *panes, int count);
  int PaneCount() const { return static_cast<int>(panes_.size()); }
  void SetPaneText(int index, const std::string &text);
  std::string PaneText(int index) const;

  // Toolbar of command buttons (id 0: a separator).
  QToolBar *AddToolBar(int id, const int *commandIds, const char *const *texts, int count);
  // Dialog bars; top or bottom of the window, not movable.
  DialogBar *AddDialogBar(int id, const ControlSpec *specs, int count, int width, int height, bool top);
  DialogBar *Bar(int id) const;

  // The client area: a splitter of rows.
  QSplitter *MakeRowSplitter();

  // Private messages. Post from any thread, never waits; the handler runs on
  // the GUI thread. A message posted to a frame that is gone is dropped.
  void OnMessage(int message, std::function<void(long wParam, long lParam)> handler);
  void PostMessage(int message, long wParam, long lParam);
  // Runs a message's handler now (GUI thread).
  void SendMessage(int message, long wParam, long lParam);

  // Brings the toolbar's buttons up to date with the enable rules.
  void UpdateCommandUi();

 private:
  CommandRouter commands_;
  std::vector<QLabel *> panes_;
  std::vector<QAction *> toolActions_;
  std::map<int, DialogBar *> bars_;
  std::map<int, std::function<void(long, long)>> handlers_;
  QTimer *idle_;
};

}  // namespace fw
#endif
