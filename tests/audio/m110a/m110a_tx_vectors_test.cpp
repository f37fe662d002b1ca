// The transmitter's symbols for fixed messages in every mode, against a
// transmitter written here from the waveform tables alone: the 160 scrambling
// values, the interleavers by their closed forms (bit n loaded at column n / R,
// row inc * (n mod R) mod R; bit m fetched from row m mod R, column
// (m / R - dec * (m mod R)) mod C), the Gray maps, the code by its generator
// delays, the probes, the end of message and the fill to the block's end. It
// shares nothing with the modem's code, so a fault made alike at both ends of
// the modem (which a loopback passes) shows here.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "audio/m110a/block_interleaver.h"
#include "audio/m110a/m110a_tables.h"
#include "audio/m110a/modem110a.h"

namespace {

// The data scrambling sequence, 16 values a line.
const int kScrambler[160] = {
    0, 2, 4, 3, 3, 6, 4, 5, 7, 6, 7, 0, 5, 5, 4, 3,  //
    5, 4, 3, 7, 0, 7, 6, 2, 6, 2, 4, 6, 7, 2, 4, 7,  //
    5, 5, 7, 0, 7, 3, 3, 3, 7, 3, 3, 1, 4, 2, 3, 7,  //
    0, 2, 7, 7, 3, 5, 1, 0, 1, 4, 0, 5, 0, 0, 0, 0,  //
    7, 5, 1, 4, 5, 4, 2, 0, 6, 1, 4, 7, 5, 0, 1, 0,  //
    3, 0, 3, 1, 3, 5, 1, 2, 5, 0, 1, 7, 1, 4, 6, 0,  //
    2, 3, 3, 4, 2, 5, 2, 5, 4, 5, 7, 3, 1, 0, 1, 6,  //
    4, 1, 1, 2, 1, 4, 1, 5, 4, 2, 7, 4, 5, 1, 6, 4,  //
    6, 3, 6, 4, 5, 0, 3, 6, 4, 0, 1, 6, 3, 3, 5, 7,  //
    0, 5, 7, 7, 2, 5, 2, 7, 7, 4, 7, 5, 5, 0, 5, 6};

// The eight 8-symbol channel patterns.
const int kPattern[8][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0}, {0, 4, 0, 4, 0, 4, 0, 4}, {0, 0, 4, 4, 0, 0, 4, 4},
    {0, 4, 4, 0, 0, 4, 4, 0}, {0, 0, 0, 0, 4, 4, 4, 4}, {0, 4, 0, 4, 4, 0, 4, 0},
    {0, 0, 4, 4, 4, 4, 0, 0}, {0, 4, 4, 0, 4, 0, 0, 4}};
const int kSyncScramble[32] = {7, 4, 3, 0, 5, 1, 5, 0, 2, 2, 1, 1, 5, 7, 4, 3,
                               5, 0, 2, 6, 2, 1, 6, 2, 0, 0, 5, 0, 5, 2, 6, 6};
// Gray maps: bits (first fetched most significant) -> symbol.
const int kGray8[8] = {0, 1, 3, 2, 7, 6, 4, 5};
const int kGray4[4] = {0, 2, 6, 4};
const int kGray2[2] = {0, 4};
// 75 bps: dibit -> pattern of the set.
const int kDibit75[4] = {0, 1, 3, 2};

struct ModeRow {
  int mode;
  int frames;          // preamble frames
  int d1, d2;
  int R, C, inc, dec;  // dec 0 with inc 1: the plain order
  int repeat;          // coded pairs per data bit, 0 uncoded
  int bits;            // bits per symbol (75 bps: 2 per channel symbol)
  int nData, nProbe;   // per frame (75 bps: none)
};
const ModeRow kRows[14] = {
    {M110A_75NS, 3, 7, 5, 10, 9, 7, 7, 1, 2, 0, 0},
    {M110A_75NL, 24, 5, 5, 20, 36, 7, 7, 1, 2, 0, 0},
    {M110A_150S, 3, 7, 4, 40, 18, 9, 17, 4, 1, 20, 20},
    {M110A_150L, 24, 5, 4, 40, 144, 9, 17, 4, 1, 20, 20},
    {M110A_300S, 3, 6, 7, 40, 18, 9, 17, 2, 1, 20, 20},
    {M110A_300L, 24, 4, 7, 40, 144, 9, 17, 2, 1, 20, 20},
    {M110A_600S, 3, 6, 6, 40, 18, 9, 17, 1, 1, 20, 20},
    {M110A_600L, 24, 4, 6, 40, 144, 9, 17, 1, 1, 20, 20},
    {M110A_1200S, 3, 6, 5, 40, 36, 9, 17, 1, 2, 20, 20},
    {M110A_1200L, 24, 4, 5, 40, 288, 9, 17, 1, 2, 20, 20},
    {M110A_2400S, 3, 6, 4, 40, 72, 9, 17, 1, 3, 32, 16},
    {M110A_2400L, 24, 4, 4, 40, 576, 9, 17, 1, 3, 32, 16},
    {M110A_2400V, 3, 7, 7, 40, 72, 1, 0, 1, 3, 32, 16},
    {M110A_4800S, 3, 7, 6, 40, 72, 1, 0, 0, 3, 32, 16},
};

