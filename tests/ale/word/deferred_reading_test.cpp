// Out of word sync the decoders leave a reading undone when its votes rule it out as
// a candidate whatever word it gives (most readings of noise). What the word layer
// does must not change by it: the same audio through the station's receive chain, with
// every reading run and with readings left undone, gives the same words posted and,
// symbol by symbol, the same redundancy marks, pending words and sync candidates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station_rx.h"

using namespace station_rx;

namespace {

// What the word layer shows after each symbol.
std::vector<int> g_perSymbol;
void RecordSymbol() {
  AleModem_OnSymbol();
  g_perSymbol.push_back(AleModem_AnyMarkSeen() ? 1 : 0);
  g_perSymbol.push_back(AleModem_WordPendingMs());
  g_perSymbol.push_back(AleModem_AnySyncSeen() ? 1 : 0);
}
bool NoSyncSeen() { return false; }

struct Reception {
  std::vector<int> perSymbol;
  std::vector<std::string> words;  // every record the worker would take, but its time
  AleDeferredCounts counts;
  unsigned noiseReadings = 0, noiseDeferred = 0;  // in the noise at the start
};

std::string Describe(const AleEventRecord &e) {
  std::string s = std::to_string(e.id) + " " + std::to_string(e.frame);
  if (e.id != EV_ALE_WORD) return s;
  const AleWordRecord &w = e.word;
  s += " " + std::to_string(w.word) + " " + std::to_string(w.voteErrors) + " " + std::to_string(w.golayErrors) +
       " " + std::to_string(w.sinad) + " " + std::to_string(w.bad) + " " + std::to_string(w.missed) + " " +
       std::to_string(w.symbol) + " ";
  for (uint8_t b : w.bits) s += char('0' + b);
  return s;
}

// Noise and digital silence, with frames at SNRs and offsets where readings pass and
// fail: a call on a quiet line, soundings near the noise floor 100 Hz and 60 Hz off
// (where a reading is tried at the hypothesis a tone step away), and an answer out of
// digital silence.
Reception Receive(bool defer) {
  const std::vector<uint32_t> call = Words([] {
    const char *to[1] = {"OWN"};
    AleTx_SendScanningCall(1, to, 1);
    AleTx_SendToAddresses(1, to);
    AleTx_SendTis("ABC");
  });
  const std::vector<uint32_t> sounding = Words([] {
    AleTx_SendTis("ABC");
    AleTx_SendTis("ABC");
  });
  Station rx("OWN");
  FskDemod_ResetForTest();  // both runs hear the audio from the same start
  rx.Open();
  AleModem_SetDeferredReadingsForTest(defer);
  const FskWordLayer layer{RecordSymbol, NoSyncSeen};
  FskDemod_SetWordLayer(&layer);
  g_perSymbol.clear();
  Reception run;
  std::vector<int16_t> block;
  auto push = [&](double v) {
    const double s = std::lround(v * kInputGain * 32768.0);
    block.push_back(static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, s))));
    if (block.size() < static_cast<size_t>(kAudioInFrames)) return;
    AudioSim_FeedInput(block.data(), block.size());
    block.clear();
    AudioSim_Advance(kAudioInFrames);
    Audio_InputStep();
    while (Audio_ProcessStep()) {
    }
    AleEventRecord rec;
    while (AleEvent_Pop(&rec)) {
      run.words.push_back(Describe(rec));
      if (rec.id == EV_ALE_WORD) AleRx_OnWord(rec.word);
      else if (rec.id == EV_RX_FRAME_BEGIN || rec.id == EV_AQC_FRAME_BEGIN) AleRx_OnFrameBegin(rec.id);
    }
    std::vector<int16_t> sink(AudioSim_OutputPending());
    AudioSim_TakeOutput(sink.data(), sink.size());
  };
  struct Piece {
    const std::vector<uint32_t> *words;
    double snrDb, offsetHz;
    int leadMs, tailMs;
  };
  const Piece pieces[] = {
      {&call, 10.0, 0.0, 1500, 1000},     {&sounding, -8.0, 100.0, 800, 1200},
      {&sounding, -9.0, -60.0, 500, 1200}, {&call, -6.0, 150.0, 700, 1500},
  };
  // Noise alone first: on it the votes rule out about 19 readings in 20.
  ChannelModel noise(Channel(0.0, 76));
  for (int i = 0; i < 48 * 3000; ++i) push(noise.Process(0.0));
  // (Until a word's worth of levels is in, the decoders read hard decisions.)
  run.noiseReadings = unsigned(g_perSymbol.size() / 3 - kAleBlockSymbols) * 4;
  run.noiseDeferred = AleModem_DeferredCountsForTest().deferred;
  unsigned seed = 77;
  for (const Piece &p : pieces) {
    ChannelModel ch(Channel(p.snrDb, seed++, p.offsetHz));
    for (int i = 0; i < 48 * p.leadMs; ++i) push(ch.Process(0.0));
    for (double v : Audio(*p.words)) push(ch.Process(v));
    for (int i = 0; i < 48 * p.tailMs; ++i) push(ch.Process(0.0));
  }
  for (int i = 0; i < 48 * 700; ++i) push(0.0);
  for (double v : Audio(sounding)) push(v / kInputGain * 0.5);
  for (int i = 0; i < 48 * 1500; ++i) push(0.0);
  run.perSymbol = g_perSymbol;
  run.counts = AleModem_DeferredCountsForTest();
  AleModem_SetDeferredReadingsForTest(true);
  return run;
}

}  // namespace

TEST(DeferredReadings, TheWordLayerDoesWhatItDoesWithEveryReadingRun) {
  const Reception all = Receive(false);
  const Reception some = Receive(true);
  EXPECT_EQ(all.counts.deferred, 0u);
  // Nine in ten readings of noise from tone levels were left undone; a few had to run
  // after all.
  EXPECT_GT(some.noiseDeferred, some.noiseReadings * 9 / 10) << "of " << some.noiseReadings;
  EXPECT_GT(some.counts.runLater, 0u);
  EXPECT_LT(some.counts.runLater, some.counts.deferred / 4);
  ASSERT_EQ(all.words.size(), some.words.size());
  for (size_t i = 0; i < all.words.size(); ++i) EXPECT_EQ(all.words[i], some.words[i]) << "record " << i;
  ASSERT_EQ(all.perSymbol.size(), some.perSymbol.size());
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < all.perSymbol.size(); ++i)
    if (all.perSymbol[i] != some.perSymbol[i] && differ++ == 0) first = i;
  EXPECT_EQ(differ, 0u) << "first at symbol " << first / 3;
  // The frames were heard: words were posted, marks seen and words awaited.
  EXPECT_GT(all.words.size(), 20u);
  size_t marks = 0, pending = 0;
  for (size_t i = 0; i < all.perSymbol.size(); i += 3) {
    marks += all.perSymbol[i];
    pending += all.perSymbol[i + 1] > 0;
  }
  EXPECT_GT(marks, 10u);
  EXPECT_GT(pending, 10u);
}
