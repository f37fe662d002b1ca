#include "core/api_queue.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/display/display.h"
#include "platform/sleep.h"
#include "platform/wake.h"

namespace {
// Written once at start-up, read by every poster.
std::atomic<SafeQueue *> apiQueue{nullptr};
// Requests queued and executed so far; a command file waits on them so that
// each of its lines sees what the lines before it asked for.
std::atomic<unsigned long> postedCount{0};
std::atomic<unsigned long> dispatchedCount{0};

void PostWithoutPayload(int type) {
  ApiEvent *ev = Api_AllocEvent(0);
  if (ev == nullptr) return;
  ev->type = type;
  ev->addressCount = 0;
  ev->arg = 0;
  ev->subCode = 0;
  Api_PostEvent(ev);
}
}  // namespace

ApiEvent *Api_AllocEvent(int payloadLength) {
  if (payloadLength < 0) return nullptr;
  void *block = std::malloc(sizeof(ApiEvent) + static_cast<size_t>(payloadLength) + 4);
  if (block == nullptr) return nullptr;
  ApiEvent *ev = static_cast<ApiEvent *>(block);
  ev->length = payloadLength;
  return ev;
}

void Api_FreeEvent(ApiEvent *ev) { std::free(ev); }

const char *Api_PayloadText(ApiEvent *ev) {
  ev->payload[ev->length] = '\0';
  return ev->payload;
}

void Api_CreateQueue() {
  if (apiQueue.load() == nullptr) apiQueue.store(Queue_Create(API_QUEUE_SIZE));
}

SafeQueue *Api_GetQueue() { return apiQueue.load(); }

int Api_PostEvent(ApiEvent *ev) {
  if (ev == nullptr) return 0;
  // Counted before the push: the worker may execute it at once.
  postedCount.fetch_add(1);
  if (Queue_Push(apiQueue.load(), ev) != nullptr) {
    Platform_WakeWorker();
    return 1;
  }
  postedCount.fetch_sub(1);
  Api_FreeEvent(ev);
  if (Display_CurrentLine().empty())
    Display_Print("ERROR API Queue Overflowed\n");
  else
    Display_Print("ERROR API Queue Overflowed: line not taken -%s-\n", Display_CurrentLine().c_str());
  return 0;
}

int Api_ExpandAddresses(ApiEvent *ev, char **list) {
  int count = ev->addressCount;
  if (count < 0) count = 0;
  if (count > API_MAX_ADDRESSES) count = API_MAX_ADDRESSES;
  for (int i = 0; i < count; ++i) {
    ev->addresses[i][API_ADDRESS_SIZE - 1] = '\0';
    list[i] = ev->addresses[i];
  }
  return count;
}

void Api_FinishEvent(ApiEvent *ev) {
  Api_FreeEvent(ev);
  dispatchedCount.fetch_add(1);
}

int Api_WaitForQueued(int timeoutMs) {
  const unsigned long target = postedCount.load();
  for (int waited = 0; dispatchedCount.load() < target; ++waited) {
    if (waited >= timeoutMs) return 0;
    Platform_SleepMs(1);
  }
  return 1;
}

void Api_CancelTimerEvents(int id) {
  SafeQueue *q = apiQueue.load();
  if (q == nullptr) return;
  // The worker pops under the same lock, so a record it has taken is never
  // looked at here, and one still queued cannot be taken mid-walk.
  Queue_Lock(q);
  const int n = Queue_Count(q);
  for (int i = 0; i < n; ++i) {
    ApiEvent *ev = static_cast<ApiEvent *>(Queue_At(q, i));
    if (ev != nullptr && ev->type == API_EV_TIMER && ev->arg == id) ev->type = API_EV_CANCELLED;
  }
  Queue_Unlock(q);
}

void Api_PostMsgLinked() { PostWithoutPayload(API_EV_MSG_LINKED); }
void Api_PostMsgLinkDown() { PostWithoutPayload(API_EV_MSG_LINK_DOWN); }
void Api_PostMsgCallFailed() { PostWithoutPayload(API_EV_MSG_CALL_FAILED); }

void Api_ResetForTest() {
  postedCount.store(0);
  dispatchedCount.store(0);
  SafeQueue *q = apiQueue.exchange(nullptr);
  if (q == nullptr) return;
  while (void *item = Queue_Pop(q)) Api_FreeEvent(static_cast<ApiEvent *>(item));
  Queue_Free(q);
}
