#include "audio/m110a/m110a_equaliser.h"

#include <algorithm>
#include <cmath>

#include "audio/m110a/m110a_tables.h"

namespace {
using cf = std::complex<float>;
using cd = std::complex<double>;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kSymbolRate = 2400.0;
constexpr double kSampleRate = 4800.0;

cf Point(int v) { return std::polar(1.0f, static_cast<float>(M_PI / 4) * (v & 7)); }

// How far a decision at this signal-to-noise ratio can be trusted, from its
// chance of being wrong on two, four or eight points (step 4, 2, 1).
float Trust(double snr, int step) {
  auto Q = [](double x) { return 0.5 * std::erfc(x / std::sqrt(2.0)); };
  double p;
  if (step == 4)
    p = Q(std::sqrt(2.0 * snr));
  else if (step == 2)
    p = 2.0 * Q(std::sqrt(snr));
  else
    p = 2.0 * Q(std::sqrt(2.0 * snr) * std::sin(M_PI / 8));
  return static_cast<float>(std::clamp(1.0 - 4.0 * p, 0.0, 1.0));
}

// A = L L^H in place for the n x n Hermitian matrix A (row-major; the lower
// triangle is read and overwritten). False when A is not positive definite.
bool Cholesky(cd *A, int n) {
  for (int j = 0; j < n; ++j) {
    double d = A[j * n + j].real();
    for (int k = 0; k < j; ++k) d -= std::norm(A[j * n + k]);
    if (!(d > 0.0)) return false;
    const double l = std::sqrt(d);
    A[j * n + j] = l;
    const double inv = 1.0 / l;
    for (int i = j + 1; i < n; ++i) {
      cd s = A[i * n + j];
      for (int k = 0; k < j; ++k) s -= A[i * n + k] * std::conj(A[j * n + k]);
      A[i * n + j] = s * inv;
    }
  }
  return true;
}

// Solves L L^H x = b with the factor from Cholesky(); x may alias b.
void CholeskySolve(const cd *L, int n, const cd *b, cd *x) {
  for (int i = 0; i < n; ++i) {
    cd s = b[i];
    for (int k = 0; k < i; ++k) s -= L[i * n + k] * x[k];
    x[i] = s / L[i * n + i].real();
  }
  for (int i = n - 1; i >= 0; --i) {
    cd s = x[i];
    for (int k = i + 1; k < n; ++k) s -= std::conj(L[k * n + i]) * x[k];
    x[i] = s / L[i * n + i].real();
  }
}

// Memories of the normal equations, in symbols: about a frame, a few
// frames, a sixth of a second, two thirds of a second.
constexpr double kMemory[4] = {30.0, 100.0, 400.0, 1600.0};
constexpr int kTrainChunk = 48;  // training rows go into the memories in frame-sized chunks
// How far past the last probe a response is carried on from the two before
// (in probe spacings; the tentative pass reaches about two).
constexpr double kReach = 3.0;
// Share of a row's channel energy on trusted symbols below which the row
// stays out of the longer memories.
constexpr double kTrusted = 0.6;
// The fine offset moves a turn further from the preamble's own estimate only
// when that turn adds up this much better: in a deep fade at 0 dB the three
// read within a few per cent of each other, and a turn taken on noise leaves
// the data 9.4 Hz off.
constexpr double kTurnMargin = 1.25;
// The noise per sample spreads over the channel filter's 3600 Hz of the
// 4800 Hz: in the signal's band it is 4/3 of what the samples' variance says,
// and a symbol's posterior is that much broader than its ratio gives.
constexpr double kNoiseInBand = 0.75;
// Weight of one probe in the running judgement of each smoothing span.
constexpr double kStrayWeight = 0.02;
}  // namespace

M110AEqualiser::M110AEqualiser() {
  C_.assign(kDim * kDim, cd(0, 0));
  Start(0.0f);
}

void M110AEqualiser::Start(float offsetHz) {
  raw_.clear();
  der_.clear();
  base_ = derEnd_ = 0;
  ncoHz_ = offsetHz;
  ncoPhase_ = 0.0;
  fllRate_ = 0.0;
  for (cf &s : sym_) s = cf(0, 0);
  for (float &r : rel_) r = 0.0f;
  off_ = kPad;
  centre_ = kTaps / 2;
  layout_ = Layout();
  data0_ = frame_ = 0;
  for (int i = 0; i < kMemories; ++i) {
    Memory &m = mem_[i];
    m.memory = kMemory[i];
    m.R.assign(kTaps * kTaps, cd(0, 0));
    m.c[0].assign(kTaps, cd(0, 0));
    m.c[1].assign(kTaps, cd(0, 0));
  }
  for (Candidate &c : cand_) {
    for (auto &ph : c.g)
      for (cf &t : ph) t = cf(0, 0);
    c.err = 0.0;
  }
  chosen_ = 0;
  for (Anchored *e : {&est_[0], &est_[1], &older_}) {
    for (auto &ph : e->g)
      for (cf &t : ph) t = cf(0, 0);
    e->at = 0.0;
  }
  for (cd &v : C_) v = cd(0, 0);
  for (auto &u : U_)
    for (cd &v : u) v = cd(0, 0);
  for (double &e : eig_) e = 0.0;
  rank_ = 0;
  probes_ = 0;
  noise_ = 1.0;
  trained_ = false;
  judged_ = wrong_ = 0;
  rows_.clear();
  rowsLast_ = -1;
  head_ = 0;
  for (double &v : stray_) v = 0.0;
  strayEnergy_ = 1e-30;
  for (auto &ph : before_.g)
    for (cf &t : ph) t = cf(0, 0);
  before_.at = 0.0;
  assumed_.clear();
  assumedFrom_ = 0;
}

void M110AEqualiser::Push(const cf *x, int n) {
  raw_.insert(raw_.end(), x, x + n);
  der_.resize(raw_.size());
}

void M110AEqualiser::Derotate(long upTo) {
  const long end = std::min(upTo, Pushed());
  const double step = -kTwoPi * ncoHz_ / kSampleRate;
  for (; derEnd_ < end; ++derEnd_) {
    const long i = derEnd_ - base_;
    der_[i] = raw_[i] *
              cf(static_cast<float>(std::cos(ncoPhase_)), static_cast<float>(std::sin(ncoPhase_)));
    ncoPhase_ += step;
    if (ncoPhase_ > kTwoPi) ncoPhase_ -= kTwoPi;
    if (ncoPhase_ < -kTwoPi) ncoPhase_ += kTwoPi;
  }
}

void M110AEqualiser::Rederotate(double hz) {
  ncoHz_ = hz;
  ncoPhase_ = 0.0;
  derEnd_ = base_;
}

M110AEqualiser::cf M110AEqualiser::Sample(long i) {
  if (i >= derEnd_) Derotate(i + 1);
  if (i < base_ || i >= derEnd_) return cf(0, 0);
  return der_[i - base_];
}

double M110AEqualiser::SignalPower() const {
  double s = 0.0;
  for (const auto &ph : est_[0].g)
    for (const cf &t : ph) s += std::norm(t);
  return 0.5 * s;
}

