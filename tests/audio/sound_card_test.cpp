#include "audio/sound_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <chrono>
#include <thread>
#include <cmath>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "audio/fsk8.h"
#include "audio/resample.h"
#include "core/db/db.h"
#include "platform/audio.h"

namespace {

// A transmit symbol queue that behaves as the word layer's: a block leaves the queue
// only when the symbol after its last one is asked for.
struct FakeAle {
  std::deque<std::array<uint8_t, 49>> q;
  int pos = 49;
  bool sending = false;
  uint8_t Next() {
    if (sending && pos < 49) return q.front()[pos++];
    if (sending && pos == 49) q.pop_front();
    if (!q.empty()) {
      sending = true;
      pos = 1;
      return q.front()[0];
    }
    sending = false;
    return 9;
  }
  int State() const { return (!q.empty() || pos != 49) ? 10 : 9; }
};

struct World {
  FakeAle ale;
  int pttOn = 0, pttOff = 0, underruns = 0, complete110A = 0, resets = 0;
  uint64_t frames = 0, pttOnAt = 0, pttOffAt = 0;
  std::vector<std::pair<uint64_t, uint64_t>> keyed;  // PTT on .. off, in frames of the clock
  int rxBlocks = 0, rxBlocksInTx = 0;
  std::vector<int> rxLastSamples;  // the decimating filter has settled by a block's end
  std::vector<std::string> warnings;
  std::deque<float *> modemBlocks;
  int modemFreed = 0;
  int active110A = 0;
  int rx110A = 0;
  int radioKeyed = 1;  // what the pttKeyed hook says
};
World *w = nullptr;

SoundCardHooks TestHooks() {
  SoundCardHooks h;
  h.aleTxState = [] { return w->ale.State(); };
  h.aleBlocksQueued = [] { return static_cast<int>(w->ale.q.size()); };
  h.aleNextSymbol = [] { return w->ale.Next(); };
  h.aleResetDecoders = [] { ++w->resets; };
  h.aleTxUnderrun = [] { ++w->underruns; };
  h.takeTxBlock = []() -> float * {
    if (w->modemBlocks.empty()) return nullptr;
    float *b = w->modemBlocks.front();
    w->modemBlocks.pop_front();
    return b;
  };
  h.freeTxBlock = [](float *) { ++w->modemFreed; };
  h.is110AActive = [] { return w->active110A; };
  h.rx110A = [](const int16_t *, int n) { w->rx110A += n == 252; };
  h.txComplete110A = [] { ++w->complete110A; };
  h.pttOn = [] {
    ++w->pttOn;
    w->pttOnAt = w->frames;
    w->keyed.push_back({w->frames, UINT64_MAX});
  };
  h.pttOff = [] {
    ++w->pttOff;
    w->pttOffAt = w->frames;
    if (!w->keyed.empty()) w->keyed.back().second = w->frames;
  };
  h.rxBlock8k = [](const int16_t *s, int n) {
    EXPECT_EQ(n, 210);
    ++w->rxBlocks;
    if (Audio_GetState() != AUDIO_STATE_RX) ++w->rxBlocksInTx;
    w->rxLastSamples.push_back(s[n - 1]);
  };
  h.warning = [](const char *t) { w->warnings.push_back(t); };
  h.pttKeyed = [] { return w->radioKeyed; };
  return h;
}

std::vector<int> WrittenTags;

// Moves the virtual card by whole input blocks and lets both steps catch up.
void Pump(uint64_t frames, bool process = true) {
  for (uint64_t done = 0; done < frames; done += kAudioInFrames) {
    AudioSim_Advance(kAudioInFrames);
    w->frames += kAudioInFrames;
    Audio_InputStep();
    while (process) {
      int did = Audio_ProcessStep();
      if (did & 1) WrittenTags.push_back(static_cast<int>(Audio_LastWrittenTag()));
      if (!did) break;
    }
  }
}

// Every sample of signal the card played went out while PTT was on (output sample n
// plays at frame n of the clock).
void ExpectKeyedWhileLoud(const std::vector<int16_t> &out) {
  size_t span = 0, unkeyed = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == 0) continue;
    while (span < w->keyed.size() && w->keyed[span].second <= i) ++span;
    if (span == w->keyed.size() || w->keyed[span].first > i) ++unkeyed;
  }
  EXPECT_EQ(unkeyed, 0u) << "samples of signal played with PTT off";
}

std::vector<int16_t> TakeOutput() {
  std::vector<int16_t> v(AudioSim_OutputPending());
  v.resize(AudioSim_TakeOutput(v.data(), v.size()));
  return v;
}

