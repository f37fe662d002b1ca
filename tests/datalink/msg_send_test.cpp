// Queued message delivery against a scripted ALE engine and data link: the
// hooks record every call, clear and submission as a line, and the test
// plays the link notices and confirmations the engine would send.
#include "datalink/msg_send.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/api_queue.h"
#include "core/display/display.h"

namespace {

// Log() empties this list, so each expectation on it covers only the hook calls made since the
// previous one. It outlives a test, hence the clear in SetUp.
std::vector<std::string> g_log;
// Pairs of result code and message id, in the order reported. Reading does not empty it, so a
// comparison covers everything since SetUp.
std::vector<std::pair<int, int>> g_results;
int g_submitResult = 0;

void Terminator() {}
int Call(const char *a, const char *text) {
  // The text is added only when it is not empty, so a logged "call AAA" also shows that the hook
  // was given an empty text.
  g_log.push_back(std::string("call ") + a + (text[0] ? std::string(" ") + text : ""));
  return 0;
}
int Clear(const char *a, const char *text) {
  g_log.push_back(std::string("clear ") + a + (text[0] ? std::string(" ") + text : ""));
  return 0;
}
int Submit(const PayloadRequest *r) {
  // The string is built from pointer and length because Queue copies the text without its
  // terminator.
  g_log.push_back("submit " + std::string(reinterpret_cast<const char *>(r->data), static_cast<size_t>(r->length)) +
                  " id " + std::to_string(r->messageId) + " arq " + std::to_string(r->arq) + " prio " +
                  std::to_string(r->priority));
  return g_submitResult;
}
void Result(int code, int id) { g_results.emplace_back(code, id); }

std::string Log() {
  std::string s;
  for (const auto &l : g_log) s += (s.empty() ? "" : "; ") + l;
  g_log.clear();
  return s;
}

class MsgSendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MsgSend_Init();
    MsgSendHooks h;
    h.setTerminatorThisIs = Terminator;
    h.callAddress = Call;
    h.clearAddress = Clear;
    h.submit = Submit;
    MsgSend_SetHooks(h);
    MsgSend_SetCallback(Result);
    g_log.clear();
    g_results.clear();
    g_submitResult = 0;
    // Display text is taken and dropped so that Events() cannot return lines an earlier test left
    // behind.
    std::string e, d;
    Display_TakeTexts(&e, &d);
  }
  void TearDown() override {
    // A test may end with messages queued or a link up. The hooks are detached first, then the
    // machine is put back to idle with an empty queue.
    MsgSend_SetHooks(MsgSendHooks{});
    MsgSend_Init();
  }
  // The message dialog's event: the text as payload (its identifier first).
  static void Queue(const char *address, const char *text, int id) {
    const int n = static_cast<int>(std::strlen(text));
    ApiEvent *ev = Api_AllocEvent(n);
    // ASSERT_NE returns from this helper only; the calling test carries on after a failed
    // allocation.
    ASSERT_NE(ev, nullptr);
    ev->type = API_EV_QUEUE_MESSAGE;
    std::snprintf(ev->addresses[0], API_ADDRESS_SIZE, "%s", address);
    ev->addressCount = 1;
    ev->arg = id;
    ev->length = n;
    std::memcpy(ev->payload, text, static_cast<size_t>(n));
    MsgSend_QueueMessage(ev);
    // The event is freed as soon as it has been queued, so the queue must not keep a pointer into
    // it.
    Api_FreeEvent(ev);
  }
  static std::string Events() {
    std::string e, d;
    Display_TakeTexts(&e, &d);
    return e + d;
  }
};

