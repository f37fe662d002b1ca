// Operator call interface: target classification, call preparation and the
// requests handed to the link state machine.
#include "ale/link/calls.h"
#include "ale/session/context.h"
#include "ale/session/engine_state.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ale/frame/ale_frame.h"
#include "ale/frame/aqc_call_req.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/timing.h"
#include "ale/link/link_sm.h"
#include "ale/link/lqa_rank.h"
#include "ale/link/monitor.h"
#include "ale/msg/data_msg.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "audio/vad.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "datalink/dlp_host.h"
#include "datalink/payload.h"
#include "radio/radio.h"

namespace {

// The answering stations size their slots and their wait for the acknowledgement
// (TWAN) by the LQA request bit of the call's LQA word, which is set with THIS WAS
// only. TWRN counts LQA words the same way: counting them whenever LQA is enabled
// made TWRN outlast the members' TWAN, and they gave up before the acknowledgement.
int ResponsesCarryLqa() {
  return Ale_Db().IsLqaEnabled() == 1 && AleFrame_GetTerminator() == kTerminatorThisWas ? 1 : 0;
}

// An operator's clear: none, set up with its timer running, or waiting for the link.
enum ClearState { CLEAR_NONE, CLEAR_ARMED, CLEAR_WAITING };
constexpr int kClearListSize = 21;  // as the operator commands' address lists

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  OtherAddressRecord special{};
  char pollAddress[16];
  char selective[4];
  int textMessageCounter = 0;
  // The operator's clear, kept until its frame goes: an exchange of the link on
  // the air when it is typed (or when its turn comes) holds it back, and the
  // linked table is left as it was until it can go.
  int clearState = CLEAR_NONE;
  std::vector<std::string> clearList;
  std::string clearText;
  std::vector<std::string> tableBefore;  // the linked table before the clear took its stations out
  // The last call asked for on the link, until its frame goes: the event its timer
  // posts (0: none), its targets as asked and its text. Should the link be gone
  // when its turn comes, it is placed again as a call from scanning.
  int linkedEvent = 0;
  std::vector<std::string> linkedList;
  std::string linkedText;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_CALLS); }

struct LockScope {
  LockScope() { LinkSm_Lock(); }
  ~LockScope() { LinkSm_Unlock(); }
};

void Copy15(char *dest, const char *src) { std::snprintf(dest, 16, "%s", src ? src : ""); }

// A list of targets as given (the target classification rewrites the list it is given).
std::vector<std::string> Names(char **list, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count && i < kClearListSize; ++i) names.emplace_back(list[i] ? list[i] : "");
  return names;
}

bool IsSpecialText(const char *t) { return t && (t[0] == '@' || std::strcmp(t, "?@?") == 0); }

void AllowAnyAddress(char **list, int count) {
  if (Ale_Db().IsAllowAnyAddress() != 1 || count < 1 || !list[0] || !list[0][0]) return;
  if (IsSpecialText(list[0])) return;  // special addresses never enter the book
  if (Ale_Db().FindOtherAddress(list[0]) || Ale_Db().FindNetAddress(list[0])) return;
  OtherAddressRecord add{};
  Copy15(add.name, list[0]);
  add.learned = 0;
  add.twrMs = 2048;
  add.twrtMs = 1045;
  Ale_Db().AddOtherAddress(&add);
}

void UseSpecial(const char *address) {
  Copy15(S().special.name, address);
  Ale_SetStationRecord(&S().special);
  AleFrame_SetToAddress(address);
}

// The AMD text of a call goes with the call (THIS WAS) or after the
// handshake (THIS IS).
void AttachCallText(const char *amd) {
  if (AleFrame_GetTerminator() == kTerminatorThisWas)
    Ale_AttachMessage(amd, AleFrame_QueueOperatorSection);
  else
    Ale_AttachMessage(amd, AleFrame_QueueAckSection);
}

