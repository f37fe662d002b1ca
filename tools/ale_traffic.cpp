// ale_traffic: other stations' 2G ALE traffic as 48000 Hz audio (raw S16LE on stdout),
// for a station to listen to: calls between other stations with their scanning
// sections, responses and acknowledgements, soundings, calls to the station itself,
// addresses one letter from the station's own, each frame at its own level. The
// words are made by a coder of its own (ale_ref_coder.h), not the station's. Pipe it
// through chansim, which adds the noise: a frame at --level L dB is L dB above the
// tones chansim's --snr refers to (a half-scale sine), so it arrives at --snr + L.
//   ale_traffic [--scenario NAME] [--seed N] [--minutes M] [--count N]
//               [--level LO:HI] [--own ADDR] [--caller ADDR] [--scan-words N]
//               [--offset-spread HZ] [--log FILE] [--out FILE] [--frames FILE]
//   ale_traffic --self-test
// Scenarios:
//   others     --count calls (default 34) from QRS to XYZ over --minutes (5): a
//              scanning section of --scan-words TO XYZ words (12), TO XYZ twice, TIS QRS
//   to-own     the same from --caller (BBB) to --own (AAA)
//   near-miss  --count frames (264) over --minutes (30): calls, responses and soundings
//              of stations whose addresses are one character from --own
//   mixed      --minutes (30) of calls between others with their responses and
//              acknowledgements, soundings, calls with messages, longer addresses and
//              near-miss addresses
//   noise      nothing: --minutes of silence (chansim's noise alone)
//   list       the frames of --frames FILE, one a line: "gap_s level_db to from
//              terminator scan_words [amd]" (to "-" for a sounding of scan_words
//              words, terminator TIS or TWS, the amd's blanks written "_")
// Levels: each frame's level is drawn from LO:HI (default -3:3); in "others" and
// "to-own" they are spread evenly over the range and shuffled. --offset-spread HZ
// gives each frame a carrier offset drawn from -HZ..+HZ (default 0). Every frame
// starts at a sample of its own (no common symbol grid).
// --log FILE: one line per frame: "start_s end_s level_db kind to from terminator
// amd" (to, amd "-" when none), the truth a test compares the station's output with.
// --self-test: checks the coder against the standard's tables (generator matrix,
// test values, tone order) and exits 0 when they agree.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ale_ref_coder.h"

namespace {

using aleref::kSymbolSamples;
using aleref::kWordSymbols;

constexpr int kRate = 48000;

struct Frame {
  double start = 0.0;   // seconds
  double level = NAN;   // dB against a half-scale sine (NAN: drawn when placed)
  double offset = 0.0;  // Hz
  std::vector<uint32_t> words;
  std::string kind, to, from, term, amd;
  double Seconds() const { return double(words.size()) * kWordSymbols * kSymbolSamples / kRate; }
};

struct Options {
  std::string scenario = "others";
  unsigned seed = 1;
  double minutes = -1.0;
  int count = -1;
  double lo = -3.0, hi = 3.0;
  std::string own = "AAA", caller = "BBB";
  int scanWords = 12;
  double offsetSpread = 0.0;
  std::string log, out, frames;
};

// Stations of the busy channel: none of them one character from AAA.
const char *const kOthers[] = {"XYZ", "QRS", "LMN", "K9X", "T3T", "WREN5", "KESTRL", "P2Q"};
constexpr int kOtherCount = sizeof kOthers / sizeof kOthers[0];
const char *const kMessages[] = {"QSL 73", "MEET ON 7040", "WX CLEAR", "QRU?"};

class Scenario {
 public:
  explicit Scenario(const Options &o) : o_(o), rng_(o.seed) {}

  double Uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  double Level() { return Uniform(o_.lo, o_.hi); }
  double Offset() { return o_.offsetSpread > 0.0 ? Uniform(-o_.offsetSpread, o_.offsetSpread) : 0.0; }

