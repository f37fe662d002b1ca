// Transmitter: bit queue, coding, interleaving, framing with probes,
// scrambling, shaping and the 1800 Hz carrier, in 200 ms steps.
#include <cmath>
#include <cstdio>

#include "audio/m110a/m110a_tables.h"
#include "audio/m110a/modem110a.h"
#include "platform/clock.h"

namespace {
constexpr int kBitQueueSize = 400000;
// After the data: the end-of-message pattern, then zeros that carry the decoder's
// path past it, then zeros to the end of the interleaver block.
constexpr int kEomBits = 32;
constexpr int kFlushBits = 144;
constexpr int kTrailerBits = kEomBits + kFlushBits;
constexpr int kPaceMs = 50;
constexpr int kAheadStepsMax = 12;  // 2.4 s of signal
constexpr float kTwoPi = 6.283185307f;
constexpr float kCarrierStep = 1.1780972f;  // 1800 Hz at 9600 Hz

std::complex<float> Point(int v) {
  return std::polar(1.0f, static_cast<float>(M_PI / 4) * (v & 7));
}
}  // namespace

void Modem110A::BuildPreamble(int mode) {
  const Modem110AModeInfo &m = *Modem110A_ModeInfo(mode);
  preamble_.assign(480 * m.preambleFrames, 0);
  int at = 0;
  for (int f = 0; f < m.preambleFrames; ++f) {
    int count = m.preambleFrames - 1 - f;
    int cs[15];
    for (int i = 0; i < 9; ++i) cs[i] = kM110APreambleFixed[i];
    cs[9] = m.d1;
    cs[10] = m.d2;
    cs[11] = 4 + (count / 16) % 4;
    cs[12] = 4 + (count / 4) % 4;
    cs[13] = 4 + count % 4;
    cs[14] = 0;
    for (int i = 0; i < 15; ++i)
      for (int k = 0; k < 32; ++k)
        preamble_[at++] = (kM110AChannelPattern[cs[i]][k % 8] + kM110APreambleScramble[k]) & 7;
  }
  preambleUsed_ = at;
  for (int k = 0; k < 20; ++k) {
    probeD1_[k] = k < 16 ? kM110AChannelPattern[m.d1][k % 8] : 0;
    probeD2_[k] = k < 16 ? kM110AChannelPattern[m.d2][k % 8] : 0;
  }
}

void Modem110A::SetupTxInterleaver(int mode) {
  const Modem110AModeInfo &m = *Modem110A_ModeInfo(mode);
  for (auto &il : txIl_) il.Setup(m.rows, m.cols, m.rowInc, m.colDec);
}

void Modem110A::QueueBit(int bit) {
  bitQueue_[bitWrite_] = bit & 1;
  bitWrite_ = (bitWrite_ + 1) % kBitQueueSize;
}

void Modem110A::QueueBytes(const uint8_t *bytes, int length) {
  for (int i = 0; i < length; ++i)
    for (int b = 7; b >= 0; --b) QueueBit((bytes[i] >> b) & 1);
}

const int *Modem110A::TakeBits(int n) {
  if (bitWrite_ - bitRead_ < n) {
    bitWrite_ = 0;
    return nullptr;
  }
  const int *p = &bitQueue_[bitRead_];
  bitRead_ += n;
  return p;
}

bool Modem110A::TransmitStart(const uint8_t *bytes, int length) {
  if (length <= 0 || !bytes || !txEnabled_) return false;
  std::lock_guard<std::mutex> g(txLock_);
  if (txState_ != M110A_TX_IDLE) return false;
  // The fill to the block's end is less than a block: one whole block is reserved.
  long total = 8L * length + kTrailerBits + txInfo_->blockDataBits;
  if (total > kBitQueueSize) {
    // Refused whole: a wrapped queue would put the message's tail first.
    static char text[64];
    std::snprintf(text, sizeof text, "ERROR! In pointer %ld\n", total);
    Status(M110A_STATUS_TEXT, text);
    return false;
  }
  bitWrite_ = bitRead_ = 0;
  Status(M110A_STATUS_TX_START, nullptr);
  QueueBytes(bytes, length);
  // Standard receivers end the message at the pattern and stop on the block boundary;
  // older Kestrel receivers hand the pattern and the zeros to the data link as a few
  // bytes after the last frame, which its parser skips.
  for (int b = kEomBits - 1; b >= 0; --b) QueueBit(static_cast<int>(kM110AEom >> b));
  for (int i = 0; i < kFlushBits; ++i) QueueBit(0);
  while (bitWrite_ % txInfo_->blockDataBits != 0) QueueBit(0);
  return true;
}

