#include "../fresh_engine.h"
#include "ale/link/aqc_handshake.h"
#include "ale/frame/ale_frame.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ale/frame/aqc_call_req.h"
#include "ale/frame/aqc_rx.h"
#include "ale/word/aqc_text.h"
#include "ale/word/aqc_word.h"
#include "ale/frame/word_builder.h"
#include "ale/word/ale_word.h"
#include "core/crc16.h"
#include "core/db/db.h"
#include "core/events.h"

namespace {

struct World {
    std::vector<int> events;
    int notInCall = 1;
    std::string from = "ME1";
    std::string extraOwn;
    std::vector<ChannelRecord> stored;
    std::vector<int> tuned;
} w;

AqcRxHooks Hooks() {
    AqcRxHooks h;
    h.postEvent = [](int e) { w.events.push_back(e); };
    h.isNotInCall = [] { return w.notInCall; };
    h.isOwnAddress = [](const char *a) {
        return std::strcmp(a, "ME1") == 0 || std::strcmp(a, "K1ABC") == 0 || (!w.extraOwn.empty() && w.extraOwn == a)
                   ? 1
                   : 0;
    };
    h.ownByLastChar = [](char c, char out[7]) {
        if (c != '1') return 0;
        std::strcpy(out, "ME1");
        return 1;
    };
    h.isNet = [](const char *a) { return std::strcmp(a, "NET") == 0 ? 1 : 0; };
    h.fromAddress = [] { return w.from.c_str(); };
    h.storeChannel = [](const ChannelRecord *r) { w.stored.push_back(*r); };
    h.tuneChannel = [](int ch) { w.tuned.push_back(ch); };
    return h;
}

class AqcRxTest : public ::testing::Test {
protected:
    aletest::FreshEngine ale_{aletest::kEmptyDatabase};  // fresh engine and station modules per test
    void SetUp() override {
        w = World{};
        hooks_ = Hooks();
        AqcRx_SetHooksForTest(&hooks_);
    }
    void Pair(int preamble, const char *addr, int de1, int de2) {
        AqcRx_OnWordValue(Aqc_PairFirst(preamble, addr, de1), 0);
        AqcRx_OnWordValue(Aqc_PairSecond(addr, de2), 0);
    }
    AqcRxHooks hooks_;
};

using Events = std::vector<int>;

TEST_F(AqcRxTest, CallProbeWhileScanning) {
    Pair(PREAMBLE_TO, "ME1", 3, 0);
    EXPECT_TRUE(w.events.empty());
    Pair(PREAMBLE_TIS, "CAL", 15, 9);
    EXPECT_EQ(w.events, (Events{EV_AQC_CALL_PROBE, EV_AQC_FRAME_END}));
    const AqcEventRecord *r = AqcRx_GetEventRecord(EV_AQC_CALL_PROBE);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->called, "ME1");
    EXPECT_STREQ(r->caller, "CAL");
    EXPECT_EQ(r->thisWas, 0);
    EXPECT_EQ(r->isNet, 0);
    EXPECT_EQ(r->closeDe1, 15);
    EXPECT_EQ(r->toDe2, 0);
    EXPECT_EQ(r->closeDe2, 9);

    w.events.clear();
    Pair(PREAMBLE_TO, "K1ABC", 0, 0);
    Pair(PREAMBLE_TWAS, "CAL", 15, 4);
    EXPECT_EQ(w.events, (Events{EV_AQC_CALL_PROBE, EV_AQC_FRAME_END}));
    EXPECT_EQ(r->thisWas, 1);
    EXPECT_STREQ(r->called, "K1ABC");
}

