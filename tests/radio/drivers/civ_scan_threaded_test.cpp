// A scripted CI-V radio on a pseudo-terminal: it echoes every frame, as the
// CI-V bus does, and then acknowledges it with FB. The soft-timer tick is not
// running, so only those acknowledgements can move the paced queue.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "driver_capture.h"

namespace {

class ScriptedCivRadio {
 public:
  explicit ScriptedCivRadio(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~ScriptedCivRadio() {
    stop_ = true;
    thread_.join();
  }
  std::vector<std::string> Frames() {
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
        {
          std::lock_guard<std::mutex> g(mu_);
          frames_.push_back(DriverTest::Hex(buf));
        }
        // Echo, then the acknowledgement from the radio (4E) to the controller.
        std::vector<uint8_t> answer = buf;
        const uint8_t ack[] = {0xFE, 0xFE, 0xE0, 0x4E, 0xFB, 0xFD};
        answer.insert(answer.end(), ack, ack + sizeof ack);
        (void)!write(fd_, answer.data(), answer.size());
        buf.clear();
      }
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<std::string> frames_;
  std::thread thread_;
};

using CivScanThreaded = DriverTest;

TEST_F(CivScanThreaded, FiveScanStepsEachReleasedByItsAcknowledgement) {
  UseType(7);  // IC706MkII at 4E
  Radio_SetReplyTerminators(0xFD, 0xFD);
  // Modes alternate so that every step sends its mode frame too.
  const int freqs[] = {3596000, 7102500, 10145000, 14109000, 18106000};
  for (int i = 0; i < 5; ++i) MakeChannel(i + 1, freqs[i], i % 2 == 0 ? 1 : 0, freqs[i], 1);
  Cfg()->currentScanGroup = 0;
  Cfg()->scanningActive = 1;
  ScriptedCivRadio radio(pty_.master);
  for (int step = 0; step < 5; ++step) {
    Radio_ScanStep();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (Radio_CatQueue().Waiting() > 0 && std::chrono::steady_clock::now() < until) {
      Serial_PollPorts();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(Radio_CatQueue().Waiting(), 0) << "step " << step << " was not released";
  }
  const std::vector<std::string> expected = {
      "FE FE 4E E0 05 00 60 59 03 00 FD", "FE FE 4E E0 06 01 FD",  // 3.596 MHz USB
      "FE FE 4E E0 05 00 25 10 07 00 FD", "FE FE 4E E0 06 00 FD",  // 7.1025 MHz LSB
      "FE FE 4E E0 05 00 50 14 10 00 FD", "FE FE 4E E0 06 01 FD",  // 10.145 MHz USB
      "FE FE 4E E0 05 00 90 10 14 00 FD", "FE FE 4E E0 06 00 FD",  // 14.109 MHz LSB
      "FE FE 4E E0 05 00 60 10 18 00 FD", "FE FE 4E E0 06 01 FD",  // 18.106 MHz USB
  };
  EXPECT_EQ(radio.Frames(), expected);
}

}  // namespace
