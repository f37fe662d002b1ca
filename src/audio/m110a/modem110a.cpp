// Modem object: mode table, entry points, callbacks and block hand-over.
#include "audio/m110a/modem110a.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/m110a/m110a_tables.h"

namespace {

//  keyword  text  rate step block frames d1 d2 rows cols inc dec rep bps data probe fpb
const Modem110AModeInfo kModes[16] = {
    {"75NS", "75 BPS SHORT", 75, 15, 45, 3, 7, 5, 10, 9, 7, 7, 1, 2, 32, 0, 45},
    {"75NL", "75 BPS LONG", 75, 15, 360, 24, 5, 5, 20, 36, 7, 7, 1, 2, 32, 0, 360},
    {"150S", "150 BPS SHORT", 150, 30, 90, 3, 7, 4, 40, 18, 9, 17, 4, 1, 20, 20, 36},
    {"150L", "150 BPS LONG", 150, 30, 720, 24, 5, 4, 40, 144, 9, 17, 4, 1, 20, 20, 288},
    {"300S", "300 BPS SHORT", 300, 60, 180, 3, 6, 7, 40, 18, 9, 17, 2, 1, 20, 20, 36},
    {"300L", "300 BPS LONG", 300, 60, 1440, 24, 4, 7, 40, 144, 9, 17, 2, 1, 20, 20, 288},
    {"600S", "600 BPS SHORT", 600, 120, 360, 3, 6, 6, 40, 18, 9, 17, 1, 1, 20, 20, 36},
    {"600L", "600 BPS LONG", 600, 120, 2880, 24, 4, 6, 40, 144, 9, 17, 1, 1, 20, 20, 288},
    {"1200S", "1200 BPS SHORT", 1200, 240, 720, 3, 6, 5, 40, 36, 9, 17, 1, 2, 20, 20, 36},
    {"1200L", "1200 BPS LONG", 1200, 240, 5760, 24, 4, 5, 40, 288, 9, 17, 1, 2, 20, 20, 288},
    {"2400S", "2400 BPS SHORT", 2400, 480, 1440, 3, 6, 4, 40, 72, 9, 17, 1, 3, 32, 16, 30},
    {"2400L", "2400 BPS LONG", 2400, 480, 11520, 24, 4, 4, 40, 576, 9, 17, 1, 3, 32, 16, 240},
    {"2400V", "2400 BPS VOICE", 2400, 480, 1440, 3, 7, 7, 40, 72, 1, 0, 1, 3, 32, 16, 30},
    {"4800S", "4800 BPS UNCODED", 4800, 960, 2880, 3, 7, 6, 40, 72, 1, 0, 0, 3, 32, 16, 30},
    {nullptr, "QUERY SHORT", 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0},
    {nullptr, "QUERY LONG", 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0},
};

}  // namespace

const Modem110AModeInfo *Modem110A_ModeInfo(int mode) {
  if (mode < 0 || mode > 15) return nullptr;
  return &kModes[mode];
}

// Constructed during static initialisation, which works for the scrambler because its table is
// built on the first call rather than by a global of its own.
Modem110A g_modem110A;

// Sizes the buffers, precomputes the phasors and preamble references, then sets both directions to
// mode 0, so txInfo_ and rxInfo_ point at a table row from the start.
Modem110A::Modem110A() {
  bitQueue_.assign(400000, 0);
  inBlock_.assign(1920, 0.0f);
  chan_.assign(kRxRing, cf(0, 0));
  filt_.assign(2880, cf(0, 0));
  for (int b = 0; b < 3; ++b) {
    metricPrev_[b].assign(960, 0.0f);
    metricCur_[b].assign(960, 0.0f);
    binBuf_[b].assign(2880, cf(0, 0));
  }
  const uint8_t *scr = M110A_DataScrambler();
  for (int i = 0; i < 160; ++i)
    scrPhasor_[i] = std::polar(1.0f, static_cast<float>(M_PI / 4) * scr[i]);

  // Receive references of the preamble: the fixed part and each channel
  // symbol's pattern (for the mode and count fields).
  auto chan = [](int cs, int k) {
    // k % 8 repeats the 8-symbol pattern four times under the 32-symbol scramble, and & 7 wraps
    // the phase: for cs 1, k 1 the sum 4 + 4 becomes 0.
    int v = (kM110AChannelPattern[cs][k % 8] + kM110APreambleScramble[k]) & 7;
    return std::polar(1.0f, static_cast<float>(M_PI / 4) * v);
  };
  preFixed_.resize(288);
  for (int i = 0; i < 9; ++i)
    for (int k = 0; k < 32; ++k) preFixed_[32 * i + k] = chan(kM110APreambleFixed[i], k);
  preSym_.resize(8 * 32);
  for (int v = 0; v < 8; ++v)
    for (int k = 0; k < 32; ++k) preSym_[v * 32 + k] = chan(v, k);
  EncoderReset();
  for (auto &d : delay_) d = cf(0, 0);
  txInfo_ = &kModes[0];
  rxInfo_ = &kModes[0];
  BuildPreamble(0);
  SetupTxInterleaver(0);
  SetupRxMode(0);
}

