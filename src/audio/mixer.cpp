/*
 * Opens the mixer devices behind the input and output audio routes, sets their volumes from
 * percentages and switches the recording source between microphone and line. Opening reads the
 * input selector first and then applies the configured levels and source, since a selection needs
 * the item list just read. All calls share one state record under one lock; the helpers in the
 * unnamed namespace take no lock themselves and rely on the caller holding it. A missing device or
 * control ends in a trace message, not in an error to the caller.
 */
#include "audio/mixer.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "platform/audio.h"
#include "platform/mixer.h"

namespace {

// Room for this many selector items; further items are ignored.
constexpr size_t kMaxItems = 10;

struct MixerState {
  std::unique_ptr<MixerDevice> input;
  std::unique_ptr<MixerDevice> output;
  bool hasSelector = false;
  size_t itemCount = 0;
  int micItem = 0;   // kept across opens when a card has no "Mic" item
  int lineItem = 0;
};

// Recursive because Mixer_Open holds it while calling the level and select functions, which lock
// it again; a plain mutex would deadlock there.
std::recursive_mutex g_lock;
MixerState g_mixer;

void OpenSide(bool capture, std::unique_ptr<MixerDevice> *dev) {
  std::string route = capture ? PlatformAudio_InputRoute() : PlatformAudio_OutputRoute();
  int rc = PlatformMixer_Open(route, capture, dev);
  if (rc == MIXER_ERR_NO_ID) {
    Display_PrintIfTrace(capture ? "Error getting Input Mixer ID\n" : "Error getting Output Mixer ID\n");
  } else if (rc != MIXER_OK) {
    Display_PrintIfTrace(capture ? "Error Opening Input Mixer ID\n" : "Error Opening Output Mixer ID\n");
  }
  // A failed side is left null, which the later level and select calls test before they use the
  // device.
  if (rc != MIXER_OK) dev->reset();
}

// Clears the selector first, so an early return leaves nothing of an earlier card's list. Names
// are matched on three letters and the last match wins: "Mic", "Line", "Mic Boost" gives micItem 2
// and lineItem 1.
void ReadSelector() {
  g_mixer.hasSelector = false;
  g_mixer.itemCount = 0;
  std::vector<std::string> items;
  if (!g_mixer.input || !g_mixer.input->InputSelectItems(&items)) return;
  g_mixer.hasSelector = true;
  if (items.size() > kMaxItems) items.resize(kMaxItems);
  g_mixer.itemCount = items.size();
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].compare(0, 3, "Mic") == 0) g_mixer.micItem = static_cast<int>(i);
    if (items[i].compare(0, 3, "Lin") == 0) g_mixer.lineItem = static_cast<int>(i);
  }
}

bool Select(int item) {
  if (!g_mixer.input || !g_mixer.hasSelector) return false;
  std::vector<int> values(g_mixer.itemCount, 0);
  // An item number kept from an earlier card can lie beyond the present list, so it is checked
  // before it is used as an index.
  if (item < 0 || static_cast<size_t>(item) >= values.size()) return false;
  // One flag per item with a single one set: item 1 of three gives 0, 1, 0.
  values[item] = 1;
  return g_mixer.input->SetInputSelect(values) == 0;
}

// A negative maximum means the device lacks that control, so nothing is set and the result is
// false.
bool SetLevel(MixerDevice *dev, MixerVolume which, long value) {
  return dev && dev->VolumeMax(which) >= 0 && dev->SetVolume(which, value) == 0;
}

long MaxOf(MixerDevice *dev, MixerVolume which) { return dev ? dev->VolumeMax(which) : -1; }

}  // namespace

void Mixer_Open() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  OpenSide(true, &g_mixer.input);
  OpenSide(false, &g_mixer.output);
  if (g_mixer.input) {
    ReadSelector();
    if (g_mixer.input->VolumeMax(MIXER_VOLUME_LINE) < 0) Display_PrintIfTrace("Error getLineControls %d\n", 198);
    if (g_mixer.input->VolumeMax(MIXER_VOLUME_MIC) < 0) Display_PrintIfTrace("Error getLineControls %d\n", 214);
  }
  if (g_mixer.output && g_mixer.output->VolumeMax(MIXER_VOLUME_WAVEOUT) < 0)
    Display_PrintIfTrace("Error getLineControls %d\n", 331);
  // The configuration is applied last, because the levels and the source act on the devices opened
  // above.
  const ConfigRecord *cfg = Db_GetConfig();
  Mixer_SetSpeakerLevel(cfg->txAudioLevel);
  Mixer_SetInputLevel(cfg->rxAudioLevel);
  Mixer_ApplyInputSelect();
}

void Mixer_Close() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_mixer.input.reset();
  g_mixer.output.reset();
  g_mixer.hasSelector = false;
  g_mixer.itemCount = 0;
}

void Mixer_SetSpeakerLevel(int percent) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  // Without a device or control the maximum is -1 and -1 / 100 is 0; SetLevel then refuses by its
  // own check. Dividing before multiplying keeps the product within the maximum: 65535 gives steps
  // of 655, so 50 % sets 32750.
  long max = MaxOf(g_mixer.output.get(), MIXER_VOLUME_WAVEOUT);
  if (!SetLevel(g_mixer.output.get(), MIXER_VOLUME_WAVEOUT, percent * (max / 100)))
    Display_PrintIfTrace("Wave-out to speaker level failed\n");
}

void Mixer_SetInputLevel(int percent) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  MixerDevice *in = g_mixer.input.get();
  // Levels come from fields that hold up to 255: a percentage, like the speaker's.
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  // Microphone and line are set independently, so a card lacking one still gets the other.
  long micMax = MaxOf(in, MIXER_VOLUME_MIC);
  if (!SetLevel(in, MIXER_VOLUME_MIC, percent * (micMax / 100))) Display_PrintIfTrace("Mic to Wavein Level failed\n");
  long lineMax = MaxOf(in, MIXER_VOLUME_LINE);
  if (!SetLevel(in, MIXER_VOLUME_LINE, percent * (lineMax / 100)))
    Display_PrintIfTrace("Line to Wavein Level failed\n");
}

void Mixer_SelectMic() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (!Select(g_mixer.micItem)) Display_PrintIfTrace("Unable to Select Mic Input\n");
}

void Mixer_SelectLine() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  if (!Select(g_mixer.lineItem)) Display_PrintIfTrace("Unable to Select Line Input\n");
}

// Returns the configured value even when the selection failed or the value is neither 0 nor 1, in
// which case the source stays as it was.
int Mixer_ApplyInputSelect() {
  int value = Db_GetConfig()->micInput;
  if (value == 1) Mixer_SelectMic();
  else if (value == 0) Mixer_SelectLine();
  return value;
}

void Mixer_SelectInput(int value) {
  if (value == 1) Mixer_SelectMic();
  else if (value == 0) Mixer_SelectLine();
  Db_SetMicInput(value);
}

void Mixer_ResetForTest() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_mixer = MixerState{};
}
