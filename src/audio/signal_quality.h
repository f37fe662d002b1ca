#pragma once
// Channel signal quality: per channel a slow mean and a decaying peak of the dwell
// levels, and the 0..14 score of a channel against the quietest of its scan group.

constexpr int kSqChannels = 101;

// Nine-bin level of one demodulated sample (audio thread); of a block of them, in order.
void FskDemod_AddLevelSample(float x);
void FskDemod_AddLevelSamples(const float *x, int count);
// Closes the open dwell into the channel's values; -1 only discards the dwell.
void FskDemod_UpdateChannelLevel(int channel);
// Score of a channel 0..14 against the quietest measured member of the current group.
int FskDemod_MeasureChannelLqa(int channel);

// The score from the channel's mean and peak and the quietest group mean.
int SignalQuality_Score(float mean, float peak, float quietest);
float SignalQuality_Mean(int channel);
float SignalQuality_Peak(int channel);
void SignalQuality_SetForTest(int channel, float mean, float peak);
void SignalQuality_ResetForTest();
