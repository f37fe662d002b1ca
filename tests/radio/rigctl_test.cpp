// Real CAT clients against the emulation port: rigctl (Debian's
// libhamlib-utils) on one end of a socat pseudo-terminal pair, the station's
// emulation on the other, pumped by the engine's polling step on a thread,
// and a scripted CI-V radio on the station's CAT port that records what the
// station relays to it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "../required_tools.h"
#include "radio/cat_emu.h"
#include "radio_fixture.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using B = std::vector<uint8_t>;

struct Child {
  pid_t pid = -1;
  int out = -1;  // read end of its stdout, or -1
  int err = -1;  // read end of its stderr, or -1
};

// Starts a program; with capture its stdout and stderr come back on pipes,
// without they go to /dev/null.
Child Spawn(const std::vector<std::string>& args, bool capture) {
  Child c;
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  if (capture && (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)) return c;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (capture) {
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  if (posix_spawnp(&c.pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  if (capture) {
    close(out[1]);
    close(err[1]);
    c.out = out[0];
    c.err = err[0];
  }
  return c;
}

struct ClientRun {
  int status = -1;  // exit status; -1 when it had to be killed
  std::string out;  // the answers
  std::string err;  // hamlib's trace
  double seconds = 0;
};

// Runs a client to its end, or kills it (by its own id) at the time limit.
ClientRun RunClient(const std::vector<std::string>& args, int limitMs) {
  ClientRun r;
  const auto start = Clock::now();
  Child c = Spawn(args, true);
  if (c.pid < 0) {
    r.err = "could not start " + args[0];
    return r;
  }
  const auto until = start + std::chrono::milliseconds(limitMs);
  bool killed = false;
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) {
      kill(c.pid, SIGKILL);
      killed = true;
      break;
    }
    struct pollfd p[2] = {{c.out, POLLIN, 0}, {c.err, POLLIN, 0}};
    if (poll(p, 2, static_cast<int>(left)) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[8192];
      const ssize_t n = read(p[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
      } else {
        (i == 0 ? c.out : c.err) = -1;  // closed: keep the fd for close() below
        close(p[i].fd);
        --open;
      }
    }
  }
  if (c.out >= 0) close(c.out);
  if (c.err >= 0) close(c.err);
  int st = 0;
  waitpid(c.pid, &st, 0);
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.status = (!killed && WIFEXITED(st)) ? WEXITSTATUS(st) : -1;
  return r;
}

// The answer lines, without the banner rigctl prints when it has opened.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.rfind("Opened rig model", 0) != 0) lines.push_back(line);
  }
  return lines;
}

// What a run shows on failure: the answers, then the end of the trace.
std::string Shown(const ClientRun& r) {
  const size_t keep = getenv("KESTREL_FULL_TRACE") ? SIZE_MAX : 6000;
  return "exit " + std::to_string(r.status) + " after " + std::to_string(r.seconds) + " s\nanswers:\n" + r.out +
         "\ntrace (end):\n" + (r.err.size() > keep ? r.err.substr(r.err.size() - keep) : r.err);
}

class RigctlThreaded : public RadioTest {
 protected:
  void SetUp() override {
    RadioTest::SetUp();
    KESTREL_NEEDS_PROGRAMS("rigctl", "socat");
    char tmpl[] = "/tmp/kestrel-rigctl-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    stationEnd = dir + "/station";
    clientEnd = dir + "/client";
    socat = Spawn({"socat", "pty,raw,echo=0,link=" + stationEnd, "pty,raw,echo=0,link=" + clientEnd}, false);
    ASSERT_GT(socat.pid, 0) << "socat did not start";
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until && !(Exists(stationEnd) && Exists(clientEnd)))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(Exists(stationEnd) && Exists(clientEnd)) << "socat made no pseudo-terminal pair";

