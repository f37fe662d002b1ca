// Link state machine: scanning, pausing, listening before a call, and the
// sounding and report states.
#include <cstring>

#include "ale/frame/ale_frame.h"
#include "ale/frame/aqc_rx.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/frame/timing.h"
#include "ale/link/ambush.h"
#include "ale/link/link_sm.h"
#include "ale/link/link_sm_internal.h"
#include "ale/link/monitor.h"
#include "ale/session/context.h"
#include "ale/word/word_decoder.h"
#include "ale/word/word_modes.h"
#include "audio/fsk8.h"
#include "audio/signal_quality.h"
#include "audio/vad.h"
#include "core/db/db.h"
#include "core/display/event_lines.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "datalink/remote.h"
#include "radio/radio.h"

namespace {

// Converts the listen time setting from seconds to milliseconds. A negative setting counts as
// zero, because casting it to unsigned would give an enormous dwell; 5 gives 5000.
unsigned ListenMs() {
  const int s = Ale_Db().GetListenTime();
  return static_cast<unsigned>(s > 0 ? s : 0) * 1000u;
}

// Hands the event to the monitor when calls between others are followed.
void ListenOrReset(int event) {
  if (Ale_Db().IsListenCalls() == 1)
    MonitorSm_OnEvent(event);
  else
    LinkSm_Reset();
}

// Used from the two pause states. A dwell timer may still be running here, but ScanningStopped has
// no case for EV_DWELL_TIMER, so its expiry does nothing there.
void StopScanning() {
  Ale_Db().ClearScanningActive();
  Link().scanMode = 1;
  Session().linkState = LS_SCANNING_STOPPED;
}

// The scanning flag goes up before the reset, so that it is already in place when LinkSm_Reset
// runs.
void StartScanFromPause() {
  Ale_Db().SetScanningActive();
  LinkSm_Reset();
}

// The own address called and the caller become FROM and TO of the reply.
void AddressReply() {
  // When no own address is found, FROM keeps whatever it held before; TO and the terminator are
  // set regardless.
  const OwnAddressRecord *own = Ale_GetCalledOwnAddress();
  if (own) AleFrame_SetFromAddress(own->name);
  AleFrame_SetToAddress(Ale_GetCallerName());
  AleFrame_SetTerminatorThisIs();
}

// The probe's own address and caller become FROM and TO of the reply.
const AqcEventRecord *AqcReply(int event) {
  // An event without a record yields null and leaves the frame's addresses untouched, so callers
  // that read the record must test it first.
  const AqcEventRecord *r = AqcRx_GetEventRecord(event);
  if (!r) return nullptr;
  AleFrame_SetFromAddress(r->called);
  AleFrame_SetToAddress(r->caller);
  AleFrame_SetTerminatorThisIs();
  return r;
}

// Only the stop and start commands lead out of this state; other events are dropped.
void NullState(int event) {
  switch (event) {
    case EV_STOP_SCAN:
      Ale_Db().ClearScanningActive();
      Link().scanMode = 1;
      Link().returnState = LS_SCANNING_STOPPED;
      Session().linkState = LS_SCANNING_STOPPED;
      break;
    case EV_START_SCAN:
      Link().returnState = LS_SCANNING;
      Ale_Db().SetScanningActive();
      LinkSm_Reset();
      // The state is set after the reset and taken from returnState, so the value stored above
      // decides it unless the reset changes that field.
      Session().linkState = Link().returnState;
      break;
    default: break;
  }
}

// Goes straight to key-down instead of through LinkSm_BeginCall. The current state must be saved
// in returnState before LinkSm_KeyDown is handed the next one.
void AmbushCall() {
  Ale_Timers().StopScanCountdown();
  Link().pendingCall = CALL_AMBUSH;
  LinkedTable_Clear();
  VoiceDet_Reset();
  Link().returnState = Session().linkState;
  LinkSm_KeyDown(LS_IND_WAIT_COMPLETION_OF_CALL);
}

// Handles events while the radio stays on one channel. Start and toggle mean the same here, since
// there is no running scan to stop.
void ScanningStopped(int event) {
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN:
      // Remembering the stopped state lets CallWhileListening go back to it. No dwell is started
      // here; AfterWordSync starts one when the frame ends.
      Link().returnState = LS_SCANNING_STOPPED;
      Ale_SetAlternateMode(event == EV_AQC_FRAME_BEGIN);
      Radio_TuneAntenna();
      Ale_ResetSlotWidths();
      Session().linkState = LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC;
      break;
    case EV_INITIATE_FRAME:
    case EV_INITIATE_DATA_FRAME:
    case EV_INITIATE_INDIVIDUAL_CALL: LinkSm_BeginCall(CALL_INDIVIDUAL); break;
    case EV_INITIATE_NET_CALL: LinkSm_BeginCall(CALL_NET); break;
    case EV_INITIATE_GROUP_CALL: LinkSm_BeginCall(CALL_GROUP); break;
    case EV_INITIATE_ALLCALL: LinkSm_BeginCall(CALL_ALLCALL); break;
    case EV_INITIATE_ANYCALL: LinkSm_BeginCall(CALL_ANYCALL); break;
    case EV_INITIATE_AMBUSH_CALL: AmbushCall(); break;
    case EV_STOP_SCAN:
      Ale_Db().ClearScanningActive();
      Link().shownState = LS_NULL_STATE;
      Link().scanMode = 1;
      break;
    case EV_START_SCAN:
    case EV_TOGGLE_SCANNING:
      Link().scanMode = 2;
      Ale_Db().SetScanningActive();
      Link().returnState = LS_SCANNING;
      LinkSm_Reset();
      Session().linkState = LS_SCANNING;
      break;
    default: break;
  }
}

