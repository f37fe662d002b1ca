// Word sync keeps a frame's words on their 392 ms grid. A run of repeated words (a
// scanning section, a sounding) read at an offset inside it gives three copies that
// agree and, at many offsets, a word that decodes; such a reading must never begin a
// frame. The frames here are made by the second coder (tools/ale_ref_coder.h), written
// from the standard apart from the station's, and played as phase-continuous tones;
// they go through the sound card's input, the demodulator, word sync, parser and call
// interpreter. Seeded, so every run sees the same noise.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../../tools/ale_ref_coder.h"
#include "ale/session/session.h"
#include "ale/word/golay.h"
#include "station_rx.h"

using namespace station_rx;

namespace {

// 48 kHz audio of words (full-scale units): half-scale tones, continuous in phase
// from `phase`, their first and last 2 ms ramped. skipSymbols of the first word
// are left out (a station that comes to the frequency in the middle of the run),
// and the words in `faded` are sent at no level (a fade of one word time).
std::vector<double> RefAudio(const std::vector<uint32_t> &words, int skipSymbols, double phase,
                             const std::vector<int> &faded = {}) {
  std::vector<double> out;
  const int ramp = 96;
  for (size_t w = 0; w < words.size(); ++w) {
    uint8_t sym[aleref::kWordSymbols];
    aleref::WordSymbols(words[w], sym);
    bool fade = false;
    for (int f : faded) fade = fade || f == int(w);
    for (int s = (w == 0 ? skipSymbols : 0); s < aleref::kWordSymbols; ++s) {
      const double step = 2.0 * M_PI * aleref::ToneHz(sym[s]) / 48000.0;
      for (int i = 0; i < aleref::kSymbolSamples; ++i) {
        out.push_back(fade ? 0.0 : 0.5 * std::sin(phase));
        phase += step;
      }
    }
  }
  for (int i = 0; i < ramp && i < int(out.size()); ++i) {
    const double g = 0.5 - 0.5 * std::cos(M_PI * i / ramp);
    out[size_t(i)] *= g;
    out[out.size() - 1 - size_t(i)] *= g;
  }
  return out;
}

// A scanning call between two other stations: TO XYZ in 14 words, THIS IS QRS.
std::vector<uint32_t> CallXyzFromQrs() {
  std::vector<uint32_t> w(14, aleref::Word(aleref::TO, 'X', 'Y', 'Z'));
  w.push_back(aleref::Word(aleref::TIS, 'Q', 'R', 'S'));
  return w;
}

struct Heard {
  int calls = 0;   // lines of the call, XYZ from QRS
  int others = 0;  // any other call or sounding line
  std::vector<std::string> otherLines;
};

// What the link state machine does when a frame concludes early as a call for others
// (the repeated TO address): its reset drops word sync and clears the demodulator,
// while the frame goes on on the air and is searched for again.
void ResetOnNotForMe(int ev) {
  OnLinkPost(ev);
  if (ev != EV_FRAME_NOT_FOR_ME) return;
  FskDemod_ClearState();
  AleRx_Reset();
  (void)AleModem_AnySyncSeen();
  AleModem_ResetDecoders();
  FskDemod_ClearDft();
}

Heard Listen(Station &rx, const std::vector<double> &audio, double snrDb, unsigned seed, int leadMs) {
  AleRx_SetPostHooksForTest(ResetOnNotForMe, OnMonitorPost);
  ChannelModel ch(Channel(snrDb, seed));
  for (int i = 0; i < 48 * leadMs; ++i) rx.Push(ch.Process(0.0));
  for (double v : audio) rx.Push(ch.Process(v));
  for (int i = 0; i < 48 * 1500; ++i) rx.Push(ch.Process(0.0));
  Heard h;
  for (const std::string &l : g_printed.Take()) {
    const bool call = l.find("][TO ][") != std::string::npos || l.find("][SND][") != std::string::npos;
    if (!call) continue;
    if (l.find("][TO ][XYZ            ][TIS][QRS            ]") != std::string::npos) {
      ++h.calls;
    } else {
      ++h.others;
      h.otherLines.push_back(l);
    }
  }
  return h;
}

}  // namespace

