#include "station/mmi/mmi_line.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/api_queue.h"
#include "core/display/display.h"
#include "platform/clock.h"
#include "platform/wake.h"
#include "station/engine.h"
#include "station/mmi/command_file.h"
#include "station/mmi/mmi.h"

// The command-file depths of the reading thread (command_file.cpp): a line
// handed over runs at its reader's depth.
extern thread_local int commandFileDepth;
extern thread_local int noWaitDepth;

// DELAY's pause (mmi.cpp).
void Mmi_SleepMs(int ms);

namespace {
constexpr int kWorkerWaitMs = 1000;
thread_local int outsideDepth = 0;

// One line handed to the worker, with what the interpreter must see of the
// thread that read it, and what the line leaves to that thread.
struct HandedLine {
  std::vector<char> text;  // NUL-terminated; the interpreter changes it in place
  std::string shown;
  // A task instead of a line (MmiLine_RunTask).
  void (*task)(void *) = nullptr;
  void *taskArg = nullptr;
  DisplayCapture *capture = nullptr;  // the reader's, if it collects what the line prints
  std::thread::id origin;
  int fileDepth = 0;
  int outside = 0;
  // Results, written by the worker before `done`.
  int error = 0;
  int sleepMs = 0;
  std::vector<std::string> files;
  bool done = false;
};

struct Handover {
  std::mutex lock;
  ClockCondition finished;
  std::deque<HandedLine *> lines;
};
Handover &TheHandover() {
  static Handover h;
  return h;
}

// The line the worker is carrying out for a reader, null otherwise.
thread_local HandedLine *onBehalf = nullptr;

// The characters of the line without its line end.
size_t Content(const char *text, size_t length) {
  if (length > 0 && text[length - 1] == '\n') --length;
  if (length > 0 && text[length - 1] == '\r') --length;
  return length;
}

void RunHere(std::vector<char> &line, std::string shown) {
  DisplayLineScope named(std::move(shown));
  // What one line prints reads in its own order in the newest-first event
  // pane too, and ends with a line end, so no later text joins its last line.
  DisplayBlockScope oneText(true);
  Mmi_ExecuteLine(line.data());
}

// On the worker: the interpreter sees the reader's source and depth.
void RunOnBehalf(HandedLine *h) {
  if (h->task != nullptr) {
    h->task(h->taskArg);
    return;
  }
  DisplayCaptureScope capture(h->capture);
  const int depth = commandFileDepth;
  const int outside = outsideDepth;
  const std::thread::id origin = Mmi_SetLineOrigin(h->origin);
  commandFileDepth = h->fileDepth;
  outsideDepth = h->outside;
  onBehalf = h;
  RunHere(h->text, h->shown);
  h->error = Mmi_GetLastError();
  onBehalf = nullptr;
  outsideDepth = outside;
  commandFileDepth = depth;
  Mmi_SetLineOrigin(origin);
}

bool HandOver() {
  return Engine_IsRunning() && !Engine_OnWorkerThread() && noWaitDepth == 0;
}

// Hands the line (or task) to the worker and waits until it has run. One
// the worker never took (the engine stopped meanwhile) runs here.
void Hand(HandedLine &h) {
  Handover &q = TheHandover();
  {
    std::unique_lock<std::mutex> hold(q.lock);
    q.lines.push_back(&h);
    Platform_WakeWorker();
    while (!h.done) {
      q.finished.WaitFor(hold, 50, [&h] { return h.done; });
      if (h.done || Engine_IsRunning()) continue;
      // No worker any more: taken back if still waiting, else it is running
      // its last line and finishes it.
      for (auto it = q.lines.begin(); it != q.lines.end(); ++it) {
        if (*it != &h) continue;
        q.lines.erase(it);
        hold.unlock();
        if (h.task != nullptr)
          h.task(h.taskArg);
        else
          RunHere(h.text, h.shown);
        return;
      }
    }
  }
  if (h.task != nullptr) return;
  Mmi_SetLastError(h.error);
  if (h.sleepMs > 0) Mmi_SleepMs(h.sleepMs);
  for (const std::string &file : h.files) CommandFile_Run(file.c_str());
}

void RunOnWorker(std::vector<char> &line, std::string shown) {
  HandedLine h;
  h.text = std::move(line);
  h.shown = std::move(shown);
  h.origin = Mmi_LineOrigin();
  h.fileDepth = commandFileDepth;
  h.outside = outsideDepth;
  h.capture = Display_CurrentCapture();
  Hand(h);
}
}  // namespace

void MmiLine_ReportTooLong(const char *start, size_t startLength, size_t total) {
  const size_t shown = startLength < MMI_LINE_SHOWN ? startLength : MMI_LINE_SHOWN;
  Display_Print("* LINE TOO LONG (%zu CHARACTERS, AT MOST %zu), NOT RUN: %s...\n", total, MMI_LINE_MAX,
                Display_Escape(start, shown, false).c_str());
}

int MmiLine_Run(const char *text, size_t length, MmiLineSource source) {
  if (text == nullptr) return 0;
  const size_t content = Content(text, length);
  if (content > MMI_LINE_MAX) {
    MmiLine_ReportTooLong(text, content, content);
    return 0;
  }
  // The interpreter changes the line in place.
  std::vector<char> line(text, text + length);
  line.push_back('\0');
  std::string shown = Display_Shown(text, content, MMI_LINE_SHOWN);
  if (HandOver())
    RunOnWorker(line, std::move(shown));
  else
    RunHere(line, std::move(shown));
  if (source != MMI_FROM_FILE) MmiLine_WaitForWorker();
  return 1;
}

int MmiLine_RunHandedOver() {
  Handover &q = TheHandover();
  int ran = 0;
  for (;;) {
    HandedLine *h = nullptr;
    {
      std::lock_guard<std::mutex> hold(q.lock);
      if (q.lines.empty()) break;
      h = q.lines.front();
      q.lines.pop_front();
    }
    RunOnBehalf(h);
    {
      std::lock_guard<std::mutex> hold(q.lock);
      h->done = true;
    }
    q.finished.NotifyAll();
    ++ran;
  }
  return ran;
}

int MmiLine_OnBehalfOfReader() { return onBehalf != nullptr ? 1 : 0; }

void MmiLine_LeaveFileToReader(const char *path) {
  if (onBehalf != nullptr && path != nullptr) onBehalf->files.emplace_back(path);
}

void MmiLine_LeaveSleepToReader(int ms) {
  if (onBehalf != nullptr) onBehalf->sleepMs += ms;
}

void MmiLine_RunTask(void (*task)(void *), void *arg) {
  if (task == nullptr) return;
  if (!HandOver()) {
    task(arg);
    return;
  }
  HandedLine h;
  h.task = task;
  h.taskArg = arg;
  Hand(h);
}

void MmiLine_RunFromOutside(char *line) {
  if (line == nullptr) return;
  ++outsideDepth;
  MmiLine_Run(line, std::strlen(line), MMI_FROM_OUTSIDE);
  --outsideDepth;
}

int MmiLine_FromOutside() { return outsideDepth > 0 ? 1 : 0; }

void MmiLine_WaitForWorker() {
  if (!Engine_IsRunning() || Engine_OnWorkerThread()) return;
  Api_WaitForQueued(kWorkerWaitMs);
}
