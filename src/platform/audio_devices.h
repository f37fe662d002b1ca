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
