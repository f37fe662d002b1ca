// Receiver data path glue: frames to the block equaliser (or channel symbols
// to the 75 bps demodulator), soft bits into the deinterleaver, a second
// equaliser pass over each full block with the decoder's first decisions
// taken as known, repetition combining, the Viterbi decoder, the end of
// message, byte assembly and the lock check.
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
// At 75 bps lock is lost when no delay of the decided patterns' energy over
// an interleaver block stands out this far above the median delay (noise
// alone: under 1.7 over a 75NS block; a weak signal in fading: over 2.2).
constexpr float kLockRatio75 = 2.0f;
// Above 75 bps a signal is given up when its blocks judged lost in a row span
// at least this long: a fade on a fading HF path (a few hundred milliseconds)
// can spoil one short-interleave block while the equaliser, trained again on
// the probes, reads the next ones well; giving up there lost the rest of the
// transmission. Noise after a signal that ended without its pattern still
// loses lock in two short blocks or one long one. (The 75 bps evidence is
// judged over a block with a fading signal in mind: one block decides.)
constexpr double kLockLostSeconds = 1.2;
// Input power below this share of the power the signal was trained at, over a
// whole interleaver block, is silence: lock is lost.
constexpr double kLockSilence = 1e-3;
// At 75 bps, below this share the signal is not in most of the block (it
// ended early in it, leaving a strong channel's quiet noise): the block is
// lost, where the last symbols before the end would stand out of that noise
// as a path does. (Above 75 bps the known symbols tell, and a fade that
// spoils a block is held through.)
constexpr double kLockFaint75 = 0.1;
}  // namespace

void Modem110A::SetupRxMode(int mode) {
  const Modem110AModeInfo *m = Modem110A_ModeInfo(mode);
  if (!m || mode >= kM110ADataModes) return;
  rxInfo_ = m;
  viterbi_.Reset();
  rxIl_.Setup(m->rows, m->cols, m->rowInc, m->colDec);
  rxScr_ = 0;
  skip_ = mode == M110A_4800S ? 0 : M110AViterbi::kDelay;
  decoderSteps_ = 0;
  handUp_.Reset(m->blockDataBits);
  snapped_ = false;
  replay_.clear();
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
    if (snapped_) replay_.insert(replay_.end(), &chan_[at], &chan_[at] + n);
    for (int i = 0; i < n; ++i) lockPower_ += std::norm(chan_[at + i]);
    lockSamples_ += n;
    fed_ += n;
  }
  const unsigned gen = resetGen_;
  const Modem110AModeInfo &m = *rxInfo_;
  while (rxState_ == M110A_RX_DATA) {
    if (slow) {
      if (!demod75_.Ready()) return;
      Demodulate75();
    } else {
      if (!eq_.Ready()) return;
      if (rxMode_ != M110A_4800S && rxIl_.Empty()) {
        eq2_ = eq_;
        replay_.clear();
        snapped_ = true;
      }
      EqualiseFrame();
    }
    if (rxMode_ == M110A_4800S) {
      // Uncoded: no deinterleaver fills, so the bits of 0.6 s are judged
      // together, at the same frames as the other modes' blocks end.
      if (++rxFrame_ >= m.framesPerBlock) {
        rxFrame_ = 0;
        bool lose = false;
        const bool good = CheckLock(&lose);
        EndBlock(good, lose);
      }
    } else if (rxIl_.Full()) {
      // A block is decoded as soon as its last symbol is in, whatever follows.
      DecodeBlock();
    }
    if (resetGen_ != gen) return;
  }
}

void Modem110A::EqualiseFrame() {
  M110AEqualiser::Symbol out[32];
  eq_.Frame(out);
  if (rxMode_ != M110A_4800S) {
    LoadFrameSoft(out);
    return;
  }
  for (int k = 0; k < rxInfo_->dataPerFrame; ++k) {
    const int v = InvGray8(out[k].point);
    for (int b = 2; b >= 0; --b) PushDecodedBit((v >> b) & 1);
  }
}

void Modem110A::LoadFrameSoft(const M110AEqualiser::Symbol *out) {
  const int N = rxInfo_->dataPerFrame, bps = rxInfo_->bitsPerSymbol;
  for (int k = 0; k < N; ++k) {
    float llr[3];
    M110A_SoftBits(out[k].z, out[k].snr, bps, llr);
    for (int b = 0; b < bps; ++b) LoadSoft(llr[b]);
  }
}