double M110AEqualiser::RefineOffset(const cf *known, int n) {
  // Correlations of 32-symbol segments at every delay of the window; the
  // products of neighbouring segments and of segments eight apart give the
  // residual rotation, the first coarse and unambiguous, the second fine.
  const int segs = n / 32;
  const int span = 4 * kPad + 1;
  std::vector<cf> C(static_cast<size_t>(segs) * span);
  for (int i = 0; i < segs; ++i)
    for (int d = 0; d < span; ++d) {
      cf acc(0, 0);
      const long at = 2L * (32 * i + kPad) + d - 2 * kPad;
      for (int k = 0; k < 32; ++k) acc += Sample(at + 2 * k) * std::conj(known[32 * i + k]);
      C[static_cast<size_t>(i) * span + d] = acc;
    }
  auto lagSum = [&](int lag) {
    cd z(0, 0);
    for (int i = lag; i < segs; ++i)
      for (int d = 0; d < span; ++d)
        z += cd(C[static_cast<size_t>(i) * span + d] *
                std::conj(C[static_cast<size_t>(i - lag) * span + d]));
    return z;
  };
  const double seg = 32.0 / kSymbolRate;
  const cd z1 = lagSum(1);
  if (std::abs(z1) == 0.0) return 0.0;
  double f = std::arg(z1) / (kTwoPi * seg);
  if (segs > 8) {
    const cd z8 = lagSum(8) * std::polar(1.0, -kTwoPi * f * 8 * seg);
    if (std::abs(z8) > 0.0) f += std::arg(z8) / (kTwoPi * 8 * seg);
    // The fine step is ambiguous by one turn in eight segments (9.4 Hz): a
    // noisy coarse value in a fade lands a turn off and the whole message is
    // lost. The turn whose segments add up best across the span wins.
    auto coherent = [&](double hz) {
      double e = 0.0;
      for (int d = 0; d < span; ++d) {
        cd z(0, 0);
        for (int i = 0; i < segs; ++i)
          z += cd(C[static_cast<size_t>(i) * span + d]) * std::polar(1.0, -kTwoPi * hz * i * seg);
        e += std::norm(z);
      }
      return e;
    };
    const double turn = 1.0 / (8 * seg);
    const double fineE = coherent(f);
    double best = f, bestE = fineE;
    for (double cand : {f - turn, f + turn}) {
      const double e = coherent(cand);
      const double need = std::fabs(cand) < std::fabs(f) ? 1.0 : kTurnMargin;
      if (e > bestE && e > need * fineE) {
        bestE = e;
        best = cand;
      }
    }
    f = best;
  }
  return f;
}

void M110AEqualiser::WideEstimate(const cf *known, int n) {
  // Least squares over the whole trained span with a window twice as wide
  // as the working one; the working window is then centred on its energy.
  const int W = kWide;
  const int offW = kPad - kWide / 2;
  std::vector<cd> R(W * W, cd(0, 0));
  std::vector<cd> c[2] = {std::vector<cd>(W, cd(0, 0)), std::vector<cd>(W, cd(0, 0))};
  cd phi[kWide];
  for (int m = offW + W - 1; m <= offW + n - 1; ++m) {
    for (int t = 0; t < W; ++t) phi[t] = cd(known[m - offW - t]);
    for (int t = 0; t < W; ++t) {
      const cd a = std::conj(phi[t]);
      for (int u = 0; u <= t; ++u) R[t * W + u] += a * phi[u];
      c[0][t] += a * cd(Sample(2L * m));
      c[1][t] += a * cd(Sample(2L * m + 1));
    }
  }
  double tr = 0.0;
  for (int t = 0; t < W; ++t) tr += R[t * W + t].real();
  for (int t = 0; t < W; ++t) R[t * W + t] += 1e-6 * tr / W + 1e-12;
  if (!Cholesky(R.data(), W)) return;
  double e[kWide], sum = 0.0, moment = 0.0;
  for (int t = 0; t < W; ++t) e[t] = 0.0;
  for (int p = 0; p < 2; ++p) {
    std::vector<cd> g(W);
    CholeskySolve(R.data(), W, c[p].data(), g.data());
    for (int t = 0; t < W; ++t) e[t] += std::norm(g[t]);
  }
  for (int t = 0; t < W; ++t) {
    sum += e[t];
    moment += t * e[t];
  }
  const double centre = sum > 0.0 ? moment / sum : 0.5 * (W - 1);
  int t0 = static_cast<int>(std::lround(centre - 0.5 * (kTaps - 1)));
  t0 = std::clamp(t0, 0, W - kTaps);
  off_ = offW + t0;
}

void M110AEqualiser::SolveFull(const Memory &m, Taps &g) const {
  std::vector<cd> A(kTaps * kTaps);
  double tr = 0.0;
  for (int t = 0; t < kTaps; ++t) tr += m.R[t * kTaps + t].real();
  for (int t = 0; t < kTaps; ++t)
    for (int u = 0; u <= t; ++u) A[t * kTaps + u] = m.R[t * kTaps + u];
  for (int t = 0; t < kTaps; ++t) A[t * kTaps + t] += 1e-6 * tr / kTaps + 1e-12;
  if (!Cholesky(A.data(), kTaps)) return;
  cd x[kTaps];
  for (int p = 0; p < 2; ++p) {
    CholeskySolve(A.data(), kTaps, m.c[p].data(), x);
    for (int t = 0; t < kTaps; ++t) g[p][t] = cf(x[t]);
  }
}

void M110AEqualiser::Project(const std::vector<cd> &Rl, const std::vector<cd> *c, cd *A,
                             cd *b) const {
  // The normal equations of the leading directions' coefficients (A lower
  // triangle, rank_ x rank_) from those of the taps.
  const int r = rank_, L = kTaps;
  cd R[kTaps * kTaps];
  for (int t = 0; t < L; ++t)
    for (int u = 0; u <= t; ++u) {
      R[t * L + u] = Rl[t * L + u];
      R[u * L + t] = std::conj(Rl[t * L + u]);
    }
  for (int k = 0; k < r * r; ++k) A[k] = cd(0, 0);
  for (int k = 0; k < r; ++k) b[k] = cd(0, 0);
  for (int p = 0; p < 2; ++p) {
    cd RU[kMaxRank][kTaps];
    for (int t = 0; t < L; ++t) {
      const cd *row = &R[t * L];
      for (int k = 0; k < r; ++k) {
        const cd *uk = &U_[k][p * L];
        cd s(0, 0);
        for (int u = 0; u < L; ++u) s += row[u] * uk[u];
        RU[k][t] = s;
      }
    }
    for (int j = 0; j < r; ++j) {
      const cd *uj = &U_[j][p * L];
      cd bj(0, 0);
      for (int t = 0; t < L; ++t) bj += std::conj(uj[t]) * c[p][t];
      b[j] += bj;
      for (int k = 0; k <= j; ++k) {
        cd a(0, 0);
        for (int t = 0; t < L; ++t) a += std::conj(uj[t]) * RU[k][t];
        A[j * r + k] += a;
      }
    }
  }
}

void M110AEqualiser::FromSubspace(const cd *coef, Taps &g) const {
  for (int p = 0; p < 2; ++p)
    for (int t = 0; t < kTaps; ++t) {
      cd v(0, 0);
      for (int k = 0; k < rank_; ++k) v += coef[k] * U_[k][p * kTaps + t];
      g[p][t] = cf(v);
    }
}

void M110AEqualiser::SolveSubspace(const Memory &m, Taps &g) const {
  // The coefficients of the leading directions that best fit the memory's
  // rows.
  const int r = rank_;
  cd A[kMaxRank * kMaxRank], b[kMaxRank];
  Project(m.R, m.c, A, b);
  double tr = 0.0;
  for (int k = 0; k < r; ++k) tr += A[k * r + k].real();
  for (int k = 0; k < r; ++k) A[k * r + k] += 1e-6 * tr / r + 1e-12;
  cd c[kMaxRank] = {};
  if (r > 0 && Cholesky(A, r)) CholeskySolve(A, r, b, c);
  FromSubspace(c, g);
}

