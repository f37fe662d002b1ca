// Transmitter and tables, checked against values worked out by hand from the
// waveform tables (scrambler start, preamble frame, Gray maps, code taps).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "audio/m110a/m110a_tables.h"
#include "audio/m110a/modem110a.h"

namespace {

struct Tap {
  std::vector<int> sym;  // 8-PSK value per symbol, -1 for filter flush
  static void Fn(void *ctx, int v) { static_cast<Tap *>(ctx)->sym.push_back(v); }
};

struct StatusLog {
  std::vector<int> codes;
  std::string text;
};
StatusLog *g_log = nullptr;
void LogStatus(int code, const void *arg) {
  if (!g_log) return;
  g_log->codes.push_back(code);
  if (code == M110A_STATUS_TEXT) g_log->text = static_cast<const char *>(arg);
}

// Steps a transmission to its end, taking blocks as a sound card would.
int RunTx(Modem110A &m, const std::vector<uint8_t> &msg, std::vector<float> *out = nullptr) {
  if (!m.TransmitStart(msg.data(), static_cast<int>(msg.size()))) return -1;
  int blocks = 0;
  for (int guard = 0; guard < 100000 && m.TxState() != M110A_TX_IDLE + 100; ++guard) {
    m.TxRunStep();
    while (float *b = m.TakeTxBlock()) {
      if (out) out->insert(out->end(), b, b + 4000);
      m.FreeTxBlock(b);
      ++blocks;
    }
    if (m.TxState() == M110A_TX_IDLE) break;
  }
  return blocks;
}

std::unique_ptr<Modem110A> NewTx(int mode) {
  auto m = std::make_unique<Modem110A>();
  m->SetTxBlockSize(4000);
  m->EnableTx();
  m->SetTxMode(mode);
  return m;
}

}  // namespace

TEST(M110ATables, DataScramblerSequence) {
  // First 32 values of the reconstructed sequence (reference, section 5).
  const int want[32] = {0, 2, 4, 3, 3, 6, 4, 5, 7, 6, 7, 0, 5, 5, 4, 3,
                        5, 4, 3, 7, 0, 7, 6, 2, 6, 2, 4, 6, 7, 2, 4, 7};
  const uint8_t *s = M110A_DataScrambler();
  for (int i = 0; i < 32; ++i) EXPECT_EQ(s[i], want[i]) << i;
  // last line of the table
  const int tail[16] = {0, 5, 7, 7, 2, 5, 2, 7, 7, 4, 7, 5, 5, 0, 5, 6};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s[144 + i], tail[i]) << i;
}

TEST(M110ATables, GrayMapsAreGrayAroundTheCircle) {
  EXPECT_EQ(std::vector<int>(kM110AGray8, kM110AGray8 + 8), (std::vector<int>{0, 1, 3, 2, 7, 6, 4, 5}));
  EXPECT_EQ(std::vector<int>(kM110AGray4, kM110AGray4 + 4), (std::vector<int>{0, 2, 6, 4}));
  // neighbouring phases differ in one bit
  int bitsOf8[8], bitsOf4[8];
  for (int v = 0; v < 8; ++v) bitsOf8[kM110AGray8[v]] = v;
  for (int v = 0; v < 4; ++v) bitsOf4[kM110AGray4[v]] = v;
  for (int p = 0; p < 8; ++p) EXPECT_EQ(__builtin_popcount(bitsOf8[p] ^ bitsOf8[(p + 1) % 8]), 1);
  for (int p = 0; p < 8; p += 2) EXPECT_EQ(__builtin_popcount(bitsOf4[p] ^ bitsOf4[(p + 2) % 8]), 1);
}