  // Another station than the ones given.
  std::string Other(const std::string &not1 = "", const std::string &not2 = "") {
    for (;;) {
      std::string a = kOthers[Pick(kOtherCount)];
      if (a != not1 && a != not2) return a;
    }
  }
  // An address one character from the station's own.
  std::string NearMiss() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string a = o_.own;
    const int at = Pick(int(a.size()));
    char c;
    do c = kChars[Pick(36)];
    while (c == a[size_t(at)]);
    a[size_t(at)] = c;
    return a;
  }

  // A call: a scanning section of the called address's first word, the address
  // twice, an optional message, the caller's THIS IS (or THIS WAS).
  Frame Call(const std::string &to, const std::string &from, int scan, const std::string &amd = "",
             bool thisWas = false) {
    Frame f;
    f.kind = scan > 0 ? "call" : "frame";
    f.to = to;
    f.from = from;
    f.term = thisWas ? "TWS" : "TIS";
    f.amd = amd;
    std::vector<uint32_t> first;
    aleref::AddressWords(aleref::TO, to, &first);
    for (int i = 0; i < scan; ++i) f.words.push_back(first[0]);
    for (int k = 0; k < 2; ++k) aleref::AddressWords(aleref::TO, to, &f.words);
    if (!amd.empty()) aleref::AmdWords(amd, &f.words);
    aleref::AddressWords(thisWas ? aleref::TWAS : aleref::TIS, from, &f.words);
    return f;
  }
  Frame Sounding(const std::string &from, int repeats, bool thisWas) {
    Frame f;
    f.kind = "sounding";
    f.from = from;
    f.term = thisWas ? "TWS" : "TIS";
    for (int i = 0; i < repeats; ++i) aleref::AddressWords(thisWas ? aleref::TWAS : aleref::TIS, from, &f.words);
    return f;
  }

  // Places the frame `gap` seconds after the last one ends.
  void Put(Frame f, double gap) {
    f.start = at_ + gap;
    if (std::isnan(f.level)) f.level = Level();
    f.offset = Offset();
    at_ = f.start + f.Seconds();
    frames_.push_back(std::move(f));
  }
  // A three-way handshake between two other stations.
  void Handshake(const std::string &a, const std::string &b, int scan, double gap) {
    Put(Call(b, a, scan), gap);
    Frame r = Call(a, b, 0);
    r.kind = "response";
    Put(r, Uniform(0.3, 2.0));
    Frame k = Call(b, a, 0);
    k.kind = "ack";
    Put(k, Uniform(0.3, 2.0));
  }

  // Calls evenly over the time, their levels spread evenly over the range and shuffled.
  void EvenCalls(const std::string &to, const std::string &from, int count, double seconds) {
    std::vector<double> levels(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) levels[size_t(i)] = count > 1 ? o_.lo + (o_.hi - o_.lo) * i / (count - 1) : o_.lo;
    std::shuffle(levels.begin(), levels.end(), rng_);
    const double period = seconds / std::max(count, 1);
    for (int i = 0; i < count; ++i) {
      Frame f = Call(to, from, o_.scanWords);
      f.level = levels[size_t(i)];
      f.offset = Offset();
      f.start = 2.0 + period * i + Uniform(0.0, 0.5);
      if (!frames_.empty()) f.start = std::max(f.start, frames_.back().start + frames_.back().Seconds() + 0.5);
      at_ = f.start + f.Seconds();
      frames_.push_back(std::move(f));
    }
  }

