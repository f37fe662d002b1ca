#include "station/console_host.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "core/display/display.h"
#include "platform/clock.h"
#include "station/console_data.h"
#include "station/mmi/mmi.h"
#include "station/mmi/mmi_line.h"

namespace {
std::atomic<bool> stopRequested{false};
int StopFd() {
  static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd;
}

void PrintStatusBar() {
  Display_Print("[%s][%s][%s]\n", Display_GetStatusChannelText().c_str(),
                Display_GetStatusStateText().c_str(), Display_GetStatusTxRxText().c_str());
}

// True when the line's verb is STATUS (and the line is a command, not a
// line of a message being typed).
bool IsStatusLine(const std::string &line) {
  if (Mmi_GetMessageMode() != 0 || line.empty() || line[0] == '#') return false;
  std::vector<char> copy(line.begin(), line.end());
  copy.push_back('\0');
  char *words[MMI_MAX_TOKENS + 1];
  const int count = Mmi_SplitWords(copy.data(), line.size(), words, MMI_MAX_TOKENS);
  return count > 0 && count <= MMI_MAX_TOKENS && Mmi_LookupKeyword(words[0]) == MMI_STATUS;
}
}  // namespace

void ConsoleHost_SubmitLine(const char *text, size_t length) {
  std::string line(text, length);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The data-transfer commands that stand in for the desktop's dialogs.
  if (Mmi_GetMessageMode() == 0 && ConsoleData_TakeLine(line)) return;
  const bool status = IsStatusLine(line);
  // The console has no status bar: STATUS shows the bar's texts as a line.
  if (MmiLine_Run(line.data(), line.size(), MMI_FROM_OPERATOR) && status) PrintStatusBar();
}

int ConsoleHost_StopFd() { return StopFd(); }
bool ConsoleHost_StopRequested() { return stopRequested.load(); }

void ConsoleHost_RequestStop() {
  stopRequested.store(true);
  const uint64_t one = 1;
  if (StopFd() >= 0) (void)!write(StopFd(), &one, sizeof one);
}

int ConsoleHost_Run(int inputFd) {
  StopFd();
  std::string pending;
  // A line longer than the interpreter takes is not kept whole: its first
  // characters are kept for the error, the rest is counted and dropped up
  // to its end, and none of it runs.
  bool dropping = false;
  std::string head;
  size_t dropped = 0;
  char lastDropped = '\0';
  bool inputOpen = true;
  while (inputOpen && !stopRequested.load()) {
    pollfd fds[2] = {{inputFd, POLLIN, 0}, {StopFd(), POLLIN, 0}};
    // In audio time a line waiting here is work: the clock stands still until it has run.
    const int n = Clock_Poll(fds, 2, -1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[4096];
    const ssize_t got = read(inputFd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      inputOpen = false;
    } else {
      pending.append(buf, static_cast<size_t>(got));
    }
    size_t nl;
    while (!stopRequested.load() && (nl = pending.find('\n')) != std::string::npos) {
      if (dropping) {
        size_t total = dropped + nl;
        if ((nl > 0 && pending[nl - 1] == '\r') || (nl == 0 && lastDropped == '\r')) --total;
        MmiLine_ReportTooLong(head.data(), head.size(), total);
        dropping = false;
      } else {
        ConsoleHost_SubmitLine(pending.data(), nl);
      }
      pending.erase(0, nl + 1);
    }
    // One more than the longest line (its "\r" may follow) is enough to know.
    if (!dropping && pending.size() > MMI_LINE_MAX + 1) {
      dropping = true;
      head = pending.substr(0, MMI_LINE_SHOWN);
      dropped = 0;
    }
    if (dropping && !pending.empty()) {
      dropped += pending.size();
      lastDropped = pending.back();
      pending.clear();
    }
    if (!inputOpen && !stopRequested.load()) {
      if (dropping)
        MmiLine_ReportTooLong(head.data(), head.size(), dropped);
      else if (!pending.empty())
        ConsoleHost_SubmitLine(pending.data(), pending.size());
    }
  }
  return 0;
}
