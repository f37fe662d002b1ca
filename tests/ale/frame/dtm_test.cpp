// Data text messages: the words of each form worked out by hand, the ARQ
// words, and reception with acknowledgement, merging of damaged copies and
// suppression of repeated segments.
#include "ale/frame/dtm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "../msg/data_msg_fixture.h"
#include "ale/session/session.h"

namespace {

using namespace dmtest;

constexpr uint32_t kText = 0x1000, kAck = 0x2000, kKd1 = 0x400, kKd2 = 0x800;

uint32_t W(int pre, int a, int b, int c) {
  return (uint32_t(pre) << 21) | (uint32_t(a & 0x7F) << 14) | (uint32_t(b & 0x7F) << 7) | uint32_t(c & 0x7F);
}
uint32_t Word(uint32_t v) { return v & 0xFFFFFF; }
int Kind(uint32_t v) { return int((v >> 24) & 7); }

class Dtm : public ::testing::Test {
 protected:
  FreshMessages ale_;

  // Builds a segment from a fresh running CRC.
  static std::vector<uint32_t> Build(uint32_t header, const std::vector<uint8_t> &data) {
    AleTx_CrcInit();
    uint32_t out[400];
    int n = Dtm_BuildSegment(0xD90000 | header, data.data(), int(data.size()), out);
    EXPECT_GT(n, 0);
    return std::vector<uint32_t>(out, out + (n > 0 ? n : 0));
  }

