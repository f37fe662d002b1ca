// Data-message queues: segment lengths, toggles, the all-or-nothing queueing,
// the service step with its retries and waits, acknowledgements, releases
// and the failure reports.
#include "ale/msg/data_msg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>

#include "core/db/db_image.h"
#include "core/display/display.h"

#include "data_msg_fixture.h"
#include "platform/clock.h"

namespace {

using namespace dmtest;

std::vector<int> Cut(int (*rule)(int, int), int n, int seconds) {
  std::vector<int> out;
  for (;;) {
    int l = rule(n, seconds);
    out.push_back(l);
    if (l >= n || l <= 0) break;
    n -= l;
  }
  return out;
}

TEST(DataMsgLength, DtmText) {
  EXPECT_EQ(Cut(DataMsg_DtmTextLength, 93, 10), (std::vector<int>{93}));
  EXPECT_EQ(Cut(DataMsg_DtmTextLength, 94, 10), (std::vector<int>{3, 91}));
  EXPECT_EQ(Cut(DataMsg_DtmTextLength, 100, 10), (std::vector<int>{9, 91}));
  EXPECT_EQ(Cut(DataMsg_DtmTextLength, 200, 10), (std::vector<int>{75, 33, 92}));
  // No rule within bounds: the largest extended form, never 0.
  EXPECT_EQ(DataMsg_DtmTextLength(5000, 600), 1053);
  EXPECT_EQ(DataMsg_DtmTextLength(500, 0), 408);  // no budget: P alone
}

TEST(DataMsgLength, DtmBinary) {
  EXPECT_EQ(Cut(DataMsg_DtmBinaryLength, 81, 10), (std::vector<int>{81}));
  EXPECT_EQ(Cut(DataMsg_DtmBinaryLength, 82, 10), (std::vector<int>{63, 19}));
  EXPECT_EQ(DataMsg_DtmBinaryLength(2000, 600), 903);  // 344 words
  EXPECT_EQ(DataMsg_DtmBinaryLength(2000, 0), 81);
}

TEST(DataMsgLength, DbmText) {
  EXPECT_EQ(Cut(DataMsg_DbmTextLength, 82, 10), (std::vector<int>{81, 1}));
  EXPECT_EQ(Cut(DataMsg_DbmTextLength, 165, 10), (std::vector<int>{165}));
  EXPECT_EQ(Cut(DataMsg_DbmTextLength, 300, 10), (std::vector<int>{249, 51}));
  // 163 characters: the smallest grid value leaving a basic rest is 165,
  // more than there is; the segment stays within the text.
  EXPECT_EQ(Cut(DataMsg_DbmTextLength, 163, 10), (std::vector<int>{81, 81, 1}));
  // Frame budget of 4 s: one block (84 characters). The grid value above
  // the budget (165, two blocks, 6.27 s) would be refused by a receiver
  // with the same setting (limit 6 s); the one below it is used.
  EXPECT_EQ(DataMsg_DbmTextLength(300, 4), 81);
}

TEST(DataMsgLength, DbmBinary) {
  EXPECT_EQ(Cut(DataMsg_DbmBinaryLength, 71, 10), (std::vector<int>{71}));
  EXPECT_EQ(Cut(DataMsg_DbmBinaryLength, 100, 10), (std::vector<int>{71, 29}));
  EXPECT_EQ(Cut(DataMsg_DbmBinaryLength, 1000, 10),
            (std::vector<int>{145, 145, 145, 145, 145, 145, 71, 59}));
}

TEST(DataMsgLength, LargeDbmSegmentsFitTheTransmitQueue) {
  // 1400 s would allow 446 blocks; a segment stops at 240 blocks, whose
  // 1920 bit blocks and header fit the 2000-block transmit queue.
  EXPECT_EQ(DataMsg_DbmBinaryLength(100000, 1400), 147 * 120 - 2);
  EXPECT_EQ(DataMsg_DbmTextLength(100000, 1400), 81 + 84 * 239);
  int blocks = 0, dc = 0;
  Dbm_SegmentShape(147 * 120 - 2, 0, &blocks, &dc);
  EXPECT_EQ(blocks, kDbmMaxSegmentBlocks);
  Dbm_SegmentShape(81 + 84 * 239, 1, &blocks, &dc);
  EXPECT_EQ(blocks, kDbmMaxSegmentBlocks);
}

class DataMsg : public ::testing::Test {
 protected:
  FreshMessages ale_;
  void SetUp() override {
    Db_SetDtmMaxFrameTime(10);
    Db_SetDbmMaxFrameTime(10);
    Db_SetDtmRetries(3);
    Db_SetDbmRetries(3);
    AleFrame_SetDataAddress("ALPHA");
  }

