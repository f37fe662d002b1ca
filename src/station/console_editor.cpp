#include "station/console_editor.h"

#include <histedit.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/clock.h"
#include "station/console_host.h"
#include "station/console_port.h"

namespace {

constexpr int kHistorySize = 1000;

// One console at a time: libedit's read function gets only the EditLine.
struct Editor {
  ConsolePort *port = nullptr;
  int wakeFd = -1;  // the port says so when it has output
  std::mbstate_t state{};
};
Editor g_editor;

const char *Prompt(EditLine *) { return "kestrel> "; }

// Writes what the station printed above the line being typed, then draws
// the prompt and the line again.
void ShowOutput(EditLine *el) {
  uint64_t n;
  while (read(g_editor.wakeFd, &n, sizeof n) > 0) {
  }
  static const char kClearLine[] = "\r\033[K";
  (void)!write(STDOUT_FILENO, kClearLine, sizeof kClearLine - 1);
  g_editor.port->FlushToLineStart();
  el_set(el, EL_REFRESH);
}

// libedit's read function: waits for a key, the station's output or a stop
// request (which reads as the end of input). Bytes are decoded as the locale
// says (UTF-8 for most), one character at a time.
int ReadChar(EditLine *el, wchar_t *out) {
  for (;;) {
    if (ConsoleHost_StopRequested()) return 0;
    pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {ConsoleHost_StopFd(), POLLIN, 0}, {g_editor.wakeFd, POLLIN, 0}};
    if (Clock_Poll(fds, 3, -1, -1) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (fds[1].revents != 0) return 0;
    if (fds[2].revents != 0) ShowOutput(el);
    if (fds[0].revents == 0) continue;
    char byte;
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -1;
    }
    wchar_t wc = 0;
    const size_t r = std::mbrtowc(&wc, &byte, 1, &g_editor.state);
    if (r == static_cast<size_t>(-2)) continue;  // more bytes of this character to come
    if (r == static_cast<size_t>(-1)) {
      // Not a character of the locale: taken as it is.
      g_editor.state = std::mbstate_t{};
      wc = static_cast<unsigned char>(byte);
    }
    *out = wc;
    return 1;
  }
}

}  // namespace

bool ConsoleEditor_Usable() {
  const char *term = std::getenv("TERM");
  return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 && term != nullptr && term[0] != '\0' &&
         std::strcmp(term, "dumb") != 0;
}

int ConsoleEditor_Run(ConsolePort *port, const char *historyPath) {
  // The terminal's own character set for what is typed.
  std::setlocale(LC_CTYPE, "");
  g_editor.port = port;
  g_editor.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  g_editor.state = std::mbstate_t{};
  if (g_editor.wakeFd < 0) return ConsoleHost_Run(STDIN_FILENO);
  port->SetFlushNotify(g_editor.wakeFd);

  HistEvent ev;
  History *hist = history_init();
  history(hist, &ev, H_SETSIZE, kHistorySize);
  history(hist, &ev, H_SETUNIQUE, 1);
  history(hist, &ev, H_LOAD, historyPath);
  EditLine *el = el_init("kestrel", stdin, stdout, stderr);
  el_set(el, EL_EDITOR, "emacs");
  el_set(el, EL_PROMPT, Prompt);
  el_set(el, EL_HIST, history, hist);
  el_set(el, EL_GETCFN, ReadChar);
  // The station's signal thread owns the signals; libedit installs none.
  el_set(el, EL_SIGNAL, 0);
  el_source(el, nullptr);  // ~/.editrc, as other programs using the library read it

  // What was printed before the first prompt.
  port->FlushToLineStart();
  while (!ConsoleHost_StopRequested()) {
    int count = 0;
    const char *line = el_gets(el, &count);
    if (line == nullptr || count <= 0) break;
    std::string text(line, static_cast<size_t>(count));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.find_first_not_of(" \t") != std::string::npos) {
      history(hist, &ev, H_ENTER, text.c_str());
      // Kept at once: a station that is killed keeps what was typed.
      if (history(hist, &ev, H_SAVE, historyPath) >= 0) chmod(historyPath, 0600);
    }
    ConsoleHost_SubmitLine(text.data(), text.size());
    port->FlushToLineStart();
  }
  el_end(el);
  history_end(hist);
  // The line being typed stays as it was; what follows starts below it.
  (void)!write(STDOUT_FILENO, "\n", 1);
  port->Flush();
  port->SetFlushNotify(-1);
  close(g_editor.wakeFd);
  g_editor.wakeFd = -1;
  return 0;
}
