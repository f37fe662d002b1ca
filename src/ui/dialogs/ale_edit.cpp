#include "ui/dialogs/ale_edit.h"

#ifdef KESTREL_HAVE_QT
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <cctype>

#include "core/ale_chars.h"

namespace {
constexpr int kBackspace = 8;
constexpr char kMarker = static_cast<char>(0x80);
}  // namespace

CAleEdit::CAleEdit(QLineEdit *edit, AleEditOwner *owner) : QObject(edit), edit_(edit), owner_(owner) {
  edit->installEventFilter(this);
  // Nothing reaches the text but through the owner: no pasting or dropping.
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  edit->setAcceptDrops(false);
}

void CAleEdit::OnChar(int key, int, int) {
  const int c = key >= 0 && key < 128 ? std::toupper(key) : key;
  if (c >= 0 && c < 128 && AleUtil_IsExtendedChar(c)) {
    std::string &text = owner_->AleInputText();
    text.push_back(static_cast<char>(c));
    text.push_back(kMarker);
    owner_->AleRefresh();
  } else if (key == kBackspace) {
    owner_->AleBackspace();
  }
}

bool CAleEdit::eventFilter(QObject *watched, QEvent *event) {
  if (watched != edit_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto *key = static_cast<QKeyEvent *>(event);
  switch (key->key()) {
    // Moving through the dialog and its buttons stays the dialog's.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      return false;
    // The caret may move; the text does not change.
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
      return false;
    case Qt::Key_Backspace:
      OnChar(kBackspace, 1, 0);
      return true;
    default:
      break;
  }
  const QString text = key->text();
  // Each message is one character, repeated ones included.
  if (text.size() == 1 && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0)
    OnChar(text.at(0).unicode(), 1, 0);
  return true;
}
#endif