TEST_F(AqcRxTest, AddressClasses) {
    struct { const char *to; int event; const char *called; int isNet; } rows[] = {
        {"@?@", EV_AQC_ALLCALL_PROBE, "", 0},
        {"@@?", EV_AQC_ANYCALL_PROBE, "", 0},
        {"NET", EV_AQC_CALL_PROBE, "NET", 1},
        {"@1@", EV_AQC_ALLCALL_PROBE, "ME1", 0},
        {"@@1", EV_AQC_ANYCALL_PROBE, "ME1", 0},
    };
    for (const auto &row : rows) {
        w.events.clear();
        Pair(PREAMBLE_TO, row.to, 0, 0);
        Pair(PREAMBLE_TIS, "CAL", 15, 3);
        ASSERT_EQ(w.events.size(), 2u) << row.to;
        EXPECT_EQ(w.events[0], row.event) << row.to;
        const AqcEventRecord *r = AqcRx_GetEventRecord(row.event);
        EXPECT_STREQ(r->called, row.called) << row.to;
        if (row.event == EV_AQC_CALL_PROBE) {
            EXPECT_EQ(r->isNet, row.isNet) << row.to;
        }
    }
}

TEST_F(AqcRxTest, FrameForAnotherStationPostsOnlyFrameEnds) {
    Pair(PREAMBLE_TO, "XYZ", 0, 0);
    Pair(PREAMBLE_TIS, "CAL", 15, 3);
    EXPECT_EQ(w.events, (Events{EV_AQC_FRAME_END, EV_AQC_FRAME_END}));
}

TEST_F(AqcRxTest, SoundingConcludedAfterTwoPairs) {
    for (int de = 4; de >= 1; --de) Pair(PREAMBLE_TIS, "SND", de, 11);
    // Pairs 4 and 3 conclude one frame, pairs 2 and 1 the next.
    EXPECT_EQ(w.events, (Events{EV_AQC_TIS_SOUND_PROBE, EV_AQC_FRAME_END, EV_AQC_TIS_SOUND_PROBE, EV_AQC_FRAME_END}));
    const AqcEventRecord *r = AqcRx_GetEventRecord(EV_AQC_TIS_SOUND_PROBE);
    EXPECT_STREQ(r->caller, "SND");
    EXPECT_EQ(r->closeDe2, 11);
    w.events.clear();
    Pair(PREAMBLE_TWAS, "SND", 1, 6);  // only the last pair heard
    EXPECT_EQ(w.events, (Events{EV_AQC_TWS_SOUND_PROBE, EV_AQC_FRAME_END}));
}

TEST_F(AqcRxTest, HandshakeInCall) {
    w.notInCall = 0;
    w.from = "ME1";
    Pair(PREAMBLE_TO, "ME1", 0, 0);
    Pair(PREAMBLE_TIS, "CAL", 15, 7);
    EXPECT_EQ(w.events, (Events{EV_AQC_CALL_HANDSHAKE, EV_AQC_FRAME_END}));
    const AqcEventRecord *r = AqcRx_GetEventRecord(EV_AQC_CALL_HANDSHAKE);
    EXPECT_STREQ(r->called, "ME1");
    EXPECT_STREQ(r->caller, "CAL");
    EXPECT_EQ(r->handshakeDe1, 15);
    EXPECT_EQ(r->handshakeDe2, 7);
}

TEST_F(AqcRxTest, InlinkTerminateConcludedAtFrom) {
    w.notInCall = 0;
    Pair(PREAMBLE_THRU, "CAL", 0, AQC_TC_DIRECTED_TERMINATE | 8);
    EXPECT_EQ(w.events, (Events{EV_AQC_INLINK, EV_AQC_FRAME_END}));
    const AqcEventRecord *r = AqcRx_GetEventRecord(EV_AQC_INLINK);
    EXPECT_STREQ(r->caller, "CAL");
    EXPECT_EQ(r->transactionCode, AQC_TC_DIRECTED_TERMINATE);
    EXPECT_EQ(r->inlink, 1);
    EXPECT_EQ(r->messageExpected, 0);
    EXPECT_EQ(r->addressNumber, 7);  // no TO pair for this station
}

std::uint32_t CrcWord(const std::vector<std::uint32_t> &words) {
    std::uint32_t crc;
    Crc16_Init(&crc);
    for (auto x : words) Crc16_Word24(x, &crc);
    return 0xDE0000u | (~crc & 0xFFFFu);
}