void SetFromOwnSlot(int slot) {
  const OwnAddressRecord *own = Ale_Db().GetOwnAddress(slot);
  if (own && own->inUse) AleFrame_SetFromAddress(own->name);
}

// Ranks the channels for the targets and tunes the first; 0 when ready.
int FirstChannel(char **list, int count) {
  if (Lqa_RankChannelsForCall(list, count, Scan_GetList(), Scan_SizePtr()) != 0) return 1;
  Ale_Timers().Stop(EV_DWELL_TIMER);
  return Scan_NextChannel();
}

void SpecialTail(const char *address, const char *amd, int event) {
  UseSpecial(address);
  Ale_AttachMessage(amd, AleFrame_QueueOperatorSection);
  const int best = Lqa_SelectBestChannel();
  if (best > 0) Radio_TuneChannel(Ale_Db().GetChannel(best));
  Ale_Timers().Start(event, 100);
}

int ChannelCall(int channel, const char *target, const char *amd, int event, bool anycall) {
  LockScope lock;
  S().linkedEvent = 0;
  if (!Ale_Db().ChannelInScanGroup(channel)) {
    Ale_Console().ChannelNotInUse();
    return 0;
  }
  if (anycall) {
    AleFrame_SetTerminatorThisIs();
    AleTiming_SetAnycallTwrn();
  }
  Ale_AttachMessage(amd, AleFrame_QueueOperatorSection);
  Radio_TuneChannel(Ale_Db().GetChannel(channel));
  UseSpecial(target);
  AleFrame_SetFromCurrentChannel();
  LinkSm_PostEvent(event);
  return 1;
}

int StartSounding(int channel, int event) {
  LockScope lock;
  if (LinkSm_GetState() != LS_SCANNING) return LinkSm_HoldSounding(channel, event);
  Ale_Timers().Stop(EV_DWELL_TIMER);
  Ale_SetSoundChannel(channel);
  Ale_Timers().Start(event, 100);
  return 1;
}

}  // namespace

int Calls_ClassifyTarget(int *count, char **list) {
  if (!count || !list || *count < 1 || !list[0]) return CALL_UNKNOWN;
  if (*count < 2) {
    const char *e = list[0];
    if (e[0] == '@') {
      if (std::strcmp(e, "@@@") == 0) return CALL_SPECIAL_ADDRESS;
      return e[1] == '@' ? CALL_ANYCALL : CALL_ALLCALL;
    }
    if (std::strcmp(e, "?@?") == 0) return CALL_INLINK;
    if (NetAddressRecord *net = Ale_Db().FindNetAddress(e)) {
      int n = 0;
      const int members = net->memberCount <= kDbNetMembers ? net->memberCount : kDbNetMembers;
      for (int p = 0; p < members; ++p) {
        if (p == net->selfPosition) continue;
        OtherAddressRecord *rec = Ale_Db().GetOtherAddress(net->members[p]);
        if (rec && rec->inUse) list[n++] = rec->name;
      }
      *count = n;
      return CALL_NET;
    }
    return Ale_Db().FindOtherAddress(e) ? CALL_INDIVIDUAL : CALL_UNKNOWN;
  }
  int n = 0;
  const int total = *count;
  for (int i = 0; i < total; ++i) {
    OtherAddressRecord *rec = list[i] ? Ale_Db().FindOtherAddress(list[i]) : nullptr;
    if (rec)
      list[n++] = rec->name;
    else
      Ale_Console().UnknownOtherAddress(list[i] ? list[i] : "");
  }
  *count = n;
  return n > 0 ? CALL_GROUP : CALL_UNKNOWN;
}

