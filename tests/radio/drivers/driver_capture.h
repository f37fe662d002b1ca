// Driver tests: the CAT port on a pseudo-terminal, and every frame a driver
// queued, read back in order as hexadecimal, each one released like an
// answering radio would.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "../radio_fixture.h"

class DriverTest : public RadioTest {
 public:
  static std::string Hex(const std::vector<uint8_t>& v) {
    std::string s;
    char b[4];
    for (uint8_t c : v) {
      std::snprintf(b, sizeof b, "%s%02X", s.empty() ? "" : " ", c);
      s += b;
    }
    return s;
  }

 protected:
  void SetUp() override {
    RadioTest::SetUp();
    OpenCatOnPty(pty_);
  }
  void TearDown() override {
    CatPort.Close();
    RadioTest::TearDown();
  }
  void UseType(int type) { Cfg()->radioType = type; }

  // Every queued frame, oldest first, joined by " | ".
  std::string TakeFrames(bool hex = true) {
    std::string out;
    while (Radio_CatQueue().Waiting() > 0) {
      // A frame is written in one piece: once its first byte shows, the rest
      // follows at once.
      std::vector<uint8_t> frame = pty_.ReadFromStation(500, 1);
      std::vector<uint8_t> rest = pty_.ReadFromStation(5);
      frame.insert(frame.end(), rest.begin(), rest.end());
      if (!out.empty()) out += " | ";
      out += hex ? Hex(frame) : Bytes(frame);
      Radio_CommandAcknowledged();
    }
    return out;
  }
  std::string TakeText() { return TakeFrames(false); }

  PtyPair pty_;
};