double Goertzel(const int16_t *x, int n, double hz) {
  double c = 2 * std::cos(2 * M_PI * hz / 48000), s1 = 0, s2 = 0;
  for (int i = 0; i < n; ++i) {
    double s = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The tone of an 8 ms symbol back to its tribit.
int ToneTribit(const int16_t *x) {
  const int hz[8] = {750, 1000, 1500, 1250, 2500, 2250, 1750, 2000};
  int best = 0;
  double bestP = -1;
  for (int t = 0; t < 8; ++t) {
    double p = Goertzel(x, 384, hz[t]);
    if (p > bestP) { bestP = p; best = t; }
  }
  return best;
}

class SoundCard : public ::testing::Test {
 protected:
  void SetUp() override {
    Audio_ResetForTest();
    AudioSim_ResetForTest();
    PlatformAudio_SetInputRoute("sim");
    PlatformAudio_SetOutputRoute("sim");
    world_ = World{};
    w = &world_;
    WrittenTags.clear();
    Audio_SetHooksForTest(TestHooks());
    Audio_SetThreadsForTest(false);
    savedPttDelay_ = Db_GetPttDelay();
    Db_SetPttDelay(30);  // the configuration's default
  }
  void TearDown() override {
    Db_SetPttDelay(savedPttDelay_);
    Audio_ResetForTest();
    PlatformAudio_SetInputRoute("alsa:default");
    PlatformAudio_SetOutputRoute("alsa:default");
    w = nullptr;
  }
  void QueueWords(const std::vector<int> &tribits) {
    for (size_t b = 0; b < tribits.size() / 49; ++b) {
      std::array<uint8_t, 49> blk;
      for (int i = 0; i < 49; ++i) blk[i] = static_cast<uint8_t>(tribits[b * 49 + i]);
      world_.ale.q.push_back(blk);
    }
  }
  World world_;
  int savedPttDelay_ = 0;
};

}  // namespace

TEST_F(SoundCard, OpenQueuesTwoSilentBuffersAndFourInputs) {
  Audio_OpenSoundCard();
  EXPECT_TRUE(Audio_InputIsOpen());
  EXPECT_TRUE(Audio_OutputIsOpen());
  EXPECT_EQ(Audio_GetState(), AUDIO_STATE_RX);
  EXPECT_EQ(AudioSim_QueuedOutput(), 2);
  EXPECT_EQ(AudioSim_QueuedInput(), 4);
  Pump(kAudioInFrames * 40);
  EXPECT_EQ(AudioSim_QueuedOutput(), 2);
  EXPECT_EQ(AudioSim_QueuedInput(), 4);
  EXPECT_EQ(world_.rxBlocks, 40);
  EXPECT_EQ(world_.pttOn, 0);
  EXPECT_TRUE(world_.warnings.empty());
  EXPECT_EQ(AudioSim_StarvedFrames(), 0u);
}

TEST_F(SoundCard, ThreeWordsPlayBackAsTheirTribitsWithOnePttCycle) {
  std::mt19937 rng(11);
  std::vector<int> tribits(147);
  for (int &t : tribits) t = rng() % 8;
  Audio_OpenSoundCard();
  QueueWords(tribits);
  Pump(48000 * 3);
  auto out = TakeOutput();
  size_t start = 0;
  while (start < out.size() && out[start] == 0) ++start;
  ASSERT_LT(start + 147 * 384, out.size());
  for (int k = 0; k < 147; ++k) ASSERT_EQ(ToneTribit(&out[start + 384 * k]), tribits[k]) << k;
  for (size_t i = start + 147 * 384; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  EXPECT_EQ(world_.pttOn, 1);
  EXPECT_EQ(world_.pttOff, 1);
  EXPECT_EQ(world_.underruns, 1);
  EXPECT_EQ(world_.resets, 1);
  // After the two silent buffers of the open: three tone blocks tagged ALE, then the
  // silent block that ends the transmission.
  std::vector<int> want = {2, 2, 2, 1, 1};
  ASSERT_GE(WrittenTags.size(), want.size());
  EXPECT_EQ(std::vector<int>(WrittenTags.begin(), WrittenTags.begin() + 5), want);
  // PTT goes on one idle block ahead of the first tone (the PTT delay, 30 ms here: 1440
  // samples) and off once the idle block after the last tone has played (within one
  // step of the test clock).
  ASSERT_EQ(Audio_IdleFrames(), 1440);
  EXPECT_NEAR(static_cast<double>(start), static_cast<double>(world_.pttOnAt) + 1440, kAudioInFrames);
  uint64_t lastTone = start + 147 * 384;
  EXPECT_GE(world_.pttOffAt, lastTone + 1440);
  EXPECT_LE(world_.pttOffAt, lastTone + 1440 + kAudioInFrames);
  EXPECT_EQ(Audio_GetState(), AUDIO_STATE_RX);
}

// The idle block is the PTT delay (48 samples a millisecond), one input block (1260) at
// the least and one tone block (18816, 392 ms) at the most.
TEST_F(SoundCard, IdleBlockIsThePttDelay) {
  const struct {
    int ms, frames;
  } cases[] = {{0, 1260}, {5, 1260}, {26, 1260}, {27, 1296}, {30, 1440}, {100, 4800}, {391, 18768},
               {392, 18816}, {10000, 18816}, {-5, 1260}};
  const int saved = Db_GetPttDelay();
  for (const auto &c : cases) {
    Db_SetPttDelay(c.ms);
    EXPECT_EQ(Audio_IdleFrames(), c.frames) << c.ms;
  }
  Db_SetPttDelay(saved);
}

// A word queued while the card is idle is on the air within two idle blocks (the one
// being played when it was queued, and the one queued ahead of it), and the idle blocks
// of a quiet card are that short.
TEST_F(SoundCard, AWordQueuedWhileIdlePlaysWithinTwoIdleBlocks) {
  Audio_OpenSoundCard();
  Pump(48000);
  const std::vector<int16_t> before = TakeOutput();
  for (int16_t v : before) ASSERT_EQ(v, 0);
  const uint64_t queuedAt = world_.frames;
  QueueWords(std::vector<int>(49, 4));
  Pump(48000);
  auto out = TakeOutput();
  size_t start = 0;
  while (start < out.size() && out[start] == 0) ++start;
  ASSERT_LT(start, out.size());
  // The output taken so far ran up to queuedAt; the test clock moves in input blocks.
  EXPECT_LE(start, 2u * 1440 + kAudioInFrames);
  EXPECT_GE(world_.pttOnAt, queuedAt);
  EXPECT_EQ(world_.pttOn, 1);
  EXPECT_EQ(world_.pttOff, 1);
}

// A radio keyed by another thread may take a while: until it says it has keyed, the
// transmission plays silence and takes no symbol; its first tone then follows within
// a few idle blocks, and the whole word plays.
TEST_F(SoundCard, TonesWaitUntilTheRadioHasKeyed) {
  world_.radioKeyed = 0;
  Audio_OpenSoundCard();
  Pump(kAudioInFrames * 4);
  QueueWords(std::vector<int>(49, 6));
  Pump(48000 / 2);
  EXPECT_EQ(world_.pttOn, 1);
  EXPECT_EQ(Audio_GetState(), AUDIO_STATE_TX);
  EXPECT_EQ(world_.ale.pos, 49);  // not a symbol taken
  const uint64_t keyedAt = world_.frames;
  world_.radioKeyed = 1;
  Pump(48000);
  auto out = TakeOutput();
  size_t start = 0;
  while (start < out.size() && out[start] == 0) ++start;
  ASSERT_LT(start, out.size());
  EXPECT_GE(start, keyedAt);
  EXPECT_LE(start, keyedAt + 3 * 1440 + kAudioInFrames);
  for (int k = 0; k < 49; ++k) ASSERT_EQ(ToneTribit(&out[start + 384 * k]), 6) << k;
  EXPECT_EQ(world_.pttOff, 1);
  ExpectKeyedWhileLoud(out);
}

// The radio is keyed by the engine worker, which usually does so within a millisecond
// of the ask. The card waits that long for it rather than write a block of silence
// first: the tone block goes out at once, the time waited as silence ahead of it, and
// the first tone follows the ask by one idle block plus that wait (a whole idle block
// more when the radio had not keyed within the wait).
TEST_F(SoundCard, AKeyingWithinTheShortWaitSendsTheToneOneIdleBlockLater) {
  struct Case {
    int waitMs;     // how long the keying takes
    bool inTime;    // within the card's wait
    int64_t lead = 0;  // frames from the ask to the first tone
    double slept = 0.0;  // frames the keying took
  } cases[] = {{2, true}, {kAudioKeyWaitMs + 20, false}};
  for (Case &c : cases) {
    SCOPED_TRACE(c.waitMs);
    TearDown();
    SetUp();
    static int s_waitMs;
    static int s_waits;
    static double s_sleptFrames;
    s_waitMs = c.waitMs;
    s_waits = 0;
    world_.radioKeyed = 0;
    SoundCardHooks h = TestHooks();
    h.pttAwaitKeyed = [](int ms) {
      ++s_waits;
      const auto t0 = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, s_waitMs)));
      s_sleptFrames = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 48000.0;
      if (s_waitMs > ms) return 0;
      w->radioKeyed = 1;
      return 1;
    };
    Audio_SetHooksForTest(h);
    Audio_OpenSoundCard();
    Pump(kAudioInFrames * 4);
    QueueWords(std::vector<int>(49, 6));
    Pump(kAudioInFrames);
    if (!c.inTime) world_.radioKeyed = 1;  // keyed a moment after the wait
    Pump(48000);
    auto out = TakeOutput();
    size_t start = 0;
    while (start < out.size() && out[start] == 0) ++start;
    ASSERT_LT(start, out.size());
    EXPECT_EQ(s_waits, 1);
    c.lead = static_cast<int64_t>(start) - static_cast<int64_t>(world_.pttOnAt);
    c.slept = s_sleptFrames;
    for (int k = 0; k < 49; ++k) ASSERT_EQ(ToneTribit(&out[start + 384 * k]), 6) << k;
    ExpectKeyedWhileLoud(out);
  }
  // Keyed in time: one idle block (1440 frames, within a step of the test clock) and the
  // time waited after the ask. Keyed late: a whole idle block of silence more.
  EXPECT_NEAR(static_cast<double>(cases[0].lead), 1440.0 + cases[0].slept, kAudioInFrames);
  EXPECT_NEAR(static_cast<double>(cases[1].lead - cases[0].lead), 1440.0 - cases[0].slept, 48.0);
}

