// Link state machine: answering and placing individual calls, the idle link,
// exchanges on the link and taking it down.
#include <cstdio>
#include <cstring>

#include "ale/frame/ale_frame.h"
#include "ale/frame/aqc_call_req.h"
#include "ale/frame/aqc_rx.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/timing.h"
#include "ale/link/ambush.h"
#include "ale/link/aqc_handshake.h"
#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "ale/link/link_sm_internal.h"
#include "ale/msg/data_msg.h"
#include "ale/session/context.h"
#include "ale/word/aqc_word.h"
#include "audio/fsk8.h"
#include "audio/vad.h"
#include "core/db/db.h"
#include "core/display/event_lines.h"
#include "core/events.h"
#include "core/notify.h"
#include "core/soft_timer.h"
#include "datalink/remote.h"
#include "radio/radio.h"

namespace {

void StartTimer(int id, int ms) { Ale_Timers().Start(id, static_cast<unsigned>(ms > 0 ? ms : 0)); }

void Linked(const char *caller, bool aqc) {
  LinkedTable_Add(caller);
  if (aqc)
    Ale_Console().EventAqcLinked(caller);
  else
    Ale_Console().EventLinked(caller);
  Radio_ReleaseMute();
}

// The frame started from the link is a CALL typed on an AQC-ALE link.
bool AqcCallOnLink() {
  return Ale_IsAqcMode() && Link().typedCallOnAir && Link().pendingCall == CALL_INDIVIDUAL;
}

void TransmitCommon(int event) {
  if (event == EV_TRANSMISSION_COMPLETE) Ale_Timers().Start(EV_KEYUP_TIMER, 1);
}

void SendState(int event) {
  const int s = Session().linkState;
  if (event == EV_TRANSMISSION_COMPLETE) {
    TransmitCommon(event);
    return;
  }
  if (event == EV_KEYDOWN_TIMER) {
    switch (s) {
      case LS_IND_WAIT_COMPLETION_OF_RESPONSE: AleFrame_SendResponse(); break;
      case LS_IND_WAIT_COMPLETION_OF_CALL:
        LinkSm_PlayVoiceId();
        if (Link().pendingCall == CALL_AMBUSH)
          AleFrame_SendLinked();
        else if (Link().scanMode == 2)
          AleFrame_SendScanningCall();
        else
          AleFrame_SendCall();
        break;
      case LS_IND_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT: AleFrame_SendAck(); break;
      case LS_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME:
        if (Link().pendingCall == CALL_LINKED_REPORT) {
          AleFrame_SendLinkedReport();
        } else {
          LinkSm_PlayVoiceIdIfDue();
          // A CALL typed on an AQC-ALE link goes as an AQC-ALE call: a linked frame
          // (a THRU pair) is nothing to a station that no longer holds the link.
          if (AqcCallOnLink())
            AleFrame_SendCall();
          else
            AleFrame_SendLinked();
        }
        break;
      // The answer to an AQC-ALE call on the link, and the acknowledgement of
      // one's answer, are those of a call too.
      case LS_IND_LINKED_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT:
        if (Link().aqcCallOnLink)
          AleFrame_SendAck();
        else
          AleFrame_SendLinkedAck();
        break;
      case LS_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE:
        if (Link().aqcCallOnLink)
          AleFrame_SendResponse();
        else
          AleFrame_SendLinkedResponse();
        break;
      case LS_LINKED_BRINGING_DOWN_LINK:
        LinkSm_PlayVoiceId();
        if (Link().pendingCall == CALL_POLL || Link().pendingCall == CALL_AMBUSH)
          AleFrame_SendAck();
        else
          AleFrame_SendTerminate();
        break;
      default: break;
    }
    return;
  }
  if (event != EV_KEYUP_TIMER) return;
  switch (s) {
    case LS_IND_WAIT_COMPLETION_OF_RESPONSE:
      Link().twrExtensions = 0;
      StartTimer(EV_TWR_TIMER, Ale_TwrtPeriod());
      Session().linkState = LS_IND_WAIT_ACKNOWLEDGEMENT;
      break;
    case LS_IND_WAIT_COMPLETION_OF_CALL:
      if (AleFrame_GetTerminator() == kTerminatorThisIs) {
        StartTimer(EV_TWRT_TIMER, Ale_TwrtPeriod());
        Session().linkState = LS_IND_WAIT_RESPONSE;
      } else {
        LinkSm_Reset();
      }
      break;
    case LS_IND_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT:
      Radio_ReleaseMute();
      LinkSm_LinkUp();
      Remote_NotifyLinkedAsCaller("");
      break;
    case LS_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME:
      if (AqcCallOnLink()) {
        // The called station answers as to any AQC-ALE call.
        StartTimer(EV_TWR_TIMER, Ale_TwrtPeriod());
        Session().linkState = LS_IND_LINKED_WAIT_RESPONSE;
        break;
      }
      if (Ale_IsAqcMode()) {
        Ale_MoveToAqcChannel();
        if (CallReq_GetTransactionCode() == AQC_TC_DIRECTED_TERMINATE && !AleFrame_IsTerminateAfterSend()) {
          // Terminate Other Address: the station told to leave is no longer linked
          // here either; the code is not kept for the frames that follow.
          CallReq_SetTransactionCode(AQC_TC_RESERVED_0);
          const char *gone = AleFrame_GetFirstToAddress();
          LinkedTable_RemoveAddress(gone);
          Ale_Console().EventCleared(gone);
          if (LinkedTable_Count() == 0) {
            Remote_NotifyAmdSent("");
            LinkSm_Unlink();
            break;
          }
        }
        // A frame that announced "DON'T ACK THIS" gets no answer: waiting for
        // one only ends in NO HANDSHAKE RECEIVED, though the frame was heard.
        if (AleFrame_IsNoReplyExpected() || (Aqc_GetThruFirstDe() & AQC_DE_ACK_THIS_FLAG) == 0) {
          // The exchange on the link is over (no new link: no link-up script,
          // no LINKED notice), and a clear typed meanwhile goes now.
          Ale_CancelAqcChannelMove();
          LinkSm_ReturnToLinkedIdle();
          Remote_NotifyAmdSent("");
        } else if (AleFrame_IsTerminateAfterSend()) {
          // The link ends here: through the unlink procedure, so that the
          // data link hears of it and the link-down scripts run.
          Remote_NotifyAmdSent("");
          LinkSm_Unlink();
        } else {
          StartTimer(EV_TWR_TIMER, Ale_TwrPeriod());
          Session().linkState = LS_IND_LINKED_WAIT_RESPONSE;
        }
        break;
      }
      // A frame that waits for no answer ends its exchange once sent. The link
      // was up before it: no link-up script, no LINKED notice again, and a
      // clear typed while it went goes now.
      switch (Link().pendingCall) {
        case CALL_INDIVIDUAL:
          if (Ale_Db().IsLinkedTwx() == 1) {
            StartTimer(EV_TWR_TIMER, Ale_TwrPeriod());
            Session().linkState = LS_IND_LINKED_WAIT_RESPONSE;
          } else {
            // Without Linked TWX a frame on the link waits for no answer: sent is
            // all there is to know.
            if (Link().typedCallOnAir) Ale_Console().EventLinked(AleFrame_ToAddressText());
            Link().typedCallOnAir = 0;
            LinkSm_ReturnToLinkedIdle();
            Remote_NotifyAmdSent("");
          }
          break;
        case CALL_ALLCALL:
        case CALL_INLINK:
          LinkSm_ReturnToLinkedIdle();
          Remote_NotifyAmdSent("");
          break;
        default: LinkSm_ReturnToLinkedIdle(); break;
      }
      break;
    case LS_IND_LINKED_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT:
      Radio_ReleaseMute();
      Remote_NotifyAmdSent("");
      LinkSm_ReturnToLinkedIdle();
      break;
    case LS_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE:
      if (Session().dataAckExchanged) {
        LinkSm_ReturnToLinkedIdle();
      } else {
        // The acknowledgement of an answer to an AQC-ALE call comes as late as
        // that of any call answered.
        StartTimer(EV_TWR_TIMER, Link().aqcCallOnLink ? Ale_TwrtPeriod() : Ale_TwrPeriod());
        Session().linkState = LS_IND_LINKED_WAIT_ACKNOWLEDGEMENT;
      }
      break;
    case LS_LINKED_BRINGING_DOWN_LINK:
      if (Ale_IsAqcMode() && AleFrame_IsTerminateAfterSend()) {
        // Terminate Own Address: every station of the link was told to leave
        // ("?@?"), and this station leaves too, naming them as cleared.
        AleFrame_SetTerminateAfterSend(0);
        LinkedTable_AddressAll();
        LinkedTable_Clear();
      }
      if (LinkedTable_Count() == 0) {
        Ale_Console().EventCleared(AleFrame_ToAddressText());
        LinkSm_Unlink();
      } else {
        LinkSm_ReturnToLinkedIdle();
      }
      break;
    default: break;
  }
}

void WaitAck(int event) {
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN: Ale_Timers().Stop(EV_TWR_TIMER); break;
    case EV_FRAME_FOR_ME: {
      const char *caller = Ale_GetCallerName();
      Linked(caller, false);
      LinkSm_LinkUp();
      Remote_NotifyLinkedAsCalled(caller);
      Notify_IncomingCallAlarm();
      break;
    }
    case EV_RX_FRAME_END:
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
    case EV_AQC_NOT_FOR_ME:
    case EV_RESET_MODEM: LinkSm_Reset(); break;
    case EV_TWR_TIMER:
      // Activity extends the wait, a bounded number of times.
      if (FskDemod_GetActivity() != 0 && Link().twrExtensions < kMaxTwrExtensions) {
        ++Link().twrExtensions;
        StartTimer(EV_TWR_TIMER, Ale_TwrPeriod());
      } else {
        LinkSm_Reset();
      }
      break;
    case EV_AQC_CALL_HANDSHAKE:
    case EV_AQC_INLINK: {
      const char *caller = LinkSm_AqcCaller(event);
      Linked(caller, true);
      LinkSm_LinkUp();
      Remote_NotifyLinkedAsCalled(caller);
      break;
    }
    default: break;
  }
}

