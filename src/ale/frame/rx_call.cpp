#include "ale/frame/rx_call.h"

#include <cstring>
#include <string>

#include "ale/frame/aqc_rx.h"
#include "ale/word/aqc_text.h"
#include "ale/frame/addr_match.h"
#include "ale/frame/ale_frame.h"
#include "ale/frame/orderwire_cmd.h"
#include "ale/frame/rx_parser.h"
#include "ale/session/session.h"
#include "ale/frame/timing.h"
#include "ale/lp/lp.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/event_lines.h"
#include "core/events.h"
#include "core/notify.h"
#include "core/tod.h"
#include "datalink/remote.h"

namespace {

constexpr int kAddr = 16;
constexpr int kAmdText = 91;

struct CallState {
  int callKind = 0;
  bool toSeen = false;
  bool thruLast = false;
  bool forMe = false;
  bool concluded = false;
  int terminators = 0;
  int termKind = PREAMBLE_TIS;
  char caller[kAddr] = {};
  char prevTerminator[kAddr] = {};
  char calledAddress[kAddr] = {};
  OwnAddressRecord *own = nullptr;
  NetAddressRecord *net = nullptr;
  OtherAddressRecord *callerRecord = nullptr;
  char toList[kRxToListSize][kAddr] = {};
  int toCount = 0;
  int toWrite = 0;
  char amd[kRxAmdListSize][kAmdText] = {};
  int amdCount = 0;
  char lastAmd[kAmdText] = {};
  bool lastAmdSet = false;
  int amdCrcState = 0;
  int aqcCrcResult = 0;
};
CallState g;

struct AddressedList {
  char entry[kRxAddressedListSize][kAddr] = {};
  bool longAddress = false;
};
AddressedList g_heard;
char g_heardText[kRxAddressedListSize * (kAddr + 1) + 1];

CallSink g_sink;
void (*g_postHook)(int) = nullptr;
int (*g_linkStateHook)() = nullptr;
OtherAddressRecord *(*g_stationHook)() = nullptr;
void (*g_monitorHook)(int) = nullptr;

void Post(int event) {
  if (g_postHook) g_postHook(event);
  else if (g_sink.postLinkEvent) g_sink.postLinkEvent(event);
}

void PostMonitor(int event) {
  if (g_monitorHook) g_monitorHook(event);
  else if (g_sink.postMonitorEvent) g_sink.postMonitorEvent(event);
}

void Copy(char *dst, const char *src, size_t size) {
  if (!src) src = "";
  size_t n = 0;
  while (n + 1 < size && src[n]) {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = '\0';
}

bool ToListHas(const char *a) {
  for (int i = 0; i < g.toCount; ++i)
    if (std::strcmp(g.toList[i], a) == 0) return true;
  return false;
}

void ToListClear() {
  g.toCount = 0;
  g.toWrite = 0;
  std::memset(g.toList, 0, sizeof g.toList);
}

void ToListAppend(const char *a) {
  Copy(g.toList[g.toWrite], a, kAddr);
  g.toWrite = (g.toWrite + 1) % kRxToListSize;
  if (g.toCount < kRxToListSize) ++g.toCount;
}

void ListAdd(const char *a) {
  if (ToListHas(a)) ToListClear();
  ToListAppend(a);
}

bool ToListHasOwnOrNet() {
  for (int i = 0; i < g.toCount; ++i) {
    char buf[kAddr];
    Copy(buf, g.toList[i], kAddr);
    if (AddrMatch_MatchWildcard(buf, 1)) return true;
    if (Db_FindNetByPrefix(g.toList[i])) return true;
  }
  return false;
}

void ToListMatch() {
  for (int i = 0; i < g.toCount; ++i) {
    if (OwnAddressRecord *own = Db_FindOwnAddress(g.toList[i])) {
      g.own = own;
      Copy(g.calledAddress, g.toList[i], kAddr);
      g.forMe = true;
      if (g.callKind == 0 || g.callKind == 1) g.callKind = g.toCount > 1 ? 3 : 1;
      return;
    }
    if (NetAddressRecord *net = Db_FindNetAddress(g.toList[i])) {
      g.net = net;
      Copy(g.calledAddress, g.toList[i], kAddr);
      g.callKind = 2;
      g.forMe = true;
      return;
    }
  }
}

OwnAddressRecord *OwnSelf() {
  const ChannelRecord *ch = Db_GetChannel(Db_GetCurrentChannel());
  return ch ? Db_GetOwnAddress(ch->selfAddress) : nullptr;
}

int g_lqaBer = 0, g_lqaSinad = 0;

void StoreLqa(const char *address) {
  g_lqaSinad = AleUtil_ClampSinad(AleRx_MeanSinadDb());
  g_lqaBer = AleUtil_BerFromErrors(AleRx_MeanBer());
  Db_StoreLqa(address, Db_GetCurrentChannel(), g_lqaSinad, g_lqaBer, 15);
}

void ReportedLqa() {
  const int w = CmdWord_GetLastLqaWord();
  if (w == 0) return;
  const int b = w & 31;
  const int ber = (b == 31) ? 31 : 30 - b;
  const int sinad = (w >> 5) & 31;
  Db_StoreReportedLqa(g.caller, Db_GetCurrentChannel(), sinad, ber);
  if (w & 0x2000) AleFrame_SetPollLqa(1);
  CmdWord_ClearLastLqaWord();
}

void ResetState() {
  NetAddressRecord *net = g.net;
  char caller[kAddr];
  Copy(caller, g.caller, kAddr);
  g = CallState{};
  g.net = net;
  Copy(g.caller, caller, kAddr);
  CmdWord_ClearLastLqaWord();
  AleFrame_SetPollLqa(0);
  Ale_ClearDataFrameSent();
  CmdWord_ResetState();
}

const char *Text() { return AleRx_GetText(); }

// While this station waits for the response to its own individual call,
// only the called station can answer it.
bool RejectUncalledResponse() {
  const int s = g_linkStateHook ? g_linkStateHook() : LinkSm_GetState();
  const bool waiting = (s == 10 || s == 16);  // individual wait-response states
  if (!waiting) return false;
  const OtherAddressRecord *called = g_stationHook ? g_stationHook() : Ale_GetStationRecord();
  return called == nullptr || !AleUtil_AddressEquals(called->name, g.caller);
}

// Set while a frame begin closes the frame left open before it.
bool g_closingForNewFrame = false;

void ResetDecoders() {
  if (!AleRx_IsDecoderResetHeld()) AleModem_ResetDecodersAfterFrame();
}

void Conclude() {
  if (g.concluded) {
    Post(EV_RX_FRAME_END);
    ResetDecoders();
    g.forMe = false;
    return;
  }
  g.concluded = true;
  const int terminators = g.terminators;
  int event = EV_RX_FRAME_END;
  bool keepRecord = false;
  const bool tis = g.termKind == PREAMBLE_TIS;
  if (g.terminators > 0) {
    if (g.toSeen) {
      StoreLqa(g.caller);
      if (g.forMe && tis) {
        if (g.callKind == 1 && RejectUncalledResponse()) {
          event = EV_FRAME_NOT_FOR_ME;
          keepRecord = true;
        } else {
          event = EV_FRAME_FOR_ME;
          if (Db_IsDisplayQrzEnabled())
            Display_CallTisLine(AddressedList_Text(), g.caller, g_lqaBer, g_lqaSinad,
                                AleRx_GetLastAmd());
        }
      } else if (g.forMe) {
        event = (g.callKind == 4 || g.callKind == 5 || g.callKind == 9) ? EV_FRAME_GLOBAL_CLEAR
                                                                         : EV_FRAME_FOR_ME_CLEAR;
      } else if (g.terminators == 1) {
        if (tis) {
          Display_CallTisLine(AddressedList_Text(), g.caller, g_lqaBer, g_lqaSinad,
                              AleRx_GetLastAmd());
          event = EV_FRAME_NOT_FOR_ME;
        } else {
          Display_CallTwsLine(AddressedList_Text(), g.caller, g_lqaBer, g_lqaSinad,
                              AleRx_GetLastAmd());
          event = EV_FRAME_NOT_FOR_ME_CLEAR;
        }
        PostMonitor(event);
      }
      if (!keepRecord) g.callerRecord = Db_FindOtherAddress(g.caller);
    } else if (g.terminators > 1 && AleUtil_AddressEquals(g.caller, g.prevTerminator)) {
      StoreLqa(g.caller);
      g.callerRecord = Db_FindOtherAddress(g.caller);
      if (tis) {
        Display_SoundingTisLine(g.caller, g_lqaBer, g_lqaSinad);
        event = EV_RX_THIS_IS_SOUND;
      } else {
        Display_SoundingTwsLine(g.caller, g_lqaBer, g_lqaSinad);
        event = EV_RX_THIS_WAS_SOUND;
      }
    }
  }
  if (g.forMe && g.amdCount > 0) AleRx_StoreReceivedAmds();
  g.prevTerminator[0] = '\0';
  g.terminators = 0;
  // What the link state machine reads while it handles the conclusion; a
  // rejected response leaves the call under way untouched.
  if (!keepRecord) {
    Ale_SetReceivedCallKind(g.callKind);
    if (g.own) Ale_SetCalledOwnAddress(g.own);
    if (event == EV_FRAME_FOR_ME || event == EV_FRAME_FOR_ME_CLEAR ||
        event == EV_FRAME_GLOBAL_CLEAR || event == EV_RX_THIS_IS_SOUND ||
        event == EV_RX_THIS_WAS_SOUND) {
      Ale_SetStationRecord(g.callerRecord);
      Ale_SetCallerName(g.caller);
    }
  }
  // A frame with no terminator that a new frame begin closes was never a
  // call: most often the first word of the same frame read a moment early,
  // whose wrong reading passed (through a protection seed that passes the
  // word test by chance), before word sync found the frame at its right
  // timing. A station waiting for an answer must not take it for a frame
  // that ended the wait; the frame begun now is the one to conclude.
  if (!(g_closingForNewFrame && event == EV_RX_FRAME_END && terminators == 0)) Post(event);
  ResetDecoders();
  g.forMe = false;
}

void AqcCaller(int event) {
  if (const AqcEventRecord *r = AqcRx_GetEventRecord(event)) {
    Copy(g.caller, r->caller, kAddr);
    if (r->messageStatus) g.aqcCrcResult = r->messageStatus;
  }
}

bool AqcToNet(int event) {
  const AqcEventRecord *r = AqcRx_GetEventRecord(event);
  return r && r->isNet;
}

const char *AqcCalled(int event) {
  const AqcEventRecord *r = AqcRx_GetEventRecord(event);
  return r ? r->called : "";
}

void StoreAmdList(bool aqc) {
  int stored = 0;
  for (int i = 0; i < g.amdCount; ++i) {
    AmdStoreEntry e;
    std::memset(&e, 0, sizeof e);
    e.valid = 1;
    Copy(e.sender, g.caller, sizeof e.sender);
    Copy(e.text, g.amd[i], sizeof e.text);
    e.channel = Db_GetCurrentChannel();
    e.crcState = aqc ? (g.aqcCrcResult == 1 ? 2 : g.aqcCrcResult == 2 ? 3 : 0) : g.amdCrcState;
    Tod_Now(&e.received);
    Db_StoreAmd(&e);
    if (aqc) {
      const std::string text = AqcText_AmdText(e.text, strnlen(e.text, sizeof e.text));
      Display_AqcAmdReceived(&e, text.c_str(), g.aqcCrcResult);
    }
    else Display_AmdReceived(&e);
    Remote_NotifyAmd(g.calledAddress, g.caller, g.amd[i]);
    g.amd[i][0] = '\0';
    ++stored;
  }
  if (stored) Notify_IncomingAmdAlarm();
  g.amdCount = 0;
}

}  // namespace

void AleRx_OnFrameBegin(int event) {
  // A frame left open (its sync was lost on a bad word) ends here. The
  // decoders have already found the new frame: resetting them now would drop
  // its word sync, and every following word would begin a frame of its own.
  if (AleRx_GetParserState() != 0) {
    AleRx_SetDecoderResetHeld(1);
    g_closingForNewFrame = true;
    AleRx_ParseWord(kRxEndOfFrame);
    g_closingForNewFrame = false;
    AleRx_SetDecoderResetHeld(0);
  }
  Lp_ResetRx();  // the protection step reads the new frame's first word afresh
  AleRx_OnCallEvent(event);
}

void AleRx_OnCallEvent(int event) {
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN:
      ResetState();
      Post(event);
      break;
    case EV_RX_TO:
      g.callKind = 1;
      g.toSeen = true;
      if (g.thruLast) ToListClear();
      g.thruLast = false;
      if (ToListHas(Text()) && !ToListHasOwnOrNet()) Post(EV_FRAME_NOT_FOR_ME);
      ListAdd(Text());
      break;
    case EV_RX_WILD:
    case EV_RX_WILD_NO_MATCH:
      g.toSeen = true;
      if (Db_IsWildcardEnabled()) {
        g.callKind = 4;
        g.own = Db_FindOwnAddress(Text());
        ListAdd(Text());
      }
      break;
    case EV_RX_THRU:
      g.callKind = 3;
      g.toSeen = true;
      g.thruLast = true;
      if (ToListHas(Text())) {
        if (!ToListHasOwnOrNet()) Post(EV_FRAME_NOT_FOR_ME);
        ToListClear();
        ToListAppend(Text());
      }
      break;
    case EV_RX_MESSAGE_SECTION: ToListMatch(); break;
    case EV_RX_FROM:
      if (!g.forMe) Post(EV_FRAME_NOT_FOR_ME);
      break;
    case EV_RX_AMD:
    case EV_RX_QAMD:
      if (g.forMe && g.amdCount < kRxAmdListSize) Copy(g.amd[g.amdCount++], Text(), kAmdText);
      Copy(g.lastAmd, Text(), kAmdText);
      g.lastAmdSet = true;
      break;
    case EV_RX_THIS_IS:
      g.terminators += 1;
      g.termKind = PREAMBLE_TIS;
      Copy(g.caller, Text(), kAddr);
      if (g.callKind == 2 && g.net) {
        AleTiming_SetNetSwt(g.net->name, g.caller);
        AleTiming_SetNetTwan(g.net->name, g.caller);
        g.own = Db_GetOwnAddress(g.net->selfSlot);
      } else if (g.callKind == 3) {
        const char *list[kRxToListSize];
        for (int i = 0; i < g.toCount; ++i) list[i] = g.toList[i];
        AleTiming_SetGroupSwt(list, g.toCount, g.caller);
        AleTiming_SetGroupTwan(list, g.toCount, g.caller);
      } else if (g.callKind == 4) {
        AleTiming_SetAnycallSwt();
        AleTiming_SetAnycallTwan();
      }
      ReportedLqa();
      Copy(g.prevTerminator, g.caller, kAddr);
      break;
    case EV_RX_THIS_WAS:
      g.terminators += 1;
      g.termKind = PREAMBLE_TWAS;
      Copy(g.caller, Text(), kAddr);
      if (LinkSm_IsInScanStates() && !g.toSeen && g.terminators == 2) {
        if (AleUtil_AddressEquals(g.caller, g.prevTerminator)) {
          StoreLqa(g.caller);
          Display_SoundingTwsLine(g.caller, g_lqaBer, g_lqaSinad);
          Post(EV_RX_THIS_WAS_SOUND);
        }
      } else {
        Copy(g.prevTerminator, g.caller, kAddr);
      }
      break;
    case EV_RX_FRAME_END: Conclude(); break;
    case EV_RX_ANYCALL:
      g.toSeen = true;
      if (Db_IsAnycallEnabled()) {
        g.callKind = 4;
        g.forMe = true;
        g.own = OwnSelf();
      } else {
        Post(EV_FRAME_NOT_FOR_ME);
      }
      break;
    case EV_RX_SELECTIVE_ANYCALL:
      g.toSeen = true;
      if (Db_IsAnycallEnabled()) {
        g.callKind = 4;
        ListAdd(Text());
      }
      break;
    case EV_RX_ALLCALL:
      g.toSeen = true;
      if (Db_IsAllcallEnabled()) {
        g.callKind = 5;
        g.forMe = true;
        g.own = OwnSelf();
      } else {
        Post(EV_FRAME_NOT_FOR_ME);
      }
      break;
    case EV_RX_SELECTIVE_ALLCALL:
      g.toSeen = true;
      if (Db_IsAllcallEnabled()) {
        g.callKind = 5;
        ListAdd(Text());
      }
      break;
    case EV_RX_INLINK_ADDRESS:
      g.toSeen = true;
      g.callKind = 9;
      g.forMe = true;
      g.own = OwnSelf();
      break;
    // Held too while a frame begin closes the frame before it: the new
    // frame's word sync is already there.
    case EV_PARSER_ERROR: ResetDecoders(); break;
    case EV_AQC_FRAME_END:
      Post(event);
      ResetDecoders();
      break;
    case EV_AQC_CALL_PROBE:
      AqcCaller(event);
      if (AqcToNet(event)) {
        AleTiming_SetNetSwt(AqcCalled(event), g.caller);
        AleTiming_SetNetTwan(AqcCalled(event), g.caller);
      }
      Post(event);
      break;
    case EV_AQC_CALL_HANDSHAKE:
    case EV_AQC_NOT_FOR_ME:
      AqcCaller(event);
      Post(event);
      break;
    case EV_AQC_INLINK: {
      AqcCaller(event);
      if (AqcToNet(event)) {
        AleTiming_SetNetSwt(AqcCalled(event), g.caller);
        AleTiming_SetNetTwan(AqcCalled(event), g.caller);
      } else {
        const AqcEventRecord *r = AqcRx_GetEventRecord(event);
        const int slot = r ? r->addressNumber : 0;
        AleTiming_SetSlotSwt(slot);
        AleTiming_SetSlotTwan(slot);
      }
      Post(event);
      break;
    }
    case EV_AQC_ALLCALL_PROBE:
      AqcCaller(event);
      Post(event);
      break;
    case EV_AQC_ANYCALL_PROBE:
      AqcCaller(event);
      AleTiming_SetAnycallSwt();
      AleTiming_SetAnycallTwan();
      Post(event);
      break;
    case EV_AQC_TIS_SOUND_PROBE:
    case EV_AQC_TWS_SOUND_PROBE: {
      AqcCaller(event);
      const int noise = 15;
      g_lqaSinad = AleUtil_ClampSinad(AleRx_MeanSinadDb());
      g_lqaBer = AleUtil_BerFromErrors(AleRx_MeanBer());
      Db_StoreLqa(g.caller, Db_GetCurrentChannel(), g_lqaSinad, g_lqaBer, noise);
      if (event == EV_AQC_TIS_SOUND_PROBE)
        Display_AqcSoundingTisLine(g.caller, g_lqaBer, g_lqaSinad, noise);
      else
        Display_AqcSoundingTwsLine(g.caller, g_lqaBer, g_lqaSinad, noise);
      Post(event);
      break;
    }
    default: break;
  }
}

