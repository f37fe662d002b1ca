// The link session: what every layer of the ALE engine reads about the link
// being made or held (its state, the AQC-ALE mode, the kind of call, the
// station called or calling, the stations linked). The link state machine
// writes it; the word, protection and frame layers only read it, so no layer
// asks one above it.
#pragma once
#include <atomic>
#include <cstdint>

#include "core/events.h"

struct OtherAddressRecord;
struct OwnAddressRecord;

// Class of an operator target list, kind of the call being placed and kind of
// a call received.
enum CallType {
  CALL_NONE = 0,
  CALL_INDIVIDUAL = 1,
  CALL_NET = 2,
  CALL_GROUP = 3,
  CALL_ANYCALL = 4,
  CALL_ALLCALL = 5,
  CALL_POLL = 7,
  CALL_SPECIAL_ADDRESS = 8,
  CALL_INLINK = 9,
  CALL_UNKNOWN = 10,
  CALL_LINKED_REPORT = 12,
  CALL_AMBUSH = 13,
};

constexpr int kLinkedTableSize = 20;
constexpr int kLinkNameSize = 16;  // 15 characters and a NUL

// An int the audio thread reads (the word layer's acceptance test asks whether
// the station scans and whether it is in AQC-ALE mode) while the worker writes it.
class SharedInt {
 public:
  constexpr SharedInt(int v = 0) : v_(v) {}
  SharedInt(const SharedInt &o) : v_(o.v_.load(std::memory_order_relaxed)) {}
  SharedInt &operator=(const SharedInt &o) {
    v_.store(o.v_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
  }
  SharedInt &operator=(int v) {
    v_.store(v, std::memory_order_relaxed);
    return *this;
  }
  operator int() const { return v_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> v_;
};

struct AleSession {
  SharedInt linkState = LS_NULL_STATE;
  SharedInt aqcMode = 0;
  int receivedCallKind = CALL_NONE;
  // The frame concluded began with a scanning-call section: a call, which no
  // station sends to a station it holds a link with.
  int receivedScanningCall = 0;
  int operatorCallType = CALL_NONE;
  int dataAckExchanged = 0;
  int dataFrameSent = 0;
  int aqcTextMode = 0;
  // An AQC-ALE call that moves the link to another channel: where it was, and
  // the step of the move (0 none, 1 saved, 2 moved).
  int aqcSavedChannel = 0;
  int aqcChannelMoveStep = 0;
  OtherAddressRecord *stationRecord = nullptr;
  OwnAddressRecord *calledOwn = nullptr;
  char callerName[kLinkNameSize] = {};
  // Linked stations, by name (an entry never points into the address book).
  char linked[kLinkedTableSize][kLinkNameSize] = {};
};

// The session of the station's engine.
AleSession &Ale_Session();

// Link state queries.
int LinkSm_GetState();
int LinkSm_IsNotInCall();
int LinkSm_IsInScanStates();
int LinkSm_IsLinked();
int LinkSm_IsAqcTransmitState();

int Ale_IsAqcMode();
int Ale_SetAlternateMode(int aqc);
void Ale_SetTransmitMode(int aqc);
int Ale_GetReceivedCallKind();
void Ale_SetReceivedCallKind(int kind);   // the received-call interpreter
int Ale_GetReceivedScanningCall();
void Ale_SetReceivedScanningCall(int on);  // the received-call interpreter
int Ale_GetOperatorCallType();
void Ale_SetOperatorCallType(int kind);
// The station called or calling (null when none); the timing reads its
// reply times.
OtherAddressRecord *Ale_GetStationRecord();
void Ale_SetStationRecord(OtherAddressRecord *record);
// The own address the received frame called (null when none).
OwnAddressRecord *Ale_GetCalledOwnAddress();
void Ale_SetCalledOwnAddress(OwnAddressRecord *record);
// Name of the station of the last concluded frame: the station record's name,
// or the name set by the receive side for a station outside the address book.
const char *Ale_GetCallerName();
void Ale_SetCallerName(const char *name);

void Ale_SetDataAckExchanged();
void Ale_ClearDataAckExchanged();
void Ale_SetDataFrameSent();
void Ale_ClearDataFrameSent();
int Ale_IsDataFrameSent();
void Ale_SetAqcTextMode(int on);
int Ale_IsAqcTextMode();

// Linked stations.
void LinkedTable_Add(const char *name);
void LinkedTable_RemoveAddress(const char *name);
int LinkedTable_Contains(const char *name);
int LinkedTable_IsAbsent(const char *name);
int LinkedTable_Count();
void LinkedTable_Clear();
const char *LinkedTable_GetName(int slot);   // "" for a free slot or a bad index