// A transmission rises over its first 2 ms and falls over its last 2 ms on a raised
// cosine; every other sample is the tone table's, the block between words included.
TEST_F(SoundCard, TransmissionEdgesAreRaisedCosineRamps) {
  std::vector<int> tribits(98);
  for (int k = 0; k < 98; ++k) tribits[k] = (3 * k + 1) % 8;
  Audio_OpenSoundCard();
  QueueWords(tribits);
  Pump(48000 * 2);
  auto out = TakeOutput();
  size_t start = 0;
  while (start < out.size() && out[start] == 0) ++start;
  ASSERT_LT(start + 98 * 384 + 384, out.size());
  std::vector<int16_t> table(kFskToneRows * kFskToneSamples);
  Fsk8_BuildToneTable(table.data());
  auto gain = [](int i) { return 0.5 - 0.5 * std::cos(M_PI * (i + 0.5) / 96.0); };
  for (int k = 0; k < 98; ++k) {
    const int16_t *row = &table[tribits[k] * kFskToneSamples];
    for (int i = 0; i < 384; ++i) {
      double want = row[i];
      if (k == 0 && i < 96) want = std::lround(row[i] * gain(i));
      if (k == 97 && i >= 288) want = std::lround(row[i] * gain(383 - i));
      ASSERT_EQ(out[start + 384 * k + i], want) << k << " " << i;
    }
  }
  // The first sample is all but silent, the edge ends at full level.
  EXPECT_LE(std::abs(out[start]), 2);
  EXPECT_LE(std::abs(out[start + 98 * 384 - 1]), 2);
  for (int i = 0; i < 384; ++i) ASSERT_EQ(out[start + 98 * 384 + i], 0);
}

