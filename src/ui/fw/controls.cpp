/*
 * Builds Qt widgets from a table of specs, reads and sets them by id, and moves values between
 * them and a window's members. Text crosses between std::string and QString as Latin-1, one byte
 * for each character, so string sizes can be compared with character limits. An exchange runs its
 * field calls in one direction: loading sets the controls at once, while saving reads and checks
 * each field and queues a write to its member. The first failure drops the queue and turns the
 * remaining field calls into no-ops. Commit must follow a saving pass, or the members keep their
 * old values.
 */
#include "ui/fw/controls.h"

#ifdef KESTREL_HAVE_QT
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fw {

const char kDdxInteger[] = "Please enter an integer.";
const char kDdxUnsigned[] = "Please enter a positive integer.";
const char kDdxIntegerRange[] = "Please enter an integer between %lld and %lld.";
const char kDdxTextLength[] = "Please enter no more than %d characters.";
const char kDdxSelectButton[] = "Please select a button.";

namespace {
QString Latin(const std::string &s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }
// Characters outside Latin-1 do not survive this conversion.
std::string FromQ(const QString &s) { return s.toLatin1().toStdString(); }
}  // namespace

// Both callbacks may be empty. They are copied into each connection, and the connections end when
// parent is destroyed.
void Controls::Create(QWidget *parent, const ControlSpec *specs, int count, std::function<void(int)> onCommand,
                      std::function<void(int)> onChange) {
  QButtonGroup *group = nullptr;
  for (int i = 0; i < count; ++i) {
    const ControlSpec &s = specs[i];
    const QString text = QString::fromLatin1(s.text ? s.text : "");
    QWidget *w = nullptr;
    const int id = s.id;
    // Each kind has to set w, because the steps after the switch use it without a check.
    switch (s.kind) {
      case CTL_STATIC: {
        auto *label = new QLabel(text, parent);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = label;
        break;
      }
      case CTL_EDIT: {
        auto *edit = new QLineEdit(text, parent);
        if (s.flags & CTL_PASSWORD) edit->setEchoMode(QLineEdit::Password);
        edit->setReadOnly((s.flags & CTL_READONLY) != 0);
        // textEdited comes from the user's typing and not from setText, so loading a value does
        // not report a change.
        QObject::connect(edit, &QLineEdit::textEdited, parent, [onChange, id] { if (onChange) onChange(id); });
        w = edit;
        break;
      }
      case CTL_MULTIEDIT: {
        auto *edit = new QPlainTextEdit(text, parent);
        edit->setReadOnly((s.flags & CTL_READONLY) != 0);
        // Unlike textEdited, textChanged also comes when the program sets the text, so SetText on
        // a multi-line edit calls onChange too.
        QObject::connect(edit, &QPlainTextEdit::textChanged, parent, [onChange, id] { if (onChange) onChange(id); });
        w = edit;
        break;
      }
      case CTL_CHECK: {
        auto *box = new QCheckBox(text, parent);
        QObject::connect(box, &QCheckBox::clicked, parent, [onChange, id] { if (onChange) onChange(id); });
        w = box;
        break;
      }
      case CTL_RADIO: {
        auto *radio = new QRadioButton(text, parent);
        // Each group is exclusive on its own, as the table's group marks say.
        if ((s.flags & CTL_GROUP) || group == nullptr) group = new QButtonGroup(parent);
        group->addButton(radio);
        QObject::connect(radio, &QRadioButton::clicked, parent, [onChange, id] { if (onChange) onChange(id); });
        w = radio;
        break;
      }
      case CTL_COMBO:
      case CTL_DROPLIST: {
        auto *combo = new QComboBox(parent);
        combo->setEditable(s.kind == CTL_COMBO);
        // The list is the program's: a typed text is the field's value, and
        // Enter goes on to the dialog's default button.
        combo->setInsertPolicy(QComboBox::NoInsert);
        if (!text.isEmpty()) combo->addItems(text.split('\n'));
        // Qt selects the first item added to an empty combo box. Resetting the index leaves
        // nothing chosen until a value is loaded.
        combo->setCurrentIndex(-1);
        QObject::connect(combo, &QComboBox::activated, parent, [onChange, id] { if (onChange) onChange(id); });
        if (combo->lineEdit())
          QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, parent,
                           [onChange, id] { if (onChange) onChange(id); });
        w = combo;
        break;
      }
      case CTL_LIST: {
        auto *list = new QListWidget(parent);
        if (!text.isEmpty()) list->addItems(text.split('\n'));
        QObject::connect(list, &QListWidget::itemClicked, parent, [onChange, id] { if (onChange) onChange(id); });
        w = list;
        break;
      }
      case CTL_BUTTON: {
        auto *button = new QPushButton(text, parent);
        // Push buttons in a dialog are auto-default unless told otherwise and would take over the
        // default role as the focus reaches them. With this off, CTL_DEFAULT alone decides which
        // button has it.
        button->setAutoDefault(false);
        button->setDefault((s.flags & CTL_DEFAULT) != 0);
        QObject::connect(button, &QPushButton::clicked, parent, [onCommand, id] { if (onCommand) onCommand(id); });
        w = button;
        break;
      }
      case CTL_GROUPBOX: w = new QGroupBox(text, parent); break;
    }
    // Any other kind of control ends the run of radio buttons, so a radio button after it starts a
    // new group even without CTL_GROUP. RadioGroup reads the table by the same rule.
    if (s.kind != CTL_RADIO) group = nullptr;
    w->setGeometry(s.x, s.y, s.w, s.h);
    w->setObjectName(QString::number(id));
    if (s.flags & CTL_HIDDEN) w->hide();
    if (s.flags & CTL_DISABLED) w->setEnabled(false);
    // Later siblings are stacked above earlier ones. Frames and labels go to the bottom so that
    // they do not cover the controls they surround.
    if (s.kind == CTL_GROUPBOX || s.kind == CTL_STATIC) w->lower();
    // Ids should be unique within a table: a repeated id replaces the earlier widget and spec here
    // but is listed twice in order_.
    widgets_[id] = w;
    specs_[id] = s;
    order_.push_back(id);
  }
}

