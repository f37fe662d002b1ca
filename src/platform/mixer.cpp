/*
 * Opens sound card mixers and turns plain 0-based volumes and one-per-item selector flags into
 * ALSA simple-mixer calls. An open request goes to the installed factory when there is one,
 * otherwise to the ALSA backend, which derives a control device from the route and hands back an
 * object that owns the mixer handle. That object looks its element up again on each call and keeps
 * no element pointers. Built without ALSA, the backend answers every route with MIXER_ERR_NO_ID.
 */
#include "platform/mixer.h"

#include <mutex>

#ifdef KESTREL_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif

// The negative maximum has to be tested first: for value 5 and max -1 the last line alone would
// return -1.
long PlatformMixer_Clamp(long value, long max) {
  if (max < 0 || value < 0) return 0;
  return value > max ? max : value;
}

namespace {

std::mutex g_factoryLock;
MixerFactory g_factory = nullptr;

#ifdef KESTREL_HAVE_ALSA
// "plughw:1,0" and "hw:1" name card 1; "default" and other PCM names use the
// default control device.
std::string ControlNameOf(const std::string &pcm) {
  std::string s = pcm;
  if (s.rfind("plughw:", 0) == 0) s = s.substr(7);
  else if (s.rfind("hw:", 0) == 0) s = s.substr(3);
  else return "default";
  // The device number after the comma is dropped, as a control device belongs to the whole card:
  // "plughw:1,0" becomes "1,0", then "1", and "hw:1" is returned.
  size_t comma = s.find(',');
  if (comma != std::string::npos) s = s.substr(0, comma);
  return "hw:" + s;
}

class AlsaMixer : public MixerDevice {
 public:
  // Takes over an open, loaded handle; the destructor closes it, so the caller must not.
  AlsaMixer(snd_mixer_t *m, bool capture) : mixer_(m), capture_(capture) {}
  ~AlsaMixer() override { snd_mixer_close(mixer_); }

  bool InputSelectItems(std::vector<std::string> *items) override {
    snd_mixer_elem_t *e = Selector();
    if (!e) return false;
    items->clear();
    int n = snd_mixer_selem_get_enum_items(e);
    for (int i = 0; i < n; ++i) {
      // The size passed is one less than the zeroed buffer, so the text stays terminated. An item
      // whose name cannot be read is still added, as an empty string, which keeps list positions
      // equal to the item numbers SetInputSelect uses.
      char name[64] = {0};
      snd_mixer_selem_get_enum_item_name(e, i, sizeof name - 1, name);
      items->push_back(name);
    }
    return true;
  }

  int SetInputSelect(const std::vector<int> &values) override {
    snd_mixer_elem_t *e = Selector();
    if (!e) return -1;
    // The first nonzero entry decides and later ones are ignored: {0, 1, 1} selects item 1. An
    // empty or all-zero list changes nothing and fails.
    for (size_t i = 0; i < values.size(); ++i) {
      if (values[i]) return snd_mixer_selem_set_enum_item(e, SND_MIXER_SCHN_MONO, static_cast<unsigned>(i)) < 0 ? -1 : 0;
    }
    return -1;
  }

  long VolumeMax(MixerVolume which) override {
    long lo = 0, hi = 0;
    snd_mixer_elem_t *e = VolumeElem(which);
    if (!e || !Range(e, which, &lo, &hi)) return -1;
    return hi - lo;
  }

  int SetVolume(MixerVolume which, long value) override {
    long lo = 0, hi = 0;
    snd_mixer_elem_t *e = VolumeElem(which);
    if (!e || !Range(e, which, &lo, &hi)) return -1;
    // Callers count from 0 while a card's range may start anywhere. With a range of -10..20
    // VolumeMax gives 30, value 5 sets -5, and value 40 is clamped to 30 and sets 20.
    long v = lo + PlatformMixer_Clamp(value, hi - lo);
    int rc = which == MIXER_VOLUME_WAVEOUT ? snd_mixer_selem_set_playback_volume_all(e, v)
                                           : snd_mixer_selem_set_capture_volume_all(e, v);
    return rc < 0 ? -1 : 0;
  }

