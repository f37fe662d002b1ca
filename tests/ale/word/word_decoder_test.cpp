#include "ale/word/word_decoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "../fresh_engine.h"
#include "ale/frame/aqc_rx.h"
#include "ale/lp/lp.h"
#include "ale/word/ale_word.h"
#include "ale/word/soft_word.h"
#include "audio/fsk8.h"
#include "core/db/db.h"
#include "core/events.h"
#include "demod_double.h"

namespace {

constexpr uint32_t kToAbc = 0x506143;     // TO ABC
constexpr uint32_t kDataDef = 0x1122C6;   // DATA DEF
constexpr uint32_t kTisXyz = 0xB62CDA;    // THIS IS XYZ

std::vector<AleWordRecord> Drain() {
  std::vector<AleWordRecord> out;
  AleEventRecord ev;
  while (AleEvent_Pop(&ev))
    if (ev.id == EV_ALE_WORD) out.push_back(ev.word);
  return out;
}

int FrameBegins() {
  int n = 0;
  for (int e : demod::g.callEvents) n += (e == EV_RX_FRAME_BEGIN);
  return n;
}

class WordDecoders : public ::testing::Test {
 protected:
  aletest::FreshEngine ale_;  // the engine under test and the station modules, fresh per test
  void SetUp() override { demod::Install(); }
  void TearDown() override {
    demod::Remove();
    AleModem_Init(nullptr);
  }
};

}  // namespace

TEST(WordDecoderSteps, ShiftTakesThreeBitsMostSignificantFirst) {
  WordDecoder d{};
  WordSync_Shift(&d, 0xD, 0.7f);  // only bits 2..0 (101) count
  EXPECT_EQ(d.reg[144], 1);
  EXPECT_EQ(d.reg[145], 0);
  EXPECT_EQ(d.reg[146], 1);
  EXPECT_FLOAT_EQ(d.level, 0.7f);
}

TEST(WordDecoderSteps, CleanWordDecodes) {
  WordDecoder d{};
  auto bits = demod::WordBits(kToAbc);
  for (int j = 0; j < 49; ++j) WordSync_Shift(&d, 4 * bits[3 * j] + 2 * bits[3 * j + 1] + bits[3 * j + 2], 1);
  EXPECT_EQ(WordSync_Decode(&d), 0);
  EXPECT_EQ(uint32_t(d.word), kToAbc);
  EXPECT_EQ(d.voteErrors, 0);
  EXPECT_EQ(d.syncMark, 1);
}

// A word 93.75 Hz high (hypothesis 8 of 0..10, 31.25 Hz apart, 5 nominal) beside a
// steady tone at 593.75 Hz stronger than it. Hypothesis 0 (-156.25 Hz) sees the word's
// tones too, each as the tribit whose tone is 250 Hz higher (seven of eight), and
// the steady tone as tribit 0's: its strongest tones hold more level than the word's
// own hypothesis, but what it reads fits badly. The word is read at its own.
TEST(WordDecoderSteps, AWordIsReadAtItsOwnFrequencyNotAtTheOneAToneStepAway) {
  constexpr int kNominal = kAleSoftOffsets / 2;
  constexpr double kStep = 31.25, kOffset = 3 * kStep, kSteady = 593.75;
  uint8_t sym[kAleBlockSymbols];
  AleWord_EncodeSymbols(kTisXyz, sym);
  auto d = std::make_unique<WordDecoder>();
  for (int s = 0; s < kAleBlockSymbols; ++s) {
    float levels[kAleSoftOffsets][8];
    const double sent = Fsk8_ToneHz(sym[s]) + kOffset;
    for (int h = 0; h < kAleSoftOffsets; ++h)
      for (int t = 0; t < 8; ++t) {
        const double f = Fsk8_ToneHz(t) + (h - kNominal) * kStep;
        levels[h][t] = std::fabs(f - sent) < 1 ? 1.0f : std::fabs(f - kSteady) < 1 ? 1.2f : 0.1f;
      }
    WordSync_ShiftSoft(d.get(), sym[s], 1.0f, levels);
  }
  WordSync_Decode(d.get());
  EXPECT_EQ(uint32_t(d->word), kTisXyz);
  EXPECT_EQ(d->offset, kNominal + 3);
  EXPECT_FLOAT_EQ(d->fit, 1.0f);
}