int Ale_PlaceCall(char **list, int count, const char *amdText) {
  LockScope lock;
  LinkSm_SetTypedLinkedCall(0);
  S().linkedEvent = 0;
  if (!list || count < 1 || !list[0]) return 0;
  int maxWords = 0;
  for (int i = 0; i < count; ++i) {
    const int w = list[i] ? AleUtil_WordsForAddress(list[i]) : 0;
    if (w > maxWords) maxWords = w;
  }
  Scan_Begin(Ale_Db().GetCallAttemptsAllChannels());
  AleFrame_SetFromCurrentChannel();
  AleFrame_SetFromAddress(AleFrame_GetFromAddress());
  AleTiming_ClearSlotMode();
  AllowAnyAddress(list, count);
  char first[16];
  Copy15(first, list[0]);
  const int type = Calls_ClassifyTarget(&count, list);
  Ale_SetOperatorCallType(type);
  switch (type) {
    case CALL_INDIVIDUAL: {
      OtherAddressRecord *rec = Ale_Db().FindOtherAddress(list[0]);
      Ale_SetStationRecord(rec);
      if (rec) AleFrame_SetToAddress(rec->name);
      LinkSm_SetPendingCall(CALL_INDIVIDUAL);  // the channel list reads the kind
      if (rec && FirstChannel(list, count) == 0) {
        AleFrame_SetToAddress(rec->name);
        CalledList_Clear();
        CalledList_AddAll(list, count);
        AttachCallText(amdText);
        Ale_Timers().Start(EV_INITIATE_INDIVIDUAL_CALL, 100);
      } else {
        LinkSm_CallFailed();
      }
      break;
    }
    case CALL_NET: {
      NetAddressRecord *net = Ale_Db().FindNetAddress(first);
      if (net) AleFrame_SetToAddress(net->name);
      LinkSm_SetPendingCall(CALL_NET);
      if (net && count > 0 && FirstChannel(list, count) == 0) {
        AleFrame_SetToAddress(net->name);
        SetFromOwnSlot(net->selfSlot);
        CalledList_Clear();
        CalledList_AddAll(list, count);
        AleTiming_SetNetTwrn(net->name, ResponsesCarryLqa());
        AttachCallText(amdText);
        Ale_Timers().Start(EV_INITIATE_NET_CALL, 100);
      } else {
        LinkSm_CallFailed();
      }
      break;
    }
    case CALL_GROUP: {
      AleTiming_SetGroupSlot(AleUtil_WordsForAddress(AleFrame_GetFromAddress()), maxWords);
      AleFrame_SetToAddresses(list, count);
      LinkSm_SetPendingCall(CALL_GROUP);
      if (FirstChannel(list, count) == 0) {
        AleFrame_SetToAddresses(list, count);
        AleTiming_SetGroupTwrn(list, count, AleFrame_GetFromAddress(), ResponsesCarryLqa());
        CalledList_Clear();
        CalledList_AddAll(list, count);
        AttachCallText(amdText);
        Ale_Timers().Start(EV_INITIATE_GROUP_CALL, 100);
      } else {
        LinkSm_CallFailed();
      }
      break;
    }
    case CALL_ANYCALL:
      AleTiming_SetAnycallTwrn();
      SpecialTail("@@?", amdText, EV_INITIATE_ANYCALL);
      break;
    case CALL_ALLCALL: SpecialTail("@?@", amdText, EV_INITIATE_ALLCALL); break;
    case CALL_SPECIAL_ADDRESS:
      S().special.twrMs = 2048;
      S().special.twrtMs = 1045;
      UseSpecial("@@@");
      Scan_SetSize(0);  // the current channel only
      Ale_AttachMessage(amdText, AleFrame_QueueOperatorSection);
      Ale_Timers().Start(EV_INITIATE_INDIVIDUAL_CALL, 100);
      break;
    default: Ale_Console().EventUnknownAddress(first); return 0;
  }
  return 1;
}

namespace {
// A net call on a link goes to the stations of the link (its TO words are left
// as they are), and they take it for a call to those stations: they answer in
// its slots and wait for the acknowledgement as long as such a call lasts. The
// net's own wait is a call length longer, so every member gave up a second
// before the acknowledgement came, then took it for a new call and answered
// again.
void WaitAsForTheLinkedStations() {
  const int n = AleFrame_GetToCount();
  std::vector<const char *> to;
  for (int i = 0; i < n; ++i) to.push_back(AleFrame_GetToAddressAt(i));
  AleTiming_SetGroupTwrn(to.data(), n, AleFrame_GetFromAddress(), ResponsesCarryLqa());
}
}  // namespace

