// Channel-estimating block equaliser for the probe-framed modes (150 bps and
// up).
//
// Channel estimate: the response to one symbol, two samples per symbol over
// kTaps symbols, fitted by least squares around each probe and kept as
// exponentially weighted normal equations of several memories. The
// shortest memory fits the probe's known symbols alone (the decided data's
// part taken out with the estimate in use), so a deep fade that rotates the
// decisions cannot carry the estimate with it; the longer ones take every
// row whose channel energy meets mostly trusted symbols. A fading channel's
// response moves inside a small subspace (one direction per path) that
// changes far more slowly than the path gains: the long-term covariance of
// the estimates gives it, and the short memories fit only its few
// coefficients. Of the candidates (subspace on short, medium and long
// memories, full on medium and long ones), each probe uses the one that
// predicted the last probes' rows best: short memories in fast fading, long
// ones on a steady channel.
//
// Equaliser: a frame's data symbols, between the known symbols on both sides,
// are solved together by a minimum mean-square-error decision-feedback
// equaliser derived from the estimate (a Cholesky factor of the data symbols'
// normal matrix), which gives every symbol an unbiased value and its own
// signal-to-noise ratio for the soft decisions; decisions are fed back at
// their mean, with their uncertainty counted as noise. A first pass one frame
// ahead, with the response carried on from the last two probes, gives
// tentative decisions. The final pass runs a few frames behind: at each
// probe a straight line in time through the subspace coefficients fitted to
// the probes' own rows up to three probes either side (the span judged by
// how well the line, without a probe, predicts that probe), interpolated
// across the block, so the estimate has neither the lag nor most of the
// noise of a one-sided memory. Then each symbol is taken again with all the
// others removed at their means (interference cancellation).
//
// Carrier: a slow loop on a long estimate's rotation removes the residual
// offset and follows drift before the samples are used.
#pragma once
#include <complex>
#include <cstdint>
#include <deque>
#include <vector>

class M110AEqualiser {
 public:
  using cf = std::complex<float>;
  using cd = std::complex<double>;
  static constexpr int kTaps = 32;  // channel span in symbols
  static constexpr int kPad = 20;   // room before symbol 0 for early paths
  static constexpr int kWide = 40;  // span of the first, wide estimate
  static constexpr int kDim = 2 * kTaps;
  static constexpr int kMaxRank = 6;

  // The data phase's frame layout: nData unknown symbols, then nKnown
  // known ones; the data take multiples of step (4: two points, 2: four,
  // 1: eight). Probes are point 0 except the last two of every block of
  // framesPerBlock frames, which carry d1 and d2; everything is scrambled
  // by scr (160 phasors) from the first data symbol on.
  struct Layout {
    int nData = 32, nKnown = 16, step = 1;
    int framesPerBlock = 30;
    const cf *scr = nullptr;  // 160
    const cf *d1 = nullptr;   // nKnown points each
    const cf *d2 = nullptr;
  };

  // One data symbol's result: the equalised value with the scrambling
  // removed (unit scale, unbiased), its signal-to-noise ratio, and the
  // decided 8-PSK value (0..7, scrambling removed).
  struct Symbol {
    cf z;
    float snr;
    int point;
  };

  M110AEqualiser();
  // Clears everything and sets the carrier offset to remove (Hz) from the
  // first sample pushed on.
  void Start(float offsetHz);
  // Baseband at 4800 Hz. Symbol 0 (the first trained symbol) has its
  // nominal sample at index 2 * kPad of the pushed stream.
  void Push(const cf *x, int n);
  long Pushed() const { return base_ + static_cast<long>(raw_.size()); }

  // Trains on the n known (scrambled 8-PSK) symbols 0..n-1: refines the
  // carrier offset, places the channel window and fills every memory.
  // Needs TrainSamples(n) samples pushed; false when they are missing.
  bool Train(const cf *known, int n);
  static long TrainSamples(int n) { return 2L * (n + 2 * kPad); }

