// chansim: an HF channel between stations, on 16-bit 48000 Hz mono audio (raw S16LE).
//   chansim [options] [IN [OUT]]          one direction: IN (default stdin) to OUT (stdout)
//   chansim [options] --duplex A_OUT B_OUT A_IN B_IN
//                                          two stations joined through FIFOs as two
//                                          radios: each hears the other's transmissions
//                                          through the channel, never its own (the bus
//                                          below with two stations)
//   chansim [options] --bus OUT1 IN1 OUT2 IN2 [OUT3 IN3 ...]
//                                          N stations on one frequency: each hears the sum
//                                          of all the others' transmissions (overlaps
//                                          collide) through its own channel and noise
//   --keylog FILE (with --bus)             one line per transmission heard on the bus:
//                                          "station first_s last_s" (station 1..N, times of
//                                          its first and last non-silent sample)
//   --control CMD REPLY (with --bus or --duplex)
//                                          lockstep under a script's control: the bus moves
//                                          only as far as asked on the FIFO CMD, answering on
//                                          REPLY (tools/lockstep_control.h); for stations in
//                                          audio time (kestrel --clock audio), which take
//                                          their blocks as fast as they are handed out. A
//                                          station that has gone (its output closed) is
//                                          silent until it starts again on the same FIFOs
//                                          (the script can wait for either: "gone", "back").
// Without --control the bus keeps the wall clock, as the air does: it begins once
// every station has handed in its first block (or 5 s after the first did), then
// moves one 10 ms block every 10 ms whoever is there. A station that is not running
// (no process holds its output) is silence to the others and is not fed; one that
// starts again is heard, and hears, from the block it came back in, none of what went
// on while it was away; a station that is there but late with a block is waited for
// at most 0.25 s. Audio handed in ahead of its time is played as it comes; a station
// that keeps more than 0.1 s ahead of the bus for half a second (it sent while the
// bus was held up or had not begun) is taken up to the bus's time.
// In both modes every station's output block is taken before any input block is
// handed out, so the key log's times are samples of the bus.
// Options: --snr DB (noise in 3 kHz against --ref-dbfs, default -9.03 dBFS: the ALE
// tones; white over the whole 24 kHz band, or with --noise-band only in 300..3300 Hz),
// --offset HZ, --fading awgn|good|poor|poor141, --delay MS, --spread HZ, --seed N,
// --gain DB|auto (the receiver's audio level: what leaves the channel, noise included,
// is multiplied by it; auto, the default, is the loudest level at which this channel
// never clips, 0 dB on a quiet one).
// Output samples beyond 16 bits are clipped and counted; at exit chansim prints the
// gain and the count on stderr, and exits with status 1 when any sample was clipped.
// SIGUSR1 (with --bus) makes the channel fail: from then on every station hears only
// its noise (tests of what stations do when nothing gets through any more).
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "channel_model.h"
#include "lockstep_control.h"
#include "platform/thread.h"

namespace {

// Set by SIGTERM/SIGINT, so that the key log is closed and the clip count printed.
volatile sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }
// Set by SIGUSR1: the air carries nothing more.
volatile sig_atomic_t gDead = 0;
void OnDead(int) { gDead = 1; }

void Usage() {
  std::fprintf(stderr,
               "usage: chansim [--snr DB] [--noise-band] [--ref-dbfs DB] [--offset HZ]\n"
               "               [--fading awgn|good|poor|poor141] [--delay MS] [--spread HZ] [--seed N]\n"
               "               [--gain DB|auto] [IN [OUT]]\n"
               "       chansim [options] [--control CMD REPLY] --duplex A_OUT B_OUT A_IN B_IN\n"
               "       chansim [options] [--keylog FILE] [--control CMD REPLY]\n"
               "               --bus OUT1 IN1 OUT2 IN2 [OUT3 IN3 ...]\n");
}

bool WriteFull(int fd, const void *buf, size_t n) {
  const char *p = static_cast<const char *>(buf);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
    } else if (w < 0 && errno == EINTR && !gStop) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