int Ale_PlaceLinkedCall(char **list, int count, const char *amdText) {
  LockScope lock;
  LinkSm_SetTypedLinkedCall(0);
  S().linkedEvent = 0;
  if (!list || count < 1 || !list[0]) return 0;
  const std::vector<std::string> asked = Names(list, count);
  int event = 0;  // the one its timer posts
  AleFrame_SetFromCurrentChannel();
  AleFrame_SetTerminatorThisIs();
  AllowAnyAddress(list, count);
  char first[16];
  Copy15(first, list[0]);
  const int type = Calls_ClassifyTarget(&count, list);
  Ale_SetOperatorCallType(type);
  switch (type) {
    case CALL_INDIVIDUAL:
      if (OtherAddressRecord *rec = Ale_Db().FindOtherAddress(list[0])) {
        Ale_SetStationRecord(rec);
        AleFrame_SetToAddress(rec->name);
        Ale_AttachMessage(amdText, AleFrame_QueueLinkedSection);
        event = EV_INITIATE_INDIVIDUAL_CALL;
        Ale_Timers().Start(event, 100);
      }
      break;
    case CALL_NET:
      if (NetAddressRecord *net = Ale_Db().FindNetAddress(first)) {
        SetFromOwnSlot(net->selfSlot);
        if (Ale_IsAqcMode()) AleTiming_SetNetTwrn(net->name, ResponsesCarryLqa());
        else WaitAsForTheLinkedStations();
        Ale_AttachMessage(amdText, AleFrame_QueueLinkedSection);
        event = EV_INITIATE_NET_CALL;
        Ale_Timers().Start(event, 100);
      }
      break;
    case CALL_GROUP:
      AleTiming_SetGroupTwrn(list, count, AleFrame_GetFromAddress(), ResponsesCarryLqa());
      CalledList_AddAll(list, count);
      Ale_AttachMessage(amdText, AleFrame_QueueLinkedSection);
      event = EV_INITIATE_GROUP_CALL;
      Ale_Timers().Start(event, 100);
      break;
    case CALL_ANYCALL:
      AleTiming_SetAnycallTwrn();
      UseSpecial("@@?");
      Ale_AttachMessage(amdText, AleFrame_QueueLinkedSection);
      event = EV_INITIATE_ANYCALL;
      Ale_Timers().Start(event, 100);
      break;
    case CALL_ALLCALL:
      UseSpecial("@?@");
      Ale_AttachMessage(amdText, AleFrame_QueueLinkedSection);
      event = EV_INITIATE_ALLCALL;
      Ale_Timers().Start(event, 100);
      break;
    case CALL_SPECIAL_ADDRESS:
      S().special.twrMs = 2048;
      S().special.twrtMs = 1045;
      UseSpecial("@@@");
      Ale_AttachMessage(amdText, AleFrame_QueueLinkedSection);
      event = EV_INITIATE_INDIVIDUAL_CALL;
      Ale_Timers().Start(event, 100);
      break;
    case CALL_INLINK:
      UseSpecial("?@?");
      Ale_AttachMessage(amdText, AleFrame_QueueLinkedSection);
      event = EV_INITIATE_INLINKCALL;
      Ale_Timers().Start(event, 100);
      break;
    default: Ale_Console().EventUnknownAddress(first); return 0;
  }
  S().linkedEvent = event;
  S().linkedList = asked;
  S().linkedText = amdText ? amdText : "";
  return 1;
}

