// Bad input and faults tried against the real station program: over-long
// lines, bursts, odd and damaged database files, signals, control characters.
// Each case is what an operator did; the program's console and the files it
// leaves behind are checked.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

#include "../core/db/db_test_util.h"
#include "core/db/db.h"
#include "kestrel_process.h"
#include "platform/folders.h"

namespace {

pid_t ProcessIn(const std::string &dir);

class HeadlessFaults : public dbtest::DbTest {
 protected:
  // A station on the folder that adds K1ABC, saves it and runs on (on the
  // thread given, its result into *result); its process id once it is up and
  // its database holds K1ABC, -1 when it did not come up.
  pid_t StartHoldingStation(kproc::Result *result, std::thread *runner) {
    *runner = std::thread([this, result] { *result = kproc::Run(dir_, "ADD OWN K1ABC\nSAVE DATABASE\n", UntilExit()); });
    pid_t pid = -1;
    for (int i = 0; i < 300 && pid < 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      pid = ProcessIn(dir_);
    }
    // Its own address is saved before the test goes on.
    for (int i = 0; i < 300 && pid > 0 && Text("ALE.DAT").find("K1ABC") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return pid;
  }
  void SetUp() override {
    dbtest::DbTest::SetUp();
    Db_SetClockForTest(nullptr);  // the program saves with the real time
  }
  void Write(const std::string &name, const std::string &text) {
    std::ofstream f(dir_ + "/" + name, std::ios::binary | std::ios::trunc);
    f << text;
  }
  std::string Text(const std::string &name) const {
    std::ifstream f(dir_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  // Every entry below the folder: its kind, size, time of change and bytes.
  std::map<std::string, std::string> Snapshot(const std::string &sub = "") const {
    std::map<std::string, std::string> all;
    DIR *d = opendir((dir_ + "/" + sub).c_str());
    if (d == nullptr) return all;
    while (dirent *e = readdir(d)) {
      const std::string name = e->d_name;
      // The folder's lock file is the station's claim on the folder, made
      // before anything is read; what the station keeps is everything else.
      if (name == "." || name == ".." || (sub.empty() && name == "kestrel.lock")) continue;
      const std::string rel = sub.empty() ? name : sub + "/" + name;
      struct stat st {};
      lstat((dir_ + "/" + rel).c_str(), &st);
      std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
      if (S_ISREG(st.st_mode)) what += " " + Text(rel);
      all[rel] = what;
      if (S_ISDIR(st.st_mode)) {
        for (auto &inner : Snapshot(rel)) all.insert(inner);
      }
    }
    closedir(d);
    return all;
  }
  // Names in the folder that start and end as given.
  std::vector<std::string> Named(const std::string &prefix, const std::string &suffix) const {
    std::vector<std::string> names;
    DIR *d = opendir(dir_.c_str());
    while (dirent *e = d ? readdir(d) : nullptr) {
      const std::string n = e->d_name;
      if (n.size() >= prefix.size() + suffix.size() && n.compare(0, prefix.size(), prefix) == 0 &&
          n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(n);
    }
    if (d) closedir(d);
    return names;
  }
  static kproc::Options UntilExit() {
    kproc::Options o;
    o.keepInputOpen = true;  // only EXIT may end it
    return o;
  }
};

// "SET MOTD HELLO", blanks, "RESET OWN": 813 characters on one line. Cut in
// pieces of 799, its tail wiped the own-address book.
std::string LongLine() {
  std::string line = "SET MOTD HELLO";
  line += std::string(813 - line.size() - 9, ' ');
  return line + "RESET OWN";
}

struct LongLineCase {
  const char *name;
  bool fromStartupFile;
};

class HeadlessLongLine : public HeadlessFaults, public ::testing::WithParamInterface<LongLineCase> {};

TEST_P(HeadlessLongLine, IsRefusedWholeAndNothingOfItRuns) {
  std::string input = "EXIT\n";
  if (GetParam().fromStartupFile)
    Write("CONFIG.DAT", "ADD OWN K1ABC\n" + LongLine() + "\n");
  else
    input = "ADD OWN K1ABC\n" + LongLine() + "\nEXIT\n";
  kproc::Result r = kproc::Run(dir_, input, UntilExit());
  ASSERT_FALSE(r.timedOut) << r.out;
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("* LINE TOO LONG (813 CHARACTERS, AT MOST 799), NOT RUN: SET MOTD HELLO"), std::string::npos)
      << r.out;
  ASSERT_EQ(Db_Open(), 1);
  EXPECT_NE(Db_FindOwnAddress("K1ABC"), nullptr);
  EXPECT_STRNE(Db_GetConfig()->motdText, "HELLO");
}

INSTANTIATE_TEST_SUITE_P(Sources, HeadlessLongLine,
                         ::testing::Values(LongLineCase{"Console", false}, LongLineCase{"StartupFile", true}),
                         [](const ::testing::TestParamInfo<LongLineCase> &i) { return std::string(i.param.name); });

// 200 ADD CHANNELS pasted at once, with a RESET CHANNELS between the two
// hundreds: every request is carried out, and in the order typed, so the
// table ends with exactly the second hundred.
TEST_F(HeadlessFaults, BurstOfTwoHundredAddChannelsIsCarriedOutInOrder) {
  std::string input;
  for (int i = 0; i < 100; ++i) input += "ADD CHANNELS " + std::to_string(7000000 + i * 1000) + "\n";
  input += "RESET CHANNELS\n";
  for (int i = 0; i < 100; ++i) input += "ADD CHANNELS " + std::to_string(14000000 + i * 1000) + "\n";
  input += "EXIT\n";
  kproc::Result r = kproc::Run(dir_, input, UntilExit());
  ASSERT_FALSE(r.timedOut) << r.out;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("Overflowed"), std::string::npos) << r.out;
  ASSERT_EQ(Db_Open(), 1);
  for (int n = 1; n <= 100; ++n) {
    ASSERT_TRUE(Db_ChannelInUse(n)) << n;
    EXPECT_EQ(Db_GetChannel(n)->rxFrequency, 14000000 + (n - 1) * 1000) << n;
  }
}

// A FIFO named ALE.DAT held start-up for ever (and the signals with it).
TEST_F(HeadlessFaults, FifoDatabaseIsRefusedWithinOneSecond) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  const auto before = Snapshot();
  kproc::Options o = UntilExit();
  o.limitMs = 20000;
  o.timeText = "* DATABASE ALE.DAT IS A FIFO, NOT A FILE: THE STATION STOPS, NOTHING WRITTEN";
  kproc::Result r = kproc::Run(dir_, "EXIT\n", o);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1);
  // What the operator waits for is the refusal (a sanitizer's exit adds its
  // own pause to the process's end).
  ASSERT_GE(r.seenMs, 0) << r.out;
  EXPECT_LT(r.seenMs, 1000);
  EXPECT_EQ(Snapshot(), before);
}

// Two starts on two damaged files: both are kept, the second beside the
// first, and each start saved a fresh database.
TEST_F(HeadlessFaults, TwoRejectionsKeepTwoCopies) {
  Write("ALE.DAT", "first damaged file");
  kproc::Result one = kproc::Run(dir_, "EXIT\n", UntilExit());
  ASSERT_FALSE(one.timedOut);
  EXPECT_EQ(one.status, 0);
  EXPECT_NE(one.out.find("REJECTED (WRONG SIZE), KEPT AS ALE.DAT.bad"), std::string::npos) << one.out;
  Write("ALE.DAT", "second damaged file");
  kproc::Result two = kproc::Run(dir_, "EXIT\n", UntilExit());
  ASSERT_FALSE(two.timedOut);
  EXPECT_EQ(two.status, 0);
  EXPECT_EQ(Text("ALE.DAT.bad"), "first damaged file");
  const std::vector<std::string> stamped = Named("ALE.DAT.2", ".bad");
  ASSERT_EQ(stamped.size(), 1u);
  EXPECT_EQ(Text(stamped[0]), "second damaged file");
  EXPECT_NE(two.out.find("KEPT AS " + stamped[0]), std::string::npos) << two.out;
  EXPECT_EQ(Text("ALE.DAT").size(), 2105012u);
}

// ALE.DAT.bad impossible to create (a folder of that name): the rejected
// file still gets a name of its own; before, EXIT saved the defaults over it.
TEST_F(HeadlessFaults, RejectedFileIsKeptWhenTheBadNameIsTaken) {
  ASSERT_EQ(mkdir((dir_ + "/ALE.DAT.bad").c_str(), 0755), 0);
  Write("ALE.DAT.bad/keep", "x");
  Write("ALE.DAT", "the operator's damaged file");
  kproc::Result r = kproc::Run(dir_, "EXIT\n", UntilExit());
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> stamped = Named("ALE.DAT.2", ".bad");
  ASSERT_EQ(stamped.size(), 1u) << r.out;
  EXPECT_EQ(Text(stamped[0]), "the operator's damaged file");
  EXPECT_EQ(Text("ALE.DAT.bad/keep"), "x");
}

// An ALE.DAT the program may not read is no damaged file: it says so and
// stops, and not one file of the folder is created, changed or moved (the
// start-up and shutdown files did not run, no log was written). As root the
// program runs as nobody in a folder that nobody owns, with the database
// root's and private: the same refusal a second operator meets in a shared
// folder.
TEST_F(HeadlessFaults, UnreadableDatabaseLeavesEveryFileUntouched) {
  if (geteuid() == 0) {
    const std::string why = kproc::WhyNobodyCannotRun();
    if (!why.empty()) GTEST_SKIP() << why;
  }
  kproc::Result first = kproc::Run(dir_, "ADD OWN K1ABC\nEXIT\n", UntilExit());
  ASSERT_FALSE(first.timedOut);
  ASSERT_EQ(first.status, 0);
  Write("CONFIG.DAT", "ADD OWN W2XYZ\n");
  Write("SHUTDOWN.DAT", "SET INACTIVITY 120\n");
  const bool root = geteuid() == 0;
  if (root) {
    // The folder and its lock file are nobody's (a lock file of another user
    // stops the start before the database is looked at).
    ASSERT_EQ(chown(dir_.c_str(), kproc::kNobody, kproc::kNobody), 0);
    ASSERT_EQ(chown((dir_ + "/kestrel.lock").c_str(), kproc::kNobody, kproc::kNobody), 0);
    ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
  } else {
    ASSERT_EQ(chmod(path_.c_str(), 0), 0);
  }
  const auto before = Snapshot();
  kproc::Options o = UntilExit();
  o.asNobodyWhenRoot = true;
  kproc::Result r = kproc::Run(dir_, "EXIT\n", o);
  ASSERT_FALSE(r.timedOut) << r.out;
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("* DATABASE ALE.DAT CANNOT BE READ (Permission denied): THE STATION STOPS, NOTHING WRITTEN"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("FILE NOT FOUND"), std::string::npos) << r.out;
  EXPECT_EQ(Snapshot(), before);
  chmod(path_.c_str(), 0600);
  ASSERT_EQ(Db_Open(), 1);
  EXPECT_NE(Db_FindOwnAddress("K1ABC"), nullptr);
}

// A save killed before its rename leaves ALE.DAT.tmp behind. The next start
// removes it and nothing else: the database and the kept rejected copies stay
// byte for byte (the run is killed, so no save at its end changes ALE.DAT).
TEST_F(HeadlessFaults, LeftoverOfAnInterruptedSaveIsRemovedAtStart) {
  kproc::Result first = kproc::Run(dir_, "ADD OWN K1ABC\nEXIT\n", UntilExit());
  ASSERT_FALSE(first.timedOut);
  ASSERT_EQ(first.status, 0);
  const std::string database = Text("ALE.DAT");
  ASSERT_EQ(database.size(), 2105012u);
  Write("ALE.DAT.tmp", database.substr(0, 65536));  // a save cut short
  Write("ALE.DAT.bad", "an earlier rejected file");
  Write("ALE.DAT.20261219-101500.bad", "another rejected file");
  kproc::Options o = UntilExit();
  o.signal = SIGKILL;
  o.signalWhen = "00 K1ABC";  // the start-up listing: the database is open
  kproc::Result r = kproc::Run(dir_, "", o);
  ASSERT_FALSE(r.timedOut) << r.out;
  EXPECT_EQ(r.killedBy, SIGKILL);
  EXPECT_NE(r.out.find("* DATABASE ALE.DAT.tmp: LEFTOVER OF AN INTERRUPTED SAVE REMOVED\n"), std::string::npos)
      << r.out;
  struct stat st {};
  EXPECT_NE(lstat((dir_ + "/ALE.DAT.tmp").c_str(), &st), 0);
  EXPECT_TRUE(Text("ALE.DAT") == database);
  EXPECT_EQ(Text("ALE.DAT.bad"), "an earlier rejected file");
  EXPECT_EQ(Text("ALE.DAT.20261219-101500.bad"), "another rejected file");
}

// Without a leftover nothing is said about one.
TEST_F(HeadlessFaults, StartWithoutLeftoverSaysNothingOfIt) {
  kproc::Result r = kproc::Run(dir_, "EXIT\n", UntilExit());
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("LEFTOVER"), std::string::npos) << r.out;
}

