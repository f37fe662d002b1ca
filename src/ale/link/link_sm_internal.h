// State shared by the files of the link state machine (link lock held).
#pragma once
#include "ale/link/link_sm.h"

struct LinkSmData {
  int returnState = LS_SCANNING_STOPPED;
  int scanMode = 1;
  int pendingCall = CALL_NONE;
  int shownState = LS_NULL_STATE;
  int dwellExtensions = 0;
  int dwellHeldMs = 0;            // this dwell held for the word of a redundancy pattern
  int soundChannel = 0;
  int twanSyncSeen = 0;
  int clearAfterMessage = 0;
  int twrExtensions = 0;          // TWR extensions used in IND WAIT ACKNOWLEDGEMENT
  int twanExtensions = 0;         // TWAN extensions used in NET WAIT ACKNOWLEDGEMENT
  int twrnExtensions = 0;         // TWRN extensions used in NET WAIT RESPONSE
  int twrnSyncSeen = 0;           // TWRN ran out during a frame: its end ends the wait
  int netKeyed = 0;               // the slot response has been keyed
  int twanExpired = 0;            // TWAN ran out while the response was keyed
  int relinkCall = 0;             // the exchange under way answers a new call on the link
  // The exchange under way answers, or acknowledges the answer to, an AQC-ALE
  // call on the link: its frames are those of a call.
  int aqcCallOnLink = 0;
  int heldCall = 0;               // an operator's call event waiting for the end of a frame heard
  int heldSounding = 0;           // a sounding's or report's event due during a pause of scanning
  int heldSoundingChannel = 0;    // and the channel it is due on
  // The operator's CALL on the link: asked for (it says CALLING when its frame
  // goes), then on the air (it says how it ended: LINKED or FAILED).
  int typedCallAsked = 0;
  int typedCallOnAir = 0;
};
// The link state machine's data in the engine in charge.
LinkSmData &LinkSm_Data();
inline LinkSmData &Link() { return LinkSm_Data(); }
// The link state and the rest of the session live in the session.
inline AleSession &Session() { return Ale_Session(); }

// At most this many TWR extensions on channel activity while waiting for an
// acknowledgement, so that noise cannot hold the station.
constexpr int kMaxTwrExtensions = 3;
// A dwell waits for the word of a redundancy pattern at most this long in all: the
// pattern alone passes on noise about once a second, a word read whole far more rarely.
constexpr int kMaxDwellHoldMs = 1000;

// The sounding or report held for a pause (its EV_INITIATE_ event, its channel
// made the sounding channel), taken when a look in SCANNING finds the channel
// quiet; 0 when there is none or it may not go now.
int LinkSm_TakeHeldSounding();
// Key down into state s: the key-down delay, then the state's frame.
void LinkSm_KeyDown(int state);
// Begins a call of kind k from the scanning states.
void LinkSm_BeginCall(int kind);
// Starts `event` again as a soft timer after the retry delay.
void LinkSm_RetryLater(int event);

// True for the AQC-ALE probe and handshake events that end a linked wait.
bool LinkSm_IsAqcProbe(int event);
// Takes the in-link handshake result of `event` and returns to LINKED IDLE.
void LinkSm_InlinkThenIdle(int event);

// Caller named by the record of an AQC-ALE event ("" when none).
const char *LinkSm_AqcCaller(int event);

// Transition tables; each returns after handling (or ignoring) the event.
void LinkSm_ScanStates(int event);      // 0..5, 28..33
void LinkSm_IndStates(int event);       // 6..17
void LinkSm_NetStates(int event);       // 18..27