// What leaves the channel: the receiver's audio gain, then 16 bits; a sample beyond
// them is clipped and counted, since a station fed hard-limited audio is not being
// tested at the SNR asked for.
class Output {
 public:
  explicit Output(double gain) : gain_(gain) {}
  int16_t ToPcm(double v) {
    ++samples_;
    double s = std::lround(v * gain_ * 32768.0);
    if (s > 32767 || s < -32768) {
      ++clipped_;
      s = s > 0 ? 32767 : -32768;
    }
    return static_cast<int16_t>(s);
  }
  // "chansim: output gain -9.7 dB, 0 of 480000 samples clipped"; 1 when any were.
  int Report() const {
    std::fprintf(stderr, "chansim: output gain %.1f dB, %llu of %llu samples clipped\n", 20.0 * std::log10(gain_),
                 static_cast<unsigned long long>(clipped_), static_cast<unsigned long long>(samples_));
    if (clipped_ == 0) return 0;
    std::fprintf(stderr, "chansim: the output clipped: lower --gain\n");
    return 1;
  }

 private:
  double gain_;
  uint64_t samples_ = 0, clipped_ = 0;
};

int OpenPath(const char *path, bool out) {
  // FIFOs are opened for reading and writing so that no side waits for the other.
  int fd = ::open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0 && out) fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 && !out) fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "chansim: cannot open %s: %s\n", path, std::strerror(errno));
    return fd;
  }
  // The stations are joined in lock step, so one that is held up for a moment (a
  // busy machine) holds up the rest; a pipe of 64 KiB (0.7 s of audio) would then
  // overflow and a station would drop its own transmission. Ask for about 10 s.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) (void)::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
  return fd;
}

// A station's output under control: opened for reading only, so that the end of the
// station (its last writer gone) is seen. Not blocking, so that opening does not
// wait for the station to start.
int OpenOutputForReading(const char *path) {
  int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "chansim: cannot open %s: %s\n", path, std::strerror(errno));
    return fd;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) (void)::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
  return fd;
}

// One block from a station's output under control: 1 when read, 0 when the station
// has gone (a FIFO whose writers all closed, or the end of a file), -1 on a signal.
int ReadBlock(int fd, void *buf, size_t n) {
  char *p = static_cast<char *>(buf);
  while (n > 0) {
    if (gStop) return -1;
    ssize_t r = ::read(fd, p, n);
    if (r > 0) {
      p += r;
      n -= static_cast<size_t>(r);
    } else if (r == 0) {
      // No writer: before the station has opened its end, poll waits for it (a
      // FIFO reports a hang-up only once a writer came and went). The waits are
      // short so that a signal taken just before one still ends it.
      pollfd pf{fd, POLLIN, 0};
      int rc = ::poll(&pf, 1, 100);
      if (rc < 0 && errno == EINTR) continue;
      if (rc < 0) return -1;
      if (rc > 0 && (pf.revents & POLLHUP) && !(pf.revents & POLLIN)) return 0;
    } else if (errno == EAGAIN || errno == EINTR) {
      pollfd pf{fd, POLLIN, 0};
      if (::poll(&pf, 1, 100) < 0 && errno != EINTR) return -1;
    } else {
      return -1;
    }
  }
  return 1;
}

// Drops what a station's input FIFO holds unread.
void Drain(int in) {
  const int flags = ::fcntl(in, F_GETFL);
  (void)::fcntl(in, F_SETFL, flags | O_NONBLOCK);
  char junk[4096];
  while (::read(in, junk, sizeof junk) > 0) {
  }
  (void)::fcntl(in, F_SETFL, flags);
}

// Drops the oldest n bytes (an even number, whole samples) of what a station's input
// FIFO holds unread; the FIFO is read without waiting.
void DropOldest(int in, size_t n) {
  char junk[4096];
  n &= ~static_cast<size_t>(1);
  while (n > 0) {
    const ssize_t r = ::read(in, junk, std::min(n, sizeof junk));
    if (r <= 0 && !(r < 0 && errno == EINTR)) return;
    if (r > 0) n -= static_cast<size_t>(r);
  }
}