  // Hands a copy to the receiver; bad[i] marks word i as damaged (flipped
  // bits, poor quality), skip[i] as lost.
  static void Receive(const std::vector<uint32_t> &words, const std::vector<int> &bad = {},
                      const std::vector<int> &lost = {}) {
    auto has = [](const std::vector<int> &v, int i) {
      for (int x : v)
        if (x == i) return true;
      return false;
    };
    for (size_t i = 0; i < words.size(); ++i) {
      if (has(lost, int(i))) continue;
      uint32_t w = Word(words[i]);
      int vote = 1, golay = 0;
      if (has(bad, int(i))) {
        w ^= 0x000421;
        vote = 20;
        golay = 4;
      }
      if (i == 0) DtmRx_TakeHeader(w, vote, golay, 0xFFFF);
      else if (i + 1 == words.size()) DtmRx_TakeCrcWord(w, vote, golay);
      else DtmRx_TakeWord(w, vote, golay);
    }
  }
  Port ui;
};

TEST_F(Dtm, FiveCharactersGiveTwoDataWordsAndTheCrc) {
  std::vector<uint8_t> t = {'H', 'E', 'L', 'L', 'O'};
  auto w = Build(kText | kAck, t);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(Word(w[0]), 0xD93302u);  // 14 valid bits in the last of two words
  EXPECT_EQ(Word(w[1]), W(PREAMBLE_DATA, 'H', 'E', 'L'));
  EXPECT_EQ(Word(w[2]), W(PREAMBLE_REP, 'L', 'O', 0x7F));
  uint16_t crc = WordCrc({Word(w[0]), Word(w[1]), Word(w[2])});
  EXPECT_EQ(Word(w[3]), 0xDE0000u | uint16_t(~crc));
  EXPECT_EQ(Kind(w[0]), TXKIND_MESSAGE);
  EXPECT_EQ(Kind(w[1]), TXKIND_PLAIN);
  EXPECT_EQ(Kind(w[2]), TXKIND_PLAIN);
  EXPECT_EQ(Kind(w[3]), TXKIND_MESSAGE);
  EXPECT_EQ(AleFrame_IsNoReplyExpected(), 0);  // an acknowledgement is asked for
}

TEST_F(Dtm, BasicAndExtendedTextHeaders) {
  struct Case {
    int chars;
    uint32_t dc;
    size_t words;
    int lastPreamble;
  } cases[] = {
      {1, (17u << 5) | 1, 3, PREAMBLE_DATA},
      {3, (31u << 5) | 1, 3, PREAMBLE_DATA},
      {4, (17u << 5) | 2, 4, PREAMBLE_REP},
      {93, 0x3FF, 33, PREAMBLE_DATA},  // 31 words, 21 valid bits
      {96, 32, 34, PREAMBLE_REP},      // extended, 32 words
      {1053, 351, 353, PREAMBLE_DATA},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> t = Text(c.chars);
    auto w = Build(kText, t);
    ASSERT_EQ(w.size(), c.words) << c.chars;
    EXPECT_EQ(Word(w[0]), 0xD91000u | c.dc) << c.chars;
    EXPECT_EQ(AleWord_Preamble(Word(w[w.size() - 2])), c.lastPreamble) << c.chars;
    // Every data word holds three characters, first in bits 20-14.
    for (int i = 0; i + 3 <= c.chars; i += 3) {
      uint32_t d = Word(w[size_t(1 + i / 3)]);
      ASSERT_EQ(d & 0x1FFFFF, (uint32_t(t[size_t(i)]) << 14) | (uint32_t(t[size_t(i + 1)]) << 7) | t[size_t(i + 2)]);
      ASSERT_EQ(AleWord_Preamble(d), (i / 3) % 2 == 0 ? PREAMBLE_DATA : PREAMBLE_REP);
    }
  }
  AleTx_CrcInit();
  uint32_t out[400];
  std::vector<uint8_t> odd = Text(95);  // not a multiple of three: no extended form
  EXPECT_EQ(Dtm_BuildSegment(0xD90000 | kText, odd.data(), 95, out), -1);
}

TEST_F(Dtm, EightBytesGiveDc0x164) {
  std::vector<uint8_t> b = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  auto w = Build(kKd1, b);
  ASSERT_EQ(w.size(), 6u);
  EXPECT_EQ(Word(w[0]), 0xD90564u);  // KD1 | (11 << 5) | 4
  // 64 bits MSB first, then 20 fill bits of 1, in four 21-bit words.
  std::string bits;
  for (uint8_t v : b)
    for (int i = 7; i >= 0; --i) bits += ((v >> i) & 1) ? '1' : '0';
  bits += std::string(84 - 64, '1');
  for (int k = 0; k < 4; ++k) {
    uint32_t expect = uint32_t(std::stoul(bits.substr(size_t(21 * k), 21), nullptr, 2));
    EXPECT_EQ(Word(w[size_t(1 + k)]) & 0x1FFFFF, expect) << k;
    EXPECT_EQ(AleWord_Preamble(Word(w[size_t(1 + k)])), k % 2 ? PREAMBLE_REP : PREAMBLE_DATA);
  }
  EXPECT_EQ(AleFrame_IsNoReplyExpected(), 1);
}

TEST_F(Dtm, BinaryHeaders) {
  struct Case {
    int bytes;
    uint32_t dc;
  } cases[] = {
      {1, (18u << 5) | 1},    // 8 valid bits
      {21, (31u << 5) | 8},   // 168 bits = 8 full words
      {81, (28u << 5) | 31},  // 648 bits: 31 words, 18 valid in the last
      {63, (31u << 5) | 24}, // up to 81 bytes the basic form
      {84, 32},               // extended: 672 bits, 32 words
      {903, 344},
  };
  for (const Case &c : cases) {
    auto w = Build(0, Bytes(c.bytes));
    EXPECT_EQ(Word(w[0]), 0xD90000u | c.dc) << c.bytes;
  }
}

TEST_F(Dtm, EmptyAndArqWords) {
  auto w = Build(kText | kKd2 | kAck, {});
  ASSERT_EQ(w.size(), 1u);  // 2G: no CRC word
  EXPECT_EQ(Word(w[0]), 0xD93800u);
  uint32_t out[4];
  AleTx_CrcInit();
  AleFrame_SetNoReplyExpected(0);
  ASSERT_EQ(Dtm_BuildArqResponse(int(kKd1 | kKd2), out), 1);
  EXPECT_EQ(Word(out[0]), 0xD90D60u);
  // The response closes the exchange in 2G as in AQC-ALE: nothing answers it.
  EXPECT_EQ(AleFrame_IsNoReplyExpected(), 1);
  ASSERT_EQ(Dtm_BuildArqResponse(int(kKd1 | kAck), out), 1);
  EXPECT_EQ(Word(out[0]), 0xD92560u);
}

TEST_F(Dtm, ReceivedTextIsDeliveredAndAcknowledged) {
  std::snprintf(Ale_Session().callerName, sizeof Ale_Session().callerName, "K1ABC");
  std::vector<uint8_t> t = {'H', 'E', 'L', 'L', 'O'};
  Receive(Build(kText | kAck | kKd2, t));
  EXPECT_EQ(DtmRx_LastResult(), DTM_RX_ACCEPTED);
  EXPECT_EQ(ui.Text(), "HELLO");
  // Under a line naming the kind and the sender, as the event lines are made.
  EXPECT_TRUE(std::regex_match(ui.data, std::regex(R"(\[\d\d:\d\d:\d\d\]\[(CHN|FRQ) \d+\]\[DTM\]\[K1ABC          \]\nHELLO)")))
      << ui.data;
  ASSERT_EQ(Responses().size(), 1u);
  EXPECT_EQ(Responses()[0], int(kKd2));
  EXPECT_EQ(AleFrame_QueuedCount(2), 1);  // the ARQ section waits for the response frame
}

TEST_F(Dtm, RepeatedSegmentIsAcknowledgedButDeliveredOnce) {
  auto w = Build(kText | kAck, Text(96));
  Receive(w);
  Receive(w);
  EXPECT_EQ(DtmRx_LastResult(), DTM_RX_DUPLICATE);
  EXPECT_EQ(ui.Text().size(), 96u);
  EXPECT_EQ(Responses(), (std::vector<int>{0, 0}));
  // The next segment (other KD1) is new again, and of the same text: its
  // characters follow under the one header line.
  Receive(Build(kText | kAck | kKd1, {'A', 'B'}));
  EXPECT_EQ(ui.Text().size(), 98u);
  EXPECT_EQ(ui.Headers("DTM"), 1);
  // A new text (other KD2) gets a line of its own, on a line of its own.
  Receive(Build(kText | kAck | kKd2, {'C'}));
  EXPECT_EQ(ui.Headers("DTM"), 2);
  const std::vector<uint8_t> first = Text(96);
  EXPECT_EQ(ui.Text(), std::string(first.begin(), first.end()) + "AB\nC");
  EXPECT_NE(ui.data.find("AB\n["), std::string::npos) << ui.data;
}

TEST_F(Dtm, TwoDamagedCopiesCombineIntoOne) {
  std::vector<uint8_t> t = Text(30);
  auto w = Build(kText | kAck, t);
  Receive(w, {2, 5});
  EXPECT_EQ(DtmRx_LastResult(), DTM_RX_FAILED);
  EXPECT_EQ(ui.data, "");
  ASSERT_EQ(Responses().size(), 1u);
  EXPECT_EQ(Responses()[0], int(kAck));  // negative acknowledgement
  Receive(w, {7, 9});
  EXPECT_EQ(DtmRx_LastResult(), DTM_RX_MERGED);
  EXPECT_EQ(ui.Text(), std::string(t.begin(), t.end()));
  EXPECT_EQ(Responses().back(), 0);
}

TEST_F(Dtm, SameDamagedWordInBothCopiesFails) {
  auto w = Build(kText, Text(30));
  Receive(w, {3});
  Receive(w, {3});
  EXPECT_EQ(DtmRx_LastResult(), DTM_RX_FAILED);
  EXPECT_TRUE(Responses().empty());  // no acknowledgement asked for
  EXPECT_EQ(ui.data, "");
}

TEST_F(Dtm, NewSegmentHeaderStartsANewBestCopy) {
  // Segment A damaged at word 2, then segment B (other KD1, same length)
  // damaged at word 5: B's words must not be mixed with A's.
  auto a = Build(kText, Text(30, 1));
  auto b = Build(kText | kKd1, Text(30, 2));
  Receive(a, {2});
  Receive(b, {5});
  EXPECT_EQ(DtmRx_LastResult(), DTM_RX_FAILED);
  EXPECT_EQ(ui.data, "");
  Receive(b, {2});
  EXPECT_EQ(DtmRx_LastResult(), DTM_RX_MERGED);
  auto tb = Text(30, 2);
  EXPECT_EQ(ui.Text(), std::string(tb.begin(), tb.end()));
}

TEST_F(Dtm, ShortAndLongCopiesAreNotDelivered) {
  auto w = Build(kText | kAck, Text(30));
  Receive(w, {}, {4});  // a data word lost
  EXPECT_EQ(DtmRx_LastResult(), DTM_RX_FAILED);
  std::vector<uint32_t> longer = w;
  longer.insert(longer.begin() + 3, longer[3]);
  Receive(longer);
  EXPECT_EQ(DtmRx_LastResult(), DTM_RX_FAILED);
  EXPECT_EQ(ui.data, "");
  Receive(w);
  EXPECT_EQ(DtmRx_LastResult(), DTM_RX_ACCEPTED);
  EXPECT_EQ(ui.Text().size(), 30u);
}

TEST_F(Dtm, TooManyWordsAreDroppedAndTheCheckFails) {
  auto w = Build(kText, Text(1053));
  std::vector<uint32_t> longer = w;
  longer.insert(longer.begin() + 10, 5, longer[10]);
  Receive(longer);
  EXPECT_EQ(DtmRx_LastResult(), DTM_RX_FAILED);
  EXPECT_EQ(ui.data, "");
}

TEST_F(Dtm, BinarySegmentsMakeOnePayload) {
  auto b1 = Bytes(63, 1), b2 = Bytes(19, 2);
  Receive(Build(kAck, b1));
  Receive(Build(kAck | kKd1, b2));
  EXPECT_TRUE(Payloads().empty());  // the payload is still open
  Receive(Build(kAck, {}));         // empty segment closes it (KD1 back to 0)
  ASSERT_EQ(Payloads().size(), 1u);
  std::vector<uint8_t> all = b1;
  all.insert(all.end(), b2.begin(), b2.end());
  EXPECT_EQ(Payloads()[0].bytes, all);
  EXPECT_EQ(Payloads()[0].dbm, 0);
  // The empty segment repeated (lost acknowledgement) changes nothing.
  Receive(Build(kAck, {}));
  EXPECT_EQ(DtmRx_LastResult(), DTM_RX_DUPLICATE);
  EXPECT_EQ(Responses().size(), 4u);
  // Next payload: KD1 1, KD2 1.
  Receive(Build(kAck | kKd1 | kKd2, Bytes(5)));
  Receive(Build(kAck | kKd2, {}));
  ASSERT_EQ(Payloads().size(), 2u);
  EXPECT_EQ(Payloads()[1].bytes, Bytes(5));
}

TEST_F(Dtm, ArqResponseReleasesTheSegmentInFlight) {
  PayloadRequest r{};
  std::vector<uint8_t> t = Text(5);
  r.arq = 1;
  r.transport = TRANSPORT_DTM_TEXT;
  r.length = 5;
  r.data = t.data();
  ASSERT_GE(DataMsg_Queue(&r), 0);
  DataMsg_Service();
  ASSERT_NE(DataMsg_InFlightDtm(), nullptr);
  DtmRx_TakeHeader(0xD90000 | kDtmDcArq | kKd1, 0, 0, 0xFFFF);  // other KD1: not ours
  EXPECT_NE(DataMsg_InFlightDtm(), nullptr);
  DtmRx_TakeHeader(0xD90000 | kDtmDcArq | kAck, 0, 0, 0xFFFF);  // negative
  EXPECT_NE(DataMsg_InFlightDtm(), nullptr);
  DtmRx_TakeHeader(0xD90000 | kDtmDcArq, 0, 0, 0xFFFF);
  EXPECT_EQ(DataMsg_InFlightDtm(), nullptr);
  EXPECT_EQ(ui.data, "");  // nothing stored or delivered
  EXPECT_EQ(ui.CountEvents("[MSG SENT]"), 1);
}

TEST_F(Dtm, ResetDropsAPartialPayload) {
  Receive(Build(0, Bytes(30)));
  DtmRx_ResetMessage();
  EXPECT_TRUE(Payloads().empty());
  EXPECT_EQ(DtmRx_ByteCount(), 0);
}

}  // namespace