TEST_F(AqcRxTest, OperatorTextExpectsOneRowAndEndsAtCrc) {
    w.notInCall = 0;
    Pair(PREAMBLE_TO, "ME1", 0, 0);
    Pair(PREAMBLE_THRU, "CAL", 8, AQC_TC_OPERATOR_ACK_NAK | 8);
    EXPECT_TRUE(w.events.empty());
    const std::vector<std::uint32_t> row = {0xC00000u | 0x41u << 7 | 0x43u, 0x12D020u};
    for (auto x : row) AqcRx_OnWordValue(x, 0);
    EXPECT_TRUE(w.events.empty());
    AqcRx_OnWordValue(CrcWord(row), 0);
    EXPECT_EQ(w.events, (Events{EV_AQC_INLINK, EV_AQC_FRAME_END}));
    const AqcEventRecord *r = AqcRx_GetEventRecord(EV_AQC_INLINK);
    EXPECT_EQ(r->messageStatus, 1);
    EXPECT_EQ(r->messageExpected, 1);
    EXPECT_EQ(r->ackThis, 1);
    EXPECT_EQ(r->addressNumber, 0);
    EXPECT_EQ(AqcRx_GetRowCount(), 1);
    EXPECT_EQ(AqcRx_GetRowLength(0), 2);
    EXPECT_EQ(AqcRx_GetRowWord(0, 1), 0x12D020u);
}

std::vector<std::uint32_t> ChannelZeroRow() {
    // Channel 0, sideband bits 0 (USB), 70000 x 100 Hz both ways.
    return {0xC10000u, 70000u, 0xE00000u | 70000u};
}

TEST_F(AqcRxTest, ChannelDefinitionStoredOnlyWithGoodCrc) {
    w.notInCall = 0;
    auto row = ChannelZeroRow();
    Pair(PREAMBLE_THRU, "CAL", 1, AQC_TC_CONTROL_MESSAGE | 8);
    for (auto x : row) AqcRx_OnWordValue(x, 0);
    AqcRx_OnWordValue(CrcWord(row), 0);
    ASSERT_EQ(w.stored.size(), 1u);
    EXPECT_EQ(w.stored[0].number, 0);
    EXPECT_EQ(w.stored[0].rxMode, 1);
    EXPECT_EQ(w.stored[0].txMode, 1);
    EXPECT_EQ(w.stored[0].rxFrequency, 7000000);
    EXPECT_EQ(w.stored[0].txFrequency, 7000000);
    EXPECT_EQ(w.stored[0].inUse, 0);
    EXPECT_EQ(w.tuned, (std::vector<int>{0}));

    w = World{};
    w.notInCall = 0;
    Pair(PREAMBLE_THRU, "CAL", 1, AQC_TC_CONTROL_MESSAGE | 8);
    for (auto x : row) AqcRx_OnWordValue(x, 0);
    AqcRx_OnWordValue(CrcWord(row) ^ 1, 0);
    EXPECT_EQ(AqcRx_GetEventRecord(EV_AQC_INLINK)->messageStatus, 2);
    EXPECT_TRUE(w.stored.empty());
    EXPECT_TRUE(w.tuned.empty());
}

TEST_F(AqcRxTest, SlotWidthRow) {
    w.notInCall = 0;
    const std::vector<std::uint32_t> row = {0xC20000u | 3u << 11 | 40u};
    Pair(PREAMBLE_THRU, "CAL", 1, AQC_TC_CONTROL_MESSAGE);
    AqcRx_OnWordValue(row[0], 0);
    AqcRx_OnWordValue(CrcWord(row), 0);
    EXPECT_EQ(Ale_GetSlotWidth(3), 40);
}

