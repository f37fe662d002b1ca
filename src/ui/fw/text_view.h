// A read-only text view in a fixed-pitch bold face, with a right-button menu
// of routed commands and a copy of its selection to the clipboard. Text is
// added in pieces (in front or at the end), never re-rendered whole.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <QPlainTextEdit>

#include <functional>
#include <string>

#include "ui/fw/commands.h"

class QMenu;

namespace fw {

// One item of a popup menu: id 0 with a text opens a submenu holding the
// items that follow with level 1; id 0 without text is a separator.
struct MenuSpec {
  int id;
  const char *text;
  int level;
};

// Builds a popup menu of routed commands, with their enable and check state.
QMenu *BuildMenu(const MenuSpec *items, int count, CommandRouter *router, QWidget *parent);

class TextView : public QPlainTextEdit {
 public:
  TextView(QWidget *parent, CommandRouter *router);
  CommandRouter &Commands() { return commands_; }
  void SetMenu(const MenuSpec *items, int count);

  void AddFront(const std::string &text);
  void AddEnd(const std::string &text);
  void SetAll(const std::string &text);
  // Copies the selection (an empty one empties the clipboard's text).
  void CopySelection();
  std::string SelectedText() const;

  // Where a menu opened from the keyboard appears: 5 pixels right of and
  // below the view's top-left corner.
  QPoint KeyboardMenuPoint() const;
  // The test driver's seam: receives the menu and its position instead of
  // running it.
  static void SetMenuHook(std::function<void(QMenu *, QPoint)> hook);

 protected:
  void contextMenuEvent(QContextMenuEvent *event) override;

 private:
  CommandRouter commands_;
  const MenuSpec *menu_ = nullptr;
  int menuCount_ = 0;
};

}  // namespace fw
#endif
