// Two data links back to back on a simulated clock, joined by a half-duplex
// channel that loses and damages what goes over it. Time moves in the 10 ms
// steps of the tick; nothing sleeps.
//
// The channel: a transmission lasts its preamble plus whole interleaver
// blocks of its bytes and the modem's 176 flush bits, in the mode its
// keyword names. The peer hears it only when the peer did not transmit at
// any moment of it. With loss L a heard transmission is missed whole with
// probability L/4 (no preamble found) and each of its frames has one bit
// flipped with probability L. The receiving modem delivers the bytes, then
// the decoded flush (zero bytes to the end of the last block), then loses
// the signal; when the link resets the receiver the rest of that
// transmission is gone.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "datalink/fs1052/fs1052_dlp.h"
#include "dlp_test_util.h"

namespace dlp_test {

// The modem's modes as the channel times them (bits per interleaver block,
// block seconds, bits per second).
struct ChannelMode {
  const char *keyword;
  int bitsPerBlock;
  double blockSeconds;
  int bps;
};
inline const ChannelMode *FindChannelMode(const std::string &k) {
  static const ChannelMode modes[] = {
      {"75NS", 45, 0.6, 75},       {"75NL", 360, 4.8, 75},      {"150S", 90, 0.6, 150},
      {"150L", 720, 4.8, 150},     {"300S", 180, 0.6, 300},     {"300L", 1440, 4.8, 300},
      {"600S", 360, 0.6, 600},     {"600L", 2880, 4.8, 600},    {"1200S", 720, 0.6, 1200},
      {"1200L", 5760, 4.8, 1200},  {"2400S", 1440, 0.6, 2400},  {"2400L", 11520, 4.8, 2400},
      {"2400V", 1440, 0.6, 2400},  {"4800S", 2880, 0.6, 4800},
  };
  for (const auto &m : modes)
    if (k == m.keyword) return &m;
  return nullptr;
}

class BackToBack {
 public:
  struct Side {
    std::unique_ptr<FS1052Dlp> dlp;
    std::vector<std::unique_ptr<DlpEvent>> events;
    int64_t lastEventMs[7] = {-1, -1, -1, -1, -1, -1, -1};
    // The transmission on air, if any.
    bool onAir = false;
    DlpTransmission tx;
    int64_t startMs = 0, endMs = 0;
    std::vector<std::pair<int64_t, int64_t>> intervals;  // own transmissions
    bool rxReset = false;
    int overlaps = 0;  // a transmission handed out while one was on air
    int transmissions = 0;
    int broadcasts = 0;  // transmissions headed by a BROADCAST control frame
    double airSeconds = 0;
    int frameSize = 100;
    int flushBytes = 0;  // decoded flush of the transmission on air
    std::vector<std::pair<std::string, size_t>> sent;  // keyword and length of each transmission
  };

  BackToBack(const DlpOptions &a, const DlpOptions &b, double loss, uint32_t seed,
             const char *addrA = "ALPHA", const char *addrB = "BRAVO")
      : loss_(loss), rng_(seed) {
    Setup(side_[0], a, addrA, addrB, 0, seed);
    Setup(side_[1], b, addrB, addrA, 1, seed + 7);
  }

  FS1052Dlp &Dlp(int i) { return *side_[i].dlp; }
  Side &S(int i) { return side_[i]; }
  int64_t NowMs() const { return nowMs_; }

  int Count(int side, int type) const {
    int n = 0;
    for (const auto &e : side_[side].events) n += e->type == type;
    return n;
  }
  const DlpEvent *First(int side, int type) const {
    for (const auto &e : side_[side].events)
      if (e->type == type) return e.get();
    return nullptr;
  }

  // Moves time on in 10 ms steps until done() or the limit; true when done.
  template <class Done>
  bool RunUntil(Done done, double limitSeconds) {
    const int64_t end = nowMs_ + static_cast<int64_t>(limitSeconds * 1000);
    while (nowMs_ < end) {
      Step();
      if (done()) return true;
    }
    return false;
  }
  void RunFor(double seconds) {
    RunUntil([] { return false; }, seconds);
  }

 private:
  void Setup(Side &s, const DlpOptions &o, const char *own, const char *remote, int index, uint32_t seed) {
    s.dlp = std::make_unique<FS1052Dlp>();
    s.frameSize = o.frameSize;
    FS1052Dlp &d = *s.dlp;
    d.SetClock([this] { return nowMs_; });
    auto r = std::make_shared<std::minstd_rand>(seed);
    d.SetRandom([r] { return static_cast<uint32_t>((*r)()); });
    d.SetTransmitCallback([this, index](DlpTransmission t) { OnTransmit(index, std::move(t)); });
    d.SetRxResetCallback([this, index] { side_[index].rxReset = true; });
    d.Configure(o);
    d.SetOwnAddress(own, static_cast<int>(strlen(own)));
    d.SetRemoteAddress(remote, static_cast<int>(strlen(remote)));
    d.SetLinkAvailable();
  }

