// Bit error rate against SNR (in 3 kHz) for every data rate of the serial-tone
// modem, through the path the station's signal takes: transmitter at 9600 Hz,
// the sound card's interpolator to 16-bit samples at 48 kHz, the channel
// simulator's model at 48 kHz (AWGN white over the whole band, two
// Rayleigh-fading paths, frequency offset, drift), 16-bit samples at the
// receiving card, the card's input decimator, RxSamples. Each point runs whole
// transmissions until it has 100 bit errors or 10^6 bits, and fading points at
// least 20 transmissions, so that a figure is not one draw of the fading;
// missing bytes count as errors, and a transmission that did not deliver every
// byte counts as lost. Beside each row: the standard's required SNR, the
// target (the figures on AWGN, 3 dB under the standard's on fading
// channels) and on AWGN the ideal coded curve. Points run on a pool of threads
// (at most 8).
//   bench_m110a-ber [--modem-only] [-j threads] [-m keyword] [-c channel] [-b max-bits]
//                   [-t min-transmissions] [-s snr,...]
//   channels: awgn, 2ms1Hz, 2ms0.5Hz, 2ms5Hz, 5ms1Hz, 5ms5Hz
//   --modem-only: the modem alone at 9600 Hz (no interpolator, no 48 kHz
//   channel, no decimator): not the station's path, and titled so.
//   -t: the fewest transmissions of a fading point (default 20).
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
  double ideal;   // ideal curve's SNR at reqBer, 0 when not given
  double target;  // the SNR this row must reach reqBer at, 0 when none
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
  int trials = 0, missed = 0, lost = 0;
  long clipped = 0;
};

bool g_modemOnly = false;
int g_minFadingTrials = 20;

// Air time of one transmission: long enough that preamble and flush are a
// small part of it, short enough that points finish in pieces.
int TrialBytes(int mode) {
  const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
  const double seconds = mi->preambleFrames == 24 ? 60.0 : 30.0;
  return std::max(16, static_cast<int>(mi->rate * seconds / 8));
}

