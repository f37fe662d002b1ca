// Link state machine core: the entry under the link lock, the processing
// order, and the procedures the transitions share.
#include "ale/link/link_sm.h"
#include "ale/session/context.h"
#include "ale/session/engine_state.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "ale/frame/ale_frame.h"
#include "ale/frame/aqc_call_req.h"
#include "ale/frame/aqc_rx.h"
#include "ale/frame/dbm.h"
#include "ale/frame/dtm.h"
#include "ale/frame/rx_parser.h"
#include "ale/frame/timing.h"
#include "ale/link/aqc_handshake.h"
#include "ale/link/calls.h"
#include "ale/link/link_sm_internal.h"
#include "ale/link/monitor.h"
#include "ale/msg/data_msg.h"
#include "ale/word/ale_trace.h"
#include "ale/word/word_decoder.h"
#include "audio/fsk8.h"
#include "audio/signal_quality.h"
#include "audio/sound_card.h"
#include "audio/vad.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "core/display/listings.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "datalink/dlp_host.h"
#include "datalink/remote.h"
#include "platform/critical_section.h"
#include "radio/atu.h"
#include "radio/line_pulse.h"
#include "radio/radio.h"

namespace {

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  LinkSmData link;
  CriticalSection lock;
  char called[kCalledListSize][kLinkNameSize];
  ScanListEntry scanList[kScanListSize];
  int scanPos = 0;
  int scanSize = 0;
  int scanPasses = 0;
  LinkSmHooks hooks;
  // Whether scanning was on when it was last reported.
  int reportedScanning = 0;
  std::minstd_rand retryRng{12345};  // the spread of retry delays
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_LINK_SM); }

void CopyName(char *dest, const char *src) {
  std::snprintf(dest, kLinkNameSize, "%s", src ? src : "");
}

// TWA ends a link only where there is one.
bool IsLinkedState(int s) {
  return (s >= LS_LINKED_IDLE && s <= LS_LINKED_BRINGING_DOWN_LINK) ||
         (s >= LS_NET_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME && s <= LS_NET_LINKED_WAIT_RESPONSE);
}

// A call typed while a frame was heard, when the listening ends another way than by
// the frame's end (not for this station, a clear of others): it goes now, on its own
// channel, unless the station is answering or was killed.
// True when the call goes.
bool ResumeHeldCall(int event) {
  const int call = S().link.heldCall;
  S().link.heldCall = 0;
  if (call == 0 || event == EV_INITIATE_KILL) return false;
  const int s = Session().linkState;
  if (s != LS_SCANNING && s != LS_SCANNING_STOPPED) return false;
  if (S().link.scanMode == 2 && S().scanPos < S().scanSize) {
    ChannelRecord *rec = Ale_Db().GetChannel(S().scanList[S().scanPos].channel);
    if (rec && rec->inUse) Radio_TuneChannel(rec);
  }
  Ale_Timers().Start(call, 100);
  return true;
}

// The states a scanning station passes through on its own and leaves for scanning
// again: its pauses on activity or on a frame heard, and its soundings.
bool ReturnsToScanning(int s) {
  return s == LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL || s == LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC ||
         (s >= LS_LISTEN_BEFORE_THIS_WAS_SOUND && s <= LS_REPORT_IN_PROGRESS);
}

// An operator's call or poll on its 100 ms way to the machine: it goes first.
bool OperatorCallUnderWay() {
  static const int kCalls[] = {EV_INITIATE_FRAME,    EV_INITIATE_DATA_FRAME, EV_INITIATE_INDIVIDUAL_CALL,
                               EV_INITIATE_NET_CALL, EV_INITIATE_GROUP_CALL, EV_INITIATE_ALLCALL,
                               EV_INITIATE_ANYCALL,  EV_INITIATE_POLL,       EV_INITIATE_AMBUSH_CALL};
  for (int id : kCalls)
    if (Ale_Timers().IsRunning(id)) return true;
  return false;
}

// A sounding or report that fell due while the station was paused (a pause on
// noise comes about once a minute, a busy channel pauses it far more often) is
// kept while the station scans or pauses, and goes at the first look that finds
// the channel quiet (LinkSm_TakeHeldSounding), not a minute later. Should the
// station leave for anything else (a call answered or typed, scanning stopped)
// it is let go: its channel's countdown, still run out, brings it at the next
// minute's step.
void LetGoHeldSounding(bool callGoes) {
  if (S().link.heldSounding == 0) return;
  const int s = Session().linkState;
  if (!callGoes && S().link.returnState == LS_SCANNING && (s == LS_SCANNING || ReturnsToScanning(s))) return;
  S().link.heldSounding = 0;
}