TEST_F(WordDecoders, LoopbackAtEachPhase) {
  const uint32_t frame[] = {kToAbc, kToAbc, kDataDef, kTisXyz};
  for (int phase = 0; phase < 4; ++phase) {
    SCOPED_TRACE(phase);
    demod::Install();
    demod::SendNoise(37, phase);
    int delivered = 0;
    for (uint32_t w : frame) {
      demod::SendWord(w, phase);
      ++delivered;
      EXPECT_EQ(AleEvent_Count(), delivered) << "one record per 49 symbols";
    }
    auto recs = Drain();
    ASSERT_EQ(recs.size(), 4u);
    for (size_t i = 0; i < recs.size(); ++i) {
      EXPECT_EQ(recs[i].word, frame[i]);
      EXPECT_EQ(recs[i].voteErrors, 0);
      EXPECT_EQ(recs[i].golayErrors, 0);
      EXPECT_EQ(recs[i].bad, 0u);
      EXPECT_DOUBLE_EQ(recs[i].sinad, 12.5);
    }
    EXPECT_EQ(FrameBegins(), 1);
    EXPECT_EQ(AleModem_GetSelectedDecoder(), phase);
    EXPECT_EQ(demod::g.symbolPhase, 16 * phase);
    // The raw bits of the record are the word as sent.
    auto bits = demod::WordBits(kTisXyz);
    EXPECT_EQ(std::vector<uint8_t>(recs[3].bits, recs[3].bits + 147), bits);
  }
}

TEST_F(WordDecoders, ErrorPatternsInSync) {
  demod::SendWord(kToAbc, 1);  // syncs
  ASSERT_EQ(Drain().size(), 1u);
  // Bit position i of copy c is bit c * 49 + i of the word; even positions
  // 0..46 carry the A codeword, odd ones the B codeword, 48 is the stuff bit.
  struct Case {
    const char *what;
    std::vector<int> flips;
    int votes, golay;
    bool exact;
    uint32_t bad;
  } cases[] = {
      {"one copy flipped", {5}, 1, 0, true, 0},
      {"stuff bit of one copy", {49 + 48}, 0, 0, true, 0},
      {"two copies of one bit", {6, 49 + 6}, 1, 1, true, 0},
      {"two bits of A in two copies", {0, 49, 10, 59}, 2, 2, true, 0},
      {"three bits of B in two copies", {1, 50, 21, 70, 41, 90}, 3, 3, true, 0},
      {"four bits of A in two copies", {0, 49, 2, 51, 4, 53, 6, 55}, 4, 4, false, 1},
      {"one copy badly hit", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                              19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30},
       31, 0, true, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto bits = demod::WordBits(kDataDef);
    for (int f : c.flips) bits[f] ^= 1;
    demod::SendBits(bits, 1);
    auto recs = Drain();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].voteErrors, c.votes);
    EXPECT_EQ(recs[0].golayErrors, c.golay);
    if (c.exact) {
      EXPECT_EQ(recs[0].word, kDataDef);
    }
    EXPECT_EQ(recs[0].bad, c.bad);
  }
  EXPECT_EQ(FrameBegins(), 1);
}

TEST_F(WordDecoders, UncorrectableWordNeverSyncs) {
  auto bits = demod::WordBits(kToAbc);
  for (int f : {0, 49, 2, 51, 4, 53, 6, 55}) bits[f] ^= 1;
  demod::SendBits(bits, 0);
  EXPECT_EQ(AleEvent_Count(), 0);
  EXPECT_EQ(demod::g.wordSync, 0);
}

TEST_F(WordDecoders, EqualLevelsGoToTheLowerDecoder) {
  auto bits = demod::WordBits(kToAbc);
  for (int j = 0; j < 49; ++j) {
    int sym = 4 * bits[3 * j] + 2 * bits[3 * j + 1] + bits[3 * j + 2];
    for (int d = 0; d < 4; ++d) {
      demod::g.tribit[16 * d] = sym;
      demod::g.level[16 * d] = (d == 0) ? 0.2f : 0.8f;
    }
    AleModem_OnSymbol();
  }
  EXPECT_EQ(AleModem_GetSelectedDecoder(), 1);
  EXPECT_EQ(AleEvent_Count(), 1);
}