// Holds the channel for ms milliseconds. The scan countdown has to stop, or the next step would
// leave the channel during the pause; PauseScan uses up dwellExtensions when the dwell runs out.
void PauseOnActivity(unsigned ms) {
  Link().dwellExtensions = 2;
  Link().returnState = LS_SCANNING;
  Ale_Timers().StopScanCountdown();
  Ale_Timers().Start(EV_DWELL_TIMER, ms);
  Session().linkState = LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL;
}

// Prepares a sounding or report: the radio moves to soundChannel, which need not be the one the
// scan is on, and listens there for the Twt period. ListenBeforeSounding then decides whether to
// send.
void StartSoundingListen(int listenState) {
  Link().heldSounding = 0;  // one due while paused waits for the next minute's step
  Ale_Timers().StopScanCountdown();
  VoiceDet_Reset();
  Radio_TuneChannel(Ale_Db().GetChannel(Link().soundChannel));
  Radio_TuneAntenna();
  Ale_Timers().Start(EV_TWT_TIMER, static_cast<unsigned>(AleTiming_GetTwtPeriod()));
  Link().returnState = LS_SCANNING;
  Session().linkState = listenState;
}

void Scanning(int event) {
  switch (event) {
    case EV_SCAN_TIMER: {
      // The level is recorded while the radio is still on this channel, before Radio_ScanStep
      // moves it on.
      FskDemod_UpdateChannelLevel(Ale_Db().GetCurrentChannel());
      // The activity level picks the outcome: 0 steps on, 1 pauses for 500 ms, 2 pauses for 1000
      // ms, and any other value goes directly to the state after word sync with a 2000 ms dwell.
      const int activity = FskDemod_GetActivity();
      const int pendingMs = activity == 0 ? AleModem_WordPendingMs() : 0;
      // The holds granted on one channel add up and are capped. With 60 ms already held and 50 ms
      // pending, the wait is granted only if kMaxDwellHoldMs is at least 110.
      if (pendingMs > 0 && Link().dwellHeldMs + pendingMs <= kMaxDwellHoldMs) {
        // A redundancy pattern whose word is still being read: the dwell waits for it
        // (one input block more, for the reading to reach this thread).
        Link().dwellHeldMs += pendingMs;
        // The extra 27 ms are not counted in dwellHeldMs, so the real stay can be slightly longer
        // than the cap suggests.
        Ale_Timers().StartScanCountdownFor(pendingMs + 27);
        break;
      }
      // The wait is over, so the next channel starts with its full hold allowance.
      Link().dwellHeldMs = 0;
      if (const int sounding = activity == 0 ? LinkSm_TakeHeldSounding() : 0; sounding != 0) {
        // The held event runs through this same switch as if it had just arrived. No step is made
        // and no scan countdown is started on this path.
        Scanning(sounding);  // due in a pause: it goes instead of the step
      } else if (activity == 0) {
        // The receiver and decoders are cleared after the step, so that tones and half-read words
        // from the old channel do not run into those of the new one.
        Radio_ScanStep();
        Ale_Timers().StartScanCountdown();
        AleRx_Reset();
        AleModem_ResetDecoders();
        FskDemod_ClearState();
        Link().scanMode = 2;
        Link().shownState = LS_NULL_STATE;
      } else if (activity == 1) {
        PauseOnActivity(500);
      } else if (activity == 2) {
        PauseOnActivity(1000);
      } else {
        Ale_Timers().Start(EV_DWELL_TIMER, 2000);
        Session().linkState = LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC;
      }
      break;
    }
    // A frame has begun during the scan. The countdown is stopped so that the radio stays on the
    // channel, and the configured listen time limits the wait.
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN:
      Ale_SetAlternateMode(event == EV_AQC_FRAME_BEGIN);
      Ale_ResetSlotWidths();
      Link().returnState = LS_SCANNING;
      Ale_Timers().StopScanCountdown();
      Ale_Timers().Start(EV_DWELL_TIMER, ListenMs());
      Radio_TuneAntenna();
      Session().linkState = LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC;
      break;
    case EV_RX_FRAME_END:
    case EV_AQC_FRAME_END:
    case EV_RESET_MODEM: LinkSm_Reset(); break;
    case EV_INITIATE_FRAME:
    case EV_INITIATE_DATA_FRAME:
    case EV_INITIATE_INDIVIDUAL_CALL: LinkSm_BeginCall(CALL_INDIVIDUAL); break;
    case EV_INITIATE_NET_CALL: LinkSm_BeginCall(CALL_NET); break;
    case EV_INITIATE_GROUP_CALL: LinkSm_BeginCall(CALL_GROUP); break;
    case EV_INITIATE_ALLCALL: LinkSm_BeginCall(CALL_ALLCALL); break;
    case EV_INITIATE_ANYCALL: LinkSm_BeginCall(CALL_ANYCALL); break;
    // A poll goes out on the current channel, so the radio is tuned to it explicitly before the
    // call begins.
    case EV_INITIATE_POLL:
      Ale_Timers().StopScanCountdown();
      VoiceDet_Reset();
      Radio_TuneChannel(Ale_Db().GetChannel(Ale_Db().GetCurrentChannel()));
      Radio_TuneAntenna();
      LinkSm_BeginCall(CALL_POLL);
      break;
    case EV_INITIATE_THIS_WAS_SOUND: StartSoundingListen(LS_LISTEN_BEFORE_THIS_WAS_SOUND); break;
    case EV_INITIATE_THIS_IS_SOUND: StartSoundingListen(LS_LISTEN_BEFORE_THIS_IS_SOUND); break;
    case EV_INITIATE_REPORT: StartSoundingListen(LS_LISTEN_BEFORE_REPORT); break;
    case EV_INITIATE_AMBUSH_CALL: AmbushCall(); break;
    case EV_STOP_SCAN:
    case EV_TOGGLE_SCANNING:
      Ale_Timers().StopScanCountdown();
      Ale_Db().ClearScanningActive();
      Link().scanMode = 1;
      // With returnState also set to stopped, a later return from another state does not bring the
      // scan back.
      Link().returnState = LS_SCANNING_STOPPED;
      Session().linkState = LS_SCANNING_STOPPED;
      break;
    case EV_START_SCAN:
      Ale_Db().SetScanningActive();
      LinkSm_Reset();
      // Here returnState follows whatever state the reset left, the reverse of NullState, where
      // the state follows returnState.
      Link().returnState = Session().linkState;
      break;
    default: break;
  }
}

