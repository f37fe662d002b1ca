// Real peers from Hamlib (libhamlib-utils): rigctl as a reference CI-V
// encoder, and rigctlcom emulating a Kenwood radio that the station sets up
// and tunes. Skipped when the programs are not installed.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../../required_tools.h"
#include "core/api_queue.h"
#include "core/safe_queue.h"
#include "core/soft_timer.h"
#include "station/api_dispatch.h"
#include "driver_capture.h"
#include "peer_process.h"
#include "platform/serial_port.h"
#include "radio/drivers/civ.h"

namespace {

using peer::Spawn;
using peer::Stop;
using peer::WaitExit;

// An Icom radio for rigctl: echoes each frame as the bus does, answers the
// frequency and mode reads and acknowledges everything else.
class IcomResponder {
 public:
  explicit IcomResponder(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~IcomResponder() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::vector<uint8_t>> Frames() {
    std::lock_guard<std::mutex> g(mu_);
    return frames_;
  }

 private:
  void Run() {
    std::vector<uint8_t> buf;
    while (!stop_) {
      struct pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      uint8_t b[256];
      ssize_t n = read(fd_, b, sizeof b);
      for (ssize_t i = 0; i < n; ++i) {
        buf.push_back(b[i]);
        if (b[i] != 0xFD) continue;
        if (buf.size() >= 6 && buf[0] == 0xFE && buf[1] == 0xFE) Answer(buf);
        buf.clear();
      }
    }
  }
  void Answer(const std::vector<uint8_t>& f) {
    {
      std::lock_guard<std::mutex> g(mu_);
      frames_.push_back(f);
    }
    std::vector<uint8_t> out = f;  // the echo
    uint8_t radio = f[2];
    switch (f[4]) {
      case 0x03: out.insert(out.end(), {0xFE, 0xFE, 0xE0, radio, 0x03, 0x00, 0x00, 0x10, 0x14, 0x00, 0xFD}); break;
      case 0x04: out.insert(out.end(), {0xFE, 0xFE, 0xE0, radio, 0x04, 0x01, 0x01, 0xFD}); break;
      // The newer per-VFO read is refused, as by radios without it, so
      // rigctl falls back to the classic frequency frames.
      case 0x25: out.insert(out.end(), {0xFE, 0xFE, 0xE0, radio, 0xFA, 0xFD}); break;
      default: out.insert(out.end(), {0xFE, 0xFE, 0xE0, radio, 0xFB, 0xFD}); break;
    }
    (void)!write(fd_, out.data(), out.size());
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<std::vector<uint8_t>> frames_;
  std::thread thread_;
};

using HamlibPeer = DriverTest;

TEST_F(HamlibPeer, RigctlFrequencyFramesEqualOurs) {
  KESTREL_NEEDS_PROGRAMS("rigctl");
  struct Case {
    const char* hamlibModel;
    int type;
    uint32_t hz;
  } cases[] = {
      {"3010", 7, 14205000},   // IC-706MkII
      {"3060", 30, 7102500},   // IC-7000
      {"3019", 15, 21300000},  // IC-735: the 4-byte field
      {"3068", 175, 1296000000},  // IC-9100: the fifth byte
  };
  for (const Case& c : cases) {
    PtyPair peer;
    ASSERT_TRUE(peer.Open());
    std::vector<uint8_t> theirs;
    {
      IcomResponder radio(peer.master);
      pid_t pid = Spawn({"rigctl", "-m", c.hamlibModel, "-r", peer.path, "F", std::to_string(c.hz)});
      ASSERT_TRUE(WaitExit(pid, 20)) << "rigctl did not finish for model " << c.hamlibModel;
      // The last frequency frame is the one the set command sent.
      for (const auto& f : radio.Frames())
        if (f[4] == 0x05) theirs = f;
    }
    ASSERT_FALSE(theirs.empty()) << "no frequency frame from rigctl model " << c.hamlibModel;
    UseType(c.type);
    Civ_SetFrequency(c.hz);
    EXPECT_EQ(TakeFrames(), Hex(theirs)) << "hamlib model " << c.hamlibModel;
  }
}

class KenwoodPeerTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    CatPort.Close();
    Api_ResetForTest();
    Api_CreateQueue();
    Timer_ResetForTest();
    Timer_StartTick();
  }
  void TearDown() override {
    Timer_StopTick();
    while (auto* ev = static_cast<ApiEvent*>(Queue_Pop(Api_GetQueue()))) Api_FreeEvent(ev);
    DriverTest::TearDown();
  }
  // The engine worker's part: serial replies and expired timers.
  void Work(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      Serial_PollPorts();
      if (auto* ev = static_cast<ApiEvent*>(Queue_Pop(Api_GetQueue()))) Api_DispatchEvent(ev);
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST_F(KenwoodPeerTest, RigctlcomKenwoodAnswersIdAndIsTuned) {
  KESTREL_NEEDS_PROGRAMS("rigctlcom", "socat");
  char tmpl[] = "/tmp/kestrel_kw_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl, a = dir + "/radio", b = dir + "/station";
  pid_t link = Spawn({"socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
  for (int i = 0; i < 200 && (access(a.c_str(), F_OK) != 0 || access(b.c_str(), F_OK) != 0); ++i) usleep(10000);
  pid_t rig = Spawn({"rigctlcom", "-m", "1", "-R", a, "-S", "4800"});
  usleep(800000);  // rigctlcom opens its side

  UseType(53);  // KENWOOD: the model comes from the identity answer
  Serial_SetPortPath(3, b.c_str());
  Cfg()->catPort = 3;
  Radio_Setup();
  // rigctlcom answers as a TS-2000; its initialisation takes 12 x 200 ms.
  std::string text;
  for (int i = 0; i < 60 && text.find("detected and initialized") == std::string::npos; ++i) {
    Work(100);
    text = Display_GetEventText();
  }
  EXPECT_NE(text.find("[Radio Setup: Kenwood TS-2000 series detected and initialized]"), std::string::npos) << text;

  ChannelRecord* ch = MakeChannel(4, 14070000, 1, 14070000, 1);
  Radio_TuneChannel(ch);
  for (int i = 0; i < 40 && Radio_CatQueue().Waiting() > 0; ++i) Work(50);
  Work(300);
  CatPort.Close();

  // Read the frequency back from the emulated radio.
  int fd = open(b.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  char junk[256];
  while (read(fd, junk, sizeof junk) > 0) {
  }
  ASSERT_EQ(write(fd, "FA;", 3), 3);
  std::string reply;
  for (int i = 0; i < 200 && reply.find(';') == std::string::npos; ++i) {
    char c[64];
    ssize_t n = read(fd, c, sizeof c);
    if (n > 0) reply.append(c, static_cast<size_t>(n));
    else usleep(10000);
  }
  close(fd);
  Stop(rig);
  Stop(link);
  std::string cmd = "rm -rf '" + dir + "'";
  (void)!std::system(cmd.c_str());
  EXPECT_EQ(reply, "FA00014070000;");
}

// The station's FLEX-5000 against rigctlcom's Kenwood: the commands of the
// Kenwood subset the FLEX takes are answered or taken as rigctlcom's TS-2000
// takes them, and read back from it afterwards.
TEST_F(KenwoodPeerTest, RigctlcomTakesTheFlexKenwoodSubset) {
  KESTREL_NEEDS_PROGRAMS("rigctlcom", "socat");
  char tmpl[] = "/tmp/kestrel_flex_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl, a = dir + "/radio", b = dir + "/station";
  pid_t link = Spawn({"socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
  for (int i = 0; i < 200 && (access(a.c_str(), F_OK) != 0 || access(b.c_str(), F_OK) != 0); ++i) usleep(10000);
  pid_t rig = Spawn({"rigctlcom", "-m", "1", "-R", a, "-S", "9600"});
  usleep(800000);  // rigctlcom opens its side

  UseType(164);
  Serial_SetPortPath(3, b.c_str());
  Cfg()->catPort = 3;
  Cfg()->pttUseCat = 1;
  Cfg()->muteUseCat = 1;
  Cfg()->muteByLevel = 1;
  Cfg()->mutedAudioLevel = 3;
  Cfg()->resourcesHeld = 0;  // the set-up selects VFO A for both as well
  Cfg()->traceSerial = 1;
  auto drain = [this] {
    for (int i = 0; i < 60 && Radio_CatQueue().Waiting() > 0; ++i) Work(50);
    Work(200);
  };
  Radio_Setup();  // RTS, "ID;", "FR0;", "FT0;", "RX;"
  drain();
  ChannelRecord* ch = MakeChannel(4, 14070000, 1, 7100000, 0);
  Db_SetCurrentChannel(4);
  Db_NextScanChannel();
  Radio_TuneChannel(ch);     // "FA00014070000;", "MD2;"
  Radio_SetTxFrequency();    // "FR1;", "FT0;", "MD1;", "FB00014070000;", "FR0;", "FT1;"
  Radio_VoicePttOn();        // "TX;"
  Radio_VoicePttOff();       // "RX;"
  Radio_MuteReceiver();      // "AG0003;"
  drain();
  CatPort.Close();
  // rigctlcom answered the identity query as a TS-2000 and "RX;" with its
  // receive state; the station took both as replies.
  const std::string text = Display_GetEventText();
  EXPECT_NE(text.find("SERIAL RX: 49 44 30 31 39 3B "), std::string::npos) << text;  // ID019;
  EXPECT_NE(text.find("SERIAL RX: 52 58 30 3B "), std::string::npos) << text;        // RX0;

  int fd = open(b.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  char junk[256];
  while (read(fd, junk, sizeof junk) > 0) {
  }
  auto ask = [fd](const char* q) {
    if (write(fd, q, std::strlen(q)) != static_cast<ssize_t>(std::strlen(q))) return std::string("write failed");
    std::string reply;
    for (int i = 0; i < 200 && reply.find(';') == std::string::npos; ++i) {
      char c[64];
      ssize_t n = read(fd, c, sizeof c);
      if (n > 0) reply.append(c, static_cast<size_t>(n));
      else usleep(10000);
    }
    return reply;
  };
  EXPECT_EQ(ask("FA;"), "FA00014070000;");
  EXPECT_EQ(ask("FB;"), "FB00014070000;");  // the split's transmit VFO got the receive frequency
  EXPECT_EQ(ask("AG;"), "AG0003;");         // muted by AF gain
  EXPECT_EQ(ask("ID;"), "ID019;");
  close(fd);
  Stop(rig);
  Stop(link);
  std::string cmd = "rm -rf '" + dir + "'";
  (void)!std::system(cmd.c_str());
}

}  // namespace