namespace {
int64_t g_nowMs = 0;
int64_t TestNowMs() { return g_nowMs; }
}  // namespace

// An output that stops giving buffers back in the middle of a transmission:
// after kAudioStallMs the transmission is given up once (the engine hears it
// ended, PTT goes off); a live output or a receiving card is left alone.
TEST_F(SoundCard, AnOutputThatStopsPlayingEndsTheTransmission) {
  g_nowMs = 1000;
  Audio_SetClockForTest(TestNowMs);
  std::vector<int> tribits(49 * 20, 3);  // eight seconds of tones
  Audio_OpenSoundCard();
  EXPECT_EQ(Audio_CheckOutputStall(), 0);  // receiving: nothing to give up
  g_nowMs += 60000;
  EXPECT_EQ(Audio_CheckOutputStall(), 0);
  QueueWords(tribits);
  Pump(48000);
  ASSERT_EQ(Audio_GetState(), AUDIO_STATE_TX);
  ASSERT_EQ(world_.pttOn, 1);
  // Playing: no stall.
  g_nowMs += kAudioStallMs - 1;
  EXPECT_EQ(Audio_CheckOutputStall(), 0);
  // The card plays nothing more (the test moves it no longer).
  g_nowMs += 1;
  EXPECT_EQ(Audio_CheckOutputStall(), 1);
  EXPECT_EQ(world_.underruns, 1);
  EXPECT_EQ(world_.pttOff, 1);
  EXPECT_EQ(world_.complete110A, 0);
  g_nowMs += 60000;
  EXPECT_EQ(Audio_CheckOutputStall(), 0);  // once per transmission
  EXPECT_EQ(world_.underruns, 1);
}