  int Queue(int transport, const std::vector<uint8_t> &data, int arq = 1) {
    PayloadRequest r{};
    r.arq = uint8_t(arq);
    r.transport = transport;
    r.length = int(data.size());
    r.data = const_cast<uint8_t *>(data.data());
    return DataMsg_Queue(&r);
  }
  // What the link state machine does when it finds the call section: sends
  // the frame (here: takes the section off the queue as the frame builder
  // does) and returns the wait it used.
  static int SendFrame() {
    EXPECT_EQ(AleFrame_HasCallSections(), 1);
    int wait = DataMsg_GetRetryWait();
    AleFrame_ClearAllSections();
    return wait;
  }
  Port ui;
};

TEST_F(DataMsg, SegmentsCarryTheToggles) {
  ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, Text(200)), 0);
  ASSERT_EQ(DataMsg_QueuedCount(0), 3);
  ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, Text(5)), 0);
  std::vector<int> headers, more, lengths;
  for (int i = 0; i < 4; ++i) {
    DataMsg_Service();
    const DataMessage *m = DataMsg_InFlightDtm();
    ASSERT_NE(m, nullptr);
    headers.push_back(m->header);
    more.push_back(m->moreFollows);
    lengths.push_back(m->length);
    EXPECT_STREQ(m->address, "ALPHA");
    EXPECT_STREQ(AleFrame_GetToAddress(), "ALPHA");
    SendFrame();
    DataMsg_AckDtm(0xD90160 | (m->header & 0xC00));
  }
  // KD1 alternates per segment; KD2 is the payload's, the next payload the
  // other one; text and ARQ flags on all.
  EXPECT_EQ(headers, (std::vector<int>{0xD93000, 0xD93400, 0xD93000, 0xD93C00}));
  EXPECT_EQ(more, (std::vector<int>{1, 1, 0, 0}));
  EXPECT_EQ(lengths, (std::vector<int>{75, 33, 92, 5}));
  EXPECT_EQ(ui.CountEvents("[MSG SENT]"), 2);  // one per payload
}

TEST_F(DataMsg, EmptyRequestIsOneEmptySegment) {
  ASSERT_EQ(Queue(TRANSPORT_DBM_BINARY, {}, 0), 0);
  ASSERT_EQ(Queue(TRANSPORT_DBM_BINARY, {1, 2, 3}, 0), 0);
  DataMsg_Service();
  EXPECT_EQ(DataMsg_InFlightDbm()->length, 0);
  EXPECT_EQ(DataMsg_InFlightDbm()->header, 0xD88000);
  SendFrame();
  DataMsg_Service();  // released (no ARQ)
  DataMsg_Service();
  EXPECT_EQ(DataMsg_InFlightDbm()->header, 0xD88C00);  // both toggles flipped once
}

TEST_F(DataMsg, OtherTransportsAreRefused) {
  EXPECT_EQ(Queue(TRANSPORT_FS1052, Text(5)), -1);
  EXPECT_EQ(DataMsg_QueuedCount(0) + DataMsg_QueuedCount(1), 0);
}