 private:
  snd_mixer_elem_t *Selector() {
    if (!capture_) return nullptr;
    snd_mixer_elem_t *found = nullptr;
    for (snd_mixer_elem_t *e = snd_mixer_first_elem(mixer_); e; e = snd_mixer_elem_next(e)) {
      if (snd_mixer_selem_is_enumerated(e) && snd_mixer_selem_is_enum_capture(e)) found = e;
    }
    return found;
  }

  // The last element whose name starts with the line's prefix and that has a
  // volume in the right direction.
  snd_mixer_elem_t *VolumeElem(MixerVolume which) {
    snd_mixer_elem_t *found = nullptr;
    for (snd_mixer_elem_t *e = snd_mixer_first_elem(mixer_); e; e = snd_mixer_elem_next(e)) {
      std::string name = snd_mixer_selem_get_name(e);
      switch (which) {
        case MIXER_VOLUME_MIC:
          if (capture_ && name.rfind("Mic", 0) == 0 && snd_mixer_selem_has_capture_volume(e)) found = e;
          break;
        case MIXER_VOLUME_LINE:
          if (capture_ && name.rfind("Lin", 0) == 0 && snd_mixer_selem_has_capture_volume(e)) found = e;
          break;
        case MIXER_VOLUME_WAVEOUT:
          // PCM wins over Master in either order: Master is taken only while nothing is found, and
          // a later PCM replaces it.
          if (!capture_ && (name == "PCM" || (name == "Master" && !found)) && snd_mixer_selem_has_playback_volume(e))
            found = e;
          break;
      }
    }
    if (!found && capture_ && which != MIXER_VOLUME_WAVEOUT) {
      // Cards without separate source volumes: the capture volume serves both.
      for (snd_mixer_elem_t *e = snd_mixer_first_elem(mixer_); e; e = snd_mixer_elem_next(e)) {
        if (std::string(snd_mixer_selem_get_name(e)) == "Capture" && snd_mixer_selem_has_capture_volume(e)) found = e;
      }
    }
    return found;
  }

  static bool Range(snd_mixer_elem_t *e, MixerVolume which, long *lo, long *hi) {
    int rc = which == MIXER_VOLUME_WAVEOUT ? snd_mixer_selem_get_playback_volume_range(e, lo, hi)
                                           : snd_mixer_selem_get_capture_volume_range(e, lo, hi);
    // Refusing an inverted range keeps hi - lo from going negative in both callers.
    return rc >= 0 && *hi >= *lo;
  }

  snd_mixer_t *mixer_;
  bool capture_;
};

int AlsaOpen(const std::string &route, bool capture, std::unique_ptr<MixerDevice> *out) {
  if (route.rfind("alsa:", 0) != 0) return MIXER_ERR_NO_ID;
  std::string ctl = ControlNameOf(route.substr(5));
  snd_mixer_t *m = nullptr;
  if (snd_mixer_open(&m, 0) < 0) return MIXER_ERR_OPEN;
  if (snd_mixer_attach(m, ctl.c_str()) < 0 || snd_mixer_selem_register(m, nullptr, nullptr) < 0 ||
      snd_mixer_load(m) < 0) {
    // The handle has no owner until AlsaMixer is built, so a failure here must close it. *out is
    // left alone on failure.
    snd_mixer_close(m);
    return MIXER_ERR_OPEN;
  }
  *out = std::make_unique<AlsaMixer>(m, capture);
  return MIXER_OK;
}
#else
int AlsaOpen(const std::string &, bool, std::unique_ptr<MixerDevice> *) { return MIXER_ERR_NO_ID; }
#endif

}  // namespace

void PlatformMixer_SetFactory(MixerFactory factory) {
  std::lock_guard<std::mutex> g(g_factoryLock);
  g_factory = factory;
}

int PlatformMixer_Open(const std::string &route, bool capture, std::unique_ptr<MixerDevice> *out) {
  MixerFactory f;
  {
    // The lock covers only the copy of the pointer, so a slow open does not hold up
    // PlatformMixer_SetFactory.
    std::lock_guard<std::mutex> g(g_factoryLock);
    f = g_factory;
  }
  return f ? f(route, capture, out) : AlsaOpen(route, capture, out);
}