int Calls_PlaceLeftLinkedCall(int event) {
  LockScope lock;
  if (event == 0 || S().linkedEvent != event) return 0;
  std::vector<std::string> names = S().linkedList;
  const std::string text = S().linkedText;
  S().linkedEvent = 0;
  // Room for a net's members, which the classification writes in.
  std::vector<char *> list(kClearListSize, nullptr);
  for (size_t i = 0; i < names.size(); ++i) list[i] = names[i].data();
  AleFrame_SetTerminatorThisIs();  // as on the link: the text goes after the handshake
  Ale_PlaceCall(list.data(), static_cast<int>(names.size()), text.c_str());
  return 1;
}

int Calls_IsLinkedCallEvent(int event) { return event != 0 && S().linkedEvent == event ? 1 : 0; }

int Calls_LinkedTextWaits() { return S().linkedText.empty() || AleFrame_QueuedCount(4) > 0 ? 1 : 0; }

void Calls_LinkedCallGoes(int event) {
  if (S().linkedEvent == 0) return;
  if (event != S().linkedEvent) {
    // Any frame on the link takes the sections that wait for the link's frames:
    // the text goes with this one, and its own frame is not sent after it.
    if (S().linkedText.empty()) return;
    Ale_Timers().Stop(S().linkedEvent);
  }
  S().linkedEvent = 0;
}

int Ale_Call(char **list, int count, const char *amdText) {
  LockScope lock;
  Ale_ClearDataAckExchanged();
  if (LinkSm_GetState() > LS_IND_WAIT_RESPONSE) return Ale_PlaceLinkedCall(list, count, amdText);
  return Ale_PlaceCall(list, count, amdText);
}

int Ale_OperatorCall(char **list, int count) {
  LockScope lock;
  Ale_ClearDataAckExchanged();
  if (LinkSm_GetState() <= LS_IND_WAIT_RESPONSE) return Ale_PlaceCall(list, count, "");
  const int ok = Ale_PlaceLinkedCall(list, count, "");
  // A frame on the link says nothing of itself (an AMD shows as its text): the
  // operator who typed CALL is told when it goes and what came of it.
  if (ok && Ale_GetOperatorCallType() == CALL_INDIVIDUAL) LinkSm_SetTypedLinkedCall(1);
  return ok;
}

int Ale_CallAddress(const char *address, const char *amdText) {
  char name[16];
  Copy15(name, address);
  char *list[21] = {name};
  return Ale_PlaceCall(list, 1, amdText);
}
int Ale_LinkedCallAddress(const char *address, const char *amdText) {
  char name[16];
  Copy15(name, address);
  char *list[21] = {name};
  return Ale_PlaceLinkedCall(list, 1, amdText);
}
int Ale_CallOne(const char *address, const char *amdText) {
  char name[16];
  Copy15(name, address);
  char *list[21] = {name};
  return Ale_Call(list, 1, amdText);
}
int Ale_RapidCall() {
  // A rapid call wants a link: it ends with THIS IS, not with whatever the
  // frame before ended with (a clear leaves THIS WAS, which asks for nothing).
  AleFrame_SetTerminatorThisIs();
  return Ale_CallAddress(Ale_Db().GetRapidCallAddress(), "");
}

namespace {

// The linked table back as it was before an armed clear took its stations out.
void RestoreTable() {
  if (S().clearState != CLEAR_ARMED) return;
  LinkedTable_Clear();
  for (const std::string &name : S().tableBefore) LinkedTable_Add(name.c_str());
}

// The request as typed (the target classification rewrites the list it is given).
void KeepClear(const std::vector<std::string> &list, const char *amdText) {
  S().clearList = list;
  S().clearText = amdText ? amdText : "";
}

int ClearNow(char **list, int count, const char *amdText);

}  // namespace