// A closed terminal or SSH session (SIGHUP) shuts down in order and saves,
// as SIGTERM and SIGINT do.
class HeadlessSignal : public HeadlessFaults, public ::testing::WithParamInterface<int> {};

TEST_P(HeadlessSignal, ShutsDownInOrderAndSaves) {
  kproc::Options o = UntilExit();
  o.signal = GetParam();
  o.signalWhen = "00 K1ABC";  // the address is in the book: the station runs
  kproc::Result r = kproc::Run(dir_, "ADD OWN K1ABC\nOWN\n", o);
  ASSERT_FALSE(r.timedOut) << r.out;
  EXPECT_EQ(r.killedBy, 0);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" FILE NOT FOUND SHUTDOWN.DAT"), std::string::npos) << r.out;
  ASSERT_EQ(Db_Open(), 1);
  EXPECT_NE(Db_FindOwnAddress("K1ABC"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Signals, HeadlessSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &i) {
                           return std::string(i.param == SIGTERM ? "Term" : i.param == SIGINT ? "Int" : "Hup");
                         });

// Escape sequences typed or piped in come back escaped in the errors, never
// raw to the terminal.
TEST_F(HeadlessFaults, ControlCharactersInErrorsAreShownEscaped) {
  kproc::Result r = kproc::Run(dir_, "\x1b[2JXYZ\nNET \x1b[31mX\nLOAD CONFIG \"\x1b]0;t\x07\"\nEXIT\n", UntilExit());
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("SYNTAX ERROR -\\x1B[2JXYZ-"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("* UNKNOWN NET ADDRESS \\x1B[31MX\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" FILE NOT FOUND \\x1B]0;t\\x07\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.find('\x07'), std::string::npos);
}

}  // namespace

