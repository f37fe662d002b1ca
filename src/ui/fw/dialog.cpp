/*
 * Runs modal dialogs and tabbed property sheets on top of the id-based controls and their data
 * exchange. Button presses come in through the callbacks given to Controls::Create, and UpdateData
 * moves values by running DoDataExchange and committing the result. When a field fails, its
 * message is shown, the focus goes to it and the window stays open. A sheet tracks which pages
 * were shown or modified, and Apply reads just those. Pages have to be added before OnInitDialog,
 * which loads them and sizes the sheet around them.
 */
#include "ui/fw/dialog.h"

#ifdef KESTREL_HAVE_QT
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>

namespace fw {
namespace {
std::function<void(Dialog &)> &ModalHook() {
  static std::function<void(Dialog &)> hook;
  return hook;
}

// Shows the failed field's message and puts the focus back into it.
void ReportFailure(Controls &c, const DataExchange &dx) {
  MessageBox(dx.Message(), std::string(), BOX_WARNING, BOX_OK);
  c.Focus(dx.FailedId());
  if (auto *edit = qobject_cast<QLineEdit *>(c.Get(dx.FailedId()))) edit->selectAll();
}
// A static inside a function is built on first use, so RegisterDialog also works while other
// static objects are still being initialised.
std::map<int, DialogMaker> &Makers() {
  static std::map<int, DialogMaker> makers;
  return makers;
}
}  // namespace

void RegisterDialog(int resourceId, DialogMaker make) { Makers()[resourceId] = std::move(make); }

// Gives null when no maker is registered for the id.
Dialog *MakeDialog(int resourceId, QWidget *parent) {
  auto it = Makers().find(resourceId);
  return it == Makers().end() ? nullptr : it->second(parent);
}

Dialog::Dialog(int resourceId, const char *caption, const ControlSpec *specs, int count, int width, int height,
               QWidget *parent)
    : QDialog(parent), resourceId_(resourceId) {
  setWindowTitle(QString::fromLatin1(caption));
  setFixedSize(width, height);
  setObjectName(QString::number(resourceId));
  controls_.Create(
      this, specs, count,
      [this](int id) {
        if (id == IDOK) OnOK();
        else if (id == IDCANCEL) OnCancel();
        else OnCommand(id);
      },
      [this](int id) { OnChange(id); });
}

Dialog::~Dialog() = default;

void Dialog::SetModalHook(std::function<void(Dialog &)> hook) { ModalHook() = std::move(hook); }

bool Dialog::OnInitDialog() { return UpdateData(false); }

int Dialog::DoModal() {
  OnInitDialog();
  if (ModalHook()) {
    // A zero timer fires once exec has started its event loop, so the hook meets a running dialog.
    // The hook is tested again because it may have been cleared in the meantime.
    QTimer::singleShot(0, this, [this] {
      if (ModalHook()) ModalHook()(*this);
    });
  }
  const int rc = exec();
  // Any result other than IDOK is reported as IDCANCEL, so callers have two cases to handle.
  return rc == IDOK ? IDOK : IDCANCEL;
}

void Dialog::EndDialog(int result) { done(result); }

bool Dialog::UpdateData(bool save) {
  DataExchange dx(&controls_, save);
  DoDataExchange(dx);
  if (dx.Failed()) {
    ReportFailure(controls_, dx);
    return false;
  }
  dx.Commit();
  return true;
}

void Dialog::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

// QDialog calls this for Escape and when the window is closed, so both end as a cancel or are
// ignored together.
void Dialog::reject() {
  if (escapeCloses_) OnCancel();
}

void Dialog::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape && !escapeCloses_) {
    event->accept();
    return;
  }
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    // Enter is OK unless a button other than OK has the focus.
    const int focused = controls_.FocusedId();
    // With no known control focused the id is 0, whose Kind is CTL_STATIC, and Enter then acts as
    // OK. A focused button is clicked instead. The event is accepted even when nothing is done,
    // which keeps QDialog from pressing its default button.
    if (focused != 0 && controls_.Kind(focused) == CTL_BUTTON) {
      controls_.Click(focused);
    } else if (controls_.Kind(focused) != CTL_MULTIEDIT && controls_.Has(IDOK)) {
      OnOK();
    }
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void Dialog::closeEvent(QCloseEvent *event) {
  if (!escapeCloses_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// ---- Property pages and sheets ----

PropertyPage::PropertyPage(int resourceId, const char *title, const ControlSpec *specs, int count)
    : resourceId_(resourceId), title_(title) {
  setObjectName(QString::number(resourceId));
  controls_.Create(
      this, specs, count, [this](int id) { OnCommand(id); }, [this](int) { SetModified(true); });
}

void PropertyPage::SetModified(bool on) {
  modified_ = on;
  // A page has no sheet until AddPage sets one, so changes made before that only set the flag.
  if (sheet_ != nullptr) sheet_->PageChanged();
}

bool PropertyPage::UpdateData(bool save) {
  DataExchange dx(&controls_, save);
  DoDataExchange(dx);
  if (dx.Failed()) {
    ReportFailure(controls_, dx);
    return false;
  }
  dx.Commit();
  return true;
}

bool PropertyPage::OnApply() {
  SetModified(false);
  return true;
}

namespace {
// The zero positions are placeholders; OnInitDialog places the buttons once the size of the pages
// is known.
const ControlSpec kSheetButtons[] = {
    {IDOK, CTL_BUTTON, "OK", 0, 0, 75, 23, CTL_DEFAULT},
    {IDCANCEL, CTL_BUTTON, "Cancel", 0, 0, 75, 23, 0},
    {ID_APPLY_NOW, CTL_BUTTON, "&Apply", 0, 0, 75, 23, CTL_DISABLED},
};
}  // namespace

PropertySheet::PropertySheet(int resourceId, const char *caption, QWidget *parent)
    : Dialog(resourceId, caption, kSheetButtons, 3, 300, 200, parent), tabs_(new QTabWidget(this)) {
  QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

void PropertySheet::AddPage(PropertyPage *page) {
  page->sheet_ = this;
  // Pages and tabs are added together, so an index means the same page in pages_ and in tabs_.
  pages_.push_back(page);
  tabs_->addTab(page, QString::fromLatin1(page->Title()));
}

void PropertySheet::SetActivePage(int i) {
  if (i < 0 || i >= PageCount()) return;
  // Signals are blocked so that a switch made by the program does not run OnTabChanged, which
  // would check the page being left.
  const QSignalBlocker quiet(tabs_);
  tabs_->setCurrentIndex(i);
  active_ = i;
  pages_[static_cast<size_t>(i)]->shown_ = true;
}

// The operator chose another tab: the page left must hold good data first.
void PropertySheet::OnTabChanged(int index) {
  if (index == active_ || index < 0 || index >= PageCount()) return;
  // The tab has already changed when this signal arrives, so a page that fails its check is
  // brought back by resetting the index, with signals blocked to avoid entering here again.
  if (active_ >= 0 && active_ < PageCount() && !pages_[static_cast<size_t>(active_)]->UpdateData(true)) {
    const QSignalBlocker quiet(tabs_);
    tabs_->setCurrentIndex(active_);
    return;
  }
  active_ = index;
  pages_[static_cast<size_t>(index)]->shown_ = true;
}

void PropertySheet::PageChanged() {
  bool any = false;
  for (PropertyPage *p : pages_) any = any || p->IsModified();
  Ctl().Enable(ID_APPLY_NOW, any);
}

bool PropertySheet::OnInitDialog() {
  // The sheet is as large as its largest page.
  int w = 250, h = 150;
  for (PropertyPage *p : pages_) {
    const QRect r = p->childrenRect();
    w = std::max(w, r.right() + 12);
    h = std::max(h, r.bottom() + 12);
    p->OnInitPage();
    // Loading a multi-line edit reports a change and would mark the page as modified, so the flag
    // is cleared after OnInitPage.
    p->modified_ = false;
  }
  if (!pages_.empty()) SetActivePage(std::clamp(tabs_->currentIndex(), 0, PageCount() - 1));
  const int tabsH = h + 30;
  setFixedSize(w + 20, tabsH + 50);
  tabs_->setGeometry(10, 10, w, tabsH);
  // Buttons are placed from right to left, 80 pixels apart. At the minimum width of 250, x starts
  // at 260, which puts Apply at 185, Cancel at 105 and OK at 25; Apply then ends level with the
  // tabs.
  int x = w + 10;
  for (int id : {static_cast<int>(ID_APPLY_NOW), static_cast<int>(IDCANCEL), static_cast<int>(IDOK)}) {
    x -= 80;
    Ctl().Get(id)->move(x + 5, tabsH + 20);
  }
  PageChanged();
  return true;
}

bool PropertySheet::Apply() {
  for (size_t i = 0; i < pages_.size(); ++i) {
    PropertyPage *p = pages_[i];
    // A page neither shown nor modified is skipped, so its members keep their values.
    if (!p->shown_ && !p->IsModified()) continue;
    if (!p->UpdateData(true)) {
      // The failing page is brought to the front so that the operator sees the field. Pages before
      // it have already been saved and applied, and stay so.
      SetActivePage(static_cast<int>(i));
      return false;
    }
    if (!p->OnApply()) return false;
  }
  PageChanged();
  return true;
}

void PropertySheet::OnOK() {
  if (Apply()) EndDialog(IDOK);
}

void PropertySheet::OnCommand(int id) {
  if (id == ID_APPLY_NOW) Apply();
}

}  // namespace fw
#endif
