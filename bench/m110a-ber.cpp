// Bit error rate against SNR (in 3 kHz) for every data rate of the serial-tone
// modem, through the path the station's signal takes: transmitter, the channel
// simulator's model at the sound card's 9600 Hz (AWGN, two Rayleigh-fading
// paths, frequency offset, drift), 16-bit samples into RxSamples. Each point
// runs whole transmissions until it has 100 bit errors or 10^6 bits; missing
// bytes count as errors. Beside each row: the standard's required SNR, the
// target with 1 dB of margin, and for 2400S / 1200S / 600S on AWGN the ideal
// coded curve plus 2 dB. Points run on a pool of threads (at most 8).
//   bench_m110a-ber [-j threads] [-m keyword] [-c channel] [-b max-bits] [-s snr,...]
//   channels: awgn, 2ms1Hz, 2ms0.5Hz, 2ms5Hz, 5ms1Hz, 5ms5Hz
//   -s keeps only the listed SNR points of each selected row (a long row in pieces).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../tests/audio/m110a/m110a_pipeline.h"

using namespace m110a_test;

namespace {

struct Channel {
  const char *name;
  bool fading;
  double delayMs, spreadHz;
};
const Channel kAwgn{"awgn", false, 0, 0};
const Channel kPoor{"2ms1Hz", true, 2.0, 1.0};
const Channel kPoorSlow{"2ms0.5Hz", true, 2.0, 0.5};
const Channel kPoorFast{"2ms5Hz", true, 2.0, 5.0};
const Channel kLong1{"5ms1Hz", true, 5.0, 1.0};
const Channel kLong5{"5ms5Hz", true, 5.0, 5.0};

struct Row {
  int mode;
  Channel ch;
  double reqSnr;  // the standard's figure, 0 when it has none for this row
  double reqBer;
  double ideal;  // ideal coded curve's SNR at 1e-5, 0 when not asked
  std::vector<double> snrs;
  bool offsetColumn;
  bool driftColumn;
};

enum Variant { kPlain = 0, kOffset = 1, kDrift = 2 };

struct Point {
  int row;
  double snr;
  Variant variant;
  long bits = 0, errors = 0;
  int trials = 0, missed = 0;
};

// Air time of one transmission: long enough that preamble and flush are a
// small part of it, short enough that points finish in pieces.
int TrialBytes(int mode) {
  const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
  const double seconds = mi->preambleFrames == 24 ? 60.0 : 30.0;
  return std::max(16, static_cast<int>(mi->rate * seconds / 8));
}

void RunPoint(const Row &r, Point &pt, long maxBits, long minErrors) {
  const int bytes = TrialBytes(r.mode);
  while (pt.errors < minErrors && pt.bits < maxBits) {
    ChannelParams cp;
    cp.noise = true;
    cp.snrDb = pt.snr;
    cp.fading = r.ch.fading;
    cp.delayMs = r.ch.delayMs;
    cp.spreadHz = r.ch.spreadHz;
    if (pt.variant == kOffset) cp.offsetHz = pt.trials % 2 ? -75.0 : 75.0;
    if (pt.variant == kDrift) cp.driftHz = pt.trials % 2 ? -1.0 : 1.0;
    const unsigned seed = 1000003u * static_cast<unsigned>(pt.row + 1) +
                          7919u * static_cast<unsigned>(std::lround(pt.snr * 10) + 500) +
                          104729u * static_cast<unsigned>(pt.variant) +
                          static_cast<unsigned>(pt.trials);
    Trial t = RunTrial(r.mode, cp, bytes, seed);
    pt.bits += t.bits;
    pt.errors += t.errors;
    if (t.syncs == 0) ++pt.missed;
    ++pt.trials;
  }
}

double Ber(const Point &p) { return p.bits ? static_cast<double>(p.errors) / p.bits : 1.0; }

// SNR where the measured curve last crosses ber (log-linear between the
// highest point still above it and the next one), -inf when every point is
// below, NaN when the last point is still above.
double Crossing(const std::vector<const Point *> &pts, double ber) {
  int above = -1;
  for (size_t i = 0; i < pts.size(); ++i)
    if (Ber(*pts[i]) > ber) above = static_cast<int>(i);
  if (above < 0) return -INFINITY;
  if (above + 1 >= static_cast<int>(pts.size())) return NAN;
  const Point &lo = *pts[above], &hi = *pts[above + 1];
  // A point without errors counts as one error in its bits.
  auto ber0 = [](const Point &p) { return p.errors ? Ber(p) : 1.0 / std::max(p.bits, 1L); };
  const double b0 = std::log10(ber0(lo));
  const double b1 = std::log10(std::min(ber0(hi), ber * 0.999));
  const double lb = std::log10(ber);
  const double f = b0 == b1 ? 1.0 : (b0 - lb) / (b0 - b1);
  return lo.snr + f * (hi.snr - lo.snr);
}

std::string Fmt(double snr) {
  char b[32];
  if (std::isnan(snr))
    std::snprintf(b, sizeof b, "beyond range");
  else if (std::isinf(snr))
    std::snprintf(b, sizeof b, "below range");
  else
    std::snprintf(b, sizeof b, "%.1f dB", snr);
  return b;
}

}  // namespace

