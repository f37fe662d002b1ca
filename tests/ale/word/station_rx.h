// A receiving station in the test process: one own address on one channel, the
// simulated sound card's input step, demodulator, word sync, frame parser and call
// interpreter. Frames are built by the station's word builders and played from the
// tone table at 48 kHz, as the sound card sends them, through the channel model with
// white noise over the whole band. What the station prints and concludes is kept.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "../fresh_engine.h"
#include "../../../tools/channel_model.h"
#include "ale/word/ale_word.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/frame/word_builder.h"
#include "ale/word/word_decoder.h"
#include "audio/fsk8.h"
#include "audio/sound_card.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "core/notify.h"
#include "platform/audio.h"

namespace station_rx {

// The input level an operator would set: tones at -31 dBFS RMS, so that the tones and
// whole-band noise at -10 dB SNR stay below clipping.
constexpr double kInputGain = 0.0786;

class Printed final : public NotifyPort {
 public:
  void TextChanged(NotifyText which, const char *added, bool) override {
    if (which != NOTIFY_EVENT_TEXT || added == nullptr) return;
    std::lock_guard<std::mutex> hold(lock_);
    lines_.emplace_back(added);
  }
  void StatusChanged(StatusPane, int) override {}
  void WarningBox(const char *) override {}
  void PromptOwnAddress() override {}
  void Beep(int, int) override {}
  int ShellOpen(const char *) override { return -1; }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> v;
    v.swap(lines_);
    return v;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> lines_;
};

inline Printed g_printed;
inline int g_forMe = 0, g_frameBegins = 0;
inline void OnLinkPost(int ev) {
  if (ev == EV_FRAME_FOR_ME) ++g_forMe;
  if (ev == EV_RX_FRAME_BEGIN || ev == EV_AQC_FRAME_BEGIN) ++g_frameBegins;
}
inline void OnMonitorPost(int) {}

inline std::vector<uint32_t> g_tap;
inline void Tap(uint32_t value) { g_tap.push_back(value & 0xFFFFFF); }

// The words the builders make; `send` calls them, on the sending station's
// engine, which is gone with what it queued when they are returned.
template <class Send>
std::vector<uint32_t> Words(Send send) {
  aletest::TrialEngine sender;
  g_tap.clear();
  AleTx_SetWordTapForTest(Tap);
  send();
  return g_tap;
}

// 48 kHz audio of words as the card plays them (edges ramped), full-scale units.
inline std::vector<double> Audio(const std::vector<uint32_t> &words) {
  std::vector<int16_t> table(kFskToneRows * kFskToneSamples);
  Fsk8_BuildToneTable(table.data());
  std::vector<int16_t> pcm;
  uint8_t sym[kAleBlockSymbols];
  for (uint32_t w : words) {
    AleWord_EncodeSymbols(w, sym);
    for (int s = 0; s < kAleBlockSymbols; ++s)
      pcm.insert(pcm.end(), table.begin() + sym[s] * kFskToneSamples,
                 table.begin() + (sym[s] + 1) * kFskToneSamples);
  }
  Audio_ShapeTransmission(pcm.data(), static_cast<int>(pcm.size()));
  std::vector<double> out(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) out[i] = pcm[i] / 32768.0;
  return out;
}

class Station {
 public:
  // The receiving station's engine and modules, sound card included, fresh for each station.
  aletest::FreshEngine ale_{aletest::kDatabaseDefaults | aletest::kSoundCard};
  explicit Station(const char *own) {
    Db_SetOwnAddress(own, 0);
    ChannelRecord *ch = Db_GetChannel(1);
    ch->inUse = 1;
    ch->selfAddress = 0;
    Db_SetCurrentChannel(1);
    AleRx_SetPostHooksForTest(OnLinkPost, OnMonitorPost);
    Notify_SetPort(&g_printed);
    g_printed.Take();
    g_forMe = g_frameBegins = 0;
  }
  ~Station() {
    Audio_CloseSoundCard();
    FskDemod_SetWordLayer(nullptr);
    PlatformAudio_SetInputRoute("alsa:default");
    PlatformAudio_SetOutputRoute("alsa:default");
    Notify_SetPort(nullptr);
  }
  void Open() {
    AleModem_Init(nullptr);
    PlatformAudio_SetInputRoute("sim");
    PlatformAudio_SetOutputRoute("sim");
    SoundCardHooks h;
    h.pttOn = [] {};
    h.pttOff = [] {};
    h.is110AActive = [] { return 0; };
    h.warning = [](const char *) {};
    Audio_SetHooksForTest(h);
    Audio_SetThreadsForTest(false);
    // The demodulator feeds the word layer, as the station wires it.
    const FskWordLayer words{AleModem_OnSymbol, AleModem_AnySyncSeen};
    FskDemod_SetWordLayer(&words);
    Audio_OpenSoundCard();
  }
  // One sample of the channel's output (full-scale units) into the card.
  void Push(double v) {
    double s = std::lround(v * kInputGain * 32768.0);
    block_.push_back(static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, s))));
    if (block_.size() < static_cast<size_t>(kAudioInFrames)) return;
    AudioSim_FeedInput(block_.data(), block_.size());
    block_.clear();
    AudioSim_Advance(kAudioInFrames);
    Audio_InputStep();
    while (Audio_ProcessStep()) {
    }
    // The engine worker's share: words and frame begins to the parser.
    AleEventRecord rec;
    while (AleEvent_Pop(&rec)) {
      if (rec.id == EV_ALE_WORD) AleRx_OnWord(rec.word);
      else if (rec.id == EV_RX_FRAME_BEGIN || rec.id == EV_AQC_FRAME_BEGIN) AleRx_OnFrameBegin(rec.id);
    }
    if (AudioSim_OutputPending() > 48000) {
      std::vector<int16_t> sink(AudioSim_OutputPending());
      AudioSim_TakeOutput(sink.data(), sink.size());
    }
  }

 private:
  std::vector<int16_t> block_;
};

inline ChannelParams Channel(double snrDb, unsigned seed, double offsetHz = 0.0,
                             const char *fading = "awgn") {
  ChannelParams p;
  p.rate = 48000;
  p.noise = true;
  p.bandLimitedNoise = false;
  p.snrDb = snrDb;
  p.offsetHz = offsetHz;
  p.seed = seed;
  Channel_SetFading(&p, fading);
  return p;
}

inline bool Has(const std::vector<std::string> &lines, const std::string &text) {
  for (const std::string &l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace station_rx