  // Data frames follow the trained symbols. Ready() tells whether the
  // samples for the next frame (and the one after, looked at ahead) are in;
  // Frame() gives that frame's nData results.
  void SetLayout(const Layout &l);
  bool Ready() const;
  void Frame(Symbol *out);
  // Samples pushed after the last symbol of the frames given so far: at the end
  // of a transmission, how long ago (at 4800 Hz) its signal ended.
  long PushedAfterFrames() const {
    return Pushed() - 2 * (data0_ + frame_ * (layout_.nData + layout_.nKnown) + kPad);
  }
  // The data values (0..7, scrambling removed) of the data symbols from the
  // next frame on, in order, taken from here on as if known: fed back as
  // decisions and fitted with the probes (a second pass over a block the
  // decoder has decided). Start clears them.
  void Assume(std::vector<int8_t> values);

  float OffsetHz() const { return static_cast<float>(ncoHz_); }
  // Moves the removed offset by hz from the next sample not yet used on.
  void AdjustOffset(double hz) { ncoHz_ += hz; }
  // Stream sample i with the offset removed (zero outside what was pushed).
  cf Sample(long i);
  // Frees the samples before stream index i (for users that never call Frame).
  void Release(long i);

  // Received signal and noise power per sample, from the estimate.
  double SignalPower() const;
  double NoisePower() const { return noise_; }
  int Rank() const { return rank_; }
  int Chosen() const { return chosen_; }
  // Known symbols judged so far and those judged wrong: each probe symbol is
  // matched against the estimate that was in use before its samples came,
  // so noise alone gets about half of them wrong.
  long KnownJudged() const { return judged_; }
  long KnownWrong() const { return wrong_; }

  // The trained estimate, for tests: tap t of phase p is the response, at
  // sample 2 (n + kPad + Delay0() + t) + p, to symbol n.
  int Delay0() const { return off_ - kPad; }
  cf Tap(int phase, int t) const { return est_[1].g[phase][t]; }

 private:
  using Taps = cf[2][kTaps];
  // Exponentially weighted normal equations of the estimate: R (lower
  // triangle, row-major) over the symbol regressor, c per sample phase.
  struct Memory {
    double memory = 1.0;  // symbols
    std::vector<cd> R;
    std::vector<cd> c[2];
  };
  struct Candidate {
    Taps g;
    double err = 0.0;  // running prediction error over the next probe's rows
  };
  // An estimate anchored at a symbol index (the middle of its probe).
  struct Anchored {
    Taps g;
    double at = 0.0;
  };
  // A probe's own normal equations (its known symbols against the rows that
  // see them, the data's part taken out), kept for the smoothed estimates.
  struct ProbeRows {
    std::vector<cd> R;  // lower triangle, row-major
    std::vector<cd> c[2];
    double yy = 0.0;  // the rows' energy
    int nobs = 0;     // and their samples
    double at = 0.0;
    Taps raw;  // the estimate chosen at this probe
  };
  static constexpr int kMemories = 4;
  static constexpr int kCandidates = 5;
  static constexpr int kLook = 3;  // frames the probes' estimates run ahead of the final pass