TEST_F(WordDecoders, StrongNonCandidateIsNeverChosen) {
  auto bits = demod::WordBits(kToAbc);
  for (int j = 0; j < 49; ++j) {
    int sym = 4 * bits[3 * j] + 2 * bits[3 * j + 1] + bits[3 * j + 2];
    for (int d = 0; d < 4; ++d) {
      demod::g.tribit[16 * d] = (d == 2) ? demod::RandomTribit() : (d == 3 ? sym : 0);
      demod::g.level[16 * d] = (d == 2) ? 9.0f : (d == 3 ? 0.5f : 0.1f);
    }
    AleModem_OnSymbol();
  }
  EXPECT_EQ(AleModem_GetSelectedDecoder(), 3);
}

TEST_F(WordDecoders, ZeroLevelsSyncOnlyThroughDecoderZero) {
  auto bits = demod::WordBits(kToAbc);
  // Decoders 1..3 hold the word at level 0, decoder 0 sees noise: no sync.
  for (int j = 0; j < 49; ++j) {
    int sym = 4 * bits[3 * j] + 2 * bits[3 * j + 1] + bits[3 * j + 2];
    for (int d = 0; d < 4; ++d) {
      demod::g.tribit[16 * d] = d == 0 ? demod::RandomTribit() : sym;
      demod::g.level[16 * d] = 0.0f;
    }
    AleModem_OnSymbol();
  }
  EXPECT_EQ(AleEvent_Count(), 0);
  // All four at level 0 with the word: decoder 0 takes it.
  for (int j = 0; j < 49; ++j) {
    int sym = 4 * bits[3 * j] + 2 * bits[3 * j + 1] + bits[3 * j + 2];
    for (int d = 0; d < 4; ++d) {
      demod::g.tribit[16 * d] = sym;
      demod::g.level[16 * d] = 0.0f;
    }
    AleModem_OnSymbol();
  }
  EXPECT_EQ(AleEvent_Count(), 1);
  EXPECT_EQ(AleModem_GetSelectedDecoder(), 0);
}

TEST_F(WordDecoders, NonAddressWordDoesNotSync) {
  demod::SendWord(0xC00000, 2);  // CMD word of three zero characters
  EXPECT_EQ(AleEvent_Count(), 0);
}

TEST_F(WordDecoders, ResetEndsTheFrameAndTheNextWordStartsANewOne) {
  demod::SendWord(kToAbc, 0);
  demod::SendWord(kTisXyz, 0);
  Lp_SetRxAmdText();  // the protection step in the middle of a frame
  AleModem_ResetDecoders();
  EXPECT_EQ(demod::g.wordSync, 0);
  EXPECT_EQ(Lp_GetRxState(), LP_RX_SEARCH);
  demod::SendNoise(11, 2);
  demod::SendWord(kToAbc, 2);
  EXPECT_EQ(FrameBegins(), 2);
  EXPECT_EQ(AleModem_GetSelectedDecoder(), 2);
  EXPECT_EQ(Drain().size(), 3u);
}

// The worker lags the air by its queue: it may close a frame when the audio
// thread has already begun the next one (the answer right behind it, or the
// same frame found again at a better timing). The reset it asks for belongs
// to the frame whose words it read and leaves the new frame's word sync
// alone; once it reads the new frame's words, the reset after that frame
// drops the sync. Before, the late reset cut the new frame's sync and the
// rest of that frame was lost.
TEST_F(WordDecoders, ResetAfterAFrameKeepsTheSyncOfAFrameBegunSince) {
  demod::SendWord(kToAbc, 0);
  demod::SendWord(kTisXyz, 0);
  std::vector<AleEventRecord> first;
  AleEventRecord ev;
  while (AleEvent_Pop(&ev)) first.push_back(ev);
  ASSERT_EQ(first.size(), 2u);
  AleModem_DropWordSync();  // the audio thread leaves that frame on its own
  demod::SendNoise(11, 2);
  demod::SendWord(kToAbc, 2);
  ASSERT_EQ(FrameBegins(), 2);
  ASSERT_EQ(demod::g.wordSync, 1);
  ASSERT_TRUE(AleEvent_Pop(&ev));
  EXPECT_NE(ev.frame, first[0].frame);
  EXPECT_EQ(first[1].frame, first[0].frame);

  AleModem_TakeFrame(first[1].frame);
  Lp_SetRxAmdText();
  AleModem_ResetDecodersAfterFrame();
  EXPECT_EQ(demod::g.wordSync, 1) << "the frame begun since keeps its sync";
  EXPECT_EQ(Lp_GetRxState(), LP_RX_SEARCH) << "the worker's protection step ends the frame it read";

  AleModem_TakeFrame(ev.frame);
  AleModem_ResetDecodersAfterFrame();
  EXPECT_EQ(demod::g.wordSync, 0);
}

