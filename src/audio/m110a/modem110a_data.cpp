// Receiver data path: decision-feedback equaliser adapted by U-D recursive
// least squares, soft demapping into the deinterleaver, repetition combining,
// the soft-decision Viterbi decoder, byte assembly and the lock check; at
// 75 bps a correlator over the four channel-symbol patterns.
#include <cmath>

#include "audio/m110a/m110a_tables.h"
#include "audio/m110a/modem110a.h"

namespace {
std::complex<float> Point(int v) {
  return std::polar(1.0f, static_cast<float>(M_PI / 4) * (v & 7));
}

// Encoder outputs (T1 << 1 | T2) for every 7-bit register value.
struct EncTable {
  uint8_t out[128];
  EncTable() {
    for (int r = 0; r < 128; ++r) {
      int t1 = ((r >> 0) ^ (r >> 1) ^ (r >> 3) ^ (r >> 4) ^ (r >> 6)) & 1;
      int t2 = ((r >> 0) ^ (r >> 3) ^ (r >> 4) ^ (r >> 5) ^ (r >> 6)) & 1;
      out[r] = static_cast<uint8_t>(t1 << 1 | t2);
    }
  }
};
const EncTable kEnc;

// Inverse Gray maps: symbol -> bits.
int InvGray8(int sym) {
  for (int v = 0; v < 8; ++v)
    if (kM110AGray8[v] == sym) return v;
  return 0;
}
int InvGray4(int sym) {
  for (int v = 0; v < 4; ++v)
    if (kM110AGray4[v] == sym) return v;
  return 0;
}
}  // namespace

void Modem110A::SetupRxMode(int mode) {
  const Modem110AModeInfo *m = Modem110A_ModeInfo(mode);
  if (!m || mode >= kM110ADataModes) return;
  rxInfo_ = m;
  ViterbiReset();
  for (auto &il : rxIl_) il.Setup(m->rows, m->cols, m->rowInc, m->colDec);
  rxFillIdx_ = 0;
  rxReadIdx_ = 0;
  decoding_ = false;
  rxScr_ = 0;
  skip_ = mode == M110A_4800S ? 0 : 143;
  bitCount_ = 0;
  byteReg_ = 0;
  for (int k = 0; k < 20; ++k) {
    probePts_[k] = Point(k < 16 ? kM110AChannelPattern[m->d1][k % 8] : 0);
    probePts_[20 + k] = Point(k < 16 ? kM110AChannelPattern[m->d2][k % 8] : 0);
  }
}

void Modem110A::EqualiserRestartCovariance() {
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 40; ++j) U_[i * 40 + j] = cf(i == j ? 1.0f : 0.0f, 0.0f);
    D_[i] = 1.0f;
  }
}

void Modem110A::EqualiserReset() {
  sigma2_ = 0.001f;
  tau_ = 0.008f;
  EqualiserRestartCovariance();
  for (int i = 0; i < 40; ++i) {
    taps_[i] = cf(0, 0);
    reg_[i] = cf(0, 0);
  }
}

Modem110A::cf Modem110A::EqualiserOutput(const cf *window) {
  for (int i = 0; i < 32; ++i) reg_[i] = window[i];
  cf y(0, 0);
  for (int i = 0; i < 40; ++i) y += reg_[i] * taps_[i];
  return y;
}

void Modem110A::EqualiserUpdate(cf e) {
  cf f[40], g[40];
  float alpha[40];
  const cf *x = reg_;
  for (int i = 0; i < 40; ++i) {
    cf acc = x[i];
    for (int j = 0; j < i; ++j) acc += std::conj(U_[j * 40 + i]) * x[j];
    f[i] = std::conj(acc);
    g[i] = D_[i] * f[i];
  }
  float prev = sigma2_;
  for (int i = 0; i < 40; ++i) {
    alpha[i] = prev + D_[i] * std::norm(f[i]);
    prev = alpha[i];
  }
  const float eps = tau_ * alpha[39];
  float gamma = 1.0f / (alpha[0] + eps);
  D_[0] = (1.0f + tau_) * D_[0] * (sigma2_ + eps) * gamma;
  for (int j = 1; j < 40; ++j) {
    const cf lambda = -f[j] * gamma;
    gamma = 1.0f / (alpha[j] + eps);
    D_[j] = (1.0f + tau_) * D_[j] * (alpha[j - 1] + eps) * gamma;
    for (int k = 0; k < j; ++k) {
      cf &u = U_[k * 40 + j];
      const cf gk = g[k];
      g[k] = gk + std::conj(u) * g[j];
      u = u + lambda * std::conj(gk);
    }
  }
  const cf eg = e * gamma;
  for (int i = 0; i < 40; ++i) taps_[i] += g[i] * eg;
}

