// Helpers of the data link tests: a bitwise CRC-32 of their own (so that no
// expectation comes from the code under test), a station around one data
// link object with everything it hands out captured, and frame builders.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datalink/fs1052/dlp_frame.h"
#include "datalink/fs1052/fs1052_dlp.h"

namespace dlp_test {

// CRC-32 bit by bit: reflected 0xEDB88320, initial 0, no final XOR.
inline uint32_t BitCrc(const uint8_t *d, size_t n) {
  uint32_t c = 0;
  for (size_t i = 0; i < n; ++i) {
    c ^= d[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
  }
  return c;
}

inline std::vector<uint8_t> WithCrc(std::vector<uint8_t> body) {
  const uint32_t c = BitCrc(body.data(), body.size());
  for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(c >> (8 * i)));
  return body;
}

// A data link with its outputs captured and a clock the test moves.
struct Station {
  FS1052Dlp dlp;
  int64_t nowMs = 0;
  std::vector<DlpTransmission> sent;
  std::vector<std::string> keywords;  // modem-rate callback
  std::string trace;
  int rxResets = 0;
  std::vector<std::unique_ptr<DlpEvent>> events;

  explicit Station(const char *own = "ABCDE", const char *remote = "XYZ", bool trace = false) {
    dlp.SetClock([this] { return nowMs; });
    uint32_t seed = 12345;
    dlp.SetRandom([seed]() mutable { return seed = seed * 1103515245u + 12345u; });
    dlp.SetTransmitCallback([this](DlpTransmission t) { sent.push_back(std::move(t)); });
    dlp.SetModemRateCallback([this](const std::string &k) { keywords.push_back(k); });
    dlp.SetRxResetCallback([this] { ++rxResets; });
    if (trace) dlp.SetTraceCallback([this](const std::string &s) { this->trace += s; });
    DlpOptions o;  // the station's configured defaults
    o.trace = trace ? 1 : 0;
    dlp.Configure(o);
    dlp.SetOwnAddress(own, static_cast<int>(strlen(own)));
    dlp.SetRemoteAddress(remote, static_cast<int>(strlen(remote)));
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      nowMs += 10;
      dlp.Tick();
    }
  }
  void Seconds(double s) { Ticks(static_cast<int>(s * 100 + 0.5)); }
  void Feed(const std::vector<uint8_t> &bytes) {
    for (uint8_t b : bytes) dlp.OnRxByte(b);
  }
  void TakeEvents() {
    while (auto e = dlp.NextEvent()) events.push_back(std::move(e));
  }
  int Count(int type) {
    TakeEvents();
    int n = 0;
    for (auto &e : events) n += e->type == type;
    return n;
  }
  // The first event of a type, or null.
  const DlpEvent *First(int type) {
    TakeEvents();
    for (auto &e : events)
      if (e->type == type) return e.get();
    return nullptr;
  }
  // Finishes the transmission on air, as the sound card would.
  void Played() { dlp.OnTransmissionComplete(); }
};

// A control frame as a peer would build it, with the given fields.
inline DlpControlFrame Frame(int type, int addressMode, const char *src, const char *dst) {
  DlpControlFrame f;
  f.type = type;
  f.addressMode = addressMode;
  strncpy(f.source, src, 19);
  f.sourceLength = static_cast<int>(strlen(src));
  strncpy(f.destination, dst, 19);
  f.destinationLength = static_cast<int>(strlen(dst));
  return f;
}

// The bytes of a transmission with one control frame.
inline std::vector<uint8_t> OnAir(const DlpControlFrame &f) {
  uint8_t buf[kDlpControlMaxBytes];
  const int n = DlpFrame_EncodeControl(f, buf);
  std::vector<uint8_t> v = {0x5C, 0x5C, 0x5C};
  v.insert(v.end(), buf, buf + n);
  return v;
}

// Data frames of one series as the tests read them back from a transmission.
struct SeenData {
  int sequence, offset;
  std::vector<uint8_t> data;
};

// Splits a transmission into its frames by the layout (sync bytes, lengths
// found by the CRC for control frames, bytesPerFrame for data frames).
struct Split {
  std::vector<std::vector<uint8_t>> control;
  std::vector<SeenData> data;
  bool ok = true;
};
inline Split SplitTransmission(const std::vector<uint8_t> &t, int bytesPerFrame) {
  Split s;
  size_t i = 0;
  while (i < t.size() && t[i] == 0x5C) ++i;
  while (i < t.size()) {
    if (t[i] & 2) {
      size_t len = 0;
      for (size_t L : {10u, 45u, 57u, 65u})
        if (i + L <= t.size() && BitCrc(&t[i], L) == 0) {
          len = L;
          break;
        }
      if (!len) return s.ok = false, s;
      s.control.emplace_back(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(i + len));
      i += len;
    } else {
      const size_t len = static_cast<size_t>(bytesPerFrame) + 9;
      if (i + len > t.size() || BitCrc(&t[i], len) != 0) return s.ok = false, s;
      SeenData d;
      d.sequence = t[i + 1];
      d.offset = t[i + 2] | (t[i + 3] << 8) | ((t[i + 4] & 0x1F) << 16);
      d.data.assign(t.begin() + static_cast<long>(i + 5), t.begin() + static_cast<long>(i + 5 + bytesPerFrame));
      s.data.push_back(std::move(d));
      i += len;
    }
    if (i == t.size()) break;
    if (i + 2 > t.size() || t[i] != 0x5C || t[i + 1] != 0x5C) return s.ok = false, s;
    i += 2;
  }
  return s;
}

}  // namespace dlp_test

namespace dlp_test {

inline int TypeOfLength(size_t n) { return n == 10 ? 1 : n == 45 ? 2 : n == 57 ? 3 : n == 65 ? 4 : 0; }

// The control frame of a transmission (the first, when there is one).
inline bool ControlOf(const DlpTransmission &t, DlpControlFrame &f, int bytesPerFrame = 100) {
  Split s = SplitTransmission(t.bytes, bytesPerFrame);
  if (!s.ok || s.control.empty()) return false;
  DlpFrame_DecodeControl(s.control[0].data(), TypeOfLength(s.control[0].size()), f);
  return true;
}

}  // namespace dlp_test