int Mod(int a, int m) { return ((a % m) + m) % m; }

// Cell (row, col) of the bit loaded n-th, and of the bit fetched m-th.
void LoadCell(const ModeRow &r, int n, int &row, int &col) {
  col = n / r.R;
  row = Mod(r.inc * (n % r.R), r.R);
}
void FetchCell(const ModeRow &r, int m, int &row, int &col) {
  row = m % r.R;
  col = Mod(m / r.R - r.dec * (m % r.R), r.C);
}

// The data bits after the message: the pattern 4B65A5B2 most significant bit
// first, 144 zeros, then zeros to the end of the interleaver block.
std::vector<int> DataBits(const ModeRow &r, const std::vector<uint8_t> &msg) {
  std::vector<int> bits;
  for (uint8_t b : msg)
    for (int i = 7; i >= 0; --i) bits.push_back((b >> i) & 1);
  const uint8_t eom[4] = {0x4B, 0x65, 0xA5, 0xB2};
  for (uint8_t b : eom)
    for (int i = 7; i >= 0; --i) bits.push_back((b >> i) & 1);
  bits.insert(bits.end(), 144, 0);
  const int blockBits = r.repeat ? r.R * r.C / (2 * r.repeat) : r.R * r.C;
  while (bits.size() % blockBits) bits.push_back(0);
  return bits;
}

// Rate 1/2, constraint length 7: T1 over the delays 0, 2, 3, 5, 6 (133 octal),
// T2 over 0, 1, 2, 3, 6 (171 octal); each pair sent `repeat` times, T1 first.
std::vector<int> Coded(const ModeRow &r, const std::vector<int> &bits) {
  if (!r.repeat) return bits;
  std::vector<int> out;
  std::vector<int> u(7, 0);  // u[d]: the input d bits ago
  for (int b : bits) {
    for (int d = 6; d > 0; --d) u[d] = u[d - 1];
    u[0] = b;
    const int t1 = u[0] ^ u[2] ^ u[3] ^ u[5] ^ u[6];
    const int t2 = u[0] ^ u[1] ^ u[2] ^ u[3] ^ u[6];
    for (int k = 0; k < r.repeat; ++k) {
      out.push_back(t1);
      out.push_back(t2);
    }
  }
  return out;
}

// The whole transmission's symbols (8-PSK values), preamble first.
std::vector<int> Expected(const ModeRow &r, const std::vector<uint8_t> &msg) {
  std::vector<int> out;
  for (int f = 0; f < r.frames; ++f) {
    const int count = r.frames - 1 - f;
    const int cs[15] = {0, 1, 3, 0, 1, 3, 1, 2, 0, r.d1, r.d2,
                        4 + count / 16 % 4, 4 + count / 4 % 4, 4 + count % 4, 0};
    for (int c : cs)
      for (int k = 0; k < 32; ++k) out.push_back((kPattern[c][k % 8] + kSyncScramble[k]) % 8);
  }
  const std::vector<int> coded = Coded(r, DataBits(r, msg));
  const int size = r.R * r.C;
  long scr = 0;
  auto send = [&](int sym) { out.push_back((sym + kScrambler[scr++ % 160]) % 8); };
  for (size_t at = 0; at < coded.size(); at += size) {
    std::vector<std::vector<int>> cell(r.R, std::vector<int>(r.C, -1));
    for (int n = 0; n < size; ++n) {
      int row, col;
      LoadCell(r, n, row, col);
      cell[row][col] = coded[at + n];
    }
    std::vector<int> fetched(size);
    for (int m = 0; m < size; ++m) {
      int row, col;
      FetchCell(r, m, row, col);
      fetched[m] = cell[row][col];
    }
    if (r.nData == 0) {  // 75 bps: 32-symbol channel symbols, the block's last one exceptional
      const int n = size / 2;
      for (int c = 0; c < n; ++c) {
        const int p = kDibit75[2 * fetched[2 * c] + fetched[2 * c + 1]] + (c == n - 1 ? 4 : 0);
        for (int k = 0; k < 32; ++k) send(kPattern[p][k % 8]);
      }
      continue;
    }
    const int symbols = size / r.bits, frames = symbols / r.nData;
    int next = 0;
    for (int f = 0; f < frames; ++f) {
      for (int k = 0; k < r.nData; ++k, next += r.bits) {
        if (r.bits == 1) send(kGray2[fetched[next]]);
        if (r.bits == 2) send(kGray4[2 * fetched[next] + fetched[next + 1]]);
        if (r.bits == 3)
          send(kGray8[4 * fetched[next] + 2 * fetched[next + 1] + fetched[next + 2]]);
      }
      // Probes are zeros but for the block's last two: D1, then D2 (the pattern
      // twice, then zeros).
      const int d = f == frames - 2 ? r.d1 : f == frames - 1 ? r.d2 : -1;
      for (int k = 0; k < r.nProbe; ++k) send(d >= 0 && k < 16 ? kPattern[d][k % 8] : 0);
    }
  }
  return out;
}

