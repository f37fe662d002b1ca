// Receiver front end: mixing to baseband, level control, the receive filter
// with decimation to 4800 Hz, preamble search over three frequency bins, and
// the synchronisation state machine that hands over to the data path.
#include <cmath>

#include "audio/m110a/m110a_tables.h"
#include "audio/m110a/modem110a.h"

namespace {
constexpr float kTwoPi = 6.283185307f;
constexpr float kCarrierStep = 1.1780972f;  // 1800 Hz at 9600 Hz
constexpr float kBinStep = 0.06544985f;     // 50 Hz at 4800 Hz
constexpr int kBlock = 1920;
constexpr int kHalf = 960;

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
    if (inFill_ == kBlock) {
      inFill_ = 0;
      RxBlock(inBlock_.data());
    }
  }
}

void Modem110A::RxBlock(const float *block) {
  if (!rxEnabled_) return;
  ++rxStats_.blocks;
  // 1: mix to baseband with level control
  for (int i = 0; i < kBlock; ++i) raw_[i] = raw_[kBlock + i];
  for (int i = 0; i < kBlock; ++i) {
    float x = block[i];
    float I = x * std::cos(mixPhase_), Q = -x * std::sin(mixPhase_);
    mixPhase_ += kCarrierStep;
    if (mixPhase_ >= kTwoPi) mixPhase_ -= kTwoPi;
    level_ = 0.02 * (I * I + Q * Q) + 0.98 * level_;
    float g = static_cast<float>(1.0 / std::sqrt(level_ > 1e-20 ? level_ : 1e-20));
    raw_[kBlock + i] = cf(I * g, Q * g);
  }
  // 2: filter and decimate into the newest third of the filtered history
  for (int i = 0; i < 2 * kHalf; ++i) filt_[i] = filt_[kHalf + i];
  for (int q = 0; q < kHalf; ++q) {
    float re = 0.0f, im = 0.0f;
    const cf *s = &raw_[2 * q];
    for (int i = 0; i < 19; ++i) {
      re += kM110ARxFilter[i] * s[i].real();
      im += kM110ARxFilter[i] * s[i].imag();
    }
    filt_[2 * kHalf + q] = cf(re, im);
  }
  // 3: synchronisation state machine
  int mode = 0, count = 0;
  float f = 0.0f, peak = 0.0f;
  switch (rxState_.load()) {
    case M110A_RX_SEARCH: {
      bestPeak_ = 0.0f;
      freq_ = 0.0f;
      expCount_ = -1;
      int pos = FindPreamble(mode, count, f, peak);
      if (pos < 0) {
        lastMode_ = -1;  // acceptance needs two frames in a row
        return;
      }
      bool accept = mode == lastMode_ && count == lastCount_ - 1;
      lastPos_ = pos;
      lastMode_ = mode;
      lastCount_ = count;
      if (!accept) return;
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
      rxState_ = M110A_RX_COUNTDOWN;
      if (count == 0) StartData();  // the last frame: data follows at once
      return;
    }
    case M110A_RX_COUNTDOWN: {
      --expCount_;
      int pos = FindPreamble(mode, count, f, peak);
      if (pos < 0) {
        ++mismatches_;  // no frame where one was due
      } else {
        int bad = (mode != rxMode_) + (count != expCount_);
        mismatches_ = bad ? mismatches_ + bad : 0;
      }
      if (mismatches_ >= 5) {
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
      if ((pos >= 0 && count == 0) || expCount_ <= 0) StartData();
      return;
    }
    case M110A_RX_DATA:
      Derotate(&filt_[2 * kHalf], kHalf);
      DemodulateDataBlock(dataStart_);
      return;
  }
}

void Modem110A::StartData() {
  dataStart_ = syncPos_ - 16;
  EqualiserReset();
  Derotate(filt_.data(), 3 * kHalf);
  if (rxMode_ >= 2)
    TrainOnPreamble(dataStart_, rxMode_);
  else
    SetTimingProfile();
  rxFrame_ = 0;
  float hz = -freq_ * 2400.0f / static_cast<float>(M_PI);
  freqHz_ = hz;
  Status(M110A_STATUS_FREQ_OFFSET, &hz);
  rxState_ = M110A_RX_DATA;
  signErrors_ = knownSymbols_ = 0;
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
    for (int c = 16; c < 16 + kHalf; ++c) {
      float m = 0.0f;
      for (int i = 0; i < 9; ++i) m += std::norm(Corr(&x[c + 64 * i], &preFixed_[32 * i], 32));
      metricCur_[b][c - 16] = m;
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
  cf acc(0, 0);
  cf z[192];
  for (int k = 0; k < 192; ++k) z[k] = x[c + 2 * k] * std::conj(preFixed_[k]);
  for (int k = 0; k < 160; ++k) acc += z[k] * std::conj(z[k + 32]);
  float v = std::arg(acc) / 64.0f;
  freq = v + rot[b];
  peak = best[b];
  if (!(peak > 10.0f * floor[b])) return -1;

  cf y[320];
  for (int n = 0; n < 320; ++n) y[n] = filt_[c + 576 + n] * std::polar(1.0f, freq * n);
  float bm = -1.0f;
  mode = 0;
  for (int m = 0; m < kM110ADataModes; ++m) {
    float e = std::norm(Corr(y, &preD_[m * 64], 64));
    if (e > bm) {
      bm = e;
      mode = m;
    }
  }
  bm = -1.0f;
  count = 0;
  for (int n = 0; n < 24; ++n) {
    float e = std::norm(Corr(y + 128, &preCount_[n * 96], 96));
    if (e > bm) {
      bm = e;
      count = n;
    }
  }
  bool longMode = (mode & 1) && mode <= 11;
  if (count > 2 && !longMode) return -1;
  return c;
}

void Modem110A::Derotate(cf *x, int n) {
  for (int i = 0; i < n; ++i) {
    derotPhase_ -= freq_;
    if (derotPhase_ > kTwoPi) derotPhase_ -= kTwoPi;
    if (derotPhase_ < -kTwoPi) derotPhase_ += kTwoPi;
    x[i] *= std::polar(1.0f, -derotPhase_);
  }
}

void Modem110A::SetRxMode(int mode) {
  rxMode_ = mode;
  SetupRxMode(mode);
}

void Modem110A::ResetRx() {
  Status(M110A_STATUS_RX_LOST, nullptr);
  rxState_ = M110A_RX_SEARCH;
  lastMode_ = -1;
  ViterbiReset();
  ++resetGen_;
}

void Modem110A::SetTimingProfile() {
  // Expected energy per sample offset, from the search metric around sync.
  for (int t = 0; t < 32; ++t) {
    int idx = syncPos_ - 16 + t - 16;
    float e = 0.0f;
    if (idx >= 0 && idx < kHalf)
      e = (metricCur_[chosenBin_][idx] + metricPrev_[chosenBin_][idx]) / 18.0f;
    profile_[t] = e;
  }
}