TEST_F(DataMsg, NearlyFullAndAllOrNothing) {
  for (int i = 0; i < 95; ++i) ASSERT_EQ(Queue(TRANSPORT_DTM_BINARY, Bytes(10)), 0) << i;
  EXPECT_EQ(Queue(TRANSPORT_DTM_BINARY, Bytes(10)), 1);  // 96 queued
  // 300 bytes would need four more segments than the queue has room for.
  EXPECT_EQ(Queue(TRANSPORT_DTM_BINARY, Bytes(300)), -1);
  EXPECT_EQ(DataMsg_QueuedCount(1), 96);
  EXPECT_EQ(ui.CountEvents("ERROR DTM queue full"), 1);
  EXPECT_EQ(Queue(TRANSPORT_DTM_BINARY, Bytes(126)), 1);  // 63 + 63 still fit
  EXPECT_EQ(DataMsg_QueuedCount(1), 98);
}

TEST_F(DataMsg, RetriesWaitLongerEachTimeThenFail) {
  ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, Text(5)), 0);
  ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, Text(7)), 0);
  std::vector<int> waits;
  DataMsg_Service();
  waits.push_back(SendFrame());
  DataMsg_Service();
  waits.push_back(SendFrame());
  DataMsg_Service();
  waits.push_back(SendFrame());
  EXPECT_EQ(waits, (std::vector<int>{100, 1100, 2100}));
  EXPECT_EQ(ui.CountEvents("[DTM FAIL]"), 0);
  // Each repeat is counted, naming the message's station.
  EXPECT_EQ(ui.CountEvents("][LOCAL][PROGRESS] DTM to ALPHA: no acknowledgement, transmission 2 of 3 (0 of 5 bytes sent)\n"), 1);
  EXPECT_EQ(ui.CountEvents("][LOCAL][PROGRESS] DTM to ALPHA: no acknowledgement, transmission 3 of 3 (0 of 5 bytes sent)\n"), 1);
  ASSERT_EQ(Queue(TRANSPORT_DBM_TEXT, Text(5)), 0);
  DataMsg_Service();
  EXPECT_EQ(ui.CountEvents("[DTM FAIL]"), 1);
  EXPECT_EQ(ui.CountEvents("][LOCAL][FAILED] DTM to ALPHA: no acknowledgement after 3 transmissions (0 of 5 bytes sent)\n"), 1);
  EXPECT_EQ(AleFrame_HasCallSections(), 0);
  // Every queue of both kinds is empty.
  EXPECT_EQ(DataMsg_InFlightDtm(), nullptr);
  for (int q = 0; q < 4; ++q) EXPECT_EQ(DataMsg_QueuedCount(q), 0);
  EXPECT_EQ(ui.CountEvents("[MSG SENT]"), 0);
}

TEST_F(DataMsg, DbmHalfRunsWhenNoDtmIsWaiting) {
  ASSERT_EQ(Queue(TRANSPORT_DBM_BINARY, Bytes(10)), 0);
  ASSERT_EQ(Queue(TRANSPORT_DTM_BINARY, Bytes(10)), 0);
  DataMsg_Service();  // the DTM goes first and ends the step
  EXPECT_NE(DataMsg_InFlightDtm(), nullptr);
  EXPECT_EQ(DataMsg_InFlightDbm(), nullptr);
  SendFrame();
  DataMsg_AckDtm(0xD90160);
  DataMsg_Service();
  EXPECT_NE(DataMsg_InFlightDbm(), nullptr);
  SendFrame();
  DataMsg_Service();  // DBM retry: nothing in the DTM queues
  EXPECT_EQ(DataMsg_GetRetryWait(), 1100);
  SendFrame();
  DataMsg_AckDbm(0xD883FD | 0x2000);  // a NAK keeps it in flight
  EXPECT_NE(DataMsg_InFlightDbm(), nullptr);
  DataMsg_AckDbm(0xD883FD | 0x400);  // other KD1
  EXPECT_NE(DataMsg_InFlightDbm(), nullptr);
  DataMsg_AckDbm(0xD883FD);
  EXPECT_EQ(DataMsg_InFlightDbm(), nullptr);
  EXPECT_EQ(ui.CountEvents("[MSG SENT]"), 2);
}

