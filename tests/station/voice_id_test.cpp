// Voice identification: when it plays, with the transmitter keyed around it.
#include "station/voice_id.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/events.h"
#include "core/safe_queue.h"
#include "core/soft_timer.h"
#include "platform/sound_player.h"
#include "station/api_dispatch.h"

namespace {

// Keying and playing write into one shared log, so a test can check their order as well as the
// number of plays.
std::vector<std::string> g_log;
void KeyOn() { g_log.push_back("PTT ON"); }
void KeyOff() { g_log.push_back("PTT OFF"); }
void Play(const char *path) { g_log.push_back(std::string("PLAY ") + path); }

class VoiceIdTest : public ::testing::Test {
 protected:
  // With the recorders in place of the player and the keying, a play ends at once and needs
  // neither a sound device nor a radio. The queue is made here because Minutes() pops the expired
  // timers' events from it.
  void SetUp() override {
    g_log.clear();
    Db_ResetForTest();
    Db_SetDefaults();
    Timer_ResetForTest();
    Api_ResetForTest();
    Api_CreateQueue();
    VoiceId_ResetForTest();
    VoiceId_SetPlayerForTest(&Play);
    VoiceId_SetKeyingForTest(&KeyOn, &KeyOff);
  }
  void TearDown() override {
    VoiceId_ResetForTest();
    Timer_ResetForTest();
    Api_ResetForTest();
    Db_ResetForTest();
  }
  // Moves the soft-timer clock by whole minutes and runs what expired, as the
  // engine worker would.
  void Minutes(int m) {
    // A minute is 6000 ticks of 10 ms, so Minutes(5) gives 30000. The ticks all run before the
    // first event is dispatched, so a timer started by an event counts from the end of the whole
    // span.
    for (int i = 0; i < m * 6000; ++i) Timer_OnTick();
    while (auto *ev = static_cast<ApiEvent *>(Queue_Pop(Api_GetQueue()))) Api_DispatchEvent(ev);
  }
  int Plays() const {
    int n = 0;
    // rfind with position 0 tests the prefix; the comparison adds 1 or 0.
    for (auto &s : g_log) n += s.rfind("PLAY", 0) == 0;
    return n;
  }
};

TEST_F(VoiceIdTest, PlayKeysAroundTheRecording) {
  Db_GetConfig()->voiceIdEnabled = 1;
  VoiceId_Play();
  EXPECT_EQ(g_log, (std::vector<std::string>{"PTT ON", "PLAY voice_id.wav", "PTT OFF"}));
  // The play starts the timer whose expiry makes the next identification due.
  EXPECT_TRUE(Timer_IsRunning(EV_VOICE_ID_TIMER));
}

TEST_F(VoiceIdTest, CallsFiveMinutesApartBothPlay) {
  Db_GetConfig()->voiceIdEnabled = 1;
  VoiceId_Play();
  Minutes(5);
  // VoiceId_Play does not ask whether an identification is due; VoiceId_PlayIfDue, called after
  // the same five minutes in the next test, stays silent.
  VoiceId_Play();
  EXPECT_EQ(Plays(), 2);
}

TEST_F(VoiceIdTest, InitialFrameAfterFiveMinutesIsSilentAfterElevenItPlays) {
  Db_GetConfig()->voiceIdEnabled = 1;
  VoiceId_Play();
  Minutes(5);
  VoiceId_PlayIfDue();
  EXPECT_EQ(Plays(), 1);
  EXPECT_EQ(VoiceId_IsDue(), 0);
  Minutes(6);  // 11 minutes since the play
  EXPECT_EQ(VoiceId_IsDue(), 1);
  // This play clears the due flag again, so another initial frame straight after it would be
  // silent.
  VoiceId_PlayIfDue();
  EXPECT_EQ(Plays(), 2);
  EXPECT_EQ(VoiceId_IsDue(), 0);
}

TEST_F(VoiceIdTest, DisabledPlaysNothingButClearsTheDueFlag) {
  Db_GetConfig()->voiceIdEnabled = 0;
  // Raised by hand, so that the check below shows the call cleared it although nothing was played.
  VoiceId_SetDue();
  VoiceId_Play();
  EXPECT_TRUE(g_log.empty());
  EXPECT_EQ(VoiceId_IsDue(), 0);
  EXPECT_FALSE(Timer_IsRunning(EV_VOICE_ID_TIMER));
}

TEST_F(VoiceIdTest, MenuCommandPlaysWhateverTheSetting) {
  Db_GetConfig()->voiceIdEnabled = 0;
  VoiceId_PlayNow();
  EXPECT_EQ(g_log, (std::vector<std::string>{"PTT ON", "PLAY voice_id.wav", "PTT OFF"}));
}

// Writes a 16-bit PCM file with the plain 44-byte header. The samples are interleaved: four values
// with two channels are two frames.
void WriteWav(const std::string &path, int rate, int channels, const std::vector<int16_t> &samples) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char *>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char *>(&v), 2); };
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  f.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
  // for the data chunk's head make 36.
  u32(36 + dataBytes);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  // Bytes a second: 8000 Hz mono gives 16000, 48000 Hz stereo 192000.
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  f.write("data", 4);
  u32(dataBytes);
  f.write(reinterpret_cast<const char *>(samples.data()), dataBytes);
}