QWidget *Controls::Get(int id) const {
  auto it = widgets_.find(id);
  return it == widgets_.end() ? nullptr : it->second;
}

// An unknown id counts as CTL_STATIC, so callers that compare with another kind need no separate
// test.
ControlKind Controls::Kind(int id) const {
  auto it = specs_.find(id);
  return it == specs_.end() ? CTL_STATIC : it->second.kind;
}

// An unknown id gives a null widget, on which every cast fails, so the call does nothing. In a
// combo box without an edit field the text has to match an item exactly, case included; otherwise
// findText gives -1 and the selection is cleared. List boxes are not set by text.
void Controls::SetText(int id, const std::string &text) {
  QWidget *w = Get(id);
  if (auto *e = qobject_cast<QLineEdit *>(w)) e->setText(Latin(text));
  else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) m->setPlainText(Latin(text));
  else if (auto *c = qobject_cast<QComboBox *>(w)) {
    if (c->isEditable()) c->setEditText(Latin(text));
    else c->setCurrentIndex(c->findText(Latin(text), Qt::MatchExactly | Qt::MatchCaseSensitive));
  } else if (auto *l = qobject_cast<QLabel *>(w)) l->setText(Latin(text));
  else if (auto *b = qobject_cast<QAbstractButton *>(w)) b->setText(Latin(text));
  else if (auto *g = qobject_cast<QGroupBox *>(w)) g->setTitle(Latin(text));
}

// A list box gives the text of its current item. An unknown id, or a list without a current item,
// gives an empty string.
std::string Controls::Text(int id) const {
  QWidget *w = Get(id);
  if (auto *e = qobject_cast<QLineEdit *>(w)) return FromQ(e->text());
  if (auto *m = qobject_cast<QPlainTextEdit *>(w)) return FromQ(m->toPlainText());
  if (auto *c = qobject_cast<QComboBox *>(w)) return FromQ(c->currentText());
  if (auto *l = qobject_cast<QLabel *>(w)) return FromQ(l->text());
  if (auto *b = qobject_cast<QAbstractButton *>(w)) return FromQ(b->text());
  if (auto *li = qobject_cast<QListWidget *>(w))
    return li->currentItem() ? FromQ(li->currentItem()->text()) : std::string();
  return std::string();
}

