// A driver for window tests: scripts for the modal dialogs that will open
// (by dialog id, in order, nested ones included), answers for message boxes
// and file dialogs, and a grab of a window to a PNG file. Works headless
// with QT_QPA_PLATFORM=offscreen. One driver at a time, on the GUI thread.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ui/fw/dialog.h"
#include "ui/fw/fw.h"

class QWidget;

namespace fw {

class TestDriver {
 public:
  TestDriver();
  ~TestDriver();

  // The next dialog with this id that opens runs the script inside its modal
  // loop. The script sets controls and ends with PressOk/PressCancel (or
  // leaves the dialog open for a later step). A dialog that opens with no
  // script waiting is cancelled and counted.
  void OnDialog(int resourceId, std::function<void(Dialog &)> script);
  // Opens the registered dialog of that id modally (its script must be
  // queued first); returns IDOK, IDCANCEL, or 0 when no such dialog exists.
  int Open(int resourceId);
  // Message boxes: recorded, answered with the button given (OK by default).
  void AnswerBoxes(int button) { boxAnswer_ = button; }
  const std::vector<BoxInfo> &Boxes() const { return boxes_; }
  // File dialogs: answered with this path, or cancelled when empty.
  void AnswerFiles(const std::string &path) { filePath_ = path; }

  const std::vector<int> &Opened() const { return opened_; }
  const std::vector<int> &Unexpected() const { return unexpected_; }
  size_t Pending() const { return scripts_.size(); }

  // Controls by id, as a user would use them.
  static void SetText(Dialog &d, int id, const std::string &text) { d.Ctl().SetText(id, text); }
  static std::string Text(Dialog &d, int id) { return d.Ctl().Text(id); }
  static void Click(Dialog &d, int id) { d.Ctl().Click(id); }
  static void PressOk(Dialog &d) { d.OnOK(); }
  static void PressCancel(Dialog &d) { d.OnCancel(); }
  // Sends the Escape key to the dialog.
  static void PressEscape(Dialog &d);

  // Lets the GUI thread handle what is queued, until pred holds or ms pass.
  static bool PumpUntil(const std::function<bool()> &pred, int ms = 2000);
  // Renders the window to a PNG file (folders made as needed).
  static bool Grab(QWidget *window, const std::string &path);

 private:
  struct Script {
    int id;
    std::function<void(Dialog &)> run;
  };
  void Opened(Dialog &d);

  std::deque<Script> scripts_;
  std::vector<int> opened_;
  std::vector<int> unexpected_;
  std::vector<BoxInfo> boxes_;
  int boxAnswer_ = IDOK;
  std::string filePath_;
};

}  // namespace fw
#endif
