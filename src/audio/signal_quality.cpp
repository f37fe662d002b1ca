/*
 * Sample levels from the demodulator gather in one open dwell shared by all channels. Closing the
 * dwell averages them and folds the result into the named channel's running mean and peak. A score
 * then compares that channel's mean with the lowest one measured in the scan group. The dwell sits
 * under a mutex, while the channel tables are atomics read without it.
 */
#include "audio/signal_quality.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "core/db/db.h"

namespace {

std::atomic<float> g_mean[kSqChannels];
std::atomic<float> g_peak[kSqChannels];
// The open dwell: the sum of its levels and their count, taken together. A block's
// samples go in at once, each added in turn as it came.
std::mutex g_dwellLock;
double g_dwellSum = 0.0;
int g_dwellCount = 0;

bool ValidChannel(int ch) { return ch >= 0 && ch < kSqChannels; }

}  // namespace

void FskDemod_AddLevelSample(float x) { FskDemod_AddLevelSamples(&x, 1); }

void FskDemod_AddLevelSamples(const float *x, int count) {
  std::lock_guard<std::mutex> hold(g_dwellLock);
  for (int i = 0; i < count; ++i) g_dwellSum += x[i];
  g_dwellCount += count;
}

void FskDemod_UpdateChannelLevel(int channel) {
  double sum;
  int count;
  {
    // Sum and count are taken and cleared under one lock, so a block arriving meanwhile falls
    // wholly into this dwell or the next.
    std::lock_guard<std::mutex> hold(g_dwellLock);
    sum = g_dwellSum;
    count = g_dwellCount;
    g_dwellSum = 0.0;
    g_dwellCount = 0;
  }
  // No samples, or a channel out of the table: nothing to record.
  if (count <= 0 || !ValidChannel(channel)) return;
  float m = static_cast<float>(sum / count);
  float peak = g_peak[channel].load();
  g_peak[channel].store(m > peak ? m : peak * 0.9999f);
  // The mean climbs slowly from zero: a steady level of 1.0 gives 0.0001 after one dwell and about
  // 0.63 after 10000.
  g_mean[channel].store(0.9999f * g_mean[channel].load() + 0.0001f * m);
}

int SignalQuality_Score(float mean, float peak, float quietest) {
  // A channel never measured, or no measured group member: no score.
  if (!(mean > 0.0f) || !(quietest > 0.0f)) return 0;
  float p = peak > 0.0f ? 20.0f * std::log10(peak / mean) : 0.0f;
  float x = 20.0f * std::log10(mean / quietest);
  int score = 0;
  if (x > 100.0f) score = 14;
  else if (x > 80.0f) score = 13;
  else if (x > 60.0f) score = 12;
  else if (x > 40.0f) score = 9;
  else if (x > 15.0f) score = 6;
  else if (x > 6.0f) score = 3;
  // With mean 0.01, quietest 0.001 and peak 0.04, x is 20 dB for 6 points and p about 12.04 dB for
  // 2 more, giving 8. The bonus lifts 9 to 11 at most, so it never reaches the 12 tier.
  if (score < 12) {
    if (p >= 12.0f) score += 2;
    else if (p >= 6.0f) score += 1;
  }
  return score;
}

int FskDemod_MeasureChannelLqa(int channel) {
  if (!ValidChannel(channel)) return 0;
  float q = 100000000.0f;
  // Channel 0 is left out as a reference, though it can itself be scored.
  for (int ch = 1; ch < kSqChannels; ++ch) {
    float m = g_mean[ch].load();
    if (m > 0.0f && Db_ChannelInScanGroup(ch) && m < q) q = m;
  }
  if (q >= 100000000.0f) return 0;
  return SignalQuality_Score(g_mean[channel].load(), g_peak[channel].load(), q);
}

float SignalQuality_Mean(int channel) { return ValidChannel(channel) ? g_mean[channel].load() : 0.0f; }
float SignalQuality_Peak(int channel) { return ValidChannel(channel) ? g_peak[channel].load() : 0.0f; }

void SignalQuality_SetForTest(int channel, float mean, float peak) {
  if (!ValidChannel(channel)) return;
  g_mean[channel].store(mean);
  g_peak[channel].store(peak);
}

void SignalQuality_ResetForTest() {
  for (int i = 0; i < kSqChannels; ++i) {
    g_mean[i].store(0.0f);
    g_peak[i].store(0.0f);
  }
  std::lock_guard<std::mutex> hold(g_dwellLock);
  g_dwellSum = 0.0;
  g_dwellCount = 0;
}
