#include "audio/vad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "audio/fsk8.h"

namespace {

// Blocks of a steady tone at 8000 Hz.
std::vector<float> Tone(double hz, double amp, int blocks) {
  std::vector<float> v(blocks * 210);
  for (size_t i = 0; i < v.size(); ++i) v[i] = amp * std::sin(2 * M_PI * hz * i / 8000.0);
  return v;
}

}  // namespace

// From zeroed filters the first block's envelope only reaches about 0.14 (the 5 Hz
// low-pass is still rising), so the 21st loud block is block 22; the detector then
// resets its filters and the next event comes 22 blocks later.
TEST(VoiceDetector, FiresOnThe21stLoudBlockOfA580HzTone) {
  for (double amp : {0.01, 0.5}) {
    VoiceDetector d;
    auto v = Tone(580, amp, 50);
    std::vector<int> fired;
    for (int b = 0; b < 50; ++b)
      if (d.ProcessBlock(&v[b * 210], 210)) fired.push_back(b + 1);
    ASSERT_EQ(fired.size(), 2u) << amp;
    EXPECT_EQ(fired[0], 22);
    EXPECT_EQ(fired[1], 44);
  }
}

TEST(VoiceDetector, ZeroBlockIsQuiet) {
  VoiceDetector d;
  std::vector<float> z(210, 0.0f);
  for (int b = 0; b < 30; ++b) EXPECT_FALSE(d.ProcessBlock(z.data(), 210));
  EXPECT_EQ(d.LoudCount(), 0);
  EXPECT_EQ(d.WindowCount(), 0);
}

TEST(VoiceDetector, NeverFiresOnAleTones) {
  VoiceDetector d;
  std::mt19937 rng(7);
  std::vector<float> block(210);
  long n = 0;
  int symbol = 0, left = 0;
  for (int b = 0; b < 2000; ++b) {
    for (int i = 0; i < 210; ++i, ++n) {
      if (left == 0) {
        symbol = rng() % 8;
        left = 64;
      }
      --left;
      block[i] = 0.5f * std::cos(2 * M_PI * Fsk8_ToneHz(symbol) * n / 8000.0);
    }
    ASSERT_FALSE(d.ProcessBlock(block.data(), 210)) << b;
  }
}

TEST(VoiceDetector, WindowPast50ClearsBothCounts) {
  VoiceDetector d;
  auto loud = Tone(580, 0.3, 60);
  std::vector<float> z(210, 0.0f);
  // 20 blocks (the first settles, 19 loud), reset (filters and loud count, not the
  // window), 20 more (again 19 loud): window 38, loud 19.
  for (int b = 0; b < 20; ++b) EXPECT_FALSE(d.ProcessBlock(&loud[b * 210], 210));
  d.Reset();
  for (int b = 20; b < 40; ++b) EXPECT_FALSE(d.ProcessBlock(&loud[b * 210], 210));
  EXPECT_EQ(d.WindowCount(), 38);
  EXPECT_EQ(d.LoudCount(), 19);
  // Reset again: 13 more loud blocks take the window past 50, which clears both.
  d.Reset();
  for (int b = 40; b < 54; ++b) EXPECT_FALSE(d.ProcessBlock(&loud[b * 210], 210));
  EXPECT_EQ(d.LoudCount(), 0);
  EXPECT_EQ(d.WindowCount(), 0);
}

TEST(VoiceDetector, StationDetectorIsOffByDefault) {
  // Voice detection is disabled by default: the block is left as it was.
  auto v = Tone(580, 0.5, 1);
  auto copy = v;
  VoiceDet_ProcessBlock(v.data(), 210);
  EXPECT_EQ(v, copy);
}
