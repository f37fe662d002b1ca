// A small builder for the control tables of the configuration dialogs: the
// large ones are laid out in loops over their field tables, and their labels
// and frames need ids of their own that no field uses.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <QComboBox>
#include <QLineEdit>

#include <vector>

#include "ui/fw/controls.h"

// Labels and frames take ids from here up; the fields' ids are below 2000.
constexpr int kConfigLabelBase = 20000;

class ConfigLayout {
 public:
  void Add(int id, fw::ControlKind kind, const char *text, int x, int y, int w, int h, int flags) {
    specs_.push_back({id, kind, text, x, y, w, h, flags});
  }
  void Label(const char *text, int x, int y, int w, int h) {
    Add(nextLabel_++, fw::CTL_STATIC, text, x, y, w, h, 0);
  }
  void Group(const char *text, int x, int y, int w, int h) {
    Add(nextLabel_++, fw::CTL_GROUPBOX, text, x, y, w, h, 0);
  }
  std::vector<fw::ControlSpec> Take() { return std::move(specs_); }

 private:
  std::vector<fw::ControlSpec> specs_;
  int nextLabel_ = kConfigLabelBase;
};

#endif