TEST(M110ATables, EncoderImpulseResponseIs133And171) {
  int reg = 0, out[2];
  int t1 = 0, t2 = 0;
  for (int i = 0; i < 7; ++i) {
    M110A_ConvEncode(reg, i == 0 ? 1 : 0, out);
    t1 = t1 << 1 | out[0];
    t2 = t2 << 1 | out[1];
  }
  EXPECT_EQ(t1, 0133);
  EXPECT_EQ(t2, 0171);
  M110A_ConvEncode(reg, 0, out);  // the one has left the register
  EXPECT_EQ(out[0] | out[1], 0);
}

TEST(M110ATables, TransmitFilterPhasesSumToAQuarter) {
  for (int n = 0; n < 22; ++n) EXPECT_FLOAT_EQ(kM110ATxFilter[n], kM110ATxFilter[43 - n]);
  for (int k = 0; k < 4; ++k) {
    float s = 0;
    for (int j = 0; j < 11; ++j) s += kM110ATxFilter[k + 4 * j];
    EXPECT_NEAR(s, 0.25f, 0.01f) << k;
  }
  float g = 0;
  for (float v : kM110ARxFilter) g += v;
  EXPECT_NEAR(g, 1.003f, 0.001f);
}

TEST(M110AInterleaver, DimensionsPerMode) {
  struct Row { int mode, rows, cols; } rows[] = {
      {M110A_75NS, 10, 9},    {M110A_75NL, 20, 36},   {M110A_150S, 40, 18}, {M110A_150L, 40, 144},
      {M110A_300S, 40, 18},   {M110A_300L, 40, 144},  {M110A_600S, 40, 18}, {M110A_600L, 40, 144},
      {M110A_1200S, 40, 36},  {M110A_1200L, 40, 288}, {M110A_2400S, 40, 72}, {M110A_2400L, 40, 576},
      {M110A_2400V, 40, 72},  {M110A_4800S, 40, 72}};
  for (auto &r : rows) {
    const Modem110AModeInfo *mi = Modem110A_ModeInfo(r.mode);
    EXPECT_EQ(mi->rows, r.rows) << r.mode;
    EXPECT_EQ(mi->cols, r.cols) << r.mode;
    // a block carries exactly its share of coded bits: 0.6 s or 4.8 s of them
    int coded = mi->repeat ? mi->blockDataBits * 2 * mi->repeat : mi->blockDataBits;
    EXPECT_EQ(coded, r.rows * r.cols) << r.mode;
  }
}

TEST(M110AInterleaver, IsAPermutationAndPlainWhereUninterleaved) {
  for (int mode = 0; mode < kM110ADataModes; ++mode) {
    const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
    BlockInterleaver il;
    il.Setup(mi->rows, mi->cols, mi->rowInc, mi->colDec);
    for (int i = 0; i < il.size; ++i) il.Load(static_cast<float>(i));
    ASSERT_TRUE(il.Full());
    std::vector<int> seen(il.size, 0), order;
    for (int i = 0; i < il.size; ++i) {
      int v = static_cast<int>(il.Fetch());
      ++seen[v];
      order.push_back(v);
    }
    EXPECT_TRUE(il.Empty());
    for (int i = 0; i < il.size; ++i) ASSERT_EQ(seen[i], 1) << mode << " " << i;
    bool plain = mode == M110A_2400V || mode == M110A_4800S;
    bool identity = true;
    for (int i = 0; i < il.size; ++i) identity &= order[i] == i;
    EXPECT_EQ(identity, plain) << mode;
  }
}