struct Tap {
  std::vector<int> sym;
  static void Fn(void *ctx, int v) { static_cast<Tap *>(ctx)->sym.push_back(v); }
};

// The modem's symbols on the air, without the shaping filter's flush at each end.
std::vector<int> Sent(int mode, const std::vector<uint8_t> &msg) {
  auto m = std::make_unique<Modem110A>();
  m->SetTxBlockSize(4000);
  m->EnableTx();
  m->SetTxMode(mode);
  Tap tap;
  m->SetTxSymbolTap(Tap::Fn, &tap);
  EXPECT_TRUE(m->TransmitStart(msg.data(), static_cast<int>(msg.size())));
  for (int guard = 0; guard < 100000; ++guard) {
    m->TxRunStep();
    while (float *b = m->TakeTxBlock()) m->FreeTxBlock(b);
    if (m->TxState() == M110A_TX_IDLE) break;
  }
  std::vector<int> out;
  for (int v : tap.sym)
    if (v >= 0) out.push_back(v);
  // Only the flush symbols are left out: 11 at each end.
  EXPECT_EQ(tap.sym.size(), out.size() + 22);
  return out;
}

std::vector<uint8_t> Message(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto &b : v) b = static_cast<uint8_t>(rng());
  return v;
}

}  // namespace

TEST(M110ATxVectors, DataScramblerAll160Values) {
  const uint8_t *s = M110A_DataScrambler();
  for (int i = 0; i < 160; ++i) EXPECT_EQ(s[i], kScrambler[i]) << i;
}

TEST(M110ATxVectors, GrayMaps) {
  for (int v = 0; v < 8; ++v) EXPECT_EQ(kM110AGray8[v], kGray8[v]) << v;
  for (int v = 0; v < 4; ++v) EXPECT_EQ(kM110AGray4[v], kGray4[v]) << v;
  for (int v = 0; v < 4; ++v) EXPECT_EQ(kM110A75Dibit[v], kDibit75[v]) << v;
}

// Each mode's interleaver on a known block (the values 0 .. size - 1 loaded in
// order) gives them back in the closed form's fetch order.
TEST(M110ATxVectors, EachModesInterleaverOnAKnownBlock) {
  for (const ModeRow &r : kRows) {
    SCOPED_TRACE(r.mode);
    const Modem110AModeInfo *mi = Modem110A_ModeInfo(r.mode);
    BlockInterleaver il;
    il.Setup(mi->rows, mi->cols, mi->rowInc, mi->colDec);
    ASSERT_EQ(il.size, r.R * r.C);
    std::vector<int> at(r.R * r.C);
    for (int n = 0; n < il.size; ++n) {
      int row, col;
      LoadCell(r, n, row, col);
      at[row * r.C + col] = n;
      il.Load(static_cast<float>(n));
    }
    for (int m = 0; m < il.size; ++m) {
      int row, col;
      FetchCell(r, m, row, col);
      ASSERT_EQ(static_cast<int>(il.Fetch()), at[row * r.C + col]) << m;
    }
  }
}

// Every symbol of a transmission in every mode, preamble to the last probe: a
// message that fills more than one interleaver block, so that the end of
// message falls in a later block than the first.
TEST(M110ATxVectors, EveryModesSymbolsForAFixedMessage) {
  for (const ModeRow &r : kRows) {
    SCOPED_TRACE(r.mode);
    const Modem110AModeInfo *mi = Modem110A_ModeInfo(r.mode);
    const auto msg = Message(mi->blockDataBits / 8 + 7, 40 + r.mode);
    const std::vector<int> want = Expected(r, msg);
    const std::vector<int> got = Sent(r.mode, msg);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "symbol " << i;
  }
}

// A transmission ends on an interleaver block boundary: counted on the air, the
// data phase is a whole number of blocks of 1440 symbols (0.6 s) or 11520
// (4.8 s), as many as the message, the 32 bits of the end of message and the 144
// flush bits take, for every message length.
TEST(M110ATxVectors, EveryModeEndsOnABlockBoundary) {
  for (const ModeRow &r : kRows) {
    SCOPED_TRACE(r.mode);
    const int blockSymbols = r.frames == 24 ? 11520 : 1440;
    const int blockBits = r.repeat ? r.R * r.C / (2 * r.repeat) : r.R * r.C;
    for (int n : {1, blockBits / 8 - 22, blockBits / 8 - 21, blockBits / 8 + 3}) {
      if (n < 1) continue;
      SCOPED_TRACE(n);
      const std::vector<int> got = Sent(r.mode, Message(n, 7));
      const long data = static_cast<long>(got.size()) - 480L * r.frames;
      const long blocks = (8L * n + 176 + blockBits - 1) / blockBits;
      EXPECT_EQ(data % blockSymbols, 0);
      EXPECT_EQ(data, blocks * blockSymbols);
    }
  }
}