  bool Build() {
    const std::string &s = o_.scenario;
    if (s == "others" || s == "to-own") {
      const double seconds = 60.0 * (o_.minutes > 0 ? o_.minutes : 5.0);
      const int count = o_.count >= 0 ? o_.count : 34;
      if (s == "others") EvenCalls("XYZ", "QRS", count, seconds);
      else EvenCalls(o_.own, o_.caller, count, seconds);
      end_ = std::max(at_, 2.0 + seconds);
    } else if (s == "near-miss") {
      const double seconds = 60.0 * (o_.minutes > 0 ? o_.minutes : 30.0);
      const int count = o_.count >= 0 ? o_.count : 264;
      const double period = seconds / std::max(count, 1);
      for (int i = 0; i < count; ++i) {
        const std::string near = NearMiss(), other = Other();
        Frame f;
        switch (Pick(5)) {
          case 0: f = Call(near, other, o_.scanWords); break;
          case 1: f = Call(near, other, 0); f.kind = "response"; break;
          case 2: f = Call(other, near, Pick(2) ? o_.scanWords : 0); break;
          case 3: f = Sounding(near, 6 + Pick(8), Pick(2) == 1); break;
          default: f = Call(other, near, 0, "", true); break;
        }
        const double start = 2.0 + period * i + Uniform(0.0, 0.3);
        Put(f, std::max(0.3, start - at_));
      }
      end_ = std::max(at_, 2.0 + seconds);
    } else if (s == "mixed") {
      const double seconds = 60.0 * (o_.minutes > 0 ? o_.minutes : 30.0);
      at_ = 2.0;
      while (at_ < seconds - 30.0) {
        const std::string a = Other(), b = Other(a);
        switch (Pick(8)) {
          case 0: case 1: Handshake(a, b, o_.scanWords, Uniform(1.0, 4.0)); break;
          case 2: Put(Call(b, a, o_.scanWords), Uniform(1.0, 4.0)); break;  // unanswered
          case 3: Put(Sounding(a, 6 + Pick(9), Pick(2) == 1), Uniform(1.0, 4.0)); break;
          case 4: Put(Call(b, a, Pick(2) ? o_.scanWords : 0, kMessages[Pick(4)]), Uniform(1.0, 4.0)); break;
          case 5: Put(Call(NearMiss(), a, o_.scanWords), Uniform(1.0, 4.0)); break;
          case 6: Put(Sounding(NearMiss(), 6 + Pick(9), false), Uniform(1.0, 4.0)); break;
          default: Handshake(a, b, 0, Uniform(1.0, 4.0)); break;
        }
      }
      end_ = std::max(at_, seconds);
    } else if (s == "list") {
      FILE *in = std::fopen(o_.frames.c_str(), "r");
      if (!in) return false;
      char line[512];
      while (std::fgets(line, sizeof line, in)) {
        char to[32], from[32], term[8], amd[256] = "-";
        double gap, level;
        int scan;
        if (line[0] == '#' || std::sscanf(line, "%lf %lf %31s %31s %7s %d %255s", &gap, &level, to, from, term, &scan, amd) < 6)
          continue;
        std::string text = std::strcmp(amd, "-") == 0 ? "" : amd;
        std::replace(text.begin(), text.end(), '_', ' ');
        const bool tws = std::strcmp(term, "TWS") == 0;
        Frame f = std::strcmp(to, "-") == 0 ? Sounding(from, scan, tws) : Call(to, from, scan, text, tws);
        f.level = level;
        Put(f, gap);
      }
      std::fclose(in);
      end_ = at_;
    } else if (s == "noise") {
      end_ = 60.0 * (o_.minutes > 0 ? o_.minutes : 30.0);
    } else {
      return false;
    }
    end_ += 5.0;  // time for the last frame's conclusion
    return true;
  }

  const std::vector<Frame> &Frames() const { return frames_; }
  double End() const { return end_; }

 private:
  const Options &o_;
  std::mt19937 rng_;
  std::vector<Frame> frames_;
  double at_ = 0.0, end_ = 0.0;
};

bool WriteSamples(FILE *out, const std::vector<int16_t> &v) {
  return std::fwrite(v.data(), sizeof(int16_t), v.size(), out) == v.size();
}