void M110AEqualiser::Smoothed(long probe, Anchored &out) {
  // A straight line in time through the coefficients of the leading
  // directions, fitted to the rows of the probes up to K either side:
  // fading moves the response little from one probe to the next, and the
  // line follows its turning without the lag of a one-sided memory. K is
  // the one whose estimate is judged nearest the response: the fit without
  // the probe's own rows, matched against them, gives how far the line
  // strays over its span (beyond what the noise explains); that and the
  // noise the fit keeps are weighed against the probe's rows alone.
  const long first = rowsLast_ - static_cast<long>(rows_.size()) + 1;
  const ProbeRows &mid = rows_[probe - first];
  out.at = mid.at;
  const int r = rank_, r2 = 2 * rank_;
  auto raw = [&] { std::copy(&mid.raw[0][0], &mid.raw[0][0] + 2 * kTaps, &out.g[0][0]); };
  if (r == 0) {
    raw();
    return;
  }
  const int K = kLook;
  const long j0 = std::max(first, probe - static_cast<long>(K));
  const long j1 = std::min(rowsLast_, probe + static_cast<long>(K));
  const int nj = static_cast<int>(j1 - j0 + 1);
  std::vector<cd> A(static_cast<size_t>(nj) * r * r), b(static_cast<size_t>(nj) * r);
  std::vector<double> tau(nj);
  const double F = layout_.nData + layout_.nKnown;
  // The noise per sample from each probe's own fit (its residual over the
  // samples left once the coefficients are taken out).
  double eIn = 0.0, dof = 0.0;
  for (int i = 0; i < nj; ++i) {
    const ProbeRows &q = rows_[j0 + i - first];
    cd *Ai = &A[static_cast<size_t>(i) * r * r], *bi = &b[static_cast<size_t>(i) * r];
    Project(q.R, q.c, Ai, bi);
    tau[i] = (q.at - mid.at) / F;
    cd L[kMaxRank * kMaxRank], x[kMaxRank];
    std::copy(Ai, Ai + r * r, L);
    double tr = 0.0;
    for (int k = 0; k < r; ++k) tr += L[k * r + k].real();
    for (int k = 0; k < r; ++k) L[k * r + k] += 1e-6 * tr / r + 1e-12;
    if (!Cholesky(L, r)) continue;
    CholeskySolve(L, r, bi, x);
    double e = q.yy;
    for (int k = 0; k < r; ++k) e -= (std::conj(bi[k]) * x[k]).real();
    eIn += std::max(e, 0.0);
    dof += std::max(q.nobs - r, 1);
  }
  const double s2 = dof > 0.0 ? eIn / dof : noise_;
  const int ip = static_cast<int>(probe - j0);
  const cd *Ap = &A[static_cast<size_t>(ip) * r * r], *bp = &b[static_cast<size_t>(ip) * r];
  auto full = [&](const cd *Al, int i, int k) {  // A_l[i][k] from its lower triangle
    return i >= k ? Al[i * r + k] : std::conj(Al[k * r + i]);
  };
  // The line through the probes within k of this one (without its own rows
  // when leaveOut): coefficients x, and the noise it keeps in the probe's
  // metric, tr(A_p C) with C the covariance of x over the noise.
  auto fit = [&](int k, bool leaveOut, cd *x, double *kept) {
    cd M[4 * kMaxRank * kMaxRank] = {}, v[2 * kMaxRank] = {};
    int used = 0;
    for (int i = 0; i < nj; ++i) {
      if (std::abs(i - ip) > k || (leaveOut && i == ip)) continue;
      ++used;
      const cd *Ai = &A[static_cast<size_t>(i) * r * r], *bi = &b[static_cast<size_t>(i) * r];
      const double t = tau[i];
      for (int a = 0; a < r; ++a) {
        v[a] += bi[a];
        v[r + a] += t * bi[a];
        for (int c = 0; c <= a; ++c) {
          M[a * r2 + c] += Ai[a * r + c];
          M[(r + a) * r2 + r + c] += t * t * Ai[a * r + c];
        }
        for (int c = 0; c < r; ++c) M[(r + a) * r2 + c] += t * full(Ai, a, c);
      }
    }
    if (used == 0) return false;
    double tr = 0.0;
    for (int a = 0; a < r2; ++a) tr += M[a * r2 + a].real();
    for (int a = 0; a < r2; ++a) M[a * r2 + a] += 1e-6 * tr / r2 + 1e-12;
    // One probe gives no slope: the line is then a constant.
    const int n = used == 1 ? r : r2;
    if (n == r)
      for (int a = 0; a < r; ++a)
        for (int c = 0; c <= a; ++c) M[a * r + c] = M[a * r2 + c];
    if (!Cholesky(M, n)) return false;
    CholeskySolve(M, n, v, x);
    double t = 0.0;
    for (int c = 0; c < r; ++c) {
      cd e[2 * kMaxRank] = {}, col[2 * kMaxRank];
      e[c] = 1.0;
      CholeskySolve(M, n, e, col);
      for (int a = 0; a < r; ++a) t += (full(Ap, c, a) * col[a]).real();
    }
    *kept = s2 * t;
    return true;
  };
  auto misfit = [&](const cd *x) {
    double e = mid.yy;
    for (int a = 0; a < r; ++a) {
      e -= 2.0 * (std::conj(bp[a]) * x[a]).real();
      for (int c = 0; c < r; ++c) e += (std::conj(x[a]) * full(Ap, a, c) * x[c]).real();
    }
    return e;
  };
  // The probe's rows alone keep the noise of r coefficients.
  cd best[2 * kMaxRank] = {};
  double bestErr = 0.0;
  if (!fit(0, false, best, &bestErr)) {
    raw();
    return;
  }
  // The line's stray grows with the response's energy (a faster turn of a
  // strong path strays further): it is judged relative to that energy, so
  // in a fade, where the noise dominates, the longer spans win.
  double P = 0.0;
  for (int a = 0; a < r; ++a)
    for (int c = 0; c < r; ++c) P += (std::conj(best[a]) * full(Ap, a, c) * best[c]).real();
  P = std::max(P - r * s2, s2);
  strayEnergy_ = (1.0 - kStrayWeight) * strayEnergy_ + kStrayWeight * P;
  for (int k = 1; k <= K; ++k) {
    cd x[2 * kMaxRank], xo[2 * kMaxRank];
    double kept = 0.0, keptOut = 0.0;
    if (!fit(k, true, xo, &keptOut) || !fit(k, false, x, &kept)) continue;
    // Over a second or so: the fading's pace changes slowly, one probe's
    // figure is mostly noise.
    stray_[k] = (1.0 - kStrayWeight) * stray_[k] +
                kStrayWeight * (misfit(xo) - mid.nobs * s2 - keptOut);
    const double err = std::max(stray_[k] / strayEnergy_, 0.0) * P + kept;
    if (err < bestErr) {
      bestErr = err;
      std::copy(x, x + r, best);
    }
  }
  FromSubspace(best, out.g);
}