// Waits on a channel where activity was heard, or where a THIS IS sounding has just been sent,
// until a frame begins, the dwell runs out or the operator steps in.
void PauseScan(int event) {
  switch (event) {
    case EV_DWELL_TIMER: {
      const int activity = FskDemod_GetActivity();
      // Little or no activity by the end of the dwell lets the scan go on.
      if (activity <= 1) {
        LinkSm_Reset();
      } else if (activity == 2) {
        // The count starts at 2 in PauseOnActivity. The first expiry takes it to 1 and adds 1000
        // ms, the second takes it to 0 and resets, so a first dwell of 1000 ms ends after 2000 ms
        // if the activity stays at 2.
        if (--Link().dwellExtensions < 1)
          LinkSm_Reset();
        else
          Ale_Timers().Start(EV_DWELL_TIMER, 1000);
      } else {
        // Activity above 2 is treated as if a frame had begun, with the configured listen time as
        // the new dwell.
        Radio_TuneAntenna();
        Ale_Timers().Start(EV_DWELL_TIMER, ListenMs());
        Session().linkState = LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC;
      }
      break;
    }
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN:
      Ale_SetAlternateMode(event == EV_AQC_FRAME_BEGIN);
      Ale_Timers().Start(EV_DWELL_TIMER, ListenMs());
      Radio_TuneAntenna();
      Session().linkState = LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC;
      break;
    // These events mean that nothing further is awaited on this channel, so the pause ends without
    // waiting for the dwell.
    case EV_RX_THIS_WAS:
    case EV_RX_FRAME_END:
    case EV_RADIO_SCAN_COMMAND_SENT:
    case EV_AQC_FRAME_END:
    case EV_AQC_CALL_HANDSHAKE:
    case EV_AQC_INLINK:
    case EV_AQC_NOT_FOR_ME:
    case EV_AQC_TIS_SOUND_PROBE:
    case EV_AQC_TWS_SOUND_PROBE:
    case EV_RESET_MODEM: LinkSm_Reset(); break;
    case EV_INITIATE_FRAME:
    case EV_INITIATE_DATA_FRAME:
    case EV_INITIATE_INDIVIDUAL_CALL: LinkSm_BeginCall(CALL_INDIVIDUAL); break;
    case EV_INITIATE_NET_CALL: LinkSm_BeginCall(CALL_NET); break;
    case EV_INITIATE_GROUP_CALL: LinkSm_BeginCall(CALL_GROUP); break;
    case EV_INITIATE_ALLCALL: LinkSm_BeginCall(CALL_ALLCALL); break;
    case EV_INITIATE_ANYCALL: LinkSm_BeginCall(CALL_ANYCALL); break;
    case EV_INITIATE_POLL: LinkSm_BeginCall(CALL_POLL); break;
    // Unlike StartSoundingListen this does not retune, so the station listens on the channel it
    // has paused on. ListenBeforeSounding ignores EV_DWELL_TIMER, so a dwell still running does
    // not cut the listening short.
    case EV_INITIATE_THIS_WAS_SOUND:
      Ale_Timers().Start(EV_TWT_TIMER, static_cast<unsigned>(AleTiming_GetTwtPeriod()));
      Session().linkState = LS_LISTEN_BEFORE_THIS_WAS_SOUND;
      break;
    case EV_INITIATE_THIS_IS_SOUND:
      Ale_Timers().Start(EV_TWT_TIMER, static_cast<unsigned>(AleTiming_GetTwtPeriod()));
      Session().linkState = LS_LISTEN_BEFORE_THIS_IS_SOUND;
      break;
    case EV_STOP_SCAN:
    case EV_TOGGLE_SCANNING: StopScanning(); break;
    case EV_START_SCAN: StartScanFromPause(); break;
    default: break;
  }
}