void NoResponse() {
  if (Scan_NextChannel() == 0 && Link().scanMode == 2) {
    StartTimer(EV_TWT_TIMER, AleTiming_GetTwtPeriod());
    VoiceDet_Reset();
    Session().linkState = LS_LISTEN_FOR_ACTIVITY_BEFORE_CALL;
  } else {
    LinkSm_CallFailed();
    LinkSm_Reset();
  }
}

void WaitResponse(int event) {
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN: Ale_Timers().Stop(EV_TWRT_TIMER); break;
    case EV_TWRT_TIMER:
    case EV_RX_FRAME_END:
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
    case EV_AQC_FRAME_END:
    case EV_AQC_NOT_FOR_ME:
    case EV_RESET_MODEM: NoResponse(); break;
    case EV_FRAME_FOR_ME: {
      char caller[kLinkNameSize];
      snprintf(caller, sizeof caller, "%s", Ale_GetCallerName());
      if (Link().pendingCall == CALL_POLL) {
        Ale_QueuePollAck();
        AleFrame_SetTerminatorThisWas();
        Ale_Console().EventPolled(caller);
        LinkSm_KeyDown(LS_LINKED_BRINGING_DOWN_LINK);
      } else if (Link().pendingCall == CALL_AMBUSH) {
        if (Ambush_GetTerminate(caller)) {
          AleFrame_SetTerminatorThisWas();
          Ale_Console().EventAmbushed(caller);
          LinkSm_KeyDown(LS_LINKED_BRINGING_DOWN_LINK);
        } else {
          AleFrame_SetTerminatorThisIs();
          LinkedTable_Add(caller);
          Ale_Console().EventAmbushed(caller);
          LinkSm_KeyDown(LS_IND_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT);
        }
        Ambush_RemoveAddress(caller);
      } else {
        CalledList_Remove(caller);
        LinkedTable_Add(caller);
        LinkSm_KeyDown(LS_IND_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT);
        Ale_Console().EventLinked(caller);
      }
      break;
    }
    case EV_FRAME_FOR_ME_CLEAR:
      Ale_Console().EventCleared(Ale_GetCallerName());
      LinkSm_Reset();
      break;
    case EV_AQC_CALL_HANDSHAKE: {
      const char *caller = LinkSm_AqcCaller(event);
      CalledList_Remove(caller);
      LinkedTable_Add(caller);
      Ale_Console().EventAqcLinked(caller);
      LinkSm_KeyDown(LS_IND_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT);
      break;
    }
    default: break;
  }
}