    // The emulation port as the station opens it: 19200,N,8,1.
    Serial_SetPortPath(6, stationEnd.c_str());
    Cfg()->emulationPort = 6;
    Cfg()->emulationPortChanged = 1;
    CatEmu_OpenPort();
    ASSERT_TRUE(EmulationPort.IsOpen());
    // The station's own radio: an IC-746PRO keyed over CAT, played below.
    Cfg()->radioType = 20;
    Cfg()->pttUseCat = 1;
    OpenCatOnPty(radio, "19200,N,8,1");
    Radio_SetReplyTerminators(0xFD, 0xFD);
    MakeChannel(1, 7102000, 1, 7102000, 1);
    Db_SetCurrentChannel(1);
  }
  // Settings are made before the threads start; they read them only.
  void Start() {
    pump = std::thread([this] {
      while (!stop) {
        Serial_PollPorts();  // the engine worker's polling step
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    // The scripted radio keeps every frame and acknowledges it as a CI-V
    // radio does, so the station's paced queue moves on.
    player = std::thread([this] {
      B acc;
      while (!stop) {
        for (uint8_t b : radio.ReadFromStation(5)) {
          acc.push_back(b);
          if (b != 0xFD) continue;
          {
            std::lock_guard<std::mutex> lk(framesMu);
            frames.push_back(acc);
          }
          acc.clear();
          radio.SendToStation(B{0xFE, 0xFE, 0xE0, 0x66, 0xFB, 0xFD});
        }
      }
    });
  }
  void TearDown() override {
    stop = true;
    if (pump.joinable()) pump.join();
    if (player.joinable()) player.join();
    EmulationPort.Close();
    if (socat.pid > 0) {
      kill(socat.pid, SIGTERM);
      waitpid(socat.pid, nullptr, 0);
    }
    if (!dir.empty()) std::filesystem::remove_all(dir);
    RadioTest::TearDown();
  }
  static bool Exists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
  }

  // The frames of one CI-V command the radio got, waiting up to 2 s for
  // at least `want` of them (a client may end before the station relays).
  std::vector<B> RadioFrames(uint8_t cmd, size_t want = 1) {
    const auto until = Clock::now() + std::chrono::seconds(2);
    for (;;) {
      std::vector<B> got;
      {
        std::lock_guard<std::mutex> lk(framesMu);
        for (const B& f : frames)
          if (f.size() >= 6 && f[0] == 0xFE && f[1] == 0xFE && f[4] == cmd) got.push_back(f);
      }
      if (got.size() >= want || Clock::now() >= until) return got;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Frequencies of the tune requests (command 05, BCD least significant
  // pair first) the radio got.
  std::vector<int> TuneRequests(size_t want = 1) {
    std::vector<int> hz;
    for (const B& f : RadioFrames(0x05, want)) {
      int v = 0;
      for (size_t i = f.size() - 2; i >= 5; --i) v = v * 100 + (f[i] >> 4) * 10 + (f[i] & 0x0F);
      hz.push_back(v);
    }
    return hz;
  }

  // rigctl at 19200 baud on the client end; the cache is off so every read
  // goes to the emulation. The trace (-vvvvv) shows every time-out.
  ClientRun Rigctl(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"rigctl", "-vvvvv", "-C", "cache_timeout=0", "-r", clientEnd, "-s", "19200"};
    all.insert(all.end(), args.begin(), args.end());
    return RunClient(all, 60000);
  }
  static void ExpectNoTimeout(const ClientRun& r) {
    EXPECT_EQ(r.status, 0) << Shown(r);
    EXPECT_EQ(r.err.find("Timed out"), std::string::npos) << Shown(r);
    EXPECT_EQ(r.err.find("timed out"), std::string::npos) << Shown(r);
  }
  // No time-out, and every command of the run returned 0 (the trace ends each
  // with "rigctl_<command> returning(<code>)").
  static void ExpectNoError(const ClientRun& r) {
    ExpectNoTimeout(r);
    static const std::regex kReturn("rigctl_[a-z_]+ returning\\((-?[0-9]+)\\)");
    int commands = 0;
    for (auto it = std::sregex_iterator(r.err.begin(), r.err.end(), kReturn); it != std::sregex_iterator(); ++it) {
      ++commands;
      EXPECT_EQ((*it)[1].str(), "0") << (*it)[0].str() << "\n" << Shown(r);
    }
    EXPECT_GT(commands, 0) << Shown(r);
  }

  std::string dir, stationEnd, clientEnd;
  Child socat;
  PtyPair radio;
  std::thread pump, player;
  std::atomic<bool> stop{false};
  std::mutex framesMu;
  std::vector<B> frames;
};

TEST_F(RigctlThreaded, KenwoodTs480ReadsAndSetsTheFrequency) {
  Start();
  const ClientRun r = Rigctl({"-m", "2028", "f", "F", "14100000", "f"});
  ExpectNoError(r);
  // Reads report the current channel (7.102 MHz) unless RADIOSERVER is on.
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"7102000", "7102000"})) << Shown(r);
  EXPECT_EQ(TuneRequests(), std::vector<int>{14100000}) << Shown(r);
}

TEST_F(RigctlThreaded, KenwoodTs480UnderRadioServerReadsBackWhatItSet) {
  Cfg()->radioServerMode = 1;
  Start();
  const ClientRun r = Rigctl({"-m", "2028", "F", "14100000", "f", "F", "7050000", "f"});
  ExpectNoError(r);
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"14100000", "7050000"})) << Shown(r);
  EXPECT_EQ(TuneRequests(2), (std::vector<int>{14100000, 7050000})) << Shown(r);
}

