// The main road of the audio side: words queued by the word layer leave the sound card
// as 8-FSK tones; played back into the card's input they come out of the word decoders.
#include <gtest/gtest.h>

#include <vector>

#include "../fresh_engine.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "audio/fsk8.h"
#include "audio/sound_card.h"
#include "platform/audio.h"

namespace {

int g_pttOn = 0, g_pttOff = 0;

void PumpCard(int blocks) {
  for (int b = 0; b < blocks; ++b) {
    AudioSim_Advance(kAudioInFrames);
    Audio_InputStep();
    while (Audio_ProcessStep()) {
    }
  }
}

// Three characters of the ALE set behind a preamble.
uint32_t Word(int preamble, const char *abc) {
  return AleWord_PreambleValue(preamble) | uint32_t(abc[0]) << 14 | uint32_t(abc[1]) << 7 | uint32_t(abc[2]);
}

}  // namespace

TEST(AudioPath, WordsThroughTheCardAndBackThroughTheDecoders) {
  aletest::FreshEngine ale(aletest::kEmptyDatabase | aletest::kSoundCard);
  AleModem_Init(nullptr);
  PlatformAudio_SetInputRoute("sim");
  PlatformAudio_SetOutputRoute("sim");
  // The real word layer and demodulator, wired as the station wires them;
  // only the radio is faked.
  const FskWordLayer layer{AleModem_OnSymbol, AleModem_AnySyncSeen};
  FskDemod_SetWordLayer(&layer);
  SoundCardHooks h;
  h.aleTxState = AleModem_GetTxState;
  h.aleNextSymbol = AleModem_NextTxSymbol;
  h.aleResetDecoders = AleModem_ResetDecoders;
  h.aleTxUnderrun = AleEvent_PostTxUnderrun;
  h.pttOn = [] { ++g_pttOn; };
  h.pttOff = [] { ++g_pttOff; };
  h.warning = [](const char *) {};
  Audio_SetHooksForTest(h);
  Audio_SetThreadsForTest(false);

  const std::vector<uint32_t> words = {Word(2, "KES"), Word(2, "TRL"), Word(5, "ABC"), Word(4, "XY@"),
                                       Word(6, "123")};
  Audio_OpenSoundCard();
  for (uint32_t w : words) ASSERT_EQ(AleTx_SendWord(w), 0);
  PumpCard(48000 * 4 / kAudioInFrames);
  std::vector<int16_t> air(AudioSim_OutputPending());
  air.resize(AudioSim_TakeOutput(air.data(), air.size()));
  Audio_CloseSoundCard();
  EXPECT_EQ(g_pttOn, 1);
  EXPECT_EQ(g_pttOff, 1);
  AleEventRecord ev;
  ASSERT_TRUE(AleEvent_Pop(&ev));  // the end of the transmission
  EXPECT_EQ(ev.id, 503);

  // The other station: every word is acceptable to it (no address book here).
  AleRxPort port = *AleModem_DefaultRxPort();
  port.isAcceptableWord = [](uint32_t) { return 1; };
  port.onCallEvent = [](int) {};
  AleModem_SetRxPort(&port);
  AudioSim_FeedInput(air.data(), air.size());
  Audio_OpenSoundCard();
  PumpCard(static_cast<int>(air.size() / kAudioInFrames) + 2);
  Audio_CloseSoundCard();
  AleModem_SetRxPort(nullptr);

  std::vector<AleEventRecord> got;
  while (AleEvent_Pop(&ev)) got.push_back(ev);
  ASSERT_GE(got.size(), words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_EQ(got[i].id, 502);
    EXPECT_EQ(got[i].word.word, words[i]) << i;
    EXPECT_EQ(got[i].word.voteErrors, 0) << i;
    EXPECT_EQ(got[i].word.golayErrors, 0) << i;
    EXPECT_EQ(got[i].word.bad, 0u) << i;
  }
  EXPECT_TRUE(FskDemod_HasWordSync());
  AleModem_ResetDecoders();
  FskDemod_SetWordLayer(nullptr);
  PlatformAudio_SetInputRoute("alsa:default");
  PlatformAudio_SetOutputRoute("alsa:default");
}
