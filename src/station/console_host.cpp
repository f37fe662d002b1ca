#include "station/console_host.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <sys/eventfd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "core/display/display.h"
#include "station/mmi/mmi.h"

namespace {
std::atomic<bool> stopRequested{false};
int StopFd() {
  static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd;
}

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

void PrintStatusBar() {
  Display_Print("[%s][%s][%s]\n", Display_GetStatusChannelText().c_str(),
                Display_GetStatusStateText().c_str(), Display_GetStatusTxRxText().c_str());
}

void RunLine(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The interpreter changes the line in place; long lines go in pieces, as
  // command files do.
  size_t at = 0;
  do {
    std::string piece = line.substr(at, CONSOLE_MAX_LINE);
    const bool interpreted = Mmi_GetMessageMode() == 0;
    Mmi_ExecuteLine(piece.data());
    // The console has no status bar: STATUS shows the bar's texts as a line.
    // The interpreter left the verb upper-cased and ended in place.
    size_t verb = piece.find_first_not_of(" \t\v\f\r\n");
    if (verb != std::string::npos && piece[verb] == '"') ++verb;
    if (interpreted && piece[0] != '#' && verb != std::string::npos &&
        Mmi_LookupKeyword(piece.c_str() + verb) == MMI_STATUS)
      PrintStatusBar();
    at += CONSOLE_MAX_LINE;
  } while (at < line.size());
}
}  // namespace

void ConsoleHost_RequestStop() {
  stopRequested.store(true);
  const uint64_t one = 1;
  if (StopFd() >= 0) (void)!write(StopFd(), &one, sizeof one);
}

void ConsoleHost_BlockSignals() {
  StopFd();
  sigset_t set = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int ConsoleHost_Run(int inputFd) {
  sigset_t set = TerminationSignals();
  const int sigFd = signalfd(-1, &set, SFD_CLOEXEC);
  std::string pending;
  bool inputOpen = true;
  while (inputOpen && !stopRequested.load()) {
    // The stop descriptor always takes slot 2; a missing one is skipped by poll.
    pollfd fds[3] = {{inputFd, POLLIN, 0}, {sigFd, POLLIN, 0}, {StopFd(), POLLIN, 0}};
    const int n = poll(fds, 3, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (sigFd >= 0 && (fds[1].revents & POLLIN)) break;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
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
        RunLine(pending.substr(0, nl));
        pending.erase(0, nl + 1);
      }
      // A line that never ends is handed on in pieces instead of growing.
      while (!stopRequested.load() && pending.size() > static_cast<size_t>(CONSOLE_MAX_LINE)) {
        RunLine(pending.substr(0, CONSOLE_MAX_LINE));
        pending.erase(0, CONSOLE_MAX_LINE);
      }
      if (!inputOpen && !pending.empty() && !stopRequested.load()) RunLine(pending);
    }
  }
  if (sigFd >= 0) close(sigFd);
  return 0;
}