// A station that had gone and has started again (a new writer with its first
// block): what the old one left unread in its input is dropped, and it is heard
// from this block on. 1 when it is back with the block read, 0 when not, -1 on a
// signal.
int Returned(int out, int in, void *buf, size_t n) {
  char *p = static_cast<char *>(buf);
  const ssize_t r = ::read(out, p, n);
  if (r <= 0) return 0;
  const int rest = static_cast<size_t>(r) < n ? ReadBlock(out, p + r, n - static_cast<size_t>(r)) : 1;
  if (rest <= 0) return rest;
  Drain(in);
  return 1;
}

// The two FIFOs of --control.
bool OpenControl(const char *cmd, const char *reply, int *in, FILE **out) {
  int a = ::open(cmd, O_RDWR | O_CLOEXEC);
  int b = a >= 0 ? ::open(reply, O_RDWR | O_CLOEXEC) : -1;
  if (a < 0 || b < 0) {
    std::fprintf(stderr, "chansim: cannot open %s: %s\n", a < 0 ? cmd : reply, std::strerror(errno));
    if (a >= 0) ::close(a);
    return false;
  }
  *in = a;
  *out = ::fdopen(b, "w");
  return *out != nullptr;
}

// Finds each station's keyed intervals in its transmitted audio. A gap of silence
// shorter than kGap (inside a word, or between words of one frame) does not end one.
class KeyLog {
 public:
  explicit KeyLog(FILE *f, size_t stations) : f_(f), st_(stations) {}
  void Sample(size_t station, uint64_t t, int16_t v) {
    State &s = st_[station];
    if (v != 0) {
      if (!s.on) {
        s.on = true;
        s.first = t;
      }
      s.last = t;
    } else if (s.on && t - s.last > kGap) {
      Write(station, s);
    }
  }
  void Finish() {
    for (size_t i = 0; i < st_.size(); ++i)
      if (st_[i].on) Write(i, st_[i]);
  }

 private:
  static constexpr uint64_t kGap = 4800;  // 100 ms
  struct State {
    bool on = false;
    uint64_t first = 0, last = 0;
  };
  void Write(size_t station, State &s) {
    std::fprintf(f_, "%zu %.4f %.4f\n", station + 1, s.first / 48000.0, s.last / 48000.0);
    std::fflush(f_);
    s.on = false;
  }
  FILE *f_;
  std::vector<State> st_;
};

// What every station hears of one block: the others' sum, each through its own
// channel. Every station's output block is taken before any input block is handed
// out, so the key log's times are samples of the bus.
class Mixer {
 public:
  Mixer(const ChannelParams &base, size_t n, FILE *keylog, Output *out) : log_(keylog, n), keylog_(keylog), out_(out) {
    channels_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      ChannelParams p = base;
      p.seed = base.seed + static_cast<unsigned>(i) * 7919u;  // independent noise per listener
      channels_.emplace_back(p);
    }
  }
  void Mix(const std::vector<std::vector<int16_t>> &tx, uint64_t t, std::vector<std::vector<int16_t>> *rx) {
    const size_t n = tx.size(), len = tx[0].size();
    sum_.assign(len, 0);
    for (size_t i = 0; i < n; ++i)
      for (size_t k = 0; k < len; ++k) {
        sum_[k] += tx[i][k];
        if (keylog_) log_.Sample(i, t + k, tx[i][k]);
      }
    const bool dead = gDead != 0;
    for (size_t i = 0; i < n; ++i)
      for (size_t k = 0; k < len; ++k)
        (*rx)[i][k] = out_->ToPcm(channels_[i].Process(dead ? 0.0 : (sum_[k] - tx[i][k]) / 32768.0));
  }
  void Finish() {
    if (keylog_) log_.Finish();
  }

 private:
  std::vector<ChannelModel> channels_;
  KeyLog log_;
  FILE *keylog_;
  Output *out_;
  std::vector<int32_t> sum_;
};

