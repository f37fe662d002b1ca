// Receiver data path glue: frames to the block equaliser (or channel symbols
// to the 75 bps demodulator), soft bits into the deinterleaver, repetition
// combining, the Viterbi decoder, byte assembly and the lock check.
#include <cmath>

#include "audio/m110a/m110a_tables.h"
#include "audio/m110a/modem110a.h"

namespace {
std::complex<float> Point(int v) {
  return std::polar(1.0f, static_cast<float>(M_PI / 4) * (v & 7));
}

// Inverse Gray map: symbol -> tribit value.
int InvGray8(int sym) {
  for (int v = 0; v < 8; ++v)
    if (kM110AGray8[v] == sym) return v;
  return 0;
}

// Lock is lost when more than this share of the known symbols of an
// interleaver block are judged wrong (noise alone: a half).
constexpr double kLockWrong = 0.2;
// At 75 bps: the strongest path's energy against one correlation's noise
// (noise alone settles near 1.1, a weak signal in fading is over 10).
constexpr double kLockPeak75 = 2.5;
}  // namespace

void Modem110A::SetupRxMode(int mode) {
  const Modem110AModeInfo *m = Modem110A_ModeInfo(mode);
  if (!m || mode >= kM110ADataModes) return;
  rxInfo_ = m;
  viterbi_.Reset();
  for (auto &il : rxIl_) il.Setup(m->rows, m->cols, m->rowInc, m->colDec);
  rxFillIdx_ = 0;
  rxReadIdx_ = 0;
  decoding_ = false;
  rxScr_ = 0;
  skip_ = mode == M110A_4800S ? 0 : M110AViterbi::kDelay;
  bitCount_ = 0;
  byteReg_ = 0;
  for (int k = 0; k < 20; ++k) {
    probePts_[k] = Point(k < 16 ? kM110AChannelPattern[m->d1][k % 8] : 0);
    probePts_[20 + k] = Point(k < 16 ? kM110AChannelPattern[m->d2][k % 8] : 0);
  }
}

void Modem110A::RunDataPath() {
  // Hand over what the front end has produced since the last block.
  const bool slow = rxInfo_->rate == 75;
  while (fed_ < rxCount_) {
    const long at = fed_ & (kRxRing - 1);
    const int n = static_cast<int>(std::min<long>(rxCount_ - fed_, kRxRing - at));
    if (slow)
      demod75_.Push(&chan_[at], n);
    else
      eq_.Push(&chan_[at], n);
    fed_ += n;
  }
  const unsigned gen = resetGen_;
  const Modem110AModeInfo &m = *rxInfo_;
  while (rxState_ == M110A_RX_DATA) {
    int symbols;
    if (slow) {
      if (!demod75_.Ready()) return;
      Demodulate75();
      symbols = 32;
    } else {
      if (!eq_.Ready()) return;
      EqualiseFrame();
      symbols = m.dataPerFrame + m.probePerFrame;
    }
    if (resetGen_ != gen) return;  // reset from inside the byte callback
    stepSymbols_ += symbols;
    if (stepSymbols_ >= 480) {
      stepSymbols_ -= 480;
      EndOfStep();
      if (resetGen_ != gen) return;
    }
  }
}

void Modem110A::EqualiseFrame() {
  const Modem110AModeInfo &m = *rxInfo_;
  const int N = m.dataPerFrame, bps = m.bitsPerSymbol;
  M110AEqualiser::Symbol out[32];
  eq_.Frame(out);
  const unsigned gen = resetGen_;
  for (int k = 0; k < N; ++k) {
    if (rxMode_ == M110A_4800S) {
      const int v = InvGray8(out[k].point);
      for (int b = 2; b >= 0; --b) {
        PushDecodedBit((v >> b) & 1);
        if (resetGen_ != gen) return;
      }
      continue;
    }
    float llr[3];
    M110A_SoftBits(out[k].z, out[k].snr, bps, llr);
    for (int b = 0; b < bps; ++b) LoadSoft(llr[b]);
  }
}

void Modem110A::Demodulate75() {
  const Modem110AModeInfo &m = *rxInfo_;
  int set = 0;
  if (++rxFrame_ >= m.framesPerBlock) {
    set = 4;  // the exceptional set marks the block's last channel symbol
    rxFrame_ = 0;
  }
  cf cand[4][32];
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 32; ++k)
      cand[c][k] = Point(kM110AChannelPattern[set + c][k % 8]) * scrPhasor_[(rxScr_ + k) % 160];
  float llr[2];
  demod75_.Symbol(cand, llr);
  LoadSoft(llr[0]);
  LoadSoft(llr[1]);
  rxScr_ = (rxScr_ + 32) % 160;
  lockPeakSum_ += demod75_.PeakToNoise();
  ++lockPeaks_;
}

void Modem110A::EndOfStep() {
  // One step of bits is decoded per 200 ms of signal, from the block that
  // filled before, while the next one fills.
  if (decoding_) {
    const unsigned gen = resetGen_;
    DecodeBlockBits();
    if (resetGen_ != gen) return;
  }
  SwitchDeinterleavers();
}

void Modem110A::LoadSoft(float v) {
  BlockInterleaver &il = rxIl_[rxFillIdx_];
  if (!il.Full()) il.LoadFetchWalk(v);
}

void Modem110A::SwitchDeinterleavers() {
  if (!rxIl_[rxFillIdx_].Full()) return;
  if (!decoding_) {
    rxFillIdx_ = 1;
    rxReadIdx_ = 0;
    decoding_ = true;
  } else {
    rxFillIdx_ ^= 1;
  }
}

void Modem110A::DecodeBlockBits() {
  const unsigned gen = resetGen_;
  const Modem110AModeInfo &m = *rxInfo_;
  BlockInterleaver &il = rxIl_[rxReadIdx_];
  const int rep = m.repeat > 0 ? m.repeat : 1;
  for (int i = 0; i < m.stepBits && !il.Empty(); ++i) {
    float a = 0.0f, b = 0.0f;
    for (int r = 0; r < rep; ++r) {
      a += il.FetchLoadWalk();
      b += il.FetchLoadWalk();
    }
    PushDecodedBit(viterbi_.Step(a, b));
    if (resetGen_ != gen) return;
  }
  if (il.Empty()) {
    rxReadIdx_ ^= 1;
    CheckLock();
  }
}

void Modem110A::PushDecodedBit(int bit) {
  if (skip_ > 0) {
    --skip_;
    return;
  }
  byteReg_ = ((byteReg_ << 1) | (bit & 1)) & 0xFF;
  if (++bitCount_ == 8) {
    bitCount_ = 0;
    Modem110ARxByteCallback cb = byteCb_.load();
    if (cb) cb(byteReg_);
  }
}

void Modem110A::CheckLock() {
  ++rxStats_.lockChecks;
  bool lost;
  if (rxInfo_->rate == 75) {
    lost = lockPeaks_ > 0 && lockPeakSum_ < kLockPeak75 * lockPeaks_;
    lockPeakSum_ = 0.0;
    lockPeaks_ = 0;
  } else {
    const long judged = eq_.KnownJudged() - lockJudged0_, wrong = eq_.KnownWrong() - lockWrong0_;
    lost = judged > 0 && wrong > kLockWrong * judged;
    lockJudged0_ = eq_.KnownJudged();
    lockWrong0_ = eq_.KnownWrong();
  }
  if (lost) ResetRx();
}