TEST_F(MsgSendTest, ThreeForOneStationGoOverOneLinkThenTheNextStationIsCalled) {
  Queue("AAA", "one", 1);
  EXPECT_EQ(Log(), "call AAA");
  EXPECT_EQ(MsgSend_GetState(), MSGSEND_CALLING);
  Queue("AAA", "two", 2);
  Queue("AAA", "three", 3);
  Queue("BBB", "four", 4);
  EXPECT_EQ(Log(), "");  // waiting their turn: no new call
  // A message holds its slot until it is confirmed or failed, so the one being called for counts
  // too.
  EXPECT_EQ(MsgSend_QueuedCount(), 4);

  MsgSend_OnEvent(MSGSEND_EV_LINKED);
  EXPECT_EQ(Log(), "submit one id 1 arq 0 prio 0");
  EXPECT_EQ(MsgSend_GetState(), MSGSEND_LINKED);
  MsgSend_OnEvent(MSGSEND_EV_CONFIRMED);
  EXPECT_EQ(Log(), "submit two id 2 arq 0 prio 0");
  MsgSend_OnEvent(MSGSEND_EV_CONFIRMED);
  EXPECT_EQ(Log(), "submit three id 3 arq 0 prio 0");
  MsgSend_OnEvent(MSGSEND_EV_CONFIRMED);
  EXPECT_EQ(Log(), "clear AAA");
  EXPECT_EQ(MsgSend_GetState(), MSGSEND_CLEARING);
  EXPECT_EQ(MsgSend_QueuedCount(), 1);

  // The clear alone does not start the next call; BBB is called only once the old link is reported
  // down.
  MsgSend_OnEvent(MSGSEND_EV_UNLINKED);
  EXPECT_EQ(Log(), "call BBB");
  MsgSend_OnEvent(MSGSEND_EV_LINKED);
  EXPECT_EQ(Log(), "submit four id 4 arq 0 prio 0");
  MsgSend_OnEvent(MSGSEND_EV_CONFIRMED);
  EXPECT_EQ(Log(), "clear BBB");
  MsgSend_OnEvent(MSGSEND_EV_UNLINKED);
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(MsgSend_GetState(), MSGSEND_IDLE);
  EXPECT_EQ(MsgSend_QueuedCount(), 0);
  // Four deliveries leave this empty: the callback hears of failures, not of confirmed messages.
  EXPECT_TRUE(g_results.empty());
}

TEST_F(MsgSendTest, AFailedCallFailsEveryMessageForThatStationAndKeepsTheOthersInOrder) {
  Queue("AAA", "a1", 1);
  Queue("BBB", "b1", 2);
  Queue("AAA", "a2", 3);
  Queue("CCC", "c1", 4);
  Queue("AAA", "a3", 5);
  EXPECT_EQ(Log(), "call AAA");
  MsgSend_OnEvent(MSGSEND_EV_CALL_FAILED);
  EXPECT_EQ(Log(), "clear AAA");
  // Code 5 with ids 1, 3 and 5, the AAA messages in queue order. Ids 2 and 4 belong to other
  // stations and make up the count of 2 below.
  const std::vector<std::pair<int, int>> failed = {{5, 1}, {5, 3}, {5, 5}};
  EXPECT_EQ(g_results, failed);
  EXPECT_EQ(MsgSend_GetState(), MSGSEND_CLEARING);
  EXPECT_EQ(MsgSend_QueuedCount(), 2);
  // Events() drains the text, so it is taken once and searched twice.
  const std::string lines = Events();
  EXPECT_NE(lines.find("[LOCAL][ERROR] Queued message ID 1 for AAA not delivered"), std::string::npos) << lines;
  EXPECT_NE(lines.find("[LOCAL][ERROR] Queued message ID 5 for AAA not delivered"), std::string::npos) << lines;

  // BBB then CCC, in the order they came.
  MsgSend_OnEvent(MSGSEND_EV_UNLINKED);
  EXPECT_EQ(Log(), "call BBB");
  MsgSend_OnEvent(MSGSEND_EV_LINKED);
  MsgSend_OnEvent(MSGSEND_EV_CONFIRMED);
  EXPECT_EQ(Log(), "submit b1 id 2 arq 0 prio 0; clear BBB");
  MsgSend_OnEvent(MSGSEND_EV_UNLINKED);
  EXPECT_EQ(Log(), "call CCC");
}

TEST_F(MsgSendTest, AFailedMessageFailsItsStationOnTheLink) {
  Queue("AAA", "a1", 1);
  Queue("AAA", "a2", 2);
  Queue("BBB", "b1", 3);
  MsgSend_OnEvent(MSGSEND_EV_LINKED);
  EXPECT_EQ(Log(), "call AAA; submit a1 id 1 arq 0 prio 0");
  MsgSend_OnEvent(MSGSEND_EV_FAILED);
  EXPECT_EQ(Log(), "clear AAA");
  // a1 was on the link and a2 had not been submitted yet; both fail, because a failure counts
  // against the station and not the single message.
  const std::vector<std::pair<int, int>> failed = {{5, 1}, {5, 2}};
  EXPECT_EQ(g_results, failed);
  MsgSend_OnEvent(MSGSEND_EV_UNLINKED);
  EXPECT_EQ(Log(), "call BBB");
}

