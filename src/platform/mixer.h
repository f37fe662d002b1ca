#pragma once
// The platform mixer: the few controls the station drives on the sound card that
// carries its audio. One device per direction: the capture side has the input
// selector and the microphone and line volumes, the playback side the wave-out
// volume. Backed by the ALSA simple-mixer interface; tests install a fake.
#include <memory>
#include <string>
#include <vector>

enum MixerVolume {
  MIXER_VOLUME_MIC = 0,
  MIXER_VOLUME_LINE = 1,
  MIXER_VOLUME_WAVEOUT = 2,
};

class MixerDevice {
 public:
  virtual ~MixerDevice() = default;
  // Item texts of the recording-source selector; false when there is none.
  virtual bool InputSelectItems(std::vector<std::string> *items) = 0;
  // One boolean per item, exactly one of them set. 0 on success.
  virtual int SetInputSelect(const std::vector<int> &values) = 0;
  // The largest value of that volume control, or -1 when there is no such control.
  virtual long VolumeMax(MixerVolume which) = 0;
  // Sets the control; the value is clamped to 0..VolumeMax here. 0 on success.
  virtual int SetVolume(MixerVolume which, long value) = 0;
};

enum MixerOpenResult {
  MIXER_OK = 0,
  MIXER_ERR_NO_ID = 1,    // the audio route names no sound card with a mixer
  MIXER_ERR_OPEN = 2,     // the card's mixer could not be opened
};

// Opens the mixer of the card behind an audio route ("alsa:NAME"; other routes
// have no mixer). `capture` chooses the side.
using MixerFactory = int (*)(const std::string &route, bool capture, std::unique_ptr<MixerDevice> *out);
int PlatformMixer_Open(const std::string &route, bool capture, std::unique_ptr<MixerDevice> *out);

// Tests replace the backend; nullptr restores ALSA.
void PlatformMixer_SetFactory(MixerFactory factory);

// Clamps a value to 0..max (a negative max gives 0).
long PlatformMixer_Clamp(long value, long max);