TEST(M110AInterleaver, FetchWalkOf2400Long) {
  // Loaded by columns with the row moving by 9; fetched with the row up by 1
  // and the column down by 17: bits 2 and 3 come from (1, 559) and (2, 542).
  BlockInterleaver il;
  il.Setup(40, 576, 9, 17);
  for (int i = 0; i < il.size; ++i) il.Load(static_cast<float>(i));
  // cell (row, col) holds the bit loaded n = col * 40 + k with row = 9k mod 40
  auto loaded = [](int row, int col) {
    for (int k = 0; k < 40; ++k)
      if ((9 * k) % 40 == row) return col * 40 + k;
    return -1;
  };
  EXPECT_EQ(static_cast<int>(il.Fetch()), loaded(0, 0));
  EXPECT_EQ(static_cast<int>(il.Fetch()), loaded(1, 559));
  EXPECT_EQ(static_cast<int>(il.Fetch()), loaded(2, 542));
  // the receiver's walks undo it
  BlockInterleaver de;
  de.Setup(40, 576, 9, 17);
  BlockInterleaver tx;
  tx.Setup(40, 576, 9, 17);
  for (int i = 0; i < tx.size; ++i) tx.Load(static_cast<float>(i));
  for (int i = 0; i < tx.size; ++i) de.LoadFetchWalk(tx.Fetch());
  for (int i = 0; i < de.size; ++i) ASSERT_EQ(static_cast<int>(de.FetchLoadWalk()), i);
}

TEST(M110AModes, KeywordsAndTexts) {
  auto m = NewTx(M110A_600S);
  m->SetTxModeByName("2400V");
  EXPECT_EQ(m->TxMode(), M110A_2400V);
  m->SetTxModeByName("600s");  // case matters
  EXPECT_EQ(m->TxMode(), M110A_2400V);
  m->SetTxModeByName("75S");  // no such keyword
  EXPECT_EQ(m->TxMode(), M110A_2400V);
  const char *kw[14] = {"75NS", "75NL", "150S", "150L", "300S", "300L", "600S",
                        "600L", "1200S", "1200L", "2400S", "2400L", "2400V", "4800S"};
  for (int i = 0; i < 14; ++i) {
    m->SetTxModeByName(kw[i]);
    EXPECT_EQ(m->TxMode(), i) << kw[i];
  }
  EXPECT_STREQ(Modem110A::ModeText(M110A_75NL), "75 BPS LONG");
  EXPECT_STREQ(Modem110A::ModeText(M110A_4800S), "4800 BPS UNCODED");
  EXPECT_STREQ(Modem110A::ModeText(M110A_2400V), "2400 BPS VOICE");
  EXPECT_STREQ(Modem110A::ModeText(14), "QUERY SHORT");
  EXPECT_STREQ(Modem110A::ModeText(20), "QUERY SHORT");  // previous text kept
  EXPECT_STREQ(Modem110A::ModeText(15), "QUERY LONG");
  m->SetTxMode(14);  // never selectable
  EXPECT_EQ(m->TxMode(), M110A_4800S);
}

TEST(M110ATransmit, PreambleFrameOf600Short) {
  // First frame (count 2) of a 600S preamble: channel symbols
  // 0 1 3 0 1 3 1 2 0 6 6 4 4 6 0, each pattern plus the preamble scrambler.
  const char *rows[15] = {
      "74305150221157435026216200505266", "70345554261553475422256604545662",
      "70705510265153035466252204105626", "74305150221157435026216200505266",
      "70345554261553475422256604545662", "70705510265153035466252204105626",
      "70345554261553475422256604545662", "74745114225557075062212600145222",
      "74305150221157435026216200505266", "74741550225513435062656200141666",
      "74741550225513435062656200141666", "74301514221113075026652600501622",
      "74301514221113075026652600501622", "74741550225513435062656200141666",
      "74305150221157435026216200505266"};
  auto m = NewTx(M110A_600S);
  Tap tap;
  m->SetTxSymbolTap(Tap::Fn, &tap);
  RunTx(*m, {0x55});
  ASSERT_GE(tap.sym.size(), 11u + 480u);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(tap.sym[i], -1);  // filter flush
  for (int r = 0; r < 15; ++r)
    for (int k = 0; k < 32; ++k) ASSERT_EQ(tap.sym[11 + 32 * r + k], rows[r][k] - '0') << r << "," << k;
  // the next frames differ only in their count symbols: 4 4 5, then 4 4 4
  const int *s = &tap.sym[11];
  for (int k = 0; k < 32; ++k) {
    EXPECT_EQ(s[480 + 13 * 32 + k], (kM110AChannelPattern[5][k % 8] + kM110APreambleScramble[k]) % 8);
    EXPECT_EQ(s[960 + 13 * 32 + k], (kM110AChannelPattern[4][k % 8] + kM110APreambleScramble[k]) % 8);
  }
}