int main(int argc, char **argv) {
  int threads = 8;
  long maxBits = 1000000;
  const char *modeFilter = nullptr, *chanFilter = nullptr;
  std::vector<double> snrFilter;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-j") && i + 1 < argc)
      threads = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "-m") && i + 1 < argc)
      modeFilter = argv[++i];
    else if (!std::strcmp(argv[i], "-c") && i + 1 < argc)
      chanFilter = argv[++i];
    else if (!std::strcmp(argv[i], "-b") && i + 1 < argc)
      maxBits = std::atol(argv[++i]);
    else if (!std::strcmp(argv[i], "-s") && i + 1 < argc) {
      for (const char *p = argv[++i]; *p;) {
        char *end;
        snrFilter.push_back(std::strtod(p, &end));
        if (end == p) {
          std::fprintf(stderr, "bad SNR list: %s\n", argv[i]);
          return 2;
        }
        p = *end == ',' ? end + 1 : end;
      }
    } else {
      std::fprintf(stderr,
                   "usage: %s [-j threads] [-m keyword] [-c channel] [-b max-bits] [-s snr,...]\n",
                   argv[0]);
      return 2;
    }
  }
  threads = std::clamp(threads, 1, 8);
  const std::vector<Row> all = {
      {M110A_75NS, kAwgn, 0, 1e-5, 0, {-6, -4, -2, 0}, true, false},
      {M110A_150S, kAwgn, 0, 1e-5, 0, {-4, -2, 0, 2}, true, false},
      {M110A_300S, kAwgn, 0, 1e-5, 0, {-4, -3, -2, 0, 2, 4}, true, false},
      {M110A_600S, kAwgn, 0, 1e-5, 0.1, {-1, 0, 1, 2, 3}, true, true},
      {M110A_1200S, kAwgn, 0, 1e-5, 3.2, {2, 3, 4, 5, 6}, true, false},
      {M110A_2400S, kAwgn, 10, 1e-5, 7.1, {6, 7, 8, 9, 10}, true, true},
      {M110A_2400V, kAwgn, 0, 1e-5, 0, {6, 7, 8, 9, 10}, true, false},
      {M110A_4800S, kAwgn, 17, 1e-3, 0, {12, 13, 14, 15, 16, 17}, true, false},
      {M110A_75NL, kPoor, 0, 1e-5, 0, {-4, -2, 0, 2}, false, false},
      {M110A_150L, kPoor, 0, 1e-5, 0, {-2, 0, 2, 4}, false, false},
      {M110A_300L, kPoor, 0, 1e-5, 0, {0, 2, 4, 6}, false, false},
      {M110A_600L, kPoor, 7, 1e-5, 0, {2, 3, 4, 5, 6, 7}, false, false},
      {M110A_1200L, kPoor, 11, 1e-5, 0, {6, 7, 8, 9, 10, 11}, false, false},
      {M110A_2400L, kPoor, 18, 1e-5, 0, {8, 10, 12, 13, 14, 15, 16, 17, 18}, false, false},
      {M110A_4800S, kPoorSlow, 27, 1e-3, 0, {20, 22, 24, 26, 28}, false, false},
      {M110A_2400L, kPoorFast, 30, 1e-3, 0, {12, 15, 18, 21, 24, 27, 30}, false, false},
      {M110A_2400L, kLong1, 30, 1e-5, 0, {12, 15, 18, 21, 24, 27, 30}, false, false},
      {M110A_300L, kLong5, 7, 1e-5, 0, {-1, 0, 1, 2, 3, 4, 5, 6, 7}, false, false},
      {M110A_150L, kLong5, 5, 1e-5, 0, {-3, -2, -1, 0, 1, 2, 3, 4, 5}, false, false},
      {M110A_75NL, kLong5, 2, 1e-5, 0, {-5, -4, -3, -2, -1, 0, 1, 2}, false, false},
  };
  std::vector<Row> rows;
  for (const Row &r : all) {
    const char *kw = Modem110A_ModeInfo(r.mode)->keyword;
    if (modeFilter && std::strcmp(modeFilter, kw)) continue;
    if (chanFilter && std::strcmp(chanFilter, r.ch.name)) continue;
    rows.push_back(r);
  }
  std::vector<Point> pts;
  for (size_t ri = 0; ri < rows.size(); ++ri)
    for (double snr : rows[ri].snrs) {
      if (!snrFilter.empty() &&
          std::none_of(snrFilter.begin(), snrFilter.end(),
                       [&](double s) { return std::fabs(s - snr) < 0.05; }))
        continue;
      pts.push_back({static_cast<int>(ri), snr, kPlain});
      if (rows[ri].offsetColumn) pts.push_back({static_cast<int>(ri), snr, kOffset});
      if (rows[ri].driftColumn) pts.push_back({static_cast<int>(ri), snr, kDrift});
    }
  // Slowest points first so that the pool drains evenly.
  std::vector<size_t> order(pts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return Modem110A_ModeInfo(rows[pts[a].row].mode)->rate <
           Modem110A_ModeInfo(rows[pts[b].row].mode)->rate;
  });
  std::atomic<size_t> next{0};
  std::atomic<int> done{0};
  std::mutex printLock;
  auto worker = [&] {
    for (size_t k; (k = next++) < order.size();) {
      Point &p = pts[order[k]];
      RunPoint(rows[p.row], p, maxBits, 100);
      std::lock_guard<std::mutex> g(printLock);
      std::fprintf(stderr, "[%d/%zu] %s %s %.1f dB%s: %ld/%ld = %.2e\n", ++done, pts.size(),
                   Modem110A_ModeInfo(rows[p.row].mode)->keyword, rows[p.row].ch.name, p.snr,
                   p.variant == kOffset  ? " +-75 Hz"
                   : p.variant == kDrift ? " 1 Hz/s"
                                         : "",
                   p.errors, p.bits, Ber(p));
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back(worker);
  for (auto &t : pool) t.join();

  std::printf("%-17s %-9s %6s %9s %7s %9s | %9s %9s | %s\n", "mode", "channel", "SNR", "bits",
              "errors", "BER", "+-75 Hz", "1 Hz/s", "standard");
  bool allMet = true;
  for (size_t ri = 0; ri < rows.size(); ++ri) {
    const Row &r = rows[ri];
    std::vector<const Point *> plain, off;
    for (const Point &p : pts) {
      if (p.row != static_cast<int>(ri)) continue;
      if (p.variant == kPlain) plain.push_back(&p);
      if (p.variant == kOffset) off.push_back(&p);
    }
    char req[64] = "-";
    if (r.reqSnr > 0) std::snprintf(req, sizeof req, "%.0f dB @%.0e", r.reqSnr, r.reqBer);
    for (const Point *p : plain) {
      char o[16] = "", d[16] = "";
      for (const Point &q : pts) {
        if (q.row != p->row || q.snr != p->snr) continue;
        if (q.variant == kOffset) std::snprintf(o, sizeof o, "%.2e", Ber(q));
        if (q.variant == kDrift) std::snprintf(d, sizeof d, "%.2e", Ber(q));
      }
      std::printf("%-17s %-9s %6.1f %9ld %7ld %9.2e | %9s %9s | %s%s\n",
                  Modem110A::ModeText(r.mode), r.ch.name, p->snr, p->bits, p->errors, Ber(*p), o, d,
                  req, p->trials && p->missed ? " (missed syncs)" : "");
    }
    const double at = Crossing(plain, r.reqBer);
    std::string line = "    " + std::string(r.reqBer < 1e-4 ? "1e-5" : "1e-3") + " at " + Fmt(at);
    if (r.reqSnr > 0) {
      const bool ok = !std::isnan(at) && at <= r.reqSnr - 1.0;
      allMet &= ok;
      char b[96];
      std::snprintf(b, sizeof b, "; standard %.0f dB, target <= %.1f dB: %s", r.reqSnr,
                    r.reqSnr - 1.0, ok ? "met" : "NOT MET");
      line += b;
    }
    if (r.ideal > 0) {
      const bool ok = !std::isnan(at) && at <= r.ideal + 2.0;
      allMet &= ok;
      char b[96];
      std::snprintf(b, sizeof b, "; ideal %.1f dB, target <= %.1f dB: %s", r.ideal, r.ideal + 2.0,
                    ok ? "met" : "NOT MET");
      line += b;
    }
    if (!off.empty()) {
      const double ao = Crossing(off, r.reqBer);
      char b[96];
      std::snprintf(b, sizeof b, "; with +-75 Hz at %s", Fmt(ao).c_str());
      line += b;
      if (r.mode == M110A_2400S || r.mode == M110A_600S) {
        const bool ok = !std::isnan(ao) && !std::isnan(at) && ao <= at + 1.0;
        allMet &= ok;
        line += ok ? " (cost <= 1 dB: met)" : " (cost <= 1 dB: NOT MET)";
      }
    }
    std::printf("%s\n", line.c_str());
  }
  std::printf("%s\n", allMet ? "all targets met" : "some targets NOT MET");
  return 0;
}