// Starts the wait for the responses to a net, group or anycall with two timers, and clears
// twanExpired and netKeyed so that nothing carries over from an earlier call.
void NetResponseWait(bool beginTwan) {
  Ale_Timers().Start(EV_SWT_TIMER, static_cast<unsigned>(AleTiming_GetSwtPeriod()));
  // Net and group calls get their Twan from LinkSm_BeginTwan; an anycall takes the plain period.
  const int twan = beginTwan ? LinkSm_BeginTwan() : AleTiming_GetTwanPeriod();
  Ale_Timers().Start(EV_TWAN_TIMER, static_cast<unsigned>(twan));
  Link().twanExpired = 0;
  Link().netKeyed = 0;
  Session().linkState = LS_NET_WAIT_COMPLETION_OF_RESPONSE;
}

// An allcall links at once: no reply is keyed, and the caller is entered in the linked table
// before the link comes up.
void LinkAllcall(const char *caller) {
  LinkedTable_Add(caller);
  Ale_Console().EventLinked(caller);
  Radio_ReleaseMute();
  LinkSm_LinkUp();
}

// The frame and data frame events fall to the default and become individual calls, just as they do
// in the scanning and pause states.
int CallKindOf(int event) {
  switch (event) {
    case EV_INITIATE_NET_CALL: return CALL_NET;
    case EV_INITIATE_GROUP_CALL: return CALL_GROUP;
    case EV_INITIATE_ALLCALL: return CALL_ALLCALL;
    case EV_INITIATE_ANYCALL: return CALL_ANYCALL;
    default: return CALL_INDIVIDUAL;
  }
}