// At 600S the probes of frames 35 and 36 of every 36 carry D1 then D2 (both
// designator 6: 0 0 4 4 4 4 0 0 twice, then four zeros); all other probes are
// zeros. Probes are scrambled like data.
TEST(M110ATransmit, D1AndD2InTheLastProbesOfEachBlock) {
  auto m = NewTx(M110A_600S);
  Tap tap;
  m->SetTxSymbolTap(Tap::Fn, &tap);
  RunTx(*m, std::vector<uint8_t>(200, 0xA7));
  const uint8_t *scr = M110A_DataScrambler();
  const int dataStart = 11 + 3 * 480;
  const int d6[8] = {0, 0, 4, 4, 4, 4, 0, 0};
  int frames = 0;
  for (int f = 0; f < 72; ++f) {  // two interleaver blocks
    for (int k = 0; k < 20; ++k) {
      int n = f * 40 + 20 + k;
      int want = 0;
      if ((f % 36 == 34 || f % 36 == 35) && k < 16) want = d6[k % 8];
      ASSERT_EQ((tap.sym[dataStart + n] - scr[n % 160] + 8) % 8, want) << f << "," << k;
    }
    // data symbols of 600 bps are 0 or 4 before scrambling
    for (int k = 0; k < 20; ++k) {
      int n = f * 40 + k;
      int d = (tap.sym[dataStart + n] - scr[n % 160] + 8) % 8;
      ASSERT_TRUE(d == 0 || d == 4);
    }
    ++frames;
  }
  EXPECT_EQ(frames, 72);
}

TEST(M110ATransmit, D1AndD2In16SymbolProbesAt2400Long) {
  auto m = NewTx(M110A_2400L);
  Tap tap;
  m->SetTxSymbolTap(Tap::Fn, &tap);
  RunTx(*m, std::vector<uint8_t>(100, 0x3C));
  const uint8_t *scr = M110A_DataScrambler();
  const int dataStart = 11 + 24 * 480;
  const int d4[8] = {0, 0, 0, 0, 4, 4, 4, 4};
  for (int f = 0; f < 240; ++f)
    for (int k = 0; k < 16; ++k) {
      int n = f * 48 + 32 + k;
      int want = (f == 238 || f == 239) ? d4[k % 8] : 0;
      ASSERT_EQ((tap.sym[dataStart + n] - scr[n % 160] + 8) % 8, want) << f << "," << k;
    }
}

// 75 bps: each channel symbol is one of four Walsh patterns, scrambled; the
// last of each block's 45 comes from the exceptional set.
TEST(M110ATransmit, SeventyFiveBpsChannelSymbols) {
  auto m = NewTx(M110A_75NS);
  Tap tap;
  m->SetTxSymbolTap(Tap::Fn, &tap);
  RunTx(*m, std::vector<uint8_t>(12, 0x00));  // the first block's bits all zero: pattern 0
  const uint8_t *scr = M110A_DataScrambler();
  const int dataStart = 11 + 3 * 480;
  for (int c = 0; c < 45; ++c) {
    int set = c == 44 ? 4 : 0;
    for (int k = 0; k < 32; ++k) {
      int n = c * 32 + k;
      ASSERT_EQ((tap.sym[dataStart + n] - scr[n % 160] + 8) % 8, kM110AChannelPattern[set][k % 8])
          << c << "," << k;
    }
  }
}