// The turn of a frame asked for on the link (ale/link/calls): true when it is
// dealt with here, whatever the link did since it was asked for.
bool LinkedCallTurn(int event, int s) {
  if (!Calls_IsLinkedCallEvent(event)) return false;
  if (s == LS_LINKED_IDLE) {
    // Its text went with the frame being keyed when it was asked for.
    if (!Calls_LinkedTextWaits()) {
      Calls_LinkedCallGoes(event);
      return true;
    }
    return false;  // the frame goes now
  }
  // The link went down before the frame went: a new call carries the text (a
  // call begun here would leave the text behind, gone with the link's sections).
  if (s == LS_SCANNING || s == LS_SCANNING_STOPPED || s == LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL)
    return Calls_PlaceLeftLinkedCall(event) == 1;
  if (s == LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC) return false;  // held there for the frame heard
  // This station sends, or waits for an answer: asked for now, the frame would be
  // dropped. It is looked at again until the link is idle, or gone.
  Ale_Timers().Start(event, 1000);
  return true;
}

void HandleEvent(int event) {
  if (event == EV_INITIALISE) Session().linkState = LS_SCANNING_STOPPED;
  Trace_LinkEvent(event);
  if (event == EV_RX_FRAME_BEGIN || event == EV_AQC_FRAME_BEGIN) MonitorSm_OnFrameBegin();
  if (event == EV_TRANSMISSION_COMPLETE) {
    // Our own transmission has ended. A word sync found just before or while it was
    // keyed (on audio queued ahead of the key) cannot go on into what is heard now;
    // left alone, its first noise word would end a "frame" and reset the wait for
    // the other station's answer. The decoders search afresh.
    AleRx_Reset();
    AleModem_ResetDecoders();
  }
  if (event == EV_TWA_TIMER && IsLinkedState(Session().linkState)) {
    // The line names the stations of the link that timed out, as the other link
    // events name theirs.
    std::string linked;
    for (int i = 0; i < kLinkedTableSize; ++i)
      if (const char *slot = LinkedTable_GetName(i); slot[0]) linked += (linked.empty() ? "" : " ") + std::string(slot);
    Ale_Console().EventTimeOut(linked.c_str());
    LinkSm_Unlink();
  }
  const int s = Session().linkState;
  const int before = s;
  if (event == EV_INITIATE_CLEAR && IsLinkedState(s) && s != LS_LINKED_IDLE)
    Calls_HoldClear();  // an exchange is on the air: the clear goes after it
  else if (LinkedCallTurn(event, s))
    ;
  else if (s <= LS_LISTEN_FOR_ACTIVITY_BEFORE_CALL || s >= LS_LISTEN_BEFORE_THIS_WAS_SOUND)
    LinkSm_ScanStates(event);
  else if (s <= LS_LINKED_BRINGING_DOWN_LINK)
    LinkSm_IndStates(event);
  else
    LinkSm_NetStates(event);
  bool callGoes = false;
  if (before == LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC && Session().linkState != before) {
    MonitorSm_OnLinkStateLeft();
    callGoes = ResumeHeldCall(event);
  }
  if (S().link.shownState != Session().linkState) {
    LinkSm_ShowState();
    S().link.shownState = Session().linkState;
  }
  // Scanning switched on or off by this event (or one it led to): one line.
  if (const int scanning = Ale_Db().IsScanningActive() == 1 ? 1 : 0; scanning != S().reportedScanning) {
    S().reportedScanning = scanning;
    if (scanning)
      Ale_Console().ScanningStarted();
    else
      Ale_Console().ScanningStopped();
  }
  LetGoHeldSounding(callGoes);
}

// Index of the entry that may be tried now: 0 tuned, 2 list used up.
int TryEntry() {
  while (S().scanPos < S().scanSize) {
    ScanListEntry &e = S().scanList[S().scanPos];
    if (e.attemptsCount < e.attemptsLimit) {
      ++e.attemptsCount;
      ChannelRecord *rec = Ale_Db().GetChannel(e.channel);
      if (rec && rec->inUse) {
        if (S().link.scanMode == 2) Radio_TuneChannel(rec);
        Radio_TuneAntenna();
        if (S().link.pendingCall != CALL_NET) AleFrame_SetFromCurrentChannel();
        return 0;
      }
      continue;  // a missing record uses up its attempts
    }
    ++S().scanPos;
  }
  return 2;
}

}  // namespace

// ---- entry and queries -----------------------------------------------------

LinkSmData &LinkSm_Data() { return S().link; }