// What the hazard is, by the standard's coding alone: the 49 symbols of TO XYZ
// repeated, read 17 symbols into a word, are three identical copies of a pattern
// that Golay-decodes (2 and 3 corrections) to THIS IS "135", a valid-looking word.
TEST(WordGrid, ARepeatedWordReadOffItsBoundaryDecodesToAnotherWord) {
  uint8_t sym[aleref::kWordSymbols];
  aleref::WordSymbols(aleref::Word(aleref::TO, 'X', 'Y', 'Z'), sym);
  WordDecoder d{};
  for (int s = 0; s < aleref::kWordSymbols; ++s) WordSync_Shift(&d, sym[(s + 17) % aleref::kWordSymbols], 1.0f);
  EXPECT_EQ(WordSync_Decode(&d), 3);
  EXPECT_EQ(d.voteErrors, 0);
  EXPECT_EQ(uint32_t(d.word), aleref::Word(aleref::TIS, '1', '3', '5'));
}

// A station that comes to the frequency at any point of a scanning section, or hears
// it from its start, prints the call once and nothing else: no frame begins on the
// run read off its word boundaries.
TEST(WordGrid, ARunOfRepeatedWordsIsReadOnlyOnItsBoundaries) {
  Station rx("AAA");
  rx.Open();
  const std::vector<uint32_t> words = CallXyzFromQrs();
  struct Case {
    int skip;       // symbols of the first word not heard
    double snrDb;
  } cases[] = {{0, 0.0}, {17, 0.0}, {15, -3.0}, {30, 3.0}, {2, 0.0}, {45, -3.0}, {17, 10.0}, {8, 3.0}};
  unsigned seed = 101;
  for (const Case &c : cases) {
    SCOPED_TRACE("joined " + std::to_string(c.skip) + " symbols in, " + std::to_string(c.snrDb) + " dB");
    const Heard h = Listen(rx, RefAudio(words, c.skip, 0.3 * c.skip), c.snrDb, seed++, 400 + 13 * c.skip);
    EXPECT_EQ(h.calls, 1);
    EXPECT_EQ(h.others, 0) << (h.otherLines.empty() ? std::string() : h.otherLines[0]);
  }
}

// A word of the run lost (a fade of one word time) leaves the frame on its grid: the
// readings beside the lost word overlap words read good and begin nothing.
TEST(WordGrid, AWordLostInsideTheRunBeginsNoFrameOffTheGrid) {
  Station rx("AAA");
  rx.Open();
  const std::vector<uint32_t> words = CallXyzFromQrs();
  unsigned seed = 201;
  for (int lost : {3, 6, 9}) {
    SCOPED_TRACE("word " + std::to_string(lost) + " lost");
    for (double snr : {0.0, 6.0}) {
      const Heard h = Listen(rx, RefAudio(words, 0, 1.0, {lost}), snr, seed++, 500);
      EXPECT_EQ(h.others, 0) << (h.otherLines.empty() ? std::string() : h.otherLines[0]);
      EXPECT_EQ(h.calls, 1);
    }
  }
}

namespace {

// An AQC-ALE net call from AAA to the net NET, its words by hand: three characters of
// the 40-character address set ('@' 12, 'A' 13, 'E' 17, 'N' 26, 'T' 32) as
// i1 * 1600 + i2 * 40 + i3 in bits 4..19, bit 20 equal to bit 19, the data element in
// bits 0..3, the preamble in bits 21..23.
//   TO NET, DE 1:    26 * 1600 + 17 * 40 + 32 = 0xA548; 0x400000 | 0x100000 | 0xA5480 | 1
//   FROM A@@, DE 0:  13 * 1600 + 12 * 40 + 12 = 0x532C; 0x800000 | 0x532C0
//   TIS AAA, DE 15:  13 * 1600 + 13 * 40 + 13 = 0x5355; 0xA00000 | 0x53550 | 15
//   FROM @@@, DE 0:  12 * 1600 + 12 * 40 + 12 = 0x4CEC; 0x800000 | 0x4CEC0
constexpr uint32_t kToNet1 = 0x5A5481;
const std::vector<uint32_t> kAqcNetCall = {kToNet1, 0x8532C0, 0xA5355F, 0x84CEC0};

struct Begins {
  int normal = 0, aqc = 0;
} g_begins;
void CountBegins(int ev) {
  OnLinkPost(ev);
  if (ev == EV_RX_FRAME_BEGIN) ++g_begins.normal;
  if (ev == EV_AQC_FRAME_BEGIN) ++g_begins.aqc;
}

}  // namespace