// The audio: silence, and every frame's symbols as phase-continuous tones, their
// first and last 2 ms ramped as a transmitter's are.
bool Play(const std::vector<Frame> &frames, double end, unsigned seed, FILE *out) {
  std::mt19937 rng(seed ^ 0x5eedu);
  const int64_t total = int64_t(std::llround(end * kRate));
  const int ramp = kRate / 500;
  std::vector<int16_t> buf;
  buf.reserve(1 << 16);
  int64_t t = 0;
  size_t next = 0;
  auto flush = [&]() {
    const bool ok = WriteSamples(out, buf);
    buf.clear();
    return ok;
  };
  while (t < total) {
    const int64_t begin = next < frames.size() ? int64_t(std::llround(frames[next].start * kRate)) : total;
    for (; t < std::min(begin, total); ++t) {
      buf.push_back(0);
      if (buf.size() >= (1 << 16) && !flush()) return false;
    }
    if (next >= frames.size() || t >= total) continue;
    const Frame &f = frames[next++];
    const double amp = 0.5 * std::pow(10.0, f.level / 20.0);
    double phase = std::uniform_real_distribution<double>(0.0, 2.0 * M_PI)(rng);
    const int64_t length = int64_t(f.words.size()) * kWordSymbols * kSymbolSamples;
    int64_t n = 0;
    for (uint32_t w : f.words) {
      uint8_t sym[kWordSymbols];
      aleref::WordSymbols(w, sym);
      for (int s = 0; s < kWordSymbols; ++s) {
        const double step = 2.0 * M_PI * (aleref::ToneHz(sym[s]) + f.offset) / kRate;
        for (int i = 0; i < kSymbolSamples; ++i, ++n) {
          double g = 1.0;
          if (n < ramp) g = 0.5 - 0.5 * std::cos(M_PI * double(n) / ramp);
          else if (length - n <= ramp) g = 0.5 - 0.5 * std::cos(M_PI * double(length - n) / ramp);
          buf.push_back(int16_t(std::lround(32767.0 * amp * g * std::sin(phase))));
          phase = std::fmod(phase + step, 2.0 * M_PI);
          if (buf.size() >= (1 << 16) && !flush()) return false;
        }
      }
    }
    t += length;
  }
  return flush();
}

bool WriteLog(const std::vector<Frame> &frames, const std::string &path) {
  FILE *f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  for (const Frame &x : frames) {
    std::string amd = x.amd.empty() ? "-" : x.amd;
    std::replace(amd.begin(), amd.end(), ' ', '_');
    std::fprintf(f, "%.3f %.3f %.2f %s %s %s %s %s\n", x.start, x.start + x.Seconds(), x.level, x.kind.c_str(),
                 x.to.empty() ? "-" : x.to.c_str(), x.from.c_str(), x.term.c_str(), amd.c_str());
  }
  return std::fclose(f) == 0;
}

