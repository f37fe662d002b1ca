// Two stations back to back at word level: the sender's queues, service
// step and frame builder on one side, the receivers on the other, with a
// share of the words damaged on the way in both directions. Each payload
// must arrive exactly once.
#include <gtest/gtest.h>

#include <random>

#include "data_msg_fixture.h"

namespace {

using namespace dmtest;

std::vector<uint32_t> g_sent;
void WordTap(uint32_t value) { g_sent.push_back(value & 0xFFFFFF); }

// Blocks taken off the transmit queue, each as its 147 bits.
std::vector<std::vector<uint8_t>> DrainBlocks() {
  std::vector<std::vector<uint8_t>> out;
  const int n = AleModem_TxQueueCount();
  for (int k = 0; k < n; ++k) {
    std::vector<uint8_t> bits;
    for (int j = 0; j < kAleBlockSymbols; ++j) {
      const uint8_t s = AleModem_NextTxSymbol();
      bits.push_back((s >> 2) & 1);
      bits.push_back((s >> 1) & 1);
      bits.push_back(s & 1);
    }
    out.push_back(bits);
  }
  AleModem_NextTxSymbol();  // retires the last block
  return out;
}

bool IsDtmHeader(uint32_t w) { return (w >> 14) == 0x364; }
bool IsDbmHeader(uint32_t w) { return (w >> 14) == 0x362; }
bool IsCrcWord(uint32_t w) { return (w >> 16) == 0xDE; }

class BackToBack : public ::testing::Test {
 protected:
  FreshMessages ale_;
  void SetUp() override {
    Db_SetDtmMaxFrameTime(10);
    Db_SetDbmMaxFrameTime(10);
    Db_SetDtmRetries(12);
    Db_SetDbmRetries(12);
    AleFrame_SetDataAddress("ALPHA");
    AleFrame_SetFromAddress("BRAVO");
    AleTx_SetWordTapForTest(WordTap);
  }

  bool Damaged() { return std::uniform_real_distribution<double>(0, 1)(rng) < loss; }

  // One word into the DTM receiver as the CMD decoder would pass it.
  void ReceiveDtm(const std::vector<uint32_t> &words) {
    size_t i = 0;
    while (i < words.size() && !IsDtmHeader(words[i])) ++i;
    if (i == words.size()) return;
    if (Damaged()) {  // a damaged header is not taken for a DTM at all
      ++damaged;
      return;
    }
    DtmRx_TakeHeader(words[i], 1, 0, 0xFFFF);
    for (++i; i < words.size(); ++i) {
      uint32_t w = words[i];
      int vote = 1, golay = 0;
      if (Damaged()) {
        ++damaged;
        w ^= (rng() & 0xFFFFFF) | 1;
        vote = 18;
        golay = 4;
      }
      if (IsCrcWord(words[i]) && IsCrcWord(w)) {
        DtmRx_TakeCrcWord(w, vote, golay);
        break;
      }
      DtmRx_TakeWord(w, vote, golay);
      if (IsCrcWord(words[i])) break;
    }
    DtmRx_ResetWordCount();  // end of frame
  }

  void ReceiveDbm(const std::vector<uint32_t> &words, std::vector<std::vector<uint8_t>> &blocks) {
    size_t h = 0;
    while (h < words.size() && !IsDbmHeader(words[h])) ++h;
    if (h == words.size()) return;
    // The header block sits where its word was sent (one block per word).
    uint8_t expect[kAleWordBits];
    AleWord_EncodeBits(words[h], expect);
    ASSERT_LT(h, blocks.size());
    ASSERT_TRUE(std::equal(blocks[h].begin(), blocks[h].end(), expect));
    if (Damaged()) {
      ++damaged;
      return;
    }
    if (!Dbm_TakeHeader(words[h])) return;
    for (size_t k = h + 1; k < blocks.size() && Dbm_IsReceiving(); ++k) {
      std::vector<uint8_t> b = blocks[k];
      if (Damaged()) {
        ++damaged;
        for (auto &bit : b)
          if (rng() % 8 == 0) bit ^= 1;
      }
      Dbm_ReceiveBlock(b.data());
    }
  }