// A payload of several segments goes out whole before a payload of the
// other kind starts, even when one of its segments has to go again: the
// receiver prints each message in one piece, never split around another.
TEST_F(DataMsg, APayloadGoesWholeBeforeTheOtherKind) {
  ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, Text(200)), 0);  // 75 + 33 + 92 with 10 s frames
  ASSERT_EQ(Queue(TRANSPORT_DBM_TEXT, Text(5)), 0);
  std::vector<char> kinds;  // 'T' a DTM segment went, 'B' a DBM one
  for (int step = 0; step < 12 && kinds.size() < 5; ++step) {
    DataMsg_Service();
    if (!AleFrame_HasCallSections()) continue;
    const DataMessage *dtm = DataMsg_InFlightDtm();
    const DataMessage *dbm = DataMsg_InFlightDbm();
    kinds.push_back(dbm ? 'B' : 'T');
    SendFrame();
    // The second DTM segment is not acknowledged the first time.
    if (dtm && !dbm && !(kinds.size() == 2)) DataMsg_AckDtm(0xD90160 | (dtm->header & 0xC00));
    if (dbm) DataMsg_AckDbm(0xD883FD | (dbm->header & 0xC00));
  }
  EXPECT_EQ(std::string(kinds.begin(), kinds.end()), "TTTTB");  // the second DTM segment twice
}

// A payload that takes a while tells how far it is: 1000 bytes by DBM are
// eight segments here, each acknowledged 6 s after the one before.
TEST_F(DataMsg, ALongPayloadReportsItsProgress) {
  Clock_ResetForTest();
  Clock_SetMode(CLOCK_AUDIO);
  ASSERT_EQ(Queue(TRANSPORT_DBM_BINARY, Bytes(1000)), 0);
  int segments = 0;
  std::vector<int> bar;  // the status bar's percent with each segment on air
  std::string barText;
  for (int step = 0; step < 20 && segments < 8; ++step) {
    DataMsg_Service();
    if (!AleFrame_HasCallSections()) continue;
    const DataMessage *dbm = DataMsg_InFlightDbm();
    ASSERT_NE(dbm, nullptr);
    bar.push_back(Status_GetTransferProgress(segments == 1 ? &barText : nullptr));
    SendFrame();
    Clock_Advance(6 * kClockSampleRate);
    DataMsg_AckDbm(0xD883FD | (dbm->header & 0xC00));
    ++segments;
  }
  EXPECT_EQ(segments, 8);
  // The bar counts the bytes sent (145 with the first segment), rising, and
  // goes with the payload's end.
  ASSERT_EQ(bar.size(), 8u);
  EXPECT_EQ(bar[0], 0);
  EXPECT_EQ(bar[1], 14);
  for (size_t i = 1; i < bar.size(); ++i) EXPECT_GT(bar[i], bar[i - 1]) << i;
  EXPECT_LT(bar.back(), 100);
  EXPECT_EQ(barText, "Sending DBM to ALPHA: 14 %, ALE DBM");
  EXPECT_EQ(Status_GetTransferProgress(nullptr), -1);
  // The first line after 6 s (5 s have gone and a tenth is done), then at
  // least 5 s apart: every segment but the last, which ends the payload.
  EXPECT_EQ(ui.CountEvents("][LOCAL][PROGRESS] DBM to ALPHA: "), 7);
  EXPECT_EQ(ui.CountEvents("][LOCAL][PROGRESS] DBM to ALPHA: 145 of 1000 bytes sent (14 %), ALE DBM, about 35 s left\n"),
            1);
  Clock_ResetForTest();
}