int Ale_ClearLink(char **list, int count, const char *amdText) {
  LockScope lock;
  if (!list || count < 1 || !list[0]) return 0;
  if (LinkSm_IsExchangeUnderWay()) {
    // Its frame would be dropped now: it goes when the link is idle again.
    if (LinkedTable_Count() == 0) {
      Ale_Print("* SORRY NOT LINKED WITH %s\n", list[0]);
      return 0;
    }
    RestoreTable();
    KeepClear(Names(list, count), amdText);
    S().clearState = CLEAR_WAITING;
    return 1;
  }
  const std::vector<std::string> names = Names(list, count);
  const int ok = ClearNow(list, count, amdText);
  if (ok) KeepClear(names, amdText);
  return ok;
}

void Calls_HoldClear() {
  LockScope lock;
  if (S().clearState == CLEAR_NONE) return;
  RestoreTable();
  S().clearState = CLEAR_WAITING;
}

int Calls_RunHeldClear() {
  LockScope lock;
  if (S().clearState != CLEAR_WAITING) return 0;
  std::vector<std::string> names = S().clearList;
  const std::string text = S().clearText;
  // Room for a net's members, which the classification writes in.
  std::vector<char *> list(kClearListSize, nullptr);
  for (size_t i = 0; i < names.size(); ++i) list[i] = names[i].data();
  S().clearState = CLEAR_NONE;
  const int ok = ClearNow(list.data(), int(names.size()), text.c_str());
  if (!ok) Ale_Timers().Stop(EV_INITIATE_CLEAR);  // a retry of it is left without a clear
  return ok;
}

void Calls_ClearGoes() { S().clearState = CLEAR_NONE; }
void Calls_DropClear() { S().clearState = CLEAR_NONE; }
int Calls_IsClearHeld() { return S().clearState == CLEAR_WAITING ? 1 : 0; }

namespace {

int ClearNow(char **list, int count, const char *amdText) {
  S().tableBefore.clear();
  for (int i = 0; i < kLinkedTableSize; ++i)
    if (const char *name = LinkedTable_GetName(i); name[0]) S().tableBefore.emplace_back(name);
  AleFrame_SetFromCurrentChannel();
  Ale_Timers().Stop(EV_SM_POLL_TIMER);
  AllowAnyAddress(list, count);
  char first[16];
  Copy15(first, list[0]);
  const int type = Calls_ClassifyTarget(&count, list);
  Ale_SetOperatorCallType(type);
  // A clear goes only to stations this one is linked with.
  bool ok = LinkedTable_Count() > 0;
  switch (type) {
    case CALL_INDIVIDUAL: {
      OtherAddressRecord *rec = Ale_Db().FindOtherAddress(list[0]);
      ok = ok && rec && LinkedTable_Contains(rec->name);
      if (!ok) break;
      Ale_SetStationRecord(rec);
      LinkedTable_RemoveAddress(rec->name);
      AleFrame_SetToAddress(first);
      break;
    }
    case CALL_NET: {
      NetAddressRecord *net = Ale_Db().FindNetAddress(first);
      ok = ok && net;
      if (!ok) break;
      AleTiming_SetNetTwrn(net->name, ResponsesCarryLqa());
      AleFrame_SetToAddress(net->name);
      SetFromOwnSlot(net->selfSlot);
      Ale_AttachMessage(amdText, AleFrame_QueueLinkedSection);
      LinkedTable_Clear();
      break;
    }
    case CALL_GROUP: {
      const char *linked[21];
      int n = 0;
      for (int i = 0; i < count; ++i)
        if (LinkedTable_Contains(list[i])) linked[n++] = list[i];
      ok = ok && n > 0;
      if (!ok) break;
      AleFrame_SetToAddresses(linked, n);
      for (int i = 0; i < n; ++i) LinkedTable_RemoveAddress(linked[i]);
      break;
    }
    case CALL_ANYCALL:
    case CALL_ALLCALL:
    case CALL_SPECIAL_ADDRESS:
    case CALL_INLINK: {
      if (!ok) break;
      const char *special = type == CALL_ANYCALL ? "@@?"
                            : type == CALL_ALLCALL ? "@?@"
                            : type == CALL_SPECIAL_ADDRESS ? "@@@"
                                                           : "?@?";
      if (type == CALL_ANYCALL) AleTiming_SetAnycallTwrn();
      UseSpecial(special);
      Ale_AttachMessage(amdText, AleFrame_QueueLinkedSection);
      LinkedTable_Clear();
      break;
    }
    default: ok = false; break;
  }
  if (!ok) {
    Ale_Print("* SORRY NOT LINKED WITH %s\n", first);
    return 0;
  }
  S().clearState = CLEAR_ARMED;
  Ale_Timers().Start(EV_INITIATE_CLEAR, 100);
  return 1;
}

}  // namespace