  void ReceiveResponses(const std::vector<uint32_t> &words) {
    for (uint32_t w : words) {
      if ((w & 0xFFC3FF) != 0xD90160 && (w & 0xFFC3FF) != 0xD883FD) continue;
      if (Damaged()) {
        ++damaged;
        continue;
      }
      if (IsDtmHeader(w)) DtmRx_TakeHeader(w, 0, 0, 0xFFFF);
      else Dbm_TakeHeader(w);
    }
  }

  bool Pending() {
    if (DataMsg_InFlightDtm() || DataMsg_InFlightDbm()) return true;
    for (int q = 0; q < 4; ++q)
      if (DataMsg_QueuedCount(q)) return true;
    return false;
  }

  // The linked-idle loop of the link state machine: serve, send the data
  // frame when one is queued, let the receiver answer.
  void Run() {
    for (int step = 0; step < 2000 && Pending(); ++step) {
      DataMsg_Service();
      if (!AleFrame_HasCallSections()) continue;
      waits.push_back(DataMsg_GetRetryWait());
      ++frames;
      g_sent.clear();
      AleFrame_SendLinked();
      auto blocks = DrainBlocks();
      auto words = g_sent;
      ReceiveDtm(words);
      ReceiveDbm(words, blocks);
      g_sent.clear();
      AleFrame_SendLinkedResponse();
      DrainBlocks();
      ReceiveResponses(g_sent);
    }
  }

  int Queue(int transport, const std::vector<uint8_t> &data) {
    PayloadRequest r{};
    r.arq = 1;
    r.transport = transport;
    r.length = int(data.size());
    r.data = const_cast<uint8_t *>(data.data());
    return DataMsg_Queue(&r);
  }

  int Naks() {
    int n = 0;
    for (int r : Responses()) n += (r & 0x2000) ? 1 : 0;
    return n;
  }

  std::mt19937 rng{12345};
  double loss = 0.05;
  int damaged = 0;
  int frames = 0;
  std::vector<int> waits;
  Port ui;
};

TEST_F(BackToBack, TextDtmOf200CharactersArrivesOnce) {
  auto text = Text(200);
  for (int round = 0; round < 5; ++round) {
    ui.data.clear();
    std::string dropped;
    Display_TakeTexts(nullptr, &dropped);  // each round's text starts a fresh data text
    ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, text), 0);
    Run();
    EXPECT_FALSE(Pending());
    EXPECT_EQ(ui.Text(), std::string(text.begin(), text.end())) << round;
  }
  EXPECT_EQ(ui.CountEvents("[DTM FAIL]"), 0);
  EXPECT_EQ(ui.CountEvents("[MSG SENT]"), 5);
  EXPECT_GT(damaged, 0);
  EXPECT_GT(frames, 15);  // some segments needed another copy
}

TEST_F(BackToBack, BinaryDbmOf1000BytesArrivesOnce) {
  for (int round = 0; round < 3; ++round) {
    auto bytes = Bytes(1000, round);
    Payloads().clear();
    ASSERT_EQ(Queue(TRANSPORT_DBM_BINARY, bytes), 0);
    ASSERT_EQ(Queue(TRANSPORT_DBM_BINARY, {}), 0);  // closes the payload
    Run();
    EXPECT_FALSE(Pending());
    ASSERT_EQ(Payloads().size(), 1u) << round;
    EXPECT_EQ(Payloads()[0].bytes, bytes) << round;
    EXPECT_EQ(Payloads()[0].dbm, 1);
  }
  EXPECT_EQ(ui.CountEvents("[DBM FAIL]"), 0);
  EXPECT_GT(damaged, 0);
}

