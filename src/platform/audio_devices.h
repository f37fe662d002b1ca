// The numbered sound cards a user may choose for each direction: the cards
// that take the station's stream (48000 Hz, mono, 16-bit). Only sound-card
// routes ("alsa:...") have numbered devices; file and simulated routes list
// none.
#pragma once
#include <string>
#include <vector>

struct AudioDeviceInfo {
  int number;        // as PlatformAudio_OpenInput/Output take it
  std::string name;  // the card's name
};

std::vector<AudioDeviceInfo> PlatformAudio_ListDevices(bool input);

// The same sound cards whatever the station's own routes are (a sound card
// for something other than the station's stream, the alarm tones say).
std::vector<AudioDeviceInfo> PlatformAudio_ListCards(bool input);

// The number of the sound card an ALSA playback device name stands for
// ("plughw:1", "hw:1,0", "default" on a plain ALSA set-up), or -1 when it
// names no one card (a sound server, an unknown or busy device).
int PlatformAudio_CardOfOutput(const std::string &alsaName);
