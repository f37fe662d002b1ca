#pragma once
// Voice activity detector: sustained energy near 580 Hz on the 8000 Hz receive audio.
#include <atomic>

class VoiceDetector {
 public:
  // One block (normally 210 samples); the samples are overwritten with the detector's
  // intermediate values. Returns true when the 21st loud block since the last reset
  // was seen (the detector has then reset itself).
  bool ProcessBlock(float *samples, int count);
  void Reset();                   // filter states and loud count; safe from any thread
  int LoudCount() const { return loud_; }
  int WindowCount() const { return window_; }

 private:
  void DoReset();
  double st_[3][2] = {};
  int loud_ = 0;
  int window_ = 0;
  std::atomic<bool> resetAsked_{false};
};

// One step of a second-order section (a1, a2, b0, b1, b2), direct form II.
float VoiceDet_Biquad(const double *coeffs, double *state, double in);

// The station's detector: runs only while voice detection is enabled and posts the
// "voice detected" API event.
void VoiceDet_Init();
void VoiceDet_Reset();
void VoiceDet_ProcessBlock(float *samples, int count);
VoiceDetector &VoiceDet_Instance();
