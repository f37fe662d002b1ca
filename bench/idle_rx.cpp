// Cost of an idle station's receive path: 48 kHz input blocks through the sound
// card's input step, its decimators, the 8-FSK demodulator, the voice detector, the
// four word decoders and the frame parser, as the station wires them; with the 110A
// receiver listening too in the /modem cases (modem always on). Items are seconds of
// 48 kHz audio, so the rate shown is seconds of audio per CPU second (1 % of a core
// is 100 s per s). Digital silence is what the sim card gives; a real card hears its
// own noise, here band noise at 0 dB SNR in 3 kHz against the ALE tones, at the
// input level of the station bench (ale-station).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../tools/channel_model.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "audio/fsk8.h"
#include "audio/m110a/modem110a.h"
#include "audio/sound_card.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/notify.h"
#include "platform/audio.h"
#include "station/ale_context.h"

namespace {

constexpr double kInputGain = 0.0786;  // as bench/ale-station sets the card's input level

class Quiet final : public NotifyPort {
 public:
  void TextChanged(NotifyText, const char *, bool) override {}
  void StatusChanged(StatusPane, int) override {}
  void WarningBox(const char *) override {}
  void PromptOwnAddress() override {}
  void Beep(int, int) override {}
  int ShellOpen(const char *) override { return -1; }
};

// Ten seconds of input, fed round and round.
std::vector<int16_t> Input(bool noise) {
  std::vector<int16_t> v(10 * 48000, 0);
  if (!noise) return v;
  ChannelParams p;
  p.rate = 48000;
  p.noise = true;
  p.bandLimitedNoise = true;
  p.snrDb = 0.0;
  p.seed = 515151u;
  ChannelModel ch(p);
  for (auto &s : v) {
    const double x = std::lround(ch.Process(0.0) * kInputGain * 32768.0);
    s = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, x)));
  }
  return v;
}

void StationUp(bool modem) {
  static bool engine = [] {
    Station_StartAleEngine();
    return true;
  }();
  (void)engine;
  Db_ResetForTest();
  Db_SetDefaults();
  Display_ResetForTest();
  Station_AleEngine().Reset();
  Db_SetOwnAddress("OWN", 0);
  ChannelRecord *ch = Db_GetChannel(1);
  ch->inUse = 1;
  ch->selfAddress = 0;
  Db_SetCurrentChannel(1);
  if (modem) {
    Db_SetModemEnable(2);
    g_modem110A.EnableRx();  // as the data link's set-up does
  }
  static Quiet quiet;
  Notify_SetPort(&quiet);
  AleModem_Init(nullptr);
  Audio_ResetForTest();
  AudioSim_ResetForTest();
  PlatformAudio_SetInputRoute("sim");
  PlatformAudio_SetOutputRoute("sim");
  SoundCardHooks h;  // the radio is not part of the figure; the 110A modem is the station's
  h.pttOn = [] {};
  h.pttOff = [] {};
  h.warning = [](const char *) {};
  Audio_SetHooksForTest(h);
  Audio_SetThreadsForTest(false);
  const FskWordLayer words{AleModem_OnSymbol, AleModem_AnySyncSeen};
  FskDemod_SetWordLayer(&words);
}

void Pump(const int16_t *block) {
  AudioSim_FeedInput(block, kAudioInFrames);
  AudioSim_Advance(kAudioInFrames);
  Audio_InputStep();
  while (Audio_ProcessStep()) {
  }
  AleEventRecord rec;
  while (AleEvent_Pop(&rec)) {
    if (rec.id == EV_ALE_WORD) AleRx_OnWord(rec.word);
    else if (rec.id == EV_RX_FRAME_BEGIN || rec.id == EV_AQC_FRAME_BEGIN) AleRx_OnFrameBegin(rec.id);
  }
  if (AudioSim_OutputPending() > 48000) {  // what the idle card plays is not kept
    static std::vector<int16_t> sink(96000);
    AudioSim_TakeOutput(sink.data(), sink.size());
  }
}

void Run(benchmark::State &state, bool noise, bool modem) {
  const std::vector<int16_t> in = Input(noise);
  StationUp(modem);
  Audio_OpenSoundCard();
  const size_t blocks = in.size() / kAudioInFrames;
  // The first seconds fill the histories; what is measured is the steady state.
  for (size_t b = 0; b < blocks; ++b) Pump(&in[b * kAudioInFrames]);
  size_t b = 0;
  for (auto _ : state) {
    Pump(&in[b * kAudioInFrames]);
    b = (b + 1) % blocks;
  }
  Audio_CloseSoundCard();
  state.counters["audio_s_per_cpu_s"] = benchmark::Counter(static_cast<double>(kAudioInFrames) / 48000.0,
                                                           benchmark::Counter::kIsIterationInvariantRate);
}

void BM_IdleSilence(benchmark::State &state) { Run(state, false, false); }
void BM_IdleNoise(benchmark::State &state) { Run(state, true, false); }
void BM_IdleSilenceModem(benchmark::State &state) { Run(state, false, true); }
void BM_IdleNoiseModem(benchmark::State &state) { Run(state, true, true); }
BENCHMARK(BM_IdleSilence)->MinTime(2.0);
BENCHMARK(BM_IdleNoise)->MinTime(2.0);
BENCHMARK(BM_IdleSilenceModem)->MinTime(2.0);
BENCHMARK(BM_IdleNoiseModem)->MinTime(2.0);

}  // namespace
