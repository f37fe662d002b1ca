// Link state machine: net, group, anycall and allcall calls and the
// corresponding exchanges on an established link, with response slots.
#include <cstdint>
#include <cstdio>

#include "ale/frame/ale_frame.h"
#include "ale/frame/aqc_call_req.h"
#include "ale/frame/timing.h"
#include "ale/link/link_sm.h"
#include "ale/link/link_sm_internal.h"
#include "ale/session/context.h"
#include "audio/fsk8.h"
#include "audio/vad.h"
#include "core/db/db.h"
#include "core/display/event_lines.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "datalink/remote.h"
#include "radio/radio.h"

namespace {

void StartTimer(int id, int ms) { Ale_Timers().Start(id, static_cast<unsigned>(ms > 0 ? ms : 0)); }

constexpr int kTwrnRecheckMs = 392;  // one redundant word

void NoHandshakeIdle() {
  Ale_Timers().Stop(EV_SWT_TIMER);
  Ale_Timers().Stop(EV_KEYDOWN_TIMER);
  Ale_Console().NoHandshake();
  LinkSm_ReturnToLinkedIdle();
}

void SendState(int event) {
  const int s = Session().linkState;
  if (event == EV_TRANSMISSION_COMPLETE) {
    Ale_Timers().Start(EV_KEYUP_TIMER, 1);
    return;
  }
  if (event == EV_KEYDOWN_TIMER) {
    switch (s) {
      case LS_NET_WAIT_COMPLETION_OF_CALL:
        LinkSm_PlayVoiceId();
        AleTiming_QueueSlotSection();
        if (Link().scanMode == 2)
          AleFrame_SendScanningCall();
        else
          AleFrame_SendCall();
        break;
      case LS_NET_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT: AleFrame_SendAck(); break;
      case LS_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME: AleFrame_SendLinked(); break;
      case LS_NET_LINKED_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT: AleFrame_SendLinkedAck(); break;
      default: break;
    }
    return;
  }
  if (event != EV_KEYUP_TIMER) return;
  switch (s) {
    case LS_NET_WAIT_COMPLETION_OF_CALL:
      if (AleFrame_GetTerminator() != kTerminatorThisIs) {
        LinkSm_Reset();
      } else if (Link().pendingCall == CALL_ALLCALL) {
        Ale_Console().EventLinked("@?@");
        Radio_ReleaseMute();
        LinkSm_LinkUp();
        Remote_NotifyLinkedAsCaller("*");
      } else {
        Link().twrnExtensions = 0;
        Link().twrnSyncSeen = 0;
        StartTimer(EV_TWRN_TIMER, AleTiming_GetTwrnPeriod());
        Session().linkState = LS_NET_WAIT_RESPONSE;
      }
      break;
    case LS_NET_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT:
      Radio_ReleaseMute();
      LinkSm_LinkUp();
      break;
    case LS_NET_LINKED_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT:
      // The end of an exchange on the link, not a new link: no link-up script
      // or LINKED notice again, and a clear typed meanwhile goes now.
      Radio_ReleaseMute();
      LinkSm_ReturnToLinkedIdle();
      break;
    case LS_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME:
      StartTimer(EV_TWRN_TIMER, AleTiming_GetTwrnPeriod());
      Session().linkState = LS_NET_LINKED_WAIT_RESPONSE;
      break;
    default: break;
  }
}

// States 18 and 25: the station answers in its slot. A TWAN expiry ends the
// wait, but a response already keyed is sent to its end first.
void SlotResponse(int event) {
  const bool linked = Session().linkState == LS_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE;
  switch (event) {
    case EV_SWT_TIMER:
      Link().netKeyed = 1;
      StartTimer(EV_KEYDOWN_TIMER, Ale_Db().GetPttDelay());
      break;
    case EV_KEYDOWN_TIMER:
      if (linked)
        AleFrame_SendLinkedResponse();
      else
        AleFrame_SendResponse();
      break;
    case EV_TRANSMISSION_COMPLETE: Ale_Timers().Start(EV_KEYUP_TIMER, 1); break;
    case EV_KEYUP_TIMER:
      if (linked && Ale_IsAqcMode() && (Aqc_GetThruFirstDe() & AQC_DE_ACK_THIS_FLAG) == 0) {
        // An AQC-ALE answer on the link announces DON'T ACK THIS: no
        // acknowledgement comes, so none is missed (the answer, four words,
        // outlasts a slot of the default width, so TWAN runs out while it goes).
        LinkSm_ReturnToLinkedIdle();
      } else if (Link().twanExpired) {
        if (linked)
          NoHandshakeIdle();
        else
          LinkSm_Reset();
      } else {
        Session().linkState = linked ? LS_NET_LINKED_WAIT_ACKNOWLEDGEMENT : LS_NET_WAIT_ACKNOWLEDGEMENT;
      }
      break;
    case EV_TWAN_TIMER:
      if (Link().netKeyed) {
        Link().twanExpired = 1;
      } else if (linked) {
        NoHandshakeIdle();
      } else {
        LinkSm_Reset();  // back to where the call was heard from
      }
      break;
    default: break;
  }
}

void NetWaitAck(int event) {
  switch (event) {
    case EV_FRAME_FOR_ME:
      LinkedTable_Add(Ale_GetCallerName());
      Ale_Console().EventLinked(Ale_GetCallerName());
      Radio_ReleaseMute();
      LinkSm_StopTimers();
      LinkSm_LinkUp();
      break;
    case EV_AQC_CALL_HANDSHAKE:
    case EV_AQC_INLINK:
      LinkedTable_Add(LinkSm_AqcCaller(event));
      Ale_Console().EventAqcLinked(LinkSm_AqcCaller(event));
      Radio_ReleaseMute();
      LinkSm_StopTimers();
      LinkSm_LinkUp();
      break;
    case EV_TWAN_TIMER:
      if (LinkSm_IsWordSync()) {
        Link().twanSyncSeen = 1;
      } else if (FskDemod_GetActivity() != 0 && Link().twanExtensions < kMaxTwrExtensions) {
        // The acknowledgement may have begun without a word yet: the caller's TWRN
        // leaves only a few word periods for its key-up and the first word. Wait
        // one TWR more while the channel is active, a bounded number of times.
        ++Link().twanExtensions;
        Ale_Timers().Start(EV_TWAN_TIMER, static_cast<unsigned>(Ale_TwrPeriod()));
      } else {
        LinkSm_Reset();
      }
      break;
    case EV_RX_FRAME_END:
      if (Link().twanSyncSeen == 1 && Link().twanExtensions < kMaxTwrExtensions) {
        // TWAN ran out during a frame that was not the acknowledgement: a later
        // member's response whose keying slipped by an audio block. The caller
        // acknowledges after it, so wait one TWR more, a bounded number of times.
        Link().twanSyncSeen = 0;
        ++Link().twanExtensions;
        Ale_Timers().Start(EV_TWAN_TIMER, static_cast<unsigned>(Ale_TwrPeriod()));
      } else if (Link().twanSyncSeen == 1) {
        LinkSm_Reset();
      }
      break;
    case EV_RESET_MODEM:
      if (Link().twanSyncSeen == 1) LinkSm_Reset();
      break;
    default: break;
  }
}

// The wait for responses is over: acknowledge whoever answered, or try the next
// channel, or give up.
void NetResponsesOver() {
  if (LinkedTable_Count() > 0) {
    LinkedTable_AddressAll();
    LinkSm_KeyDown(LS_NET_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT);
  } else if (Link().pendingCall == CALL_ANYCALL) {
    LinkSm_CallFailed();
    LinkSm_Reset();
  } else if (Scan_NextChannel() == 0 && Link().scanMode == 2) {
    StartTimer(EV_TWT_TIMER, AleTiming_GetTwtPeriod());
    Session().linkState = LS_LISTEN_FOR_ACTIVITY_BEFORE_CALL;
  } else {
    // Message delivery learns of a failed net or group call as of any other.
    LinkSm_CallFailed();
    LinkSm_Reset();
  }
}

void NetWaitResponse(int event) {
  switch (event) {
    case EV_FRAME_FOR_ME: {
      const char *caller = Ale_GetCallerName();
      CalledList_Remove(caller);
      LinkedTable_Add(caller);
      Ale_Console().EventLinked(caller);
      Remote_NotifyLinkedAsCaller(caller);
      if (Link().twrnSyncSeen) NetResponsesOver();
      break;
    }
    case EV_AQC_CALL_HANDSHAKE: {
      const char *caller = LinkSm_AqcCaller(event);
      CalledList_Remove(caller);
      LinkedTable_Add(caller);
      Ale_Console().EventAqcLinked(caller);
      Remote_NotifyLinkedAsCaller(caller);
      break;
    }
    case EV_RX_FRAME_END:
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
      if (Link().twrnSyncSeen) NetResponsesOver();
      break;
    case EV_TWRN_TIMER:
      // Every answering station adds its own key-up delay to its slot, so the last
      // response may still be on the air when TWRN runs out: a frame being received
      // is awaited to its end, and a busy channel is looked at again shortly (a
      // bounded number of times), rather than cut off.
      if (LinkSm_IsWordSync()) {
        Link().twrnSyncSeen = 1;
      } else if (FskDemod_GetActivity() != 0 && Link().twrnExtensions < kMaxTwrExtensions) {
        ++Link().twrnExtensions;
        StartTimer(EV_TWRN_TIMER, kTwrnRecheckMs);
      } else {
        NetResponsesOver();
      }
      break;
    case EV_RESET_MODEM: NetResponsesOver(); break;
    default: break;
  }
}

void NetLinkedWaitAck(int event) {
  if (LinkSm_IsAqcProbe(event) || event == EV_AQC_FRAME_BEGIN) {
    LinkSm_ReturnToLinkedIdle();
    return;
  }
  switch (event) {
    case EV_FRAME_FOR_ME:
      LinkSm_StopTimers();
      LinkSm_ReturnToLinkedIdle();
      break;
    case EV_TWAN_TIMER:
      if (LinkSm_IsWordSync()) {
        Link().twanSyncSeen = 1;
      } else {
        Ale_Console().NoHandshake();
        LinkSm_ReturnToLinkedIdle();
      }
      break;
    case EV_RX_FRAME_END:
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
    case EV_RESET_MODEM:
      if (Link().twanSyncSeen == 1) {
        Ale_Console().NoHandshake();
        LinkSm_ReturnToLinkedIdle();
      }
      break;
    case EV_AQC_INLINK: LinkSm_InlinkThenIdle(event); break;
    default: break;
  }
}

void NetLinkedWaitResponse(int event) {
  if (LinkSm_IsAqcProbe(event) || event == EV_AQC_FRAME_BEGIN || event == EV_RESET_MODEM) {
    LinkSm_ReturnToLinkedIdle();
    return;
  }
  switch (event) {
    case EV_FRAME_FOR_ME: Ale_Console().EventRespond(Ale_GetCallerName()); break;
    case EV_TWRN_TIMER: LinkSm_KeyDown(LS_NET_LINKED_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT); break;
    case EV_AQC_INLINK: LinkSm_InlinkThenIdle(event); break;
    default: break;
  }
}

}  // namespace

void LinkSm_NetStates(int event) {
  switch (Session().linkState) {
    case LS_NET_WAIT_COMPLETION_OF_RESPONSE:
    case LS_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE: SlotResponse(event); break;
    case LS_NET_WAIT_ACKNOWLEDGEMENT: NetWaitAck(event); break;
    case LS_NET_WAIT_RESPONSE: NetWaitResponse(event); break;
    case LS_NET_LINKED_WAIT_ACKNOWLEDGEMENT: NetLinkedWaitAck(event); break;
    case LS_NET_LINKED_WAIT_RESPONSE: NetLinkedWaitResponse(event); break;
    default: SendState(event); break;
  }
}
