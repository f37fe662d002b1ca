// chansim: an HF channel between stations, on 16-bit 48000 Hz mono audio (raw S16LE).
//   chansim [options] [IN [OUT]]          one direction: IN (default stdin) to OUT (stdout)
//   chansim [options] --duplex A_OUT B_OUT A_IN B_IN
//                                          two stations joined full duplex through FIFOs:
//                                          what both transmit is summed, passed through the
//                                          channel and heard by both
// Options: --snr DB (noise in 3 kHz against --ref-dbfs, default -9.03 dBFS: the ALE
// tones), --offset HZ, --fading awgn|good|poor|poor141, --delay MS, --spread HZ,
// --seed N.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "channel_model.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: chansim [--snr DB] [--ref-dbfs DB] [--offset HZ] [--fading awgn|good|poor|poor141]\n"
               "               [--delay MS] [--spread HZ] [--seed N] [IN [OUT]]\n"
               "       chansim [options] --duplex A_OUT B_OUT A_IN B_IN\n");
}

bool ReadFull(int fd, void *buf, size_t n) {
  char *p = static_cast<char *>(buf);
  while (n > 0) {
    ssize_t r = ::read(fd, p, n);
    if (r > 0) {
      p += r;
      n -= static_cast<size_t>(r);
    } else if (r < 0 && errno == EINTR) {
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
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

int16_t ToPcm(double v) {
  double s = std::lround(v * 32768.0);
  if (s > 32767) s = 32767;
  if (s < -32768) s = -32768;
  return static_cast<int16_t>(s);
}

int OpenPath(const char *path, bool out) {
  // FIFOs are opened for reading and writing so that no side waits for the other.
  int fd = ::open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0 && out) fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 && !out) fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::fprintf(stderr, "chansim: cannot open %s: %s\n", path, std::strerror(errno));
  return fd;
}

}  // namespace

int main(int argc, char **argv) {
  ChannelParams p;
  double refDbfs = -9.03;
  std::vector<const char *> paths;
  bool duplex = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char *what) -> const char * {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "chansim: %s needs a value\n", what);
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--snr") {
      p.noise = true;
      p.snrDb = std::atof(value("--snr"));
    } else if (a == "--ref-dbfs") {
      refDbfs = std::atof(value("--ref-dbfs"));
    } else if (a == "--offset") {
      p.offsetHz = std::atof(value("--offset"));
    } else if (a == "--fading") {
      if (!Channel_SetFading(&p, value("--fading"))) {
        std::fprintf(stderr, "chansim: unknown fading %s\n", argv[i]);
        return 2;
      }
    } else if (a == "--delay") {
      p.fading = true;
      p.delayMs = std::atof(value("--delay"));
    } else if (a == "--spread") {
      p.fading = true;
      p.spreadHz = std::atof(value("--spread"));
    } else if (a == "--seed") {
      p.seed = static_cast<unsigned>(std::strtoul(value("--seed"), nullptr, 10));
    } else if (a == "--duplex") {
      duplex = true;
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
  ChannelModel ch(p);
  constexpr size_t kChunk = 480;  // 10 ms
  std::vector<int16_t> a(kChunk), b(kChunk), out(kChunk);

  if (duplex) {
    if (paths.size() != 4) {
      Usage();
      return 2;
    }
    int aOut = OpenPath(paths[0], false), bOut = OpenPath(paths[1], false);
    int aIn = OpenPath(paths[2], true), bIn = OpenPath(paths[3], true);
    if (aOut < 0 || bOut < 0 || aIn < 0 || bIn < 0) return 1;
    while (ReadFull(aOut, a.data(), kChunk * 2) && ReadFull(bOut, b.data(), kChunk * 2)) {
      for (size_t i = 0; i < kChunk; ++i) out[i] = ToPcm(ch.Process((a[i] + b[i]) / 32768.0));
      if (!WriteFull(aIn, out.data(), kChunk * 2) || !WriteFull(bIn, out.data(), kChunk * 2)) break;
    }
    return 0;
  }

  if (paths.size() > 2) {
    Usage();
    return 2;
  }
  int in = paths.size() >= 1 && std::strcmp(paths[0], "-") != 0 ? OpenPath(paths[0], false) : 0;
  int o = paths.size() >= 2 && std::strcmp(paths[1], "-") != 0 ? OpenPath(paths[1], true) : 1;
  if (in < 0 || o < 0) return 1;
  for (;;) {
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(kChunk * 2)) {
      ssize_t r = ::read(in, reinterpret_cast<char *>(a.data()) + got, kChunk * 2 - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += r;
    }
    size_t n = static_cast<size_t>(got) / 2;
    if (n == 0) break;
    for (size_t i = 0; i < n; ++i) out[i] = ToPcm(ch.Process(a[i] / 32768.0));
    if (!WriteFull(o, out.data(), n * 2)) return 1;
    if (n < kChunk) break;
  }
  return 0;
}
