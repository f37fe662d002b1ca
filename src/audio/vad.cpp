/*
 * Looks for sustained energy in a narrow band of the receive audio. Each sample is reduced to its
 * sign, filtered by two resonant sections, rectified and smoothed, and blocks whose peak passes a
 * threshold are counted until enough have come to post an event. Filter states and counts carry
 * over from block to block in one shared detector.
 */
#include "audio/vad.h"

#include <cmath>

#include "core/api_queue.h"
#include "core/db/db.h"

namespace {

constexpr double kBand1[5] = {-1.8091, 0.961124, 0.082616, -0.072968, 0.082616};
constexpr double kBand2[5] = {-1.74553, 0.954811, 0.082616, -0.163297, 0.082616};
constexpr double kLow[5] = {-1.99444, 0.994455, 0.000004, 0.000008, 0.000004};

VoiceDetector g_detector;

// Tells the engine, which hands it to the link state machine.
void PostVoiceDetected() {
  // The record arrives uncleared, so each field the worker may read is set here; the queue owns it
  // once posted.
  ApiEvent *ev = Api_AllocEvent(0);
  if (!ev) return;
  ev->type = API_EV_VOICE_DETECTED;
  ev->addressCount = 0;
  ev->arg = 0;
  ev->subCode = 0;
  ev->length = 0;
  Api_PostEvent(ev);
}

}  // namespace

float VoiceDet_Biquad(const double *c, double *st, double in) {
  double w = in - c[0] * st[0] - c[1] * st[1];
  double y = c[2] * w + c[3] * st[0] + c[4] * st[1];
  st[1] = st[0];
  st[0] = w;
  return static_cast<float>(y);
}

void VoiceDetector::DoReset() {
  for (auto &s : st_) s[0] = s[1] = 0.0;
  loud_ = 0;
}

// Only raises a flag; the next ProcessBlock clears the states itself, so they never change in
// mid-block.
void VoiceDetector::Reset() { resetAsked_.store(true); }

bool VoiceDetector::ProcessBlock(float *x, int count) {
  if (resetAsked_.exchange(false)) DoReset();
  float peak = 0.0f;
  for (int i = 0; i < count; ++i) {
    // Keeping only the sign makes the result independent of loudness: 0.001 and 0.9 both enter as
    // 1.
    float v = x[i] > 0.0f ? 1.0f : (x[i] < 0.0f ? -1.0f : 0.0f);
    v = VoiceDet_Biquad(kBand1, st_[0], v);
    v = VoiceDet_Biquad(kBand2, st_[1], v);
    v = std::fabs(v);
    v = VoiceDet_Biquad(kLow, st_[2], v);
    x[i] = v;
    if (std::fabs(v) > peak) peak = std::fabs(v);
  }
  // A quiet block changes neither count, so loud blocks need not be consecutive.
  if (!(peak > 0.2f)) return false;
  ++loud_;
  if (++window_ > 50) {
    window_ = 0;
    loud_ = 0;
  }
  if (loud_ > 20) {
    DoReset();
    return true;
  }
  return false;
}

VoiceDetector &VoiceDet_Instance() { return g_detector; }

void VoiceDet_Init() {}

void VoiceDet_Reset() { g_detector.Reset(); }

void VoiceDet_ProcessBlock(float *samples, int count) {
  if (!Db_IsVoiceDetectEnabled()) return;
  if (g_detector.ProcessBlock(samples, count)) PostVoiceDetected();
}
