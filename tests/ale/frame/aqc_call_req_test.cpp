/*
 * Checks the request state kept for AQC calls: the transaction code, command count,
 * acknowledgement request and inlink flags, and the data elements and command words built from
 * them. Requests start timers instead of sending at once, so the tests catch each start through a
 * hook and judge a request by its event, its delay and the flags it leaves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../fresh_engine.h"
#include "ale/frame/aqc_call_req.h"
#include "core/events.h"

namespace {

// Timer starts as event and milliseconds, in the order made. It outlives each fixture, so SetUp
// empties it before installing the hook.
std::vector<std::pair<int, int>> g_timers;

class CallReqTest : public ::testing::Test {
protected:
    aletest::FreshEngine ale_{aletest::kEmptyDatabase};  // fresh engine and station modules per test
    void SetUp() override {
        g_timers.clear();
        CallReq_SetTimerHookForTest([](int id, int ms) { g_timers.push_back({id, ms}); });
    }
};

TEST_F(CallReqTest, TransactionCodeOneClearsAckRequest) {
    CallReq_SetAckRequestFlag(1);
    CallReq_SetTransactionCode(6);
    EXPECT_EQ(CallReq_GetAckRequestFlag(), 1);
    CallReq_SetTransactionCode(1);
    EXPECT_EQ(CallReq_GetAckRequestFlag(), 0);
}

// Each element carries a flag worth 8 above three low bits: acknowledgement request and count 3
// give 8 + 3 = 11, inlink and transaction code 5 give 8 + 5 = 13. A count of 9 travels as 9 & 7 =
// 1.
TEST_F(CallReqTest, ThruDataElements) {
    CallReq_SetCommandCount(3);
    CallReq_SetAckRequestFlag(1);
    CallReq_SetTransactionCode(AQC_TC_OPERATOR_ACK_NAK);
    CallReq_SetInlinkFlag(1);
    EXPECT_EQ(Aqc_GetThruFirstDe(), 11);
    EXPECT_EQ(Aqc_GetThruSecondDe(), 13);
    CallReq_SetCommandCount(9);  // only the low 3 bits travel
    CallReq_SetAckRequestFlag(0);
    CallReq_SetInlinkFlag(0);
    EXPECT_EQ(Aqc_GetThruFirstDe(), 1);
    EXPECT_EQ(Aqc_GetThruSecondDe(), 5);
    EXPECT_STREQ(Aqc_TransactionCodeText(4), "DIRECTED LINK TERMINATE");
    EXPECT_STREQ(Aqc_TransactionCodeText(7), "RESERVED 7");
}

// Channel 12 is shifted up 8 bits (0xC00), and the LSB transmit side sets 0x10, as USB is coded 0.
// Frequencies travel in units of 100 Hz: 7123400 / 100 = 71234 = 0x11642.
TEST_F(CallReqTest, ChannelDefinitionWords) {
    AqcChannelCommand c;
    c.channel = 12;
    c.rxMode = 1;  // USB
    c.txMode = 0;  // LSB
    c.rxFrequencyHz = 7123400;
    c.txFrequencyHz = 10100000;
    std::uint32_t w[3];
    CallReq_BuildChannelWords(c, w);
    EXPECT_EQ(w[0], 0xC10C10u);
    EXPECT_EQ(w[1], 0x011642u);  // 71234 x 100 Hz, DATA
    EXPECT_EQ(w[2], 0xE18A88u);  // 101000 x 100 Hz, REP
}

// The slot sits above an 11-bit shift: 3 << 11 = 0x1800, plus width 40 = 0x28, gives the low part
// 0x1828.
TEST_F(CallReqTest, SlotAssignmentWord) {
    AqcSlotCommand s;
    s.slot = 3;
    s.width = 40;
    EXPECT_EQ(CallReq_BuildSlotWord(s), 0xC21828u);
}

// A missing address must leave no timer running. A good one starts two, the call after 100 ms and
// the wait for the response at 25 s, in this order.
TEST_F(CallReqTest, RequestNeedsAnAddress) {
    EXPECT_EQ(CallReq_SendRequest(""), 0);
    EXPECT_EQ(CallReq_SendRequest(nullptr), 0);
    EXPECT_TRUE(g_timers.empty());
    EXPECT_EQ(CallReq_SendRequest("ABC"), 1);
    ASSERT_EQ(g_timers.size(), 2u);
    EXPECT_EQ(g_timers[0], std::make_pair(static_cast<int>(EV_INITIATE_INDIVIDUAL_CALL), 100));
    EXPECT_EQ(g_timers[1], std::make_pair(static_cast<int>(EV_TWACK_RESP_TIMER), 25000));
    EXPECT_EQ(Aqc_GetThruFirstDe() & 8, 8);
    EXPECT_EQ(Aqc_GetThruSecondDe(), 8 | AQC_TC_OPERATOR_ACK_NAK);
}

// The number of addresses picks the event, and the last argument becomes the acknowledgement
// request. The text has no terminating zero, so its length is passed along.
TEST_F(CallReqTest, ListCallPicksIndividualOrGroup) {
    const char *three[3] = {"AAA", "BBB", "CCC"};
    const char text[2] = {24, 25};
    CallReq_ListCall(three, 3, text, 2, 0);
    ASSERT_EQ(g_timers.size(), 1u);
    EXPECT_EQ(g_timers[0].first, EV_INITIATE_GROUP_CALL);
    EXPECT_EQ(CallReq_GetTransactionCode(), AQC_TC_CONTROL_MESSAGE);
    EXPECT_EQ(CallReq_GetInlinkFlag(), 1);
    EXPECT_EQ(CallReq_GetAckRequestFlag(), 0);
    g_timers.clear();
    CallReq_ListCall(three, 1, text, 2, 1);
    ASSERT_EQ(g_timers.size(), 1u);
    EXPECT_EQ(g_timers[0].first, EV_INITIATE_INDIVIDUAL_CALL);
    EXPECT_EQ(CallReq_GetAckRequestFlag(), 1);
}

// Terminating a named station goes out as an inlink call; ending one's own part uses the clear
// event and must drop the inlink flag the first request left at 1.
TEST_F(CallReqTest, TerminationRequests) {
    EXPECT_EQ(CallReq_TerminateAddress(""), 0);
    EXPECT_TRUE(g_timers.empty());
    EXPECT_EQ(CallReq_TerminateAddress("ABC"), 1);
    EXPECT_EQ(CallReq_GetTransactionCode(), AQC_TC_DIRECTED_TERMINATE);
    EXPECT_EQ(CallReq_GetInlinkFlag(), 1);
    g_timers.clear();
    CallReq_TerminateOwn();
    ASSERT_EQ(g_timers.size(), 1u);
    EXPECT_EQ(g_timers[0].first, EV_INITIATE_CLEAR);
    EXPECT_EQ(CallReq_GetInlinkFlag(), 0);
}

// The request flag is raised first to show that sending an acknowledgement lowers it, so the
// answer does not ask for another.
TEST_F(CallReqTest, OperatorAckAndNak) {
    CallReq_SetAckRequestFlag(1);
    CallReq_SendAck();
    EXPECT_EQ(CallReq_GetTransactionCode(), AQC_TC_OPERATOR_ACK_NAK);
    EXPECT_EQ(CallReq_GetAckRequestFlag(), 0);
    EXPECT_EQ(CallReq_GetInlinkFlag(), 1);
    ASSERT_EQ(g_timers.size(), 1u);
    EXPECT_EQ(g_timers[0].first, EV_INITIATE_INDIVIDUAL_CALL);
}

}  // namespace