  void Derotate(long upTo);
  void Rederotate(double hz);
  cf Sym(long n) const { return sym_[n & kSymMask]; }
  double RefineOffset(const cf *known, int n);
  void WideEstimate(const cf *known, int n);
  void SolveFull(const Memory &m, Taps &g) const;
  void SolveSubspace(const Memory &m, Taps &g) const;
  void Project(const std::vector<cd> &R, const std::vector<cd> *c, cd *A, cd *b) const;
  void FromSubspace(const cd *coef, Taps &g) const;
  void UpdateSubspace(const Taps &g, bool first);
  void Resolve(bool first);
  // Adds the rows r0..r1 to the memories, scoring the candidates'
  // prediction first, and re-solves; the result is anchored at 'at'.
  void ProbeUpdate(long r0, long r1, long q0, long q1, double at);
  void Head(long frame);
  void Smoothed(long probe, Anchored &out);
  void AddRows(long a, long b, cd *R, cd *c0, cd *c1);
  // Symbol n's response: a + w (b - a), w = (n - a.at) / (b.at - a.at) held
  // to 0..wMax (b null: a throughout).
  void Block(long n0, int nData, long rLast, const Anchored &a, const Anchored *b, double wMax,
             Symbol *out);
  // The final values of a block's symbols from y (the rows with everything
  // outside the block taken out), the responses a + w B and the symbols'
  // means and variances from the decision-feedback pass.
  void Cancel(long n0, int N, const std::vector<cf> &y, const Anchored &a, const Taps &B,
              const std::vector<float> &w, const std::vector<cd> &mean,
              const std::vector<double> &var, Symbol *out);
  void FillKnown(long frame);
  int AssumedAt(long n) const;  // symbol n's assumed value, -1 if none
  void JudgeProbe(long first, int n, const Taps &g);
  void OffsetLoop(const Taps &now, double dtSymbols);
  void FollowDelay();
  void ShiftWindow(int d);
  double NoiseOf(long r0, long r1, const Anchored &a, const Anchored &b);

  static constexpr int kSymMask = 2047;
  std::vector<cf> raw_, der_;
  long base_ = 0;    // stream index of raw_[0]
  long derEnd_ = 0;  // der_ valid below this stream index
  double ncoHz_ = 0.0, ncoPhase_ = 0.0;
  double fllRate_ = 0.0;  // integrator of the offset loop, Hz per frame
  cf sym_[kSymMask + 1];
  // How far each symbol can be trusted: 2 known, 0..1 a decision (from its
  // signal-to-noise ratio).
  float rel_[kSymMask + 1];
  int off_ = kPad;          // row m holds samples 2m, 2m+1 and depends on symbols m - off_ - t
  int centre_ = kTaps / 2;  // tap at the estimate's energy centre
  Layout layout_;
  long data0_ = 0;  // first data symbol
  long frame_ = 0;  // next frame to finish
  Memory mem_[kMemories];
  Candidate cand_[kCandidates];
  int chosen_ = 0;
  Anchored est_[2];       // estimates at the probes before and after the next frame
  Anchored older_;        // the one before est_[0]
  std::vector<cd> C_;     // long-term covariance of the medium full estimate
  cd U_[kMaxRank][kDim];  // its leading eigenvectors
  double eig_[kMaxRank] = {};
  int rank_ = 0;
  int probes_ = 0;
  double noise_ = 1.0;
  bool trained_ = false;
  Taps rotRef_;  // offset loop's reference: the long estimate a probe ago
  double pdp_[kTaps] = {};  // power-delay profile: the estimates' energy per tap, averaged over seconds
  long judged_ = 0, wrong_ = 0;
  std::deque<ProbeRows> rows_;  // the last probes' rows, the newest last
  long rowsLast_ = -1;          // probe number of rows_.back() (-1: the end of the preamble)
  long head_ = 0;               // next frame whose probe estimate is made
  Anchored before_;             // final estimate at the probe before frame_'s data
  // Per span: how far its line strays from a probe, and the response's
  // energy, both averaged.
  double stray_[kLook + 1] = {}, strayEnergy_ = 1e-30;
  std::vector<int8_t> assumed_;  // see Assume
  long assumedFrom_ = 0;         // the frame of assumed_[0]
};

// Max-log soft values of the bits of an equalised point z (scrambling
// removed) with signal-to-noise ratio snr: bits 1 (two points 0 and 4), 2
// (the four-point Gray map) or 3 (the eight-point Gray map), first bit first,
// positive meaning 0.
void M110A_SoftBits(std::complex<float> z, float snr, int bits, float *llr);