TEST_F(MsgSendTest, ALinkThatDropsLeavesTheMessagesQueuedAndALaterOneStartsNoCall) {
  Queue("AAA", "a1", 1);
  MsgSend_OnEvent(MSGSEND_EV_LINKED);
  EXPECT_EQ(Log(), "call AAA; submit a1 id 1 arq 0 prio 0");
  MsgSend_OnEvent(MSGSEND_EV_UNLINKED);
  EXPECT_EQ(MsgSend_GetState(), MSGSEND_IDLE);
  // a1 had been submitted but not confirmed, so it keeps its slot and no failure is reported for
  // it.
  EXPECT_EQ(MsgSend_QueuedCount(), 1);
  Queue("BBB", "b1", 2);  // the queue was not empty: no call
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(MsgSend_QueuedCount(), 2);
  EXPECT_TRUE(g_results.empty());
}

TEST_F(MsgSendTest, EventsOutsideTheTableChangeNothing) {
  // Idle: only a link or a first message move the machine.
  for (int ev : {MSGSEND_EV_UNLINKED, MSGSEND_EV_CALL_FAILED, MSGSEND_EV_CONFIRMED, MSGSEND_EV_FAILED}) {
    MsgSend_OnEvent(ev);
    EXPECT_EQ(MsgSend_GetState(), MSGSEND_IDLE) << ev;
  }
  // A link of the operator's: a message queued during it waits.
  MsgSend_OnEvent(MSGSEND_EV_LINKED);
  EXPECT_EQ(MsgSend_GetState(), MSGSEND_LINKED);
  Queue("AAA", "a1", 1);
  EXPECT_EQ(Log(), "");
  // Calling: a confirmation is not for us.
  MsgSend_Init();
  // The hooks outlast MsgSend_Init, as the call logged below shows; the callback is installed
  // again here.
  MsgSend_SetCallback(Result);
  Queue("AAA", "a1", 1);
  EXPECT_EQ(Log(), "call AAA");
  MsgSend_OnEvent(MSGSEND_EV_CONFIRMED);
  MsgSend_OnEvent(MSGSEND_EV_FAILED);
  EXPECT_EQ(MsgSend_GetState(), MSGSEND_CALLING);
  EXPECT_EQ(MsgSend_QueuedCount(), 1);
  // Clearing: only the end of the link moves on.
  MsgSend_OnEvent(MSGSEND_EV_CALL_FAILED);
  EXPECT_EQ(Log(), "clear AAA");
  for (int ev : {MSGSEND_EV_LINKED, MSGSEND_EV_CALL_FAILED, MSGSEND_EV_CONFIRMED, MSGSEND_EV_FAILED})
    MsgSend_OnEvent(ev);
  EXPECT_EQ(MsgSend_GetState(), MSGSEND_CLEARING);
  EXPECT_EQ(Log(), "");
}

TEST_F(MsgSendTest, TheHundredAndFirstMessageIsRefusedWithALine) {
  for (int i = 0; i < MSGSEND_SLOTS; ++i) Queue("AAA", "x", i);
  EXPECT_EQ(MsgSend_QueuedCount(), MSGSEND_SLOTS);
  // Drops the earlier lines, so the search below sees only what the refused message printed.
  Events();
  Queue("BBB", "y", 100);
  EXPECT_EQ(MsgSend_QueuedCount(), MSGSEND_SLOTS);
  EXPECT_NE(Events().find("[LOCAL][ERROR] Message queue full (100): message for BBB not queued"),
            std::string::npos);
  // A slot freed by a confirmation takes the next one.
  MsgSend_OnEvent(MSGSEND_EV_LINKED);
  // The link submits id 0; its confirmation frees that slot and submits id 1. That leaves 99
  // queued, and the BBB message brings the count back to 100.
  MsgSend_OnEvent(MSGSEND_EV_CONFIRMED);
  Queue("BBB", "y", 100);
  EXPECT_EQ(MsgSend_QueuedCount(), MSGSEND_SLOTS);
}