// A parser error drops word sync in the middle of a frame. When the rest of the frame
// is never heard again, nothing would end it: the station waiting for that frame
// waited for ever. The frame keeps its word clock instead: each word time without a
// new frame is posted as a missed word, six at most; a new frame stops them.
TEST_F(WordDecoders, AParserErrorLeavesTheFrameItsWordTimesAsMissedWords) {
  demod::SendWord(kToAbc, 1);
  demod::SendWord(kToAbc, 1);
  AleEventRecord ev;
  std::vector<AleEventRecord> read;
  while (AleEvent_Pop(&ev)) read.push_back(ev);
  ASSERT_EQ(read.size(), 2u);
  AleModem_TakeFrame(read[1].frame);
  AleModem_ResetDecodersInFrame();
  EXPECT_EQ(demod::g.wordSync, 0);
  struct Case {
    int symbols;
    size_t missed;
  } cases[] = {{48, 0}, {1, 1}, {48, 0}, {1, 1}, {4 * 49, 4}, {10 * 49, 0}};
  for (const Case &c : cases) {
    demod::SendNoise(c.symbols, 3);
    std::vector<AleWordRecord> got = Drain();
    ASSERT_EQ(got.size(), c.missed) << "after " << c.symbols << " more symbols";
    for (const AleWordRecord &r : got) {
      EXPECT_EQ(r.missed, 1u);
      EXPECT_EQ(r.bad, 1u);
    }
  }
  EXPECT_EQ(FrameBegins(), 1);
}

TEST_F(WordDecoders, ANewFrameOrTheFrameEndStopsTheMissedWords) {
  demod::SendWord(kToAbc, 1);
  AleEventRecord ev;
  ASSERT_TRUE(AleEvent_Pop(&ev));
  AleModem_TakeFrame(ev.frame);
  AleModem_ResetDecodersInFrame();
  // The next frame's first word completes 20 symbols after the old frame's next word time.
  demod::SendNoise(20, 2);
  demod::SendWord(kToAbc, 2);
  ASSERT_EQ(FrameBegins(), 2);
  std::vector<AleEventRecord> got;
  while (AleEvent_Pop(&ev)) got.push_back(ev);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].word.missed, 1u) << "one word time of the old frame passed";
  EXPECT_EQ(got[1].word.missed, 0u);
  EXPECT_EQ(got[1].word.word, kToAbc);
  demod::SendNoise(49, 2);
  demod::SendWord(kTisXyz, 2);
  AleModem_TakeFrame(got[1].frame);
  AleModem_DropWordSync();  // the new frame ends without a parser error: no clock
  demod::SendNoise(3 * 49, 2);
  for (const AleWordRecord &r : Drain()) EXPECT_EQ(r.missed, 0u);

  // The frame's end (as the parser ends it on its sixth bad word) stops it as well.
  demod::SendWord(kToAbc, 0);
  ASSERT_TRUE(AleEvent_Pop(&ev));
  AleModem_TakeFrame(ev.frame);
  AleModem_ResetDecodersInFrame();
  AleModem_ResetDecodersAfterFrame();
  demod::SendNoise(3 * 49, 2);
  for (const AleWordRecord &r : Drain()) EXPECT_EQ(r.missed, 0u);
}