void Controls::SetCheck(int id, int checked) {
  if (auto *b = qobject_cast<QAbstractButton *>(Get(id))) b->setChecked(checked != 0);
}

int Controls::Check(int id) const {
  auto *b = qobject_cast<QAbstractButton *>(Get(id));
  return b != nullptr && b->isChecked() ? 1 : 0;
}

void Controls::Enable(int id, bool on) {
  if (QWidget *w = Get(id)) w->setEnabled(on);
}

// Qt also reports a control as disabled while its parent is disabled, whatever was last passed to
// Enable.
bool Controls::IsEnabled(int id) const {
  QWidget *w = Get(id);
  return w != nullptr && w->isEnabled();
}

void Controls::Show(int id, bool on) {
  if (QWidget *w = Get(id)) w->setVisible(on);
}

// Works on the line edit itself or on the one inside an editable combo box; other controls are
// left alone. Text set by the program keeps its case, since only edits by the user are handled.
void Controls::SetUpperCase(int id) {
  QWidget *w = Get(id);
  QLineEdit *edit = qobject_cast<QLineEdit *>(w);
  if (auto *combo = qobject_cast<QComboBox *>(w)) edit = combo->lineEdit();
  if (edit == nullptr) return;
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    // setText moves the cursor to the end, so its place is put back; otherwise a letter typed in
    // the middle would send the next one to the end. setText does not emit textEdited, so this
    // handler does not call itself.
    const int at = edit->cursorPosition();
    edit->setText(upper);
    edit->setCursorPosition(at);
  });
}

void Controls::SetLimit(int id, int maxChars) {
  QWidget *w = Get(id);
  // Zero or less means no limit of the caller's own, and 32767 characters are then allowed.
  // Multi-line edits get no limit here, which is why the exchange checks lengths again on saving.
  const int limit = maxChars > 0 ? maxChars : 32767;
  if (auto *e = qobject_cast<QLineEdit *>(w)) e->setMaxLength(limit);
  else if (auto *c = qobject_cast<QComboBox *>(w); c && c->lineEdit()) c->lineEdit()->setMaxLength(limit);
}

void Controls::ResetContent(int id) {
  QWidget *w = Get(id);
  if (auto *c = qobject_cast<QComboBox *>(w)) c->clear();
  else if (auto *l = qobject_cast<QListWidget *>(w)) l->clear();
}

void Controls::AddString(int id, const std::string &item) {
  QWidget *w = Get(id);
  if (auto *c = qobject_cast<QComboBox *>(w)) {
    const QString keep = c->isEditable() ? c->currentText() : QString();
    // The first item added to an empty combo box would become selected, and restoring the index
    // can change the edit text. Both are therefore saved before the item goes in.
    const int sel = c->currentIndex();
    c->addItem(Latin(item));
    // Adding an item never changes what is chosen.
    c->setCurrentIndex(sel);
    if (c->isEditable()) c->setEditText(keep);
  } else if (auto *l = qobject_cast<QListWidget *>(w)) {
    l->addItem(Latin(item));
  }
}

int Controls::Count(int id) const {
  QWidget *w = Get(id);
  if (auto *c = qobject_cast<QComboBox *>(w)) return c->count();
  if (auto *l = qobject_cast<QListWidget *>(w)) return l->count();
  return 0;
}

int Controls::CurSel(int id) const {
  QWidget *w = Get(id);
  if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentIndex();
  if (auto *l = qobject_cast<QListWidget *>(w)) return l->currentRow();
  return -1;
}

// An index of -1 clears the selection, matching what CurSel returns when nothing is chosen.
void Controls::SetCurSel(int id, int index) {
  QWidget *w = Get(id);
  if (auto *c = qobject_cast<QComboBox *>(w)) c->setCurrentIndex(index);
  else if (auto *l = qobject_cast<QListWidget *>(w)) l->setCurrentRow(index);
}

