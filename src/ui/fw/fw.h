// The thin window layer of the desktop interface, on Qt Widgets: the GUI
// thread, calls handed to it from other threads, message boxes and file
// dialogs, and the seams through which the test driver answers them.
#pragma once
#ifdef KESTREL_HAVE_QT
#include <functional>
#include <string>

class QWidget;

namespace fw {

// Dialog results and message-box buttons.
enum { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7, IDQUEUED = -1 };
enum BoxIcon { BOX_NONE = 0, BOX_WARNING = 1, BOX_INFORMATION = 2, BOX_QUESTION = 3, BOX_ERROR = 4 };
enum BoxButtons { BOX_OK = 0, BOX_OKCANCEL = 1, BOX_YESNO = 4 };

// True on the thread that runs the window system's event loop.
bool IsGuiThread();
// Runs fn later on the GUI thread; never waits, usable from any thread (with
// any lock held). Dropped when there is no application.
void Post(std::function<void()> fn);

// The caption of boxes that bring none of their own.
const char *DefaultCaption();

// A message box. On the GUI thread it is modal and returns the button
// pressed. From any other thread it is handed to the GUI thread, shown there
// without blocking anybody, and IDQUEUED is returned at once: an engine
// thread may hold the link lock, which a box must never wait under.
int MessageBox(const std::string &text, const std::string &caption = std::string(),
               int icon = BOX_WARNING, int buttons = BOX_OK);

// A box always handed to the GUI thread and shown there without a modal
// loop, from any thread (the GUI thread included, which may be inside a
// handler holding an engine lock).
void MessageBoxLater(const std::string &text, const std::string &caption = std::string(), int icon = BOX_WARNING);

// A file dialog (open: an existing file; otherwise a name to save under).
// filter as Qt takes it ("Text (*.txt);;All (*)"). Returns false on Cancel.
bool FileDialog(bool open, const std::string &title, const std::string &filter, std::string *path);

// Seams of the test driver. A box hook sees every box before it is shown and
// returns the button to press, or 0 to show the box for real.
struct BoxInfo {
  std::string text;
  std::string caption;
  int icon;
  int buttons;
  bool modal;  // shown on the GUI thread by the caller itself
};
void SetBoxHook(std::function<int(const BoxInfo &)> hook);
// A file hook answers file dialogs: returns false for Cancel.
void SetFileHook(std::function<bool(bool open, const std::string &title, std::string *path)> hook);

}  // namespace fw
#endif