namespace {
// The process whose current folder is dir (the station running there).
pid_t ProcessIn(const std::string &dir) {
  DIR *d = opendir("/proc");
  pid_t found = -1;
  while (dirent *e = d ? readdir(d) : nullptr) {
    const std::string name = e->d_name;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    char cwd[PATH_MAX];
    const ssize_t n = readlink(("/proc/" + name + "/cwd").c_str(), cwd, sizeof cwd - 1);
    if (n <= 0) continue;
    cwd[n] = '\0';
    if (dir == cwd) found = static_cast<pid_t>(std::stol(name));
  }
  if (d) closedir(d);
  return found;
}
}  // namespace

// Two stations on one folder: the second stops at once, names the folder and
// the first station's process, and changes nothing the first keeps; the
// first carries on and keeps its own database.
TEST_F(HeadlessFaults, ASecondStationOnALockedFolderStopsAndWritesNothing) {
  kproc::Result first;
  std::thread a;
  const pid_t pid = StartHoldingStation(&first, &a);
  ASSERT_GT(pid, 0);
  const auto before = Snapshot();
  kproc::Result second = kproc::Run(dir_, "ADD OWN W2XYZ\nSAVE DATABASE\nEXIT\n", UntilExit());
  EXPECT_FALSE(second.timedOut);
  EXPECT_EQ(second.status, 1) << second.out << second.err;
  EXPECT_NE(second.err.find("kestrel: the station folder " + dir_ + " is in use by another station (process " +
                            std::to_string(pid) + "); not started"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(Snapshot(), before);
  // Nor does the configuration tool write under a running station.
  const std::string tool = std::string(KESTREL_BINARY_DIR) + "/tools/config_set";
  const std::string set = "'" + tool + "' '" + dir_ + "' RemoteEnabled=1 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(set.c_str())), 1);
  EXPECT_EQ(Snapshot(), before);
  // Nor the data-link set-up tool, which would otherwise say it stored them.
  const std::string setup = "'" + std::string(KESTREL_BINARY_DIR) + "/tools/datalink_setup' '" + dir_ +
                            "' MODEM=LINKED MODE=FS1052 > /dev/null 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(setup.c_str())), 1);
  EXPECT_EQ(Snapshot(), before);
  kill(pid, SIGTERM);
  a.join();
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  ASSERT_EQ(Db_Open(), 1);
  EXPECT_NE(Db_FindOwnAddress("K1ABC"), nullptr);
  EXPECT_EQ(Db_FindOwnAddress("W2XYZ"), nullptr);
}

// A station of another user holds the folder, which both may write: the
// second one cannot open the first one's lock file for writing, says so and
// stops, and the first one's database stays as it saved it. As root the first
// is root's and the second nobody's, in a folder open to all; otherwise the
// lock file is made read-only under the running station.
TEST_F(HeadlessFaults, AnotherUsersStationOnTheFolderKeepsASecondOneOut) {
  const bool root = geteuid() == 0;
  if (root) {
    const std::string why = kproc::WhyNobodyCannotRun();
    if (!why.empty()) GTEST_SKIP() << why;
  }
  kproc::Result first;
  std::thread a;
  const pid_t pid = StartHoldingStation(&first, &a);
  ASSERT_GT(pid, 0);
  ASSERT_NE(Text("ALE.DAT").find("K1ABC"), std::string::npos);
  if (root) {
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  } else {
    ASSERT_EQ(chmod((dir_ + "/kestrel.lock").c_str(), 0400), 0);
  }
  const auto before = Snapshot();
  const std::string database = Text("ALE.DAT");
  kproc::Options o = UntilExit();
  o.asNobodyWhenRoot = true;
  kproc::Result second = kproc::Run(dir_, "ADD OWN W2XYZ\nSAVE DATABASE\nEXIT\n", o);
  EXPECT_FALSE(second.timedOut);
  EXPECT_EQ(second.status, 1) << second.out << second.err;
  EXPECT_NE(second.err.find("kestrel: the lock file " + dir_ +
                            "/kestrel.lock cannot be used (it cannot be opened for writing: Permission denied); "
                            "not started"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(Snapshot(), before);
  kill(pid, SIGTERM);
  a.join();
  chmod(dir_.c_str(), 0700);
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  // The first station's own save at its end is its database, not the second's.
  ASSERT_EQ(Db_Open(), 1);
  EXPECT_NE(Db_FindOwnAddress("K1ABC"), nullptr);
  EXPECT_EQ(Db_FindOwnAddress("W2XYZ"), nullptr);
  EXPECT_EQ(Text("ALE.DAT").size(), database.size());
}

// A lock file that is no plain file of its own lets no station hold the
// folder: a folder or a FIFO in its place, a symbolic link, a second name of
// the database. The start stops and says why; the tools that write the
// database stop too; nothing is changed.
struct UnusableLock {
  const char *name;
  const char *why;
};
class HeadlessUnusableLock : public HeadlessFaults, public ::testing::WithParamInterface<UnusableLock> {};

TEST_P(HeadlessUnusableLock, StopsTheStartAndTheToolsAndChangesNothing) {
  kproc::Result made = kproc::Run(dir_, "ADD OWN K1ABC\nEXIT\n", UntilExit());
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  const std::string lock = dir_ + "/kestrel.lock";
  ASSERT_EQ(unlink(lock.c_str()), 0);
  const std::string kind = GetParam().name;
  if (kind == "directory") {
    ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
  } else if (kind == "fifo") {
    ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
  } else if (kind == "symlink") {
    ASSERT_EQ(symlink("elsewhere.lock", lock.c_str()), 0);
  } else {
    ASSERT_EQ(link(path_.c_str(), lock.c_str()), 0);
  }
  const auto before = Snapshot();
  struct stat held {};
  ASSERT_EQ(lstat(lock.c_str(), &held), 0);
  kproc::Result r = kproc::Run(dir_, "ADD OWN W2XYZ\nEXIT\n", UntilExit());
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("kestrel: the lock file " + lock + " cannot be used (" + GetParam().why + "); not started"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
  for (const char *tool : {"config_set", "datalink_setup"}) {
    const std::string cmd = "'" + std::string(KESTREL_BINARY_DIR) + "/tools/" + tool + "' '" + dir_ + "' " +
                            (std::string(tool) == "config_set" ? "RemoteEnabled=1" : "MODEM=LINKED") + " 2>&1";
    std::string said;
    if (FILE *p = popen(cmd.c_str(), "r")) {
      char buf[512];
      while (std::fgets(buf, sizeof buf, p) != nullptr) said += buf;
      EXPECT_EQ(WEXITSTATUS(pclose(p)), 1) << tool;
    }
    EXPECT_NE(said.find(std::string(tool) + ": the lock file " + dir_ + "/kestrel.lock cannot be used (" +
                        GetParam().why + "); nothing changed"),
              std::string::npos)
        << said;
  }
  EXPECT_EQ(Snapshot(), before);
  struct stat after {};
  ASSERT_EQ(lstat(lock.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, held.st_mode);
  EXPECT_EQ(after.st_size, held.st_size);
  EXPECT_FALSE(Platform_FileExists((dir_ + "/elsewhere.lock").c_str()));
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeadlessUnusableLock,
                         ::testing::Values(UnusableLock{"directory", "it is a directory"},
                                           UnusableLock{"fifo", "it is not a plain file"},
                                           UnusableLock{"symlink", "it is a symbolic link"},
                                           UnusableLock{"hardlink", "it has other names (hard links)"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A folder the station may not write: said within a second of the start,
// before any work of the session; EXIT then cannot save and the program's
// exit status says so.
TEST_F(HeadlessFaults, AReadOnlyFolderIsReportedAtStartAndExitFails) {
  const bool root = geteuid() == 0;
  if (root) {
    const std::string why = kproc::WhyNobodyCannotRun();
    if (!why.empty()) GTEST_SKIP() << why;
  }
  // Readable and searchable, not writable, for whoever the station runs as.
  ASSERT_EQ(chmod(dir_.c_str(), root ? 0755 : 0555), 0);
  kproc::Options o = UntilExit();
  o.asNobodyWhenRoot = true;
  o.timeText = "CANNOT BE SAVED IN " + dir_ + " (Permission denied): CHANGES MADE NOW WILL NOT BE KEPT";
  kproc::Result r = kproc::Run(dir_, "ADD OWN K1ABC\nEXIT\n", o);
  chmod(dir_.c_str(), 0700);
  ASSERT_FALSE(r.timedOut) << r.out;
  ASSERT_GE(r.seenMs, 0) << r.out;
  EXPECT_LT(r.seenMs, 1000);
  // Before the start-up file ran.
  EXPECT_LT(r.out.find(o.timeText), r.out.find(" FILE NOT FOUND CONFIG.DAT")) << r.out;
  EXPECT_NE(r.out.find("* DATABASE NOT SAVED ALE.DAT: Permission denied"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_FALSE(Platform_FileExists((dir_ + "/ALE.DAT").c_str()));
}