TEST_F(SoundCard, InputIsDroppedWhileTransmitting) {
  Audio_OpenSoundCard();
  std::vector<int16_t> tone(48000 * 3);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(i * 0.1));
  AudioSim_FeedInput(tone.data(), tone.size());
  Pump(48000 / 2);
  int before = world_.rxBlocks;
  EXPECT_GT(before, 0);
  QueueWords(std::vector<int>(49, 3));
  bool sawTx = false;
  for (int i = 0; i < 80; ++i) {
    Pump(kAudioInFrames);
    sawTx |= Audio_GetState() == AUDIO_STATE_TX;
  }
  EXPECT_TRUE(sawTx);
  EXPECT_EQ(world_.rxBlocksInTx, 0);
  EXPECT_GT(world_.rxBlocks, before);  // back to receiving afterwards
  EXPECT_EQ(world_.pttOff, 1);
}

TEST_F(SoundCard, PskBurstBlockPlaysTheBurstAndTakesAWholeBlock) {
  Audio_OpenSoundCard();
  std::vector<int> t(98, 5);
  t[0] = kFskSymbolBurst;
  QueueWords(t);
  Pump(48000 * 2);
  auto out = TakeOutput();
  std::vector<int16_t> burst(kPskBurstSamples);
  Audio_BuildPskBurst(burst.data());
  size_t start = 0;
  while (start < out.size() && out[start] == 0) ++start;
  // The burst's own first 384 samples are silent.
  ASSERT_GE(start, 384u);
  size_t b = start - 384;
  for (int i = 0; i < kPskBurstSamples; ++i) ASSERT_EQ(out[b + i], burst[i]) << i;
  // The next block is the second word, right after the 56 ms burst.
  for (int k = 0; k < 49; ++k) ASSERT_EQ(ToneTribit(&out[b + kPskBurstSamples + 384 * k]), 5) << k;
  EXPECT_EQ(world_.underruns, 1);
}

TEST_F(SoundCard, SymbolCodesPastTheTablePlaySilence) {
  Audio_OpenSoundCard();
  std::vector<int> t(49, 1);
  t[10] = 200;  // no such row
  t[11] = 16;   // a burst code inside a block is no burst
  QueueWords(t);
  Pump(48000 * 2);
  auto out = TakeOutput();
  size_t start = 0;
  while (start < out.size() && out[start] == 0) ++start;
  for (int k = 0; k < 49; ++k) {
    const int16_t *sym = &out[start + 384 * k];
    bool silent = true;
    for (int i = 0; i < 384; ++i) silent &= sym[i] == 0;
    if (k == 10 || k == 11) EXPECT_TRUE(silent) << k;
    else EXPECT_EQ(ToneTribit(sym), 1) << k;
  }
}

// A 110A transmission whose modem has two more blocks made behind the first starts after
// the PTT delay's idle block (1440 frames: the one playing when the radio is keyed, the
// first block written at once behind it); one whose modem has only the first made
// starts after a block's time of silence (18816 frames), so that the next is ready.
TEST_F(SoundCard, A110ATransmissionLeadsWithThePttDelayWhenTheModemIsAhead) {
  static float block[kAudio110ABlock];
  for (int i = 0; i < kAudio110ABlock; ++i) block[i] = 0.5f * std::sin(i * 0.3f);
  struct Case {
    size_t blocks;
    double lead;  // frames from the keying to the first tone
  } cases[] = {{3, 1440.0}, {1, 18816.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.blocks);
    TearDown();
    SetUp();
    SoundCardHooks h = TestHooks();
    h.tx110ABlocksQueued = [] { return static_cast<int>(w->modemBlocks.size()); };
    Audio_SetHooksForTest(h);
    Audio_OpenSoundCard();
    Pump(kAudioInFrames * 4);
    for (size_t i = 0; i < c.blocks; ++i) world_.modemBlocks.push_back(block);
    world_.active110A = 1;
    Pump(48000 * 2);
    EXPECT_TRUE(world_.modemBlocks.empty());
    EXPECT_EQ(world_.complete110A, 1);
    auto out = TakeOutput();
    size_t start = 0;
    while (start < out.size() && out[start] == 0) ++start;
    ASSERT_LT(start, out.size());
    // Within a step of the test clock (one input block).
    EXPECT_NEAR(static_cast<double>(start) - static_cast<double>(world_.pttOnAt), c.lead, kAudioInFrames);
    ExpectKeyedWhileLoud(out);
  }
}