TEST_F(AqcRxTest, BadWordsEndTheFrameWithoutAnOldCaller) {
    Pair(PREAMBLE_TO, "ME1", 0, 0);
    Pair(PREAMBLE_TIS, "OLD", 15, 3);  // an earlier, complete frame
    w.events.clear();
    Pair(PREAMBLE_TO, "ME1", 0, 0);
    for (int i = 0; i < 3; ++i) AqcRx_OnWordValue(0, 1);
    EXPECT_TRUE(w.events.empty());
    AqcRx_OnWordValue(0, 1);  // the fourth in a row
    EXPECT_EQ(w.events, (Events{EV_AQC_FRAME_END, EV_AQC_FRAME_END}));
    EXPECT_STREQ(AqcRx_GetEventRecord(EV_AQC_CALL_PROBE)->caller, "OLD");  // record untouched
}

TEST_F(AqcRxTest, RowsAreBounded) {
    w.notInCall = 0;
    Pair(PREAMBLE_THRU, "CAL", 7, AQC_TC_CONTROL_MESSAGE);
    for (int r = 0; r < 14; ++r) {
        AqcRx_OnWordValue(0xC30000u | static_cast<std::uint32_t>(r), 0);
        for (int i = 0; i < 120; ++i) AqcRx_OnWordValue(static_cast<std::uint32_t>(i), 0);
    }
    EXPECT_EQ(AqcRx_GetRowCount(), AQC_ROWS);
    for (int r = 0; r < AQC_ROWS; ++r) EXPECT_EQ(AqcRx_GetRowLength(r), AQC_WORDS_PER_ROW);
    EXPECT_EQ(AqcRx_GetRowWord(9, 0), 0xC30009u);
    EXPECT_EQ(AqcRx_GetRowWord(10, 0), 0u);
}

TEST_F(AqcRxTest, SlotWidthTable) {
    EXPECT_EQ(Ale_GetSlotStart(3), 39);
    EXPECT_EQ(Ale_GetSlotStart(32), 0);
    EXPECT_EQ(Ale_GetSlotStart(0), 0);
    EXPECT_EQ(Ale_GetSlotWidth(0), 17);
    EXPECT_EQ(Ale_GetSlotWidth(32), 0);
    Ale_SetSlotWidth(31, 512);
    Ale_SetSlotWidth(32, 5);
    Ale_SetSlotWidth(-1, 5);
    EXPECT_EQ(Ale_GetSlotWidth(31), 11);
    Ale_SetSlotWidth(1, 511);
    EXPECT_EQ(Ale_GetSlotStart(2), 17 + 511);
    Ale_ResetSlotWidths();
    EXPECT_EQ(Ale_GetSlotWidth(1), 11);
}

TEST_F(AqcRxTest, HandshakeResults) {
    AqcEventRecord r;
    std::strcpy(r.caller, "CAL");
    r.inlink = 1;
    r.ackThis = 1;
    r.transactionCode = AQC_TC_CONTROL_MESSAGE;
    r.messageStatus = 1;
    r.addressNumber = 0;
    CallReq_SetAckRequestFlag(1);
    CallReq_SetCommandCount(2);
    EXPECT_EQ(Ale_ProcessHandshakeResult(r), 1);
    EXPECT_EQ(CallReq_GetTransactionCode(), AQC_TC_ACK_LAST);
    EXPECT_EQ(CallReq_GetAckRequestFlag(), 0);
    EXPECT_EQ(CallReq_GetCommandCount(), 0);
    EXPECT_EQ(CallReq_GetInlinkFlag(), 1);

    r.messageStatus = 2;
    r.isNet = 1;
    EXPECT_EQ(Ale_ProcessHandshakeResult(r), 2);
    EXPECT_EQ(CallReq_GetTransactionCode(), AQC_TC_NAK_LAST);

    r.isNet = 0;
    r.addressNumber = 3;
    EXPECT_EQ(Ale_ProcessHandshakeResult(r), 2);

    r.transactionCode = AQC_TC_OPERATOR_ACK_NAK;
    EXPECT_EQ(Ale_ProcessHandshakeResult(r), 0);

    r.ackThis = 0;
    r.transactionCode = AQC_TC_ACK_LAST;
    EXPECT_EQ(Ale_ProcessHandshakeResult(r), 0);  // nothing queued to send
}

