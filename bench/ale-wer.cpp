// ale-wer: fraction of ALE words decoded correctly against SNR (in 3 kHz) on four
// channels. Words are coded as on air, played from the tone table, passed through the
// channel model at 8000 Hz and received by the station's demodulator; word decoders at
// the demodulator's symbol phase read each word at its known boundary, one from the
// tribits alone (hard decisions) and one from the tone levels (soft decisions, the
// station's own). The symbol timing is the demodulator's own loop; word sync is not
// part of the figure. The input level keeps the noise of the lowest SNR unclipped.
// Beside each soft figure: "ok" the words read right whose fit lets them into a frame
// (kWordFitFrame), "wrong" the words read wrong that still pass it (counted): what the
// frame parser gets.
//   ale-wer [--words N] [--threads N] [--snr LO HI]
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../tools/channel_model.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "audio/fsk8.h"

namespace {

struct ChannelCase {
  const char *title;
  const char *fading;
  double offsetHz;
};

const ChannelCase kCases[] = {
    {"AWGN", "awgn", 0.0},
    {"AWGN -60Hz", "awgn", -60.0},
    {"CCIR good", "good", 0.0},
    {"CCIR poor", "poor141", 0.0},
};
constexpr int kMinSnr = -10, kMaxSnr = 10;  // the table asked for is -6..+10; below shows the knee

struct Receiver {
  Fsk8Demodulator demod;
  WordDecoder dec{};
  WordDecoder soft{};
  int phase = 0;
  long ticks = 0;
  long first = 0;
  const std::vector<uint32_t> *sent = nullptr;
  int skipWords = 3;  // the timing loop settles first
  long good = 0, softGood = 0, counted = 0;
  long softAccepted = 0, wrongAccepted = 0;
};

void OnSymbol(void *ctx) {
  auto *r = static_cast<Receiver *>(ctx);
  long k = r->ticks++ - r->first;  // symbol index of this tick
  if (k < 0) return;
  int tribit;
  float level;
  r->demod.GetSymbolAtPhase(r->phase, &tribit, &level);
  WordSync_Shift(&r->dec, tribit, level);
  FskToneLevels tones;
  r->demod.GetToneLevelsAtPhase(r->phase, &tones);
  WordSync_ShiftSoft(&r->soft, tribit, level, tones.level);
  if ((k + 1) % kAleBlockSymbols != 0) return;
  long w = (k + 1) / kAleBlockSymbols - 1;
  if (w < r->skipWords || w >= static_cast<long>(r->sent->size())) return;
  WordSync_Decode(&r->dec);
  WordSync_Decode(&r->soft);
  ++r->counted;
  if (static_cast<uint32_t>(r->dec.word) == (*r->sent)[w]) ++r->good;
  const bool right = static_cast<uint32_t>(r->soft.word) == (*r->sent)[w];
  if (right) ++r->softGood;
  if (r->soft.fit >= kWordFitFrame) ++(right ? r->softAccepted : r->wrongAccepted);
}

// At -10 dB the noise over 4 kHz is 1.3 times full scale; this keeps it at -12 dBFS.
constexpr double kInputGain = 0.2;

struct Figure {
  double hard = 0.0, soft = 0.0, accepted = 0.0;
  long wrong = 0;
};

Figure RunPoint(const ChannelCase &c, int snr, int words, unsigned seed) {
  std::vector<int16_t> table(kFskToneRows * kFskToneSamples);
  Fsk8_BuildToneTable(table.data());
  std::mt19937 rng(seed);
  int total = words + 3 + 1;
  std::vector<uint32_t> sent(total);
  for (auto &w : sent) w = rng() & 0xFFFFFF;

  ChannelParams p;
  p.rate = 8000;
  p.noise = true;
  p.snrDb = snr;
  p.offsetHz = c.offsetHz;
  p.seed = seed * 7 + 1;
  Channel_SetFading(&p, c.fading);
  ChannelModel ch(p);

  Receiver r;
  r.sent = &sent;
  // Where one symbol's window falls on the grid: the channel's latency plus, with two
  // paths, half the second path's delay (the loop finds the rest).
  int latency = ch.Latency() + static_cast<int>(p.fading ? p.delayMs * 8.0 / 2 : 0);
  r.phase = (latency + 62) % 64;
  r.first = (latency + 63 + 63) / 64;
  r.demod.SetSymbolPhase(r.phase);
  Fsk8Demodulator::Hooks h;
  h.onSymbol = OnSymbol;
  h.ctx = &r;
  r.demod.SetHooks(h);

  std::vector<int16_t> block;
  block.reserve(kFskBlockSamples);
  auto push = [&](double v) {
    double s = std::max(-1.0, std::min(32767.0 / 32768.0, v * kInputGain));
    block.push_back(static_cast<int16_t>(std::lround(s * 32768.0)));
    if (block.size() == kFskBlockSamples) {
      r.demod.Demodulate(block.data(), kFskBlockSamples);
      block.clear();
    }
  };
  uint8_t sym[kAleBlockSymbols];
  for (uint32_t w : sent) {
    AleWord_EncodeSymbols(w, sym);
    for (int s = 0; s < kAleBlockSymbols; ++s)
      for (int i = 0; i < kFskToneSamples; i += 6) push(ch.Process(table[sym[s] * kFskToneSamples + i] / 32768.0));
  }
  for (int i = 0; i < 64 * 60; ++i) push(ch.Process(0.0));
  Figure f;
  if (r.counted) {
    f.hard = static_cast<double>(r.good) / r.counted;
    f.soft = static_cast<double>(r.softGood) / r.counted;
    f.accepted = static_cast<double>(r.softAccepted) / r.counted;
  }
  f.wrong = r.wrongAccepted;
  return f;
}

}  // namespace