// The last block of a 110A transmission is padded with silence by the modem to the
// block's end (here its last 3000 of 4000 samples, 15000 frames at 48 kHz): the card
// ends the transmission at its last sound, so PTT goes off an idle block (1440 frames)
// after it, not 0.3 s later while the far station may already answer. A block of
// signal behind which no other is queued yet is played whole.
TEST_F(SoundCard, A110ATransmissionEndsAtItsLastSound) {
  static float full[kAudio110ABlock], padded[kAudio110ABlock];
  for (int i = 0; i < kAudio110ABlock; ++i) full[i] = 0.5f * std::sin(i * 0.3f);
  for (int i = 0; i < kAudio110ABlock; ++i) padded[i] = i < 1000 ? full[i] : 0.0f;
  struct Case {
    float *last;
    size_t loud;  // frames of the transmission from its first sound to its last
  } cases[] = {{padded, 40000 + 5000}, {full, 60000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.last == padded ? "padded" : "full");
    TearDown();
    SetUp();
    SoundCardHooks h = TestHooks();
    h.tx110ABlocksQueued = [] { return static_cast<int>(w->modemBlocks.size()); };
    Audio_SetHooksForTest(h);
    Audio_OpenSoundCard();
    Pump(kAudioInFrames * 4);
    world_.modemBlocks = {full, full, c.last};
    world_.active110A = 1;
    Pump(48000 * 2);
    EXPECT_EQ(world_.complete110A, 1);
    auto out = TakeOutput();
    size_t first = 0, last = out.size();
    while (first < out.size() && out[first] == 0) ++first;
    while (last > first && out[last - 1] == 0) --last;
    ASSERT_LT(first, out.size());
    // Within the interpolator's edges (its filter spreads the block's ends).
    EXPECT_NEAR(static_cast<double>(last - first), static_cast<double>(c.loud), 200.0);
    // Off an idle block after the last sound (the card's step: one input block).
    EXPECT_GE(world_.pttOffAt, last);
    if (c.last == padded) {
      EXPECT_LE(world_.pttOffAt, last + 48 + 1440 + kAudioInFrames);
    }
    ExpectKeyedWhileLoud(out);
  }
}

TEST_F(SoundCard, ModemBlocksWaitForTheAleQueueAndNeedTheModemActive) {
  static float block[kAudio110ABlock];
  for (int i = 0; i < kAudio110ABlock; ++i) block[i] = 0.5f * std::sin(i * 0.3f);
  Audio_OpenSoundCard();
  QueueWords(std::vector<int>(49, 2));
  world_.modemBlocks.push_back(block);
  world_.active110A = 1;
  Pump(kAudioInFrames * 12);  // the ALE block is being played: the modem block waits
  EXPECT_EQ(world_.modemBlocks.size(), 1u);
  Pump(48000 * 3);
  EXPECT_TRUE(world_.modemBlocks.empty());
  EXPECT_EQ(world_.modemFreed, 1);
  EXPECT_EQ(world_.underruns, 1);        // the ALE transmission, then the 110A one
  EXPECT_EQ(world_.complete110A, 1);
  // The 110A transmission was written right behind the end of the ALE one: PTT stays
  // on from the first tone to the modem's last sample.
  EXPECT_EQ(world_.pttOn, 1);
  EXPECT_EQ(world_.pttOff, 1);
  ExpectKeyedWhileLoud(TakeOutput());

  // Taken while the modem is not active: handed back unplayed, silence instead.
  world_.active110A = 0;
  world_.modemBlocks.push_back(block);
  Pump(48000);
  EXPECT_EQ(world_.modemFreed, 2);
  EXPECT_EQ(world_.pttOn, 1);
  EXPECT_EQ(world_.complete110A, 1);
}

TEST_F(SoundCard, ModemReceiverGetsBlocksOnlyWhileActive) {
  Audio_OpenSoundCard();
  Pump(kAudioInFrames * 10);
  EXPECT_EQ(world_.rx110A, 0);
  world_.active110A = 1;
  Pump(kAudioInFrames * 10);
  EXPECT_EQ(world_.rx110A, 10);
}