void NetResponseOnLink() {
  StartTimer(EV_SWT_TIMER, AleTiming_GetSwtPeriod());
  StartTimer(EV_TWAN_TIMER, LinkSm_BeginTwan());
  Link().twanExpired = 0;
  Link().netKeyed = 0;
  Session().linkState = LS_NET_LINKED_WAIT_COMPLETION_OF_RESPONSE;
}

// A frame started from the idle link: postponed while a word is received or
// the 110A modem has the channel.
// True when it is keyed now.
bool StartLinkedFrame(int event, int kind, int state, bool restartTwa) {
  if (restartTwa) AleTiming_StartTwaTimer();
  if (LinkSm_IsChannelTaken()) {
    LinkSm_RetryLater(event);
    return false;
  }
  Session().dataAckExchanged = 0;
  Link().pendingCall = kind;
  AleFrame_SetTerminatorThisIs();
  Calls_LinkedCallGoes(event);
  LinkSm_KeyDown(state);
  return true;
}

// An AQC-ALE frame to every station of the link ("?@?") that asks for an
// acknowledgement names them instead: with no TO pair of its own each station
// answers in the last response slot, long after the sender has stopped waiting,
// and all of them in that same slot. Named, each answers in its own slot, as
// when the operator lists them. True when they are several (a group frame).
bool NameTheLinkedStations() {
  if (!Ale_IsAqcMode() || CallReq_GetAckRequestFlag() != 1) return false;
  if (std::strcmp(AleFrame_GetFirstToAddress(), "?@?") != 0 || LinkedTable_Count() == 0) return false;
  LinkedTable_AddressAll();
  if (LinkedTable_Count() < 2) return false;
  const char *list[kLinkedTableSize];
  int n = 0;
  for (int i = 0; i < kLinkedTableSize; ++i)
    if (const char *name = LinkedTable_GetName(i); name[0]) list[n++] = name;
  AleTiming_SetGroupTwrn(list, n, AleFrame_GetFromAddress(), Ale_Db().IsLqaEnabled());
  return true;
}

