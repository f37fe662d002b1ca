// Receiver front end glue: the front end object's two outputs (the channel
// ring for the data path, the matched-filter history for the search), the
// preamble search over three frequency bins, and the synchronisation state
// machine that hands over to the data path.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/m110a/m110a_tables.h"
#include "audio/m110a/modem110a.h"

namespace {
constexpr float kTwoPi = 6.283185307f;
constexpr float kCarrierStep = 1.1780972f;  // 1800 Hz at 9600 Hz
constexpr float kBinStep = 0.06544985f;     // 50 Hz at 4800 Hz
constexpr int kBlock = 1920;
constexpr int kHalf = 960;
constexpr int kPiece = 240;  // 25 ms, a divisor of kBlock

std::complex<float> Corr(const std::complex<float> *x, const std::complex<float> *r, int n) {
  // x at two samples per symbol, r one per symbol
  float re = 0.0f, im = 0.0f;
  for (int k = 0; k < n; ++k) {
    const float xr = x[2 * k].real(), xi = x[2 * k].imag();
    const float rr = r[k].real(), ri = r[k].imag();
    re += xr * rr + xi * ri;
    im += xi * rr - xr * ri;
  }
  return {re, im};
}
}  // namespace

float Modem110A::RxFrequencyHz() const { return freqHz_.load(); }

void Modem110A::RxSamples(const int16_t *samples, int count) {
  if (!samples) return;
  for (int i = 0; i < count; ++i) {
    int s = samples[i];
    inBlock_[inFill_++] = (s >= 0 ? s : s + 1) / 32768.0f;
    if (inFill_ % kPiece == 0) {
      const bool whole = inFill_ == kBlock;
      RxBlock(inBlock_.data() + inFill_ - kPiece, kPiece, whole);
      if (whole) inFill_ = 0;
    }
  }
}

void Modem110A::RxBlock(const float *block, int n, bool whole) {
  if (!rxEnabled_) return;
  const int h = n / 2;
  cf chan[kHalf], search[kHalf];
  frontEnd_.Process(block, n, chan, search);
  for (int i = 0; i < h; ++i) chan_[(rxCount_ + i) & (kRxRing - 1)] = chan[i];
  rxCount_ += h;
  std::copy(filt_.begin() + h, filt_.end(), filt_.begin());
  std::copy(search, search + h, filt_.end() - h);
  // The data path takes each piece as it comes: a block is decoded within 25 ms
  // of the samples it needs, not up to 200 ms later (at a transmission's end,
  // all of that is time the answer waits). The search and the count-down step
  // once per preamble frame.
  if (rxState_.load() == M110A_RX_DATA) {
    if (whole) ++rxStats_.blocks;
    RunDataPath();
    return;
  }
  if (!whole) return;
  ++rxStats_.blocks;
  // Synchronisation state machine
  int mode = 0, count = 0;
  float f = 0.0f, peak = 0.0f;
  switch (rxState_.load()) {
    case M110A_RX_SEARCH: {
      bestPeak_ = 0.0f;
      freq_ = 0.0f;
      expCount_ = -1;
      int pos = FindPreamble(mode, count, f, peak);
      // Until the search window and the frame before it hold only received
      // samples, the start-up zeros make the noise floor read 0 and any
      // correlation would pass the threshold (a false start on noise).
      if (rxStats_.blocks < 4) pos = -1;
      if (pos < 0) {
        lastMode_ = -1;  // acceptance needs two frames in a row
        return;
      }
      bool accept = mode == lastMode_ && count == lastCount_ - 1;
      lastPos_ = pos;
      lastMode_ = mode;
      lastCount_ = count;
      if (accept) Accept(pos, mode, count, f, peak);
      return;
    }
    case M110A_RX_COUNTDOWN: {
      --expCount_;
      int pos = FindPreamble(mode, count, f, peak);
      // A different preamble read alike on two frames in a row, and stronger
      // than the one accepted, takes over: the accepted one was a false
      // start (a partial frame read as another mode in the noise before).
      const bool twice = pos >= 0 && mode == lastMode_ && count == lastCount_ - 1;
      lastMode_ = pos >= 0 ? mode : -1;
      lastCount_ = count;
      if (twice && (mode != rxMode_ || count != expCount_) && peak > bestPeak_) {
        Accept(pos, mode, count, f, peak);
        return;
      }
      // A frame missing or read wrong counts once: in a fast fade the last
      // frames of a long preamble can all read wrong in mode and count, and
      // the count-down agreed on still holds. A start is given up after five
      // bad frames in a row, and only while they outnumber the good frames
      // since it: a fade over the end of a preamble read well for seconds
      // does not lose the message (a start that was false is still dropped
      // by the data path's lock check).
      if (pos < 0 || mode != rxMode_ || count != expCount_) {
        ++mismatches_;
      } else {
        mismatches_ = 0;
        ++countGood_;
      }
      if (mismatches_ >= 5 && mismatches_ > countGood_) {
        lastMode_ = -1;
        rxState_ = M110A_RX_SEARCH;
        Status(M110A_STATUS_RX_LOST, nullptr);
        return;
      }
      if (pos >= 0 && peak > 1.5f * bestPeak_) {
        bestPeak_ = peak;
        syncPos_ = pos;
        freq_ = 0.5f * (freq_ + f);
      }
      // The count-down is exact (one frame per block from a count two frames
      // agreed on), so the data start when it runs out; a count of 0 read
      // earlier, in a fade, is a mismatch like any other.
      if (expCount_ <= 0) StartData();
      return;
    }
    default:
      return;
  }
}