TEST_F(BackToBack, DtmAndDbmTogetherKeepTheirPayloadsApart) {
  auto a = Bytes(300, 1), b = Bytes(300, 2);
  ASSERT_EQ(Queue(TRANSPORT_DBM_BINARY, a), 0);
  ASSERT_EQ(Queue(TRANSPORT_DTM_BINARY, b), 0);
  ASSERT_EQ(Queue(TRANSPORT_DBM_BINARY, {}), 0);
  ASSERT_EQ(Queue(TRANSPORT_DTM_BINARY, {}), 0);
  Run();
  ASSERT_EQ(Payloads().size(), 2u);
  for (const Payload &p : Payloads()) EXPECT_EQ(p.bytes, p.dbm ? a : b);
}

TEST_F(BackToBack, LostAcknowledgementGivesADuplicateThatIsDeliveredOnce) {
  loss = 0;
  ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, {'H', 'E', 'L', 'L', 'O'}), 0);
  DataMsg_Service();
  g_sent.clear();
  AleFrame_SendLinked();
  DrainBlocks();
  ReceiveDtm(g_sent);
  EXPECT_EQ(ui.Text(), "HELLO");
  g_sent.clear();
  AleFrame_SendLinkedResponse();  // the acknowledgement is lost
  DrainBlocks();
  Run();  // the sender retries
  EXPECT_EQ(waits, (std::vector<int>{1100}));
  EXPECT_EQ(DtmRx_LastResult(), DTM_RX_DUPLICATE);
  EXPECT_EQ(Responses(), (std::vector<int>{0, 0}));  // acknowledged twice
  EXPECT_EQ(ui.Text(), "HELLO");
  EXPECT_EQ(ui.CountEvents("[MSG SENT]"), 1);
  EXPECT_FALSE(Pending());
}

TEST_F(BackToBack, NoAnswerMeansThreeCopiesThenFailure) {
  Db_SetDtmRetries(3);
  loss = 1;  // nothing gets through
  ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, Text(10)), 0);
  Run();
  EXPECT_EQ(waits, (std::vector<int>{100, 1100, 2100}));
  EXPECT_EQ(ui.CountEvents("[DTM FAIL]"), 1);
  EXPECT_EQ(ui.data, "");
  EXPECT_FALSE(Pending());
}

TEST_F(BackToBack, DamagedCopiesAreAnsweredWithNaksAndMerged) {
  loss = 0.25;
  auto text = Text(90);
  ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, text), 0);
  Run();
  EXPECT_EQ(ui.Text(), std::string(text.begin(), text.end()));
  EXPECT_GT(Naks(), 0);
}

}  // namespace

namespace {

TEST_F(BackToBack, DbmTextOfEveryFormReachesTheDataText) {
  loss = 0;
  // 81: basic, the last word holds 3 bits; 165: two blocks; 300: 249 + 51.
  for (int n : {81, 165, 300, 7}) {
    ui.data.clear();
    std::string dropped;
    Display_TakeTexts(nullptr, &dropped);  // each round's text starts a fresh data text
    auto text = Text(n, n);
    ASSERT_EQ(Queue(TRANSPORT_DBM_TEXT, text), 0);
    Run();
    EXPECT_EQ(ui.Text(), std::string(text.begin(), text.end())) << n;
  }
}

TEST_F(BackToBack, DamagedDbmBlocksAreMergedFromTwoCopies) {
  loss = 0.3;
  auto bytes = Bytes(145, 9);
  ASSERT_EQ(Queue(TRANSPORT_DBM_BINARY, bytes), 0);
  ASSERT_EQ(Queue(TRANSPORT_DBM_BINARY, {}), 0);
  Run();
  ASSERT_EQ(Payloads().size(), 1u);
  EXPECT_EQ(Payloads()[0].bytes, bytes);
  EXPECT_GT(Naks(), 0);
}

}  // namespace
