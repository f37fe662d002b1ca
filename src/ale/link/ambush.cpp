// Ambush list over the configuration's twenty entries.
#include "ale/link/ambush.h"
#include "ale/session/context.h"

#include <cstdio>
#include <cstring>

#include "ale/frame/ale_frame.h"
#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "core/db/db.h"
#include "core/soft_timer.h"

namespace {

// Returns the slot index, or -1 for a null or empty address as well as for one not listed, so the
// functions that look up by address need no null check of their own. Blank slots are skipped and
// at most 16 characters are compared.
int Find(const char *address) {
  if (!address || !*address) return -1;
  for (int i = 0; i < kDbAmbushCount; ++i) {
    const char *a = Ale_Db().GetAmbushAddress(i);
    if (a && a[0] && std::strncmp(a, address, 16) == 0) return i;
  }
  return -1;
}

}  // namespace

int Ambush_AddAddress(const char *address) {
  // A duplicate is refused with 0, the same result as a full list.
  if (!address || !*address || Find(address) >= 0) return 0;
  for (int i = 0; i < kDbAmbushCount; ++i) {
    const char *a = Ale_Db().GetAmbushAddress(i);
    // An empty address marks a free slot. Removal blanks the address alone, so the old terminate
    // flag and AMD text stay behind and must be reset here, or a new station would inherit them.
    if (a && a[0] == '\0') {
      char name[16];
      std::snprintf(name, sizeof name, "%s", address);
      Ale_Db().SetAmbushAddress(i, name);
      Ale_Db().SetAmbushTerminate(i, 0);
      Ale_Db().SetAmbushAmdText(i, "");
      return 1;
    }
  }
  return 0;
}

int Ambush_RemoveAddress(const char *address) {
  const int i = Find(address);
  if (i < 0) return 0;
  Ale_Db().SetAmbushAddress(i, "");
  return 1;
}

int Ambush_Contains(const char *address) { return Find(address) >= 0 ? 1 : 0; }

const char *Ambush_GetAmdText(const char *address) {
  const int i = Find(address);
  return i < 0 ? "" : Ale_Db().GetAmbushAmdText(i);
}
void Ambush_SetAmdText(const char *address, const char *text) {
  const int i = Find(address);
  if (i >= 0) Ale_Db().SetAmbushAmdText(i, text ? text : "");
}
int Ambush_GetTerminate(const char *address) {
  const int i = Find(address);
  return i < 0 ? 0 : Ale_Db().GetAmbushTerminate(i);
}
void Ambush_SetTerminate(const char *address, int on) {
  const int i = Find(address);
  if (i >= 0) Ale_Db().SetAmbushTerminate(i, on);
}

int Ambush_IsEnabled(const char *address) {
  return address && Ale_Db().IsAmbushEnabled() == 1 && Find(address) >= 0 ? 1 : 0;
}

void Ambush_StartCall(const char *address) {
  LinkSm_Lock();
  OtherAddressRecord *rec = address ? Ale_Db().FindOtherAddress(address) : nullptr;
  // Set even when the lookup gave null, so the station record of an earlier call doesn't linger.
  Ale_SetStationRecord(rec);
  if (!rec) {
    LinkSm_Reset();
    LinkSm_Unlock();
    return;
  }
  AleFrame_SetToAddress(rec->name);
  AleFrame_SetFromCurrentChannel();
  AleFrame_SetTerminatorThisIs();
  const char *text = Ambush_GetAmdText(rec->name);
  // The text waits in the acknowledgement section because the call ends with THIS IS.
  if (text && *text) Ale_AttachMessage(text, AleFrame_QueueAckSection);
  // Nothing is sent here: the timer's event starts the call.
  Ale_Timers().Start(EV_INITIATE_AMBUSH_CALL, 100);
  LinkSm_Unlock();
}