// Frees the blocks still queued and the one being filled; a block already taken belongs to its
// taker.
Modem110A::~Modem110A() {
  std::lock_guard<std::mutex> g(blockLock_);
  for (float *b : blockQueue_) delete[] b;
  blockQueue_.clear();
  delete[] curBlock_;
}

void Modem110A::Status(int code, const void *arg) {
  // The pointer is loaded once, so a callback cleared from another thread between the test and the
  // call cannot turn it into a null call.
  Modem110AStatusCallback cb = statusCb_.load();
  if (cb) cb(code, arg);
}

void Modem110A::EnableTx() { txEnabled_ = 1; }
void Modem110A::EnableRx() { rxEnabled_ = 1; }
void Modem110A::SetRxByteCallback(Modem110ARxByteCallback cb) { byteCb_ = cb; }
void Modem110A::SetStatusCallback(Modem110AStatusCallback cb) { statusCb_ = cb; }

// Drops whatever the current block held and starts an empty one; blocks already queued keep the
// size they were made with. A size of zero or less changes nothing.
void Modem110A::SetTxBlockSize(int n) {
  if (n <= 0) return;
  std::lock_guard<std::mutex> g(blockLock_);
  delete[] curBlock_;
  txBlockSize_ = n;
  curBlock_ = new float[n];
  curFill_ = 0;
}

void Modem110A::SetTxMode(int mode) {
  if (mode < 0 || mode >= kM110ADataModes) return;
  {
    std::lock_guard<std::mutex> g(txLock_);
    // Mode, preamble and interleaver change together and only while idle, so a transmission keeps
    // one mode throughout. A refused change sends no status.
    if (txState_ != M110A_TX_IDLE) return;
    txMode_ = mode;
    txInfo_ = &kModes[mode];
    BuildPreamble(mode);
    SetupTxInterleaver(mode);
  }
  // Reported after txLock_ is released: the mutex is not recursive, so a callback that calls
  // SetTxMode would otherwise lock up.
  Status(M110A_STATUS_TX_END, nullptr);
}

void Modem110A::SetTxModeByName(const char *keyword) {
  if (!keyword) return;
  // The search stops before the query rows, whose null keyword must not reach strcmp. The match is
  // exact, and an unknown keyword leaves the mode alone.
  for (int m = 0; m < kM110ADataModes; ++m)
    if (std::strcmp(keyword, kModes[m].keyword) == 0) {
      SetTxMode(m);
      return;
    }
}

// The buffer is shared by the receive and transmit texts, so a result lasts only until the next
// call. A mode outside 0..15 leaves the previous text in place.
const char *Modem110A::ModeText(int mode) {
  static char text[32];
  if (mode >= 0 && mode <= 15) std::snprintf(text, sizeof text, "%s", kModes[mode].text);
  return text;
}

const char *Modem110A::RxModeText() const { return ModeText(rxMode_); }
const char *Modem110A::TxModeText() const { return ModeText(txMode_); }

// Hands out the oldest block and its ownership; the caller gives it back through FreeTxBlock.
// While transmit is disabled the result is null and the queue stays as it is.
float *Modem110A::TakeTxBlock() {
  if (!txEnabled_) return nullptr;
  std::lock_guard<std::mutex> g(blockLock_);
  if (blockQueue_.empty()) return nullptr;
  float *b = blockQueue_.front();
  blockQueue_.pop_front();
  return b;
}

// Needs no lock, since a taken block is no longer in the queue.
void Modem110A::FreeTxBlock(float *block) { delete[] block; }

// Counts finished blocks, not the one still being filled; the number may change as soon as the
// lock is released.
int Modem110A::TxBlocksQueued() {
  std::lock_guard<std::mutex> g(blockLock_);
  return static_cast<int>(blockQueue_.size());
}
