/*
 * Finds ALSA sound cards by asking the library, keeping no state between calls. Listing walks the
 * card numbers and keeps those a trial open accepts, so the result holds for the moment of the
 * call. In the other direction, a name starting with hw: or plughw: is resolved from its text
 * alone, and any other is opened to ask for its card. Without KESTREL_HAVE_ALSA the lists are
 * empty and only those two prefixes resolve.
 */
#include "platform/audio_devices.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/audio.h"

#ifdef KESTREL_HAVE_ALSA
#include <alsa/asoundlib.h>

namespace {
// Whether card n opens for the station's stream. A card that is busy is
// listed: it is most likely the one the station itself has open.
bool TakesTheStream(int card, bool input) {
  const std::string name = "plughw:" + std::to_string(card);
  snd_pcm_t *pcm = nullptr;
  const int rc = snd_pcm_open(&pcm, name.c_str(), input ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                              SND_PCM_NONBLOCK);
  if (rc == -EBUSY) return true;
  if (rc < 0) return false;
  snd_pcm_hw_params_t *hw;
  snd_pcm_hw_params_alloca(&hw);
  // The parameters are narrowed and tested but never installed on the device, so closing the
  // handle is all the cleanup needed.
  const bool ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                  snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) == 0 &&
                  snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) == 0 &&
                  snd_pcm_hw_params_set_channels(pcm, hw, 1) == 0 &&
                  snd_pcm_hw_params_test_rate(pcm, hw, kAudioRate, 0) == 0;
  snd_pcm_close(pcm);
  return ok;
}
}  // namespace
#endif

std::vector<AudioDeviceInfo> PlatformAudio_ListDevices(bool input) {
  const std::string route = input ? PlatformAudio_InputRoute() : PlatformAudio_OutputRoute();
  if (route.rfind("alsa:", 0) != 0) return {};
  return PlatformAudio_ListCards(input);
}

std::vector<AudioDeviceInfo> PlatformAudio_ListCards(bool input) {
  std::vector<AudioDeviceInfo> list;
#ifdef KESTREL_HAVE_ALSA
  // snd_card_next takes -1 to mean the first card and gives -1 after the last, which ends the
  // loop.
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) {
    if (!TakesTheStream(card, input)) continue;
    char *name = nullptr;
    AudioDeviceInfo info{card, "card " + std::to_string(card)};
    if (snd_card_get_name(card, &name) == 0 && name != nullptr) info.name = name;
    // ALSA allocates the name and the caller frees it; free accepts null.
    std::free(name);
    list.push_back(info);
  }
#endif
  return list;
}

int PlatformAudio_CardOfOutput(const std::string &alsaName) {
  // "hw:N" and "plughw:N", with or without a device number, name card N.
  for (const char *prefix : {"hw:", "plughw:"}) {
    const size_t n = std::strlen(prefix);
    if (alsaName.compare(0, n, prefix) != 0) continue;
    const char *digits = alsaName.c_str() + n;
    char *end = nullptr;
    errno = 0;
    const long card = std::strtol(digits, &end, 10);
    // For "hw:1,0" strtol stops at the comma with card 1; "hw:CARD=x" has no digits to read, so it
    // gives -1 without opening a device.
    if (end == digits || errno != 0 || card < 0 || card > 1000 || (*end != '\0' && *end != ',')) return -1;
    return static_cast<int>(card);
  }
#ifdef KESTREL_HAVE_ALSA
  // Any other name: the card behind it, as ALSA opens it.
  snd_pcm_t *pcm = nullptr;
  if (snd_pcm_open(&pcm, alsaName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return -1;
  snd_pcm_info_t *info;
  snd_pcm_info_alloca(&info);
  int card = -1;
  if (snd_pcm_info(pcm, info) == 0) card = snd_pcm_info_get_card(info);
  snd_pcm_close(pcm);
  return card >= 0 ? card : -1;
#else
  return -1;
#endif
}
