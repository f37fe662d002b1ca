/*
 * Feeds console input to the command interpreter line by line until the input ends or SIGTERM or
 * SIGINT arrives. ConsoleHost_BlockSignals has to run first, and before other threads start so
 * that they inherit the mask: a signalfd receives only blocked signals. ConsoleHost_Run then waits
 * on both descriptors, gathers bytes in a buffer and passes complete lines to RunLine.
 */
#include "ui/console_host.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/pending.h"

namespace {
sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

void RunLine(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The interpreter changes the line in place; long lines go in pieces, as
  // command files do.
  size_t at = 0;
  // The body runs once even for an empty line, so the interpreter gets blank lines too.
  do {
    std::string piece = line.substr(at, CONSOLE_MAX_LINE);
    Mmi_ExecuteLine(piece.data());
    at += CONSOLE_MAX_LINE;
  } while (at < line.size());
}
}  // namespace

void ConsoleHost_BlockSignals() {
  sigset_t set = TerminationSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

int ConsoleHost_Run(int inputFd) {
  sigset_t set = TerminationSignals();
  const int sigFd = signalfd(-1, &set, SFD_CLOEXEC);
  std::string pending;
  bool inputOpen = true;
  while (inputOpen) {
    pollfd fds[2] = {{inputFd, POLLIN, 0}, {sigFd, POLLIN, 0}};
    // Without a signalfd only the first entry is polled, and the loop ends with the input.
    const int n = poll(fds, sigFd >= 0 ? 2 : 1, -1);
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
      while ((nl = pending.find('\n')) != std::string::npos) {
        RunLine(pending.substr(0, nl));
        pending.erase(0, nl + 1);
      }
      // A line that never ends is handed on in pieces instead of growing.
      while (pending.size() > static_cast<size_t>(CONSOLE_MAX_LINE)) {
        RunLine(pending.substr(0, CONSOLE_MAX_LINE));
        pending.erase(0, CONSOLE_MAX_LINE);
      }
      // Input that ends without a newline still gets its last line run.
      if (!inputOpen && !pending.empty()) RunLine(pending);
    }
  }
  if (sigFd >= 0) close(sigFd);
  return 0;
}