int Controls::FindExact(int id, const std::string &item) const {
  QWidget *w = Get(id);
  if (auto *c = qobject_cast<QComboBox *>(w)) return c->findText(Latin(item), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (auto *l = qobject_cast<QListWidget *>(w)) {
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->text() == Latin(item)) return i;
  }
  return -1;
}

// Collects firstId, whatever its flags, and the radio buttons after it up to the next CTL_GROUP
// mark or the next control of another kind. With radio buttons 10 (CTL_GROUP), 11, 12 and 20
// (CTL_GROUP), asking for 10 gives 10, 11, 12. An unknown firstId gives an empty list.
std::vector<int> Controls::RadioGroup(int firstId) const {
  std::vector<int> ids;
  bool in = false;
  for (int id : order_) {
    const ControlSpec &s = specs_.at(id);
    if (!in) {
      if (id == firstId) in = true;
      else continue;
    } else if (s.kind != CTL_RADIO || (s.flags & CTL_GROUP)) {
      break;
    }
    ids.push_back(id);
  }
  return ids;
}

void Controls::Click(int id) {
  QWidget *w = Get(id);
  // A disabled button ignores click(), so no callback runs for it.
  if (auto *b = qobject_cast<QAbstractButton *>(w)) b->click();
}

void Controls::Focus(int id) {
  if (QWidget *w = Get(id)) w->setFocus(Qt::OtherFocusReason);
}

int Controls::FocusedId() const {
  // The window's own focus child: it is kept while the window is inactive.
  if (widgets_.empty()) return 0;
  QWidget *f = widgets_.begin()->second->window()->focusWidget();
  // The focus may sit in a widget inside a control, such as the line edit of an editable combo
  // box, so ancestors count as well. The result is 0 when none of these controls has the focus.
  for (const auto &[id, w] : widgets_)
    if (w == f || (f != nullptr && w->isAncestorOf(f))) return id;
  return 0;
}

// ---- Data exchange ----

bool DataExchange::Begin() { return !failed_; }

void DataExchange::Fail(int id, const std::string &message) {
  failed_ = true;
  failedId_ = id;
  message_ = message;
  writes_.clear();
}

// Parses the whole trimmed text as a decimal number; on failure it records the message and returns
// false, leaving out unset. The bounds are checked only when ranged is true, so callers without a
// range must check the width of their own type.
bool DataExchange::ReadInteger(int id, bool isUnsigned, long long lo, long long hi, bool ranged, long long *out) {
  std::string text = c_->Text(id);
  // Blanks around the number are allowed, as the classic parser allows them.
  const size_t first = text.find_first_not_of(" \t");
  const size_t last = text.find_last_not_of(" \t");
  // Text made up only of blanks becomes empty and fails below; " 42 " becomes "42".
  text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  char buf[128];
  auto parseFail = [&] {
    if (ranged) {
      std::snprintf(buf, sizeof buf, kDdxIntegerRange, lo, hi);
      Fail(id, buf);
    } else {
      Fail(id, isUnsigned ? kDdxUnsigned : kDdxInteger);
    }
    return false;
  };
  // The minus sign has to be refused here, as strtoll would accept it and UInt checks only the
  // upper bound: -5 would end up as 4294967291.
  if (text.empty() || (isUnsigned && text[0] == '-')) return parseFail();
  errno = 0;
  char *end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  // errno catches numbers too large for long long, and the end pointer catches trailing text:
  // "12a" stops at the a and fails.
  if (errno != 0 || end == text.c_str() || *end != '\0') return parseFail();
  if (ranged && (v < lo || v > hi)) return parseFail();
  *out = v;
  return true;
}

void DataExchange::Int(int id, int *value) {
  if (!Begin()) return;
  if (!save_) { c_->SetText(id, std::to_string(*value)); return; }
  long long v;
  if (!ReadInteger(id, false, INT32_MIN, INT32_MAX, false, &v)) return;
  // The number was parsed as a long long without a range check, so 3000000000 gets this far and is
  // refused here instead of being cut to fit an int.
  if (v < INT32_MIN || v > INT32_MAX) { Fail(id, kDdxInteger); return; }
  // The parsed number is held in the closure and the member is written at Commit, so the pointer
  // must stay valid until then.
  writes_.push_back([value, v] { *value = static_cast<int>(v); });
}