// An operator's call while a frame heard is read: it waits for the frame's end (the
// channel is taken); after it, in the listening dwell, it goes at once from the state
// the frame came in. It used to be dropped, with the dwell timer its call had
// stopped, so the station stayed listening and took no call until a KILL.
void CallWhileListening(int event) {
  const int back = Link().returnState;
  // A call is accepted only if the frame came in while scanning or stopped; with any other return
  // state it is ignored.
  if (back != LS_SCANNING && back != LS_SCANNING_STOPPED) return;
  if (LinkSm_IsChannelTaken()) {
    // There is room for one held call, so a newer request replaces the older one.
    Link().heldCall = event;
    Ale_Timers().Start(EV_DWELL_TIMER, 180000);  // the frame's end sets its own dwell
    // The call event doubles as a timer: when it fires after one second it arrives here again like
    // a fresh request, and the channel is tested anew. The frame's end starts the same timer with
    // 100 ms instead.
    Ale_Timers().Start(event, 1000);             // and looked at again meanwhile
    return;
  }
  Link().heldCall = 0;
  // The dwell must not expire in the middle of the call. The old state is restored before
  // LinkSm_BeginCall, so the call starts as it would have from there.
  Ale_Timers().Stop(EV_DWELL_TIMER);
  Session().linkState = back;
  LinkSm_BeginCall(CallKindOf(event));
}

