// A pseudo-terminal pair standing in for a radio: the station opens the
// slave by port number, the test plays the radio on the master.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial_port.h"

struct PtyPair {
  int master = -1;
  int slave = -1;  // kept open so settings can be read back with tcgetattr
  std::string path;

  bool Open() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
    char* name = ttyname(slave);
    if (!name) return false;
    path = name;
    int fl = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, fl | O_NONBLOCK);
    // Raw on the master side too, so bytes pass unchanged both ways.
    struct termios t;
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
    return true;
  }
  void Close() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
    master = slave = -1;
  }
  ~PtyPair() { Close(); }

  // Bytes the station wrote, gathered for up to ms milliseconds or until
  // want bytes have arrived.
  std::vector<uint8_t> ReadFromStation(int ms, size_t want = SIZE_MAX) {
    std::vector<uint8_t> out;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < want) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      until - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      struct pollfd p = {master, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      uint8_t buf[512];
      ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) out.insert(out.end(), buf, buf + n);
    }
    return out;
  }
  void SendToStation(const std::string& s) {
    ssize_t n = write(master, s.data(), s.size());
    (void)n;
  }
  void SendToStation(const std::vector<uint8_t>& b) {
    ssize_t n = write(master, b.data(), b.size());
    (void)n;
  }
  // Waits until the station side can read n bytes (the pty moves them
  // asynchronously).
  void WaitReadable(size_t n, int ms = 500) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      int cnt = 0;
      if (ioctl(slave, FIONREAD, &cnt) == 0 && static_cast<size_t>(cnt) >= n) return;
      usleep(1000);
    }
  }
};

inline std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