constexpr size_t kChunk = 480;  // 10 ms

// The bus under a script's control (--control): every block waits for every station
// that is there, so a run in audio time repeats exactly.
bool RunLockstep(const std::vector<int> &outs, const std::vector<int> &ins, Mixer *mixer, LockstepControl *control) {
  const size_t n = outs.size();
  std::vector<bool> gone(n, false);
  std::vector<std::vector<int16_t>> tx(n, std::vector<int16_t>(kChunk)), rx = tx;
  // What the script may ask of the stations between two blocks.
  class Stations : public LockstepStations {
   public:
    Stations(const std::vector<int> &outs, const std::vector<int> &ins, std::vector<bool> &gone,
             std::vector<std::vector<int16_t>> &tx)
        : outs_(outs), ins_(ins), gone_(gone), tx_(tx) {}
    size_t Count() const override { return outs_.size(); }
    bool Gone(size_t k) const override { return gone_[k]; }
    bool AwaitBack(size_t k, int ms) override {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
      while (gone_[k]) {
        if (gStop || std::chrono::steady_clock::now() >= end) return false;
        // A FIFO whose writer went reports a hang-up at once until a new one
        // writes: a short sleep instead of a spin.
        pollfd pf{outs_[k], POLLIN, 0};
        const int rc = ::poll(&pf, 1, 20);
        if (rc > 0 && (pf.revents & POLLIN)) {
          const int r = Returned(outs_[k], ins_[k], tx_[k].data(), tx_[k].size() * 2);
          if (r < 0) return false;
          if (r > 0) gone_[k] = false;
        } else if (rc != 0) {
          ::usleep(20000);
        }
      }
      return true;
    }

   private:
    const std::vector<int> &outs_, &ins_;
    std::vector<bool> &gone_;
    std::vector<std::vector<int16_t>> &tx_;
  } stations(outs, ins, gone, tx);
  control->SetStations(&stations);
  uint64_t t = 0;
  while (!gStop) {
    bool ok = true;
    for (size_t i = 0; i < n && ok; ++i) {
      if (gone[i]) {
        const int r = Returned(outs[i], ins[i], tx[i].data(), kChunk * 2);
        if (r < 0) ok = false;
        if (r > 0) gone[i] = false;
        continue;
      }
      const int r = ReadBlock(outs[i], tx[i].data(), kChunk * 2);
      if (r < 0) ok = false;
      if (r == 0) {
        // Input it had not read yet would reach the next process on the FIFO,
        // as many blocks early as the old one left, however many that was.
        gone[i] = true;
        Drain(ins[i]);
        std::fill(tx[i].begin(), tx[i].end(), 0);
      }
    }
    if (!ok || !control->BeforeBlock(t)) break;
    mixer->Mix(tx, t, &rx);
    for (size_t i = 0; i < n && ok; ++i)
      if (!gone[i]) ok = WriteFull(ins[i], rx[i].data(), kChunk * 2);
    if (!ok) break;
    t += kChunk;
    control->AfterBlock(kChunk);
  }
  control->SetStations(nullptr);
  return true;
}