const char *AleRx_GetLastCaller() { return g.caller; }
int AleRx_GetReceivedCallKind() { return g.callKind; }
OwnAddressRecord *AleRx_GetOwnAddress() { return g.own; }
NetAddressRecord *AleRx_GetNetAddress() { return g.net; }
OtherAddressRecord *AleRx_GetCallerRecord() { return g.callerRecord; }
const char *AleRx_GetCalledAddress() { return g.calledAddress; }
int AleRx_IsCallForMe() { return g.forMe ? 1 : 0; }
void AleRx_SetForMe() { g.forMe = true; }
int AleRx_LqaRequested() {
  const int w = CmdWord_GetLastLqaWord();
  return (w != 0 && (w & 0x2000)) ? 1 : 0;
}
const char *AleRx_GetLastAmd() { return g.lastAmdSet ? g.lastAmd : nullptr; }
void AleRx_SetAmdCrcState(int state) { g.amdCrcState = state; }
int AleRx_GetAmdCrcState() { return g.amdCrcState; }
void AleRx_StoreReceivedAmds() { StoreAmdList(false); }
void AleRx_StoreReceivedAqcAmds() { StoreAmdList(true); }
int AleRx_GetAmdCount() { return g.amdCount; }
const char *AleRx_GetAmd(int index) {
  return (index >= 0 && index < g.amdCount) ? g.amd[index] : nullptr;
}