// The bounds are inclusive and are quoted in the message: with 1 and 10, entering 11 asks for an
// integer between 1 and 10. Bounds of type int also make the later cast lossless.
void DataExchange::Int(int id, int *value, int lo, int hi) {
  if (!Begin()) return;
  if (!save_) { c_->SetText(id, std::to_string(*value)); return; }
  long long v;
  if (!ReadInteger(id, false, lo, hi, true, &v)) return;
  writes_.push_back([value, v] { *value = static_cast<int>(v); });
}

void DataExchange::UInt(int id, unsigned *value) {
  if (!Begin()) return;
  if (!save_) { c_->SetText(id, std::to_string(*value)); return; }
  long long v;
  if (!ReadInteger(id, true, 0, UINT32_MAX, false, &v)) return;
  // 4294967295 is the largest value accepted; 4294967296 fails instead of wrapping to 0.
  if (v > static_cast<long long>(UINT32_MAX)) { Fail(id, kDdxUnsigned); return; }
  writes_.push_back([value, v] { *value = static_cast<unsigned>(v); });
}

void DataExchange::UInt(int id, unsigned *value, unsigned lo, unsigned hi) {
  if (!Begin()) return;
  if (!save_) { c_->SetText(id, std::to_string(*value)); return; }
  long long v;
  if (!ReadInteger(id, true, lo, hi, true, &v)) return;
  writes_.push_back([value, v] { *value = static_cast<unsigned>(v); });
}

void DataExchange::Long(int id, long *value) {
  // The station's long fields are 32 bits wide, as the file holds them.
  if (!Begin()) return;
  if (!save_) { c_->SetText(id, std::to_string(*value)); return; }
  long long v;
  if (!ReadInteger(id, false, INT32_MIN, INT32_MAX, false, &v)) return;
  if (v < INT32_MIN || v > INT32_MAX) { Fail(id, kDdxInteger); return; }
  writes_.push_back([value, v] { *value = static_cast<long>(v); });
}

// Here lo and hi alone bound the value, so the caller's range must fit the width in which the
// field is stored.
void DataExchange::Long(int id, long *value, long lo, long hi) {
  if (!Begin()) return;
  if (!save_) { c_->SetText(id, std::to_string(*value)); return; }
  long long v;
  if (!ReadInteger(id, false, lo, hi, true, &v)) return;
  writes_.push_back([value, v] { *value = static_cast<long>(v); });
}