void LinkSm_CreateLock() {}  // the lock is a static object, ready before any thread
void LinkSm_Lock() { S().lock.Enter(); }
void LinkSm_Unlock() { S().lock.Leave(); }

void LinkSm_Init() {
  {
    CriticalSectionLock lock(S().lock);
    Session().linkState = LS_SCANNING_STOPPED;
    S().link.returnState = LS_SCANNING_STOPPED;
    S().link.scanMode = 1;
    S().reportedScanning = Ale_Db().IsScanningActive() == 1 ? 1 : 0;
    LinkedTable_Clear();
    CalledList_Clear();
    Ale_ResetSlotWidths();
    AleTiming_SetSlotMode(0);
  }
  LinkSm_PostEvent(EV_INITIALISE);
}

int LinkSm_PostEvent(int event) {
  CriticalSectionLock lock(S().lock);
  HandleEvent(event);
  return 0;
}

void LinkSm_ShowState() {
  if (Ale_Console().ShowState(Session().linkState)) Trace_LinkState();
}
int LinkSm_IsExchangeUnderWay() {
  const int s = Session().linkState;
  return IsLinkedState(s) && s != LS_LINKED_IDLE ? 1 : 0;
}
int LinkSm_IsLinkedAndQuiet() { return LinkSm_IsLinked() && !FskDemod_HasWordSync() ? 1 : 0; }
int LinkSm_GetScanMode() { return S().link.scanMode; }
int LinkSm_GetReturnState() { return S().link.returnState; }
int LinkSm_GetPendingCall() { return S().link.pendingCall; }
void LinkSm_SetPendingCall(int kind) { S().link.pendingCall = kind; }
void LinkSm_SetTypedLinkedCall(int typed) {
  S().link.typedCallAsked = typed ? 1 : 0;
  if (typed) S().link.typedCallOnAir = 0;
}
void LinkSm_BeginSounding(int listenState) {
  CriticalSectionLock lock(S().lock);
  S().link.returnState = Session().linkState;
  Session().linkState = listenState;
}
int LinkSm_TakeHeldSounding() {
  const int sounding = S().link.heldSounding;
  S().link.heldSounding = 0;
  if (sounding == 0 || Session().linkState != LS_SCANNING || S().link.returnState != LS_SCANNING) return 0;
  const ChannelRecord *rec = Ale_Db().GetChannel(S().link.heldSoundingChannel);
  if (!rec || rec->soundCountdown != 0 || OperatorCallUnderWay()) return 0;  // sounded since, or a call first
  S().link.soundChannel = S().link.heldSoundingChannel;
  return sounding;
}
int LinkSm_HoldSounding(int channel, int event) {
  CriticalSectionLock lock(S().lock);
  const int s = Session().linkState;
  if (!ReturnsToScanning(s) || S().link.returnState != LS_SCANNING) return 0;
  if (s >= LS_LISTEN_BEFORE_THIS_WAS_SOUND && channel == S().link.soundChannel) return 1;  // sounding it now
  S().link.heldSounding = event;
  S().link.heldSoundingChannel = channel;
  return 1;
}

// ---- shared procedures -----------------------------------------------------

void LinkSm_StopTimers() {
  static const int kTimers[] = {EV_TWT_TIMER, EV_KEYDOWN_TIMER, EV_KEYUP_TIMER, EV_SWT_TIMER,
                                EV_TWAN_TIMER, EV_TWRN_TIMER,   EV_TWR_TIMER,   EV_TWA_TIMER,
                                EV_TWRT_TIMER, EV_DWELL_TIMER};
  for (int id : kTimers) Ale_Timers().Stop(id);
}

void LinkSm_Reset() {
  FskDemod_ClearState();
  (void)FskDemod_GetActivity();
  AleRx_Reset();
  (void)AleModem_AnySyncSeen();
  AleModem_ResetDecoders();
  LinkSm_StopTimers();
  S().link.dwellHeldMs = 0;
  Trace_ResumeScan();
  FskDemod_ClearDft();  // applied by the audio thread; the twiddles never change
  if (S().link.scanMode == 2) {
    Radio_ScanStep();
    Ale_Timers().StartScanCountdown();
    if (Session().linkState != LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL) Remote_NotifyResumedScanning();
    Session().linkState = S().link.returnState;
    Atu_Bypass();
  } else {
    Session().linkState = S().link.returnState;
  }
  DtmRx_ResetMessage();
  Dbm_Reset();
  AleFrame_ClearAllSections();
  DataMsg_ClearQueues();
  FskDemod_UpdateChannelLevel(-1);
  AleTiming_SetSlotMode(0);
}