int main(int argc, char **argv) {
  int words = 1000;
  int lo = kMinSnr, hi = kMaxSnr;
  int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency() / 2));
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--words") == 0 && i + 1 < argc) words = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) threads = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--snr") == 0 && i + 2 < argc) {
      lo = std::atoi(argv[++i]);
      hi = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: ale-wer [--words N] [--threads N] [--snr LO HI]\n");
      return 2;
    }
  }
  constexpr int kCases4 = sizeof kCases / sizeof kCases[0];
  lo = std::max(kMinSnr, std::min(kMaxSnr, lo));
  hi = std::max(lo, std::min(kMaxSnr, hi));
  const int kSnrs = hi - lo + 1;
  std::vector<Figure> result(static_cast<size_t>(kCases4 * kSnrs));
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (int job; (job = next.fetch_add(1)) < kCases4 * kSnrs;) {
        int c = job / kSnrs, s = job % kSnrs;
        result[job] = RunPoint(kCases[c], lo + s, words, 1000u + unsigned((c * (kMaxSnr - kMinSnr + 1)) + (lo + s - kMinSnr)));
      }
    });
  }
  for (auto &t : pool) t.join();

  std::printf("ALE words decoded correctly at known boundaries (%d words per point), SNR in 3 kHz;\n"
              "hard: from the tribits, soft: from the tone levels\n", words);
  std::printf("%8s", "SNR dB");
  for (const auto &c : kCases) std::printf(" %32s", c.title);
  std::printf("\n%8s", "");
  for (int c = 0; c < kCases4; ++c) std::printf(" %7s %7s %7s %8s", "hard", "soft", "ok", "wrong");
  std::printf("\n");
  long wrong = 0;
  for (int s = 0; s < kSnrs; ++s) {
    int snr = lo + s;
    std::printf("%8d", snr);
    for (int c = 0; c < kCases4; ++c) {
      const Figure &f = result[c * kSnrs + s];
      std::printf(" %6.1f%% %6.1f%% %6.1f%% %8ld", 100.0 * f.hard, 100.0 * f.soft, 100.0 * f.accepted, f.wrong);
      wrong += f.wrong;
    }
    std::printf("\n");
  }
  std::printf("wrong words that pass the frame's fit, all points: %ld\n", wrong);
  std::printf("ideal hard-decision detector on AWGN: 99%% of words at -7.0 dB, 90%% at -8.0 dB;\n"
              "soft-decision target: 99%% at -8 dB\n");
  return 0;
}
