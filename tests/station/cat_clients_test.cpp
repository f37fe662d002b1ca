// The station program's CAT emulation with Hamlib's own clients: rigctl as
// an IC-7600, a TS-480 and an IC-746PRO (the radio at 0x66 the emulation
// answers as, which reads the CI-V bus echo), and rigctld serving two
// clients at once. The emulation port is one end of a socat pseudo-terminal
// pair; the station's radio on another pseudo-terminal takes every command
// and answers none, so relayed sets hold the engine worker up and a client's
// retries pile up meanwhile, as with a radio that is off. Every command
// must succeed and no frame of theirs may be taken for a flood.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../core/db/db_test_util.h"
#include "../datalink/gateway_test_util.h"
#include "../required_tools.h"
#include "core/db/db.h"
#include "platform/tcp.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

class CatClients : public dbtest::DbTest {
 protected:
  void SetUp() override {
    dbtest::DbTest::SetUp();
    Db_SetClockForTest(nullptr);
    KESTREL_NEEDS_PROGRAMS("rigctl", "rigctld", "socat");
    if (IsSkipped()) return;
    stationEnd_ = dir_ + "/station";
    clientEnd_ = dir_ + "/client";
    std::vector<std::string> args = {"socat", "pty,raw,echo=0,link=" + stationEnd_,
                                     "pty,raw,echo=0,link=" + clientEnd_ + ",ignoreeof"};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawnp(&socat_, "socat", nullptr, nullptr, argv.data(), environ), 0);
    const auto until = Clock::now() + std::chrono::seconds(10);
    struct stat st;
    while (Clock::now() < until && (stat(stationEnd_.c_str(), &st) != 0 || stat(clientEnd_.c_str(), &st) != 0))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(stat(clientEnd_.c_str(), &st), 0) << "socat made no pseudo-terminal pair";
    // The radio: a pseudo-terminal whose far end reads and never answers.
    int slave = -1;
    ASSERT_EQ(openpty(&radio_, &slave, nullptr, nullptr, nullptr), 0);
    struct termios t;
    tcgetattr(radio_, &t);
    cfmakeraw(&t);
    tcsetattr(radio_, TCSANOW, &t);
    radioPath_ = ttyname(slave);
    radioSlave_ = slave;
    radioReader_ = std::thread([this] {
      char buf[4096];
      while (!stop_.load()) {
        pollfd p = {radio_, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && read(radio_, buf, sizeof buf) < 0) std::this_thread::yield();
      }
    });
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    stop_ = true;
    if (radioReader_.joinable()) radioReader_.join();
    if (socat_ > 0) {
      kill(socat_, SIGTERM);
      waitpid(socat_, nullptr, 0);
    }
    for (int fd : {out_, radio_, radioSlave_})
      if (fd >= 0) close(fd);
    dbtest::DbTest::TearDown();
  }
  void Start() {
    ASSERT_EQ(Db_Open(), 1);
    Db_GetConfig()->catPort = 1;
    Db_GetConfig()->pttPort = 1;
    Db_GetConfig()->emulationPort = 6;
    Db_GetConfig()->emulationPortChanged = 1;
    ASSERT_EQ(Db_Save(), 1);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const std::string binary = std::string(KESTREL_BINARY_DIR) + "/kestrel";
    const std::string radio = "1=" + radioPath_, emulation = "6=" + stationEnd_;
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      close(out[1]);
      execl(binary.c_str(), binary.c_str(), "--headless", "--no-stdin", "--dir", dir_.c_str(), "--audio-in", "sim",
            "--audio-out", "sim", "--port", radio.c_str(), "--port", emulation.c_str(), static_cast<char *>(nullptr));
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
    ASSERT_TRUE(WaitFor("End of current OWN Address Book listing", 30000)) << console_;
  }
  bool WaitFor(const std::string &text, int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (console_.find(text) == std::string::npos && Clock::now() < until) Drain(50);
    return console_.find(text) != std::string::npos;
  }
  void Drain(int ms) {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char chunk[4096];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n > 0) console_.append(chunk, static_cast<size_t>(n));
  }
  // Runs a client to its end while the station's output is read.
  struct Run {
    int status = -1;
    std::string out;
  };
  Run Client(const std::string &command) {
    Run r;
    std::atomic<bool> done{false};
    std::thread t([&] {
      r.status = gwtest::Run("timeout 60 " + command, &r.out);
      done = true;
    });
    while (!done.load()) Drain(20);
    t.join();
    return r;
  }
  // Exit 0, no time-out, and every command of the run returned 0 (Hamlib's
  // trace ends each with "rigctl_<command> returning(<code>)").
  static void ExpectNoError(const Run &r, size_t commands) {
    EXPECT_EQ(r.status, 0) << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
    static const std::regex kReturn("rigctl_[a-z_]+ returning\\((-?[0-9]+)\\)");
    size_t n = 0;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), kReturn); it != std::sregex_iterator(); ++it) {
      ++n;
      EXPECT_EQ((*it)[1].str(), "0") << (*it)[0].str();
    }
    EXPECT_GE(n, commands) << r.out.substr(r.out.size() > 6000 ? r.out.size() - 6000 : 0);
  }

  std::string stationEnd_, clientEnd_, radioPath_;
  pid_t socat_ = -1, pid_ = -1;
  int out_ = -1, radio_ = -1, radioSlave_ = -1;
  std::thread radioReader_;
  std::atomic<bool> stop_{false};
  std::string console_;
};