TEST_F(DataMsg, ReleaseTakesTheWaitingSectionAlong) {
  ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, Text(5)), 0);
  DataMsg_Service();
  ASSERT_EQ(AleFrame_HasCallSections(), 1);
  // The acknowledgement of an earlier copy arrives while the retry waits.
  DataMsg_AckDtm(0xD90160);
  EXPECT_EQ(AleFrame_HasCallSections(), 0);
  ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, Text(5)), 0);
  DataMsg_Service();
  DataMsg_ClearQueues();
  EXPECT_EQ(AleFrame_HasCallSections(), 0);
  EXPECT_EQ(AleFrame_AnySectionQueued(), 0);
}

TEST_F(DataMsg, ModemResetReportsTheSegmentsInFlightAsFailed) {
  ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, Text(5), 0), 0);
  ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, Text(5), 0), 0);
  DataMsg_Service();
  SendFrame();
  DataMsg_ReleaseInFlight();
  EXPECT_EQ(ui.CountEvents("[DTM FAIL]"), 1);
  EXPECT_EQ(ui.CountEvents("[MSG SENT]"), 0);
  EXPECT_EQ(DataMsg_InFlightDtm(), nullptr);
  EXPECT_EQ(DataMsg_QueuedCount(0), 1);  // queued segments stay
}

TEST_F(DataMsg, WithoutDataAddressTheSegmentGoesToTheLinkedStation) {
  AleFrame_SetDataAddress("");
  OtherAddressRecord station{};
  std::snprintf(station.name, sizeof station.name, "%s", "BRAVO");
  Ale_SetStationRecord(&station);
  ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, Text(5), 0), 0);
  DataMsg_Service();
  EXPECT_STREQ(DataMsg_InFlightDtm()->address, "BRAVO");
  EXPECT_STREQ(AleFrame_GetToAddress(), "BRAVO");
  Ale_SetStationRecord(nullptr);
}

TEST_F(DataMsg, WithoutArqTheNextStepReleases) {
  ASSERT_EQ(Queue(TRANSPORT_DTM_TEXT, Text(100), 0), 0);
  DataMsg_Service();
  SendFrame();
  DataMsg_Service();  // released: more follows, no MSG SENT
  EXPECT_EQ(ui.CountEvents("[MSG SENT]"), 0);
  DataMsg_Service();
  SendFrame();
  DataMsg_Service();
  EXPECT_EQ(ui.CountEvents("[MSG SENT]"), 1);
}

}  // namespace

#include <atomic>
#include <thread>

namespace {

// Payloads queued from several threads while the worker serves and
// acknowledges: every segment goes out once, in the order of its queue.
TEST(DataMsgThreaded, QueueingThreadsAndTheServiceStep) {
  FreshMessages ale;
  Db_SetDtmMaxFrameTime(10);
  Db_SetDtmRetries(3);
  AleFrame_SetDataAddress("ALPHA");
  Port ui;
  constexpr int kThreads = 4, kEach = 20;
  std::atomic<int> queued{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&queued, t] {
      for (int i = 0; i < kEach; ++i) {
        std::vector<uint8_t> text = Text(100, t * 100 + i);  // two segments
        PayloadRequest r{};
        r.arq = 1;
        r.transport = TRANSPORT_DTM_TEXT;
        r.length = int(text.size());
        r.data = text.data();
        while (DataMsg_Queue(&r) < 0) std::this_thread::yield();  // full: try again
        queued.fetch_add(1);
      }
    });
  int sent = 0;
  while (queued.load() < kThreads * kEach || DataMsg_QueuedCount(0) > 0 || DataMsg_InFlightDtm()) {
    DataMsg_Service();
    if (const DataMessage *m = DataMsg_InFlightDtm()) {
      AleFrame_ClearAllSections();
      DataMsg_AckDtm(0xD90160 | (m->header & 0xC00));
      ++sent;
    } else {
      std::this_thread::yield();
    }
  }
  for (auto &th : threads) th.join();
  EXPECT_EQ(sent, 2 * kThreads * kEach);
  EXPECT_EQ(ui.CountEvents("[MSG SENT]"), kThreads * kEach);
  EXPECT_EQ(ui.CountEvents("[DTM FAIL]"), 0);
}

}  // namespace