// A neighbouring phase sees the frame's first word one symbol late; sync goes to the
// phase that completes it first. Read on a real channel: when that frame had ended,
// the neighbour's register, left standing since the sync, still held the old word
// less one symbol, and the next symbol of noise completed it into a new "frame".
TEST_F(WordDecoders, FrameEndLeavesNoStaleWordInTheOtherDecoders) {
  const std::vector<uint8_t> bits = demod::WordBits(kToAbc);
  auto sym = [&](int j) { return 4 * bits[3 * j] + 2 * bits[3 * j + 1] + bits[3 * j + 2]; };
  for (int j = 0; j < kAleBlockSymbols; ++j) {
    for (int d = 0; d < 4; ++d) {
      demod::g.tribit[16 * d] = demod::RandomTribit();
      demod::g.level[16 * d] = 0.4f;
    }
    demod::g.tribit[0] = sym(j);
    demod::g.level[0] = 1.0f;
    demod::g.tribit[16] = j > 0 ? sym(j - 1) : demod::RandomTribit();
    demod::g.level[16] = 0.9f;
    AleModem_OnSymbol();
  }
  ASSERT_EQ(FrameBegins(), 1);
  ASSERT_EQ(AleModem_GetSelectedDecoder(), 0);
  demod::SendWord(kTisXyz, 0);
  demod::SendAlternating(kAleBlockSymbols, 0);  // the bad word that ends the frame
  ASSERT_EQ(Drain().size(), 3u);
  AleModem_ResetDecoders();
  demod::SendNoise(5, 0);
  EXPECT_EQ(FrameBegins(), 1);
  EXPECT_EQ(Drain().size(), 0u);
}

TEST_F(WordDecoders, SyncMarkReadOnce) {
  EXPECT_FALSE(AleModem_AnySyncSeen());
  demod::SendWord(kToAbc, 0);
  EXPECT_TRUE(AleModem_AnySyncSeen());
  EXPECT_FALSE(AleModem_AnySyncSeen());
}

TEST_F(WordDecoders, FullQueueDropsNewestAndKeepsOrder) {
  demod::SendWord(kToAbc, 0);
  for (int i = 1; i < 25; ++i) demod::SendWord(i % 2 ? kDataDef : kTisXyz, 0);
  EXPECT_EQ(AleEvent_Count(), kAleEventQueueSize);
  EXPECT_EQ(AleEvent_DroppedCount(), 5u);
  auto recs = Drain();
  ASSERT_EQ(recs.size(), 20u);
  EXPECT_EQ(recs[0].word, kToAbc);
  for (int i = 1; i < 20; ++i) EXPECT_EQ(recs[i].word, i % 2 ? kDataDef : kTisXyz) << i;
}

TEST_F(WordDecoders, UnderrunGoesThroughTheSameQueue) {
  AleEvent_PostTxUnderrun();
  AleEventRecord ev;
  ASSERT_TRUE(AleEvent_Pop(&ev));
  EXPECT_EQ(ev.id, EV_ALE_TX_UNDERUN);
  EXPECT_FALSE(AleEvent_Pop(&ev));
}

TEST(WordLayerThreaded, WordsCrossToTheWorkerWhole) {
  aletest::FreshEngine ale;  // in charge of this thread and the worker's
  demod::Install();
  const uint32_t words[3] = {kToAbc, kDataDef, kTisXyz};
  constexpr int kWords = 200;
  std::atomic<bool> done{false};
  std::vector<AleWordRecord> got;
  std::thread worker([&] {
    AleEngine::Scope scope(ale.Engine());
    AleEventRecord ev;
    while (!done.load() || AleEvent_Count() > 0) {
      if (AleEvent_Pop(&ev)) got.push_back(ev.word);
      else std::this_thread::yield();
    }
  });
  for (int i = 0; i < kWords; ++i) {
    demod::SendWord(words[i % 3], 1);
    while (AleEvent_Count() >= kAleEventQueueSize) std::this_thread::yield();
  }
  done = true;
  worker.join();
  ASSERT_EQ(got.size(), size_t(kWords));
  for (int i = 0; i < kWords; ++i) {
    ASSERT_EQ(got[i].word, words[i % 3]) << i;
    ASSERT_EQ(std::vector<uint8_t>(got[i].bits, got[i].bits + 147), demod::WordBits(words[i % 3]));
  }
  demod::Remove();
}