int Ale_ClearAddress(const char *address, const char *amdText) {
  char name[16];
  Copy15(name, address);
  char *list[21] = {name};
  return Ale_ClearLink(list, 1, amdText);
}

void Ale_Poll(const char *address, int channel) {
  LockScope lock;
  Copy15(S().pollAddress, address);
  AleFrame_SetToAddress(S().pollAddress);
  AleFrame_SetFromCurrentChannel();
  // A poll asks for an answer: it ends with THIS IS whatever the frame before
  // ended with (a clear leaves THIS WAS), and only the station polled can give
  // it, in that station's reply time.
  AleFrame_SetTerminatorThisIs();
  Ale_SetStationRecord(Ale_Db().FindOtherAddress(S().pollAddress));
  AleFrame_SetPollLqa(1);
  Ale_Timers().Stop(EV_DWELL_TIMER);
  Ale_Db().SetCurrentChannel(channel);
  Ale_Timers().Start(EV_INITIATE_POLL, 100);
}
const char *Ale_GetPollAddress() { return S().pollAddress; }

void Ale_QueuePollAck() {
  auto *s = new FrameSection;
  s->type = SECTION_LQA;
  s->value = 0;
  Copy15(s->address, S().pollAddress);
  if (!AleFrame_QueueAckSection(s)) delete s;
  AleFrame_SetToAddress(S().pollAddress);
  AleFrame_SetPollLqa(0);
}

void Calls_GlobalAllcall(int channel, const char *amdText) {
  ChannelCall(channel, "@?@", amdText, EV_INITIATE_ALLCALL, false);
}
void Calls_SelectiveAllcall(int channel, const char *character, const char *amdText) {
  S().selective[0] = '@';
  S().selective[1] = character && character[0] ? character[0] : '?';
  S().selective[2] = '@';
  S().selective[3] = '\0';
  ChannelCall(channel, S().selective, amdText, EV_INITIATE_ALLCALL, false);
}
void Calls_GlobalAnycall(int channel, const char *amdText) {
  ChannelCall(channel, "@@?", amdText, EV_INITIATE_ANYCALL, true);
}
void Calls_SelectiveAnycall(int channel, const char *characters, const char *amdText) {
  const size_t n = characters ? std::strlen(characters) : 0;
  if (n == 1) {
    std::snprintf(S().selective, sizeof S().selective, "@@%c", characters[0]);
  } else if (n == 2) {
    std::snprintf(S().selective, sizeof S().selective, "@%c%c", characters[0], characters[1]);
  } else {
    Calls_GlobalAnycall(channel, amdText);
    return;
  }
  ChannelCall(channel, S().selective, amdText, EV_INITIATE_ANYCALL, true);
}

int Calls_SendText(PayloadRequest *request) {
  if (!request) return 0;
  uint8_t *text = request->data;
  std::string body = text ? std::string(reinterpret_cast<const char *>(text)).substr(0, 10000) : std::string();
  // Every transport copies the payload: the buffer lives for the send only,
  // and the request keeps pointing at the caller's text.
  std::vector<uint8_t> buf(body.size() + 2);
  buf[0] = 4;
  std::memcpy(buf.data() + 1, body.data(), body.size());
  buf[body.size() + 1] = 0;
  request->data = buf.data();
  request->length = static_cast<int>(std::strlen(reinterpret_cast<char *>(buf.data())));
  request->messageId = S().textMessageCounter++;
  request->priority = 0;
  const int rc = Payload_Send(request);
  request->data = text;
  return rc;
}