void Modem110A::Accept(int pos, int mode, int count, float f, float peak) {
  expCount_ = count;
  bestPeak_ = peak;
  syncPos_ = pos;
  freq_ = f;
  SetRxMode(mode);
  float hz = -freq_ * 2400.0f / static_cast<float>(M_PI);
  freqHz_ = hz;
  Status(M110A_STATUS_FREQ_OFFSET, &hz);
  Status(M110A_STATUS_RX_SYNC, nullptr);
  ++rxStats_.syncs;
  mismatches_ = 0;
  countGood_ = 0;
  rxState_ = M110A_RX_COUNTDOWN;
  if (count == 0) StartData();  // the last frame: data follow at once
}

void Modem110A::PreambleFrame(int mode, int count, cf *out) const {
  const Modem110AModeInfo &m = *Modem110A_ModeInfo(mode);
  int cs[15];
  for (int i = 0; i < 9; ++i) cs[i] = kM110APreambleFixed[i];
  cs[9] = m.d1;
  cs[10] = m.d2;
  cs[11] = 4 + (count / 16) % 4;
  cs[12] = 4 + (count / 4) % 4;
  cs[13] = 4 + count % 4;
  cs[14] = 0;
  for (int i = 0; i < 15; ++i)
    for (int k = 0; k < 32; ++k) {
      const int v = (kM110AChannelPattern[cs[i]][k % 8] + kM110APreambleScramble[k]) & 7;
      out[32 * i + k] = std::polar(1.0f, static_cast<float>(M_PI / 4) * v);
    }
}