TEST(WordLayerThreaded, PlayerAndSendersShareTheQueue) {
  aletest::FreshEngine ale(aletest::kEmptyDatabase);  // in charge of this thread and the player's
  AleModem_Init(nullptr);
  constexpr int kWords = 300;
  std::atomic<bool> stop{false};
  std::string played;
  std::thread player([&] {
    AleEngine::Scope scope(ale.Engine());
    while (!stop.load() || AleModem_GetTxState() == ALE_TX_SENDING) {
      uint8_t s = AleModem_NextTxSymbol();
      if (s != SYMBOL_NONE) played += char('0' + s);
      else std::this_thread::yield();
    }
  });
  for (int i = 0; i < kWords; ++i) {
    while (AleTx_FreeBlocks() == 0) std::this_thread::yield();
    ASSERT_EQ(AleTx_SendWord(kToAbc), 0);
    (void)AleModem_TxTimeLeft();
  }
  stop = true;
  player.join();
  std::string one;
  uint8_t s[49];
  AleWord_EncodeSymbols(kToAbc, s);
  for (uint8_t v : s) one += char('0' + v);
  std::string expected;
  for (int i = 0; i < kWords; ++i) expected += one;
  EXPECT_EQ(played, expected);
}

namespace {
int Yes() { return 1; }
}  // namespace

TEST_F(WordDecoders, BurstAfterAqcFromWordStretchesOneWordTime) {
  AleRxPort port = demod::kPort;
  port.isAqcWord = Yes;
  AleModem_SetRxPort(&port);
  const uint32_t from = (4u << 21) | ('A' << 14) | ('B' << 7) | 'A';  // FROM ABA
  demod::SendWord(from, 0);
  ASSERT_EQ(AleEvent_Count(), 1);
  demod::SendAlternating(7, 0);  // the 56 ms burst
  demod::SendWord(kToAbc, 0);
  auto recs = Drain();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].word, kToAbc);
  EXPECT_EQ(recs[1].bad, 0u);
  // After another FROM, a bad word right after the stretch is delivered bad:
  // one stretch in a row at most.
  demod::SendWord(from, 0);
  ASSERT_EQ(Drain().size(), 1u);
  demod::SendAlternating(49 + 7, 0);
  recs = Drain();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].bad, 1u);
  EXPECT_EQ(recs[0].voteErrors, 48);
}

namespace {

// Tone levels for the decoders, as the station's demodulator gives them: at each grid
// position the tribit's tone at its level on the nominal frequency, and where the test
// sets a rival, that tone a little or a lot louder (the tribit read is then the rival).
float g_rivalGain[64];
int g_rival[64];
int g_sent[64];
void SoftSymbol(int pos, int *tribit, float *level) {
  *tribit = g_rival[pos & 63] >= 0 ? g_rival[pos & 63] : g_sent[pos & 63];
  *level = demod::g.level[pos & 63];
}
void SoftLevels(int pos, float (*levels)[8]) {
  for (int h = 0; h < kAleSoftOffsets; ++h)
    for (int t = 0; t < 8; ++t) levels[h][t] = 0.0f;
  float *row = levels[kAleSoftOffsets / 2];
  row[g_sent[pos & 63]] = demod::g.level[pos & 63];
  if (g_rival[pos & 63] >= 0) row[g_rival[pos & 63]] = demod::g.level[pos & 63] * g_rivalGain[pos & 63];
}
const AleRxPort kSoftPort = {SoftSymbol,          demod::HasWordSync, demod::SetWordSync, demod::ClearWordSync,
                             demod::SetSymbolPhase, demod::GetSinad,  demod::Acceptable,  demod::OnCallEvent,
                             demod::No,           demod::No,          demod::RxTime,      nullptr,
                             demod::AsRead,       SoftLevels,         nullptr};

// The word's symbols at grid position 0 (the other phases hear weak noise); the
// symbols of its first copy (bits 0..48: symbols 0..16) carry a rival tone of all
// three bits flipped, `gain` times as loud as the word's own.
void SendSoft(uint32_t word, float gain) {
  const std::vector<uint8_t> bits = demod::WordBits(word);
  for (int j = 0; j < kAleBlockSymbols; ++j) {
    for (int d = 0; d < 4; ++d) {
      g_sent[16 * d] = demod::RandomTribit();
      g_rival[16 * d] = -1;
      demod::g.level[16 * d] = 0.05f;
    }
    g_sent[0] = 4 * bits[3 * j] + 2 * bits[3 * j + 1] + bits[3 * j + 2];
    demod::g.level[0] = 1.0f;
    if (gain > 0.0f && j < 17) {
      g_rival[0] = g_sent[0] ^ 7;
      g_rivalGain[0] = gain;
    }
    AleModem_OnSymbol();
  }
}

}  // namespace

