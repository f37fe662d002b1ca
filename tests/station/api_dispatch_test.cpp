#include "core/api_queue.h"
#include "station/api_dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ale/link/link_sm.h"
#include "ale/msg/data_msg.h"
#include "ale/session/session.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "core/tod.h"
#include "../core/ui_capture.h"

namespace {
class ApiQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Timer_ResetForTest();
    Api_ResetForTest();
    Api_CreateQueue();
    Tod_ResetForTest();
  }
  void TearDown() override {
    Api_ResetForTest();
    Timer_ResetForTest();
  }

  static ApiEvent *Event(int type, int arg = 0, int payload = 0) {
    ApiEvent *ev = Api_AllocEvent(payload);
    ev->type = type;
    ev->addressCount = 0;
    ev->arg = arg;
    ev->subCode = 0;
    return ev;
  }
  // Dispatches every queued event, oldest first, as the worker does.
  static int DrainQueue() {
    int n = 0;
    while (void *ev = Queue_Pop(Api_GetQueue())) {
      Api_DispatchEvent(static_cast<ApiEvent *>(ev));
      ++n;
    }
    return n;
  }

  CapturePort port;
};

TEST_F(ApiQueueTest, The151stPostIsRefusedAndTheFirst150RunInOrder) {
  // Types outside 1..26 report themselves, which shows the order they ran in.
  for (int i = 0; i < 150; ++i) EXPECT_EQ(Api_PostEvent(Event(100 + i)), 1);
  EXPECT_EQ(Api_PostEvent(Event(999)), 0);
  EXPECT_EQ(port.Events(), std::vector<std::string>{"ERROR API Queue Overflowed\n"});
  EXPECT_EQ(Queue_Count(Api_GetQueue()), 150);

  port.events.clear();
  EXPECT_EQ(DrainQueue(), 150);
  const std::vector<std::string> printed = port.Events();
  ASSERT_EQ(printed.size(), 150u);
  EXPECT_EQ(printed.front(), "Unknown API event 100\n");
  EXPECT_EQ(printed[75], "Unknown API event 175\n");
  EXPECT_EQ(printed.back(), "Unknown API event 249\n");
}

TEST_F(ApiQueueTest, PostBeforeTheQueueExistsIsRefused) {
  Api_ResetForTest();
  EXPECT_EQ(Api_PostEvent(Event(API_EV_TIMER, 1)), 0);
  EXPECT_EQ(port.Count("ERROR API Queue Overflowed\n"), 1);
}

TEST_F(ApiQueueTest, UnknownTypesAndTheQuietTypes) {
  Api_DispatchEvent(Event(0));
  Api_DispatchEvent(Event(27));
  Api_DispatchEvent(Event(API_EV_CANCELLED));
  Api_DispatchEvent(Event(API_EV_RESERVED_18));
  Api_DispatchEvent(Event(API_EV_RESERVED_19));
  EXPECT_EQ(port.Events(), (std::vector<std::string>{"Unknown API event 0\n", "Unknown API event 27\n"}));
}

// Timer ids and whether the dispatcher has a route for them (a routed id
// never prints the unknown-id line, though its handler may print its own,
// such as SCANNING STARTED; an id without a route prints its number).
struct TimerRoute {
  int id;
  bool routed;
};
const TimerRoute kTimerRoutes[] = {
    {0, false},    {1, true},     {2, false},    {538, false},  {539, true},   {547, true},
    {548, false},  {549, true},   {556, true},   {557, false},  {558, false},  {999, false},
    {1000, true},  {1002, true},  {1003, true},  {1004, true},  {1012, true},  {1013, true},
    {1014, true},  {1015, true},  {1016, true},  {1017, true},  {1018, true},  {1019, true},
    {1020, false}, {1021, false}, {1025, false}, {1026, true},  {1028, true},  {1029, true},
    {1030, false}, {1041, false}, {1042, false}, {1043, true},  {1052, true},  {1053, true},
    {1054, true},  {1055, true},  {1056, true},  {1057, true},  {1058, false}, {-1, false},
};

