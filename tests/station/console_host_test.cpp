/*
 * Checks the console side of the station at two levels. The port tests drive a ConsolePort in this
 * process: prints and warnings go in through the display and notify calls, and the streams are
 * read back afterwards. The host tests cover end of input and signals, first on ConsoleHost_Run
 * with a pipe, then on the real program through RunStation, which gives back its exit status and
 * output. The port is process-wide state, so a test sets it and clears it again before that
 * ConsolePort is destroyed.
 */
#include "station/console_host.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "core/db/db.h"
#include "core/display/display.h"
#include "core/notify.h"
#include "station/alarms.h"
#include "station/console_port.h"

extern char **environ;

namespace {
// The flush pushes out what is still buffered and the rewind makes the read start at the first
// byte, so the result is the whole file whatever the stream position was.
std::string ReadAll(std::FILE *f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

TEST(ConsolePort, PrintsReachTheStreamOldestFirst) {
  Display_ResetForTest();
  std::FILE *out = std::tmpfile();
  std::FILE *err = std::tmpfile();
  {
    // The port sits in its own block so that it is stopped, detached and destroyed before the
    // streams are read and closed.
    ConsolePort port(out, err);
    ASSERT_TRUE(port.Start());
    Notify_SetPort(&port);
    Display_Print("first\r\n");
    Display_PrintData("data line\n");
    Display_Print("second\n");
    Notify_WarningBox("Cannot Create GPS Serial Object");
    port.Stop();
    Notify_SetPort(nullptr);
  }
  // The "\r" of "first\r\n" must not reach the stream, while the warning, given without a line
  // end, gets one.
  EXPECT_EQ(ReadAll(out), "first\ndata line\nsecond\n");
  EXPECT_EQ(ReadAll(err), "Cannot Create GPS Serial Object\n");
  std::fclose(out);
  std::fclose(err);
  Display_ResetForTest();
}

// The writer thread and a warning both flush the feed: whichever takes the
// later lines must not print them first.
TEST(ConsolePortThreaded, LinesStayInOrderWhileWarningsFlush) {
  Display_ResetForTest();
  std::FILE *out = std::tmpfile();
  std::FILE *err = std::tmpfile();
  {
    ConsolePort port(out, err);
    ASSERT_TRUE(port.Start());
    Notify_SetPort(&port);
    std::thread warner([] {
      for (int i = 0; i < 300; ++i) Notify_WarningBox("warning");
    });
    // The numbers are the sequence the check below relies on: a line lost, doubled or overtaken
    // shows up as the wrong number.
    for (int i = 0; i < 3000; ++i) Display_Print("%d\n", i);
    // The warner has to end before the port is stopped and detached, as it still calls into it.
    warner.join();
    port.Stop();
    Notify_SetPort(nullptr);
  }
  const std::string text = ReadAll(out);
  int expect = 0;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    ASSERT_EQ(text.substr(at, end - at), std::to_string(expect)) << "line " << expect;
    ++expect;
    at = end + 1;
  }
  // The loop proves order without gaps, but would also pass on a text cut short after a whole
  // line; the count catches a lost tail.
  EXPECT_EQ(expect, 3000);
  std::fclose(out);
  std::fclose(err);
  Display_ResetForTest();
}

// A headless station's alarms ring the console bell, once per tone, at a
// terminal; into a file or a pipe they write nothing.
TEST(ConsolePortThreaded, AlarmsRingTheBellAtATerminalOnly) {
  Display_ResetForTest();
  Db_ResetForTest();
  Db_SetDefaults();
  Db_GetConfig()->incomingAmdAlarm = 1;
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::FILE *tty = fdopen(slave, "w");
  std::FILE *file = std::tmpfile();
  ASSERT_NE(tty, nullptr);
  for (std::FILE *out : {tty, file}) {
    // This port is never started: the bell has to come without Start.
    ConsolePort port(out, stderr);
    Notify_SetPort(&port);
    Notify_IncomingAmdAlarm();
    // The alarm must be over before the port is detached and destroyed at the end of this pass.
    EXPECT_TRUE(Alarm_WaitIdleForTest(10000));
    Notify_SetPort(nullptr);
  }
  std::string rang;
  char buf[64];
  // Collects until the terminal has been quiet for 10 ms. The slave stays open through tty
  // meanwhile, and the limit of 100 keeps a terminal that never falls quiet from holding the test.
  for (int tries = 0; tries < 100; ++tries) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) break;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    rang.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(rang, "\a\a");  // 1500 Hz, then 1000 Hz
  EXPECT_EQ(ReadAll(file), "");
  // Closes the slave too, since fdopen took it over; the master is left to close by hand.
  std::fclose(tty);
  std::fclose(file);
  close(master);
  Db_ResetForTest();
  Display_ResetForTest();
}

