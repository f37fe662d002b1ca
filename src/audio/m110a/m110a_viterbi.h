// Soft-decision Viterbi decoder for the modem's rate 1/2, K = 7 code
// (generators 133 and 171 octal, register as in M110A_ConvEncode). One step
// takes the two soft values of a coded pair and returns the bit decided a
// fixed number of steps earlier, so callers see a constant decoding delay.
#pragma once
#include <cstdint>
#include <vector>

class M110AViterbi {
 public:
  static constexpr int kDelay = 143;  // output n is the decision on input n - kDelay

  M110AViterbi() { Reset(); }
  // Path metrics favour the all-zero start state; the history is cleared.
  void Reset();
  // a, b: log-likelihood ratios of the first and second coded bit, positive
  // meaning 0. Returns the decoded bit of the step kDelay steps back.
  int Step(float a, float b);
  // The state the last step ended best in (0 before the first step).
  int BestState() const { return best_; }
  // The inputs of the last n steps (n at most kDelay, oldest first) on the
  // survivor path into `state` at the last step: the decisions a traceback
  // from there gives before later steps confirm or change them.
  void Tail(int state, int n, uint8_t *bits) const;
  // The most likely path through a whole block of n soft pairs, from any
  // start state to the best end state: its coded pairs (T1 << 1 | T2).
  static void DecideBlock(const float *a, const float *b, int n, uint8_t *pairs);

 private:
  static constexpr int kHistory = kDelay + 1;
  float metric_[64];
  uint64_t decision_[kHistory];  // bit j: state j's survivor came from the odd predecessor
  int col_ = 0;
  int best_ = 0;
};