// What the hazard is, by the standard's coding alone: a reading that ends 17 symbols
// before the end of a frame's first word holds 51 bits of the silence before it and
// the word's first 96 bits. Its second copy (from its third bit on) and its third copy
// are then the same: the word's 49 bits turned by two. For TO NET that pattern is one
// bit from the codeword of THIS IS "4D@", well within what Golay corrects.
TEST(WordGrid, AnAqcCallsFirstWordRead17SymbolsEarlyIsOneBitFromAThisIsWord) {
  uint8_t to[aleref::kWordBits], tis[aleref::kWordBits];
  aleref::WordBits(kToNet1, to);
  aleref::WordBits(aleref::Word(aleref::TIS, '4', 'D', '@'), tis);
  // Reading bit r is the word's bit r - 51: copy 2's bit i is the word's i - 2, copy 3's
  // bit i the word's 47 + i.
  for (int i = 2; i < 49; ++i) EXPECT_EQ(to[i - 2], to[47 + i]) << i;
  int differ = 0;
  for (int i = 0; i < 48; ++i) differ += to[47 + i] != tis[i] ? 1 : 0;
  EXPECT_EQ(differ, 1);
  // The station's decoder, given that reading (the silence as tone 0), reads it so.
  uint8_t sym[aleref::kWordSymbols];
  aleref::WordSymbols(kToNet1, sym);
  WordDecoder d{};
  for (int s = 0; s < 17; ++s) WordSync_Shift(&d, 0, 1.0f);
  for (int s = 0; s < aleref::kWordSymbols - 17; ++s) WordSync_Shift(&d, sym[s], 1.0f);
  WordSync_Decode(&d);
  EXPECT_EQ(uint32_t(d.word), aleref::Word(aleref::TIS, '4', 'D', '@'));
}

