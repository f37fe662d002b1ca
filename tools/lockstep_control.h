// The bus of chansim under the control of a test script (--control CMD REPLY): the
// channel moves only as far as the script asks, so what the script does between two
// requests (a line to a station) happens at a known sample of the bus, and a run in
// audio time (kestrel --clock audio) repeats exactly. Each request is one line of
// tab-separated fields on CMD; each answer one line on REPLY, with the bus time in
// samples:
//   run SAMPLES                          -> "done T" once SAMPLES more have passed
//   until SAMPLES COUNT OFFSET FILE ERE  -> "ok T" as soon as FILE, from byte OFFSET,
//                                           holds COUNT lines matching the extended
//                                           regular expression ERE; "timeout T" when
//                                           SAMPLES passed first
//   time                                 -> "at T"
//   gone K SAMPLES                       -> "ok T" as soon as station K (1.., as in the
//                                           key log) has closed its output (a station
//                                           that exits); "timeout T" when SAMPLES passed
//                                           first
//   back K MILLIS                        -> "ok T" once station K, gone, has started
//                                           again and handed in its first block (at
//                                           once for one that never went); the bus
//                                           stays still meanwhile; "timeout T" after
//                                           MILLIS of the wall clock without it
// (with --bus). A station's exit and its start again thus fall on known samples
// too, however long its process takes to end or to start.
// A condition is checked between blocks, once every station has handed in its next
// output block: a station in audio time has then finished with every block before
// it, its console output included.
#pragma once
#include <poll.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The stations of the bus, as the control asks about them (numbered from 0).
class LockstepStations {
 public:
  virtual ~LockstepStations() = default;
  virtual size_t Count() const = 0;
  virtual bool Gone(size_t k) const = 0;
  // Waits at most ms of the wall clock for station k, gone, to hand in its first
  // block again; true when it is back (or never went).
  virtual bool AwaitBack(size_t k, int ms) = 0;
};

class LockstepControl {
 public:
  // Requests come on the descriptor in; waiting for one ends when *stop is set.
  LockstepControl(int in, FILE *out, const volatile sig_atomic_t *stop) : in_(in), out_(out), stop_(stop) {}
  ~LockstepControl() { Clear(); }
  LockstepControl(const LockstepControl &) = delete;
  LockstepControl &operator=(const LockstepControl &) = delete;
  void SetStations(LockstepStations *stations) { stations_ = stations; }

  // Between two blocks, at bus time t: answers a request that is done and reads
  // the next ones until one needs the bus to move. False when the script has gone
  // (or a signal stopped us).
  bool BeforeBlock(uint64_t t) {
    if (active_) {
      if (watching_ != Watch::kNone && Satisfied()) {
        Reply("ok", t);
      } else if (left_ == 0) {
        Reply(watching_ != Watch::kNone ? "timeout" : "done", t);
      } else {
        return true;
      }
    }
    for (;;) {
      std::string line;
      if (!ReadLine(&line)) return false;
      if (!Start(line, t)) continue;  // answered at once
      return true;
    }
  }
  // After a block of n samples.
  void AfterBlock(uint64_t n) { left_ = left_ > n ? left_ - n : 0; }

 private:
  // The next request; false when stopped or the descriptor failed. It looks at the
  // stop flag between short waits: a signal that came just before a read would not
  // end it.
  bool ReadLine(std::string *line) {
    for (;;) {
      const size_t nl = pending_.find('\n');
      if (nl != std::string::npos) {
        *line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        return true;
      }
      if (*stop_) return false;
      pollfd p{in_, POLLIN, 0};
      const int rc = ::poll(&p, 1, 100);
      if (rc < 0 && errno != EINTR) return false;
      if (rc <= 0) continue;
      char buf[4096];
      const ssize_t got = ::read(in_, buf, sizeof buf);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return false;
      pending_.append(buf, static_cast<size_t>(got));
    }
  }

  static std::vector<std::string> Fields(const std::string &line, size_t most) {
    std::vector<std::string> f;
    size_t at = 0;
    while (f.size() + 1 < most) {
      const size_t tab = line.find('\t', at);
      if (tab == std::string::npos) break;
      f.push_back(line.substr(at, tab - at));
      at = tab + 1;
    }
    f.push_back(line.substr(at));
    return f;
  }

