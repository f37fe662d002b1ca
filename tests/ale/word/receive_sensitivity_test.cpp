// The whole station's ALE reception at a few points of its curve, and the first word
// of a frame heard by a third station: frames from the word builders through the
// sound card's input, the demodulator, word sync, parser and call interpreter.
// Seeded, so every run sees the same noise.
#include <gtest/gtest.h>

#include <random>

#include "station_rx.h"

using namespace station_rx;

namespace {

// Two-word soundings (TIS ABC twice) with 0.3..1 s of noise before each and 1.2 s
// after; the count of soundings the station printed for ABC.
int SoundingsPrinted(int frames, double snrDb, double offsetHz, const char *fading, unsigned seed) {
  const std::vector<uint32_t> words = Words([] {
    AleTx_SendTis("ABC");
    AleTx_SendTis("ABC");
  });
  Station rx("OWN");
  const std::vector<double> audio = Audio(words);
  rx.Open();
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> leadMs(300, 1000);
  int printed = 0;
  for (int f = 0; f < frames; ++f) {
    ChannelModel ch(Channel(snrDb, seed * 7919u + f, offsetHz, fading));
    for (int i = leadMs(rng) * 48; i > 0; --i) rx.Push(ch.Process(0.0));
    for (double v : audio) rx.Push(ch.Process(v));
    for (int i = 0; i < 48 * 1200; ++i) rx.Push(ch.Process(0.0));
    for (const std::string &l : g_printed.Take())
      if (l.find("[SND]") != std::string::npos && l.find("[TIS][ABC ") != std::string::npos) {
        ++printed;
        break;
      }
  }
  return printed;
}

}  // namespace

// The station's target: nine of ten two-word soundings at -6 dB on AWGN with white
// noise over the whole band (the ideal hard-decision detector: 99.98 %).
TEST(ReceiveSensitivity, TwoWordSoundingsAtMinus6dB) {
  EXPECT_GE(SoundingsPrinted(60, -6.0, 0.0, "awgn", 11), 54);
}

// 60 Hz off is half a DFT bin: the tone levels are measured at five frequencies.
// (+60 Hz is the same case mirrored; the bench measures both.)
TEST(ReceiveSensitivity, TwoWordSoundingsAtMinus6dBAnd60HzLow) {
  EXPECT_GE(SoundingsPrinted(60, -6.0, -60.0, "awgn", 13), 54);
}

// Radios 100 Hz off (the tone levels are measured at frequencies 31.25 Hz apart to
// +-156.25 Hz, so +100 Hz is 6.25 Hz from one of them) are heard as well as on frequency.
TEST(ReceiveSensitivity, TwoWordSoundingsAtMinus6dBAnd100HzHigh) {
  EXPECT_GE(SoundingsPrinted(60, -6.0, 100.0, "awgn", 15), 54);
}

// 150 Hz off, where a tone is a little nearer to its neighbour's frequency at the next
// hypothesis than to its own nominal one: still heard at -4 dB.
TEST(ReceiveSensitivity, TwoWordSoundingsAtMinus4dBAnd150HzLow) {
  EXPECT_GE(SoundingsPrinted(60, -4.0, -150.0, "awgn", 16), 54);
}

// Beyond what hard decisions reach (the ideal hard detector: 84 % at -8 dB).
TEST(ReceiveSensitivity, TwoWordSoundingsAtMinus8dB) {
  EXPECT_GE(SoundingsPrinted(60, -8.0, 0.0, "awgn", 14), 54);
}

// Pure noise for a minute: no frame begins at all.
TEST(ReceiveSensitivity, NoiseBeginsNoFrame) {
  Station rx("OWN");
  rx.Open();
  ChannelModel ch(Channel(0.0, 21));
  for (long i = 0; i < 48000L * 60; ++i) rx.Push(ch.Process(0.0));
  EXPECT_EQ(g_frameBegins, 0);
  for (const std::string &l : g_printed.Take()) EXPECT_EQ(l.find("[TIS]"), std::string::npos) << l;
}

// A third station hears a call and its answer, whose only TO word is its first word,
// after gaps down to none at all: it prints both with their TO addresses.
TEST(ReceiveSensitivity, ThirdStationPrintsTheToAddressOfAFramesOnlyToWord) {
  const std::vector<uint32_t> call = Words([] {
    const char *to[1] = {"BBB"};
    AleTx_SendScanningCall(1, to, 1);
    AleTx_SendToAddresses(1, to);
    AleTx_SendTis("AAA");
  });
  const std::vector<uint32_t> answer = Words([] {
    AleTx_SetKindSequencer(3);
    AleTx_SendAddress(AleWord_PreambleValue(PREAMBLE_TO), "AAA");
    AleTx_SendTis("BBB");
  });
  for (int gapMs : {1500, 600, 200, 50, 0}) {
    Station rx("CCC");
    const std::vector<double> a = Audio(call), b = Audio(answer);
    rx.Open();
    ChannelModel ch(Channel(10.0, 31u + unsigned(gapMs)));
    for (int i = 0; i < 48 * 700; ++i) rx.Push(ch.Process(0.0));
    for (double v : a) rx.Push(ch.Process(v));
    for (int i = 0; i < 48 * gapMs; ++i) rx.Push(ch.Process(0.0));
    for (double v : b) rx.Push(ch.Process(v));
    for (int i = 0; i < 48 * 1500; ++i) rx.Push(ch.Process(0.0));
    const std::vector<std::string> lines = g_printed.Take();
    EXPECT_TRUE(Has(lines, "[TO ][BBB            ][TIS][AAA            ]")) << "gap " << gapMs;
    EXPECT_TRUE(Has(lines, "[TO ][AAA            ][TIS][BBB            ]")) << "gap " << gapMs;
  }
}

// A caller hears the answer to its call on a channel without noise, the answer coming
// out of digital silence at any timing against the receiver's symbol grid: it is one
// frame, read once, and concluded once. (The rounding the tones left in the running
// sums of the tone levels used to pass for one more word after the terminator, which
// the parser took into the THIS IS address, and the call never concluded.)
TEST(ReceiveSensitivity, AnAnswerOutOfDigitalSilenceIsReadOnce) {
  const std::vector<uint32_t> answer = {0x5060C1, 0x5060C1, 0xB0A142};  // TO AAA x2, TIS BBB
  int misread = 0;
  for (int lead = 0; lead < 384; lead += 7) {
    Station rx("AAA");
    const std::vector<double> a = Audio(answer);
    rx.Open();
    for (int i = 0; i < 48 * 500 + lead; ++i) rx.Push(0.0);
    for (double v : a) rx.Push(v / kInputGain * 0.5);
    for (int i = 0; i < 48 * 1500; ++i) rx.Push(0.0);
    if (g_frameBegins != 1 || g_forMe != 1) {
      ++misread;
      ADD_FAILURE() << "lead " << lead << ": " << g_frameBegins << " frame begins, " << g_forMe << " FOR ME";
    }
  }
  EXPECT_EQ(misread, 0);
}
