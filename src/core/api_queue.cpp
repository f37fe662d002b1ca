#include "core/api_queue.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ale/ale_frame.h"
#include "ale/aqc_rx.h"
#include "ale/calls.h"
#include "ale/data_msg.h"
#include "ale/link_sm.h"
#include "ale/rx_call.h"
#include "audio/voice_id.h"
#include "core/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "core/tod.h"
#include "datalink/payload.h"
#include "platform/sleep.h"
#include "radio/command_queue.h"
#include "radio/line_pulse.h"
#include "radio/radio.h"

namespace {
// Written once at start-up, read by every poster.
std::atomic<SafeQueue *> apiQueue{nullptr};
// Requests queued and executed so far; a command file waits on them so that
// each of its lines sees what the lines before it asked for.
std::atomic<unsigned long> postedCount{0};
std::atomic<unsigned long> dispatchedCount{0};

void DispatchTableEdit(ApiEvent *ev) {
  const bool add = ev->subCode == API_SUB_ADD;
  const bool del = ev->subCode == API_SUB_DELETE;
  if (!add && !del) return;
  switch (ev->type) {
    case API_EV_CHANNEL:
      if (add) Db_AddChannel(reinterpret_cast<const ChannelRecord *>(ev->payload));
      else Db_DeleteChannel(ev->arg);
      break;
    case API_EV_OWN_ADDRESS:
      if (add) Db_AddOwnAddress(reinterpret_cast<const OwnAddressRecord *>(ev->payload));
      else Db_DeleteOwnAddress(ev->arg);
      break;
    case API_EV_OTHER_ADDRESS:
      if (add) Db_AddOtherAddress(reinterpret_cast<const OtherAddressRecord *>(ev->payload));
      else Db_DeleteOtherAddress(ev->arg);
      break;
    case API_EV_NET_ADDRESS:
      if (add) Db_AddNetAddress(reinterpret_cast<const NetAddressRecord *>(ev->payload));
      else Db_DeleteNet(static_cast<unsigned char>(ev->payload[0]));
      break;
    default:
      break;
  }
}

void DispatchDataMessage(ApiEvent *ev) {
  const bool dbm = ev->type == API_EV_SEND_DBM;
  PayloadRequest request{};
  switch (ev->subCode) {
    case API_SUB_TEXT_ACK:
    case API_SUB_TEXT:
      request.transport = dbm ? TRANSPORT_DBM_TEXT : TRANSPORT_DTM_TEXT;
      break;
    case API_SUB_BINARY_ACK:
    case API_SUB_BINARY:
      request.transport = dbm ? TRANSPORT_DBM_BINARY : TRANSPORT_DTM_BINARY;
      break;
    default:
      return;
  }
  request.arq = (ev->subCode == API_SUB_TEXT_ACK || ev->subCode == API_SUB_BINARY_ACK) ? 1 : 0;
  request.data = reinterpret_cast<uint8_t *>(ev->payload);
  request.length = ev->length;
  DataMsg_Queue(&request);
}

// The payload as text: the record has room for a terminator after it.
const char *PayloadText(ApiEvent *ev) {
  ev->payload[ev->length] = '\0';
  return ev->payload;
}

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

void Api_CreateQueue() {
  if (apiQueue.load() == nullptr) apiQueue.store(Queue_Create(API_QUEUE_SIZE));
}

SafeQueue *Api_GetQueue() { return apiQueue.load(); }

int Api_PostEvent(ApiEvent *ev) {
  if (ev == nullptr) return 0;
  // Counted before the push: the worker may execute it at once.
  postedCount.fetch_add(1);
  if (Queue_Push(apiQueue.load(), ev) != nullptr) return 1;
  postedCount.fetch_sub(1);
  Api_FreeEvent(ev);
  Display_Print("ERROR API Queue Overflowed\n");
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

void Api_DispatchEvent(ApiEvent *ev) {
  if (ev == nullptr) return;
  char *list[API_MAX_ADDRESSES];
  switch (ev->type) {
    case API_EV_CANCELLED:
    case API_EV_RESERVED_18:
    case API_EV_RESERVED_19:
      break;
    case API_EV_TIMER:
      Api_DispatchTimer(ev->arg);
      break;
    case API_EV_CALL: {
      int n = Api_ExpandAddresses(ev, list);
      // A command-line call always expects the answer; without this it would
      // end like the frame sent last (THIS WAS after a clear) and wait for
      // nothing.
      AleFrame_SetTerminatorThisIs();
      Ale_PlaceCall(list, n, "");
      break;
    }
    case API_EV_CLEAR: {
      int n = Api_ExpandAddresses(ev, list);
      Ale_ClearLink(list, n, "");
      break;
    }
    case API_EV_GLOBAL_ALLCALL:
      Calls_GlobalAllcall(ev->arg, PayloadText(ev));
      break;
    case API_EV_SELECTIVE_ALLCALL: {
      ev->addresses[0][API_ADDRESS_SIZE - 1] = '\0';
      Calls_SelectiveAllcall(ev->arg, ev->addresses[0], PayloadText(ev));
      break;
    }
    case API_EV_GLOBAL_ANYCALL:
      Calls_GlobalAnycall(ev->arg, "");
      break;
    case API_EV_SELECTIVE_ANYCALL:
      ev->addresses[0][API_ADDRESS_SIZE - 1] = '\0';
      Calls_SelectiveAnycall(ev->arg, ev->addresses[0], "");
      break;
    case API_EV_SEND_DBM:
    case API_EV_SEND_DTM:
      DispatchDataMessage(ev);
      break;
    case API_EV_CALL_WITH_MESSAGE: {
      const char *text = PayloadText(ev);
      int n = Api_ExpandAddresses(ev, list);
      AleFrame_SetTerminatorThisIs();
      Ale_Call(list, n, text);
      break;
    }
    case API_EV_QUEUE_MESSAGE:
      MsgSend_QueueMessage(ev);
      break;
    case API_EV_FILE_TRANSFER:
      Ftp_SendFile(ev);
      break;
    case API_EV_CHANNEL:
    case API_EV_OWN_ADDRESS:
    case API_EV_OTHER_ADDRESS:
    case API_EV_NET_ADDRESS:
      DispatchTableEdit(ev);
      break;
    case API_EV_START_SCAN:
      Timer_Start(EV_START_SCAN, 100);
      break;
    case API_EV_STOP_SCAN:
      Timer_Start(EV_STOP_SCAN, 100);
      break;
    case API_EV_TOGGLE_SCAN:
      Ale_ToggleScan();
      break;
    case API_EV_MSG_LINK_DOWN:
      MsgSend_OnEvent(MSGSEND_EV_UNLINKED);
      break;
    case API_EV_MSG_LINKED:
      MsgSend_OnEvent(MSGSEND_EV_LINKED);
      break;
    case API_EV_MSG_CALL_FAILED:
      MsgSend_OnEvent(MSGSEND_EV_CALL_FAILED);
      break;
    case API_EV_VOICE_DETECTED:
      LinkSm_PostEvent(EV_VOICE_DETECTED);
      break;
    default:
      Display_Print("Unknown API event %d\n", ev->type);
      break;
  }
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

void Api_DispatchTimer(int id) {
  if (id == 1) return;
  if ((id >= EV_INITIATE_FRAME && id <= EV_INITIATE_GROUP_CALL) ||
      (id >= EV_INITIATE_ALLCALL && id <= EV_START_SCAN) ||
      (id >= EV_SCAN_TIMER && id <= EV_SM_POLL_TIMER) ||
      (id >= EV_TWRT_TIMER && id <= EV_KEYUP_TIMER) || id == EV_TWACK_TIMER ||
      id == EV_TWACK_RESP_TIMER || id == EV_RADIO_SCAN_COMMAND_SENT ||
      id == EV_INACTIVITY_TIMEOUT) {
    LinkSm_PostEvent(id);
    return;
  }
  switch (id) {
    case EV_STATUS_TIMER:
      Tod_Tick();
      Status_PostUpdate();
      return;
    case EV_VOICE_ID_TIMER:
      VoiceId_SetDue();
      return;
    case EV_RADIO_TIMEOUT:
    case EV_RADIO_CONFIG_TIMER:
    case EV_SKANTI_TIMER:
    case EV_SKANTI_TX_POLL_TIMER:
      Radio_OnTimer(id);
      return;
    case EV_RADIO_TX_POLL_TIMER:
      Radio_OnTxPollTimer();
      return;
    case EV_LQA_AGE_TIMER:
      Db_AgeLqa();
      Db_SoundingTick();
      return;
    case EV_SGC2000_INIT_BREAK_ON: SGC2000_InitBreakOn(); return;
    case EV_SGC2000_INIT_BREAK_OFF: SGC2000_InitBreakOff(); return;
    case EV_SGC2000_TUNE_BREAK_ON: SGC2000_TuneBreakOn(); return;
    case EV_SGC2000_TUNE_BREAK_OFF: SGC2000_TuneBreakOff(); return;
    case EV_SGC2000_REINIT_BREAK_ON: SGC2000_ReinitBreakOn(); return;
    case EV_SGC2000_REINIT_BREAK_OFF: SGC2000_ReinitBreakOff(); return;
    case EV_SGC2000_DIRECT_TUNE_BREAK_ON: SGC2000_DirectTuneBreakOn(); return;
    case EV_SGC2000_DIRECT_TUNE_BREAK_OFF: SGC2000_DirectTuneBreakOff(); return;
    case EV_SGC2000_PTT_BREAK_ON: SGC2000_PttBreakOn(); return;
    case EV_SGC2000_PTT_BREAK_OFF: SGC2000_PttBreakOff(); return;
    case EV_TXD_PULSE_END:
      Radio_EndTxdPulse();
      return;
    case EV_ATU_TIMEOUT:
    case 1055:
      Atu_OnQueueTimer(id);
      return;
    case EV_RADIO_EMULATION_TIMEOUT:
    case 1057:
      CatEmu_OnQueueTimer(id);
      return;
    default:
      Display_Print("UNKNOWN TIMER EVENT ID %d\n", id);
      return;
  }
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
