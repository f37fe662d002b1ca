// The worker's execution of API events and soft-timer expiries: each goes to
// the module that owns it.
#include "station/api_dispatch.h"

#include <string>

#include "ale/frame/ale_frame.h"
#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "ale/link/sounding.h"
#include "ale/msg/data_msg.h"
#include "ale/session/session.h"
#include "audio/sound_card.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "core/display/listings.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "core/tod.h"
#include "datalink/payload.h"
#include "radio/command_queue.h"
#include "radio/line_pulse.h"
#include "radio/radio.h"
#include "station/voice_id.h"

namespace {
// With polling on, a station whose reading of a channel has just gone stale is
// polled there, so that a fresh reading ranks the channels for the next call.
// Only while scanning: a poll sets the frame's TO address and the current
// channel, which a call or a link must keep.
void PollStaleStation(const DbLqaExpired &expired) {
  if (Db_IsPollingEnabled() != 1 || expired.other < 0 || LinkSm_GetState() != LS_SCANNING) return;
  if (const OtherAddressRecord *o = Db_GetOtherAddress(expired.other)) Ale_Poll(o->name, expired.channel);
}

void DispatchTableEdit(ApiEvent *ev) {
  const bool add = ev->subCode == API_SUB_ADD;
  const bool del = ev->subCode == API_SUB_DELETE;
  if (!add && !del) return;
  switch (ev->type) {
    case API_EV_CHANNEL:
      if (add) {
        // A start-up file runs at every start: its ADD CHANNELS must not
        // pile up copies of one channel.
        const auto *rec = reinterpret_cast<const ChannelRecord *>(ev->payload);
        const int same = Db_FindSameChannel(rec);
        if (same > 0) {
          std::string mode = Display_ModeName(rec->rxMode);
          mode.erase(mode.find_last_not_of(' ') + 1);
          Display_Print("* CHANNEL %.2d EXISTS: %d Hz %s, NOT ADDED AGAIN\n", same, static_cast<int>(rec->rxFrequency),
                        mode.c_str());
        } else if (Db_AddChannel(rec) == nullptr) {
          Display_ChannelTableFull(static_cast<int>(rec->rxFrequency), rec->rxMode);
        }
      } else {
        Db_DeleteChannel(ev->arg);
      }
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
  // With no call or link the message waits for one: said, or the operator
  // sees nothing happen.
  if (DataMsg_Queue(&request) >= 0 && LinkSm_IsNotInCall() == 1)
    Display_Print("[%s][LOCAL] %s of %d bytes queued: it goes with the next call or link\n", Display_TimeStamp(),
                  dbm ? "DBM" : "DTM", ev->length);
}

}  // namespace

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
      // On a link the call goes as a call on the link, as an AMD does: a new call has
      // no channel to try there and could only fail, where the operator meant to be
      // heard (by a partner that has restarted and holds no link, say).
      Ale_OperatorCall(list, n);
      break;
    }
    case API_EV_CLEAR: {
      int n = Api_ExpandAddresses(ev, list);
      Ale_ClearLink(list, n, "");
      break;
    }
    case API_EV_GLOBAL_ALLCALL:
      Calls_GlobalAllcall(ev->arg, Api_PayloadText(ev));
      break;
    case API_EV_SELECTIVE_ALLCALL: {
      ev->addresses[0][API_ADDRESS_SIZE - 1] = '\0';
      Calls_SelectiveAllcall(ev->arg, ev->addresses[0], Api_PayloadText(ev));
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
      const char *text = Api_PayloadText(ev);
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
  Api_FinishEvent(ev);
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
      Audio_CheckOutputStall();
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
      PollStaleStation(Db_AgeLqa());
      Sounding_Tick();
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