void M110AEqualiser::UpdateSubspace(const Taps &g, bool first) {
  // Long-term covariance of the medium memory's full estimate; its leading
  // eigenvectors by one step of power iteration per frame from the last ones.
  cd v[kDim];
  for (int p = 0; p < 2; ++p)
    for (int t = 0; t < kTaps; ++t) v[p * kTaps + t] = cd(g[p][t]);
  const double F = layout_.nData + layout_.nKnown;
  const double lam = std::exp(-F / mem_[1].memory);
  const double nu = noise_ * (1.0 - lam) / ((1.0 + lam) * F);  // per entry
  const double a = first ? 1.0 : 1.0 / std::min(probes_ + 2, 50);
  for (int i = 0; i < kDim; ++i)
    for (int j = 0; j < kDim; ++j)
      C_[i * kDim + j] = (1.0 - a) * C_[i * kDim + j] + a * v[i] * std::conj(v[j]);
  if (first)
    for (int i = 0; i < kDim; ++i) C_[i * kDim + i] += nu;
  const int iters = first ? 8 : 1;
  for (int k = 0; k < kMaxRank; ++k) {
    // The directions beyond the paths found are refreshed every fourth
    // probe only: they matter once a new path rises.
    if (!first && k > rank_ && (probes_ & 3) != 0) continue;
    cd w[kDim];
    double n0 = 0.0;
    for (int i = 0; i < kDim; ++i) n0 += std::norm(U_[k][i]);
    if (n0 == 0.0) {
      for (int i = 0; i < kDim; ++i) U_[k][i] = cd(i == (k * 11 + 5) % kDim ? 1.0 : 0.0, 0.0);
      if (k == 0) {
        double nv = 0.0;
        for (int i = 0; i < kDim; ++i) nv += std::norm(v[i]);
        if (nv > 0.0)
          for (int i = 0; i < kDim; ++i) U_[0][i] = v[i] / std::sqrt(nv);
      }
    }
    for (int it = 0; it < iters; ++it) {
      double e = 0.0;
      for (int i = 0; i < kDim; ++i) {
        cd s(0, 0);
        for (int j = 0; j < kDim; ++j) s += C_[i * kDim + j] * U_[k][j];
        w[i] = s;
        e += (std::conj(U_[k][i]) * s).real();
      }
      eig_[k] = e;  // Rayleigh quotient of the vector before the step
      for (int j = 0; j < k; ++j) {
        cd d(0, 0);
        for (int i = 0; i < kDim; ++i) d += std::conj(U_[j][i]) * w[i];
        for (int i = 0; i < kDim; ++i) w[i] -= d * U_[j][i];
      }
      double nw = 0.0;
      for (int i = 0; i < kDim; ++i) nw += std::norm(w[i]);
      if (nw <= 0.0) break;
      const double inv = 1.0 / std::sqrt(nw);
      for (int i = 0; i < kDim; ++i) U_[k][i] = w[i] * inv;
    }
  }
  // Directions well above the estimate's own noise are paths.
  // The smallest direction kept is taken as noise too, in case the estimate
  // is noisier than its memory says (few rows against many taps).
  const double floor = std::max(nu, eig_[kMaxRank - 1]);
  rank_ = 1;
  while (rank_ < kMaxRank - 1 && eig_[rank_] > 4.0 * floor && eig_[rank_] > 1e-4 * eig_[0]) ++rank_;
}

void M110AEqualiser::Resolve(bool first) {
  SolveFull(mem_[1], cand_[3].g);
  SolveFull(mem_[3], cand_[4].g);
  UpdateSubspace(cand_[3].g, first);
  // Inside the subspace only: a long memory's full estimate of a turning
  // channel leaks outside it, and a path not yet in it is the full
  // candidates' case.
  for (int i = 0; i < 3; ++i) SolveSubspace(mem_[i], cand_[i].g);
}

void M110AEqualiser::AddRows(long a, long b, cd *R, cd *c0, cd *c1) {
  // Normal equations of rows a..b. R's diagonals are sliding sums over the
  // symbol sequence, so each takes one full sum and then one step per tap.
  const int L = kTaps;
  if (b < a) return;
  for (int d = 0; d < L; ++d) {
    cd acc(0, 0);
    for (long m = a; m <= b; ++m) acc += cd(std::conj(Sym(m - off_ - d)) * Sym(m - off_));
    R[d * L] += acc;
    for (int u = 0; u + d + 1 < L; ++u) {
      acc += cd(std::conj(Sym(a - 1 - off_ - u - d)) * Sym(a - 1 - off_ - u)) -
             cd(std::conj(Sym(b - off_ - u - d)) * Sym(b - off_ - u));
      R[(u + 1 + d) * L + u + 1] += acc;
    }
  }
  for (long m = a; m <= b; ++m) {
    const cf x0 = Sample(2 * m), x1 = Sample(2 * m + 1);
    for (int t = 0; t < L; ++t) {
      const cf s = std::conj(Sym(m - off_ - t));
      c0[t] += cd(s * x0);
      c1[t] += cd(s * x1);
    }
  }
}

void M110AEqualiser::ProbeUpdate(long r0, long r1, long q0, long q1, double at) {
  // The longer memories take rows r0..r1, each weighted by how much of the
  // channel's energy meets trusted symbols in it. The shortest memory takes
  // the rows q0..q1 that hold the probe, fitted to its known symbols alone
  // once the decided data's part is taken out with the estimate in use:
  // after a deep fade the decisions can be rotated as a whole together with
  // the estimate, but their product still is the right signal, so what is
  // left is the probe's own response. The candidates are scored on the
  // known share of the rows.
  const int L = kTaps;
  double e[kTaps], et = 0.0;
  for (int t = 0; t < L; ++t) {
    e[t] = std::norm(cand_[4].g[0][t]) + std::norm(cand_[4].g[1][t]);
    et += e[t];
  }
  if (et <= 0.0) {
    for (double &v : e) v = 1.0;
    et = L;
  }
  std::vector<cd> Rk(L * L, cd(0, 0)), Rt(L * L, cd(0, 0));
  std::vector<cd> ck[2] = {std::vector<cd>(L, cd(0, 0)), std::vector<cd>(L, cd(0, 0))};
  std::vector<cd> ct[2] = {std::vector<cd>(L, cd(0, 0)), std::vector<cd>(L, cd(0, 0))};
  double eCand[kCandidates] = {}, wKnown = 0.0, yy = 0.0;
  int nobs = 0;
  cf phi[kTaps], psi[kTaps];
  // The data are taken out with the estimate carried on from the last two
  // probes' (two paths turning opposite ways change the response's shape).
  const double span = est_[0].at - older_.at > 0.0 ? est_[0].at - older_.at : 1e9;
  // Rows whose trusted share is under kTrusted are left out of the longer
  // memories; the runs of rows kept go in by sliding sums.
  long runStart = -1;
  auto flush = [&](long end) {
    if (runStart >= 0) AddRows(runStart, end, Rt.data(), ct[0].data(), ct[1].data());
    runStart = -1;
  };
  for (long m = std::min(r0, q0); m <= std::max(r1, q1); ++m) {
    double known = 0.0, trusted = 0.0;
    int k0 = L, k1 = -1;  // the known taps of the row (one run: the probe)
    for (int t = 0; t < L; ++t) {
      const long n = m - off_ - t;
      phi[t] = Sym(n);
      const float r = rel_[n & kSymMask];
      if (r >= 2.0f) {
        psi[t] = phi[t];
        known += e[t];
        k0 = std::min(k0, t);
        k1 = t;
      } else {
        psi[t] = cf(0, 0);
      }
      trusted += std::min(r, 1.0f) * e[t];
    }
    known /= et;
    trusted /= et;
    const bool inR = m >= r0 && m <= r1;
    // With the data assumed known, every row of the span is fitted.
    const bool inQ = (m >= q0 && m <= q1) || (inR && !assumed_.empty());
    if (inR && trusted >= kTrusted) {
      if (runStart < 0) runStart = m;
    } else {
      flush(m - 1);
    }
    for (int p = 0; p < 2; ++p) {
      const cf x = Sample(2 * m + p);
      if (inR && known > 0.0)
        for (int i = 0; i < kCandidates; ++i) {
          cf pr(0, 0);
          for (int t = 0; t < L; ++t) pr += cand_[i].g[p][t] * phi[t];
          eCand[i] += known * std::norm(x - pr);
        }
      if (inQ && k1 >= 0) {
        cf y = x;
        for (int t = 0; t < L; ++t)
          if (t < k0 || t > k1) {
            const long n = m - off_ - t;
            const float w = static_cast<float>(std::clamp((n - older_.at) / span, 0.0, kReach));
            y -= (older_.g[p][t] + w * (est_[0].g[p][t] - older_.g[p][t])) * phi[t];
          }
        for (int t = k0; t <= k1; ++t) ck[p][t] += cd(std::conj(psi[t]) * y);
        yy += std::norm(y);
        ++nobs;
      }
    }
    if (inR) wKnown += known;
    if (inQ)
      for (int t = k0; t <= k1; ++t) {
        const cd ak = cd(std::conj(psi[t]));
        for (int v = k0; v <= t; ++v) Rk[t * L + v] += ak * cd(psi[v]);
      }
  }
  flush(std::min(r1, std::max(r1, q1)));
  const double per = 1.0 / (2.0 * std::max(wKnown, 1e-9));
  for (int i = 0; i < kCandidates; ++i) cand_[i].err = 0.8 * cand_[i].err + 0.2 * eCand[i] * per;
  const double F = layout_.nData + layout_.nKnown;
  for (int k = 0; k < kMemories; ++k) {
    Memory &mem = mem_[k];
    const std::vector<cd> &R = k == 0 ? Rk : Rt;
    const std::vector<cd> *c = k == 0 ? ck : ct;
    const double lam = std::exp(-F / mem.memory);
    for (int i = 0; i < L * L; ++i) mem.R[i] = lam * mem.R[i] + R[i];
    for (int p = 0; p < 2; ++p)
      for (int t = 0; t < L; ++t) mem.c[p][t] = lam * mem.c[p][t] + c[p][t];
  }
  ++probes_;
  Resolve(false);
  chosen_ = 0;
  for (int i = 1; i < kCandidates; ++i)
    if (cand_[i].err < cand_[chosen_].err) chosen_ = i;
  for (int p = 0; p < 2; ++p)
    for (int t = 0; t < L; ++t) est_[1].g[p][t] = cand_[chosen_].g[p][t];
  est_[1].at = at;
  if (rows_.size() >= 2 * kLook + 2) rows_.pop_front();
  rows_.emplace_back();
  ProbeRows &q = rows_.back();
  q.R = std::move(Rk);
  q.c[0] = std::move(ck[0]);
  q.c[1] = std::move(ck[1]);
  q.yy = yy;
  q.nobs = nobs;
  q.at = at;
  std::copy(&est_[1].g[0][0], &est_[1].g[0][0] + 2 * L, &q.raw[0][0]);
  ++rowsLast_;
}