// A station with AQC-ALE enabled, not in the net, hears an AQC-ALE net call out of
// noise: it reads one AQC-ALE frame, and no 2G frame begins on the call's first word
// read early (before, every one of these began a 2G frame on THIS IS "4D@" at 15 and
// 5 dB, and a third at 0 and -3 dB, before the AQC-ALE frame was found a word later).
TEST(WordGrid, AnAqcCallsFirstWordAfterSilenceBeginsOnlyItsAqcFrame) {
  int normal = 0, missed = 0;
  unsigned seed = 301;
  for (double snr : {15.0, 5.0, 0.0, -3.0}) {
    for (int lead = 0; lead < 6; ++lead, ++seed) {
      Station rx("DDD");
      Db_SetAqcEnabled(1);
      Ale_Session().linkState = LS_SCANNING;
      rx.Open();
      AleRx_SetPostHooksForTest(CountBegins, OnMonitorPost);
      g_begins = Begins{};
      ChannelModel ch(Channel(snr, seed));
      for (int i = 0; i < 48 * (300 + 37 * lead); ++i) rx.Push(ch.Process(0.0));
      for (double v : RefAudio(kAqcNetCall, 0, 0.4 * lead)) rx.Push(ch.Process(v));
      for (int i = 0; i < 48 * 1500; ++i) rx.Push(ch.Process(0.0));
      SCOPED_TRACE(std::to_string(snr) + " dB, seed " + std::to_string(seed));
      EXPECT_EQ(g_begins.normal, 0);
      EXPECT_EQ(g_begins.aqc, 1);
      normal += g_begins.normal;
      missed += g_begins.aqc == 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(normal, 0);
  EXPECT_EQ(missed, 0);
}

namespace {

// DDD hears a call of two words to it, TO DDD and THIS IS BBB, out of noise, the first
// `weakSymbols` symbols at `weak` of their level (a fade), after 400 + 41 * lead ms: one
// frame begins, and it is a call for the station (its first word read).
void HearCallFadingIn(int weakSymbols, double weak, double snr, unsigned seed, int lead) {
  const std::vector<uint32_t> call = {aleref::Word(aleref::TO, 'D', 'D', 'D'),
                                      aleref::Word(aleref::TIS, 'B', 'B', 'B')};
  Station rx("DDD");
  rx.Open();
  AleRx_SetPostHooksForTest(CountBegins, OnMonitorPost);
  g_begins = Begins{};
  std::vector<double> audio = RefAudio(call, 0, 0.7 * lead);
  for (int i = 0; i < weakSymbols * aleref::kSymbolSamples; ++i) audio[size_t(i)] *= weak;
  ChannelModel ch(Channel(snr, seed));
  for (int i = 0; i < 48 * (400 + 41 * lead); ++i) rx.Push(ch.Process(0.0));
  for (double v : audio) rx.Push(ch.Process(v));
  for (int i = 0; i < 48 * 1500; ++i) rx.Push(ch.Process(0.0));
  EXPECT_EQ(g_begins.normal, 1);
  EXPECT_EQ(g_forMe, 1);
}

}  // namespace

// A frame's first word that fades in (its first symbols weak, as on a fading path) is
// held as one read before its start would be, finds no better reading, and begins the
// frame all the same.
TEST(WordGrid, AFirstWordThatFadesInStillBeginsTheFrame) {
  unsigned seed = 401;
  for (double snr : {10.0, 0.0}) {
    for (double weak : {0.05, 0.3}) {
      for (int lead = 0; lead < 3; ++lead, ++seed) {
        SCOPED_TRACE(std::to_string(snr) + " dB, first 16 symbols at " + std::to_string(weak) + ", seed " +
                     std::to_string(seed));
        HearCallFadingIn(16, weak, snr, seed, lead);
      }
    }
  }
}

// An AQC-ALE answer from BBB to AAA, its words by hand as above:
//   TO AAA, DE 1:    13 * 1600 + 13 * 40 + 13 = 0x5355; 0x400000 | 0x53550 | 1
//   FROM @@@, DE 0:  0x84CEC0
//   TIS BBB, DE 15:  14 * 1600 + 14 * 40 + 14 = 0x59BE; 0xA00000 | 0x59BE0 | 15
const std::vector<uint32_t> kAqcAnswerToAaa = {0x453551, 0x84CEC0, 0xA59BEF, 0x84CEC0};

// AAA, with AQC-ALE enabled, hears the answer out of noise, well above it: one AQC-ALE
// frame begins, on its TO word, and only the answer's two pairs are read. Far above
// the noise a reading that ends a few symbols into the transmission (or starts a few
// before its end) fits its strong symbols whatever word it decodes to: before, at
// 30 dB one of these began the frame on such a reading and lost the TO pair (as a
// station started again while linked lost it at 15 dB, 43 symbols early, and failed
// the call). Of 400 such answers from 10 to 30 dB, 3 were so misread and one more
// began a second frame on the silence after it; after, none.
TEST(WordGrid, AnAqcAnswerAfterSilenceBeginsOnItsToWordAlone) {
  const std::vector<std::string> expected = {"[RX][CH 01][START OF ALTERNATE FRAME]\n",
                                             "[TO ][AAA][DE 1 DE 0]\n", "[TIS][BBB][DE 15 DE 0]\n"};
  unsigned seed = 1;
  for (double snr : {30.0, 20.0, 15.0, 10.0}) {
    for (int lead = 0; lead < 6; ++lead, ++seed) {
      SCOPED_TRACE(std::to_string(snr) + " dB, seed " + std::to_string(seed));
      Station rx("AAA");
      Db_SetAqcEnabled(1);
      Db_EnableTraceRxWords();
      Ale_Session().linkState = LS_SCANNING;
      rx.Open();
      AleRx_SetPostHooksForTest(CountBegins, OnMonitorPost);
      g_begins = Begins{};
      ChannelModel ch(Channel(snr, seed));
      for (int i = 0; i < 48 * (300 + 37 * lead) + 7 * lead; ++i) rx.Push(ch.Process(0.0));
      for (double v : RefAudio(kAqcAnswerToAaa, 0, 0.37 * lead)) rx.Push(ch.Process(v));
      for (int i = 0; i < 48 * 1500; ++i) rx.Push(ch.Process(0.0));
      EXPECT_EQ(g_begins.normal, 0);
      EXPECT_EQ(g_begins.aqc, 1);
      EXPECT_EQ(g_printed.Take(), expected);
    }
  }
}

// A frame's first word read where its first 36 symbols lie in a fade (at 0.3 of its
// level) holds at most one copy at full level, but the fade is no silence: the word is
// taken as one that fades in, and the call of two words is a call for the station.
// (Taken for a reading of the silence before a transmission, it was dropped and the
// frame began on THIS IS BBB, a call for nobody.)
TEST(WordGrid, AFirstWordMostlyInAFadeIsNoReadingOfTheSilence) {
  unsigned seed = 501;
  for (double snr : {20.0, 10.0, 0.0}) {
    for (int lead = 0; lead < 3; ++lead, ++seed) {
      SCOPED_TRACE(std::to_string(snr) + " dB, seed " + std::to_string(seed));
      HearCallFadingIn(36, 0.3, snr, seed, lead);
    }
  }
}
