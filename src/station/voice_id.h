#pragma once
// Voice identification: "voice_id.wav" from the working folder, played with the
// transmitter keyed for voice, before calls and soundings when enabled, every
// 10 minutes before the initial frame of a call on an established link, and on
// demand. Each play blocks its caller until the recording has been played.
#include <cstdint>
#include <string>
#include <vector>

void VoiceId_Play();       // when enabled; restarts the 10-minute timer; clears the due flag
void VoiceId_PlayIfDue();  // VoiceId_Play when the 10 minutes have passed
void VoiceId_SetDue();     // the 10-minute timer expired
void VoiceId_PlayNow();    // whatever the setting says
int VoiceId_IsDue();

// Where the recording is played (default "alsa:default", the system's default
// output, not the station's own stream).
void VoiceId_SetRoute(const std::string &route);

// Reads a PCM WAV file (8 or 16 bit, mono or stereo, any rate) as 48000 Hz mono.
// false for a missing or unusable file.
bool VoiceId_LoadWav(const char *path, std::vector<int16_t> *frames48k);

// Tests replace the player (the argument is the file's path; nullptr restores it).
void VoiceId_SetPlayerForTest(void (*play)(const char *path));
// Tests watch the voice keying (nullptr restores the radio's).
void VoiceId_SetKeyingForTest(void (*on)(), void (*off)());
void VoiceId_ResetForTest();
