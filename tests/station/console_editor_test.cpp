// The console at a terminal: the real program on a pseudo-terminal, typed
// at as an operator types (a typo rubbed out, the arrow keys), with its
// history kept in the station folder for the next start.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kestrel_process.h"

namespace {

const char kPromptText[] = "kestrel> ";

class Terminal {
 public:
  explicit Terminal(const std::string &dir) {
    // Everything the child needs is made before the fork: it only resets
    // its signals and runs execve (a threaded parent's child may not allocate).
    const std::string binary = std::string(KESTREL_BINARY_DIR) + "/kestrel";
    std::vector<std::string> args = {binary, "--headless", "--dir", dir, "--audio-in", "sim",
                                     "--audio-out", "sim", "--port", "1=none"};
    std::vector<std::string> env = {"TERM=xterm"};
    for (char **e = environ; *e != nullptr; ++e)
      if (std::strncmp(*e, "TERM=", 5) != 0) env.emplace_back(*e);
    std::vector<char *> argv, envp;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    sigset_t none;
    sigemptyset(&none);
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  ~Terminal() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool Started() const { return pid_ > 0 && master_ >= 0; }
  pid_t Pid() const { return pid_; }
  void Type(const std::string &keys) { (void)!write(master_, keys.data(), keys.size()); }
  // Reads what the program writes until `text` has come `times` times (or 20 s pass).
  bool WaitFor(const std::string &text, int times = 1) {
    const long long deadline = kproc::NowMs() + 20000;
    while (Count(text) < times) {
      const long long left = deadline - kproc::NowMs();
      if (left <= 0) return false;
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return Count(text) >= times;
      out_.append(buf, static_cast<size_t>(n));
    }
    return true;
  }
  // Waits for the prompt drawn after the last `text` and for the editor to
  // have the terminal in its key-by-key mode (read from our side of the
  // pseudo-terminal): between lines the terminal is in its ordinary line
  // mode, where Ctrl-D and the erase key are the terminal's, not the editor's.
  bool WaitForPromptAfter(const std::string &text) {
    const long long deadline = kproc::NowMs() + 20000;
    for (;;) {
      const size_t at = out_.rfind(text);
      termios mode {};
      if (at != std::string::npos && out_.find(kPromptText, at + text.size()) != std::string::npos &&
          tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) == 0)
        return true;
      const long long left = deadline - kproc::NowMs();
      if (left <= 0) return false;
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 10) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      out_.append(buf, static_cast<size_t>(n));
    }
  }
  int Count(const std::string &text) const {
    int n = 0;
    for (size_t at = out_.find(text); at != std::string::npos; at = out_.find(text, at + 1)) ++n;
    return n;
  }
  // The exit status, once it has ended (-1 when it did not within 20 s).
  int Wait() {
    const long long deadline = kproc::NowMs() + 20000;
    while (kproc::NowMs() < deadline) {
      Drain();
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        Drain();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(20000);
    }
    return -1;
  }
  // Takes what is waiting, without blocking.
  void Drain() {
    char buf[4096];
    pollfd fd{master_, POLLIN, 0};
    while (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN)) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out_.append(buf, static_cast<size_t>(n));
    }
  }
  const std::string &Output() const { return out_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string out_;
};

const char kMotd[] = "MOTD          \"HELLO\"";

TEST(ConsoleEditor, EditsRecallsAndKeepsTheHistoryInTheStationFolder) {
  char pattern[] = "/tmp/kestrel_firstcontact_editor_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  {
    Terminal t(dir);
    ASSERT_TRUE(t.Started());
    ASSERT_TRUE(t.WaitForPromptAfter(" FILE NOT FOUND CONFIG.DAT")) << t.Output();
    // A typo rubbed out with the backspace key: the line run is the right one.
    t.Type("SET MOTD HELLX\x7fO\r");
    t.Type("OPTIONS\r");
    ASSERT_TRUE(t.WaitFor(kMotd)) << t.Output();
    ASSERT_TRUE(t.WaitForPromptAfter(kMotd)) << t.Output();
    // The up arrow brings OPTIONS back.
    t.Type("\x1b[A\r");
    ASSERT_TRUE(t.WaitFor(kMotd, 2)) << t.Output();
    ASSERT_TRUE(t.WaitForPromptAfter(kMotd)) << t.Output();
    EXPECT_EQ(t.Count("SYNTAX ERROR"), 0) << t.Output();
    // Output of the station appears while a line is half typed; the line
    // stays and runs whole.
    t.Type("OPTI");
    t.Type("ONS\r");
    ASSERT_TRUE(t.WaitFor(kMotd, 3)) << t.Output();
    ASSERT_TRUE(t.WaitForPromptAfter(kMotd)) << t.Output();
    t.Type("EXIT\r");
    EXPECT_EQ(t.Wait(), 0) << t.Output();
  }
  const std::string history = dir + "/console_history";
  struct stat st {};
  ASSERT_EQ(stat(history.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(history);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(kept.find("OPTIONS"), std::string::npos) << kept;
  EXPECT_NE(kept.find("SET"), std::string::npos) << kept;
  {
    // The next start has the history: up twice (EXIT, then OPTIONS).
    Terminal t(dir);
    ASSERT_TRUE(t.Started());
    ASSERT_TRUE(t.WaitForPromptAfter(" FILE NOT FOUND CONFIG.DAT")) << t.Output();
    t.Type("\x1b[A\x1b[A\r");
    ASSERT_TRUE(t.WaitFor(kMotd)) << t.Output();
    ASSERT_TRUE(t.WaitForPromptAfter(kMotd)) << t.Output();
    // Ctrl-D on an empty line ends the console, and the station shuts down.
    t.Type("\x04");
    EXPECT_EQ(t.Wait(), 0) << t.Output();
    EXPECT_GE(t.Count(" FILE NOT FOUND SHUTDOWN.DAT"), 1) << t.Output();
  }
  std::filesystem::remove_all(dir);
}

TEST(ConsoleEditor, SigtermAtThePromptShutsDownInOrder) {
  char pattern[] = "/tmp/kestrel_firstcontact_editor_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  Terminal t(dir);
  ASSERT_TRUE(t.Started());
  ASSERT_TRUE(t.WaitForPromptAfter(" FILE NOT FOUND CONFIG.DAT")) << t.Output();
  t.Type("SET MO");  // half a line: not run
  ASSERT_TRUE(t.WaitFor("SET MO"));
  std::filesystem::path db = dir + "/ALE.DAT";
  EXPECT_FALSE(std::filesystem::exists(db));
  ASSERT_EQ(kill(t.Pid(), SIGTERM), 0);
  EXPECT_EQ(t.Wait(), 0) << t.Output();
  EXPECT_NE(t.Output().find("* SIGTERM: THE STATION SHUTS DOWN"), std::string::npos) << t.Output();
  EXPECT_TRUE(std::filesystem::exists(db));
  std::filesystem::remove_all(dir);
}

}  // namespace