void Modem110A::StartData() {
  // The frame at the sync position of the newest search window is the last
  // (count 0); the data path trains on it and the frame before, whose first
  // symbol has its nominal sample kPad symbols into what it is handed.
  const long frame0 = rxCount_ - 3 * kHalf + syncPos_ - M110AFrontEnd::kSearchLag;
  const long origin = frame0 - kHalf - 2 * M110AEqualiser::kPad;
  cf known[2 * 480];
  PreambleFrame(rxMode_, 1, known);
  PreambleFrame(rxMode_, 0, known + 480);
  const float hz = -freq_ * 2400.0f / static_cast<float>(M_PI);
  const bool slow = rxMode_ <= M110A_75NL;
  if (slow)
    demod75_.Start(hz);
  else
    eq_.Start(hz);
  std::vector<cf> hist(static_cast<size_t>(rxCount_ - origin));
  for (long i = origin; i < rxCount_; ++i)
    hist[i - origin] = i < rxCount_ - kRxRing ? cf(0, 0) : chan_[i & (kRxRing - 1)];
  if (slow)
    demod75_.Push(hist.data(), static_cast<int>(hist.size()));
  else
    eq_.Push(hist.data(), static_cast<int>(hist.size()));
  fed_ = rxCount_;
  // The level the signal came in at: the two frames trained on.
  double power = 0.0;
  for (long i = rxCount_ - 2 * kHalf; i < rxCount_; ++i) power += std::norm(chan_[i & (kRxRing - 1)]);
  signalPower_ = power / (2 * kHalf);
  lockPower_ = 0.0;
  lockSamples_ = 0;
  const bool trained = slow ? demod75_.Train(known, 960) : eq_.Train(known, 960);
  if (trained && !slow) {
    const Modem110AModeInfo &m = *rxInfo_;
    M110AEqualiser::Layout lay;
    lay.nData = m.dataPerFrame;
    lay.nKnown = m.probePerFrame;
    lay.step = m.bitsPerSymbol == 1 ? 4 : m.bitsPerSymbol == 2 ? 2 : 1;
    lay.framesPerBlock = m.framesPerBlock;
    lay.scr = scrPhasor_;
    lay.d1 = probePts_;
    lay.d2 = probePts_ + 20;
    eq_.SetLayout(lay);
  }
  float off = trained ? (slow ? demod75_.OffsetHz() : eq_.OffsetHz()) : hz;
  freqHz_ = off;
  Status(M110A_STATUS_FREQ_OFFSET, &off);
  rxFrame_ = 0;
  lockWrong0_ = eq_.KnownWrong();
  lockJudged0_ = eq_.KnownJudged();
  lostBlocks_ = 0;
  rxState_ = M110A_RX_DATA;
  if (!trained) {
    ResetRx();
    return;
  }
  RunDataPath();
}

// The search's metric at positions 16 .. 16 + kHalf - 1 of x: the energy of the
// correlation of each of the preamble's nine 32-symbol segments, summed. Four positions
// at a time, each lane doing what Corr and std::norm do for one position, in the same
// order, so every metric is the same to the last bit.
void Modem110A::Metrics(const cf *x, float *metric) const {
  typedef float Quad __attribute__((vector_size(16)));
  static_assert(kHalf % 4 == 0, "positions go in fours");
  constexpr int kSpan = 3 * kHalf;
  float xr[kSpan], xi[kSpan];
  for (int n = 0; n < kSpan; ++n) {
    xr[n] = x[n].real();
    xi[n] = x[n].imag();
  }
  for (int c = 16; c < 16 + kHalf; c += 4) {
    Quad m = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 9; ++i) {
      const cf *r = &preFixed_[32 * i];
      Quad re = {0.0f, 0.0f, 0.0f, 0.0f}, im = re;
      for (int k = 0; k < 32; ++k) {
        const int at = c + 64 * i + 2 * k;
        Quad vr, vi;
        std::memcpy(&vr, xr + at, sizeof vr);
        std::memcpy(&vi, xi + at, sizeof vi);
        const float rr = r[k].real(), ri = r[k].imag();
        re += vr * rr + vi * ri;
        im += vi * rr - vr * ri;
      }
      m += re * re + im * im;
    }
    std::memcpy(metric + (c - 16), &m, sizeof m);
  }
}

