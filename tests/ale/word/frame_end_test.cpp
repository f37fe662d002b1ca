// The end of a received frame through the whole receive path: a call to this station
// whose caller's address runs on past its THIS IS word, heard through the sound card's
// input, the demodulator, word sync, parser and call interpreter. On a good channel the
// frame ends as soon as its sender has stopped, so the answer can go out at once; a
// continuation word is never taken for that end, however weak or faded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station_rx.h"

using namespace station_rx;

namespace {

long g_samples = 0;      // samples pushed into the station
long g_concludedAt = -1; // sample of the frame's conclusion for this station
std::string g_caller;

void OnPost(int ev) {
  OnLinkPost(ev);
  if (ev == EV_FRAME_FOR_ME && g_concludedAt < 0) {
    g_concludedAt = g_samples;
    g_caller = AleRx_GetLastCaller();
  }
}

struct Outcome {
  int concluded = 0;  // calls concluded as for this station
  int whole = 0;      // ... naming the whole caller
  int cut = 0;        // ... naming the caller cut short
  double worstEndS = 0.0;  // the latest conclusion after the last tone
};

// Calls TO BBB, TO BBB, THIS IS AAAXYZ (its second word a DATA word) to station BBB.
Outcome Calls(int frames, double snrDb, const char *fading, unsigned seed) {
  const std::vector<uint32_t> words = Words([] {
    const char *to[1] = {"BBB"};
    AleTx_SendToAddresses(1, to);
    AleTx_SendToAddresses(1, to);
    AleTx_SendTis("AAAXYZ");
  });
  Station rx("BBB");
  AleRx_SetPostHooksForTest(OnPost, OnMonitorPost);
  const std::vector<double> audio = Audio(words);
  rx.Open();
  Outcome o;
  for (int f = 0; f < frames; ++f) {
    ChannelModel ch(Channel(snrDb, seed * 7919u + unsigned(f), 0.0, fading));
    auto push = [&](double v) {
      rx.Push(ch.Process(v));
      ++g_samples;
    };
    for (int i = 0; i < 48 * (300 + 37 * (f % 17)); ++i) push(0.0);
    for (double v : audio) push(v);
    const long lastTone = g_samples;
    g_concludedAt = -1;
    g_caller.clear();
    for (int i = 0; i < 48 * 1500; ++i) push(0.0);
    if (g_concludedAt < 0) continue;
    ++o.concluded;
    if (g_caller == "AAAXYZ") ++o.whole;
    else if (g_caller == "AAA") ++o.cut;
    const double endS = double(g_concludedAt - lastTone) / 48000.0;
    o.worstEndS = endS > o.worstEndS ? endS : o.worstEndS;
  }
  return o;
}

}  // namespace

// A clean channel: every call ends within a tenth of a second of its last tone (a word
// time, 0.39 s, was waited for before), its caller read whole.
TEST(FrameEnd, OnAGoodChannelTheFrameEndsAsItsSenderStops) {
  const Outcome o = Calls(20, 10.0, "awgn", 41);
  EXPECT_EQ(o.concluded, 20);
  EXPECT_EQ(o.whole, 20);
  EXPECT_LE(o.worstEndS, 0.1);
}

// Weak and fading signals keep the word-time end: the caller's second word is heard,
// never cut off as if the sender had stopped after THIS IS AAA.
TEST(FrameEnd, AContinuationWordIsNeverTakenForTheEnd) {
  struct Case {
    double snrDb;
    const char *fading;
    int frames;
  } cases[] = {{-6.0, "awgn", 15}, {10.0, "poor", 25}, {20.0, "poor", 40}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.snrDb) + " dB " + c.fading);
    const Outcome o = Calls(c.frames, c.snrDb, c.fading, 43);
    EXPECT_EQ(o.cut, 0);
    EXPECT_GE(o.whole, c.frames * 9 / 10);
  }
}
