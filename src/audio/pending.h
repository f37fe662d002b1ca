// Interim declarations of sound-and-modem functions not built yet; bodies in
// pending.cpp. Delete each when its real one lands.
#pragma once
#include <cstdint>

// Receive recorder: every 8000 Hz receive block passes through it.
void Recorder_Write(const int16_t *samples, int count);

// Mixer control, opened when both directions of the sound card are open.
void Mixer_Open();
void Mixer_Close();
// Mixer (wave-out volume in percent).
void Mixer_SetSpeakerLevel(int percent);

// Receive recorder set-up and voice identification (engine start, timer routing).
void MonitorRecording_Configure();
void VoiceId_SetDue();