void LinkSm_LinkUp() {
  Session().linkState = LS_LINKED_IDLE;
  S().link.aqcCallOnLink = 0;
  DlpHost_SetLinkAvailable();
  Api_PostMsgLinked();
  AleTiming_StartTwaTimer();
  Ale_Timers().Start(EV_SM_POLL_TIMER, 100);
  Ale_CancelAqcChannelMove();
  LinkSm_ShowState();
  S().link.shownState = Session().linkState;
  LinkSm_RunLinkUpScript();
}

void LinkSm_ReturnToLinkedIdle() {
  Session().linkState = LS_LINKED_IDLE;
  DlpHost_SetLinkAvailable();
  AleTiming_StartTwaTimer();
  Ale_Timers().Start(EV_SM_POLL_TIMER, 100);
  LinkSm_ShowState();
  S().link.shownState = Session().linkState;
  S().link.typedCallOnAir = 0;
  S().link.aqcCallOnLink = 0;
  Calls_RunHeldClear();
}

void LinkSm_Unlink() {
  Calls_DropClear();
  S().link.heldCall = 0;
  S().link.typedCallAsked = S().link.typedCallOnAir = 0;
  S().link.aqcCallOnLink = 0;
  Api_PostMsgLinkDown();
  LinkedTable_Clear();
  Radio_ApplyMute();
  DlpHost_Stop();
  DlpHost_ResetAfterUnlink();
  Remote_NotifyUnlinked(Ale_GetCallerName());
  LinkSm_Reset();
  LinkSm_RunLinkDownScript();
}

void LinkSm_CallFailed() {
  Api_PostMsgCallFailed();
  Ale_Console().EventFailed(AleFrame_ToAddressText());
}

int LinkSm_IsWordSync() { return FskDemod_HasWordSync() ? 1 : 0; }
int LinkSm_IsChannelTaken() {
  return LinkSm_IsWordSync() || (S().hooks.dataSignal != nullptr && S().hooks.dataSignal()) ? 1 : 0;
}

int LinkSm_RetryDelayMs() {
  return 5000 + 100 * static_cast<int>(S().retryRng() & 15);
}

int LinkSm_BeginTwan() {
  S().link.twanSyncSeen = 0;
  S().link.twanExtensions = 0;
  return AleTiming_GetTwanPeriod();
}

void LinkSm_KeyDown(int state) {
  Ale_Timers().Start(EV_KEYDOWN_TIMER, static_cast<unsigned>(Ale_Db().GetPttDelay() > 0 ? Ale_Db().GetPttDelay() : 0));
  Session().linkState = state;
}

void LinkSm_BeginCall(int kind) {
  // The sound card's output did not open: the call could never be sent and
  // would wait for its own end of transmission for good. It fails now.
  if (const std::string why = Audio_OutputFailure(); !why.empty()) {
    Ale_Console().NoSoundCardForCall(why.c_str());
    Ale_Console().EventFailed(AleFrame_ToAddressText());
    LinkSm_Reset();
    Remote_NotifyCallAbandoned("");
    return;
  }
  Ale_Console().EventCalling(AleFrame_ToAddressText());
  const int s = Session().linkState;
  if (s == LS_SCANNING) Ale_Timers().StopScanCountdown();
  S().link.pendingCall = kind;
  LinkedTable_Clear();
  Ale_Timers().Start(EV_TWT_TIMER, static_cast<unsigned>(AleTiming_GetTwtPeriod()));
  if (s != LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL) {
    VoiceDet_Reset();
    S().link.returnState = s;
  }
  Session().linkState = LS_LISTEN_FOR_ACTIVITY_BEFORE_CALL;
}

const char *LinkSm_AqcCaller(int event) {
  const AqcEventRecord *r = AqcRx_GetEventRecord(event);
  return r ? r->caller : "";
}

bool LinkSm_IsAqcProbe(int event) {
  switch (event) {
    case EV_AQC_CALL_PROBE:
    case EV_AQC_CALL_HANDSHAKE:
    case EV_AQC_NOT_FOR_ME:
    case EV_AQC_ALLCALL_PROBE:
    case EV_AQC_ANYCALL_PROBE:
    case EV_AQC_TIS_SOUND_PROBE:
    case EV_AQC_TWS_SOUND_PROBE: return true;
    default: return false;
  }
}

void LinkSm_InlinkThenIdle(int event) {
  const AqcEventRecord *rec = AqcRx_GetEventRecord(event);
  if (rec) Ale_ProcessHandshakeResult(*rec);
  LinkSm_ReturnToLinkedIdle();
}

void LinkSm_RetryLater(int event) { Ale_Timers().Start(event, static_cast<unsigned>(LinkSm_RetryDelayMs())); }

