// chansim: an HF channel between stations, on 16-bit 48000 Hz mono audio (raw S16LE).
//   chansim [options] [IN [OUT]]          one direction: IN (default stdin) to OUT (stdout)
//   chansim [options] --duplex A_OUT B_OUT A_IN B_IN
//                                          two stations joined full duplex through FIFOs:
//                                          what both transmit is summed, passed through the
//                                          channel and heard by both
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

bool ReadFull(int fd, void *buf, size_t n) {
  char *p = static_cast<char *>(buf);
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r > 0) {
      p += r;
      n -= static_cast<size_t>(r);
    } else if (r < 0 && errno == EINTR && !gStop) {
      continue;
    } else {
      return false;
    }
  }
  return true;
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

// N stations on one frequency: each hears the others' sum through its own channel.
int RunBus(const ChannelParams &base, const std::vector<const char *> &paths, const char *keylogPath,
           Output *out, LockstepControl *control) {
  size_t n = paths.size() / 2;
  std::vector<int> outs(n), ins(n);
  std::vector<bool> gone(n, false);
  std::vector<ChannelModel> channels;
  channels.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    outs[i] = control ? OpenOutputForReading(paths[2 * i]) : OpenPath(paths[2 * i], false);
    ins[i] = OpenPath(paths[2 * i + 1], true);
    if (outs[i] < 0 || ins[i] < 0) return 1;
    ChannelParams p = base;
    p.seed = base.seed + static_cast<unsigned>(i) * 7919u;  // independent noise per listener
    channels.emplace_back(p);
  }
  FILE *keylog = nullptr;
  if (keylogPath != nullptr) {
    keylog = std::fopen(keylogPath, "w");
    if (keylog == nullptr) {
      std::fprintf(stderr, "chansim: cannot open %s: %s\n", keylogPath, std::strerror(errno));
      return 1;
    }
  }
  KeyLog log(keylog, n);
  constexpr size_t kChunk = 480;  // 10 ms
  std::vector<std::vector<int16_t>> tx(n, std::vector<int16_t>(kChunk));
  std::vector<int16_t> rx(kChunk);
  // What the script may ask of the stations between two blocks.
  class Stations : public LockstepStations {
   public:
    Stations(std::vector<int> &outs, std::vector<int> &ins, std::vector<bool> &gone,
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
    std::vector<int> &outs_, &ins_;
    std::vector<bool> &gone_;
    std::vector<std::vector<int16_t>> &tx_;
  } stations(outs, ins, gone, tx);
  if (control) control->SetStations(&stations);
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
      if (!control) {
        ok = ReadFull(outs[i], tx[i].data(), kChunk * 2);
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
    if (!ok) break;
    if (control && !control->BeforeBlock(t)) break;
    std::vector<int32_t> sum(kChunk, 0);
    for (size_t i = 0; i < n; ++i)
      for (size_t k = 0; k < kChunk; ++k) {
        sum[k] += tx[i][k];
        if (keylog) log.Sample(i, t + k, tx[i][k]);
      }
    const bool dead = gDead != 0;
    for (size_t i = 0; i < n && ok; ++i) {
      for (size_t k = 0; k < kChunk; ++k)
        rx[k] = out->ToPcm(channels[i].Process(dead ? 0.0 : (sum[k] - tx[i][k]) / 32768.0));
      if (!gone[i]) ok = WriteFull(ins[i], rx.data(), kChunk * 2);
    }
    if (!ok) break;
    t += kChunk;
    if (control) control->AfterBlock(kChunk);
  }
  if (keylog) {
    log.Finish();
    std::fclose(keylog);
  }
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
  constexpr size_t kChunk = 480;  // 10 ms
  std::vector<int16_t> a(kChunk), b(kChunk), out(kChunk);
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
    LockstepControl *lc = lockstep.get();
    int aOut = lc ? OpenOutputForReading(paths[0]) : OpenPath(paths[0], false);
    int bOut = lc ? OpenOutputForReading(paths[1]) : OpenPath(paths[1], false);
    int aIn = OpenPath(paths[2], true), bIn = OpenPath(paths[3], true);
    if (aOut < 0 || bOut < 0 || aIn < 0 || bIn < 0) return 1;
    if (lc == nullptr) {
      while (ReadFull(aOut, a.data(), kChunk * 2) && ReadFull(bOut, b.data(), kChunk * 2)) {
        for (size_t i = 0; i < kChunk; ++i) out[i] = output.ToPcm(ch.Process((a[i] + b[i]) / 32768.0));
        if (!WriteFull(aIn, out.data(), kChunk * 2) || !WriteFull(bIn, out.data(), kChunk * 2)) break;
      }
      return output.Report();
    }
    bool aGone = false, bGone = false;
    for (uint64_t t = 0; !gStop; t += kChunk) {
      const int ra = aGone ? 0 : ReadBlock(aOut, a.data(), kChunk * 2);
      const int rb = ra < 0 || bGone ? 0 : ReadBlock(bOut, b.data(), kChunk * 2);
      if (ra < 0 || rb < 0) break;
      if (ra == 0) aGone = true, std::fill(a.begin(), a.end(), 0);
      if (rb == 0) bGone = true, std::fill(b.begin(), b.end(), 0);
      if (!lc->BeforeBlock(t)) break;
      for (size_t i = 0; i < kChunk; ++i) out[i] = output.ToPcm(ch.Process((a[i] + b[i]) / 32768.0));
      if (!aGone && !WriteFull(aIn, out.data(), kChunk * 2)) break;
      if (!bGone && !WriteFull(bIn, out.data(), kChunk * 2)) break;
      lc->AfterBlock(kChunk);
    }
    return output.Report();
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