int Modem110A::MaxTransmitBytes(int mode) {
  // The bit queue holds the bytes, the end of message with its flush and up to a
  // block of fill (a whole block is reserved).
  if (mode < 0 || mode >= kM110ADataModes) return 0;
  return (kBitQueueSize - kTrailerBits - Modem110A_ModeInfo(mode)->blockDataBits) / 8;
}

bool Modem110A::Transmit(const uint8_t *bytes, int length) {
  if (!TransmitStart(bytes, length)) return false;
  // Three blocks are made at once (or the whole of a short transmission): the card
  // then starts it after the PTT delay alone instead of a block's time of silence.
  for (int i = 0; i < 4 || (i < kAheadStepsMax && TxBlocksQueued() < 3 && txState_ != M110A_TX_DRAIN &&
                             txState_ != M110A_TX_IDLE); ++i)
    TxRunStep();
  while (txState_ != M110A_TX_IDLE) {
    TxRunStep();
    Clock_SleepMs(kPaceMs);
  }
  return true;
}

void Modem110A::TxRunStep() {
  bool ended = false;
  {
    std::lock_guard<std::mutex> g(txLock_);
    int before = txState_;
    TxStep(TakeBits(txInfo_->stepBits));
    ended = before != M110A_TX_IDLE && txState_ == M110A_TX_IDLE;
  }
  if (ended) Status(M110A_STATUS_TX_END, nullptr);
}

void Modem110A::TxStep(const int *bits) {
  const Modem110AModeInfo &m = *txInfo_;
  switch (txState_.load()) {
    case M110A_TX_IDLE:
      if (!bits) return;
      EncoderReset();
      txFill_ = 0;
      txEmpty_ = 1;
      txFrame_ = txDataSym_ = 0;
      txIl_[0].Clear();
      txIl_[1].Clear();
      TxFlushFilter();
      TxEncode(bits, m.stepBits);
      txScr_ = 0;
      preambleIdx_ = 0;
      TxPreambleFrame();
      drainSteps_ = 0;
      txState_ = M110A_TX_PREAMBLE;
      return;
    case M110A_TX_PREAMBLE:
      if (!bits) return;
      TxPreambleFrame();
      TxEncode(bits, m.stepBits);
      if (txIl_[txFill_].Full()) {
        txState_ = M110A_TX_DATA;
        txFill_ = 1;
        txEmpty_ = 0;
        TxModulate();
      }
      return;
    case M110A_TX_DATA:
      if (bits) TxEncode(bits, m.stepBits);
      if (!txIl_[0].Empty() || !txIl_[1].Empty()) {
        if (txIl_[txFill_].Full()) txFill_ ^= 1;
        TxModulate();
      } else {
        TxFlushFilter();
        TxPadAndPushBlock();
        {
          std::lock_guard<std::mutex> g(blockLock_);
          double blockMs = 1000.0 * (txBlockSize_ > 0 ? txBlockSize_ : 4000) / 9600.0;
          drainLimitSteps_ =
              static_cast<int>((blockQueue_.size() * blockMs + 2000.0) / kPaceMs);
        }
        drainSteps_ = 0;
        drainWaitSteps_ = 0;
        txState_ = M110A_TX_DRAIN;
      }
      return;
    case M110A_TX_DRAIN: {
      std::lock_guard<std::mutex> g(blockLock_);
      if (!blockQueue_.empty()) {
        // Nobody takes blocks (output closed): give up rather than block
        // every later transmission.
        if (++drainWaitSteps_ > drainLimitSteps_) {
          for (float *b : blockQueue_) delete[] b;
          blockQueue_.clear();
          txState_ = M110A_TX_IDLE;
        }
        return;
      }
      if (++drainSteps_ >= 4) txState_ = M110A_TX_IDLE;
      return;
    }
  }
}

void Modem110A::EncoderReset() { encReg_ = 0; }

void Modem110A::EncodeBit(int bit, int out[2]) { M110A_ConvEncode(encReg_, bit, out); }

void Modem110A::TxEncode(const int *bits, int n) {
  BlockInterleaver &il = txIl_[txFill_];
  const int rep = txInfo_->repeat;
  for (int i = 0; i < n; ++i) {
    if (rep == 0) {
      il.Load(static_cast<float>(bits[i]));
      continue;
    }
    int out[2];
    EncodeBit(bits[i], out);
    for (int r = 0; r < rep; ++r) {
      il.Load(static_cast<float>(out[0]));
      il.Load(static_cast<float>(out[1]));
    }
  }
}