// ---- call channel list -----------------------------------------------------

int Scan_NextChannel() {
  if (S().link.pendingCall == CALL_AMBUSH || Session().linkState == LS_LINKED_IDLE) return 1;
  int r = S().scanPos < S().scanSize ? TryEntry() : 2;
  if (r == 2) {
    --S().scanPasses;
    if (S().scanPasses > 0) {
      S().scanPos = 0;
      for (auto &e : S().scanList) e.attemptsCount = 0;
      r = TryEntry();
    }
  }
  return r == 0 ? 0 : 1;
}

ScanListEntry *Scan_GetList() { return S().scanList; }
void Scan_SetSize(int size) { S().scanSize = size < 0 ? 0 : (size > kScanListSize ? kScanListSize : size); }
int *Scan_SizePtr() { return &S().scanSize; }
void Scan_Begin(int passes) {
  S().scanPos = 0;
  S().scanPasses = passes;
}

// ---- linked stations and the called list -----------------------------------

void LinkedTable_AddressAll() {
  const char *list[kLinkedTableSize];
  int n = 0;
  for (int i = 0; i < kLinkedTableSize; ++i)
    if (const char *slot = LinkedTable_GetName(i); slot[0]) list[n++] = slot;
  if (n > 0) AleFrame_SetToAddresses(list, n);
}

void LinkedList_Show() {
  if (LinkedTable_Count() == 0) {
    Ale_Print("* SORRY NOT LINKED\n");
    return;
  }
  Ale_Print("* CURRENTLY LINKED WITH\n");
  for (int i = 0; i < kLinkedTableSize; ++i)
    if (const char *slot = LinkedTable_GetName(i); slot[0]) Ale_Print("[%-15s]\n", slot);
}

void CalledList_Add(const char *address) {
  if (!address) return;
  for (auto &slot : S().called) {
    if (slot[0] == '\0') {
      CopyName(slot, address);
      return;
    }
  }
}
void CalledList_AddAll(const char *const *list, int count) {
  for (int i = 0; i < count; ++i) CalledList_Add(list[i]);
}
void CalledList_Remove(const char *address) {
  if (!address) return;
  for (auto &slot : S().called)
    if (std::strcmp(slot, address) == 0) slot[0] = '\0';
}
void CalledList_Clear() {
  for (auto &slot : S().called) slot[0] = '\0';
}
const char *CalledList_Get(int slot) {
  return (slot >= 0 && slot < kCalledListSize) ? S().called[slot] : "";
}

// ---- small state -------------------------------------------------------------

void Ale_SetClearAfterMessage(int on) { S().link.clearAfterMessage = on ? 1 : 0; }
void Ale_AfterMessageSent(const char *address) {
  CriticalSectionLock lock(S().lock);
  Ale_Console().EventMsgSent(address ? address : "");
  if (S().link.clearAfterMessage == 1 && address) {
    char name[kLinkNameSize];
    CopyName(name, address);
    char *list[1] = {name};
    Ale_ClearLink(list, 1, "");
  }
}
void Ale_AttachMotd() {
  const char *text = Ale_Db().GetMotdText();
  if (Ale_Db().IsMotdEnabled() == 1 && text && *text) Ale_AttachMessage(text, AleFrame_QueueResponseSection);
}
void Ale_SetSoundChannel(int channel) { S().link.soundChannel = channel; }
int Ale_GetSoundChannel() { return S().link.soundChannel; }

// ---- hooks ------------------------------------------------------------------

void LinkSm_SetHooks(const LinkSmHooks *hooks) { S().hooks = hooks != nullptr ? *hooks : LinkSmHooks{}; }

void LinkSm_RunLinkUpScript() {
  if (S().hooks.linkUpScript != nullptr) S().hooks.linkUpScript();
}
void LinkSm_RunLinkDownScript() {
  if (S().hooks.linkDownScript != nullptr) S().hooks.linkDownScript();
}
void LinkSm_PlayVoiceId() {
  if (S().hooks.playVoiceId != nullptr) S().hooks.playVoiceId();
}
void LinkSm_PlayVoiceIdIfDue() {
  if (S().hooks.playVoiceIdIfDue != nullptr) S().hooks.playVoiceIdIfDue();
}

// ---- tests -------------------------------------------------------------------

void LinkSm_ResetForTest() {
  CriticalSectionLock lock(S().lock);
  S().link = LinkSmData{};
  LinkedTable_Clear();
  CalledList_Clear();
  for (auto &e : S().scanList) e = ScanListEntry{};
  S().scanPos = S().scanSize = S().scanPasses = 0;
  Ale_Session() = AleSession{};
}
