// Serial-tone (single-tone 8-PSK, 2400 Bd on 1800 Hz) data modem.
// One global object; the DSP is stepped by its callers and owns no threads or
// I/O: the sound card's processing thread pulls TX blocks and pushes RX PCM,
// and a transmit thread runs Transmit(), which paces TxRunStep() with sleeps.
#pragma once
#include <atomic>
#include <complex>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "audio/m110a/block_interleaver.h"
#include "audio/m110a/m110a_demod75.h"
#include "audio/m110a/m110a_equaliser.h"
#include "audio/m110a/m110a_frontend.h"
#include "audio/m110a/m110a_handup.h"
#include "audio/m110a/m110a_viterbi.h"

enum Modem110AMode {
  M110A_75NS = 0,
  M110A_75NL = 1,
  M110A_150S = 2,
  M110A_150L = 3,
  M110A_300S = 4,
  M110A_300L = 5,
  M110A_600S = 6,
  M110A_600L = 7,
  M110A_1200S = 8,
  M110A_1200L = 9,
  M110A_2400S = 10,
  M110A_2400L = 11,
  M110A_2400V = 12,
  M110A_4800S = 13,
  M110A_QUERY_SHORT = 14,
  M110A_QUERY_LONG = 15,
};
constexpr int kM110ADataModes = 14;  // modes 0..13 are real data rates

enum Modem110AStatus {
  M110A_STATUS_RX_SYNC = 0,
  M110A_STATUS_RX_LOST = 1,
  M110A_STATUS_TX_START = 2,
  M110A_STATUS_TX_END = 3,
  M110A_STATUS_FREQ_OFFSET = 4,
  M110A_STATUS_TEXT = 5,
  // The end of message came; M110A_STATUS_RX_LOST follows. The argument (a const
  // double *) is how many seconds ago the signal's last symbol was received, or null.
  M110A_STATUS_RX_EOM = 6,
};

enum Modem110ATxState {
  M110A_TX_IDLE = 0,
  M110A_TX_PREAMBLE = 1,
  M110A_TX_DATA = 2,
  M110A_TX_DRAIN = 3,
};

enum Modem110ARxState {
  M110A_RX_SEARCH = 0,
  M110A_RX_COUNTDOWN = 1,
  M110A_RX_DATA = 2,
};

// code is a Modem110AStatus; arg is null, a const float* (Hz) or a C text.
typedef void (*Modem110AStatusCallback)(int code, const void *arg);
typedef void (*Modem110ARxByteCallback)(int byte);

// One row of the mode table.
struct Modem110AModeInfo {
  const char *keyword;       // null for the query modes
  const char *text;          // display text
  int rate;                  // user bits per second
  int stepBits;              // data bits per 200 ms step
  int blockDataBits;         // data bits per interleaver block
  int preambleFrames;        // 3 or 24
  int d1, d2;                // mode designators (channel symbols 4..7)
  int rows, cols;            // interleaver matrix
  int rowInc, colDec;        // load row increment, fetch column decrement
  int repeat;                // coded pairs loaded per data bit (0 = uncoded)
  int bitsPerSymbol;         // 1, 2, 3, or 2 per channel symbol at 75 bps
  int dataPerFrame, probePerFrame;
  int framesPerBlock;
};
const Modem110AModeInfo *Modem110A_ModeInfo(int mode);  // null outside 0..15

class Modem110A {
 public:
  using cf = std::complex<float>;

  Modem110A();
  ~Modem110A();
  Modem110A(const Modem110A &) = delete;
  Modem110A &operator=(const Modem110A &) = delete;

  // Interface
  void EnableTx();
  void EnableRx();
  void SetRxByteCallback(Modem110ARxByteCallback cb);
  void SetStatusCallback(Modem110AStatusCallback cb);
  void SetTxBlockSize(int n);
  void SetTxMode(int mode);
  void SetTxModeByName(const char *keyword);
  static const char *ModeText(int mode);
  const char *RxModeText() const;
  const char *TxModeText() const;
  int TxMode() const { return txMode_.load(); }
  int RxMode() const { return rxMode_.load(); }

  // Blocking transmission (runs on the caller's transmit thread). False when
  // refused (disabled, busy or too long); true once it has been played out.
  bool Transmit(const uint8_t *bytes, int length);
  // The longest transmission, in bytes, the transmitter takes in a mode
  // (0..13); 0 for another mode.
  static int MaxTransmitBytes(int mode);
  // The same in steps, for the wrapper above and for tests: TransmitStart
  // queues the bits (false when refused or dropped), TxRunStep makes 200 ms.
  bool TransmitStart(const uint8_t *bytes, int length);
  void TxRunStep();
  int TxState() const { return txState_.load(); }
  // Observer of every transmitted symbol (its 8-PSK value, -1 for the
  // filter's flush), for tests of the framing.
  void SetTxSymbolTap(void (*tap)(void *ctx, int value), void *ctx);

  float *TakeTxBlock();
  void FreeTxBlock(float *block);
  int TxBlocksQueued();

  // Receiver (processing thread).
  void RxSamples(const int16_t *samples, int count);
  // n floats at 9600 Hz (n even, at most 1920); whole: the last of a 1920-sample
  // block, where the preamble search and the count-down take their step.
  void RxBlock(const float *block, int n, bool whole);
  void ResetRx();
  int RxState() const { return rxState_.load(); }
  float RxFrequencyHz() const;  // last measured carrier offset

  // Receive-side counters, for tests and benchmarks.
  struct RxCounters {
    int blocks = 0;
    int syncs = 0;
    int lockChecks = 0;
    int chosenBin = 1;
  };
  RxCounters RxStats() const { return rxStats_; }