// Read from tone levels, a word is told from noise by how well its tones fit what was
// heard, not by the hard votes of its copies: a copy lost under tones a shade louder
// (48 votes disagree) leaves a good word, read right and with its BER; the same copy
// under tones three times as loud does not fit, and the word is bad.
TEST_F(WordDecoders, SoftWordsAreJudgedByTheirFitNotTheirVotes) {
  AleModem_SetRxPort(&kSoftPort);
  AleModem_Init(nullptr);
  for (int i = 0; i < 64; ++i) g_rival[i] = -1;
  SendSoft(kToAbc, 0.0f);  // syncs
  SendSoft(kToAbc, 0.0f);
  ASSERT_EQ(FrameBegins(), 1);
  (void)Drain();
  SendSoft(kDataDef, 1.02f);
  SendSoft(kDataDef, 3.0f);
  std::vector<AleWordRecord> recs = Drain();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].word, kDataDef);
  EXPECT_EQ(recs[0].voteErrors, 48);
  EXPECT_EQ(recs[0].bad, 0u);
  EXPECT_EQ(recs[1].voteErrors, 48);
  EXPECT_EQ(recs[1].bad, 1u);
}

namespace {

constexpr uint32_t kTisKlm = 0xB2E64D;  // THIS IS KLM
constexpr uint32_t kTwsKlm = 0x72E64D;  // THIS WAS KLM
constexpr uint32_t kToAbd = 0x506144;   // TO ABD

// A decoder holding the tone levels of `sent` (level 1 on the nominal frequency) with,
// at its first `rivals` symbols, the tone of `rival`'s symbol at `rivalLevel` as well
// (where the two words' symbols differ), and the decode given: `decoded` and its fit.
WordDecoder Heard(uint32_t sent, int rivals, uint32_t rival, float rivalLevel, uint32_t decoded) {
  WordDecoder d{};
  uint8_t a[kAleBlockSymbols], b[kAleBlockSymbols];
  AleWord_EncodeSymbols(sent, a);
  AleWord_EncodeSymbols(rival, b);
  const int q = kAleSoftOffsets / 2;
  float levels[kAleBlockSymbols][8] = {};
  for (int s = 0; s < kAleBlockSymbols; ++s) {
    d.tones[s][q][a[s]] = 1.0f;
    if (s < rivals && b[s] != a[s]) d.tones[s][q][b[s]] = rivalLevel;
    for (int t = 0; t < 8; ++t) levels[s][t] = d.tones[s][q][t];
  }
  d.toneHead = 0;
  d.toneCount = kAleBlockSymbols;
  d.soft = 1;
  d.offset = q;
  d.word = int(decoded);
  d.fit = SoftWord_Fit(decoded, levels, &d.fitLevel);
  return d;
}

}  // namespace