TEST_F(ApiQueueTest, TimerRoutingTableAtItsBoundaries) {
  for (const TimerRoute &r : kTimerRoutes) {
    port.events.clear();
    Api_DispatchTimer(r.id);
    if (r.routed) {
      for (const std::string &e : port.Events()) EXPECT_EQ(e.find("UNKNOWN TIMER EVENT ID"), std::string::npos) << r.id;
    } else {
      EXPECT_EQ(port.Events(), std::vector<std::string>{"UNKNOWN TIMER EVENT ID " + std::to_string(r.id) + "\n"})
          << r.id;
    }
  }
}

TEST_F(ApiQueueTest, StatusTimerAdvancesTheClockOneSecond) {
  TodRecord t{0, 59, 59, 23, 31, 12, 2024};
  Tod_SetGpsClock(&t);
  Api_DispatchTimer(EV_STATUS_TIMER);
  Tod_GetGpsClock(&t);
  EXPECT_EQ(t.year, 2025);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hours, 0);
  EXPECT_EQ(t.seconds, 0);
}

TEST_F(ApiQueueTest, CancelTurnsOnlyThatTimersExpiriesIntoCancelled) {
  Api_PostEvent(Event(API_EV_TIMER, EV_TWT_TIMER));
  Api_PostEvent(Event(API_EV_TIMER, EV_TWA_TIMER));
  Api_PostEvent(Event(API_EV_CALL, EV_TWT_TIMER));  // not a timer record
  Api_PostEvent(Event(API_EV_TIMER, EV_TWT_TIMER));
  Api_CancelTimerEvents(EV_TWT_TIMER);
  SafeQueue *q = Api_GetQueue();
  ASSERT_EQ(Queue_Count(q), 4);
  EXPECT_EQ(static_cast<ApiEvent *>(Queue_At(q, 0))->type, API_EV_CANCELLED);
  EXPECT_EQ(static_cast<ApiEvent *>(Queue_At(q, 1))->type, API_EV_TIMER);
  EXPECT_EQ(static_cast<ApiEvent *>(Queue_At(q, 2))->type, API_EV_CALL);
  EXPECT_EQ(static_cast<ApiEvent *>(Queue_At(q, 3))->type, API_EV_CANCELLED);
  DrainQueue();
  EXPECT_TRUE(port.Events().empty());
}

TEST_F(ApiQueueTest, CancelledExpiriesDoNothingWhenDispatched) {
  Timer_Start(1021, 10);  // an id without a route would print when dispatched
  Timer_OnTick();
  Timer_Cancel(1021);
  EXPECT_EQ(DrainQueue(), 1);
  EXPECT_TRUE(port.Events().empty());
}

TEST_F(ApiQueueTest, StartScanBecomesA100msTimer) {
  Api_DispatchEvent(Event(API_EV_START_SCAN));
  EXPECT_TRUE(Timer_IsRunning(EV_START_SCAN));
  EXPECT_EQ(Timer_GetSlot(0).remainingTicks, 10);
  Api_DispatchEvent(Event(API_EV_STOP_SCAN));
  EXPECT_TRUE(Timer_IsRunning(EV_STOP_SCAN));
}

TEST_F(ApiQueueTest, LinkNoticesPostTheirTypes) {
  Api_PostMsgLinked();
  Api_PostMsgLinkDown();
  Api_PostMsgCallFailed();
  SafeQueue *q = Api_GetQueue();
  ASSERT_EQ(Queue_Count(q), 3);
  EXPECT_EQ(static_cast<ApiEvent *>(Queue_At(q, 0))->type, API_EV_MSG_LINKED);
  EXPECT_EQ(static_cast<ApiEvent *>(Queue_At(q, 1))->type, API_EV_MSG_LINK_DOWN);
  EXPECT_EQ(static_cast<ApiEvent *>(Queue_At(q, 2))->type, API_EV_MSG_CALL_FAILED);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<ApiEvent *>(Queue_At(q, i))->length, 0);
}

