// A radio played by a test on the master side of a pseudo-terminal: a thread
// cuts what the station (or a peer program) writes into commands, five bytes
// or text up to ";", keeps them with their arrival time and answers each
// through a function of the test.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using RadioCommand = std::vector<uint8_t>;

class ScriptedRadio {
 public:
  ScriptedRadio(int fd, bool text, std::function<RadioCommand(const RadioCommand&)> answer)
      : fd_(fd), text_(text), answer_(std::move(answer)), thread_([this] { Run(); }) {}
  ~ScriptedRadio() {
    stop_ = true;
    thread_.join();
  }
  std::vector<RadioCommand> Commands() {
    std::lock_guard<std::mutex> g(mu_);
    return commands_;
  }
  std::vector<std::chrono::steady_clock::time_point> Times() {
    std::lock_guard<std::mutex> g(mu_);
    return times_;
  }
  // Sends bytes of the radio's own (a late answer).
  void Send(const RadioCommand& bytes) { (void)!write(fd_, bytes.data(), bytes.size()); }

 private:
  void Run() {
    RadioCommand cmd;
    while (!stop_) {
      struct pollfd p = {fd_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      uint8_t b[256];
      const ssize_t n = read(fd_, b, sizeof b);
      for (ssize_t i = 0; i < n; ++i) {
        cmd.push_back(b[i]);
        if (text_ ? b[i] != ';' : cmd.size() < 5) continue;
        {
          std::lock_guard<std::mutex> g(mu_);
          commands_.push_back(cmd);
          times_.push_back(std::chrono::steady_clock::now());
        }
        const RadioCommand out = answer_(cmd);
        if (!out.empty()) (void)!write(fd_, out.data(), out.size());
        cmd.clear();
      }
    }
  }
  int fd_;
  bool text_;
  std::function<RadioCommand(const RadioCommand&)> answer_;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<RadioCommand> commands_;
  std::vector<std::chrono::steady_clock::time_point> times_;
  std::thread thread_;
};

