#pragma once
// Plays one block of 48000 Hz mono samples on an audio route and returns when it
// has been played: the blocking player used for the voice identification.
#include <cstddef>
#include <cstdint>
#include <string>

// AUDIO_OK once played, or the open error (the device busy, say) at once.
int PlatformSound_Play(const std::string &route, const int16_t *frames, size_t count);