void Modem110A::TxModulate() {
  const Modem110AModeInfo &m = *txInfo_;
  auto fetchBit = [this]() {
    BlockInterleaver &il = txIl_[txEmpty_];
    int b = il.Empty() ? 0 : (il.Fetch() > 0.5f ? 1 : 0);
    return b;
  };
  auto afterFetch = [this]() {
    if (txIl_[txEmpty_].Empty()) {
      txEmpty_ ^= 1;
      txDataSym_ = 0;
    }
  };
  if (m.rate == 75) {
    for (int c = 0; c < 15; ++c) {
      int b1 = fetchBit();
      int b2 = fetchBit();
      int p = kM110A75Dibit[b1 * 2 + b2];
      if (++txFrame_ >= m.framesPerBlock) {
        p += 4;  // the exceptional set marks the block's last channel symbol
        txFrame_ = 0;
      }
      for (int k = 0; k < 32; ++k) TxScrambledSymbol(kM110AChannelPattern[p][k % 8]);
      afterFetch();
    }
    return;
  }
  const int nsym = m.bitsPerSymbol == 3 ? 320 : 240;
  for (int s = 0; s < nsym; ++s) {
    int sym;
    if (m.bitsPerSymbol == 1) {
      sym = fetchBit() ? 4 : 0;
    } else if (m.bitsPerSymbol == 2) {
      int b1 = fetchBit();
      int b2 = fetchBit();
      sym = kM110AGray4[b1 * 2 + b2];
    } else {
      int b1 = fetchBit();
      int b2 = fetchBit();
      int b3 = fetchBit();
      sym = kM110AGray8[b1 * 4 + b2 * 2 + b3];
    }
    TxScrambledSymbol(sym);
    if (++txDataSym_ >= m.dataPerFrame) {
      TxProbe();
      txDataSym_ = 0;
    }
    afterFetch();
  }
}

void Modem110A::TxProbe() {
  const Modem110AModeInfo &m = *txInfo_;
  ++txFrame_;
  const int *pat = nullptr;
  if (txFrame_ == m.framesPerBlock - 1) {
    pat = probeD1_;
  } else if (txFrame_ >= m.framesPerBlock) {
    pat = probeD2_;
    txFrame_ = 0;
  }
  for (int k = 0; k < m.probePerFrame; ++k) TxScrambledSymbol(pat ? pat[k] : 0);
}

void Modem110A::TxScrambledSymbol(int sym) {
  const int v = (sym + M110A_DataScrambler()[txScr_]) & 7;
  TxSymbolOut(Point(v), v);
  txScr_ = (txScr_ + 1) % 160;
}

void Modem110A::TxPreambleFrame() {
  for (int i = 0; i < 480 && preambleIdx_ < preambleUsed_; ++i) {
    const int v = preamble_[preambleIdx_++];
    TxSymbolOut(Point(v), v);
  }
}

void Modem110A::TxFlushFilter() {
  for (int i = 0; i < 11; ++i) TxSymbolOut(cf(0, 0), -1);
}

void Modem110A::SetTxSymbolTap(void (*tap)(void *ctx, int value), void *ctx) {
  std::lock_guard<std::mutex> g(txLock_);
  tap_ = tap;
  tapCtx_ = ctx;
}

void Modem110A::TxSymbolOut(cf s, int value) {
  if (tap_) tap_(tapCtx_, value);
  for (int j = 0; j < 10; ++j) delay_[j] = delay_[j + 1];
  delay_[10] = s;
  float out[4];
  for (int k = 3, n = 0; k >= 0; --k, ++n) {
    float i = 0.0f, q = 0.0f;
    for (int j = 0; j < 11; ++j) {
      i += delay_[j].real() * kM110ATxFilter[k + 4 * j];
      q += delay_[j].imag() * kM110ATxFilter[k + 4 * j];
    }
    out[n] = std::cos(carrier_) * i - std::sin(carrier_) * q;
    carrier_ += kCarrierStep;
    if (carrier_ >= kTwoPi) carrier_ -= kTwoPi;
  }
  std::lock_guard<std::mutex> g(blockLock_);
  if (!curBlock_) {
    if (txBlockSize_ <= 0) txBlockSize_ = 4000;
    curBlock_ = new float[txBlockSize_];
    curFill_ = 0;
  }
  for (float v : out) {
    curBlock_[curFill_++] = v;
    if (curFill_ >= txBlockSize_) {
      blockQueue_.push_back(curBlock_);
      curBlock_ = new float[txBlockSize_];
      curFill_ = 0;
    }
  }
}

void Modem110A::TxPadAndPushBlock() {
  // The last, partly filled block goes out now, padded with silence, rather
  // than waiting to lead the next transmission.
  std::lock_guard<std::mutex> g(blockLock_);
  if (!curBlock_ || curFill_ == 0) return;
  for (int i = curFill_; i < txBlockSize_; ++i) curBlock_[i] = 0.0f;
  blockQueue_.push_back(curBlock_);
  curBlock_ = new float[txBlockSize_];
  curFill_ = 0;
}
