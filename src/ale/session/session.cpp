#include "ale/session/session.h"

#include <cstdio>
#include <cstring>

#include "core/db/db.h"
#include "core/display/display.h"

namespace {

AleSession g_session;

void CopyName(char *dest, const char *src) {
  std::snprintf(dest, kLinkNameSize, "%s", src ? src : "");
}

}  // namespace

AleSession &Ale_Session() { return g_session; }

int LinkSm_GetState() { return g_session.linkState; }
int LinkSm_IsNotInCall() { return g_session.linkState >= 1 && g_session.linkState <= 4 ? 1 : 0; }
int LinkSm_IsInScanStates() { return LinkSm_IsNotInCall(); }
int LinkSm_IsLinked() { return g_session.linkState == LS_LINKED_IDLE ? 1 : 0; }

int LinkSm_IsAqcTransmitState() {
  const int s = g_session.linkState;
  if (g_session.aqcMode) return (s <= LS_IND_WAIT_RESPONSE || (s >= 18 && s <= 22)) ? 1 : 0;
  if ((s == LS_THIS_WAS_SOUND_IN_PROGRESS || s == LS_THIS_IS_SOUND_IN_PROGRESS) && Db_IsAqcEnabled())
    return 1;
  return 0;
}

int Ale_IsAqcMode() { return g_session.aqcMode; }
int Ale_SetAlternateMode(int aqc) {
  g_session.aqcMode = aqc ? 1 : 0;
  Status_PostAleModeText(aqc ? "ALTERNATE" : "NORMAL");
  return g_session.aqcMode;
}
void Ale_SetTransmitMode(int aqc) { Ale_SetAlternateMode(aqc); }
int Ale_GetReceivedCallKind() { return g_session.receivedCallKind; }
void Ale_SetReceivedCallKind(int kind) { g_session.receivedCallKind = kind; }
int Ale_GetOperatorCallType() { return g_session.operatorCallType; }
void Ale_SetOperatorCallType(int kind) { g_session.operatorCallType = kind; }
OtherAddressRecord *Ale_GetStationRecord() { return g_session.stationRecord; }
void Ale_SetStationRecord(OtherAddressRecord *record) {
  g_session.stationRecord = record;
  if (record) CopyName(g_session.callerName, record->name);
}
OwnAddressRecord *Ale_GetCalledOwnAddress() { return g_session.calledOwn; }
void Ale_SetCalledOwnAddress(OwnAddressRecord *record) { g_session.calledOwn = record; }
const char *Ale_GetCallerName() { return g_session.callerName; }
void Ale_SetCallerName(const char *name) { CopyName(g_session.callerName, name); }

void Ale_SetDataAckExchanged() { g_session.dataAckExchanged = 1; }
void Ale_ClearDataAckExchanged() { g_session.dataAckExchanged = 0; }
void Ale_SetDataFrameSent() { g_session.dataFrameSent = 1; }
void Ale_ClearDataFrameSent() { g_session.dataFrameSent = 0; }
int Ale_IsDataFrameSent() { return g_session.dataFrameSent; }
void Ale_SetAqcTextMode(int on) { g_session.aqcTextMode = on ? 1 : 0; }
int Ale_IsAqcTextMode() { return g_session.aqcTextMode; }

void LinkedTable_Add(const char *name) {
  if (!name || !*name || LinkedTable_Contains(name)) return;
  const OtherAddressRecord *rec = Db_FindOtherAddress(name);
  for (auto &slot : g_session.linked) {
    if (slot[0] == '\0') {
      CopyName(slot, rec ? rec->name : name);
      return;
    }
  }
}

void LinkedTable_RemoveAddress(const char *name) {
  if (!name) return;
  for (auto &slot : g_session.linked)
    if (std::strcmp(slot, name) == 0) slot[0] = '\0';
}

int LinkedTable_Contains(const char *name) {
  if (!name || !*name) return 0;
  for (auto &slot : g_session.linked)
    if (std::strcmp(slot, name) == 0) return 1;
  return 0;
}
int LinkedTable_IsAbsent(const char *name) { return LinkedTable_Contains(name) ? 0 : 1; }

int LinkedTable_Count() {
  int n = 0;
  for (auto &slot : g_session.linked)
    if (slot[0]) ++n;
  return n;
}

void LinkedTable_Clear() {
  for (auto &slot : g_session.linked) slot[0] = '\0';
}

const char *LinkedTable_GetName(int slot) {
  return (slot >= 0 && slot < kLinkedTableSize) ? g_session.linked[slot] : "";
}

void Session_ResetForTest() { g_session = AleSession{}; }
