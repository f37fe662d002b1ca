/*
 * Looks up a command id along a chain of routers and uses the entry found to run the command or to
 * set the state of the Qt action bound to it. The nearest router that knows the id wins, so a
 * view's entry hides the frame's. Actions carry their id as data, and a trigger comes back through
 * Run.
 */
#include "ui/fw/commands.h"

#ifdef KESTREL_HAVE_QT
#include <QAction>
#include <QMenu>

namespace fw {

void CommandRouter::On(int id, std::function<void()> run, std::function<bool()> enabled,
                       std::function<int()> checked) {
  entries_[id] = Entry{std::move(run), std::move(enabled), std::move(checked)};
}

const CommandRouter::Entry *CommandRouter::Find(int id) const {
  // The chain must not loop back on itself, or looking up an unknown id would never end.
  for (const CommandRouter *r = this; r != nullptr; r = r->next_) {
    auto it = r->entries_.find(id);
    if (it != r->entries_.end()) return &it->second;
  }
  return nullptr;
}

bool CommandRouter::Handles(int id) const { return Find(id) != nullptr; }

bool CommandRouter::IsEnabled(int id) const {
  const Entry *e = Find(id);
  return e != nullptr && (!e->enabled || e->enabled());
}

int CommandRouter::IsChecked(int id) const {
  const Entry *e = Find(id);
  if (e == nullptr || !e->checked) return -1;
  return e->checked() ? 1 : 0;
}

bool CommandRouter::Run(int id) {
  const Entry *e = Find(id);
  // The enable rule is asked again here, since an action's state is only as fresh as its last
  // Update.
  if (e == nullptr || (e->enabled && !e->enabled())) return false;
  // The handler may change the table; run a copy.
  std::function<void()> run = e->run;
  if (run) run();
  return true;
}

QAction *CommandRouter::MakeAction(int id, const QString &text, QObject *parent) {
  auto *action = new QAction(text, parent);
  action->setData(id);
  QObject::connect(action, &QAction::triggered, parent, [this, id] { Run(id); });
  Update(action);
  return action;
}

void CommandRouter::Update(QAction *action) const {
  const int id = ActionId(action);
  if (id == 0) return;
  action->setEnabled(IsEnabled(id));
  const int checked = IsChecked(id);
  // Checkable comes first because Qt ignores setChecked on an action that is not checkable.
  action->setCheckable(checked >= 0);
  if (checked >= 0) action->setChecked(checked == 1);
}

void CommandRouter::UpdateMenu(QMenu *menu) const {
  for (QAction *a : menu->actions()) {
    if (a->menu() != nullptr) UpdateMenu(a->menu());
    else Update(a);
  }
}

int ActionId(const QAction *action) { return action->data().isValid() ? action->data().toInt() : 0; }

}  // namespace fw
#endif