void Modem110A::SecondPass() {
  // The block again from the equaliser as it was before the block, with
  // every data symbol taken as known at the value the decoder's best path
  // gives it: the channel is then fitted on all the rows, not the probes
  // alone, and each symbol is taken with its neighbours cancelled at the
  // decoded values. A bit the first pass got wrong still comes out with
  // its own evidence, so the decoder can correct it.
  snapped_ = false;
  const Modem110AModeInfo &m = *rxInfo_;
  const int rep = m.repeat > 0 ? m.repeat : 1, bps = m.bitsPerSymbol, N = m.dataPerFrame;
  const int steps = rxIl_.size / (2 * rep), nsym = rxIl_.size / bps;
  if (steps <= 0 || nsym % N) return;
  BlockInterleaver first = rxIl_;
  std::vector<float> a(steps, 0.0f), b(steps, 0.0f);
  for (int i = 0; i < steps; ++i)
    for (int r = 0; r < rep; ++r) {
      a[i] += first.FetchLoadWalk();
      b[i] += first.FetchLoadWalk();
    }
  std::vector<uint8_t> pairs(steps);
  M110AViterbi::DecideBlock(a.data(), b.data(), steps, pairs.data());
  BlockInterleaver il;
  il.Setup(m.rows, m.cols, m.rowInc, m.colDec);
  for (int i = 0; i < steps; ++i)
    for (int r = 0; r < rep; ++r) {
      il.Load(static_cast<float>(pairs[i] >> 1));
      il.Load(static_cast<float>(pairs[i] & 1));
    }
  std::vector<int8_t> values(nsym);
  for (int k = 0; k < nsym; ++k) {
    int v = 0;
    for (int j = 0; j < bps; ++j) v = 2 * v + (il.Fetch() > 0.5f ? 1 : 0);
    values[k] = static_cast<int8_t>(bps == 1 ? 4 * v : bps == 2 ? kM110AGray4[v] : kM110AGray8[v]);
  }
  eq2_.Assume(std::move(values));
  if (!replay_.empty()) eq2_.Push(replay_.data(), static_cast<int>(replay_.size()));
  replay_.clear();
  first = rxIl_;
  rxIl_.Clear();
  M110AEqualiser::Symbol out[32];
  for (int f = 0; f < nsym / N; ++f) {
    if (!eq2_.Ready()) {
      rxIl_ = first;  // cannot happen with the same samples; the first pass stands
      return;
    }
    eq2_.Frame(out);
    LoadFrameSoft(out);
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
}

void Modem110A::LoadSoft(float v) {
  if (!rxIl_.Full()) rxIl_.LoadFetchWalk(v);
}

void Modem110A::DecodeBlock() {
  const Modem110AModeInfo &m = *rxInfo_;
  const int rep = m.repeat > 0 ? m.repeat : 1;
  // Judged before its bits are decided: a block of noise is held back.
  bool lose = false;
  const bool good = CheckLock(&lose);
  if (snapped_) SecondPass();
  while (!rxIl_.Empty()) {
    float a = 0.0f, b = 0.0f;
    for (int r = 0; r < rep; ++r) {
      a += rxIl_.FetchLoadWalk();
      b += rxIl_.FetchLoadWalk();
    }
    PushDecodedBit(viterbi_.Step(a, b));
    ++decoderSteps_;
  }
  rxIl_.Clear();
  EndBlock(good, lose);
}

void Modem110A::PushDecodedBit(int bit) {
  if (skip_ > 0) {
    --skip_;  // the decoder's first outputs belong to no data
    return;
  }
  handUp_.Push(bit);
}

void Modem110A::EndBlock(bool good, bool lose) {
  uint8_t best[M110AViterbi::kDelay], zero[M110AViterbi::kDelay];
  int n = 0;
  if (rxMode_ != M110A_4800S) {
    // The bits decided but not yet settled, up to the block's end.
    n = static_cast<int>(std::min<long>(decoderSteps_, M110AViterbi::kDelay));
    viterbi_.Tail(viterbi_.BestState(), n, best);
    viterbi_.Tail(0, n, zero);
  }
  const unsigned gen = resetGen_;
  if (handUp_.BlockEnd(good, best, zero, n)) {
    // The message ends at its pattern; nothing after it goes up. Decided
    // after the equaliser's look-ahead: the signal itself ended earlier (a
    // station waiting for the channel to clear counts from then).
    HandUpBytes();
    if (resetGen_ != gen) return;
    const double ago = rxInfo_->rate == 75 ? 0.0 : eq_.PushedAfterFrames() / 4800.0;
    Status(M110A_STATUS_RX_EOM, ago > 0 ? &ago : nullptr);
    ResetRx();
    return;
  }
  if (lose) {
    // What the signal brought goes up; what was decoded from the noise after
    // it does not.
    handUp_.LockLost();
    HandUpBytes();
    if (resetGen_ != gen) return;
    ResetRx();
    return;
  }
  HandUpBytes();
}

void Modem110A::HandUpBytes() {
  const unsigned gen = resetGen_;
  for (int b = handUp_.NextByte(); b >= 0; b = handUp_.NextByte()) {
    Modem110ARxByteCallback cb = byteCb_.load();
    if (cb) cb(b);
    if (resetGen_ != gen) return;  // reset from inside the byte callback
  }
}

// True when the block was signal; *lose when the signal is given up.
bool Modem110A::CheckLock(bool *lose) {
  ++rxStats_.lockChecks;
  // Silence (a muted radio, a closed squelch) is far below any fade the noise
  // leaves; noise alone is judged by the evidence below.
  const bool silent = lockSamples_ > 0 && lockPower_ < kLockSilence * signalPower_ * lockSamples_;
  const bool faint = lockSamples_ > 0 && lockPower_ < kLockFaint75 * signalPower_ * lockSamples_;
  lockPower_ = 0.0;
  lockSamples_ = 0;
  bool lost;
  if (rxInfo_->rate == 75) {
    const float ratio = demod75_.TakeLockRatio();
    lost = !(ratio >= kLockRatio75) || faint;
  } else {
    const long judged = eq_.KnownJudged() - lockJudged0_, wrong = eq_.KnownWrong() - lockWrong0_;
    lost = judged > 0 && wrong > kLockWrong * judged;
    lockJudged0_ = eq_.KnownJudged();
    lockWrong0_ = eq_.KnownWrong();
  }
  if (silent) {
    *lose = true;
    return false;
  }
  // An interleaver block lasts 0.6 s at the short interleave, 4.8 s at the long.
  const double blockSeconds =
      rxInfo_->rate == 75 ? kLockLostSeconds : double(rxInfo_->blockDataBits) / rxInfo_->rate;
  lostBlocks_ = lost ? lostBlocks_ + 1 : 0;
  *lose = lostBlocks_ > 0 && lostBlocks_ * blockSeconds >= kLockLostSeconds - 1e-6;
  return !lost;
}
