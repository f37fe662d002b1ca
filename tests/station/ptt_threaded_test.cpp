// Keying the transmitter for the sound card: the card's processing thread
// only asks, the engine worker keys, and the order on the air stays: the
// radio is keyed before the first tone plays and unkeyed after the last one.
// The card is the virtual one, moved at the pace of a real card by this
// thread; the radio is a keyed line on a pseudo-terminal whose keying takes
// as long as a slow radio's (the observer holds it).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../radio/pty_fixture.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "audio/sound_card.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "platform/audio.h"
#include "radio/radio.h"
#include "radio/serial_ports.h"
#include "station/engine.h"

namespace {

std::atomic<uint64_t> g_played{0};  // frames the virtual card has played

struct Keying {
  std::string what;
  bool onWorker = false;
  uint64_t playedBefore = 0;
};
std::mutex g_keyMu;
std::vector<Keying> g_keying;

void Observe(const char *entry) {
  const bool line = std::strcmp(entry, "CAT RTS on") == 0 || std::strcmp(entry, "CAT RTS off") == 0;
  if (std::strcmp(entry, "show TX") == 0) {
    // A radio that takes its time before it keys (a split frequency, a
    // keying script's pauses).
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return;
  }
  if (!line) return;
  std::lock_guard<std::mutex> hold(g_keyMu);
  g_keying.push_back({entry, Engine_OnWorkerThread(), g_played.load()});
}

uint32_t Word(int preamble, const char *abc) {
  return AleWord_PreambleValue(preamble) | uint32_t(abc[0]) << 14 | uint32_t(abc[1]) << 7 | uint32_t(abc[2]);
}

TEST(PttThreaded, WorkerKeysBeforeTheFirstToneAndUnkeysAfterTheLast) {
  Engine_ResetForTest();
  Api_ResetForTest();
  Db_ResetForTest();
  Db_SetDefaults();
  Display_ResetForTest();
  Serial_ClearPortPaths();
  Radio_ResetForTest();
  Audio_ResetForTest();
  AudioSim_ResetForTest();
  AleModem_ResetForTest();
  AleModem_Init(nullptr);
  g_played = 0;
  g_keying.clear();

  // The radio keys by the RTS line of its CAT port.
  PtyPair pty;
  ASSERT_TRUE(pty.Open());
  Serial_SetPortPath(3, pty.path.c_str());
  ConfigRecord *cfg = Db_GetConfig();
  cfg->catPort = 3;
  cfg->pttPort = 3;
  cfg->pttUseCat = 0;
  cfg->pttUseRts = 1;
  cfg->pttUseDtr = 0;
  ASSERT_EQ(Radio_OpenPortSteps(CatPort, 3, "9600,N,8,1"), SERIAL_OK);
  ChannelRecord ch{};
  ch.number = 1;
  ch.rxFrequency = 7102000;
  ch.txFrequency = 7102000;
  ch.rxMode = 1;
  ch.txMode = 1;
  ch.usage = 3;  // may transmit
  ch.scanGroups = 1;
  Db_StoreChannel(&ch);
  Db_SetCurrentChannel(1);
  Radio_SetCallObserverForTest(Observe);

  // The station's wiring and its worker, nothing else of the start-up.
  Engine_SetStepHook([](const char *step) {
    return std::strcmp(step, "Api_CreateQueue") == 0 || std::strcmp(step, "Engine_WorkerThread") == 0;
  });
  Engine_Start();
  ASSERT_TRUE(Engine_IsRunning());
  PlatformAudio_SetInputRoute("sim");
  PlatformAudio_SetOutputRoute("sim");
  Audio_SetThreadsForTest(true);
  Audio_OpenSoundCard();

  for (const char *abc : {"KES", "TRL", "ABC", "XY@", "123", "456"}) ASSERT_EQ(AleTx_SendWord(Word(2, abc)), 0);
  // Six words are about 2.4 s on the air; the card plays in real time for up
  // to 8 s, or until the radio is unkeyed and a block more has played.
  std::vector<int16_t> air;
  const auto block = std::chrono::microseconds(1000000LL * kAudioInFrames / 48000);
  auto next = std::chrono::steady_clock::now();
  const auto until = next + std::chrono::seconds(8);
  bool unkeyed = false;
  int after = 0;
  while (std::chrono::steady_clock::now() < until && after < 2) {
    AudioSim_Advance(kAudioInFrames);
    g_played += kAudioInFrames;
    std::vector<int16_t> more(AudioSim_OutputPending());
    more.resize(AudioSim_TakeOutput(more.data(), more.size()));
    air.insert(air.end(), more.begin(), more.end());
    {
      std::lock_guard<std::mutex> hold(g_keyMu);
      unkeyed = g_keying.size() >= 2;
    }
    if (unkeyed) ++after;
    next += block;
    std::this_thread::sleep_until(next);
  }
  Audio_CloseSoundCard();
  Engine_Stop();
  Radio_SetCallObserverForTest(nullptr);

  size_t first = air.size(), last = 0;
  for (size_t i = 0; i < air.size(); ++i) {
    if (air[i] != 0) {
      if (first == air.size()) first = i;
      last = i;
    }
  }
  ASSERT_LT(first, air.size()) << "nothing was played";
  std::lock_guard<std::mutex> hold(g_keyMu);
  ASSERT_EQ(g_keying.size(), 2u);
  EXPECT_EQ(g_keying[0].what, "CAT RTS on");
  EXPECT_EQ(g_keying[1].what, "CAT RTS off");
  // Keyed and unkeyed by the worker, never by the card's thread.
  EXPECT_TRUE(g_keying[0].onWorker);
  EXPECT_TRUE(g_keying[1].onWorker);
  // On before the first tone played, off only after the last one.
  EXPECT_LE(g_keying[0].playedBefore, first);
  EXPECT_GT(g_keying[1].playedBefore, last);
  EXPECT_EQ(Radio_IsPttOn(), 0);

  Engine_ResetForTest();
  Api_ResetForTest();
  Radio_ResetForTest();
  Audio_ResetForTest();
  AudioSim_ResetForTest();
  Serial_ClearPortPaths();
}

}  // namespace