// Follows a frame from its first word to its end, then answers it, links, hands it to the monitor
// or resets, depending on whom it is for.
void AfterWordSync(int event) {
  switch (event) {
    case EV_INITIATE_FRAME:
    case EV_INITIATE_DATA_FRAME:
    case EV_INITIATE_INDIVIDUAL_CALL:
    case EV_INITIATE_NET_CALL:
    case EV_INITIATE_GROUP_CALL:
    case EV_INITIATE_ALLCALL:
    case EV_INITIATE_ANYCALL: CallWhileListening(event); break;
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN:
      Ale_SetAlternateMode(event == EV_AQC_FRAME_BEGIN);
      Ale_ResetSlotWidths();
      // Three minutes is a ceiling, so the station does not wait forever if no end is reported. A
      // normal frame end replaces it with two seconds.
      Ale_Timers().Start(EV_DWELL_TIMER, 180000);
      Radio_TuneAntenna();
      break;
    case EV_RX_FRAME_END:
    case EV_AQC_FRAME_END:
      Ale_Timers().Start(EV_DWELL_TIMER, 2000);
      // The held call is raised again 100 ms after the frame, well inside the two-second dwell,
      // and forgotten here so that it is raised once.
      if (Link().heldCall) {
        Ale_Timers().Start(Link().heldCall, 100);
        Link().heldCall = 0;
      }
      break;
    case EV_FRAME_FOR_ME:
      AddressReply();
      // The old timers are stopped before the switch, because NetResponseWait starts new ones that
      // must survive.
      LinkSm_StopTimers();
      switch (Ale_GetReceivedCallKind()) {
        case CALL_INDIVIDUAL:
          Ale_AttachMotd();
          LinkSm_KeyDown(LS_IND_WAIT_COMPLETION_OF_RESPONSE);
          break;
        case CALL_NET:
        case CALL_GROUP: NetResponseWait(true); break;
        case CALL_ANYCALL: NetResponseWait(false); break;
        case CALL_ALLCALL: LinkAllcall(Ale_GetCallerName()); break;
        case CALL_INLINK: LinkSm_Reset(); break;
        default: break;
      }
      break;
    // These two reset even when calls between others are followed; the monitor does not see them.
    case EV_FRAME_FOR_ME_CLEAR:
    case EV_FRAME_NOT_FOR_ME_CLEAR: LinkSm_Reset(); break;
    case EV_RX_THIS_WAS:
    case EV_RX_THIS_WAS_SOUND:
    case EV_FRAME_NOT_FOR_ME:
    case EV_DWELL_TIMER:
    case EV_AQC_CALL_HANDSHAKE:
    case EV_AQC_INLINK:
    case EV_AQC_NOT_FOR_ME:
    case EV_AQC_TIS_SOUND_PROBE:
    case EV_AQC_TWS_SOUND_PROBE:
    case EV_RESET_MODEM: ListenOrReset(event); break;
    case EV_RX_THIS_IS_SOUND:
      // The station just heard is one an ambush call is meant for. The state goes back to scanning
      // because that state handles EV_INITIATE_AMBUSH_CALL and this one does not, and the dwell is
      // stopped so that it cannot interfere.
      if (Ambush_IsEnabled(Ale_GetCallerName())) {
        Radio_TuneAntenna();
        Ambush_StartCall(Ale_GetCallerName());
        Ale_Timers().Stop(EV_DWELL_TIMER);
        Session().linkState = LS_SCANNING;
      } else {
        ListenOrReset(event);
      }
      break;
    case EV_VOICE_DETECTED: MonitorSm_OnEvent(event); break;
    case EV_RADIO_SCAN_COMMAND_SENT: LinkSm_Reset(); break;
    case EV_AQC_CALL_PROBE: {
      // Without a record r is null and the probe takes the individual branch, with the frame
      // addresses left as they were.
      const AqcEventRecord *r = AqcReply(event);
      if (r && r->isNet) {
        // A member answers a net call under its own address in the net, as in 2G:
        // answers under the net's name could not be told apart.
        const NetAddressRecord *net = Ale_Db().FindNetAddress(r->called);
        const OwnAddressRecord *own = net ? Ale_Db().GetOwnAddress(net->selfSlot) : nullptr;
        // If the net is unknown, or its own slot is missing or has an empty name, FROM stays the
        // called address that AqcReply set.
        if (own && own->name[0]) AleFrame_SetFromAddress(own->name);
        Ale_SetReceivedCallKind(CALL_NET);
        NetResponseWait(true);
      } else {
        Ale_SetReceivedCallKind(CALL_INDIVIDUAL);
        Ale_AttachMotd();
        LinkSm_KeyDown(LS_IND_WAIT_COMPLETION_OF_RESPONSE);
      }
      break;
    }
    // Links at once like LinkAllcall, but takes the caller from the probe's record.
    case EV_AQC_ALLCALL_PROBE:
      Ale_SetReceivedCallKind(CALL_ALLCALL);
      AqcReply(event);
      LinkedTable_Add(LinkSm_AqcCaller(event));
      Ale_Console().EventAqcLinked(LinkSm_AqcCaller(event));
      Radio_ReleaseMute();
      LinkSm_LinkUp();
      break;
    case EV_AQC_ANYCALL_PROBE:
      Ale_SetReceivedCallKind(CALL_ANYCALL);
      AqcReply(event);
      NetResponseWait(false);
      break;
    case EV_STOP_SCAN:
    case EV_TOGGLE_SCANNING: StopScanning(); break;
    case EV_START_SCAN: StartScanFromPause(); break;
    default: break;
  }
}

