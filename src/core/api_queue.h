// The API event queue: any thread posts an ApiEvent, the engine worker thread
// executes them one at a time in posting order (Api_DispatchEvent, in
// station/api_dispatch.h).
#pragma once
#include "core/safe_queue.h"

enum ApiEventType {
  API_EV_CANCELLED = 1,
  API_EV_TIMER = 2,
  API_EV_CALL = 3,
  API_EV_CLEAR = 4,
  API_EV_GLOBAL_ALLCALL = 5,
  API_EV_SELECTIVE_ALLCALL = 6,
  API_EV_GLOBAL_ANYCALL = 7,
  API_EV_SELECTIVE_ANYCALL = 8,
  API_EV_SEND_DBM = 9,
  API_EV_SEND_DTM = 10,
  API_EV_CALL_WITH_MESSAGE = 11,
  API_EV_QUEUE_MESSAGE = 12,
  API_EV_FILE_TRANSFER = 13,
  API_EV_CHANNEL = 14,
  API_EV_OWN_ADDRESS = 15,
  API_EV_OTHER_ADDRESS = 16,
  API_EV_NET_ADDRESS = 17,
  API_EV_RESERVED_18 = 18,
  API_EV_RESERVED_19 = 19,
  API_EV_START_SCAN = 20,
  API_EV_STOP_SCAN = 21,
  API_EV_TOGGLE_SCAN = 22,
  API_EV_MSG_LINK_DOWN = 23,
  API_EV_MSG_LINKED = 24,
  API_EV_MSG_CALL_FAILED = 25,
  API_EV_VOICE_DETECTED = 26,
};

// subCode values: DTM/DBM sends and table edits.
enum ApiSubCode {
  API_SUB_TEXT_ACK = 0,
  API_SUB_TEXT = 1,
  API_SUB_BINARY_ACK = 2,
  API_SUB_BINARY = 3,
  API_SUB_ADD = 5,
  API_SUB_DELETE = 6,
};

constexpr int API_MAX_ADDRESSES = 20;
constexpr int API_ADDRESS_SIZE = 16;   // 15 characters and a NUL
constexpr int API_QUEUE_SIZE = 150;

// A heap record of variable length; the payload has room for `length` bytes
// and 4 more. Fields are not cleared by Api_AllocEvent.
struct ApiEvent {
  int type;                                          // ApiEventType
  char addresses[API_MAX_ADDRESSES][API_ADDRESS_SIZE];
  int addressCount;
  int arg;                                           // channel, timer id or index
  int subCode;                                       // ApiSubCode
  int length;                                        // payload bytes
  char payload[];                                    // length + 4 bytes
};

ApiEvent *Api_AllocEvent(int payloadLength);  // null when out of memory or length < 0
void Api_FreeEvent(ApiEvent *ev);
// The payload as text: writes the terminator into the spare bytes after the
// `length` payload bytes and returns the payload.
const char *Api_PayloadText(ApiEvent *ev);
void Api_CreateQueue();
// Queues ev (the queue owns it); a full or missing queue frees it and prints
// "ERROR API Queue Overflowed\n". Returns 1 when queued, 0 when refused.
int Api_PostEvent(ApiEvent *ev);
// Frees an executed event and counts it for Api_WaitForQueued.
void Api_FinishEvent(ApiEvent *ev);
// Waits until every event queued before the call has been executed; 1 when
// they have, 0 after timeoutMs. Never from the worker thread (it would wait
// for itself).
int Api_WaitForQueued(int timeoutMs);
// Turns the queued expiries of timerId into API_EV_CANCELLED, under the lock.
void Api_CancelTimerEvents(int timerId);
void Api_PostMsgLinked();
void Api_PostMsgLinkDown();
void Api_PostMsgCallFailed();
// Fills list with one pointer per used address of ev; returns the count.
int Api_ExpandAddresses(ApiEvent *ev, char **list);

// The queue itself (null before Api_CreateQueue): the worker pops from it.
SafeQueue *Api_GetQueue();
// Frees every queued record and the queue, so that a test starts afresh.
void Api_ResetForTest();