// One station of the bus in real time, as a radio on the air: what it sends is heard
// as it comes, at the pace of the wall clock, and while it is away it is silence;
// its receiver hears the bus from the block it came (back) in. Nothing waits for a
// station that has gone, and nothing of it piles up for a later one.
class LiveStation {
 public:
  LiveStation(int out, int in) : out_(out), in_(in) {}
  int Out() const { return out_; }
  int In() const { return in_; }
  // Takes in what the station has written so far, and whether any process still
  // holds its output for writing (a station that has gone holds none).
  void Take() {
    char buf[65536];
    while (Level() < kMostQueued) {
      const ssize_t r = ::read(out_, buf, sizeof buf);
      if (r > 0) {
        Append(buf, static_cast<size_t>(r));
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      writer_ = r < 0 && errno == EAGAIN;
      return;
    }
  }
  size_t Level() const { return q_.size() - head_; }
  bool Writer() const { return writer_; }
  // Its next block: a whole one, or the end of what a station that has gone sent
  // (then filled with silence); false, and silence, when there is none.
  bool Block(std::vector<int16_t> *dst) {
    const size_t level = Level();
    Watch(level);
    if (level < kChunk && (level == 0 || writer_)) {
      std::fill(dst->begin(), dst->end(), 0);
      return false;
    }
    const size_t take = std::min(level, kChunk);
    std::copy(q_.begin() + static_cast<long>(head_), q_.begin() + static_cast<long>(head_ + take), dst->begin());
    std::fill(dst->begin() + static_cast<long>(take), dst->end(), 0);
    head_ += take;
    if (head_ > (1u << 16) && head_ * 2 > q_.size()) {
      q_.erase(q_.begin(), q_.begin() + static_cast<long>(head_));
      head_ = 0;
    }
    return true;
  }
  // Keeps only the newest samples (a backlog that the bus has left behind).
  void Trim(size_t keep) {
    if (Level() > keep) head_ += Level() - keep;
  }
  bool on = false;    // on the bus: heard, and its receiver fed
  bool late = false;  // there, but its block did not come in time: not waited for again
  // Its input is to be emptied at this time, once it has gone (see RunLive).
  std::chrono::steady_clock::time_point dropInput{};
  bool inputToDrop = false;

 private:
  // Audio comes in at the pace it is played, so a station that stays more than
  // kBehind behind the bus for a whole window without catching up handed in what
  // the bus did not take when it was sent (it waited before the bus began, or
  // the bus was held up): it is taken up to the bus's time. A burst handed in
  // ahead of its time (a file) shrinks as it is played and is left alone.
  void Watch(size_t level) {
    if (!on || !writer_) {
      blocks_ = 0;
      return;
    }
    if (blocks_ == 0) first_ = lowest_ = level;
    lowest_ = std::min(lowest_, level);
    if (++blocks_ < kWindow) return;
    blocks_ = 0;
    if (lowest_ >= kChunk + kBehind && level + kWindow * kChunk / 4 > first_) Trim(kChunk + kKept);
  }
  void Append(const char *p, size_t n) {
    if (odd_) {
      Push(static_cast<uint8_t>(oddByte_), static_cast<uint8_t>(*p));
      odd_ = false;
      ++p;
      --n;
    }
    for (; n >= 2; n -= 2, p += 2) Push(static_cast<uint8_t>(p[0]), static_cast<uint8_t>(p[1]));
    if (n == 1) {
      odd_ = true;
      oddByte_ = *p;
    }
  }
  void Push(uint8_t lo, uint8_t hi) { q_.push_back(static_cast<int16_t>(lo | (hi << 8))); }

  static constexpr size_t kMostQueued = 10 * 48000;  // the rest stays in its FIFO
  static constexpr size_t kBehind = 4800;            // 100 ms
  static constexpr size_t kKept = 960;               // 20 ms for the jitter of its writes
  static constexpr size_t kWindow = 50;              // blocks: 0.5 s
  int out_, in_;
  std::vector<int16_t> q_;
  size_t head_ = 0;
  bool writer_ = false, odd_ = false;
  char oddByte_ = 0;
  size_t blocks_ = 0, first_ = 0, lowest_ = 0;
};

// Hands a block to a station's receiver without ever waiting: one that does not read
// (it hangs) keeps at most kInputMost of the newest audio, as a card's ring would.
bool Feed(int fd, const std::vector<int16_t> &block) {
  constexpr int kInputMost = 2 * 48000 * 2;  // 2 s
  const size_t n = block.size() * 2;
  int queued = 0;
  if (::ioctl(fd, FIONREAD, &queued) == 0 && queued > kInputMost) DropOldest(fd, static_cast<size_t>(queued - kInputMost));
  const char *p = reinterpret_cast<const char *>(block.data());
  size_t left = n;
  for (int tries = 0; left > 0 && tries < 4;) {
    const ssize_t w = ::write(fd, p, left);
    if (w > 0) {
      p += w;
      left -= static_cast<size_t>(w);
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else if (w < 0 && errno == EAGAIN) {
      DropOldest(fd, n);  // a full FIFO: its oldest audio makes room
      ++tries;
    } else {
      return false;
    }
  }
  return true;
}

// The bus in real time (no --control): it keeps the wall clock as the air does. A
// station that is there but late with a block is waited for a moment; one that has
// gone is silence at once.
bool RunLive(const std::vector<int> &outs, const std::vector<int> &ins, Mixer *mixer) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kBlock = std::chrono::microseconds(10000);
  // How long a block waits for a station that is there: a busy machine holds a
  // station up now and then, and its audio is late rather than lost.
  constexpr auto kLateWait = std::chrono::milliseconds(250);
  // Held up longer than this (a stopped process), the bus leaves the blocks it
  // missed and goes on from the wall clock's time.
  constexpr auto kMostBehind = std::chrono::seconds(2);
  // The bus begins once every station has handed in its first block, or this long
  // after the first did (a station not started yet joins when it comes).
  constexpr auto kStartWait = std::chrono::seconds(5);
  // What a station that has gone left unread in its input is dropped this long
  // after (its reader may still be taking the last blocks), so that the next one on
  // its FIFO hears nothing of the time before it came.
  constexpr auto kLeftUnread = std::chrono::seconds(1);
  const size_t n = outs.size();
  std::vector<LiveStation> st;
  for (size_t i = 0; i < n; ++i) {
    st.emplace_back(outs[i], ins[i]);
    (void)::fcntl(ins[i], F_SETFL, ::fcntl(ins[i], F_GETFL) | O_NONBLOCK);
  }
  Clock::time_point first{};
  bool any = false;
  while (!gStop) {
    size_t ready = 0;
    for (LiveStation &s : st) {
      s.Take();
      if (s.Level() >= kChunk || (s.Level() > 0 && !s.Writer())) ++ready;
      if (s.Level() > 0 && !any) {
        any = true;
        first = Clock::now();
      }
    }
    if (ready == n || (any && Clock::now() - first >= kStartWait)) break;
    ::usleep(5000);
  }
  for (LiveStation &s : st) s.on = s.Level() > 0;
  std::vector<std::vector<int16_t>> tx(n, std::vector<int16_t>(kChunk)), rx = tx;
  Clock::time_point t0 = Clock::now();
  uint64_t t = 0;
  for (uint64_t k = 0; !gStop; ++k, t += kChunk) {
    const Clock::time_point due = t0 + kBlock * static_cast<int64_t>(k + 1);
    std::this_thread::sleep_until(due);
    Clock::time_point now = Clock::now();
    if (now - due > kMostBehind) {
      t0 = now - kBlock * static_cast<int64_t>(k + 1);
      for (LiveStation &s : st) {
        s.Take();
        s.Trim(0);
      }
    }
    const Clock::time_point deadline = std::max(now, due) + kLateWait;
    for (;;) {
      std::vector<pollfd> fds;
      std::vector<LiveStation *> waited;
      for (LiveStation &s : st) {
        s.Take();
        if (s.on && s.Writer() && !s.late && s.Level() < kChunk) {
          fds.push_back(pollfd{s.Out(), POLLIN, 0});
          waited.push_back(&s);
        }
      }
      if (fds.empty() || gStop) break;
      now = Clock::now();
      if (now >= deadline) {
        for (LiveStation *s : waited) s->late = true;
        break;
      }
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
      if (::poll(fds.data(), fds.size(), static_cast<int>(ms)) < 0 && errno != EINTR) return false;
    }
    for (size_t i = 0; i < n; ++i) {
      LiveStation &s = st[i];
      if (s.Block(&tx[i])) {
        s.late = false;
        if (!s.on) {
          // Back: what the process before it left unread is not for this one.
          s.on = true;
          s.inputToDrop = false;
          Drain(s.In());
        }
      } else if (!s.Writer() && s.on) {
        s.on = false;
        s.inputToDrop = true;
        s.dropInput = now + kLeftUnread;
      } else if (s.inputToDrop && now >= s.dropInput) {
        s.inputToDrop = false;
        Drain(s.In());
      }
    }
    mixer->Mix(tx, t, &rx);
    for (size_t i = 0; i < n; ++i)
      if (st[i].on && !Feed(st[i].In(), rx[i])) return false;
  }
  return true;
}

// N stations on one frequency: each hears the others' sum through its own channel.
int RunBus(const ChannelParams &base, const std::vector<const char *> &paths, const char *keylogPath,
           Output *out, LockstepControl *control) {
  const size_t n = paths.size() / 2;
  std::vector<int> outs(n), ins(n);
  for (size_t i = 0; i < n; ++i) {
    // A station's output is opened for reading only, so that its end (its last
    // writer gone) is seen, and without waiting for it to start.
    outs[i] = OpenOutputForReading(paths[2 * i]);
    ins[i] = OpenPath(paths[2 * i + 1], true);
    if (outs[i] < 0 || ins[i] < 0) return 1;
  }
  FILE *keylog = nullptr;
  if (keylogPath != nullptr) {
    keylog = std::fopen(keylogPath, "w");
    if (keylog == nullptr) {
      std::fprintf(stderr, "chansim: cannot open %s: %s\n", keylogPath, std::strerror(errno));
      return 1;
    }
  }
  Mixer mixer(base, n, keylog, out);
  if (control)
    RunLockstep(outs, ins, &mixer, control);
  else
    RunLive(outs, ins, &mixer);
  mixer.Finish();
  if (keylog) std::fclose(keylog);
  return out->Report();
}

}  // namespace