void LinkedIdle(int event) {
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN: Session().dataAckExchanged = 0; break;
    case EV_RX_FRAME_END: AleFrame_DropResponseSections(); break;
    case EV_FRAME_FOR_ME: {
      AleTiming_StartTwaTimer();
      const OwnAddressRecord *own = Ale_GetCalledOwnAddress();
      if (own) AleFrame_SetFromAddress(own->name);
      AleFrame_SetTerminatorThisIs();
      AleFrame_SetToAddress(Ale_GetCallerName());
      const int kind = Ale_GetReceivedCallKind();
      if (kind == CALL_INDIVIDUAL) {
        // A call (a frame with a scanning section) from a station of the link
        // comes from one that no longer holds it (it started again, or lost
        // it): it is answered as a new link, whatever Linked TWX says, so that
        // both ends hold the link again.
        Link().relinkCall = Ale_GetReceivedScanningCall();
        if (Link().relinkCall == 1 || AleFrame_AnySectionQueued() || Ale_Db().IsLinkedTwx() == 1)
          LinkSm_KeyDown(LS_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE);
      } else if (kind == CALL_NET || kind == CALL_GROUP) {
        NetResponseOnLink();
      }
      break;
    }
    case EV_FRAME_FOR_ME_CLEAR:
    case EV_FRAME_GLOBAL_CLEAR:
      // A THIS WAS for this station from one it holds no link with clears nothing:
      // near the noise floor it is most often the linked station's own terminator
      // misread, and a CLEARED line would name a station never on the air.
      if (event == EV_FRAME_FOR_ME_CLEAR && !LinkedTable_Contains(Ale_GetCallerName())) break;
      LinkedTable_RemoveAddress(Ale_GetCallerName());
      Ale_Console().EventCleared(Ale_GetCallerName());
      if (LinkedTable_Count() == 0 || event == EV_FRAME_GLOBAL_CLEAR) LinkSm_Unlink();
      break;
    case EV_INITIATE_FRAME:
      Link().pendingCall = CALL_INDIVIDUAL;
      StartLinkedFrame(event, CALL_INDIVIDUAL, LS_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, false);
      break;
    case EV_INITIATE_DATA_FRAME:
      Ale_SetDataFrameSent();
      Link().pendingCall = CALL_INDIVIDUAL;
      StartLinkedFrame(event, CALL_INDIVIDUAL, LS_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, false);
      break;
    case EV_INITIATE_CLEAR:
      if (Calls_IsClearHeld()) {
        Calls_RunHeldClear();  // set up again, as the frames since may have changed it
        break;
      }
      AleTiming_StartTwaTimer();
      Link().pendingCall = CALL_INDIVIDUAL;
      if (LinkSm_IsChannelTaken()) {
        Calls_HoldClear();
        LinkSm_RetryLater(event);
      } else {
        Calls_ClearGoes();
        Calls_LinkedCallGoes(event);
        LinkSm_KeyDown(LS_LINKED_BRINGING_DOWN_LINK);
      }
      break;
    case EV_INITIATE_INDIVIDUAL_CALL:
      if (NameTheLinkedStations()) {
        StartLinkedFrame(EV_INITIATE_GROUP_CALL, CALL_GROUP, LS_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, true);
        break;
      }
      if (StartLinkedFrame(event, CALL_INDIVIDUAL, LS_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, true) &&
          Link().typedCallAsked) {
        Link().typedCallAsked = 0;
        Link().typedCallOnAir = 1;
        Ale_Console().EventCalling(AleFrame_ToAddressText());
      }
      break;
    case EV_INITIATE_ALLCALL:
      StartLinkedFrame(event, CALL_ALLCALL, LS_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, true);
      break;
    case EV_INITIATE_INLINKCALL:
      StartLinkedFrame(event, CALL_INLINK, LS_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, true);
      break;
    case EV_INITIATE_NET_CALL:
      StartLinkedFrame(event, CALL_NET, LS_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, true);
      break;
    case EV_INITIATE_GROUP_CALL:
      StartLinkedFrame(event, CALL_GROUP, LS_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, true);
      break;
    case EV_INITIATE_ANYCALL:
      StartLinkedFrame(event, CALL_ANYCALL, LS_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, true);
      break;
    case EV_INITIATE_LINKED_REPORT:
      if (LinkSm_IsChannelTaken()) break;  // a report is not worth a retry
      Session().dataAckExchanged = 0;
      Link().pendingCall = CALL_LINKED_REPORT;
      AleFrame_SetTerminatorThisIs();
      LinkSm_KeyDown(LS_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME);
      break;
    case EV_SM_POLL_TIMER:
      if (AleFrame_HasCallSections()) {
        StartTimer(EV_INITIATE_DATA_FRAME, DataMsg_GetRetryWait());
      } else {
        DataMsg_Service();
        Ale_Timers().Start(EV_SM_POLL_TIMER, 100);
      }
      break;
    case EV_TWACK_TIMER: CallReq_SendNak(); break;
    case EV_TWACK_RESP_TIMER: Ale_Console().NoHandshake(); break;
    case EV_AQC_CALL_HANDSHAKE: {
      // An AQC-ALE call for this station comes from one that holds no link with
      // it (started again, or lost it) or a station joining: answered as a call,
      // as in 2G, so that both ends hold the link again. Other handshakes (a late
      // answer or acknowledgement) change nothing.
      const AqcEventRecord *rec = AqcRx_GetEventRecord(event);
      if (!rec || !AqcRx_IsCallHandshake(*rec)) break;
      AleTiming_StartTwaTimer();
      Ale_SetAlternateMode(1);
      AleFrame_SetFromAddress(rec->called);
      AleFrame_SetToAddress(rec->caller);
      AleFrame_SetTerminatorThisIs();
      Ale_SetReceivedCallKind(CALL_INDIVIDUAL);
      Link().aqcCallOnLink = 1;
      LinkSm_KeyDown(LS_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE);
      break;
    }
    case EV_AQC_INLINK: {
      const AqcEventRecord *rec = AqcRx_GetEventRecord(event);
      if (!rec) break;
      const int r = Ale_ProcessHandshakeResult(*rec);
      if (rec->inlink == 0 || rec->transactionCode == AQC_TC_DIRECTED_TERMINATE) {
        if (LinkedTable_Count() == 0) LinkSm_Unlink();
      } else if (r == 1) {
        LinkSm_KeyDown(LS_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE);
      } else if (r == 2) {
        NetResponseOnLink();
      }
      break;
    }
    default: break;
  }
}

