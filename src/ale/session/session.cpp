/*
 * Keeps the link facts that the engine's layers share, in the session of whichever engine is in
 * charge on the calling thread. Setters and getters go straight to that session, so the same call
 * made under another engine scope touches different data. Linked stations sit in a fixed table of
 * names where an empty string marks a free slot.
 */
#include "ale/session/session.h"

#include <cstdio>
#include <cstring>

#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "core/db/db.h"
#include "core/display/display.h"

namespace {

void CopyName(char *dest, const char *src) {
  // Cuts a name to 15 characters plus the terminator; null becomes an empty name.
  std::snprintf(dest, kLinkNameSize, "%s", src ? src : "");
}

}  // namespace

AleSession &Ale_Session() { return Ale_Current().session; }

int LinkSm_GetState() { return Ale_Session().linkState; }
int LinkSm_IsNotInCall() { return Ale_Session().linkState >= 1 && Ale_Session().linkState <= 4 ? 1 : 0; }
int LinkSm_IsInScanStates() { return LinkSm_IsNotInCall(); }
int LinkSm_IsLinked() { return Ale_Session().linkState == LS_LINKED_IDLE ? 1 : 0; }

int LinkSm_IsAqcTransmitState() {
  // Read once, so that all the comparisons below judge the same state even if another thread
  // changes it meanwhile.
  const int s = Ale_Session().linkState;
  if (Ale_Session().aqcMode) return (s <= LS_IND_WAIT_RESPONSE || (s >= 18 && s <= 22)) ? 1 : 0;
  if ((s == LS_THIS_WAS_SOUND_IN_PROGRESS || s == LS_THIS_IS_SOUND_IN_PROGRESS) && Ale_Db().IsAqcEnabled())
    return 1;
  return 0;
}

int Ale_IsAqcMode() { return Ale_Session().aqcMode; }
int Ale_SetAlternateMode(int aqc) {
  // Any nonzero value is stored as 1. The console is told on every call, even when the mode stays
  // the same.
  Ale_Session().aqcMode = aqc ? 1 : 0;
  Ale_Console().PostAleModeText(aqc ? "ALTERNATE" : "NORMAL");
  return Ale_Session().aqcMode;
}
void Ale_SetTransmitMode(int aqc) { Ale_SetAlternateMode(aqc); }
int Ale_GetReceivedCallKind() { return Ale_Session().receivedCallKind; }
void Ale_SetReceivedCallKind(int kind) { Ale_Session().receivedCallKind = kind; }
int Ale_GetReceivedScanningCall() { return Ale_Session().receivedScanningCall; }
void Ale_SetReceivedScanningCall(int on) { Ale_Session().receivedScanningCall = on; }
int Ale_GetOperatorCallType() { return Ale_Session().operatorCallType; }
void Ale_SetOperatorCallType(int kind) { Ale_Session().operatorCallType = kind; }
OtherAddressRecord *Ale_GetStationRecord() { return Ale_Session().stationRecord; }
void Ale_SetStationRecord(OtherAddressRecord *record) {
  Ale_Session().stationRecord = record;
  // A null record clears the pointer but leaves the last caller name in place.
  if (record) CopyName(Ale_Session().callerName, record->name);
}
OwnAddressRecord *Ale_GetCalledOwnAddress() { return Ale_Session().calledOwn; }
void Ale_SetCalledOwnAddress(OwnAddressRecord *record) { Ale_Session().calledOwn = record; }
const char *Ale_GetCallerName() { return Ale_Session().callerName; }
void Ale_SetCallerName(const char *name) { CopyName(Ale_Session().callerName, name); }

void Ale_SetDataAckExchanged() { Ale_Session().dataAckExchanged = 1; }
void Ale_ClearDataAckExchanged() { Ale_Session().dataAckExchanged = 0; }
void Ale_SetDataFrameSent() { Ale_Session().dataFrameSent = 1; }
void Ale_ClearDataFrameSent() { Ale_Session().dataFrameSent = 0; }
int Ale_IsDataFrameSent() { return Ale_Session().dataFrameSent; }
void Ale_SetAqcTextMode(int on) { Ale_Session().aqcTextMode = on ? 1 : 0; }
int Ale_IsAqcTextMode() { return Ale_Session().aqcTextMode; }

void LinkedTable_Add(const char *name) {
  if (!name || !*name || LinkedTable_Contains(name)) return;
  // The address book's spelling of the name is preferred; a station not in the book is stored as
  // given. When all 20 slots are taken, nothing is added.
  const OtherAddressRecord *rec = Ale_Db().FindOtherAddress(name);
  for (auto &slot : Ale_Session().linked) {
    if (slot[0] == '\0') {
      CopyName(slot, rec ? rec->name : name);
      return;
    }
  }
}

void LinkedTable_RemoveAddress(const char *name) {
  if (!name) return;
  // Freed slots are not closed up, so the other stations keep their slot numbers and a later add
  // fills the first gap.
  for (auto &slot : Ale_Session().linked)
    if (std::strcmp(slot, name) == 0) slot[0] = '\0';
}

int LinkedTable_Contains(const char *name) {
  // An empty name has to be refused here, since it would compare equal to any free slot.
  if (!name || !*name) return 0;
  for (auto &slot : Ale_Session().linked)
    if (std::strcmp(slot, name) == 0) return 1;
  return 0;
}
int LinkedTable_IsAbsent(const char *name) { return LinkedTable_Contains(name) ? 0 : 1; }

int LinkedTable_Count() {
  int n = 0;
  for (auto &slot : Ale_Session().linked)
    if (slot[0]) ++n;
  return n;
}

void LinkedTable_Clear() {
  for (auto &slot : Ale_Session().linked) slot[0] = '\0';
}

const char *LinkedTable_GetName(int slot) {
  // The pointer leads into the table itself, so its text changes when the slot is cleared or
  // reused.
  return (slot >= 0 && slot < kLinkedTableSize) ? Ale_Session().linked[slot] : "";
}