void Modem110A::EqualiseKnown(const cf *window, cf ref) {
  cf y = EqualiserOutput(window);
  cf r = 0.01f * ref;
  // Judged in the reference's own frame: a plain real-part test flips a coin
  // on every reference near +-90 degrees (a quarter of the scrambled probes)
  // and so loses lock on signals that decode well.
  if ((y * std::conj(r)).real() < 0.0f) ++signErrors_;
  ++knownSymbols_;
  cf e = r - y;
  EqualiserUpdate(e);
  float a = std::abs(e);
  errSum_ += a - errRing_[errIdx_];
  errRing_[errIdx_] = a;
  errIdx_ = (errIdx_ + 1) & 255;
  for (int i = 39; i > 32; --i) reg_[i] = reg_[i - 1];
  reg_[32] = r;
}

void Modem110A::LoadSoft(float v) {
  BlockInterleaver &il = rxIl_[rxFillIdx_];
  if (!il.Full()) il.LoadFetchWalk(v);
}

void Modem110A::EqualiseUnknown(const cf *window, cf scr) {
  cf y = EqualiserOutput(window);
  cf z = y * std::conj(scr);
  const int bps = rxInfo_->bitsPerSymbol;
  const int step = bps == 1 ? 4 : bps == 2 ? 2 : 1;
  int point = 0;
  float best = 0.0f;
  for (int q = 0; q < 8; q += step) {
    float proj = (z * std::conj(Point(q))).real();
    if (proj > best) {
      best = proj;
      point = q;
    }
  }
  // errSum_ drifts with rounding; never let the scale go negative
  float m = best * (1.0f / (std::fabs(errSum_) + 0.000001f));
  if (rxMode_ == M110A_4800S) {
    int v = InvGray8(point);
    for (int b = 2; b >= 0; --b) PushDecodedBit((v >> b) & 1);
  } else if (bps == 1) {
    LoadSoft(point == 0 ? m : -m);
  } else {
    int v = bps == 2 ? InvGray4(point) : InvGray8(point);
    for (int b = bps - 1; b >= 0; --b) LoadSoft(((v >> b) & 1) ? -m : m);
  }
  cf r = 0.01f * Point(point) * scr;
  cf e = r - y;
  float a = std::abs(e);
  errSum_ += a - errRing_[errIdx_];
  errRing_[errIdx_] = a;
  errIdx_ = (errIdx_ + 1) & 255;
  EqualiserUpdate(e);
  for (int i = 39; i > 32; --i) reg_[i] = reg_[i - 1];
  reg_[32] = r;
}

void Modem110A::TrainOnPreamble(int start, int mode) {
  cf ref[480];
  for (int k = 0; k < 288; ++k) ref[k] = preFixed_[k];
  for (int k = 0; k < 64; ++k) ref[288 + k] = preD_[mode * 64 + k];
  for (int k = 0; k < 96; ++k) ref[352 + k] = preCount_[k];
  for (int k = 0; k < 32; ++k) ref[448 + k] = preFixed_[k];  // channel symbol 0
  for (int n = 0; n < 480; ++n) EqualiseKnown(&filt_[start + 2 * n], ref[n]);
  EqualiserRestartCovariance();
}

void Modem110A::DemodulateDataBlock(int start) {
  const unsigned gen = resetGen_;
  const Modem110AModeInfo &m = *rxInfo_;
  if (m.rate == 75) {
    Demodulate75(start);
  } else {
    const int per = m.dataPerFrame + m.probePerFrame;
    const int frames = 480 / per;
    int n = 0;
    for (int f = 0; f < frames; ++f) {
      for (int k = 0; k < m.dataPerFrame; ++k, ++n) {
        EqualiseUnknown(&filt_[start + 2 * n], scrPhasor_[rxScr_]);
        rxScr_ = (rxScr_ + 1) % 160;
        if (resetGen_ != gen) return;  // reset from inside the byte callback
      }
      ++rxFrame_;
      const cf *pts = nullptr;
      if (rxFrame_ == m.framesPerBlock - 1) {
        pts = probePts_;
      } else if (rxFrame_ >= m.framesPerBlock) {
        pts = probePts_ + 20;
        rxFrame_ = 0;
      }
      for (int k = 0; k < m.probePerFrame; ++k, ++n) {
        cf p = pts ? pts[k] : cf(1.0f, 0.0f);
        EqualiseKnown(&filt_[start + 2 * n], p * scrPhasor_[rxScr_]);
        rxScr_ = (rxScr_ + 1) % 160;
      }
    }
  }
  EqualiserRestartCovariance();
  if (decoding_) {
    DecodeBlockBits();
    if (resetGen_ != gen) return;
  }
  SwitchDeinterleavers();
}

