#include "station/mmi/mmi_line.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/api_queue.h"
#include "core/display/display.h"
#include "station/engine.h"
#include "station/mmi/mmi.h"

namespace {
constexpr int kWorkerWaitMs = 1000;
thread_local int outsideDepth = 0;

// The characters of the line without its line end.
size_t Content(const char *text, size_t length) {
  if (length > 0 && text[length - 1] == '\n') --length;
  if (length > 0 && text[length - 1] == '\r') --length;
  return length;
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
  {
    DisplayLineScope named(Display_Shown(text, content, MMI_LINE_SHOWN));
    Mmi_ExecuteLine(line.data());
  }
  if (source != MMI_FROM_FILE) MmiLine_WaitForWorker();
  return 1;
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