bool M110AEqualiser::Train(const cf *known, int n) {
  if (n < 2 * kWide || n > kSymMask + 1 - 256 || Pushed() < TrainSamples(n)) return false;
  for (int k = 0; k < n; ++k) {
    sym_[k & kSymMask] = known[k];
    rel_[k & kSymMask] = 2.0f;
  }
  Rederotate(ncoHz_ + RefineOffset(known, n));
  WideEstimate(known, n);
  // A fit over the whole span; the phase trend of its gain along the span
  // gives what is left of the offset (the lag products above are biased a
  // little by multipath), then the fit is made again. It gives the noise and
  // the energy centre of the window (for the rows that mostly see a symbol).
  const int L = kTaps;
  const long rFirst = off_ + L - 1, rLast = off_ + n - 1;
  Memory whole;
  Taps g;
  auto fit = [&]() {
    whole.R.assign(L * L, cd(0, 0));
    whole.c[0].assign(L, cd(0, 0));
    whole.c[1].assign(L, cd(0, 0));
    AddRows(rFirst, rLast, whole.R.data(), whole.c[0].data(), whole.c[1].data());
    SolveFull(whole, g);
  };
  fit();
  {
    double sw = 0, st = 0, stt = 0, sp = 0, stp = 0, prev = 0.0;
    bool started = false;
    for (long r0 = rFirst; r0 <= rLast; r0 += kTrainChunk) {
      const long r1 = std::min(rLast, r0 + kTrainChunk - 1);
      cd num(0, 0);
      double den = 0.0;
      for (long m = r0; m <= r1; ++m)
        for (int p = 0; p < 2; ++p) {
          cf y(0, 0);
          for (int t = 0; t < L; ++t) y += g[p][t] * Sym(m - off_ - t);
          num += cd(std::conj(y) * Sample(2 * m + p));
          den += std::norm(y);
        }
      if (den <= 0.0 || std::abs(num) == 0.0) continue;
      double ph = std::arg(num);
      if (started) ph = prev + std::remainder(ph - prev, kTwoPi);
      started = true;
      prev = ph;
      const double w = std::norm(num) / den, t = 0.5 * (r0 + r1);
      sw += w;
      st += w * t;
      stt += w * t * t;
      sp += w * ph;
      stp += w * t * ph;
    }
    const double det = sw * stt - st * st;
    if (det > 0.0) {
      const double slope = (sw * stp - st * sp) / det;  // radians per symbol
      Rederotate(ncoHz_ + slope * kSymbolRate / kTwoPi);
      fit();
    }
  }
  {
    double e2 = 0.0, sum = 0.0, moment = 0.0;
    int rows = 0;
    for (long m = rFirst; m <= rLast; ++m, ++rows)
      for (int p = 0; p < 2; ++p) {
        cf y = Sample(2L * m + p);
        for (int t = 0; t < L; ++t) y -= g[p][t] * known[m - off_ - t];
        e2 += std::norm(y);
      }
    for (int t = 0; t < L; ++t) {
      const double e = std::norm(g[0][t]) + std::norm(g[1][t]);
      sum += e;
      moment += t * e;
    }
    centre_ = sum > 0.0 ? static_cast<int>(std::lround(moment / sum)) : L / 2;
    centre_ = std::clamp(centre_, 4, L - 4);
    noise_ = rows > 0 ? std::max(e2 / (2.0 * rows), 1e-12) : 1.0;
    for (Memory &mem : mem_) {
      // A light start, so the first chunk's fit is not singular.
      const double scale = 1.0 / std::max(rows, 1);
      for (int i = 0; i < L * L; ++i) mem.R[i] = scale * whole.R[i];
      for (int p = 0; p < 2; ++p)
        for (int t = 0; t < L; ++t) mem.c[p][t] = scale * whole.c[p][t];
    }
  }
  // Then the span in frame-sized chunks, scored and added as the probes
  // will be, so the memories, the subspace and the choice of candidate are
  // those of the end of the preamble.
  probes_ = 0;
  layout_.nData = kTrainChunk;
  layout_.nKnown = 0;
  Resolve(true);
  for (Candidate &c : cand_) c.err = noise_;
  const long first = off_ + L - 1, last = off_ + n - 1;
  double at = 0.0;
  for (long r0 = first; r0 <= last; r0 += kTrainChunk) {
    const long r1 = std::min(last, r0 + kTrainChunk - 1);
    at = 0.5 * (r0 + r1) - off_ - centre_;
    ProbeUpdate(r0, r1, r0, r1, at);
  }
  for (int p = 0; p < 2; ++p)
    for (int t = 0; t < kTaps; ++t) rotRef_[p][t] = cand_[2].g[p][t];
  for (int t = 0; t < kTaps; ++t) pdp_[t] = std::norm(est_[1].g[0][t]) + std::norm(est_[1].g[1][t]);
  est_[0] = est_[1];
  older_ = est_[0];
  older_.at = est_[0].at - kTrainChunk;
  rowsLast_ = -1;  // the preamble's last chunk stands for the probe before the first frame
  head_ = 0;
  data0_ = n;
  frame_ = 0;
  trained_ = true;
  return true;
}