TEST_F(AqcRxTest, RequestsAndReceptionBackToBack) {
    CallReq_SetTimerHookForTest([](int, int) {});
    std::uint32_t words[128];
    // CAL calls ME1 over a scan group of 10 channels; ME1 is scanning.
    int n = AqcTx_BuildScanningCall("ME1", "CAL", 10, 5, words, 128);
    for (int i = 0; i < n; ++i) AqcRx_OnWordValue(words[i], 0);
    EXPECT_EQ(w.events, (Events{EV_AQC_CALL_PROBE, EV_AQC_FRAME_END}));
    const AqcEventRecord *probe = AqcRx_GetEventRecord(EV_AQC_CALL_PROBE);
    EXPECT_STREQ(probe->called, "ME1");
    EXPECT_STREQ(probe->caller, "CAL");
    EXPECT_EQ(probe->closeDe1, 15);
    EXPECT_EQ(probe->closeDe2, 5);

    // ME1's response, heard by CAL while it waits in its call.
    w.events.clear();
    w.notInCall = 0;
    w.extraOwn = "CAL";
    w.from = "CAL";
    n = AqcTx_BuildCall("CAL", "ME1", words, 128);
    for (int i = 0; i < n; ++i) AqcRx_OnWordValue(words[i], 0);
    EXPECT_EQ(w.events, (Events{EV_AQC_CALL_HANDSHAKE, EV_AQC_FRAME_END}));
    const AqcEventRecord *hs = AqcRx_GetEventRecord(EV_AQC_CALL_HANDSHAKE);
    EXPECT_STREQ(hs->called, "CAL");
    EXPECT_STREQ(hs->caller, "ME1");

    // On the link CAL asks ME1 for an operator acknowledgement: the linked
    // addresses with the announcements, one orderwire row and its CRC word.
    ASSERT_EQ(CallReq_SendRequest("ME1"), 1);
    CallReq_SetCommandCount(1);
    const char *to[1] = {"ME1"};
    n = AqcTx_BuildLinkedAddresses(to, 1, "CAL", Aqc_GetThruFirstDe(), Aqc_GetThruSecondDe(), words, 128);
    AleTx_CrcInit();
    const std::uint8_t req[3] = {'R', 'E', 'Q'};
    n += AqcText_Encode(req, 3, words + n, 128 - n);
    n += AleTx_BuildCrcWord(words + n);
    w.events.clear();
    w.extraOwn.clear();
    w.from = "ME1";
    for (int i = 0; i < n; ++i) AqcRx_OnWordValue(words[i], 0);
    EXPECT_EQ(w.events, (Events{EV_AQC_INLINK, EV_AQC_FRAME_END}));
    const AqcEventRecord *in = AqcRx_GetEventRecord(EV_AQC_INLINK);
    EXPECT_STREQ(in->caller, "CAL");
    EXPECT_EQ(in->transactionCode, AQC_TC_OPERATOR_ACK_NAK);
    EXPECT_EQ(in->ackThis, 1);
    EXPECT_EQ(in->inlink, 1);
    EXPECT_EQ(in->messageExpected, 1);
    EXPECT_EQ(in->messageStatus, 1);
    EXPECT_EQ(in->addressNumber, 0);
    ASSERT_EQ(AqcRx_GetRowCount(), 1);
    char text[64];
    std::uint8_t codes[6];
    const std::uint32_t w0 = AqcRx_GetRowWord(0, 0), w1 = AqcRx_GetRowWord(0, 1);
    codes[0] = (w0 >> 7) & 0x7F;
    codes[1] = w0 & 0x7F;
    codes[2] = (w1 >> 14) & 0x7F;
    AqcText_DecodeString(codes, 3, text, sizeof text);
    EXPECT_STREQ(text, "REQ");
}

}  // namespace