int Modem110A::FindPreamble(int &mode, int &count, float &freq, float &peak) {
  // bins: 0 high (signal ~50 Hz high), 1 centre, 2 low
  float best[3], floor[3];
  int bestPos[3];
  const float rot[3] = {-kBinStep, 0.0f, kBinStep};
  const int order[3] = {1, 2, 0};
  for (int oi = 0; oi < 3; ++oi) {
    const int b = order[oi];
    std::vector<cf> &x = binBuf_[b];
    if (b == 1) {
      x = filt_;
    } else {
      cf w(1.0f, 0.0f);
      const cf step = std::polar(1.0f, rot[b]);
      for (int n = 0; n < 3 * kHalf; ++n) {
        if ((n & 63) == 0) w = std::polar(1.0f, rot[b] * n);  // keep |w| = 1
        x[n] = filt_[n] * w;
        w *= step;
      }
    }
    metricPrev_[b].swap(metricCur_[b]);
    best[b] = 0.0f;
    floor[b] = 100000.0f;
    bestPos[b] = 16;
    Metrics(x.data(), metricCur_[b].data());
    for (int c = 16; c < 16 + kHalf; ++c) {
      const float m = metricCur_[b][c - 16];
      float d = m + metricPrev_[b][c - 16];
      if (d > best[b]) {
        best[b] = d;
        bestPos[b] = c;
      }
      if (d < floor[b]) floor[b] = d;
    }
  }
  int b;
  if (best[1] > best[0] && best[1] > best[2])
    b = 1;
  else if (best[2] > best[0] && best[2] > best[1])
    b = 2;
  else
    b = 0;
  chosenBin_ = b;
  rxStats_.chosenBin = b;
  const int c = bestPos[b];
  const std::vector<cf> &x = binBuf_[b];
  peak = best[b];
  // With multipath the frame shows at several positions: the fine
  // frequency and the mode and count fields are read at each position
  // whose two-frame value comes near the peak, and their energies added.
  int pos[6];
  int np = 0;
  {
    float val[6];
    for (int q = std::max(16, c - 40); q <= std::min(16 + kHalf - 1, c + 40); ++q) {
      const float d = metricCur_[b][q - 16] + metricPrev_[b][q - 16];
      if (d < 0.2f * peak) continue;
      int at = np < 6 ? np++ : -1;
      if (at < 0) {
        at = 0;
        for (int i = 1; i < 6; ++i)
          if (val[i] < val[at]) at = i;
        if (val[at] >= d) continue;
      }
      pos[at] = q;
      val[at] = d;
    }
    if (np == 0) pos[np++] = c;
  }
  cf acc(0, 0);
  for (int i = 0; i < np; ++i) {
    cf z[192];
    for (int k = 0; k < 192; ++k) z[k] = x[pos[i] + 2 * k] * std::conj(preFixed_[k]);
    for (int k = 0; k < 160; ++k) acc += z[k] * std::conj(z[k + 32]);
  }
  float v = std::arg(acc) / 64.0f;
  freq = v + rot[b];
  if (!(peak > 10.0f * floor[b])) return -1;

  // Energy of each of the four values 4..7 in each of the five fields (D1,
  // D2 and the three count symbols), each 32-symbol field on its own so
  // that fading and a residual offset cost little.
  float E[5][4] = {};
  for (int i = 0; i < np; ++i) {
    cf y[320];
    for (int n = 0; n < 320; ++n) y[n] = filt_[pos[i] + 576 + n] * std::polar(1.0f, freq * n);
    for (int f = 0; f < 5; ++f)
      for (int v4 = 0; v4 < 4; ++v4)
        E[f][v4] += std::norm(Corr(y + 64 * f, &preSym_[(4 + v4) * 32], 32));
  }
  float bm = -1.0f;
  mode = 0;
  for (int m = 0; m < kM110ADataModes; ++m) {
    const Modem110AModeInfo &mi = *Modem110A_ModeInfo(m);
    const float e = E[0][mi.d1 - 4] + E[1][mi.d2 - 4];
    if (e > bm) {
      bm = e;
      mode = m;
    }
  }
  bm = -1.0f;
  count = 0;
  for (int n = 0; n < 24; ++n) {
    const float e = E[2][(n / 16) % 4] + E[3][(n / 4) % 4] + E[4][n % 4];
    if (e > bm) {
      bm = e;
      count = n;
    }
  }
  bool longMode = (mode & 1) && mode <= 11;
  if (count > 2 && !longMode) return -1;
  return c;
}

void Modem110A::SetRxMode(int mode) {
  rxMode_ = mode;
  SetupRxMode(mode);
}

void Modem110A::ResetRx() {
  Status(M110A_STATUS_RX_LOST, nullptr);
  rxState_ = M110A_RX_SEARCH;
  lastMode_ = -1;
  viterbi_.Reset();
  handUp_.Reset(rxInfo_ ? rxInfo_->blockDataBits : 1);
  ++resetGen_;
}
