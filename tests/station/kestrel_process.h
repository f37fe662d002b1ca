// Runs the built station program as a child process: the given text on its
// standard input, its output collected, and a time limit after which it is
// killed (so a station that does not leave fails the test, not the run).
#pragma once
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace kproc {

struct Result {
  int status = -1;     // exit status; -1 killed, timed out or not started
  bool timedOut = false;
  std::string out;     // standard output
  std::string err;     // standard error
  int killedBy = 0;    // the signal that ended it, 0 when none
  long long elapsedMs = 0;  // from the start to its end
  long long seenMs = -1;    // from the start to Options::timeText, -1 never
  long long fromMs = -1;    // from the start to Options::timeFrom, -1 never
};

inline long long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

struct Options {
  bool keepInputOpen = false;  // only the program's own EXIT (or a signal) can end it
  int limitMs = 60000;
  std::vector<std::string> args;  // after --headless --dir DIR
  // Once the standard output holds this text, `signal` is sent (once).
  std::string signalWhen;
  int signal = 0;
  // After `signal`, these are sent one by one, thenGapMs apart.
  std::vector<int> thenSignals;
  int thenGapMs = 300;
  // When the test runs as root, the program runs as nobody (65534), so that
  // file permissions apply to it as to an operator.
  bool asNobodyWhenRoot = false;
  // Result::seenMs is when the standard output first held this text;
  // Result::fromMs when it first held timeFrom.
  std::string timeText;
  std::string timeFrom;
  // The child's current folder (empty: the test's own) and environment
  // changes: "NAME=VALUE" sets, "NAME" alone removes.
  std::string cwd;
  std::vector<std::string> env;
  // Standard input from /dev/null instead of the pipe (input is not written).
  bool inputFromDevNull = false;
};

inline constexpr uid_t kNobody = 65534;

inline std::string ProgramPath() { return std::string(KESTREL_BINARY_DIR) + "/kestrel"; }

// Why a test run as root cannot run the program as nobody (empty when it can):
// a build inside a folder only root may enter (a clone in a 0700 home or
// temporary folder) keeps the program out of nobody's reach.
inline std::string WhyNobodyCannotRun() {
  const std::string binary = ProgramPath();
  const pid_t pid = fork();
  if (pid < 0) return std::string("cannot fork: ") + std::strerror(errno);
  if (pid == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(255);
    _exit(access(binary.c_str(), X_OK) == 0 ? 0 : (errno & 0x7F));
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return "the check as nobody did not end";
  const int code = WEXITSTATUS(status);
  if (code == 0) return std::string();
  if (code == 255) return "cannot become nobody (65534)";
  return "nobody (65534) cannot run " + binary + ": " + std::strerror(code) +
         " (a folder above it is closed to other users)";
}

// Starts `kestrel args...` (o.args are not added), writes `input`, and waits
// for the program to end by itself (or `limitMs`). The child starts with the
// termination signals unblocked and at their default action, as a program
// started from a terminal, whatever the test runner passes on.
inline Result RunArgs(std::vector<std::string> argv, const std::string &input, const Options &o) {
  Result r;
  const std::string binary = ProgramPath();
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return r;
  argv.insert(argv.begin(), binary);
  std::vector<char *> cargv;
  for (std::string &a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  // The child's environment is made before the fork, so that the child only
  // sets up descriptors and signals and execs (no allocation after fork).
  std::vector<std::string> envStrings;
  for (char **e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool overridden = false;
    for (const std::string &o2 : o.env)
      if (o2.substr(0, o2.find('=')) == name) overridden = true;
    if (!overridden) envStrings.push_back(entry);
  }
  for (const std::string &e : o.env)
    if (e.find('=') != std::string::npos) envStrings.push_back(e);
  std::vector<char *> cenv;
  for (std::string &e : envStrings) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  const long long started = NowMs();
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
    if (o.inputFromDevNull) {
      const int null = open("/dev/null", O_RDONLY);
      if (null < 0) _exit(126);
      dup2(null, in[0]);
      close(null);
    }
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (o.asNobodyWhenRoot && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
    }
    execve(binary.c_str(), cargv.data(), cenv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  while (written < input.size()) {
    const ssize_t n = write(in[1], input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += size_t(n);
  }
  if (!o.keepInputOpen) close(in[1]);
  const long long deadline = NowMs() + o.limitMs;
  bool outOpen = true, errOpen = true, signalled = o.signal == 0;
  size_t nextSignal = 0;
  long long nextSignalAt = 0;
  while (outOpen || errOpen) {
    const long long now = NowMs();
    const long long left = deadline - now;
    if (left <= 0) {
      r.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    const bool more = signalled && o.signal != 0 && nextSignal < o.thenSignals.size();
    if (more && now >= nextSignalAt) {
      kill(pid, o.thenSignals[nextSignal++]);
      nextSignalAt = now + o.thenGapMs;
      continue;
    }
    const long long wait = more && nextSignalAt - now < left ? nextSignalAt - now : left;
    pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
    if (poll(fds, 2, int(wait)) < 0 && errno != EINTR) break;
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) (i == 0 ? r.out : r.err).append(buf, size_t(n));
      else (i == 0 ? outOpen : errOpen) = false;
    }
    if (r.seenMs < 0 && !o.timeText.empty() && r.out.find(o.timeText) != std::string::npos)
      r.seenMs = NowMs() - started;
    if (r.fromMs < 0 && !o.timeFrom.empty() && r.out.find(o.timeFrom) != std::string::npos)
      r.fromMs = NowMs() - started;
    if (!signalled && r.out.find(o.signalWhen) != std::string::npos) {
      kill(pid, o.signal);
      signalled = true;
      nextSignalAt = NowMs() + o.thenGapMs;
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.elapsedMs = NowMs() - started;
  if (o.keepInputOpen) close(in[1]);
  close(out[0]);
  close(err[0]);
  if (!r.timedOut && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (!r.timedOut && WIFSIGNALED(status)) r.killedBy = WTERMSIG(status);
  return r;
}

// Starts `kestrel --headless --dir <dir>`, writes `input`, and waits for the
// program to end by itself. With keepInputOpen the input is not closed, so
// only the program's own EXIT can end it.
// Starts `kestrel --headless --dir <dir> args...` (see RunArgs).
inline Result Run(const std::string &dir, const std::string &input, const Options &o) {
  std::vector<std::string> argv = {"--headless", "--dir", dir};
  argv.insert(argv.end(), o.args.begin(), o.args.end());
  return RunArgs(argv, input, o);
}

inline Result RunKestrel(const std::string &dir, const std::string &input, bool keepInputOpen,
                         int limitMs = 60000) {
  Options o;
  o.keepInputOpen = keepInputOpen;
  o.limitMs = limitMs;
  return Run(dir, input, o);
}

}  // namespace kproc