// A 1-byte message at 600S: 8 data bits, 32 of the end-of-message pattern and 144
// flush zeros fill the first 184 bits of one 360-bit block, zeros the rest; 3 preamble
// steps and 3 data steps (the block), with 11 flush symbols at each end.
TEST(M110ATransmit, BitAccountingOneByteAt600Short) {
  auto m = NewTx(M110A_600S);
  Tap tap;
  m->SetTxSymbolTap(Tap::Fn, &tap);
  std::vector<float> out;
  int blocks = RunTx(*m, {0x41}, &out);
  EXPECT_EQ(tap.sym.size(), 11u + 6u * 480u + 11u);
  // 11608 samples, handed out as 3 blocks, the last one padded with silence
  EXPECT_EQ(blocks, 3);
  for (size_t i = 11608; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f);
}

// Air steps = preamble frames + the steps of the whole blocks that hold the data and
// the 176 bits of the end of message and its flush.
TEST(M110ATransmit, BitAccountingEveryMode) {
  for (int mode = 0; mode < kM110ADataModes; ++mode) {
    const Modem110AModeInfo *mi = Modem110A_ModeInfo(mode);
    auto m = NewTx(mode);
    Tap tap;
    m->SetTxSymbolTap(Tap::Fn, &tap);
    RunTx(*m, std::vector<uint8_t>(10, 0x11));
    const int blocks = (80 + 176 + mi->blockDataBits - 1) / mi->blockDataBits;
    int steps = mi->preambleFrames + blocks * mi->blockDataBits / mi->stepBits;
    EXPECT_EQ(tap.sym.size(), static_cast<size_t>(22 + 480 * steps)) << mode;
    EXPECT_EQ(mi->stepBits * 5, mi->rate) << mode;
    EXPECT_EQ(mi->blockDataBits, mi->stepBits * (mi->preambleFrames == 24 ? 24 : 3)) << mode;
  }
}

// Power of x at f Hz (a whole number): averaged periodogram of Hann-windowed
// 960-sample segments (10 Hz resolution at 9600 Hz), half overlapped; each
// frequency is computed once.
class Spectrum {
 public:
  Spectrum(const std::vector<float> &x, size_t from) : x_(x), from_(from) {}
  double At(int f) {
    auto it = memo_.find(f);
    if (it != memo_.end()) return it->second;
    const int N = 960;
    std::vector<std::complex<double>> w(N);
    for (int n = 0; n < N; ++n)
      w[n] = (0.5 - 0.5 * std::cos(2 * M_PI * n / N)) * std::polar(1.0, -2 * M_PI * f * n / 9600.0);
    double sum = 0;
    for (size_t s = from_; s + N <= x_.size(); s += N / 2) {
      std::complex<double> acc = 0;
      for (int n = 0; n < N; ++n) acc += double(x_[s + n]) * w[n];
      sum += std::norm(acc);
    }
    return memo_[f] = sum;
  }
  // Mean power over f - 50 ... f + 50 Hz: the known probe symbols make lines
  // a few Hz apart, which a single 10 Hz bin shows as ripple of 2 to 3 dB.
  double Band(int f) {
    double sum = 0;
    for (int d = -50; d <= 50; d += 10) sum += At(f + d);
    return sum / 11;
  }

 private:
  const std::vector<float> &x_;
  size_t from_;
  std::map<int, double> memo_;
};