void M110AEqualiser::SetLayout(const Layout &l) {
  layout_ = l;
  frame_ = 0;
  // The probe before the first frame is the end of the preamble: the first
  // frame's tentative pass uses the trained estimate.
  FillKnown(0);
  FillKnown(1);
}

void M110AEqualiser::FillKnown(long frame) {
  // The known symbols after frame 'frame''s data.
  const Layout &l = layout_;
  if (!l.scr) return;
  const int fpb = l.framesPerBlock > 0 ? l.framesPerBlock : 1;
  const int pos = static_cast<int>(frame % fpb);
  const cf *pat = pos == fpb - 2 ? l.d1 : pos == fpb - 1 ? l.d2 : nullptr;
  const long first = data0_ + frame * (l.nData + l.nKnown) + l.nData;
  for (int k = 0; k < l.nKnown; ++k) {
    const long n = first + k;
    const cf p = pat ? pat[k] : cf(1.0f, 0.0f);
    sym_[n & kSymMask] = p * l.scr[(n - data0_) % 160];
    rel_[n & kSymMask] = 2.0f;
  }
}

void M110AEqualiser::Assume(std::vector<int8_t> values) {
  assumed_ = std::move(values);
  assumedFrom_ = frame_;
}

int M110AEqualiser::AssumedAt(long n) const {
  if (assumed_.empty() || n < data0_) return -1;
  const long F = layout_.nData + layout_.nKnown;
  const long frame = (n - data0_) / F, k = (n - data0_) % F;
  if (k >= layout_.nData || frame < assumedFrom_) return -1;
  const long i = (frame - assumedFrom_) * layout_.nData + k;
  return i < static_cast<long>(assumed_.size()) ? assumed_[i] : -1;
}

bool M110AEqualiser::Ready() const {
  const long F = layout_.nData + layout_.nKnown;
  const long lastRow = data0_ + (frame_ + kLook + 2) * F - 1 + off_;
  return trained_ && layout_.scr && Pushed() >= 2 * (lastRow + 1);
}

void M110AEqualiser::Block(long n0, int nData, long rLast, const Anchored &a, const Anchored *b,
                           double wMax, Symbol *out) {
  // Minimum mean-square-error decision feedback over the block's symbols
  // n0 .. n0 + nData - 1, each symbol's response interpolated between the
  // estimates a and b at its own time; every other symbol is known or
  // decided and taken out.
  const int L = kTaps, N = nData;
  const Layout &l = layout_;
  Taps B;
  const double span = b ? b->at - a.at : 1.0;
  for (int p = 0; p < 2; ++p)
    for (int t = 0; t < L; ++t) B[p][t] = b ? b->g[p][t] - a.g[p][t] : cf(0, 0);
  auto w = [&](long n) {
    if (!b || span <= 0.0) return 0.0f;
    return static_cast<float>(std::clamp((n - a.at) / span, 0.0, wMax));
  };
  const long rFirst = n0 + off_;
  const int nr = static_cast<int>(rLast - rFirst + 1);
  std::vector<cf> y(2 * static_cast<size_t>(nr));
  for (int r = 0; r < nr; ++r) {
    const long m = rFirst + r;
    for (int p = 0; p < 2; ++p) {
      cf acc = Sample(2 * m + p);
      for (int t = 0; t < L; ++t) {
        const long n = m - off_ - t;
        if (n < n0 || n >= n0 + N) acc -= (a.g[p][t] + w(n) * B[p][t]) * Sym(n);
      }
      y[2 * r + p] = acc;
    }
  }
  // Prefix sums of lagged products: S[d][T] = sum over t <= T of conj(X[t]) Y[t + d].
  std::vector<cd> SAA(L * L), SAB(L * L), SBA(L * L), SBB(L * L);
  for (int d = 0; d < L; ++d) {
    cd aa(0, 0), ab(0, 0), ba(0, 0), bb(0, 0);
    for (int t = 0; t + d < L; ++t) {
      for (int p = 0; p < 2; ++p) {
        const cf A0 = std::conj(a.g[p][t]), B0 = std::conj(B[p][t]);
        aa += cd(A0 * a.g[p][t + d]);
        ab += cd(A0 * B[p][t + d]);
        ba += cd(B0 * a.g[p][t + d]);
        bb += cd(B0 * B[p][t + d]);
      }
      SAA[d * L + t] = aa;
      SAB[d * L + t] = ab;
      SBA[d * L + t] = ba;
      SBB[d * L + t] = bb;
    }
  }
  std::vector<cd> Rn(static_cast<size_t>(N) * N, cd(0, 0));
  std::vector<cd> bn(N, cd(0, 0));
  for (int i = 0; i < N; ++i) {
    const long Ti = rLast - off_ - n0 - i;
    const double wi = w(n0 + i);
    for (int j = std::max(0, i - L + 1); j <= i; ++j) {
      const int d = i - j;
      const long T = std::min<long>(L - 1 - d, Ti);
      if (T < 0) continue;
      const double wj = w(n0 + j);
      const int k = d * L + static_cast<int>(T);
      Rn[i * N + j] = SAA[k] + wj * SAB[k] + wi * SBA[k] + wi * wj * SBB[k];
    }
    cd acc(0, 0);
    const float wf = static_cast<float>(wi);
    for (int t = 0; t < L && t <= Ti; ++t)
      for (int p = 0; p < 2; ++p)
        acc += cd(std::conj(a.g[p][t] + wf * B[p][t]) * y[2 * (i + t) + p]);
    bn[i] = acc;
  }
  // A = L L^H; u = L^-1 b; the decisions then run from the block's end
  // back to its start, each with the decided later symbols taken out.
  const double s2 = noise_;
  std::vector<cd> &A = Rn;
  std::vector<cd> &u = bn;
  for (int i = 0; i < N; ++i) A[i * N + i] += s2;
  auto scr = [&](int k) { return l.scr[(n0 + k - data0_) % 160]; };
  if (!Cholesky(A.data(), N)) {
    for (int k = 0; k < N; ++k) {
      if (out) out[k] = {cf(0, 0), 0.0f, 0};
      sym_[(n0 + k) & kSymMask] = scr(k);
      rel_[(n0 + k) & kSymMask] = 0.0f;
    }
    return;
  }
  for (int i = 0; i < N; ++i) {
    cd s = u[i];
    for (int k = 0; k < i; ++k) s -= A[i * N + k] * u[k];
    u[i] = s / A[i * N + i].real();
  }
  // Each decided symbol is taken out of the earlier ones at its mean (soft
  // feedback): a doubtful decision leaves half its value, and its variance
  // counts as noise in the earlier symbols' signal-to-noise ratios, so an
  // error in a fade does not run on through the block at full weight.
  std::vector<cd> dec(N);
  std::vector<double> var(N, 0.0);
  for (int k = N - 1; k >= 0; --k) {
    cd t = u[k];
    double fed = 0.0;
    for (int j = k + 1; j < N; ++j) {
      t -= std::conj(A[j * N + k]) * dec[j];
      fed += std::norm(A[j * N + k]) * var[j];
    }
    const double lkk = A[k * N + k].real();
    const double ratio = s2 / (lkk * lkk);
    const double unbias = std::max(1.0 - ratio, 1e-6);
    const cd z = (t / lkk) / unbias;
    const cf zd = cf(z) * std::conj(scr(k));
    int q = static_cast<int>(std::lround(std::arg(zd) / (static_cast<float>(M_PI / 4) * l.step))) *
            l.step;
    q &= 7;
    // The unbiased value's error: the filter's own, and the fed-back
    // symbols' uncertainty.
    const double err = (ratio - ratio * ratio + fed / (lkk * lkk)) / (unbias * unbias);
    const double snr = 1.0 / std::max(err, 1e-9);
    const double sc = kNoiseInBand * snr;
    double dist[8], dmin = 1e30;
    for (int v = 0; v < 8; v += l.step) {
      dist[v] = std::norm(zd - Point(v));
      dmin = std::min(dmin, dist[v]);
    }
    cd mean(0, 0);
    double wsum = 0.0;
    for (int v = 0; v < 8; v += l.step) {
      const double w = std::exp(-sc * (dist[v] - dmin));
      wsum += w;
      mean += w * cd(Point(v));
    }
    mean /= wsum;
    var[k] = std::max(0.0, 1.0 - std::norm(mean));
    dec[k] = mean * cd(scr(k));
    const int assumed = AssumedAt(n0 + k);
    if (assumed >= 0) {
      // The decoder's value: fed back whole and fitted as known (its
      // uncertainty above still counts as noise).
      const cf d = Point(assumed) * scr(k);
      dec[k] = cd(d);
      sym_[(n0 + k) & kSymMask] = d;
      rel_[(n0 + k) & kSymMask] = 2.0f;
    } else {
      sym_[(n0 + k) & kSymMask] = Point(q) * scr(k);
      rel_[(n0 + k) & kSymMask] = Trust(snr, l.step);
    }
    if (out) out[k] = {zd, static_cast<float>(snr), q};
  }
  if (out) {
    std::vector<float> wk(N);
    for (int k = 0; k < N; ++k) wk[k] = w(n0 + k);
    Cancel(n0, N, y, a, B, wk, dec, var, out);
  }
}