void AddressedList_Add(const char *address) {
  if (!address || !*address) return;
  const size_t len = std::strlen(address);
  bool found = false;
  for (auto &e : g_heard.entry) {
    if (!g_heard.longAddress && std::strlen(e) == 3 && std::strncmp(e, address, 3) == 0)
      Copy(e, address, kAddr);
    if (std::strcmp(e, address) == 0) {
      found = true;
      break;
    }
  }
  if (len > 3) g_heard.longAddress = true;
  if (found) return;
  for (auto &e : g_heard.entry) {
    if (e[0] == '\0') {
      Copy(e, address, kAddr);
      return;
    }
  }
}

const char *AddressedList_Text() {
  g_heardText[0] = '\0';
  size_t n = 0;
  for (const auto &e : g_heard.entry) {
    if (e[0] == '\0') continue;
    const size_t len = std::strlen(e);
    std::memcpy(g_heardText + n, e, len);
    n += len;
    g_heardText[n++] = ' ';
    g_heardText[n] = '\0';
  }
  return g_heardText;
}

void AddressedList_Clear() { g_heard = AddressedList{}; }

void AleRx_SetCallSink(const CallSink &sink) { g_sink = sink; }

void AleRx_SetPostHooksForTest(void (*link)(int), void (*monitor)(int)) {
  g_postHook = link;
  g_monitorHook = monitor;
}

void AleRx_SetLinkViewForTest(int (*state)(), OtherAddressRecord *(*station)()) {
  g_linkStateHook = state;
  g_stationHook = station;
}

void AleRx_ResetCallForTest() {
  g = CallState{};
  g_heard = AddressedList{};
}
