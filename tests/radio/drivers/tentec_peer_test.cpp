// Hamlib's rigctl as a reference encoder of the Ten-Tec frequency command:
// for the TT-588 (Omni VII) it writes "*A", the frequency in Hz as four
// bytes, most significant first, and CR, the bytes our asterisk-command
// driver writes for the same frequency.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver_capture.h"
#include "peer_process.h"
#include "radio/drivers/tentec_star.h"

namespace {

// Everything a program writes to the far end of a pseudo-terminal; the
// radio never answers (rigctl's reads time out and it goes on setting).
class ByteSink {
 public:
  explicit ByteSink(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~ByteSink() {
    stop_ = true;
    thread_.join();
  }
  std::vector<uint8_t> Bytes() {
    std::lock_guard<std::mutex> g(mu_);
    return bytes_;
  }
  // Everything written, once nothing more has come for 300 ms (what the
  // program wrote just before it ended may still be on its way).
  std::vector<uint8_t> BytesWhenQuiet() {
    size_t seen = Bytes().size();
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const size_t now = Bytes().size();
      if (now == seen) return Bytes();
      seen = now;
    }
  }

 private:
  void Run() {
    while (!stop_) {
      struct pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      uint8_t b[256];
      const ssize_t n = read(fd_, b, sizeof b);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> g(mu_);
      bytes_.insert(bytes_.end(), b, b + n);
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<uint8_t> bytes_;
  std::thread thread_;
};

// The last "*A" f f f f CR in a byte stream, in hex ("" when there is none).
std::string LastFrequencyCommand(const std::vector<uint8_t>& s) {
  std::string found;
  for (size_t i = 0; i + 7 <= s.size(); ++i)
    if (s[i] == '*' && s[i + 1] == 'A' && s[i + 6] == '\r') found = DriverTest::Hex({&s[i], &s[i] + 7});
  return found;
}

class TenTecPeerTest : public DriverTest {};

TEST_F(TenTecPeerTest, RigctlTt588FrequencyFramesEqualOurs) {
  PEER_REQUIRE("rigctl");
  for (int hz : {14070000, 7100000, 1838000, 29999990}) {
    SCOPED_TRACE(hz);
    PtyPair radio;
    ASSERT_TRUE(radio.Open());
    std::string theirs;
    std::vector<uint8_t> written;
    {
      ByteSink sink(radio.master);
      const pid_t pid = peer::Spawn({"rigctl", "-m", "16011", "-r", radio.path, "-s", "57600", "-C",
                                     "timeout=200,retry=0", "F", std::to_string(hz)});
      EXPECT_TRUE(peer::WaitExit(pid, 30)) << "rigctl did not finish";
      written = sink.BytesWhenQuiet();
      theirs = LastFrequencyCommand(written);
    }
    ASSERT_FALSE(theirs.empty()) << "no frequency command from rigctl in " << Hex(written);
    UseType(152);
    EXPECT_TRUE(TenTecStar_Send(kTt588RemModel, "*A", hz));
    EXPECT_EQ(TakeFrames(), theirs);
  }
}

}  // namespace