  void OnTransmit(int i, DlpTransmission t) {
    Side &s = side_[i];
    if (s.onAir) ++s.overlaps;
    const ChannelMode *m = FindChannelMode(t.keyword);
    if (!m) m = FindChannelMode("600S");
    const long bits = static_cast<long>(t.bytes.size()) * 8;
    const long blocks = (bits + 176 + m->bitsPerBlock - 1) / m->bitsPerBlock;
    const double air = m->blockSeconds + blocks * m->blockSeconds;
    s.onAir = true;
    s.startMs = nowMs_;
    s.endMs = nowMs_ + static_cast<int64_t>(air * 1000 + 0.5);
    s.flushBytes = static_cast<int>((blocks * m->bitsPerBlock) / 8 - static_cast<long>(t.bytes.size()));
    s.intervals.push_back({s.startMs, s.endMs});
    if (t.bytes.size() > 3 && t.bytes[0] == 0x5C && t.bytes[2] == 0x5C && (t.bytes[3] & 2) &&
        ((t.bytes[3] >> 4) & 3) == DLP_BROADCAST)
      ++s.broadcasts;
    s.sent.push_back({t.keyword, t.bytes.size()});
    s.tx = std::move(t);
    ++s.transmissions;
    s.airSeconds += air;
  }

  bool Heard(int rx, int64_t from, int64_t to) {
    for (const auto &iv : side_[rx].intervals)
      if (iv.first < to && iv.second > from) return false;
    return true;
  }

  // Frames of a transmission as [begin, end) spans, sync bytes included.
  std::vector<std::pair<size_t, size_t>> Spans(const std::vector<uint8_t> &t, int bytesPerFrame) {
    std::vector<std::pair<size_t, size_t>> spans;
    size_t i = 0, begin = 0;
    while (i < t.size() && t[i] == 0x5C) ++i;
    while (i < t.size()) {
      size_t len = 0;
      if (t[i] & 2) {
        for (size_t L : {10u, 45u, 57u, 65u})
          if (i + L <= t.size() && BitCrc(&t[i], L) == 0) {
            len = L;
            break;
          }
      } else {
        len = static_cast<size_t>(bytesPerFrame) + 9;
      }
      if (len == 0 || i + len > t.size()) break;
      spans.push_back({begin, i + len});
      begin = i + len;
      i = begin + 2;
    }
    return spans;
  }

  void Deliver(int from) {
    Side &tx = side_[from];
    const int to = 1 - from;
    Side &rx = side_[to];
    if (!Heard(to, tx.startMs, tx.endMs)) return;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    if (u(rng_) < loss_ / 4) return;
    std::vector<uint8_t> bytes = tx.tx.bytes;
    for (const auto &sp : Spans(bytes, tx.frameSize)) {
      if (u(rng_) >= loss_) continue;
      const size_t at = sp.first + static_cast<size_t>(rng_() % (sp.second - sp.first));
      bytes[at] ^= static_cast<uint8_t>(1u << (rng_() % 8));
    }
    bytes.insert(bytes.end(), static_cast<size_t>(tx.flushBytes > 0 ? tx.flushBytes : 0), 0);
    rx.rxReset = false;
    for (uint8_t b : bytes) {
      rx.dlp->OnRxByte(b);
      if (rx.rxReset) break;  // the modem searches for the next preamble
    }
    rx.dlp->OnRxLost();
  }

  void Step() {
    nowMs_ += 10;
    for (int i = 0; i < 2; ++i) {
      Side &s = side_[i];
      if (s.onAir && s.endMs <= nowMs_) {
        s.onAir = false;
        Deliver(i);
        s.dlp->OnTransmissionComplete();
      }
    }
    for (int i = 0; i < 2; ++i) {
      side_[i].dlp->Tick();
      while (auto e = side_[i].dlp->NextEvent()) {
        if (e->type >= 0 && e->type < 7) side_[i].lastEventMs[e->type] = nowMs_;
        side_[i].events.push_back(std::move(e));
      }
      auto &iv = side_[i].intervals;
      while (iv.size() > 4) iv.erase(iv.begin());
    }
  }

  double loss_;
  std::mt19937 rng_;
  int64_t nowMs_ = 0;
  Side side_[2];
};

}  // namespace dlp_test