// The coder against the standard's tables and the properties of its code.
int SelfTest() {
  int bad = 0;
  auto check = [&](bool ok, const char *what) {
    if (!ok) {
      std::fprintf(stderr, "ale_traffic: self-test: %s\n", what);
      ++bad;
    }
  };
  // The generator matrix's parity part, data bit 11 first.
  const uint32_t kRows[12] = {0xAE3, 0xF92, 0xD2B, 0xC76, 0xCD9, 0x66D, 0x337, 0xB78, 0x5BC, 0x2DE, 0xB8D, 0x5C7};
  for (int i = 0; i < 12; ++i) check(aleref::ParityRow(11 - i) == kRows[i], "a parity row differs from the table");
  check(aleref::Parity(0x000) == 0x000, "parity(000)");
  check(aleref::Parity(0xFFF) == 0xFFF, "parity(FFF)");
  check(aleref::Parity(0x800) == 0xAE3, "parity(800)");
  check(aleref::Parity(0x001) == 0x5C7, "parity(001)");
  check(aleref::Parity(0x123) == 0x10B, "parity(123)");
  check(aleref::Parity(0xABC) == 0x43C, "parity(ABC)");
  int minWeight = 24;
  for (uint32_t d = 1; d < 4096; ++d)
    minWeight = std::min(minWeight, __builtin_popcount((d << 12) | aleref::Parity(d)));
  check(minWeight == 8, "the code's minimum distance is not 8");
  // Tones in frequency order carry 000 001 011 010 110 111 101 100.
  const int kTribitOfTone[8] = {0, 1, 3, 2, 6, 7, 5, 4};
  for (int k = 0; k < 8; ++k) check(aleref::ToneHz(kTribitOfTone[k]) == 750 + 250 * k, "the tone order");
  // Word 0: codeword A all zero, B's check bits inverted (all one): every second bit
  // of the last 24 interleaved bits is 1, the stuff bit 0, three copies.
  uint8_t bits[aleref::kWordBits];
  aleref::WordBits(0, bits);
  bool zero = true;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 49; ++i) zero = zero && bits[49 * c + i] == ((i >= 24 && i < 48 && i % 2 == 1) ? 1 : 0);
  check(zero, "the bits of word 0");
  if (bad == 0) std::printf("ale_traffic: coder agrees with the tables\n");
  return bad == 0 ? 0 : 1;
}

void Usage() {
  std::fprintf(stderr,
               "usage: ale_traffic [--scenario others|to-own|near-miss|mixed|noise] [--seed N]\n"
               "                   [--minutes M] [--count N] [--level LO:HI] [--own ADDR] [--caller ADDR]\n"
               "                   [--scan-words N] [--offset-spread HZ] [--log FILE] [--out FILE]\n"
               "                   [--frames FILE]\n"
               "       ale_traffic --self-test\n");
}

bool ValidAddress(const std::string &a) {
  if (a.empty() || a.size() > 15) return false;
  for (char c : a)
    if (!aleref::BasicChar(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> const char * {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "ale_traffic: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--self-test") return SelfTest();
    if (a == "--scenario") o.scenario = value();
    else if (a == "--seed") o.seed = unsigned(std::strtoul(value(), nullptr, 10));
    else if (a == "--minutes") o.minutes = std::atof(value());
    else if (a == "--count") o.count = std::atoi(value());
    else if (a == "--level") {
      const char *v = value();
      if (std::sscanf(v, "%lf:%lf", &o.lo, &o.hi) != 2 || o.lo > o.hi) {
        std::fprintf(stderr, "ale_traffic: --level takes LO:HI\n");
        return 2;
      }
    } else if (a == "--own") o.own = value();
    else if (a == "--caller") o.caller = value();
    else if (a == "--scan-words") o.scanWords = std::max(0, std::atoi(value()));
    else if (a == "--offset-spread") o.offsetSpread = std::fabs(std::atof(value()));
    else if (a == "--log") o.log = value();
    else if (a == "--out") o.out = value();
    else if (a == "--frames") o.frames = value();
    else {
      Usage();
      return 2;
    }
  }
  if (!ValidAddress(o.own) || !ValidAddress(o.caller)) {
    std::fprintf(stderr, "ale_traffic: addresses are 1 to 15 of A-Z, 0-9, @ and ?\n");
    return 2;
  }
  Scenario sc(o);
  if (!sc.Build()) {
    Usage();
    return 2;
  }
  if (!o.log.empty() && !WriteLog(sc.Frames(), o.log)) {
    std::fprintf(stderr, "ale_traffic: cannot write %s\n", o.log.c_str());
    return 1;
  }
  FILE *out = o.out.empty() ? stdout : std::fopen(o.out.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "ale_traffic: cannot write %s\n", o.out.c_str());
    return 1;
  }
  std::fprintf(stderr, "ale_traffic: %zu frames, %.3f s\n", sc.Frames().size(), sc.End());
  const bool ok = Play(sc.Frames(), sc.End(), o.seed, out);
  if (std::fclose(out) != 0 || !ok) return 1;
  return 0;
}