TEST(VoiceIdWav, LoadsAndConvertsTo48k) {
  std::string path = std::string("/tmp/kestrel_vid_") + std::to_string(getpid()) + ".wav";
  // 8000 Hz mono: six output frames per input frame.
  WriteWav(path, 8000, 1, {0, 600, 1200, 1800});
  std::vector<int16_t> out;
  ASSERT_TRUE(VoiceId_LoadWav(path.c_str(), &out));
  // Four input frames times six. Input frame n lands on output 6n, so output 3 lies 3/6 of the way
  // from 0 to 600, and outputs 19 to 23 have no later frame to move towards.
  ASSERT_EQ(out.size(), 24u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[3], 300);   // halfway between 0 and 600
  EXPECT_EQ(out[6], 600);
  EXPECT_EQ(out[23], 1800);  // the last frame holds
  // Stereo 48000 Hz: the two channels are averaged.
  WriteWav(path, 48000, 2, {100, 300, -200, -400});
  ASSERT_TRUE(VoiceId_LoadWav(path.c_str(), &out));
  // (100 + 300) / 2 and (-200 - 400) / 2. The 24 values of the first load are gone: a load
  // replaces what the vector held.
  EXPECT_EQ(out, (std::vector<int16_t>{200, -300}));
  unlink(path.c_str());
  EXPECT_FALSE(VoiceId_LoadWav(path.c_str(), &out));
  std::ofstream(path) << "not a wav file at all";
  EXPECT_FALSE(VoiceId_LoadWav(path.c_str(), &out));
  unlink(path.c_str());
}

TEST(VoiceIdWav, PlayerWritesTheFramesAndReturnsWhenPlayed) {
  std::string out = std::string("/tmp/kestrel_vid_out_") + std::to_string(getpid()) + ".raw";
  std::vector<int16_t> frames(4800, 0);  // 100 ms
  // A ramp makes a lost, doubled or swapped frame visible, and its only zero is the first value.
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>(i);
  ASSERT_EQ(PlatformSound_Play(out, frames.data(), frames.size()), 0);
  // The file runs in real time, so silence may stand before or after the frames.
  std::ifstream f(out, std::ios::binary);
  // Twice the length leaves room for the silence around the frames.
  std::vector<int16_t> got(frames.size() * 2);
  f.read(reinterpret_cast<char *>(got.data()), static_cast<std::streamsize>(got.size() * 2));
  // The file may end before the buffer is full; gcount tells the bytes that came, two to a sample.
  got.resize(static_cast<size_t>(f.gcount() / 2));
  ASSERT_GE(got.size(), frames.size());
  size_t at = 0;
  while (at < got.size() && got[at] == 0) ++at;
  // The search stopped at the ramp's 1, so its 0 is one sample earlier. Without a sample before
  // it, the step back would wrap round.
  ASSERT_GE(at, 1u);  // frames[0] is 0 too
  --at;
  // Checked first because std::equal would otherwise read past the end of got.
  ASSERT_LE(at + frames.size(), got.size());
  EXPECT_TRUE(std::equal(frames.begin(), frames.end(), got.begin() + static_cast<long>(at)));
  for (size_t i = at + frames.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0) << i;
  unlink(out.c_str());
  // A device that cannot be opened returns at once with its error.
  EXPECT_NE(PlatformSound_Play("/nonexistent-dir/x.raw", frames.data(), frames.size()), 0);
}

}  // namespace