// The shaping filter's own response, computed by hand from its 44
// coefficients: flat within 0.03 dB to 1400 Hz, 3 dB down at 1710 Hz and 30 dB
// down at 2081 Hz. That is wider than the 1200 Hz a 2400-baud Nyquist pulse
// needs, so the 8-PSK spectrum on the 1800 Hz carrier is 3 dB down only at
// 3510 Hz and 30 dB down at 3881 Hz, and below the carrier it runs into 0 Hz,
// where it folds over (2.2 dB down at 100 Hz): about 87.5 % of the power lies
// within 300 to 3300 Hz, and a radio's SSB filter trims both skirts. Measured
// in 100 Hz bands, the same response puts the points at 3515 and 3900 Hz (the
// band average lifts the steep -30 dB skirt by 19 Hz).
//
// At 75 bps the data symbols are not white: the four patterns of the normal set
// repeat every four symbols and the scrambling sequence every 160. There the
// edges are where the filter's response times the sent symbols' own spectrum
// puts them, both computed here: the response from the 44 coefficients, the
// symbols' spectrum from the symbols on the tap, in the same 100 Hz bands.
TEST(M110ATransmit, SpectrumAroundTheCarrier) {
  const struct {
    int mode;
    size_t bytes;  // about 6 s of data
  } kModes[] = {{M110A_75NS, 56}, {M110A_600S, 450}, {M110A_2400S, 1800}};
  for (const auto &c : kModes) {
    SCOPED_TRACE(c.mode);
    auto m = NewTx(c.mode);
    Tap tap;
    m->SetTxSymbolTap(Tap::Fn, &tap);
    // Random bytes, so the coded bits are random.
    std::mt19937 rng(7);
    std::vector<uint8_t> msg(c.bytes);
    for (auto &b : msg) b = static_cast<uint8_t>(rng());
    std::vector<float> x;
    RunTx(*m, msg, &x);
    ASSERT_GT(x.size(), 6u * 9600u);
    Spectrum s(x, 9600);  // past the preamble
    double ref = 0;
    for (int f = 800; f <= 2800; f += 20) ref += s.At(f);
    ref /= 101;
    auto dB = [&](int f) { return 10 * std::log10(s.Band(f) / ref); };
    // The first frequency above the flat part of the band below a level.
    auto below = [](const std::function<double(int)> &level, double at) {
      int f = 3300;
      while (f < 4500 && level(f) > at) f += 5;
      return f;
    };
    int want3 = 3515, want30 = 3900;
    if (c.mode == M110A_75NS) {
      // The symbols from the same second on, at 2400 Hz: Hann-windowed periodogram of
      // 240-symbol segments (10 Hz), times the pulse's power response.
      std::vector<std::complex<double>> sym;
      for (size_t i = 2400; i < tap.sym.size(); ++i)
        sym.push_back(tap.sym[i] < 0 ? 0.0 : std::polar(1.0, M_PI / 4 * tap.sym[i]));
      std::map<int, double> memo;
      auto expected = [&](int f) {
        auto it = memo.find(f);
        if (it != memo.end()) return it->second;
        const double g = f - 1800.0;
        std::complex<double> p = 0;
        for (int k = 0; k < 44; ++k) p += double(kM110ATxFilter[k]) * std::polar(1.0, -2 * M_PI * g * k / 9600.0);
        const int N = 240;
        double sum = 0;
        for (size_t a = 0; a + N <= sym.size(); a += N / 2) {
          std::complex<double> acc = 0;
          for (int n = 0; n < N; ++n)
            acc += sym[a + n] * (0.5 - 0.5 * std::cos(2 * M_PI * n / N)) *
                   std::polar(1.0, -2 * M_PI * g * n / 2400.0);
          sum += std::norm(acc);
        }
        return memo[f] = std::norm(p) * sum;
      };
      double eref = 0;
      for (int f = 800; f <= 2800; f += 20) eref += expected(f);
      eref /= 101;
      auto edB = [&](int f) {
        double sum = 0;
        for (int d = -50; d <= 50; d += 10) sum += expected(f + d);
        return 10 * std::log10(sum / 11 / eref);
      };
      want3 = below(edB, -3);
      want30 = below(edB, -30);
    }
    EXPECT_NEAR(below(dB, -3), want3, 25);
    EXPECT_NEAR(below(dB, -30), want30, 25);
    // Below the carrier there is no -3 dB point: 100 Hz is 2.1 dB down.
    EXPECT_GT(dB(100), -3.0);
  }
}