// The console's prompt returns at once and says nothing yet: the start-up
// names the MMI line after its start-up file has run, when that file left
// the station without an own address
// (HeadlessBinary.TheOwnAddressNoticeComesAfterTheStartUpFileOnlyWhenStillNone).
TEST(ConsolePort, OwnAddressPromptLeavesTheNoticeToTheStartUp) {
  Display_ResetForTest();
  std::FILE *out = std::tmpfile();
  ConsolePort port(out, stderr);
  port.Start();
  Notify_SetPort(&port);
  Notify_PromptOwnAddress();
  port.Stop();
  Notify_SetPort(nullptr);
  EXPECT_EQ(ReadAll(out).find("ADD OWN name"), std::string::npos);
  std::fclose(out);
  Display_ResetForTest();
}

TEST(ConsoleHost, EndOfInputEndsTheHost) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // An empty line and a command, 8 bytes without the closing zero. The write end is closed before
  // the host starts, so it meets end of input right after them.
  const char lines[] = "\nSTATUS\n";
  ASSERT_EQ(write(fds[1], lines, sizeof lines - 1), static_cast<ssize_t>(sizeof lines - 1));
  close(fds[1]);
  auto result = std::async(std::launch::async, [&] { return ConsoleHost_Run(fds[0]); });
  ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(result.get(), 0);
  close(fds[0]);
}

// A termination signal ending the host: tests/station/stop_signals_test.cpp.

// Runs the station binary with input from /dev/null or a pipe; returns the
// exit status and what it printed.
struct RunResult {
  // Stays -1 when the pipe or the spawn fails, which no test takes for a normal end.
  int status = -1;
  std::string out;
};

RunResult RunStation(const std::string &dir, bool terminate) {
  RunResult r;
  const std::string exe = std::string(KESTREL_BINARY_DIR) + "/kestrel";
  // Beside the folder, not in it: nothing here creates the folder.
  const std::string outPath = dir + ".out";
  int inPipe[2];
  if (pipe(inPipe) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // With terminate the parent keeps the write end open, so the station sees no end of input and
  // the signal has to end it. Otherwise /dev/null ends the input at once.
  if (terminate) {
    posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addclose(&fa, inPipe[1]);
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::string a0 = exe, a1 = "--headless", a2 = "--dir", a3 = dir;
  char *argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  pid_t pid;
  const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  close(inPipe[0]);
  if (rc != 0) {
    close(inPipe[1]);
    return r;
  }
  if (terminate) {
    // Signal only once start-up is over (the signals are blocked by then),
    // however slow the machine is.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      std::ifstream in(outPath);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text.find("[Begin display of current OWN Address Book listing]") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGTERM);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Closed only after the wait; any sooner, end of input could end the station in place of the
  // signal.
  close(inPipe[1]);
  // A death by signal is told apart from an exit: an unhandled SIGTERM (15) gives 143, not 0.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(outPath);
  r.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

TEST(ConsoleHost, StationStartsPrintsItsStartUpLinesAndEndsAtEndOfInput) {
  // The process id keeps runs of different test processes out of each other's folders.
  const std::string dir = std::string(KESTREL_BINARY_DIR) + "/console_host_test_" + std::to_string(getpid());
  const RunResult r = RunStation(dir, false);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(std::string("]>>[Kestrel ") + KESTREL_PROJECT_VERSION + "] "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[Begin display of current OWN Address Book listing]"), std::string::npos);
  EXPECT_NE(r.out.find("ADD OWN name"), std::string::npos);  // first run in a fresh folder
  std::ifstream db(dir + "/ALE.DAT");
  EXPECT_TRUE(db.good());  // saved at shutdown
}

TEST(ConsoleHost, StationEndsNormallyOnSigterm) {
  const std::string dir = std::string(KESTREL_BINARY_DIR) + "/console_host_term_" + std::to_string(getpid());
  const RunResult r = RunStation(dir, true);
  // Status 0 means the station caught the signal and shut down by itself, and the file below shows
  // that it saved on the way.
  EXPECT_EQ(r.status, 0);
  std::ifstream db(dir + "/ALE.DAT");
  EXPECT_TRUE(db.good());
}
}  // namespace