int Ale_StartThisWasSound(int channel) { return StartSounding(channel, EV_INITIATE_THIS_WAS_SOUND); }
int Ale_StartThisIsSound(int channel) { return StartSounding(channel, EV_INITIATE_THIS_IS_SOUND); }
int Ale_StartReport(int channel) { return StartSounding(channel, EV_INITIATE_REPORT); }

void Ale_ManualSounding() {
  LockScope lock;
  const int mode = Ale_Db().GetSoundingMode();
  int listen = 0;
  const char *what = nullptr;
  switch (mode) {
    case 1: listen = LS_LISTEN_BEFORE_THIS_WAS_SOUND; what = "SENDING TWS SOUNDING"; break;
    case 2: listen = LS_LISTEN_BEFORE_THIS_IS_SOUND; what = "SENDING TIS SOUNDING"; break;
    case 3: listen = LS_LISTEN_BEFORE_REPORT; what = "SENDING TWS REPORT"; break;
    default: return;
  }
  if (Ale_Db().GetResourcesHeld() != 1) return;
  const int state = LinkSm_GetState();
  const char *stamp = Display_TimeStamp();
  const char *label = Display_ChannelLabel(Ale_Db().GetCurrentChannel());
  if (state == LS_SCANNING) {
    Ale_Print("[%s][%s][MANUAL SOUNDING: NOT ALLOWED DURING SCANNING] \n", stamp, label);
    return;
  }
  if (state != LS_SCANNING_STOPPED) {
    // Storing a call or link state as the return state would trap the machine.
    Ale_Print("[%s][%s][MANUAL SOUNDING: NOT ALLOWED NOW] \n", stamp, label);
    return;
  }
  Ale_Timers().Stop(EV_DWELL_TIMER);
  VoiceDet_Reset();
  Ale_Timers().Start(EV_TWT_TIMER, static_cast<unsigned>(AleTiming_GetTwtPeriod()));
  LinkSm_BeginSounding(listen);
  Ale_Print("[%s][%s][MANUAL SOUNDING: %s] \n", stamp, label, what);
}

void Ale_Kill() {
  LockScope lock;
  S().linkedEvent = 0;
  AleModem_FlushTxQueue();
  AleFrame_ClearAllSections();
  Radio_ApplyMute();
  LinkedTable_Clear();
  LinkSm_PostEvent(EV_INITIATE_KILL);
  MonitorSm_OnEvent(EV_INITIATE_KILL);
  LinkSm_Unlink();
  DlpHost_Reset();
}

void Ale_ToggleScan() { LinkSm_PostEvent(EV_TOGGLE_SCANNING); }

void Ale_ResetModem() {
  AleModem_ResetDecoders();
  DataMsg_ReleaseInFlight();
  LinkSm_PostEvent(EV_RESET_MODEM);
}

int Ale_AttachMessage(const char *text, int (*queue)(FrameSection *)) {
  if (!queue) return 0;
  if (Ale_IsAqcTextMode()) {
    CallReq_SetTransactionCode(AQC_TC_CONTROL_MESSAGE);
    if (!text || !*text) return 0;
    auto *s = new FrameSection;
    s->type = SECTION_AQC_TEXT;
    s->text = text;
    s->value = static_cast<int>(s->text.size());
    if (!queue(s)) {
      delete s;
      return 0;
    }
    return 1;
  }
  if (!text || !*text) return 0;
  FrameSection *s = AleFrame_NewAmdSection(text);
  CallReq_SetTransactionCode(AQC_TC_M141_SECTION);
  if (!queue(s)) {
    delete s;
    return 0;
  }
  return 1;
}

OtherAddressRecord *Calls_GetSpecialRecord() { return &S().special; }