TEST(M110ATransmit, StatusOrderAndModeChangeDuringTransmission) {
  StatusLog log;
  g_log = &log;
  auto m = NewTx(M110A_600S);
  m->SetStatusCallback(LogStatus);
  log.codes.clear();
  std::vector<uint8_t> msg(5, 1);
  ASSERT_TRUE(m->TransmitStart(msg.data(), 5));
  m->TxRunStep();
  m->SetTxMode(M110A_2400S);  // ignored while busy, without a status
  EXPECT_EQ(m->TxMode(), M110A_600S);
  while (m->TxState() != M110A_TX_IDLE) {
    m->TxRunStep();
    while (float *b = m->TakeTxBlock()) m->FreeTxBlock(b);
  }
  EXPECT_EQ(log.codes, (std::vector<int>{M110A_STATUS_TX_START, M110A_STATUS_TX_END}));
  m->SetTxMode(M110A_2400S);
  EXPECT_EQ(m->TxMode(), M110A_2400S);
  EXPECT_EQ(log.codes.back(), M110A_STATUS_TX_END);
  g_log = nullptr;
}

TEST(M110ATransmit, DisabledOrEmptyTransmitsNothing) {
  Modem110A m;
  m.SetTxBlockSize(4000);
  m.SetTxMode(M110A_600S);
  std::vector<uint8_t> msg(3, 7);
  m.Transmit(msg.data(), 3);  // returns at once: TX not enabled
  EXPECT_EQ(m.TxState(), M110A_TX_IDLE);
  EXPECT_EQ(m.TakeTxBlock(), nullptr);
  m.EnableTx();
  EXPECT_FALSE(m.TransmitStart(msg.data(), 0));
  // blocks queued before the enable stay hidden until it
  Modem110A n;
  n.SetTxBlockSize(4000);
  n.EnableTx();
  ASSERT_TRUE(n.TransmitStart(msg.data(), 3));
  for (int i = 0; i < 4; ++i) n.TxRunStep();
  EXPECT_GT(n.TxBlocksQueued(), 0);
}

TEST(M110ATransmit, TooLongMessageIsRefusedWhole) {
  StatusLog log;
  g_log = &log;
  auto m = NewTx(M110A_2400L);
  m->SetStatusCallback(LogStatus);
  log.codes.clear();
  std::vector<uint8_t> big(48539, 0x5A);
  EXPECT_FALSE(m->TransmitStart(big.data(), 48539));  // 400008 bits
  EXPECT_EQ(log.codes, std::vector<int>{M110A_STATUS_TEXT});
  EXPECT_EQ(log.text, "ERROR! In pointer 400008\n");
  EXPECT_EQ(m->TxState(), M110A_TX_IDLE);
  m->TxRunStep();
  EXPECT_EQ(m->TxBlocksQueued(), 0);
  EXPECT_TRUE(m->TransmitStart(big.data(), 48538));  // exactly 400000 bits
  g_log = nullptr;
}

// With no sound card taking blocks the drain gives up after the queued air
// time plus 2 s (counted in 50 ms paced steps), clears the queue and ends.
TEST(M110ATransmit, DrainTimesOutWithoutOutput) {
  StatusLog log;
  g_log = &log;
  auto m = NewTx(M110A_600S);
  m->SetStatusCallback(LogStatus);
  log.codes.clear();
  std::vector<uint8_t> msg(1, 0x41);
  ASSERT_TRUE(m->TransmitStart(msg.data(), 1));
  int steps = 0;
  while (m->TxState() != M110A_TX_DRAIN) {
    m->TxRunStep();
    ++steps;
  }
  EXPECT_EQ(steps, 6);  // 5 steps make 6 frames of air; the 6th finds both empty
  EXPECT_EQ(m->TxBlocksQueued(), 3);
  // 3 blocks x 416.7 ms + 2 s = 3250 ms = 65 steps of 50 ms
  int drain = 0;
  while (m->TxState() != M110A_TX_IDLE && drain < 1000) {
    m->TxRunStep();
    ++drain;
  }
  EXPECT_EQ(drain, 66);
  EXPECT_EQ(m->TxBlocksQueued(), 0);
  EXPECT_EQ(log.codes.back(), M110A_STATUS_TX_END);
  g_log = nullptr;
}