TEST_F(SoundCard, FailedOpenFallsBackThenWarnsWithTheExactText) {
  AudioSim_FailNextOpen(true, AUDIO_ERR_BADDEVICEID, 1);  // the default device works
  Audio_OpenSoundCard();
  EXPECT_TRUE(Audio_InputIsOpen());
  EXPECT_TRUE(world_.warnings.empty());
  Audio_CloseSoundCard();

  AudioSim_FailNextOpen(true, AUDIO_ERR_ALLOCATED, 2);
  Audio_OpenSoundCard();
  ASSERT_EQ(world_.warnings.size(), 1u);
  EXPECT_EQ(world_.warnings[0], "Unable to Open Soundcard Input ALLOCATED");
  EXPECT_FALSE(Audio_InputIsOpen());
  EXPECT_TRUE(Audio_OutputIsOpen());
  Pump(kAudioInFrames * 10);
  EXPECT_EQ(world_.rxBlocks, 0);
  Audio_CloseSoundCard();

  AudioSim_FailNextOpen(false, AUDIO_ERR_NODRIVER, 2);
  Audio_OpenSoundCard();
  ASSERT_EQ(world_.warnings.size(), 2u);
  EXPECT_EQ(world_.warnings[1], "Unable to Open Soundcard Output NODRIVER");
  QueueWords(std::vector<int>(49, 2));
  Pump(48000);
  EXPECT_EQ(world_.pttOn, 0);  // nothing is ever written, so no transmission starts
  EXPECT_GT(world_.rxBlocks, 0);
}

TEST(SoundCardText, FailureTable) {
  struct Case { int code; const char *in, *out; } cases[] = {
      {2, "Unable to Open Soundcard Input BADDEVICEID", "Unable to Open Soundcard Output BADDEVICEID"},
      {4, "Unable to Open Soundcard Input ALLOCATED", "Unable to Open Soundcard Output ALLOCATED"},
      {6, "Unable to Open Soundcard Input NODRIVER", "Unable to Open Soundcard Output NODRIVER"},
      {7, "Unable to Open Soundcard Input NOMEM", "Unable to Open Soundcard Output NOMEM"},
      {11, "Unable to Open Soundcard Input INVALID PARAM", "Unable to Open Soundcard Output INVALID PARAM"},
      {32, "Unable to Open Soundcard Input BADFORMAT", "Unable to Open Soundcard Output BADFORMAT"},
      {35, "Unable to Open Soundcard Input ERROR 35", "Unable to Open Soundcard Output SYNC"},
      {99, "Unable to Open Soundcard Input ERROR 99", "Unable to Open Soundcard Output ERROR 99"},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(Audio_OpenFailureText(true, c.code), c.in);
    EXPECT_STREQ(Audio_OpenFailureText(false, c.code), c.out);
  }
}

TEST_F(SoundCard, LaggingProcessingDropsTheOldestWaitingBlocks) {
  Audio_OpenSoundCard();
  // Input block n carries the value n in every sample.
  std::vector<int16_t> feed(kAudioInFrames * 20);
  for (size_t i = 0; i < feed.size(); ++i) feed[i] = static_cast<int16_t>(100 + i / kAudioInFrames);
  AudioSim_FeedInput(feed.data(), feed.size());
  Pump(kAudioInFrames * 20, false);  // the processing step falls 20 blocks behind
  Pump(0);
  for (int i = 0; i < 20; ++i) Audio_ProcessStep();
  EXPECT_EQ(static_cast<uint64_t>(world_.rxBlocks) + Audio_DroppedInputBlocks(), 20u);
  EXPECT_GT(Audio_DroppedInputBlocks(), 0u);
  ASSERT_FALSE(world_.rxLastSamples.empty());
  // What is left is the newest blocks, in order, each exactly once.
  for (size_t i = 1; i < world_.rxLastSamples.size(); ++i)
    EXPECT_EQ(world_.rxLastSamples[i], world_.rxLastSamples[i - 1] + 1);
  EXPECT_EQ(world_.rxLastSamples.back(), 119);
  EXPECT_EQ(AudioSim_QueuedInput(), 4);
}