// A handshake from the station this one called or answered on the link (the
// first station of the frame's TO list): a THIS IS pair of any other (a word
// misread at a frame's start) is no answer.
bool FromStationOfTheCall(int event) {
  char to[7] = {};
  std::snprintf(to, sizeof to, "%s", AleFrame_GetFirstToAddress());
  Aqc_StripPadding(to);
  return std::strcmp(to, LinkSm_AqcCaller(event)) == 0;
}

// The answer to an AQC-ALE call on the link acknowledged: linked again, and said so.
void AqcLinkedAgain(int event) {
  const char *caller = LinkSm_AqcCaller(event);
  CalledList_Remove(caller);
  if (!LinkedTable_Contains(caller)) LinkedTable_Add(caller);
  Ale_Console().EventAqcLinked(caller);
}

void LinkedWaitAck(int event) {
  if (event == EV_AQC_CALL_HANDSHAKE && Link().aqcCallOnLink && FromStationOfTheCall(event)) {
    AqcLinkedAgain(event);
    LinkSm_ReturnToLinkedIdle();
    return;
  }
  if (LinkSm_IsAqcProbe(event)) {
    LinkSm_ReturnToLinkedIdle();
    return;
  }
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN: Ale_Timers().Stop(EV_TWR_TIMER); break;
    case EV_RX_FRAME_END:
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
    case EV_RESET_MODEM: StartTimer(EV_TWR_TIMER, Ale_TwrPeriod()); break;
    case EV_FRAME_FOR_ME:
      // The acknowledgement of a new call: linked again, and said so.
      if (!LinkedTable_Contains(Ale_GetCallerName()) || Link().relinkCall == 1) {
        if (!LinkedTable_Contains(Ale_GetCallerName())) LinkedTable_Add(Ale_GetCallerName());
        Ale_Console().EventLinked(Ale_GetCallerName());
      }
      Link().relinkCall = 0;
      LinkSm_ReturnToLinkedIdle();
      break;
    case EV_TWR_TIMER:
      Link().relinkCall = 0;
      LinkSm_ReturnToLinkedIdle();
      break;
    case EV_AQC_INLINK: LinkSm_InlinkThenIdle(event); break;
    default: break;
  }
}