void Modem110A::Demodulate75(int start) {
  const Modem110AModeInfo &m = *rxInfo_;
  static const float kSoft[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
  for (int cs = 0; cs < 15; ++cs) {
    const cf *x = &filt_[start + 64 * cs];
    int set = 0;
    if (++rxFrame_ >= m.framesPerBlock) {
      set = 4;
      rxFrame_ = 0;
    }
    float E[4][32];
    float score[4], sum = 0.0f, best = 0.0f;
    int bc = 0;
    for (int c = 0; c < 4; ++c) {
      cf ref[32];
      for (int k = 0; k < 32; ++k)
        ref[k] = Point(kM110AChannelPattern[set + c][k % 8]) * scrPhasor_[(rxScr_ + k) % 160];
      score[c] = 0.0f;
      for (int t = 0; t < 32; ++t) {
        cf acc(0, 0);
        for (int k = 0; k < 32; ++k) acc += x[t + 2 * k] * std::conj(ref[k]);
        E[c][t] = std::norm(acc);
        score[c] += E[c][t] * profile_[t];
      }
      sum += score[c];
      if (score[c] > best) {
        best = score[c];
        bc = c;
      }
    }
    for (int t = 0; t < 32; ++t) profile_[t] = 0.99f * profile_[t] + 0.01f * E[bc][t];
    float mag = sum > 0.0f ? std::sqrt(best / sum) : 0.0f;
    LoadSoft(kSoft[bc][0] * mag);
    LoadSoft(kSoft[bc][1] * mag);
    rxScr_ = (rxScr_ + 32) % 160;
  }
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
    PushDecodedBit(ViterbiDecodeBit(a, b));
    if (resetGen_ != gen) return;
  }
  if (il.Empty()) {
    rxReadIdx_ ^= 1;
    CheckLock();
  }
}

void Modem110A::ViterbiReset() {
  for (int s = 0; s < 64; ++s) pathMetric_[s] = 0.0f;
  pathMetric_[0] = 0.1f;
  for (auto &v : pathMem_) v = 0;
  pathCol_ = 0;
}

int Modem110A::ViterbiDecodeBit(float a, float b) {
  const float ap = a > 0 ? a : 0, am = a < 0 ? -a : 0;
  const float bp = b > 0 ? b : 0, bm = b < 0 ? -b : 0;
  // indexed by (T1 << 1 | T2)
  const float bv[4] = {ap + bp, ap + bm, am + bp, am + bm};
  float nm[64];
  uint8_t *col = &pathMem_[pathCol_ * 64];
  for (int j = 0; j < 64; ++j) {
    const int p0 = 2 * (j & 31), p1 = p0 + 1;
    const int hi = j >= 32 ? 64 : 0;
    float c0 = 0.999f * pathMetric_[p0] + 0.001f * bv[kEnc.out[p0 + hi]];
    float c1 = 0.999f * pathMetric_[p1] + 0.001f * bv[kEnc.out[p1 + hi]];
    if (c0 > c1) {
      nm[j] = c0;
      col[j] = static_cast<uint8_t>(p0);
    } else {
      nm[j] = c1;
      col[j] = static_cast<uint8_t>(p1);
    }
  }
  int bestState = 0;
  float best = 0.0f;
  for (int j = 0; j < 64; ++j) {
    pathMetric_[j] = nm[j];
    if (nm[j] > best) {
      best = nm[j];
      bestState = j;
    }
  }
  int s = bestState, c = pathCol_;
  for (int i = 0; i < 143; ++i) {
    s = pathMem_[c * 64 + s];
    c = c == 0 ? 143 : c - 1;
  }
  pathCol_ = (pathCol_ + 1) % 144;
  return (s >> 5) & 1;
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
  if (rxMode_ >= 2) {
    bool lost = knownSymbols_ > 0 && static_cast<float>(signErrors_) / knownSymbols_ > 0.2f;
    signErrors_ = knownSymbols_ = 0;
    ++rxStats_.lockChecks;
    if (lost) ResetRx();
    return;
  }
  ++rxStats_.lockChecks;
  float hi = profile_[0], lo = profile_[0];
  for (float p : profile_) {
    if (p > hi) hi = p;
    if (p < lo) lo = p;
  }
  if (lo > 0.0f && hi / lo < 2.0f) ResetRx();
}
