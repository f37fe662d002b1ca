// A program on the CAT emulation port that floods it must not hold the
// station: the real program, its emulation port on a pseudo-terminal whose
// far end floods it (reading the answers, or never reading them), its radio
// on another that takes every command and answers none; once the flood has
// been written, the operator's ADD CHANNELS and EXIT are carried out within
// 2 s, and the program ends with status 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "../core/db/db_test_util.h"
#include "core/db/db.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

struct FloodCase {
  const char *name;
  std::string frame;
  int count;
  bool reads;  // the program reads the answers
};

class EmulationFlood : public dbtest::DbTest, public ::testing::WithParamInterface<FloodCase> {
 protected:
  void SetUp() override {
    dbtest::DbTest::SetUp();
    Db_SetClockForTest(nullptr);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    StopReader();
    radioDone_ = true;
    if (radio_.joinable()) radio_.join();
    for (int fd : {in_, master_, slave_, radioMaster_, radioSlave_})
      if (fd >= 0) close(fd);
    dbtest::DbTest::TearDown();
  }
  std::string Output() const {
    std::ifstream f(dir_ + "/out.txt", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  bool WaitForOutput(const std::string &text, int ms) const {
    const auto start = Clock::now();
    while (MsSince(start) < ms) {
      if (Output().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The station with its emulation port on the pseudo-terminal's slave
  // (port 6) and no radio (port 1). Everything is prepared before the spawn.
  static void OpenPty(int *master, int *slave) {
    ASSERT_EQ(openpty(master, slave, nullptr, nullptr, nullptr), 0);
    struct termios t;
    tcgetattr(*master, &t);
    cfmakeraw(&t);
    tcsetattr(*master, TCSANOW, &t);
    fcntl(*master, F_SETFL, fcntl(*master, F_GETFL) | O_NONBLOCK);
  }
  void Start() {
    ASSERT_EQ(Db_Open(), 1);
    Db_GetConfig()->catPort = 1;
    Db_GetConfig()->pttPort = 1;
    Db_GetConfig()->emulationPort = 6;
    Db_GetConfig()->emulationPortChanged = 1;
    ASSERT_EQ(Db_Save(), 1);
    OpenPty(&master_, &slave_);
    OpenPty(&radioMaster_, &radioSlave_);
    if (HasFatalFailure()) return;
    const std::string slavePath = ttyname(slave_);
    const std::string radioPath = ttyname(radioSlave_);
    // The radio reads what it is sent and never answers.
    radio_ = std::thread([this] {
      char buf[4096];
      while (!radioDone_.load()) {
        pollfd p = {radioMaster_, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && read(radioMaster_, buf, sizeof buf) < 0) std::this_thread::yield();
      }
    });
    int pipeIn[2];
    ASSERT_EQ(pipe2(pipeIn, O_CLOEXEC), 0);
    in_ = pipeIn[1];
    const std::string binary = std::string(KESTREL_BINARY_DIR) + "/kestrel";
    std::vector<std::string> args = {binary, "--headless", "--dir", dir_, "--audio-in", "sim", "--audio-out",
                                     "sim", "--port", "1=" + radioPath, "--port", "6=" + slavePath};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string outPath = dir_ + "/out.txt", errPath = dir_ + "/err.txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipeIn[0], 0);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, dflt;
    sigemptyset(&none);
    sigemptyset(&dflt);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&dflt, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &dflt);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int rc = posix_spawn(&pid_, binary.c_str(), &fa, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    close(pipeIn[0]);
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(WaitForOutput("End of current OWN Address Book listing", 30000)) << Output();
  }
  // Writes every frame; returns false when the station took less than all
  // of them within limitMs.
  bool Flood(const FloodCase &c, int limitMs) {
    std::string all;
    all.reserve(c.frame.size() * c.count);
    for (int i = 0; i < c.count; ++i) all += c.frame;
    // The program reads the answers until the station has ended (StopReader),
    // not only while it writes: answers may still come after the last write.
    if (c.reads) {
      reader_ = std::thread([this] {
        char buf[4096];
        while (!readerDone_.load()) {
          pollfd p = {master_, POLLIN, 0};
          if (poll(&p, 1, 20) > 0) {
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n > 0) answered_ += n;
          }
        }
      });
    }
    const auto start = Clock::now();
    size_t at = 0;
    while (at < all.size() && MsSince(start) < limitMs) {
      const ssize_t n = write(master_, all.data() + at, all.size() - at);
      if (n > 0) {
        at += static_cast<size_t>(n);
        continue;
      }
      pollfd p = {master_, POLLOUT, 0};
      poll(&p, 1, 20);
    }
    written_ = at;
    return at == all.size();
  }
  void StopReader() {
    readerDone_ = true;
    if (reader_.joinable()) reader_.join();
  }
  pid_t pid_ = -1;
  std::thread reader_;
  std::atomic<bool> readerDone_{false};
  int in_ = -1;
  int master_ = -1, slave_ = -1;
  int radioMaster_ = -1, radioSlave_ = -1;
  std::thread radio_;
  std::atomic<bool> radioDone_{false};
  std::atomic<long> answered_{0};
  size_t written_ = 0;
};

TEST_P(EmulationFlood, AddChannelsAndExitWithinTwoSecondsOfTheFloodsEnd) {
  const FloodCase &c = GetParam();
  Start();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Flood(c, 60000)) << "the station took " << written_ << " bytes of the flood in 60 s\n" << Output();
  const auto floodEnd = Clock::now();
  const std::string lines = "ADD CHANNELS 7102500\nEXIT\n";
  ASSERT_EQ(write(in_, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  int status = 0;
  pid_t got = 0;
  while ((got = waitpid(pid_, &status, WNOHANG)) == 0 && MsSince(floodEnd) < 10000)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const long long exitMs = MsSince(floodEnd);
  std::printf("%s: %d frames, EXIT %lld ms after the flood's end (limit 2000 ms)\n", c.name, c.count, exitMs);
  ASSERT_EQ(got, pid_) << "still running 10 s after the flood\n" << Output();
  pid_ = -1;
  EXPECT_LT(exitMs, 2000) << Output();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Everything the station wrote before it ended has been read.
  StopReader();
  if (c.reads) {
    EXPECT_GT(answered_.load(), 0);
  }
  // ADD CHANNELS was carried out (and saved by EXIT).
  Db_ResetForTest();
  Db_SetPath(path_.c_str());
  ASSERT_EQ(Db_Open(), 1);
  bool found = false;
  for (int i = 1; i < kDbChannelCount; ++i) {
    const ChannelRecord *ch = Db_GetChannel(i);
    if (ch != nullptr && ch->inUse == 1 && ch->rxFrequency == 7102500) found = true;
  }
  EXPECT_TRUE(found) << Output();
  const std::string out = Output();
  // A flood is one burst: its drops are told once or a few times, never per frame.
  size_t told = 0;
  for (size_t p = out.find("Input Flooded"); p != std::string::npos; p = out.find("Input Flooded", p + 1)) ++told;
  EXPECT_LT(told, 20u) << out.substr(0, 4000);
}

// CI-V read-frequency queries (FE FE 66 E0 03 FD) and Kenwood "FA;" queries,
// 20,000 each, read by the program; 2,000 "IF;" queries never read.
INSTANTIATE_TEST_SUITE_P(
    Floods, EmulationFlood,
    ::testing::Values(FloodCase{"CivReadFrequency", std::string("\xFE\xFE\x66\xE0\x03\xFD", 6), 20000, true},
                      FloodCase{"KenwoodReadFrequency", "FA;", 20000, true},
                      FloodCase{"KenwoodIfNeverRead", "IF;", 2000, false}),
    [](const ::testing::TestParamInfo<FloodCase> &i) { return std::string(i.param.name); });

// A program that sends its next query the moment the answer to the last one
// has come (one query in flight, as Hamlib does), as fast as the pseudo-
// terminal carries it: every one of 1000 queries is answered and no flood is
// reported. Kenwood frequency and identity reads and the CI-V identity read
// (its bus echo, then the answer), in turn.
class EmulationSequential : public EmulationFlood {};

TEST_F(EmulationSequential, AClientWithOneQueryInFlightHasEveryQueryAnswered) {
  Start();
  if (HasFatalFailure()) return;
  struct Query {
    std::string frame;
    size_t answer;  // bytes
    std::string begins;
  };
  const std::string civId("\xFE\xFE\x66\xE0\x19\x00\xFD", 7);
  const Query queries[] = {
      {"FA;", 14, "FA"},
      {"ID;", 6, "ID020;"},
      {civId, 14, civId + std::string("\xFE\xFE\xE0\x66\x19\x66\xFD", 7)},
  };
  int answered = 0, wrong = 0;
  const auto start = Clock::now();
  for (int i = 0; i < 1000; ++i) {
    const Query &q = queries[i % 3];
    ASSERT_EQ(write(master_, q.frame.data(), q.frame.size()), static_cast<ssize_t>(q.frame.size()));
    std::string got;
    const auto asked = Clock::now();
    while (got.size() < q.answer && MsSince(asked) < 1000) {
      pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[256];
      const ssize_t n = read(master_, buf, std::min(sizeof buf, q.answer - got.size()));
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    if (got.size() == q.answer && got.compare(0, q.begins.size(), q.begins) == 0 && got.back() == q.frame.back())
      ++answered;
    else if (!got.empty())
      ++wrong;
  }
  const long long ms = MsSince(start);
  const std::string out = Output();
  size_t told = 0;
  for (size_t p = out.find("Input Flooded"); p != std::string::npos; p = out.find("Input Flooded", p + 1)) ++told;
  std::printf("1000 sequential queries on a pty: %d answered, %d wrong, %zu flood lines, %lld ms (%.0f per s)\n",
              answered, wrong, told, ms, ms > 0 ? 1000.0 * 1000 / ms : 0.0);
  EXPECT_EQ(answered, 1000);
  EXPECT_EQ(told, 0u) << out.substr(0, 4000);
}
}  // namespace