// No answer to a frame on the link: the link stays up; the operator's call failed.
void NoLinkedResponse() {
  if (Link().typedCallOnAir)
    Ale_Console().EventFailed(AleFrame_ToAddressText());
  else
    Ale_Console().NoHandshake();
}

void LinkedWaitResponse(int event) {
  if (event == EV_AQC_CALL_HANDSHAKE && AqcCallOnLink() && FromStationOfTheCall(event)) {
    // The answer to a CALL typed on the link: linked, then acknowledged as a call.
    AqcLinkedAgain(event);
    Link().typedCallOnAir = 0;
    Link().aqcCallOnLink = 1;
    LinkSm_KeyDown(LS_IND_LINKED_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT);
    return;
  }
  if (LinkSm_IsAqcProbe(event)) {
    if (AqcCallOnLink()) NoLinkedResponse();
    LinkSm_ReturnToLinkedIdle();
    return;
  }
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN: Ale_Timers().Stop(EV_TWR_TIMER); break;
    case EV_RX_FRAME_END:
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
    case EV_AQC_FRAME_END:
    case EV_RESET_MODEM:
      NoLinkedResponse();
      LinkSm_ReturnToLinkedIdle();
      break;
    case EV_TWR_TIMER:
      Ale_ReturnFromAqcChannel();
      NoLinkedResponse();
      LinkSm_ReturnToLinkedIdle();
      break;
    case EV_FRAME_FOR_ME:
      // The called station answered: linked (again, for one that had lost the link).
      if (Link().typedCallOnAir) Ale_Console().EventLinked(Ale_GetCallerName());
      Link().typedCallOnAir = 0;
      if (Session().dataAckExchanged || Ale_IsDataFrameSent()) {
        Remote_NotifyAmdSent("");
        LinkSm_ReturnToLinkedIdle();
      } else {
        LinkSm_KeyDown(LS_IND_LINKED_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT);
      }
      break;
    case EV_AQC_INLINK: LinkSm_InlinkThenIdle(event); break;
    default: break;
  }
}

}  // namespace

void LinkSm_IndStates(int event) {
  switch (Session().linkState) {
    case LS_IND_WAIT_ACKNOWLEDGEMENT: WaitAck(event); break;
    case LS_IND_WAIT_RESPONSE: WaitResponse(event); break;
    case LS_LINKED_IDLE: LinkedIdle(event); break;
    case LS_IND_LINKED_WAIT_ACKNOWLEDGEMENT: LinkedWaitAck(event); break;
    case LS_IND_LINKED_WAIT_RESPONSE: LinkedWaitResponse(event); break;
    default: SendState(event); break;
  }
}