#include "ale/frame/orderwire_cmd.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"

namespace {

AleWordRecord Rec(uint32_t w) {
  AleWordRecord r{};
  r.word = w & 0xFFFFFF;
  r.voteErrors = 1;
  return r;
}

// The words as the CMD-word decoder hands them on: header, data words and
// CRC word, only for a frame addressed to this station.
void DecodeAll(const std::vector<uint32_t> &words) {
  for (uint32_t w : words) {
    AleRx_SetCurrentWord(Rec(w));
    CmdWord_Decode(Rec(w));
  }
}

TEST_F(Dtm, ThroughTheCmdWordDecoderForThisStationOnly) {
  std::vector<uint8_t> t = {'C', 'Q', ' ', 'D', 'X'};
  auto w = Build(kText | kAck, t);
  AleRx_CrcInit();
  DecodeAll(w);  // not addressed to us: ignored
  EXPECT_EQ(ui.data, "");
  EXPECT_TRUE(Responses().empty());
  AleRx_SetForMe();
  AleRx_CrcInit();
  DecodeAll(w);
  EXPECT_EQ(ui.Text(), "CQ DX");
  EXPECT_EQ(Responses(), (std::vector<int>{0}));
}

// A segment whose header word was read bad is not taken, however right its CRC: near
// the noise floor a word read off its boundary can come out a CMD word "d...".
TEST_F(Dtm, AHeaderReadBadTakesNothing) {
  std::vector<uint8_t> t = {'C', 'Q', ' ', 'D', 'X'};
  auto w = Build(kText | kAck, t);
  AleRx_SetForMe();
  AleRx_CrcInit();
  for (size_t i = 0; i < w.size(); ++i) {
    AleWordRecord r = Rec(w[i]);
    r.bad = i == 0 ? 1 : 0;
    AleRx_SetCurrentWord(r);
    CmdWord_Decode(r);
  }
  EXPECT_EQ(ui.data, "");
  EXPECT_TRUE(Responses().empty());
  AleRx_CrcInit();
  DecodeAll(w);  // the same copy, its header read good
  EXPECT_EQ(ui.Text(), "CQ DX");
}

}  // namespace

namespace {

TEST_F(Dtm, AqcFormsCloseWithTheCrcWord) {
  Ale_SetAlternateMode(1);
  auto empty = Build(kText | kAck, {});
  ASSERT_EQ(empty.size(), 2u);
  EXPECT_EQ(Word(empty[0]), 0xD93000u);
  EXPECT_EQ(Word(empty[1]), 0xDE0000u | uint16_t(~WordCrc({0xD93000u})));
  uint32_t out[4];
  AleTx_CrcInit();
  AleFrame_SetNoReplyExpected(0);
  ASSERT_EQ(Dtm_BuildArqResponse(int(kKd2), out), 2);
  EXPECT_EQ(Word(out[0]), 0xD90960u);
  EXPECT_EQ(Word(out[1]), 0xDE0000u | uint16_t(~WordCrc({0xD90960u})));
  EXPECT_EQ(AleFrame_IsNoReplyExpected(), 1);
  // Received in AQC-ALE mode the copy's CRC starts afresh.
  Receive(Build(kText | kAck, {'A', 'Q', 'C'}));
  EXPECT_EQ(ui.Text(), "AQC");
  Ale_SetAlternateMode(0);
}

}  // namespace
