// Command routing by id: each command has a handler, an enable rule and an
// optional check rule. Menus and toolbars get actions bound to ids, whose
// enabled and checked states follow the rules when they are updated. A
// router passes ids it does not know on to its next router (a view's to the
// frame's); a command nobody handles is disabled.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QObject;
class QString;

namespace fw {

class CommandRouter {
 public:
  explicit CommandRouter(CommandRouter *next = nullptr) : next_(next) {}
  void SetNext(CommandRouter *next) { next_ = next; }

  // enabled null: always enabled; checked null: not a check item; checked
  // returns 1 or 0.
  void On(int id, std::function<void()> run, std::function<bool()> enabled = nullptr,
          std::function<int()> checked = nullptr);
  bool Handles(int id) const;
  bool IsEnabled(int id) const;
  int IsChecked(int id) const;  // -1 when the command has no check rule
  // Runs the command when it is handled and enabled; false otherwise.
  bool Run(int id);

  // An action bound to id, owned by parent.
  QAction *MakeAction(int id, const QString &text, QObject *parent);
  // Brings an action's enabled and checked state up to date.
  void Update(QAction *action) const;
  void UpdateMenu(QMenu *menu) const;

 private:
  struct Entry {
    std::function<void()> run;
    std::function<bool()> enabled;
    std::function<int()> checked;
  };
  const Entry *Find(int id) const;
  std::map<int, Entry> entries_;
  CommandRouter *next_;
};

// The command id an action was made for (0 for none).
int ActionId(const QAction *action);

}  // namespace fw
#endif
