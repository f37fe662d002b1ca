/*
 * Builds popup menus from flat MenuSpec tables and implements a read-only text view that shows
 * one. SetMenu only keeps the table; each context-menu request turns it into a fresh QMenu through
 * BuildMenu, which is then run or handed to the hook. Text enters through ViewText and leaves
 * through SelectedText, both as Latin-1.
 */
#include "ui/fw/text_view.h"

#ifdef KESTREL_HAVE_QT
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTextCursor>

namespace fw {
namespace {
// One hook shared by all views; while it is empty, contextMenuEvent runs the menu itself.
std::function<void(QMenu *, QPoint)> &MenuHook() {
  static std::function<void(QMenu *, QPoint)> hook;
  return hook;
}

// Lines end in "\r\n" or "\n" in the texts; the view wants "\n" only.
QString ViewText(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out.push_back(c);
  return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}
}  // namespace

QMenu *BuildMenu(const MenuSpec *items, int count, CommandRouter *router, QWidget *parent) {
  auto *menu = new QMenu(parent);
  QMenu *sub = nullptr;
  for (int i = 0; i < count; ++i) {
    const MenuSpec &m = items[i];
    // With {0,"A",0}, {5,"x",1}, {6,"y",0}, x goes into submenu A and y into the top menu. A level
    // 1 item with no submenu open also lands in the top menu.
    QMenu *into = m.level > 0 && sub != nullptr ? sub : menu;
    if (m.id == 0) {
      if (m.text != nullptr) sub = menu->addMenu(QString::fromLatin1(m.text));
      else into->addSeparator();
      continue;
    }
    if (m.level == 0) sub = nullptr;
    into->addAction(router->MakeAction(m.id, QString::fromLatin1(m.text), menu));
  }
  router->UpdateMenu(menu);
  return menu;
}

TextView::TextView(QWidget *parent, CommandRouter *router) : QPlainTextEdit(parent), commands_(router) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font("Courier");
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setBold(true);
  setFont(font);
}

// The table is not copied, so it must stay valid while the view uses it.
void TextView::SetMenu(const MenuSpec *items, int count) {
  menu_ = items;
  menuCount_ = count;
}

void TextView::AddFront(const std::string &text) {
  if (text.empty()) return;
  // The reader's place stays where it was unless it was at the top.
  QScrollBar *bar = verticalScrollBar();
  // Read before the insertion, which changes the scroll range.
  const bool atTop = bar->value() == bar->minimum();
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::Start);
  cursor.insertText(ViewText(text));
  if (atTop) bar->setValue(bar->minimum());
}

void TextView::AddEnd(const std::string &text) {
  if (text.empty()) return;
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(ViewText(text));
}

void TextView::SetAll(const std::string &text) { setPlainText(ViewText(text)); }

std::string TextView::SelectedText() const {
  QString s = textCursor().selectedText();
  // Qt separates the lines of a selection with U+2029, which has no Latin-1 form.
  s.replace(QChar(0x2029), QChar('\n'));
  return s.toLatin1().toStdString();
}

void TextView::CopySelection() {
  QApplication::clipboard()->setText(QString::fromLatin1(SelectedText().c_str()));
}

QPoint TextView::KeyboardMenuPoint() const { return mapToGlobal(QPoint(5, 5)); }

void TextView::SetMenuHook(std::function<void(QMenu *, QPoint)> hook) { MenuHook() = std::move(hook); }

// Without a table nothing pops up, not even the edit menu of QPlainTextEdit, because the base
// handler is not called.
void TextView::contextMenuEvent(QContextMenuEvent *event) {
  if (menu_ == nullptr) return;
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? KeyboardMenuPoint() : event->globalPos();
  QMenu *menu = BuildMenu(menu_, menuCount_, &commands_, this);
  // exec returns once the menu is closed; a hook must not keep the pointer, as the menu is deleted
  // right after.
  if (MenuHook()) MenuHook()(menu, at);
  else menu->exec(at);
  delete menu;
  event->accept();
}

}  // namespace fw
#endif