void RunPoint(const Row &r, Point &pt, long maxBits, long minErrors) {
  const int bytes = TrialBytes(r.mode);
  const int minTrials = r.ch.fading ? g_minFadingTrials : 1;
  while (pt.trials < minTrials || (pt.errors < minErrors && pt.bits < maxBits)) {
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
    Trial t = g_modemOnly ? RunTrial(r.mode, cp, bytes, seed) : RunStationTrial(r.mode, cp, bytes, seed);
    pt.bits += t.bits;
    pt.errors += t.errors;
    pt.clipped += t.clipped;
    if (t.syncs == 0) ++pt.missed;
    if (!t.whole) ++pt.lost;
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
    if (!std::strcmp(argv[i], "--modem-only"))
      g_modemOnly = true;
    else if (!std::strcmp(argv[i], "-t") && i + 1 < argc)
      g_minFadingTrials = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "-j") && i + 1 < argc)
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
                   "usage: %s [--modem-only] [-j threads] [-m keyword] [-c channel] [-b max-bits] "
                   "[-t min-transmissions] [-s snr,...]\n",
                   argv[0]);
      return 2;
    }
  }
  threads = std::clamp(threads, 1, 8);
  // AWGN targets: 2400S 1e-5 at 8.5 dB (ideal 7.0), 1200S at 4.0 (3.3), 600S at 1.0
  // (0.15), 4800S 1e-3 at 15 (13.8); fading rows: the standard's figure less 3 dB.
  const std::vector<Row> all = {
      {M110A_75NS, kAwgn, 0, 1e-5, 0, 0, {-6, -4, -2, 0}, true, false},
      {M110A_150S, kAwgn, 0, 1e-5, 0, 0, {-4, -2, 0, 2}, true, false},
      {M110A_300S, kAwgn, 0, 1e-5, 0, 0, {-4, -3, -2, 0, 2, 4}, true, false},
      {M110A_600S, kAwgn, 0, 1e-5, 0.15, 1.0, {-1, -0.5, 0, 0.5, 1, 1.5, 2}, true, true},
      {M110A_1200S, kAwgn, 0, 1e-5, 3.3, 4.0, {2, 2.5, 3, 3.5, 4, 4.5, 5}, true, false},
      {M110A_2400S, kAwgn, 10, 1e-5, 7.0, 8.5, {6, 7, 7.5, 8, 8.5, 9, 10}, true, true},
      {M110A_2400V, kAwgn, 0, 1e-5, 0, 0, {6, 7, 8, 9, 10}, true, false},
      {M110A_4800S, kAwgn, 17, 1e-3, 13.8, 15, {12, 13, 14, 14.5, 15, 16, 17}, true, false},
      {M110A_75NL, kPoor, 0, 1e-5, 0, 0, {-4, -2, 0, 2}, false, false},
      {M110A_150L, kPoor, 0, 1e-5, 0, 0, {-2, 0, 2, 4}, false, false},
      {M110A_300L, kPoor, 0, 1e-5, 0, 0, {0, 2, 4, 6}, false, false},
      {M110A_600L, kPoor, 7, 1e-5, 0, 4, {1, 2, 3, 4, 5, 6, 7}, false, false},
      {M110A_1200L, kPoor, 11, 1e-5, 0, 8, {5, 6, 7, 8, 9, 10, 11}, false, false},
      {M110A_2400L, kPoor, 18, 1e-5, 0, 15, {9, 10, 11, 12, 13, 14, 15, 16, 18}, false, false},
      {M110A_4800S, kPoorSlow, 27, 1e-3, 0, 24, {18, 20, 22, 24, 26, 28}, false, false},
      {M110A_2400L, kPoorFast, 30, 1e-3, 0, 27, {12, 15, 18, 21, 24, 27, 30}, false, false},
      {M110A_2400L, kLong1, 30, 1e-5, 0, 27, {12, 15, 18, 21, 24, 27, 30}, false, false},
      {M110A_300L, kLong5, 7, 1e-5, 0, 4, {-1, 0, 1, 2, 3, 4, 5, 7}, false, false},
      {M110A_150L, kLong5, 5, 1e-5, 0, 2, {-3, -2, -1, 0, 1, 2, 3, 5}, false, false},
      {M110A_75NL, kLong5, 2, 1e-5, 0, -1, {-5, -4, -3, -2, -1, 0, 2}, false, false},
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
      std::fprintf(stderr, "[%d/%zu] %s %s %.1f dB%s: %ld/%ld = %.2e, %d transmissions, %d lost\n",
                   ++done, pts.size(), Modem110A_ModeInfo(rows[p.row].mode)->keyword,
                   rows[p.row].ch.name, p.snr,
                   p.variant == kOffset  ? " +-75 Hz"
                   : p.variant == kDrift ? " 1 Hz/s"
                                         : "",
                   p.errors, p.bits, Ber(p), p.trials, p.lost);
    }
  };
  std::vector<std::thread> pool;
  for (int i = 0; i < threads; ++i) pool.emplace_back(worker);
  for (auto &t : pool) t.join();

  std::printf("%s\n", g_modemOnly
                         ? "110A bit errors, 9600 Hz MODEM-ONLY PATH (no interpolator, 48 kHz channel or "
                           "decimator: not the station's path)"
                         : "110A bit errors on the station's path (interpolator, 48 kHz channel with white "
                           "noise, 16-bit card input, decimator)");
  std::printf("%-17s %-9s %6s %9s %7s %9s %5s %5s | %9s %9s | %s\n", "mode", "channel", "SNR", "bits",
              "errors", "BER", "tx", "lost", "+-75 Hz", "1 Hz/s", "standard");
  bool allMet = true;
  long clipped = 0;
  for (const Point &p : pts) clipped += p.clipped;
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
      std::printf("%-17s %-9s %6.1f %9ld %7ld %9.2e %5d %5d | %9s %9s | %s%s\n",
                  Modem110A::ModeText(r.mode), r.ch.name, p->snr, p->bits, p->errors, Ber(*p),
                  p->trials, p->lost, o, d, req, p->trials && p->missed ? " (missed syncs)" : "");
    }
    const double at = Crossing(plain, r.reqBer);
    std::string line = "    " + std::string(r.reqBer < 1e-4 ? "1e-5" : "1e-3") + " at " + Fmt(at);
    if (r.reqSnr > 0) {
      char b[64];
      std::snprintf(b, sizeof b, "; standard %.0f dB", r.reqSnr);
      line += b;
    }
    if (r.ideal > 0) {
      char b[64];
      std::snprintf(b, sizeof b, "; ideal %.2f dB", r.ideal);
      line += b;
    }
    if (r.target != 0) {
      const bool ok = !std::isnan(at) && at <= r.target;
      allMet &= ok;
      char b[64];
      std::snprintf(b, sizeof b, "; target <= %.1f dB: %s", r.target, ok ? "met" : "NOT MET");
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
  if (!g_modemOnly) std::printf("clipped samples at the receiving card: %ld\n", clipped);
  std::printf("%s\n", allMet ? "all targets met" : "some targets NOT MET");
  return 0;
}