TEST_F(ApiQueueTest, ExpandAddressesListsTheUsedEntries) {
  ApiEvent *ev = Event(API_EV_CALL);
  std::strcpy(ev->addresses[0], "K1ABC");
  std::strcpy(ev->addresses[1], "W2XYZ");
  ev->addressCount = 2;
  char *list[API_MAX_ADDRESSES];
  ASSERT_EQ(Api_ExpandAddresses(ev, list), 2);
  EXPECT_STREQ(list[0], "K1ABC");
  EXPECT_STREQ(list[1], "W2XYZ");
  // A count beyond the table is cut to the table.
  ev->addressCount = 50;
  EXPECT_EQ(Api_ExpandAddresses(ev, list), API_MAX_ADDRESSES);
  Api_FreeEvent(ev);
}

TEST_F(ApiQueueTest, TextPayloadTerminatorStaysInsideTheRecord) {
  // Room for the terminator is allocated after the payload bytes: a 5-byte
  // payload has 9 bytes, and the text ends right after the fifth.
  ApiEvent *ev = Event(API_EV_GLOBAL_ALLCALL, 3, 5);
  std::memcpy(ev->payload, "HELLOxxxx", 9);
  EXPECT_EQ(Api_PayloadText(ev), ev->payload);
  EXPECT_EQ(std::string(ev->payload, 9), std::string("HELLO\0xxx", 9));
  // An empty payload is the empty text, its spare bytes untouched after the NUL.
  ApiEvent *empty = Event(API_EV_GLOBAL_ALLCALL, 3, 0);
  std::memcpy(empty->payload, "abcd", 4);
  EXPECT_STREQ(Api_PayloadText(empty), "");
  EXPECT_EQ(std::string(empty->payload, 4), std::string("\0bcd", 4));
  Api_FreeEvent(empty);
  Api_DispatchEvent(ev);  // takes the text the same way and frees the record
}

TEST(ApiQueueAlloc, NegativeLengthIsRefused) { EXPECT_EQ(Api_AllocEvent(-1), nullptr); }
}  // namespace

namespace {
// A DTM or DBM typed with no call or link waits for one, and says so; on a
// link it goes at once, with nothing more said.
TEST_F(ApiQueueTest, AMessageWithNoLinkIsToldToWaitForOne) {
  DataMsg_InitQueues();
  LinkSm_Reset();  // scanning: no call, no link
  ASSERT_EQ(LinkSm_IsNotInCall(), 1);
  ApiEvent *ev = Event(API_EV_SEND_DTM, 0, 6);
  ev->subCode = API_SUB_TEXT_ACK;
  std::memcpy(ev->payload, "HELLO", 6);
  ev->length = 5;
  Api_DispatchEvent(ev);
  const std::vector<std::string> printed = port.Events();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_NE(printed[0].find("][LOCAL] DTM of 5 bytes queued: it goes with the next call or link\n"), std::string::npos)
      << printed[0];
  EXPECT_EQ(DataMsg_QueuedCount(0), 1);
  DataMsg_ClearQueues();
  LinkSm_LinkUp();
  ASSERT_EQ(LinkSm_IsNotInCall(), 0);
  port.events.clear();
  ev = Event(API_EV_SEND_DBM, 0, 6);
  ev->subCode = API_SUB_TEXT;
  std::memcpy(ev->payload, "HELLO", 6);
  ev->length = 5;
  Api_DispatchEvent(ev);
  EXPECT_EQ(DataMsg_QueuedCount(2), 1);
  for (const std::string &e : port.Events()) EXPECT_EQ(e.find("queued"), std::string::npos) << e;
  DataMsg_ClearQueues();
  LinkSm_Reset();
}
}  // namespace