TEST_F(MsgSendTest, AMessageTheDataLinkRefusesFailsItsStation) {
  g_submitResult = -1;
  Queue("AAA", "a1", 1);
  Queue("BBB", "b1", 2);
  MsgSend_OnEvent(MSGSEND_EV_LINKED);
  // The refusal is handled inside the one LINKED event: submit and clear follow each other without
  // a FAILED event.
  EXPECT_EQ(Log(), "call AAA; submit a1 id 1 arq 0 prio 0; clear AAA");
  const std::vector<std::pair<int, int>> failed = {{5, 1}};
  EXPECT_EQ(g_results, failed);
  EXPECT_EQ(MsgSend_GetState(), MSGSEND_CLEARING);
}

TEST_F(MsgSendTest, TheSlotKeepsItsOwnCopyOfTheText) {
  char text[] = "hello";
  ApiEvent *ev = Api_AllocEvent(5);
  ASSERT_NE(ev, nullptr);
  ev->type = API_EV_QUEUE_MESSAGE;
  std::snprintf(ev->addresses[0], API_ADDRESS_SIZE, "AAA");
  ev->addressCount = 1;
  ev->arg = 9;
  ev->length = 5;
  std::memcpy(ev->payload, text, 5);
  MsgSend_QueueMessage(ev);
  // Overwriting the payload before the free exposes a kept pointer: the link would then submit
  // ZZZZZ instead of hello.
  std::memset(ev->payload, 'Z', 5);
  Api_FreeEvent(ev);
  MsgSend_OnEvent(MSGSEND_EV_LINKED);
  EXPECT_EQ(Log(), "call AAA; submit hello id 9 arq 0 prio 0");
}

// The engine worker queues while the data link's event thread confirms: the
// machine stays whole, and what is submitted goes in the order queued, each
// once.
std::mutex g_idsLock;
std::vector<int> g_ids;
std::atomic<int> g_submitted{0};
int SubmitCounted(const PayloadRequest *r) {
  {
    std::lock_guard<std::mutex> g(g_idsLock);
    g_ids.push_back(r->messageId);
  }
  // Counted after the id is recorded, so the confirmer never confirms a message missing from
  // g_ids.
  g_submitted.fetch_add(1);
  return 0;
}

class MsgSendThreaded : public MsgSendTest {};

TEST_F(MsgSendThreaded, ConfirmationsFromAnotherThreadKeepTheOrder) {
  MsgSendHooks h;
  h.setTerminatorThisIs = Terminator;
  // Call and Clear are left out, so the confirmer thread does not write g_log, which has no lock.
  h.submit = SubmitCounted;
  MsgSend_SetHooks(h);
  g_ids.clear();
  g_submitted = 0;
  Queue("AAA", "m", 0);
  MsgSend_OnEvent(MSGSEND_EV_LINKED);
  std::atomic<bool> done{false};
  std::thread confirmer([&] {
    int confirmed = 0;
    // Runs until queueing is done and every submission is confirmed. A confirmation may submit the
    // next message, which raises g_submitted before MsgSend_OnEvent returns, so the loop sees it.
    while (!done.load() || confirmed < g_submitted.load()) {
      if (confirmed < g_submitted.load()) {
        MsgSend_OnEvent(MSGSEND_EV_CONFIRMED);
        ++confirmed;
      } else {
        std::this_thread::yield();
      }
    }
  });
  for (int id = 1; id < 60; ++id) Queue("AAA", "m", id);
  done = true;
  confirmer.join();
  std::vector<int> ids;
  {
    std::lock_guard<std::mutex> g(g_idsLock);
    ids = g_ids;
  }
  ASSERT_FALSE(ids.empty());
  EXPECT_EQ(ids[0], 0);
  // Strictly rising ids prove both the order and that none was submitted twice.
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_LT(ids[i - 1], ids[i]) << i;
  // What was not submitted is still queued; nothing was lost or freed twice.
  EXPECT_EQ(static_cast<int>(ids.size()) + MsgSend_QueuedCount(), 60);
}

}  // namespace