namespace {
// Drops spaces and tabs at both ends and keeps those inside, so " a b " becomes "a b".
std::string Trimmed(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
}  // namespace

// On loading, maxChars limits what can be typed. On saving, the rule alone decides, and the value
// it gives, not the typed text, is what reaches the member.
void DataExchange::Ruled(int id, std::string *value, TextRule take, const char *rule, int maxChars) {
  if (!Begin()) return;
  if (!save_) {
    if (maxChars > 0) c_->SetLimit(id, maxChars);
    c_->SetText(id, *value);
    return;
  }
  std::string v;
  if (!take(Trimmed(c_->Text(id)).c_str(), &v)) {
    Fail(id, rule);
    return;
  }
  writes_.push_back([value, v] { *value = v; });
}

void DataExchange::Ruled(int id, int *value, IntRule take, const char *rule) {
  if (!Begin()) return;
  if (!save_) { c_->SetText(id, std::to_string(*value)); return; }
  int v = 0;
  if (!take(Trimmed(c_->Text(id)).c_str(), &v)) {
    Fail(id, rule);
    return;
  }
  writes_.push_back([value, v] { *value = v; });
}

void DataExchange::Ruled(int id, long *value, IntRule take, const char *rule) {
  if (!Begin()) return;
  if (!save_) { c_->SetText(id, std::to_string(*value)); return; }
  // The rule gives an int, which is widened to long when the member is written.
  int v = 0;
  if (!take(Trimmed(c_->Text(id)).c_str(), &v)) {
    Fail(id, rule);
    return;
  }
  writes_.push_back([value, v] { *value = v; });
}

// The text is kept as typed, with its blanks, unlike in the Ruled fields.
void DataExchange::Text(int id, std::string *value, int maxChars) {
  if (!Begin()) return;
  if (!save_) {
    if (maxChars > 0) c_->SetLimit(id, maxChars);
    c_->SetText(id, *value);
    return;
  }
  std::string v = c_->Text(id);
  // Typing limits do not reach multi-line edits, so the length has to be checked here too.
  if (maxChars > 0 && static_cast<int>(v.size()) > maxChars) {
    char buf[96];
    std::snprintf(buf, sizeof buf, kDdxTextLength, maxChars);
    Fail(id, buf);
    return;
  }
  writes_.push_back([value, v] { *value = v; });
}

void DataExchange::Text(int id, char *buffer, int size, int maxChars) {
  // The limit never lets a text overrun the buffer.
  const int limit = maxChars > 0 && maxChars < size ? maxChars : size - 1;
  if (!Begin()) return;
  if (!save_) {
    c_->SetLimit(id, limit);
    // strnlen keeps the read inside a buffer that is filled to its last byte without a terminating
    // zero.
    c_->SetText(id, std::string(buffer, strnlen(buffer, static_cast<size_t>(size))));
    return;
  }
  std::string v = c_->Text(id);
  if (static_cast<int>(v.size()) > limit) {
    char buf[96];
    std::snprintf(buf, sizeof buf, kDdxTextLength, limit);
    Fail(id, buf);
    return;
  }
  // Clearing the whole buffer first removes what is left of a longer old text and supplies the
  // terminator. With size 16 and maxChars 16 the limit is 15, so at least one zero byte follows
  // the text.
  writes_.push_back([buffer, size, v] {
    std::memset(buffer, 0, static_cast<size_t>(size));
    std::memcpy(buffer, v.data(), v.size());
  });
}

// Any value but 0 loads as checked and saves as 1, so a member holding 2 comes back as 1.
void DataExchange::Check(int id, int *value) {
  if (!Begin()) return;
  if (!save_) { c_->SetCheck(id, *value); return; }
  const int v = c_->Check(id);
  writes_.push_back([value, v] { *value = v; });
}

void DataExchange::Radio(int firstId, int *value) {
  if (!Begin()) return;
  const std::vector<int> ids = c_->RadioGroup(firstId);
  if (!save_) {
    for (size_t i = 0; i < ids.size(); ++i) c_->SetCheck(ids[i], static_cast<int>(i) == *value ? 1 : 0);
    return;
  }
  // The member holds a position in the group, not an id: the third button gives 2, and -1 means
  // that none is checked.
  int v = -1;
  for (size_t i = 0; i < ids.size(); ++i)
    if (c_->Check(ids[i])) v = static_cast<int>(i);
  writes_.push_back([value, v] { *value = v; });
}

void DataExchange::ComboExact(int id, std::string *value, int maxChars) {
  if (!Begin()) return;
  if (!save_) {
    if (maxChars > 0) c_->SetLimit(id, maxChars);
    // When no item matches, an editable combo box shows the value as free text, while a drop list
    // is left without a selection and would then save an empty string.
    const int index = c_->FindExact(id, *value);
    if (index >= 0) c_->SetCurSel(id, index);
    else if (c_->Kind(id) == CTL_COMBO) c_->SetText(id, *value);
    else c_->SetCurSel(id, -1);
    return;
  }
  std::string v = c_->Text(id);
  if (maxChars > 0 && static_cast<int>(v.size()) > maxChars) {
    char buf[96];
    std::snprintf(buf, sizeof buf, kDdxTextLength, maxChars);
    Fail(id, buf);
    return;
  }
  writes_.push_back([value, v] { *value = v; });
}

// The queue is filled only when saving, so after a loading pass this writes nothing.
void DataExchange::Commit() {
  if (failed_) return;
  for (auto &w : writes_) w();
  writes_.clear();
}

}  // namespace fw
#endif