namespace {
// Words written out by hand from the base-40 coding: i1 x 1600 + i2 x 40 + i3 in
// bits 19-4 (bit 20 a copy of bit 19), the preamble in bits 23-21, the DE in 3-0.
// "ME1": M 25, E 17, 1 2: 40682 = 0x9EEA; << 4 = 0x9EEA0, bit 19 set, so bit 20 too.
constexpr std::uint32_t kToMe1 = (2u << 21) | 0x19EEA0;  // 0x59EEA0, DE 0
// "XYZ": X 36, Y 37, Z 38: 59118 = 0xE6EE; << 4 = 0xE6EE0, bit 19 set.
constexpr std::uint32_t kToXyz = (2u << 21) | 0x1E6EE0;  // 0x5E6EE0
// "CAL": C 15, A 13, L 24: 24544 = 0x5FE0; << 4 = 0x5FE00, bit 19 clear.
constexpr std::uint32_t kTisCal15 = (5u << 21) | 0x5FE00 | 15;  // 0xA5FE0F
// "@@@" (the padding of a three-character address): 12 x 1681 = 19692 = 0x4CEC.
constexpr std::uint32_t kFromPad0 = (4u << 21) | 0x4CEC0;      // 0x84CEC0
constexpr std::uint32_t kFromPad9 = (4u << 21) | 0x4CEC0 | 9;  // LQA score 9
}  // namespace

// The acknowledgement of an individual AQC-ALE call is the caller's THIS IS pair
// alone. The station that answered (FROM = the address it was called on) takes it
// as the handshake: the address called stays from the call's TO pair, heard in the
// frame before.
TEST_F(AqcRxTest, AcknowledgementWithoutToPairCompletesTheHandshake) {
  w.notInCall = 1;  // scanning: the call
  for (std::uint32_t x : {kToMe1, kFromPad0, kTisCal15, kFromPad9}) AqcRx_OnWordValue(x, 0);
  ASSERT_EQ(w.events, (Events{EV_AQC_CALL_PROBE, EV_AQC_FRAME_END}));
  EXPECT_STREQ(AqcRx_GetEventRecord(EV_AQC_CALL_PROBE)->called, "ME1");
  w.events.clear();
  w.notInCall = 0;  // answered: waiting for the acknowledgement
  w.from = "ME1";
  for (std::uint32_t x : {kTisCal15, kFromPad9}) AqcRx_OnWordValue(x, 0);
  ASSERT_EQ(w.events, (Events{EV_AQC_CALL_HANDSHAKE, EV_AQC_FRAME_END}));
  const AqcEventRecord *r = AqcRx_GetEventRecord(EV_AQC_CALL_HANDSHAKE);
  EXPECT_STREQ(r->called, "ME1");
  EXPECT_STREQ(r->caller, "CAL");
  EXPECT_EQ(r->thisWas, 0);
  EXPECT_EQ(r->handshakeDe1, 15);
  EXPECT_EQ(r->handshakeDe2, 9);
}

// A TO pair for another station heard since empties the address called: a THIS IS
// pair alone is then no handshake for this station.
TEST_F(AqcRxTest, ThisIsPairAfterACallToAnotherStationIsNoHandshake) {
  for (std::uint32_t x : {kToMe1, kFromPad0, kTisCal15, kFromPad9}) AqcRx_OnWordValue(x, 0);
  for (std::uint32_t x : {kToXyz, kFromPad0, kTisCal15, kFromPad9}) AqcRx_OnWordValue(x, 0);
  w.events.clear();
  w.notInCall = 0;
  w.from = "ME1";
  for (std::uint32_t x : {kTisCal15, kFromPad9}) AqcRx_OnWordValue(x, 0);
  EXPECT_TRUE(w.events.empty());
  for (int i = 0; i < 4; ++i) AqcRx_OnWordValue(0, 1);  // the frame ends in bad words
  EXPECT_EQ(w.events, (Events{EV_AQC_FRAME_END, EV_AQC_FRAME_END}));
}