 private:
  // --- transmitter ---
  void Status(int code, const void *arg);
  void BuildPreamble(int mode);
  void SetupTxInterleaver(int mode);
  void QueueBytes(const uint8_t *bytes, int length);
  void QueueBit(int bit);
  const int *TakeBits(int n);
  void TxStep(const int *bits);
  void TxEncode(const int *bits, int n);
  void EncodeBit(int bit, int out[2]);
  void EncoderReset();
  void TxModulate();
  void TxProbe();
  void TxScrambledSymbol(int sym);
  void TxPreambleFrame();
  void TxFlushFilter();
  void TxSymbolOut(cf s, int value);
  void TxPadAndPushBlock();

  // --- receiver front end ---
  static constexpr int kRxRing = 16384;  // channel-filtered samples kept (3.4 s)
  void Metrics(const cf *x, float *metric) const;
  int FindPreamble(int &mode, int &count, float &freq, float &peak);
  void SetRxMode(int mode);
  void Accept(int pos, int mode, int count, float f, float peak);
  void StartData();
  void PreambleFrame(int mode, int count, cf *out) const;

  // --- receiver data path ---
  void SetupRxMode(int mode);
  void RunDataPath();
  void EqualiseFrame();
  void LoadFrameSoft(const M110AEqualiser::Symbol *out);
  void SecondPass();
  void Demodulate75();
  void DecodeBlock();
  void PushDecodedBit(int bit);
  bool CheckLock(bool *lose);
  void EndBlock(bool good, bool lose);
  void HandUpBytes();
  void LoadSoft(float v);

  // interface state
  std::atomic<int> txEnabled_{0}, rxEnabled_{0};
  std::atomic<Modem110ARxByteCallback> byteCb_{nullptr};
  std::atomic<Modem110AStatusCallback> statusCb_{nullptr};
  std::atomic<int> txMode_{0}, rxMode_{0};

  // output blocks
  std::mutex txLock_;     // transmit state against SetTxMode
  std::mutex blockLock_;  // current block and block queue
  std::deque<float *> blockQueue_;
  int txBlockSize_ = 0;
  float *curBlock_ = nullptr;
  int curFill_ = 0;

  // transmitter
  std::vector<int> bitQueue_;
  int bitWrite_ = 0, bitRead_ = 0;
  BlockInterleaver txIl_[2];
  int txFill_ = 0, txEmpty_ = 1;
  int encReg_ = 0;
  int txScr_ = 0;
  std::vector<uint8_t> preamble_;  // 8-PSK values
  int preambleUsed_ = 0, preambleIdx_ = 0;
  int probeD1_[20] = {}, probeD2_[20] = {};
  int txDataSym_ = 0, txFrame_ = 0;
  std::atomic<int> txState_{M110A_TX_IDLE};
  int drainSteps_ = 0;
  int drainLimitSteps_ = 0;
  int drainWaitSteps_ = 0;
  cf delay_[11];
  void (*tap_)(void *, int) = nullptr;
  void *tapCtx_ = nullptr;
  float carrier_ = 0.0f;
  const Modem110AModeInfo *txInfo_ = nullptr;
  std::vector<int> stepBits_;

  // receiver front end
  M110AFrontEnd frontEnd_;
  std::vector<float> inBlock_;
  int inFill_ = 0;
  std::vector<cf> chan_;      // channel-filtered baseband, a ring of kRxRing samples
  long rxCount_ = 0;          // samples the front end has produced
  std::vector<cf> filt_;      // the last 2880 matched-filter samples, oldest first
  std::vector<float> metricPrev_[3], metricCur_[3];
  std::vector<cf> binBuf_[3];
  std::atomic<int> rxState_{M110A_RX_SEARCH};
  int lastPos_ = -1, lastMode_ = -1, lastCount_ = -1;
  int expCount_ = -1, mismatches_ = 0;
  int countGood_ = 0;  // frames read as due since the count-down began
  float bestPeak_ = 0.0f, freq_ = 0.0f;
  int syncPos_ = 0, chosenBin_ = 1;
  std::atomic<float> freqHz_{0.0f};
  std::vector<cf> preFixed_;  // 288
  std::vector<cf> preSym_;    // 8 x 32: each channel symbol's preamble pattern
  RxCounters rxStats_;
  unsigned resetGen_ = 0;

  // data path
  M110AEqualiser eq_;
  // Second pass over each interleaver block: the equaliser as it was before
  // the block's first frame, and the samples pushed to eq_ since.
  M110AEqualiser eq2_;
  std::vector<cf> replay_;
  bool snapped_ = false;
  M110ADemod75 demod75_;
  M110AViterbi viterbi_;
  long fed_ = 0;              // next ring sample to hand to the data path
  // Lock evidence above 75 bps: the equaliser's counts of known symbols
  // judged wrong and judged, as they were at the last check.
  long lockWrong0_ = 0, lockJudged0_ = 0;
  int lostBlocks_ = 0;  // interleaver blocks judged lost in a row
  // The signal's power at the data start, and the input's power summed since
  // the last check with its samples.
  double signalPower_ = 1.0, lockPower_ = 0.0;
  long lockSamples_ = 0;
  cf probePts_[40];
  cf scrPhasor_[160];
  int rxScr_ = 0, rxFrame_ = 0;
  const Modem110AModeInfo *rxInfo_ = nullptr;
  BlockInterleaver rxIl_;     // decoded whole as soon as it is full
  int skip_ = 143;
  long decoderSteps_ = 0;  // Viterbi steps since the mode was set
  // Decided bits on their way up: judged by block, the end of message
  // taken only with its flush.
  M110AHandUp handUp_;
};

// The station's one modem.
extern Modem110A g_modem110A;
