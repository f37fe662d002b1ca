/*
 * Exercises the platform layer against the real system: a lock, folders and paths, shell scripts,
 * sleeping, threads and the periodic tick. Threaded tests hand their state over through a void
 * pointer and join before they read the result. Tests that change the working folder keep the
 * former one and set it back, so that later tests do not inherit the change. Folders made under
 * the build folder carry the process id, which keeps test processes running side by side apart.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/critical_section.h"
#include "platform/folders.h"
#include "platform/periodic_tick.h"
#include "platform/script.h"
#include "platform/sleep.h"
#include "platform/thread.h"

namespace {
std::string TempFolder(const char *name) {
  std::string dir = std::string(KESTREL_BINARY_DIR) + "/platform_test_" + name + "_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0777);
  return dir;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a mismatch
// in the comparison.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PlatformLock, CriticalSectionIsReentrant) {
  CriticalSection cs;
  cs.Enter();
  // The second entry needs its own Leave, hence the two below.
  EXPECT_TRUE(cs.TryEnter());  // same thread again
  cs.Leave();
  cs.Leave();
}

TEST(PlatformFolders, ProgramFolderHoldsThisTest) {
  const std::string folder = Platform_ProgramFolder();
  EXPECT_EQ(folder, std::string(KESTREL_BINARY_DIR) + "/tests");
}

TEST(PlatformFolders, SetWorkingFolderCreatesIt) {
  const std::string before = Platform_WorkingFolder();
  const std::string dir = std::string(KESTREL_BINARY_DIR) + "/platform_test_wd_" + std::to_string(getpid());
  // Removes a leftover folder, so that the call below has to create it.
  rmdir(dir.c_str());
  ASSERT_EQ(Platform_SetWorkingFolder(dir.c_str()), 0);
  EXPECT_EQ(Platform_WorkingFolder(), dir);
  ASSERT_EQ(Platform_SetWorkingFolder(before.c_str()), 0);
  EXPECT_EQ(Platform_SetWorkingFolder(""), -1);
  EXPECT_EQ(Platform_SetWorkingFolder("/proc/no/such/place"), -1);
  rmdir(dir.c_str());
}

TEST(PlatformFolders, JoinPath) {
  EXPECT_EQ(Platform_JoinPath("/a/b", "c.dat"), "/a/b/c.dat");
  EXPECT_EQ(Platform_JoinPath("/a/b/", "c.dat"), "/a/b/c.dat");
  // An empty folder adds no separator; "/c.dat" would name a file in the root.
  EXPECT_EQ(Platform_JoinPath("", "c.dat"), "c.dat");
}

// A folder beside the station folder whose name begins with the station
// folder's name ("st" and "st2") is outside it, named absolutely, by a link
// or by climbing; the station folder's own files are inside.
TEST(PlatformFolders, SiblingWithTheSameNamePrefixIsOutside) {
  const std::string before = Platform_WorkingFolder();
  char tmpl[] = "/tmp/kestrel_inside_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string station = tmpl, sibling = station + "2";
  ASSERT_EQ(mkdir(sibling.c_str(), 0755), 0);
  std::ofstream(station + "/in.dat") << "x\n";
  std::ofstream(sibling + "/x.dat") << "x\n";
  ASSERT_EQ(symlink((sibling + "/x.dat").c_str(), (station + "/link.dat").c_str()), 0);
  ASSERT_EQ(Platform_SetWorkingFolder(station.c_str()), 0);
  // substr(5) drops the leading "/tmp/" of the sibling's path, so the climbing case goes up one
  // level from the station folder and down into the sibling.
  const struct {
    std::string path;
    bool inside;
  } cases[] = {
      {"in.dat", true},
      {station + "/in.dat", true},
      {sibling + "/x.dat", false},
      {"link.dat", false},
      {"../" + sibling.substr(5) + "/x.dat", false},
      {station + "2", false},
  };
  for (const auto &c : cases) EXPECT_EQ(Platform_IsInsideWorkingFolder(c.path.c_str()), c.inside) << c.path;
  ASSERT_EQ(Platform_SetWorkingFolder(before.c_str()), 0);
  // Files and the link go first because rmdir removes only empty folders. unlink on the link
  // removes the link itself, not the file it points to.
  for (const std::string &f : {station + "/in.dat", station + "/link.dat", sibling + "/x.dat"}) unlink(f.c_str());
  rmdir(sibling.c_str());
  rmdir(station.c_str());
}

TEST(PlatformScript, ArgumentsReachTheScriptUninterpreted) {
  const std::string dir = TempFolder("script");
  const std::string script = dir + "/linkup.sh";
  {
    // The file gets neither an execute bit nor a "#!" line, so the runner has to hand it to a
    // shell. The inner block closes the stream, which puts the whole script on disk before it is
    // run.
    std::ofstream s(script);
    // Writes each argument on its own line, and the folder it runs in.
    s << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\npwd > where.txt\n";
  }
  // Pasted into a command line, this text would make the shell run the substitutions and create
  // the two files looked for below. As an argument of its own it stays plain text.
  const std::string hostile = "$(touch pwned); `touch pwned2` ; rm -rf x | y > z";
  const long pid = Platform_RunScript(script.c_str(), {"K1ABC", hostile, ""}, dir.c_str());
  ASSERT_GT(pid, 0);
  EXPECT_EQ(Platform_WaitScript(pid, 5000), 0);
  // The empty argument still gets a line: the first of the two final line ends closes the long
  // argument, the second is the empty one.
  EXPECT_EQ(ReadFile(dir + "/args.txt"), "K1ABC\n" + hostile + "\n\n");
  EXPECT_EQ(ReadFile(dir + "/where.txt"), dir + "\n");
  EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0);
  EXPECT_NE(access((dir + "/pwned2").c_str(), F_OK), 0);
}

TEST(PlatformScript, MissingScriptIsRefused) {
  EXPECT_EQ(Platform_RunScript("/no/such/linkdown.sh", {}, nullptr), -1);
  EXPECT_EQ(Platform_RunScript(nullptr, {}, nullptr), -1);
}

TEST(PlatformScript, ExitStatusIsSeen) {
  const std::string dir = TempFolder("status");
  const std::string script = dir + "/fail.sh";
  { std::ofstream(script) << "exit 3\n"; }
  const long pid = Platform_RunScript(script.c_str(), {}, nullptr);
  ASSERT_GT(pid, 0);
  // The result is the script's exit code itself, not the raw status of waitpid, in which an exit
  // code of 3 reads as 768.
  EXPECT_EQ(Platform_WaitScript(pid, 5000), 3);
}

TEST(PlatformSleep, MonotonicClockAdvancesBySleeps) {
  const int64_t t0 = Platform_MonotonicNs();
  Platform_SleepMs(20);
  const int64_t dt = Platform_MonotonicNs() - t0;
  EXPECT_GE(dt, 20000000);
  EXPECT_LT(dt, 2000000000);
}

TEST(PlatformThreaded, ThreadRunsAndJoins) {
  std::atomic<int> value{0};
  PlatformThread *t = Platform_StartThread([](void *arg) { static_cast<std::atomic<int> *>(arg)->store(42); },
                                           &value, THREAD_PRIORITY_ABOVE_NORMAL_LEVEL);
  ASSERT_NE(t, nullptr);
  Platform_JoinThread(t);
  EXPECT_EQ(value.load(), 42);
  Platform_JoinThread(nullptr);
}

TEST(PlatformThreaded, CriticalSectionExcludesOtherThreads) {
  CriticalSection cs;
  long counter = 0;
  auto body = [](void *arg) {
    auto *p = static_cast<std::pair<CriticalSection *, long *> *>(arg);
    for (int i = 0; i < 100000; ++i) {
      CriticalSectionLock hold(*p->first);
      // An increment is a read, an addition and a write. Without the lock two threads could read
      // the same value and one increment would be lost, leaving less than 200000.
      ++*p->second;
    }
  };
  std::pair<CriticalSection *, long *> shared{&cs, &counter};
  PlatformThread *a = Platform_StartThread(body, &shared);
  PlatformThread *b = Platform_StartThread(body, &shared);
  Platform_JoinThread(a);
  Platform_JoinThread(b);
  EXPECT_EQ(counter, 200000);
}

TEST(PlatformThreaded, PeriodicTickKeepsItsRateWithoutDrift) {
  // A callback that takes most of the period must not stretch it: deadlines
  // are absolute.
  PeriodicTick tick;
  ASSERT_TRUE(tick.Start(10, [](void *) { Platform_SleepMs(6); }, nullptr));
  EXPECT_FALSE(tick.Start(10, [](void *) {}, nullptr));  // already running
  const int64_t t0 = Platform_MonotonicNs();
  Platform_SleepMs(1000);
  const uint64_t n = tick.Count();
  const int64_t elapsed = Platform_MonotonicNs() - t0;
  tick.Stop();
  EXPECT_FALSE(tick.IsRunning());
  // 10e6 is the period in nanoseconds, so a measured second expects 100 ticks and the bounds are
  // 85 and 110. Dividing the measured time keeps a late wake-up of this thread from upsetting
  // them.
  const double expected = static_cast<double>(elapsed) / 10e6;
  // A drifting 16 ms period would give about 62 ticks.
  EXPECT_GT(static_cast<double>(n), expected * 0.85);
  EXPECT_LT(static_cast<double>(n), expected * 1.1);
  // Read after Stop, so a callback that was still finishing is already counted. The 30 ms that
  // follow would hold three more periods.
  const uint64_t after = tick.Count();
  Platform_SleepMs(30);
  EXPECT_EQ(tick.Count(), after);  // stopped: no more callbacks
}

TEST(PlatformThreaded, PeriodicTickRefusesBadPeriods) {
  PeriodicTick tick;
  EXPECT_FALSE(tick.Start(0, [](void *) {}, nullptr));
  EXPECT_FALSE(tick.Start(10, nullptr, nullptr));
  tick.Stop();  // not running: nothing to do
}
}  // namespace