// Listens for the Twt period before a call. Traffic moves the call to another channel or ends it;
// silence lets it go out.
void ListenBeforeCall(int event) {
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_VOICE_DETECTED:
      // Stopped first, or the timer could still key the transmitter on a busy channel.
      Ale_Timers().Stop(EV_TWT_TIMER);
      // A return of 0 means that there was another channel to try. Only a call made with scanMode
      // 2 may move on; otherwise a busy channel fails the call. Scan_NextChannel is called in both
      // cases because it stands first.
      if (Scan_NextChannel() == 0 && Link().scanMode == 2) {
        Ale_Console().EventCalling(AleFrame_ToAddressText());  // on the next channel
        Ale_Timers().Start(EV_TWT_TIMER, static_cast<unsigned>(AleTiming_GetTwtPeriod()));
        Link().shownState = LS_NULL_STATE;
        VoiceDet_Reset();
      } else {
        // The address is shown before the reset, while the frame still holds it for certain.
        Ale_Console().EventFailed(AleFrame_ToAddressText());
        LinkSm_Reset();
        Remote_NotifyCallAbandoned("");
      }
      break;
    case EV_TWT_TIMER:
      // The kind of call decides where its end is awaited: one called station leads to the
      // individual state, several to the net state.
      switch (Link().pendingCall) {
        case CALL_INDIVIDUAL:
        case CALL_POLL: LinkSm_KeyDown(LS_IND_WAIT_COMPLETION_OF_CALL); break;
        case CALL_NET:
        case CALL_GROUP:
        case CALL_ANYCALL:
        case CALL_ALLCALL: LinkSm_KeyDown(LS_NET_WAIT_COMPLETION_OF_CALL); break;
        default:
          Ale_Timers().Start(EV_KEYDOWN_TIMER, static_cast<unsigned>(Ale_Db().GetPttDelay()));
          break;
      }
      break;
    default: break;
  }
}

// The start of a frame gives the sounding up. When the listening period runs out the transmitter
// is keyed, and sendState becomes the state from which Sounding picks what to send.
void ListenBeforeSounding(int event, int sendState) {
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN: LinkSm_Reset(); break;
    case EV_TWT_TIMER:
    case EV_VOICE_DETECTED: LinkSm_KeyDown(sendState); break;
    default: break;
  }
}

// Shared by both soundings and the report. Each passes through three events: key-down elapsed,
// transmission complete, key-up elapsed. The state is read once at the top and selects the frame
// and what follows it.
void Sounding(int event) {
  const int s = Session().linkState;
  switch (event) {
    case EV_KEYDOWN_TIMER:
      LinkSm_PlayVoiceId();
      if (s == LS_THIS_WAS_SOUND_IN_PROGRESS)
        AleFrame_SendSoundThisWas();
      else if (s == LS_THIS_IS_SOUND_IN_PROGRESS)
        AleFrame_SendSoundThisIs();
      else
        AleFrame_SendReport();
      break;
    case EV_TRANSMISSION_COMPLETE: Ale_Timers().Start(EV_KEYUP_TIMER, 1); break;
    case EV_KEYUP_TIMER:
      if (s == LS_THIS_IS_SOUND_IN_PROGRESS) {
        // A THIS IS sounding invites calls, so the station stays on the channel for five seconds
        // before scanning on. THIS WAS and the report invite none and reset at once.
        Ale_Timers().Start(EV_DWELL_TIMER, 5000);
        Ale_Db().RestartSoundingCountdown();
        Session().linkState = LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL;
      } else {
        Ale_Db().RestartSoundingCountdown();
        LinkSm_Reset();
      }
      break;
    default: break;
  }
}

}  // namespace

// Passes the event to the handler of the current state. The default serves the three sending
// states, and Sounding treats anything other than its two sounding states as a report, so other
// states must not be routed here.
void LinkSm_ScanStates(int event) {
  switch (Session().linkState) {
    case LS_NULL_STATE: NullState(event); break;
    case LS_SCANNING_STOPPED: ScanningStopped(event); break;
    case LS_SCANNING: Scanning(event); break;
    case LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL: PauseScan(event); break;
    case LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC: AfterWordSync(event); break;
    case LS_LISTEN_FOR_ACTIVITY_BEFORE_CALL: ListenBeforeCall(event); break;
    case LS_LISTEN_BEFORE_THIS_WAS_SOUND: ListenBeforeSounding(event, LS_THIS_WAS_SOUND_IN_PROGRESS); break;
    case LS_LISTEN_BEFORE_THIS_IS_SOUND: ListenBeforeSounding(event, LS_THIS_IS_SOUND_IN_PROGRESS); break;
    case LS_LISTEN_BEFORE_REPORT: ListenBeforeSounding(event, LS_REPORT_IN_PROGRESS); break;
    default: Sounding(event); break;
  }
}