int main(int argc, char **argv) {
  ChannelParams p;
  p.bandLimitedNoise = false;  // a receiver's input sees the whole band unless told otherwise
  double refDbfs = -9.03;
  std::vector<const char *> paths;
  bool duplex = false, bus = false;
  const char *keylog = nullptr;
  const char *controlCmd = nullptr, *controlReply = nullptr;
  const char *gainArg = "auto";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char *what) -> const char * {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "chansim: %s needs a value\n", what);
        std::exit(2);
      }
      return argv[++i];
    };
    // The whole value must be a number: a typo must not become a 0 dB channel.
    auto number = [&](const char *what, double low) -> double {
      const char *text = value(what);
      char *end = nullptr;
      const double v = std::strtod(text, &end);
      if (end == text || *end != '\0' || !std::isfinite(v) || v < low) {
        std::fprintf(stderr, "chansim: %s takes a number%s, not '%s'\n", what, low > -HUGE_VAL ? " of 0 or more" : "",
                     text);
        std::exit(2);
      }
      return v;
    };
    if (a == "--snr") {
      p.noise = true;
      p.snrDb = number("--snr", -HUGE_VAL);
    } else if (a == "--noise-band") {
      p.bandLimitedNoise = true;
    } else if (a == "--ref-dbfs") {
      refDbfs = number("--ref-dbfs", -HUGE_VAL);
    } else if (a == "--offset") {
      p.offsetHz = number("--offset", -HUGE_VAL);
    } else if (a == "--fading") {
      if (!Channel_SetFading(&p, value("--fading"))) {
        std::fprintf(stderr, "chansim: unknown fading %s\n", argv[i]);
        return 2;
      }
    } else if (a == "--delay") {
      p.fading = true;
      p.delayMs = number("--delay", 0);
    } else if (a == "--spread") {
      p.fading = true;
      p.spreadHz = number("--spread", 0);
    } else if (a == "--seed") {
      const char *text = value("--seed");
      char *end = nullptr;
      const unsigned long seed = std::strtoul(text, &end, 10);
      if (end == text || *end != '\0' || !std::isdigit(static_cast<unsigned char>(text[0])) || seed > 0xFFFFFFFFul) {
        std::fprintf(stderr, "chansim: --seed takes a whole number of 0 or more, not '%s'\n", text);
        return 2;
      }
      p.seed = static_cast<unsigned>(seed);
    } else if (a == "--gain") {
      gainArg = value("--gain");
    } else if (a == "--duplex") {
      duplex = true;
    } else if (a == "--bus") {
      bus = true;
    } else if (a == "--keylog") {
      keylog = value("--keylog");
    } else if (a == "--control") {
      controlCmd = value("--control");
      controlReply = value("--control");
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "chansim: unknown option %s\n", a.c_str());
      Usage();
      return 2;
    } else {
      paths.push_back(argv[i]);
    }
  }
  p.refPower = std::pow(10.0, refDbfs / 10.0);
  double gain = Channel_HeadroomGain(p);
  if (std::strcmp(gainArg, "auto") != 0) {
    char *end = nullptr;
    double db = std::strtod(gainArg, &end);
    if (end == gainArg || *end != '\0' || !std::isfinite(db) || db > 60.0 || db < -120.0) {
      std::fprintf(stderr, "chansim: --gain takes dB (-120..60) or auto, not %s\n", gainArg);
      return 2;
    }
    gain = std::pow(10.0, db / 20.0);
  }
  Output output(gain);
  ChannelModel ch(p);
  std::vector<int16_t> a(kChunk), out(kChunk);
  int controlIn = -1;
  FILE *controlOut = nullptr;
  if (controlCmd != nullptr) {
    if (!bus && !duplex) {
      std::fprintf(stderr, "chansim: --control needs --bus or --duplex\n");
      return 2;
    }
    if (!OpenControl(controlCmd, controlReply, &controlIn, &controlOut)) return 1;
  } else {
    // The air has no delay of its own: a channel held up by a busy machine would
    // hand the stations their words late (and the protected words' time with it).
    Platform_RaiseCurrentThreadPriority();
  }
  std::unique_ptr<LockstepControl> lockstep;
  if (controlIn >= 0) lockstep = std::make_unique<LockstepControl>(controlIn, controlOut, &gStop);
  // A signal ends every mode the same way: the count is still printed.
  struct sigaction sa = {};
  sa.sa_handler = OnSignal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // Restarted calls: a read of the script's next request is not ended by it.
  struct sigaction dead = {};
  dead.sa_handler = OnDead;
  dead.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &dead, nullptr);

  if (bus) {
    if (duplex || paths.size() < 4 || paths.size() % 2 != 0) {
      Usage();
      return 2;
    }
    return RunBus(p, paths, keylog, &output, lockstep.get());
  }
  if (keylog != nullptr) {
    std::fprintf(stderr, "chansim: --keylog needs --bus\n");
    return 2;
  }

  if (duplex) {
    if (paths.size() != 4) {
      Usage();
      return 2;
    }
    // Two radios: each hears the other, never itself; the same bus as --bus with two.
    const std::vector<const char *> pair = {paths[0], paths[2], paths[1], paths[3]};
    return RunBus(p, pair, nullptr, &output, lockstep.get());
  }

  if (paths.size() > 2) {
    Usage();
    return 2;
  }
  int in = paths.size() >= 1 && std::strcmp(paths[0], "-") != 0 ? OpenPath(paths[0], false) : 0;
  int o = paths.size() >= 2 && std::strcmp(paths[1], "-") != 0 ? OpenPath(paths[1], true) : 1;
  if (in < 0 || o < 0) return 1;
  while (!gStop) {
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(kChunk * 2)) {
      ssize_t r = ::read(in, reinterpret_cast<char *>(a.data()) + got, kChunk * 2 - got);
      if (r < 0 && errno == EINTR && !gStop) continue;
      if (r <= 0) break;
      got += r;
    }
    size_t n = static_cast<size_t>(got) / 2;
    if (n == 0) break;
    for (size_t i = 0; i < n; ++i) out[i] = output.ToPcm(ch.Process(a[i] / 32768.0));
    if (!WriteFull(o, out.data(), n * 2)) {
      output.Report();
      return 1;
    }
    if (n < kChunk) break;
  }
  return output.Report();
}