// A THIS IS pair with the countdown 15 alone (the closing pair of a scanning call
// whose TO pair was missed) and then the end of the frame: no sounding.
TEST_F(AqcRxTest, LoneClosingPairCutShortIsNoSounding) {
  for (std::uint32_t x : {kTisCal15, kFromPad9}) AqcRx_OnWordValue(x, 0);
  EXPECT_TRUE(w.events.empty());
  for (int i = 0; i < 4; ++i) AqcRx_OnWordValue(0, 1);
  EXPECT_EQ(w.events, (Events{EV_AQC_FRAME_END, EV_AQC_FRAME_END}));
  // A sounding of two pairs (counts 2 and 1, by hand as above) is one.
  w.events.clear();
  const std::uint32_t tisCal2 = (5u << 21) | 0x5FE00 | 2, tisCal1 = (5u << 21) | 0x5FE00 | 1;
  for (std::uint32_t x : {tisCal2, kFromPad9, tisCal1, kFromPad9}) AqcRx_OnWordValue(x, 0);
  EXPECT_EQ(w.events, (Events{EV_AQC_TIS_SOUND_PROBE, EV_AQC_FRAME_END}));
  EXPECT_EQ(AqcRx_GetEventRecord(EV_AQC_TIS_SOUND_PROBE)->closeDe2, 9);
}

// An acknowledgement to a list names each station in a TO pair, then the caller's
// THIS IS pair. ME1 answered (FROM ME1) and is named first: the TO pair for XYZ
// after it leaves ME1's call as it was, and the THIS IS pair completes ME1's
// handshake.
TEST_F(AqcRxTest, AcknowledgementToAListCompletesTheHandshakeOfEachStationNamed) {
  w.notInCall = 0;
  w.from = "ME1";
  const std::uint32_t toMe1Two = kToMe1 | 2, toXyzTwo = kToXyz | 2;  // count 2 in the first DE
  for (std::uint32_t x : {toMe1Two, kFromPad0, toXyzTwo, kFromPad0, kTisCal15, kFromPad9}) AqcRx_OnWordValue(x, 0);
  ASSERT_EQ(w.events, (Events{EV_AQC_CALL_HANDSHAKE, EV_AQC_FRAME_END}));
  const AqcEventRecord *r = AqcRx_GetEventRecord(EV_AQC_CALL_HANDSHAKE);
  EXPECT_STREQ(r->called, "ME1");
  EXPECT_STREQ(r->caller, "CAL");
  EXPECT_EQ(r->toDe2, 0);
  // Named after the other station, the same.
  w.events.clear();
  for (std::uint32_t x : {toXyzTwo, kFromPad0, toMe1Two, kFromPad0, kTisCal15, kFromPad9}) AqcRx_OnWordValue(x, 0);
  EXPECT_EQ(w.events, (Events{EV_AQC_CALL_HANDSHAKE, EV_AQC_FRAME_END}));
}

// The answers to this station's net call are the members' THIS IS pairs alone,
// one per slot: each is a handshake while the station collects them, and only then.
TEST_F(AqcRxTest, ThisIsPairAloneAnswersOurNetCallWhileTheAnswersAreCollected) {
  static int collecting = 1;
  hooks_.isCollectingResponses = [] { return collecting; };
  AqcRx_SetHooksForTest(&hooks_);
  w.notInCall = 0;
  w.from = "ME1";
  for (std::uint32_t x : {kTisCal15, kFromPad9}) AqcRx_OnWordValue(x, 0);
  ASSERT_EQ(w.events, (Events{EV_AQC_CALL_HANDSHAKE, EV_AQC_FRAME_END}));
  EXPECT_STREQ(AqcRx_GetEventRecord(EV_AQC_CALL_HANDSHAKE)->caller, "CAL");
  w.events.clear();
  collecting = 0;
  for (std::uint32_t x : {kToXyz, kFromPad0, kTisCal15, kFromPad9}) AqcRx_OnWordValue(x, 0);  // calledAddr emptied
  for (int i = 0; i < 4; ++i) AqcRx_OnWordValue(0, 1);
  w.events.clear();
  for (std::uint32_t x : {kTisCal15, kFromPad9}) AqcRx_OnWordValue(x, 0);
  EXPECT_TRUE(w.events.empty());
  for (int i = 0; i < 4; ++i) AqcRx_OnWordValue(0, 1);
  EXPECT_EQ(w.events, (Events{EV_AQC_FRAME_END, EV_AQC_FRAME_END}));
}