TEST_F(SoundCard, CloseInTheMiddleOfATransmissionEndsItAfterReopen) {
  Audio_OpenSoundCard();
  QueueWords(std::vector<int>(49 * 3, 4));
  Pump(kAudioInFrames * 24);  // the two idle blocks and the first tone block are back
  EXPECT_EQ(world_.pttOn, 1);
  Audio_CloseSoundCard();
  EXPECT_EQ(Audio_GetState(), AUDIO_STATE_CLOSED);
  EXPECT_EQ(Audio_LastReturnedTag(), AUDIO_TAG_ALE);
  world_.ale = FakeAle{};  // the engine dropped the rest
  Audio_OpenSoundCard();
  Pump(48000 * 2);
  EXPECT_EQ(world_.pttOff, 1);
  EXPECT_EQ(world_.underruns, 1);
}

TEST(SoundCardThreaded, TwentyCloseOpenCycles) {
  Audio_ResetForTest();
  AudioSim_ResetForTest();
  PlatformAudio_SetInputRoute("sim");
  PlatformAudio_SetOutputRoute("sim");
  SoundCardHooks h;
  h.aleTxState = [] { return 9; };
  h.aleNextSymbol = []() -> uint8_t { return 9; };
  h.aleResetDecoders = [] {};
  h.aleTxUnderrun = [] {};
  h.pttOn = [] {};
  h.pttOff = [] {};
  h.rxBlock8k = [](const int16_t *, int) {};
  h.warning = [](const char *) {};
  Audio_SetHooksForTest(h);
  for (int cycle = 0; cycle < 20; ++cycle) {
    Audio_OpenSoundCard();
    ASSERT_TRUE(Audio_InputIsOpen());
    ASSERT_TRUE(Audio_OutputIsOpen());
    for (int i = 0; i < 30; ++i) {
      AudioSim_Advance(kAudioInFrames);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    Audio_CloseSoundCard();
    EXPECT_FALSE(AudioSim_InputOpen());
    EXPECT_FALSE(AudioSim_OutputOpen());
  }
  // Still alive after the last reopen: output keeps coming back.
  // The virtual clock waits for the processing thread to refill, however slow it is.
  auto refilled = [] {
    for (int t = 0; t < 2000 && AudioSim_QueuedOutput() < 2; ++t)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return AudioSim_QueuedOutput() == 2;
  };
  AudioSim_ResetForTest();  // the fast cycles above may have let the output run dry
  Audio_OpenSoundCard();
  for (int i = 0; i < 40; ++i) {
    AudioSim_Advance(kAudioInFrames);
    ASSERT_TRUE(refilled()) << i;
  }
  EXPECT_EQ(AudioSim_StarvedFrames(), 0u);
  Audio_ResetForTest();
  PlatformAudio_SetInputRoute("alsa:default");
  PlatformAudio_SetOutputRoute("alsa:default");
}

#include "audio/m110a/modem110a.h"

// The station's serial-tone modem through the card: its blocks play as one
// transmission, keyed once, and its end goes to the data link, not to the ALE engine.
TEST_F(SoundCard, ModemTransmissionPlaysThroughTheCard) {
  SoundCardHooks h = TestHooks();
  h.takeTxBlock = nullptr;  // the station's modem
  h.freeTxBlock = nullptr;
  Audio_SetHooksForTest(h);
  world_.active110A = 1;
  g_modem110A.SetTxBlockSize(kAudio110ABlock);
  g_modem110A.EnableTx();
  const uint8_t msg[] = "KESTREL SERIAL TONE TEST";
  Audio_OpenSoundCard();
  ASSERT_TRUE(g_modem110A.TransmitStart(msg, sizeof msg - 1));
  for (int i = 0; i < 4; ++i) g_modem110A.TxRunStep();
  // One 200 ms step of the modem per 200 ms of audio, until the end has been reported
  // and the modem has drained (the card ends the transmission at its last sound,
  // before the modem's own wait after its last block).
  for (int i = 0; i < 600 && (world_.complete110A == 0 || g_modem110A.TxState() != M110A_TX_IDLE); ++i) {
    if (g_modem110A.TxState() != M110A_TX_IDLE) g_modem110A.TxRunStep();
    Pump(9600);
  }
  EXPECT_EQ(g_modem110A.TxState(), M110A_TX_IDLE);
  EXPECT_EQ(g_modem110A.TxBlocksQueued(), 0);
  EXPECT_EQ(world_.complete110A, 1);
  EXPECT_EQ(world_.underruns, 0);
  EXPECT_EQ(world_.pttOn, 1);
  EXPECT_EQ(world_.pttOff, 1);
  auto out = TakeOutput();
  size_t loud = 0;
  for (int16_t v : out) loud += v != 0;
  EXPECT_GT(loud, 48000u);  // well over a second of signal
  ExpectKeyedWhileLoud(out);
}