TEST_F(RigctlThreaded, CivModelsReadFrequencyAndModeAndSetTheFrequency) {
  Start();
  // Models whose CI-V address can be set, each probing the radio its own way
  // (VFO selection, the newer frequency read) at opening.
  const char* models[] = {"3013" /* IC-718 */, "3060" /* IC-7000 */, "3070" /* IC-7100 */};
  size_t tunes = 0;
  for (const char* model : models) {
    SCOPED_TRACE(model);
    const ClientRun r = Rigctl({"-m", model, "-C", "civaddr=0x66", "f", "m", "F", "14100000", "f"});
    ExpectNoTimeout(r);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4u) << Shown(r);
    EXPECT_EQ(lines[0], "7102000");
    EXPECT_EQ(lines[1], "USB");  // then the passband width
    EXPECT_EQ(lines[3], "7102000");
    EXPECT_LT(r.seconds, 10.0);
    const auto hz = TuneRequests(++tunes);
    ASSERT_EQ(hz.size(), tunes) << Shown(r);
    EXPECT_EQ(hz.back(), 14100000);
  }
}

TEST_F(RigctlThreaded, CivPttAndModeSetsAreAcknowledged) {
  Start();
  const ClientRun r =
      Rigctl({"-m", "3060", "-C", "civaddr=0x66", "T", "1", "T", "0", "M", "LSB", "0", "M", "CW", "0"});
  ExpectNoTimeout(r);
  // (The opening probes get FA and are meant to; the sets must not.)
  EXPECT_EQ(r.err.find("set_ptt: error"), std::string::npos) << Shown(r);
  EXPECT_EQ(r.err.find("set_mode: error"), std::string::npos) << Shown(r);
  // The station keyed and unkeyed its radio for voice.
  const auto ptt = RadioFrames(0x1C, 2);
  ASSERT_EQ(ptt.size(), 2u) << Shown(r);
  EXPECT_EQ(ptt[0], (B{0xFE, 0xFE, ptt[0][2], 0xE0, 0x1C, 0x00, 0x01, 0xFD}));
  EXPECT_EQ(ptt[1], (B{0xFE, 0xFE, ptt[1][2], 0xE0, 0x1C, 0x00, 0x00, 0xFD}));
  // ... and relayed LSB, then CW, as CI-V mode bytes 00 and 03.
  const auto modes = RadioFrames(0x06, 2);
  ASSERT_GE(modes.size(), 2u) << Shown(r);
  EXPECT_EQ(modes[0][5], 0x00);
  EXPECT_EQ(modes[1][5], 0x03);
}


// A Kenwood client checks each set by the answer to the command it sends after
// it (Hamlib sends "ID;"), so sets must go unanswered. Under RADIOSERVER the
// reads give back what was set; the PTT read is a run of its own, as Hamlib
// answers it from the IF answer it read a moment before.
TEST_F(RigctlThreaded, KenwoodModelsSetModeAndPttWithoutError) {
  Cfg()->radioServerMode = 1;
  Start();
  size_t sets = 0;
  const struct {
    const char *model, *hz;
  } kModels[] = {{"2028" /* TS-480 */, "14100000"}, {"2014" /* TS-2000 */, "7050000"}};
  for (const auto& [model, hz] : kModels) {
    SCOPED_TRACE(model);
    const ClientRun r = Rigctl({"-m", model, "F", hz, "f", "M", "LSB", "0", "m", "M", "CW", "0", "m"});
    ExpectNoError(r);
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 5u) << Shown(r);
    EXPECT_EQ(lines[0], hz);
    EXPECT_EQ(lines[1], "LSB");  // then the passband width
    EXPECT_EQ(lines[3], "CW");
    EXPECT_LT(r.seconds, 10.0);
    ++sets;
    const auto tunes = TuneRequests(sets);
    ASSERT_EQ(tunes.size(), sets) << Shown(r);
    EXPECT_EQ(tunes.back(), std::atoi(hz));
    const auto modes = RadioFrames(0x06, 2 * sets);
    ASSERT_EQ(modes.size(), 2 * sets) << Shown(r);
    EXPECT_EQ(modes[2 * sets - 2][5], 0x00);  // LSB
    EXPECT_EQ(modes[2 * sets - 1][5], 0x03);  // CW

    ExpectNoError(Rigctl({"-m", model, "T", "1"}));
    ClientRun t = Rigctl({"-m", model, "t"});
    ExpectNoError(t);
    EXPECT_EQ(Lines(t.out), std::vector<std::string>{"1"}) << Shown(t);
    ExpectNoError(Rigctl({"-m", model, "T", "0"}));
    t = Rigctl({"-m", model, "t"});
    ExpectNoError(t);
    EXPECT_EQ(Lines(t.out), std::vector<std::string>{"0"}) << Shown(t);
    // The station keyed and unkeyed its radio for voice.
    const auto ptt = RadioFrames(0x1C, 2 * sets);
    ASSERT_EQ(ptt.size(), 2 * sets) << Shown(t);
    EXPECT_EQ(ptt[2 * sets - 2], (B{0xFE, 0xFE, ptt[0][2], 0xE0, 0x1C, 0x00, 0x01, 0xFD}));
    EXPECT_EQ(ptt[2 * sets - 1], (B{0xFE, 0xFE, ptt[0][2], 0xE0, 0x1C, 0x00, 0x00, 0xFD}));
  }
}

}  // namespace