const char kCommands[] = " f F 14100000 m M USB 2400 T 1 T 0 f";
constexpr size_t kCommandCount = 7;

TEST_F(CatClients, RigctlModelsRunEveryCommandWithoutAFlood) {
  if (IsSkipped()) return;
  Start();
  if (HasFatalFailure()) return;
  for (const char *model : {"3063" /* IC-7600 */, "2028" /* TS-480 */, "3046" /* IC-746PRO */}) {
    SCOPED_TRACE(model);
    const Run r = Client(std::string("rigctl -vvvvv -m ") + model + " -r " + clientEnd_ + " -s 19200" + kCommands);
    ExpectNoError(r, kCommandCount);
  }
  Drain(200);
  EXPECT_EQ(console_.find("Flooded"), std::string::npos) << console_;
}

TEST_F(CatClients, RigctldServesTwoClientsAtOnceWithoutAFlood) {
  if (IsSkipped()) return;
  Start();
  if (HasFatalFailure()) return;
  // A free port for rigctld.
  std::string error;
  const int probe = Tcp_Listen(Tcp_LoopbackAddress(), 0, 1, &error);
  ASSERT_GE(probe, 0) << error;
  const std::string port = std::to_string(Tcp_LocalPort(probe));
  Tcp_Close(probe);
  pid_t daemon = -1;
  std::vector<std::string> args = {"rigctld", "-m", "3046", "-r", clientEnd_, "-s", "19200", "-T", "127.0.0.1",
                                   "-t", port};
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  ASSERT_EQ(posix_spawnp(&daemon, "rigctld", &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  // rigctld listens once it has opened the radio.
  bool listening = false;
  for (int i = 0; i < 100 && !listening; ++i) {
    gwtest::RawClient probeClient(static_cast<uint16_t>(std::stoi(port)));
    listening = probeClient.Ok();
    if (!listening) Drain(100);
  }
  ASSERT_TRUE(listening);
  Run a, b;
  std::atomic<int> done{0};
  const std::string command = "rigctl -vvvvv -m 2 -r 127.0.0.1:" + port + kCommands + kCommands;
  std::thread ta([&] {
    a.status = gwtest::Run("timeout 60 " + command, &a.out);
    ++done;
  });
  std::thread tb([&] {
    b.status = gwtest::Run("timeout 60 " + command, &b.out);
    ++done;
  });
  while (done.load() < 2) Drain(20);
  ta.join();
  tb.join();
  kill(daemon, SIGTERM);
  waitpid(daemon, nullptr, 0);
  ExpectNoError(a, 2 * kCommandCount);
  ExpectNoError(b, 2 * kCommandCount);
  Drain(200);
  EXPECT_EQ(console_.find("Flooded"), std::string::npos) << console_;
}

}  // namespace
