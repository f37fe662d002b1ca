// The link state machine: scanning, calls, links and soundings. Every event
// enters through LinkSm_PostEvent, which holds the one re-entrant link lock
// for the whole transition.
#pragma once
#include <cstdint>

#include "ale/session/session.h"
#include "core/events.h"

// The link states (LinkState) are in core/events.h; the call kinds and the
// session the lower layers read are in ale/session/session.h.

// One channel of the call channel list.
struct ScanListEntry {
  int32_t channel;
  int32_t attemptsLimit;
  int32_t attemptsCount;
  int32_t marker;
};
constexpr int kScanListSize = 101;
constexpr int kCalledListSize = 20;

// Entry and queries.
void LinkSm_CreateLock();
void LinkSm_Init();
int LinkSm_PostEvent(int event);
// The status bar shows the link state (Display_ShowState); a state changed
// since it was last shown is traced.
void LinkSm_ShowState();
int LinkSm_IsLinkedAndQuiet();
// Linked, and a frame of the link being sent or waited for (not LINKED IDLE).
int LinkSm_IsExchangeUnderWay();
int LinkSm_GetScanMode();       // 1 scanning stopped, 2 scanning
int LinkSm_GetReturnState();
int LinkSm_GetPendingCall();    // CallType
void LinkSm_SetPendingCall(int kind);
// The next individual call on the link is one the operator typed (1) or not (0):
// it then says when it goes and how it ends, as a call from scanning does.
void LinkSm_SetTypedLinkedCall(int typed);
// A manual sounding from SCANNING STOPPED: remember the state, then listen.
void LinkSm_BeginSounding(int listenState);
// A sounding or report (its EV_INITIATE_ event) due on `channel` while a scanning
// station is paused or sounding: it goes when the station scans again. 1 when
// it is kept so, 0 in any other state.
int LinkSm_HoldSounding(int channel, int event);
// Runs fn with the link lock held (the operator call functions and the
// monitor change the machine's data only this way).
void LinkSm_Lock();
void LinkSm_Unlock();

// Shared procedures (link lock held).
void LinkSm_Reset();
void LinkSm_LinkUp();
void LinkSm_ReturnToLinkedIdle();
void LinkSm_Unlink();
void LinkSm_CallFailed();
void LinkSm_StopTimers();
int LinkSm_IsWordSync();
// ALE words being received or the 110A modem on the channel (LinkSmHooks).
int LinkSm_IsChannelTaken();
int LinkSm_RetryDelayMs();
int LinkSm_BeginTwan();

// Call channel list.
int Scan_NextChannel();
ScanListEntry *Scan_GetList();            // kScanListSize entries
void Scan_SetSize(int size);
int *Scan_SizePtr();
void Scan_Begin(int passes);              // cursor 0, passes

// Linked stations (the table itself is the session's).
void LinkedTable_AddressAll();
void LinkedList_Show();

// Addresses of the current operator call still to answer.
void CalledList_Add(const char *address);
void CalledList_AddAll(const char *const *list, int count);
void CalledList_Remove(const char *address);
void CalledList_Clear();
const char *CalledList_Get(int slot);

void Ale_SetClearAfterMessage(int on);
void Ale_AfterMessageSent(const char *address);
void Ale_AttachMotd();
void Ale_SetSoundChannel(int channel);
int Ale_GetSoundChannel();

// What the link state machine calls above itself; station/wiring.cpp
// installs them at start-up, tests install their own. A null member is
// skipped.
struct LinkSmHooks {
  // The last step of a new link and of an unlink (link lock held; the
  // scripts' MMI lines may post link events, the lock is re-entrant).
  void (*linkUpScript)() = nullptr;
  void (*linkDownScript)() = nullptr;
  // Voice identification before a call or sounding, and the 10-minute one
  // before the initial frame of a call on an established link.
  void (*playVoiceId)() = nullptr;
  void (*playVoiceIdIfDue)() = nullptr;
  // The serial-tone modem has the channel: a 110A signal being received, or
  // the station's own 110A transmission under way. A frame started from the
  // idle link waits for it as for ALE words heard.
  bool (*dataSignal)() = nullptr;
};
// Copies *hooks (null: none installed).
void LinkSm_SetHooks(const LinkSmHooks *hooks);
void LinkSm_RunLinkUpScript();
void LinkSm_RunLinkDownScript();
void LinkSm_PlayVoiceId();
void LinkSm_PlayVoiceIdIfDue();

// Tests: a fresh machine (the hooks stay as installed).
void LinkSm_ResetForTest();