  // True when the request needs the bus to move; else it has been answered.
  bool Start(const std::string &line, uint64_t t) {
    Clear();
    const std::vector<std::string> f = Fields(line, 6);
    if (f[0] == "time") {
      Reply("at", t);
      return false;
    }
    if (f[0] == "run" && f.size() == 2) {
      left_ = std::strtoull(f[1].c_str(), nullptr, 10);
      if (left_ == 0) {
        Reply("done", t);
        return false;
      }
      active_ = true;
      return true;
    }
    if (f[0] == "until" && f.size() == 6) {
      left_ = std::strtoull(f[1].c_str(), nullptr, 10);
      want_ = std::strtoull(f[2].c_str(), nullptr, 10);
      scanned_ = std::strtoull(f[3].c_str(), nullptr, 10);
      path_ = f[4];
      if (regcomp(&re_, f[5].c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
        std::fprintf(out_, "error\tbad expression\n");
        std::fflush(out_);
        return false;
      }
      compiled_ = true;
      return Watching(Watch::kLines, t);
    }
    if ((f[0] == "gone" || f[0] == "back") && f.size() == 3) {
      const uint64_t k = std::strtoull(f[1].c_str(), nullptr, 10);
      if (stations_ == nullptr || k < 1 || k > stations_->Count()) {
        std::fprintf(out_, "error\tno such station\n");
        std::fflush(out_);
        return false;
      }
      station_ = static_cast<size_t>(k - 1);
      if (f[0] == "back") {
        const unsigned long ms = std::strtoul(f[2].c_str(), nullptr, 10);
        const bool back = stations_->AwaitBack(station_, ms > 3600000ul ? 3600000 : static_cast<int>(ms));
        Reply(back ? "ok" : "timeout", t);
        return false;
      }
      left_ = std::strtoull(f[2].c_str(), nullptr, 10);
      return Watching(Watch::kGone, t);
    }
    std::fprintf(out_, "error\tunknown request\n");
    std::fflush(out_);
    return false;
  }

  enum class Watch { kNone, kLines, kGone };

  // Starts watching for a condition; true when the bus must move for it.
  bool Watching(Watch w, uint64_t t) {
    watching_ = w;
    active_ = true;
    if (Satisfied()) {
      Reply("ok", t);
      return false;
    }
    if (left_ == 0) {
      Reply("timeout", t);
      return false;
    }
    return true;
  }

  bool Satisfied() { return watching_ == Watch::kGone ? stations_->Gone(station_) : LinesSeen(); }

  // Counts the matching lines written since the last look; a last line without
  // its end counts as grep counts it, but is looked at again when it grows.
  bool LinesSeen() {
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) return false;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    if (size > scanned_) {
      FILE *f = std::fopen(path_.c_str(), "rb");
      if (f == nullptr) return false;
      if (std::fseek(f, static_cast<long>(scanned_), SEEK_SET) == 0) {
        std::vector<char> buf(size - scanned_);
        const size_t got = std::fread(buf.data(), 1, buf.size(), f);
        partial_.append(buf.data(), got);
        scanned_ += got;
      }
      std::fclose(f);
      size_t nl;
      while ((nl = partial_.find('\n')) != std::string::npos) {
        std::string l = partial_.substr(0, nl);
        partial_.erase(0, nl + 1);
        if (regexec(&re_, l.c_str(), 0, nullptr, 0) == 0) ++matches_;
      }
    }
    uint64_t n = matches_;
    if (!partial_.empty() && regexec(&re_, partial_.c_str(), 0, nullptr, 0) == 0) ++n;
    return n >= want_;
  }

  void Reply(const char *what, uint64_t t) {
    std::fprintf(out_, "%s\t%llu\n", what, static_cast<unsigned long long>(t));
    std::fflush(out_);
    Clear();
  }

  void Clear() {
    if (compiled_) regfree(&re_);
    compiled_ = false;
    active_ = false;
    watching_ = Watch::kNone;
    left_ = want_ = matches_ = scanned_ = 0;
    station_ = 0;
    partial_.clear();
  }

  int in_;
  FILE *out_;
  const volatile sig_atomic_t *stop_;
  std::string pending_;
  LockstepStations *stations_ = nullptr;
  bool active_ = false, compiled_ = false;
  Watch watching_ = Watch::kNone;
  uint64_t left_ = 0, want_ = 0, matches_ = 0, scanned_ = 0;
  size_t station_ = 0;
  std::string path_, partial_;
  regex_t re_{};
};
