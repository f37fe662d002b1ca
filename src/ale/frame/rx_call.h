// The received-call interpreter: keeps what the frame being received says
// (addresses, caller, kind of call, AMD texts), stores link quality and AMD
// messages, and posts one conclusion per frame to the link state machine.
#pragma once

struct OwnAddressRecord;
struct NetAddressRecord;
struct OtherAddressRecord;
struct AleWordRecord;

constexpr int kRxToListSize = 12;
constexpr int kRxAddressedListSize = 20;
constexpr int kRxAmdListSize = 30;

void AleRx_OnCallEvent(int event);
// Gives the word layer the words it reads a weak frame word against (at every frame
// begin and reset): the THIS IS / THIS WAS words of the station called or answered and
// of the stations the operator entered, and the TO words of the own addresses.
void AleRx_RefreshKnownWords();
// A frame begin taken from the word queue: ends a frame left open, then the
// interpreter's frame begin. After this station concluded a frame early (a
// call for others, a sounding) the link reset drops word sync while the frame
// goes on; when sync is found again its first word decides whether it is the
// rest of that frame (AleRx_TakeFirstWord).
void AleRx_OnFrameBegin(int event);
// A frame begun in the word timing of the frame before (a call right behind
// the terminator): that frame ends here, whatever came before.
void AleRx_OnFrameBeginInStep(int event);
// The first word after a deferred frame begin, once the protection step has
// read it: true when it is the last word read again, to be dropped.
bool AleRx_TakeFirstWord(const AleWordRecord &word);

const char *AleRx_GetLastCaller();
int AleRx_GetReceivedCallKind();
// 1 when the frame being concluded began with a scanning-call section: a
// call, which no station sends to a station it holds a link with.
int AleRx_FrameWasScanningCall();
OwnAddressRecord *AleRx_GetOwnAddress();
NetAddressRecord *AleRx_GetNetAddress();
OtherAddressRecord *AleRx_GetCallerRecord();
const char *AleRx_GetCalledAddress();
int AleRx_IsCallForMe();
void AleRx_SetForMe();
int AleRx_LqaRequested();
const char *AleRx_GetLastAmd();
void AleRx_SetAmdCrcState(int state);
int AleRx_GetAmdCrcState();
void AleRx_StoreReceivedAmds();
void AleRx_StoreReceivedAqcAmds();
int AleRx_GetAmdCount();
const char *AleRx_GetAmd(int index);

void AddressedList_Add(const char *address);
// The addresses in order, each followed by a blank (static buffer).
const char *AddressedList_Text();
void AddressedList_Clear();

// Where the interpreter's conclusions go: the link state machine and the call
// monitor above (the engine installs them).
struct CallSink {
  void (*postLinkEvent)(int event) = nullptr;
  void (*postMonitorEvent)(int event) = nullptr;
};
void AleRx_SetCallSink(const CallSink &sink);

// Tests: where posts to the link state machine and the monitor go (null
// restores the installed sink).
void AleRx_SetPostHooksForTest(void (*link)(int event), void (*monitor)(int event));
// Tests: the link state and the station called, in place of the link state
// machine's (null restores them).
void AleRx_SetLinkViewForTest(int (*state)(), OtherAddressRecord *(*station)());