// A word the soft decode got wrong is the frame's repeated word or a known address
// word when that fits the symbols as a good word must, clearly better than the decode
// and than every other candidate; otherwise the decode stands.
TEST(KnownWords, ACandidateIsTakenOnlyWhenItFitsAsAGoodWordAndClearlyBest) {
  struct Case {
    const char *what;
    WordDecoder d;
    std::vector<uint32_t> candidates;
    bool taken;
    uint32_t word;
  } cases[] = {
      // TIS KLM heard, 30 of its symbols under tones of TO ABC a fifth louder: it
      // still fits 0.89 or more, the wrong decode TO ABC far less.
      {"the known terminator", Heard(kTisKlm, 30, kToAbc, 1.2f, kToAbc), {kTwsKlm, kTisKlm}, true, kTisKlm},
      {"the same listed twice", Heard(kTisKlm, 30, kToAbc, 1.2f, kToAbc), {kTisKlm, kTisKlm}, true, kTisKlm},
      {"not among the candidates", Heard(kTisKlm, 30, kToAbc, 1.2f, kToAbc), {kTwsKlm, kToAbd}, false, kToAbc},
      {"no candidate", Heard(kTisKlm, 30, kToAbc, 1.2f, kToAbc), {}, false, kToAbc},
      // Under tones twice as loud on 40 symbols the sent word fits below 0.82.
      {"fits too loosely", Heard(kTisKlm, 40, kToAbc, 2.0f, kToAbc), {kTisKlm}, false, kToAbc},
      // Both words' tones at equal level everywhere: each fits fully, nothing is clear.
      {"the decode fits as well", Heard(kTisKlm, 49, kToAbc, 1.0f, kToAbc), {kTisKlm}, false, kToAbc},
      {"two candidates fit as well", Heard(kTisKlm, 49, kToAbd, 1.0f, kToAbc), {kTisKlm, kToAbd}, false,
       kToAbc},
      {"the decode itself", Heard(kTisKlm, 0, kToAbc, 1.0f, kTisKlm), {kTisKlm}, false, kTisKlm},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    const float before = c.d.fit;
    EXPECT_EQ(WordSync_TakeKnownWord(&c.d, c.candidates.data(), int(c.candidates.size())), c.taken);
    EXPECT_EQ(uint32_t(c.d.word), c.word);
    if (c.taken) {
      EXPECT_GE(c.d.fit, kWordFitFrame);
      EXPECT_GT(c.d.fit, before + kWordFitKnownMargin);
    } else {
      EXPECT_EQ(c.d.fit, before);
    }
  }
}

// A decoder fed tribits only has no levels to compare: nothing is taken.
TEST(KnownWords, AHardDecodeIsLeftAlone) {
  WordDecoder d = Heard(kTisKlm, 30, kToAbc, 1.2f, kToAbc);
  d.soft = 0;
  const uint32_t words[] = {kTisKlm};
  EXPECT_FALSE(WordSync_TakeKnownWord(&d, words, 1));
  EXPECT_EQ(uint32_t(d.word), kToAbc);
}

namespace {
// The acceptance test's mark as the station's moves: set by every word it takes,
// whichever reading that was.
int g_mark = 0;
int MarkAqc(uint32_t w) {
  g_mark = 1;
  return demod::Acceptable(w);
}
int Mark() { return g_mark; }
}  // namespace

// A frame is of the kind of the word that began it. The acceptance mark moves on
// with every reading the search or the watch of word sync tries (an AQC-ALE
// frame's words, read off their boundaries, often pass as 2G words): the burst
// after an AQC-ALE FROM word is still stretched over, and the frame begins as
// AQC-ALE.
TEST_F(WordDecoders, AFramesKindIsThatOfItsFirstWordWhateverTheMarkLater) {
  AleRxPort port = demod::kPort;
  port.isAcceptableWord = MarkAqc;
  port.isAqcWord = Mark;
  AleModem_SetRxPort(&port);
  const uint32_t from = (4u << 21) | ('A' << 14) | ('B' << 7) | 'A';  // FROM ABA
  demod::SendWord(from, 0);
  ASSERT_EQ(demod::g.callEvents, (std::vector<int>{EV_AQC_FRAME_BEGIN}));
  ASSERT_EQ(AleEvent_Count(), 1);
  g_mark = 0;  // a 2G reading taken since
  demod::SendAlternating(7, 0);
  demod::SendWord(kToAbc, 0);
  auto recs = Drain();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].word, kToAbc);
  EXPECT_EQ(recs[1].bad, 0u);
}

// The reverse: a 2G frame is not stretched when the mark says AQC-ALE later.
TEST_F(WordDecoders, A2gFrameIsNotStretchedWhenTheMarkMovesToAqc) {
  AleRxPort port = demod::kPort;
  port.isAqcWord = Mark;
  AleModem_SetRxPort(&port);
  g_mark = 0;
  const uint32_t from = (4u << 21) | ('A' << 14) | ('B' << 7) | 'A';
  demod::SendWord(from, 0);
  ASSERT_EQ(demod::g.callEvents, (std::vector<int>{EV_RX_FRAME_BEGIN}));
  g_mark = 1;
  demod::SendAlternating(7, 0);
  demod::SendWord(kToAbc, 0);
  auto recs = Drain();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[1].bad, 1u);  // read 56 ms early: the word straddles the burst
}