void M110AEqualiser::Cancel(long n0, int N, const std::vector<cf> &y, const Anchored &a,
                            const Taps &B, const std::vector<float> &w,
                            const std::vector<cd> &mean, const std::vector<double> &var,
                            Symbol *out) {
  // Each symbol again, with every other one of the block taken out at its
  // mean: the matched filter on what is left sees the symbol's whole energy
  // (the decision feedback above sees only the later symbols as known and
  // gives up some of the earlier ones' share to the noise), and the others'
  // remaining uncertainty counts as noise.
  const int L = kTaps;
  const int nr = static_cast<int>(y.size() / 2);
  const double s2 = noise_;
  const Layout &l = layout_;
  std::vector<cf> G(static_cast<size_t>(N) * 2 * L);
  std::vector<cf> e(y);
  for (int k = 0; k < N; ++k) {
    const float wk = w[k];
    cf *g = &G[static_cast<size_t>(k) * 2 * L];
    for (int t = 0; t < L; ++t)
      for (int p = 0; p < 2; ++p) g[2 * t + p] = a.g[p][t] + wk * B[p][t];
    const cf m = cf(mean[k]);
    for (int t = 0; t < L && k + t < nr; ++t)
      for (int p = 0; p < 2; ++p) e[2 * (k + t) + p] -= g[2 * t + p] * m;
  }
  for (int k = 0; k < N; ++k) {
    const cf *g = &G[static_cast<size_t>(k) * 2 * L];
    const cf m = cf(mean[k]);
    cf acc(0, 0);
    double E = 0.0;
    for (int t = 0; t < L && k + t < nr; ++t)
      for (int p = 0; p < 2; ++p) {
        acc += std::conj(g[2 * t + p]) * (e[2 * (k + t) + p] + g[2 * t + p] * m);
        E += std::norm(g[2 * t + p]);
      }
    if (E <= 0.0) continue;
    // Symbol j's leak into symbol k's matched filter: row k + t is its tap
    // t + k - j.
    double leak = 0.0;
    for (int j = std::max(0, k - L + 1); j < std::min(N, k + L); ++j) {
      if (j == k || var[j] <= 0.0) continue;
      const cf *h = &G[static_cast<size_t>(j) * 2 * L];
      cf c(0, 0);
      for (int t = std::max(0, j - k); t < L && t + k - j < L && k + t < nr; ++t)
        c += std::conj(g[2 * t]) * h[2 * (t + k - j)] + std::conj(g[2 * t + 1]) * h[2 * (t + k - j) + 1];
      leak += std::norm(c) * var[j];
    }
    const cf zd = acc / static_cast<float>(E) * std::conj(l.scr[(n0 + k - data0_) % 160]);
    const double snr = E / (s2 + leak / E);
    int q = static_cast<int>(std::lround(std::arg(zd) / (static_cast<float>(M_PI / 4) * l.step))) *
            l.step;
    out[k] = {zd, static_cast<float>(snr), q & 7};
  }
}

double M110AEqualiser::NoiseOf(long r0, long r1, const Anchored &a, const Anchored &b) {
  const double span = b.at - a.at;
  double e2 = 0.0;
  for (long m = r0; m <= r1; ++m)
    for (int p = 0; p < 2; ++p) {
      cf y = Sample(2 * m + p);
      for (int t = 0; t < kTaps; ++t) {
        const long n = m - off_ - t;
        const float w =
            span > 0.0 ? static_cast<float>(std::clamp((n - a.at) / span, 0.0, 1.0)) : 0.0f;
        y -= (a.g[p][t] + w * (b.g[p][t] - a.g[p][t])) * Sym(n);
      }
      e2 += std::norm(y);
    }
  return e2 / (2.0 * (r1 - r0 + 1));
}

void M110AEqualiser::JudgeProbe(long first, int n, const Taps &g) {
  // Each known symbol's rows, everything else taken out, matched against its
  // response: from the rows' residuals with the symbol's own part put back.
  const int L = kTaps;
  const long r0 = first + off_, r1 = first + n - 1 + off_ + L - 1;
  std::vector<cf> e(2 * static_cast<size_t>(r1 - r0 + 1));
  for (long m = r0; m <= r1; ++m)
    for (int p = 0; p < 2; ++p) {
      cf r = Sample(2 * m + p);
      for (int u = 0; u < L; ++u) r -= g[p][u] * Sym(m - off_ - u);
      e[2 * (m - r0) + p] = r;
    }
  for (int i = 0; i < n; ++i) {
    const long j = first + i;
    const cf sj = Sym(j);
    cf z(0, 0);
    for (int t = 0; t < L; ++t)
      for (int p = 0; p < 2; ++p) z += std::conj(g[p][t]) * (e[2 * (i + t) + p] + g[p][t] * sj);
    ++judged_;
    if ((z * std::conj(sj)).real() <= 0.0f) ++wrong_;
  }
}

void M110AEqualiser::OffsetLoop(const Taps &now, double dtSymbols) {
  cd rot(0, 0);
  for (int p = 0; p < 2; ++p)
    for (int t = 0; t < kTaps; ++t) {
      rot += cd(std::conj(rotRef_[p][t]) * now[p][t]);
      rotRef_[p][t] = now[p][t];
    }
  if (std::abs(rot) == 0.0) return;
  const double ferr = std::arg(rot) / (kTwoPi * dtSymbols / kSymbolRate);
  fllRate_ += 0.0005 * ferr;
  ncoHz_ += 0.03 * ferr + fllRate_;
}