// On a link, a call between two other stations (XYZ called by CAL), the answer
// and the acknowledgement: each closing THIS IS pair after a TO pair for another
// station ends that frame, so no two of them (CAL's, then XYZ's, then CAL's
// alone) are ever taken together for a sounding of one of them.
TEST_F(AqcRxTest, CallBetweenOthersHeardOnALinkIsNoSounding) {
  w.notInCall = 0;
  w.from = "ME1";
  for (std::uint32_t x : {kToXyz | 1, kFromPad0, kTisCal15, kFromPad9}) AqcRx_OnWordValue(x, 0);
  EXPECT_EQ(w.events, (Events{EV_AQC_FRAME_END, EV_AQC_FRAME_END}));
  Pair(PREAMBLE_TO, "CAL", 0, 0);
  Pair(PREAMBLE_TIS, "XYZ", 0, 0);
  EXPECT_EQ(w.events, (Events{EV_AQC_FRAME_END, EV_AQC_FRAME_END, EV_AQC_FRAME_END, EV_AQC_FRAME_END}));
  w.events.clear();
  for (std::uint32_t x : {kTisCal15, kFromPad9}) AqcRx_OnWordValue(x, 0);
  for (int i = 0; i < 4; ++i) AqcRx_OnWordValue(0, 1);
  EXPECT_EQ(w.events, (Events{EV_AQC_FRAME_END, EV_AQC_FRAME_END}));
}

// A station not in a net hears the members' answers to a net call, each a THIS IS pair
// alone, one slot after the other: the frame of the first is still open (fewer than four
// bad words between them) when the second comes. Neither is a sounding; nor are they in
// a call. Words by hand: BBB is 14 * 1600 + 14 * 40 + 14 = 0x59BE, CCC 15 * 1600 +
// 15 * 40 + 15 = 0x6027, each shifted to bits 4..19.
TEST_F(AqcRxTest, AnswersOfTwoStationsInTurnAreNoSounding) {
  const std::uint32_t tisBbb = (5u << 21) | 0x59BE0, tisCcc = (5u << 21) | 0x60270;
  for (int notInCall : {1, 0}) {
    w.events.clear();
    w.notInCall = notInCall;
    w.from = "XYZ";
    for (std::uint32_t x : {tisBbb, kFromPad0, 0u, tisCcc, kFromPad0}) AqcRx_OnWordValue(x, x == 0 ? 1 : 0);
    for (int i = 0; i < 4; ++i) AqcRx_OnWordValue(0, 1);
    EXPECT_EQ(w.events, (Events{EV_AQC_FRAME_END, EV_AQC_FRAME_END})) << "not in call " << notInCall;
  }
  // The same station's pair twice is its sounding, in a call or not (in a call it is
  // reported at the frame's end).
  for (int notInCall : {1, 0}) {
    w.events.clear();
    w.notInCall = notInCall;
    for (std::uint32_t x : {tisBbb | 2, kFromPad0, 0u, tisBbb | 2, kFromPad0}) AqcRx_OnWordValue(x, x == 0 ? 1 : 0);
    for (int i = 0; i < 4; ++i) AqcRx_OnWordValue(0, 1);
    ASSERT_GE(w.events.size(), 2u) << "not in call " << notInCall;
    EXPECT_EQ(w.events[0], EV_AQC_TIS_SOUND_PROBE) << "not in call " << notInCall;
    EXPECT_EQ(w.events[1], EV_AQC_FRAME_END) << "not in call " << notInCall;
    EXPECT_EQ(std::count(w.events.begin(), w.events.end(), EV_AQC_TIS_SOUND_PROBE), 1);
    EXPECT_STREQ(AqcRx_GetEventRecord(EV_AQC_TIS_SOUND_PROBE)->caller, "BBB");
  }
}
