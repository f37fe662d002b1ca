// Modal dialogs and property sheets built from tables of controls. A dialog
// keeps one member per field and exchanges them with its controls; OK checks
// every field first and writes nothing when one fails.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "ui/fw/controls.h"
#include "ui/fw/fw.h"

class QTabWidget;
class QPushButton;

namespace fw {

class Dialog : public QDialog {
 public:
  // resourceId names the dialog (the test driver finds it by that id).
  Dialog(int resourceId, const char *caption, const ControlSpec *specs, int count, int width, int height,
         QWidget *parent = nullptr);
  ~Dialog() override;

  int ResourceId() const { return resourceId_; }
  Controls &Ctl() { return controls_; }

  // Fills the controls (OnInitDialog), runs the modal loop, returns IDOK or
  // IDCANCEL.
  int DoModal();
  void EndDialog(int result);
  // Exchanges members and controls; in the saving direction a field that
  // fails shows its message, takes the focus, and false is returned.
  bool UpdateData(bool save);
  // Escape (and the window's close button) do nothing when off.
  void SetEscapeCloses(bool on) { escapeCloses_ = on; }

  // The seam of the test driver: called inside the modal loop of every
  // dialog, as soon as the loop runs.
  static void SetModalHook(std::function<void(Dialog &)> hook);

  virtual bool OnInitDialog();
  virtual void DoDataExchange(DataExchange &) {}
  virtual void OnOK();
  virtual void OnCancel();
  // A button other than OK and Cancel.
  virtual void OnCommand(int) {}
  // The user changed a control.
  virtual void OnChange(int) {}

 protected:
  void reject() override;
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  int resourceId_;
  bool escapeCloses_ = true;
  Controls controls_;
};

// Dialogs by id: each dialog class the program opens registers a maker, so
// that the test driver can open any of them by its id.
using DialogMaker = std::function<Dialog *(QWidget *parent)>;
void RegisterDialog(int resourceId, DialogMaker make);
// A new dialog of that id (null when none is registered); the caller owns it.
Dialog *MakeDialog(int resourceId, QWidget *parent = nullptr);

class PropertySheet;

// One page of a property sheet: controls and members like a dialog; a change
// of any control marks the page modified, and Apply writes it.
class PropertyPage : public QWidget {
 public:
  PropertyPage(int resourceId, const char *title, const ControlSpec *specs, int count);
  int ResourceId() const { return resourceId_; }
  const char *Title() const { return title_; }
  Controls &Ctl() { return controls_; }
  bool IsModified() const { return modified_; }
  void SetModified(bool on);
  bool UpdateData(bool save);

  virtual void OnInitPage() { UpdateData(false); }
  virtual void DoDataExchange(DataExchange &) {}
  // Writes the page's values; the default only clears the modified mark.
  virtual bool OnApply();
  virtual void OnCommand(int) {}

 private:
  friend class PropertySheet;
  int resourceId_;
  const char *title_;
  bool modified_ = false;
  bool shown_ = false;  // has been the sheet's active page
  PropertySheet *sheet_ = nullptr;
  Controls controls_;
};

// A modal sheet of pages with OK, Cancel and Apply (enabled while a page is
// modified). Leaving a page checks its fields first: one out of range keeps
// the page. OK and Apply check and apply every page that has been shown.
class PropertySheet : public Dialog {
 public:
  PropertySheet(int resourceId, const char *caption, QWidget *parent = nullptr);
  void AddPage(PropertyPage *page);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  PropertyPage *Page(int i) const { return pages_[static_cast<size_t>(i)]; }
  void SetActivePage(int i);
  int ActivePage() const { return active_; }
  // Applies every page shown so far; false (and that page made active) when
  // a page's data fail.
  bool Apply();
  void PageChanged();

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCommand(int id) override;

 private:
  void OnTabChanged(int index);

  QTabWidget *tabs_;
  std::vector<PropertyPage *> pages_;
  int active_ = 0;
};

// Ids of the buttons every sheet has.
constexpr int ID_APPLY_NOW = 0x3021;

}  // namespace fw
#endif