void M110AEqualiser::FollowDelay() {
  // Two sound cards' clocks differ by tens of parts per million: over a long
  // message the response slides along the window. The window follows the
  // power-delay profile's centre (fading averages out of it) a symbol at a
  // time.
  double sum = 0.0, moment = 0.0;
  for (int t = 0; t < kTaps; ++t) {
    pdp_[t] = 0.995 * pdp_[t] + 0.005 * (std::norm(est_[1].g[0][t]) + std::norm(est_[1].g[1][t]));
    sum += pdp_[t];
    moment += t * pdp_[t];
  }
  if (sum <= 0.0) return;
  const double drift = moment / sum - 0.5 * (kTaps - 1);
  if (drift > 1.0)
    ShiftWindow(1);
  else if (drift < -1.0)
    ShiftWindow(-1);
}

void M110AEqualiser::ShiftWindow(int d) {
  // off_ + d: new tap t is old tap t + d; the tap that comes in starts empty.
  const int L = kTaps;
  auto move = [&](auto *v, auto zero) {
    if (d > 0) {
      for (int t = 0; t + 1 < L; ++t) v[t] = v[t + 1];
      v[L - 1] = zero;
    } else {
      for (int t = L - 1; t > 0; --t) v[t] = v[t - 1];
      v[0] = zero;
    }
  };
  // The lower triangle of a tap correlation matrix moved by d taps; what
  // moves in is zero.
  auto shiftR = [&](std::vector<cd> &from) {
    std::vector<cd> R(L * L, cd(0, 0));
    for (int t = 0; t < L; ++t)
      for (int u = 0; u <= t; ++u) {
        const int ot = t + d, ou = u + d;
        if (ot >= 0 && ot < L && ou >= 0 && ou < L) R[t * L + u] = from[ot * L + ou];
      }
    from = std::move(R);
  };
  for (Memory &m : mem_) {
    shiftR(m.R);
    for (auto &c : m.c) move(c.data(), cd(0, 0));
  }
  for (Candidate &c : cand_)
    for (auto &ph : c.g) move(ph, cf(0, 0));
  for (Anchored *a : {&est_[0], &est_[1], &older_, &before_})
    for (auto &ph : a->g) move(ph, cf(0, 0));
  for (ProbeRows &q : rows_) {
    shiftR(q.R);
    for (auto &c : q.c) move(c.data(), cd(0, 0));
    for (auto &ph : q.raw) move(ph, cf(0, 0));
  }
  for (auto &ph : rotRef_) move(ph, cf(0, 0));
  move(pdp_, 0.0);
  std::vector<cd> C(kDim * kDim, cd(0, 0));
  for (int i = 0; i < kDim; ++i)
    for (int j = 0; j < kDim; ++j) {
      const int ti = i % L + d, tj = j % L + d;
      if (ti >= 0 && ti < L && tj >= 0 && tj < L) C[i * kDim + j] = C_[(i - i % L + ti) * kDim + (j - j % L + tj)];
    }
  C_ = C;
  for (int k = 0; k < kMaxRank; ++k) {
    for (int p = 0; p < 2; ++p) move(&U_[k][p * L], cd(0, 0));
    for (int j = 0; j < k; ++j) {
      cd dot(0, 0);
      for (int i = 0; i < kDim; ++i) dot += std::conj(U_[j][i]) * U_[k][i];
      for (int i = 0; i < kDim; ++i) U_[k][i] -= dot * U_[j][i];
    }
    double n = 0.0;
    for (int i = 0; i < kDim; ++i) n += std::norm(U_[k][i]);
    if (n > 1e-12)
      for (int i = 0; i < kDim; ++i) U_[k][i] /= std::sqrt(n);
    else
      for (int i = 0; i < kDim; ++i) U_[k][i] = cd(0, 0);  // refilled by the next update
  }
  off_ += d;
  centre_ -= d;
}

void M110AEqualiser::Head(long f) {
  const Layout &l = layout_;
  const int N = l.nData, Np = l.nKnown, F = N + Np, L = kTaps;
  const long n0 = data0_ + f * F;  // this frame's data
  const long n1 = n0 + F;          // the next frame's data
  FillKnown(f);
  FillKnown(f + 1);
  // Tentative decisions of this frame's data (first frame only; later ones
  // were made a frame ahead), with the estimate at the probe before it, and
  // of the next frame's, with the response carried on from the last two
  // probes' estimates. Rows stop before the data after the next probe.
  if (f == 0)
    Block(n0, N, std::min(n0 + N - 1 + off_ + L - 1, n0 + F - 1 + off_), est_[0], nullptr, 0.0,
          nullptr);
  Block(n1, N, std::min(n1 + N - 1 + off_ + L - 1, n1 + F - 1 + off_), older_, &est_[0], kReach,
        nullptr);
  // The estimate at the probe after this frame's data, from the rows that
  // mostly see the symbols from the middle of this data block to the middle
  // of the next.
  const long p0 = n0 + N;  // that probe's first symbol
  const long r0 = p0 - N / 2 + off_ + centre_;
  const long r1 = p0 + Np + N / 2 - 1 + off_ + centre_;
  ProbeUpdate(r0, r1, p0 + off_, p0 + Np - 1 + off_ + L - 1, p0 + 0.5 * (Np - 1));
  JudgeProbe(p0, Np, est_[0].g);
  OffsetLoop(cand_[2].g, F);
  FollowDelay();
  older_ = est_[0];
  est_[0] = est_[1];
}

void M110AEqualiser::Frame(Symbol *out) {
  const Layout &l = layout_;
  const int N = l.nData, F = N + l.nKnown, L = kTaps;
  // The probes' estimates run kLook frames ahead, so that the final pass of
  // a frame has a smoothed estimate at the probes on both its sides.
  while (head_ <= frame_ + kLook) Head(head_++);
  const long f = frame_;
  const long n0 = data0_ + f * F;
  if (f == 0) Smoothed(-1, before_);
  Anchored after;
  Smoothed(f, after);
  // Final pass between the two probes' estimates.
  Block(n0, N, n0 + N - 1 + off_ + L - 1, before_, &after, 1.0, out);
  noise_ = std::max(0.9 * noise_ + 0.1 * NoiseOf(n0 + off_, n0 + F - 1 + off_, before_, after), 1e-12);
  before_ = after;
  ++frame_;
  Release(2 * (n0 + off_) - 4L * kTaps);
}

void M110AEqualiser::Release(long keep) {
  const long drop = std::min(keep, derEnd_) - base_;
  if (drop > 16384) {
    raw_.erase(raw_.begin(), raw_.begin() + drop);
    der_.erase(der_.begin(), der_.begin() + drop);
    base_ += drop;
  }
}

void M110A_SoftBits(std::complex<float> z, float snr, int bits, float *llr) {
  // Distances to the points of the constellation in use, labelled by the
  // bits the transmitter maps to them.
  int n = 1 << bits;
  float best0[3] = {1e30f, 1e30f, 1e30f}, best1[3] = {1e30f, 1e30f, 1e30f};
  for (int v = 0; v < n; ++v) {
    const int sym = bits == 1 ? 4 * v : bits == 2 ? kM110AGray4[v] : kM110AGray8[v];
    const float d = std::norm(z - Point(sym));
    for (int b = 0; b < bits; ++b) {
      const int bit = (v >> (bits - 1 - b)) & 1;
      float &slot = bit ? best1[b] : best0[b];
      if (d < slot) slot = d;
    }
  }
  for (int b = 0; b < bits; ++b) {
    float v = snr * (best1[b] - best0[b]);
    llr[b] = std::clamp(v, -50.0f, 50.0f);
  }
}
