#include "ale/frame/rx_call.h"

#include <cstring>
#include <string>

#include "ale/frame/addr_match.h"
#include "ale/frame/ale_frame.h"
#include "ale/frame/aqc_rx.h"
#include "ale/frame/orderwire_cmd.h"
#include "ale/frame/rx_parser.h"
#include "ale/frame/timing.h"
#include "ale/lp/lp.h"
#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/session/session.h"
#include "ale/word/ale_word.h"
#include "ale/word/aqc_text.h"
#include "ale/word/aqc_word.h"
#include "ale/word/word_decoder.h"
#include "ale/word/word_modes.h"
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
  int toFields = 0;  // TO fields of the frame (each word of a scanning call is one)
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
  int heldGlobal = 0;  // the kind of a global call not answered here, heard while linked
};

struct AddressedList {
  char entry[kRxAddressedListSize][kAddr] = {};
  bool longAddress = false;
};

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  CallState g;
  AddressedList heard;
  char heardText[kRxAddressedListSize * (kAddr + 1) + 1];
  CallSink sink;
  void (*postHook)(int) = nullptr;
  int (*linkStateHook)() = nullptr;
  OtherAddressRecord *(*stationHook)() = nullptr;
  void (*monitorHook)(int) = nullptr;
  int lqaBer = 0;
  int lqaSinad = 0;
  // Set while a frame begin closes the frame left open before it.
  bool closingForNewFrame = false;
  // The frame was concluded early (a call for others, a sounding) and is
  // still on the air: the link reset that follows drops word sync, and the
  // rest of the frame is found again as a frame of its own.
  bool cut = false;
  // A frame begin after such a cut waits for its first word.
  bool beginPending = false;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_RX_CALL); }

void Post(int event) {
  if (S().postHook) S().postHook(event);
  else if (S().sink.postLinkEvent) S().sink.postLinkEvent(event);
}

// Before the frame's end: the link state machine goes back to its scan, and
// the frame, still on the air, may be found again.
void PostNotForMe() {
  S().cut = true;
  Post(EV_FRAME_NOT_FOR_ME);
  // The rest may not be found again (the frame ends, or fades): its word times go
  // on as missed words, so that it is concluded when it is over and not when the
  // next frame begins.
  AleModem_KeepFrameClock();
}

void PostMonitor(int event) {
  if (S().monitorHook) S().monitorHook(event);
  else if (S().sink.postMonitorEvent) S().sink.postMonitorEvent(event);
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
  for (int i = 0; i < S().g.toCount; ++i)
    if (std::strcmp(S().g.toList[i], a) == 0) return true;
  return false;
}

void ToListClear() {
  S().g.toCount = 0;
  S().g.toWrite = 0;
  std::memset(S().g.toList, 0, sizeof S().g.toList);
}

void ToListAppend(const char *a) {
  Copy(S().g.toList[S().g.toWrite], a, kAddr);
  S().g.toWrite = (S().g.toWrite + 1) % kRxToListSize;
  if (S().g.toCount < kRxToListSize) ++S().g.toCount;
}

void ListAdd(const char *a) {
  if (ToListHas(a)) ToListClear();
  ToListAppend(a);
}

bool ToListHasOwnOrNet() {
  for (int i = 0; i < S().g.toCount; ++i) {
    char buf[kAddr];
    Copy(buf, S().g.toList[i], kAddr);
    if (AddrMatch_MatchWildcard(buf, 1)) return true;
    if (Ale_Db().FindNetByPrefix(S().g.toList[i])) return true;
  }
  return false;
}

void ToListMatch() {
  for (int i = 0; i < S().g.toCount; ++i) {
    if (OwnAddressRecord *own = Ale_Db().FindOwnAddress(S().g.toList[i])) {
      S().g.own = own;
      Copy(S().g.calledAddress, S().g.toList[i], kAddr);
      S().g.forMe = true;
      if (S().g.callKind == 0 || S().g.callKind == 1) S().g.callKind = S().g.toCount > 1 ? 3 : 1;
      return;
    }
    if (NetAddressRecord *net = Ale_Db().FindNetAddress(S().g.toList[i])) {
      S().g.net = net;
      Copy(S().g.calledAddress, S().g.toList[i], kAddr);
      S().g.callKind = 2;
      S().g.forMe = true;
      return;
    }
  }
}

OwnAddressRecord *OwnSelf() {
  const ChannelRecord *ch = Ale_Db().GetChannel(Ale_Db().GetCurrentChannel());
  return ch ? Ale_Db().GetOwnAddress(ch->selfAddress) : nullptr;
}

void StoreLqa(const char *address) {
  S().lqaSinad = AleUtil_ClampSinad(AleRx_MeanSinadDb());
  S().lqaBer = AleUtil_BerFromErrors(AleRx_MeanBer());
  Ale_Db().StoreLqa(address, Ale_Db().GetCurrentChannel(), S().lqaSinad, S().lqaBer, 15);
}

void ReportedLqa() {
  const int w = CmdWord_GetLastLqaWord();
  if (w == 0) return;
  const int b = w & 31;
  const int ber = (b == 31) ? 31 : 30 - b;
  const int sinad = (w >> 5) & 31;
  Ale_Db().StoreReportedLqa(S().g.caller, Ale_Db().GetCurrentChannel(), sinad, ber);
  if (w & 0x2000) AleFrame_SetPollLqa(1);
  CmdWord_ClearLastLqaWord();
}

void ResetState() {
  NetAddressRecord *net = S().g.net;
  char caller[kAddr];
  Copy(caller, S().g.caller, kAddr);
  S().g = CallState{};
  S().g.net = net;
  Copy(S().g.caller, caller, kAddr);
  CmdWord_ClearLastLqaWord();
  AleFrame_SetPollLqa(0);
  Ale_ClearDataFrameSent();
  CmdWord_ResetState();
}

const char *Text() { return AleRx_GetText(); }

// While this station waits for the response to its own individual call,
// only the called station can answer it; while it waits for the acknowledgement of
// its response, only the station it answered can give it (a misread terminator
// would otherwise link it with a station that never called).
bool RejectUncalledResponse() {
  const int s = S().linkStateHook ? S().linkStateHook() : LinkSm_GetState();
  const OtherAddressRecord *station = S().stationHook ? S().stationHook() : Ale_GetStationRecord();
  if (s == LS_IND_WAIT_RESPONSE || s == LS_IND_LINKED_WAIT_RESPONSE)
    return station == nullptr || !AleUtil_AddressEquals(station->name, S().g.caller);
  if (s == LS_IND_WAIT_ACKNOWLEDGEMENT || s == LS_IND_LINKED_WAIT_ACKNOWLEDGEMENT)
    return station != nullptr && !AleUtil_AddressEquals(station->name, S().g.caller);
  return false;
}

// A global call this station answers: for it, from its self address.
void TakeGlobalCall(int kind) {
  S().g.callKind = kind;
  S().g.forMe = true;
  S().g.own = OwnSelf();
}

void ResetDecoders() {
  if (!AleRx_IsDecoderResetHeld()) AleModem_ResetDecodersAfterFrame();
}

void Conclude() {
  // The link reset after an early conclusion emptied the parser's list of the
  // addresses heard; the call line still names them.
  if (S().cut)
    for (int i = 0; i < S().g.toCount; ++i) AddressedList_Add(S().g.toList[i]);
  S().cut = false;
  if (S().g.concluded) {
    Post(EV_RX_FRAME_END);
    ResetDecoders();
    S().g.forMe = false;
    return;
  }
  S().g.concluded = true;
  const int terminators = S().g.terminators;
  int event = EV_RX_FRAME_END;
  bool keepRecord = false;
  const bool tis = S().g.termKind == PREAMBLE_TIS;
  // The station of the link cleared it: the link ends here too, or this end
  // would hold it alone until its inactivity time-out.
  if (S().g.heldGlobal != 0 && !S().g.forMe && S().g.terminators > 0 && !tis &&
      LinkedTable_Contains(S().g.caller))
    TakeGlobalCall(S().g.heldGlobal);
  if (S().g.terminators > 0) {
    if (S().g.toSeen) {
      StoreLqa(S().g.caller);
      if (S().g.forMe && tis) {
        if (S().g.callKind == 1 && RejectUncalledResponse()) {
          event = EV_FRAME_NOT_FOR_ME;
          keepRecord = true;
        } else {
          event = EV_FRAME_FOR_ME;
          if (Ale_Db().IsDisplayQrzEnabled())
            Ale_Console().CallTisLine(AddressedList_Text(), S().g.caller, S().lqaBer, S().lqaSinad,
                                AleRx_GetLastAmd());
        }
      } else if (S().g.forMe) {
        event = (S().g.callKind == 4 || S().g.callKind == 5 || S().g.callKind == 9) ? EV_FRAME_GLOBAL_CLEAR
                                                                         : EV_FRAME_FOR_ME_CLEAR;
      } else if (S().g.terminators == 1) {
        if (tis) {
          Ale_Console().CallTisLine(AddressedList_Text(), S().g.caller, S().lqaBer, S().lqaSinad,
                              AleRx_GetLastAmd());
          event = EV_FRAME_NOT_FOR_ME;
        } else {
          Ale_Console().CallTwsLine(AddressedList_Text(), S().g.caller, S().lqaBer, S().lqaSinad,
                              AleRx_GetLastAmd());
          event = EV_FRAME_NOT_FOR_ME_CLEAR;
        }
        PostMonitor(event);
      }
      if (!keepRecord) S().g.callerRecord = Ale_Db().FindOtherAddress(S().g.caller);
    } else if (S().g.terminators > 1 && AleUtil_AddressEquals(S().g.caller, S().g.prevTerminator)) {
      StoreLqa(S().g.caller);
      S().g.callerRecord = Ale_Db().FindOtherAddress(S().g.caller);
      if (tis) {
        Ale_Console().SoundingTisLine(S().g.caller, S().lqaBer, S().lqaSinad);
        event = EV_RX_THIS_IS_SOUND;
      } else {
        Ale_Console().SoundingTwsLine(S().g.caller, S().lqaBer, S().lqaSinad);
        event = EV_RX_THIS_WAS_SOUND;
      }
    }
  }
  if (S().g.forMe && S().g.amdCount > 0) AleRx_StoreReceivedAmds();
  S().g.prevTerminator[0] = '\0';
  S().g.terminators = 0;
  // What the link state machine reads while it handles the conclusion; a
  // rejected response leaves the call under way untouched.
  if (!keepRecord) {
    Ale_SetReceivedCallKind(S().g.callKind);
    Ale_SetReceivedScanningCall(AleRx_FrameWasScanningCall());
    if (S().g.own) Ale_SetCalledOwnAddress(S().g.own);
    if (event == EV_FRAME_FOR_ME || event == EV_FRAME_FOR_ME_CLEAR ||
        event == EV_FRAME_GLOBAL_CLEAR || event == EV_RX_THIS_IS_SOUND ||
        event == EV_RX_THIS_WAS_SOUND) {
      Ale_SetStationRecord(S().g.callerRecord);
      Ale_SetCallerName(S().g.caller);
    }
  }
  // A frame with no terminator that a new frame begin closes was never a
  // call: most often the first word of the same frame read a moment early,
  // whose wrong reading passed (through a protection seed that passes the
  // word test by chance), before word sync found the frame at its right
  // timing. A station waiting for an answer must not take it for a frame
  // that ended the wait; the frame begun now is the one to conclude.
  if (!(S().closingForNewFrame && event == EV_RX_FRAME_END && terminators == 0)) Post(event);
  ResetDecoders();
  S().g.forMe = false;
}

void AqcCaller(int event) {
  if (const AqcEventRecord *r = AqcRx_GetEventRecord(event)) {
    Copy(S().g.caller, r->caller, kAddr);
    if (r->messageStatus) S().g.aqcCrcResult = r->messageStatus;
  }
}

// The same for an AQC-ALE handshake, whose addresses have at most six characters:
// while this station waits for the answer to its individual call or for the
// acknowledgement of its own answer, a THIS IS pair of any other station (a
// sounding's first pair, a call between others heard from its closing pair) is no
// handshake.
bool RejectUncalledAqcHandshake() {
  const int s = S().linkStateHook ? S().linkStateHook() : LinkSm_GetState();
  if (s != LS_IND_WAIT_RESPONSE && s != LS_IND_WAIT_ACKNOWLEDGEMENT) return false;
  const OtherAddressRecord *station = S().stationHook ? S().stationHook() : Ale_GetStationRecord();
  if (station == nullptr) return s == LS_IND_WAIT_RESPONSE;
  char name[7];
  Copy(name, station->name, sizeof name);
  Aqc_StripPadding(name);
  return std::strcmp(name, S().g.caller) != 0;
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
  for (int i = 0; i < S().g.amdCount; ++i) {
    AmdStoreEntry e;
    std::memset(&e, 0, sizeof e);
    e.valid = 1;
    Copy(e.sender, S().g.caller, sizeof e.sender);
    Copy(e.text, S().g.amd[i], sizeof e.text);
    e.channel = Ale_Db().GetCurrentChannel();
    e.crcState = aqc ? (S().g.aqcCrcResult == 1 ? 2 : S().g.aqcCrcResult == 2 ? 3 : 0) : S().g.amdCrcState;
    Tod_Now(&e.received);
    Ale_Db().StoreAmd(&e);
    if (aqc) {
      const std::string text = AqcText_AmdText(e.text, strnlen(e.text, sizeof e.text));
      Ale_Console().AqcAmdReceived(&e, text.c_str(), S().g.aqcCrcResult);
    }
    else Ale_Console().AmdReceived(&e);
    Remote_NotifyAmd(S().g.calledAddress, S().g.caller, S().g.amd[i]);
    S().g.amd[i][0] = '\0';
    ++stored;
  }
  if (stored) Notify_IncomingAmdAlarm();
  S().g.amdCount = 0;
}

}  // namespace

namespace {

// A frame left open (its sync was lost on a bad word) ends here. The
// decoders have already found the new frame: resetting them now would drop
// its word sync, and every following word would begin a frame of its own.
void CloseOpenFrame() {
  if (AleRx_GetParserState() == 0) return;
  AleRx_SetDecoderResetHeld(1);
  S().closingForNewFrame = true;
  AleRx_ParseWord(kRxEndOfFrame);
  S().closingForNewFrame = false;
  AleRx_SetDecoderResetHeld(0);
}

constexpr int kWordSymbols = 49;  // one word on the air

// The first word found after a cut goes on with the frame left open when it
// comes in that frame's word times (the same word read again, or one or two
// words on) and is a word the open field can take: another address word of
// the calling section, or the same terminator word again.
enum class FirstWord { kNewFrame, kGoesOn, kReadAgain };

// Whether the word of preamble p continues what parser state s has open: the next
// word of an address (DATA and REP alternating after its first word) or of a message
// section, or the terminator or command that follows a message.
bool NextWordFits(int s, int p) {
  const bool data = p == PREAMBLE_DATA, rep = p == PREAMBLE_REP;
  const bool closing = p == PREAMBLE_TIS || p == PREAMBLE_TWAS || p == PREAMBLE_CMD;
  switch (s) {
    case 1: case 3: return data;
    case 2: return rep;
    case 4: return data || rep;
    case 5: case 6: case 9: case 11: return data || closing;
    case 10: return rep || closing;
    case 8: return data || rep || closing;
    case 12: return true;
    case 13: case 14: case 16: case 18: return data;
    case 15: case 17: return rep;
    default: return false;
  }
}
FirstWord ClassifyFirstWord(const AleWordRecord &last, const AleWordRecord &word) {
  if (word.bad || last.symbol == 0 || word.symbol == 0) return FirstWord::kNewFrame;
  const uint32_t w = word.word & 0xFFFFFF;
  const int gap = int32_t(word.symbol - last.symbol);
  if (w == (last.word & 0xFFFFFF) && gap > -kWordSymbols / 2 && gap < kWordSymbols / 2)
    return FirstWord::kReadAgain;
  if (gap < kWordSymbols / 2 || gap > 2 * kWordSymbols + 6) return FirstWord::kNewFrame;
  const int p = AleWord_Preamble(w);
  const int s = AleRx_GetParserState();
  // Right behind the word before it, a word the open field takes as the frame's
  // next word: a long address goes on, and so does a message section (a call's
  // LQA, command or AMD words, its terminator after them).
  if (gap <= kWordSymbols + kWordSymbols / 2 && NextWordFits(s, p)) return FirstWord::kGoesOn;
  if (s >= 1 && s <= 4) {
    const bool calling = p == PREAMBLE_TO || p == PREAMBLE_THRU || p == PREAMBLE_TIS ||
                         p == PREAMBLE_TWAS || p == PREAMBLE_CMD;
    return calling ? FirstWord::kGoesOn : FirstWord::kNewFrame;
  }
  if (s == 13 || s == 14) {
    const char *t = Text();
    const bool same = p == (s == 13 ? PREAMBLE_TIS : PREAMBLE_TWAS) && std::strlen(t) >= 3 &&
                      char((w >> 14) & 0x7F) == t[0] && char((w >> 7) & 0x7F) == t[1] &&
                      char(w & 0x7F) == t[2];
    return same ? FirstWord::kGoesOn : FirstWord::kNewFrame;
  }
  return FirstWord::kNewFrame;
}

}  // namespace

void AleRx_OnFrameBeginInStep(int event) {
  S().beginPending = false;
  CloseOpenFrame();
  Lp_ResetRx();  // the protection step reads the new frame's first word afresh
  AleRx_OnCallEvent(event);
}

void AleRx_OnFrameBegin(int event) {
  if (event == EV_RX_FRAME_BEGIN && S().cut && AleRx_GetParserState() != 0) {
    Lp_ResetRx();
    S().beginPending = true;
    return;
  }
  AleRx_OnFrameBeginInStep(event);
}

bool AleRx_TakeFirstWord(const AleWordRecord &word) {
  if (!S().beginPending) return false;
  S().beginPending = false;
  const FirstWord kind = ClassifyFirstWord(AleRx_GetCurrentWord(), word);
  if (kind == FirstWord::kNewFrame) {
    CloseOpenFrame();
    AleRx_OnCallEvent(EV_RX_FRAME_BEGIN);
    return false;
  }
  // The same frame goes on: its addresses heard so far stay for its line (the
  // link reset emptied the parser's list), and the link state machine hears
  // of the word sync found again.
  for (int i = 0; i < S().g.toCount; ++i) AddressedList_Add(S().g.toList[i]);
  Post(EV_RX_FRAME_BEGIN);
  return kind == FirstWord::kReadAgain;
}

namespace {

// A TO field: one address of an individual or net call.
void OnTo() {
  ++S().g.toFields;
  S().g.callKind = 1;
  S().g.toSeen = true;
  if (S().g.thruLast) ToListClear();
  S().g.thruLast = false;
  if (ToListHas(Text()) && !ToListHasOwnOrNet()) PostNotForMe();
  ListAdd(Text());
}

void OnWildcard() {
  S().g.toSeen = true;
  if (Ale_Db().IsWildcardEnabled()) {
    S().g.callKind = 4;
    S().g.own = Ale_Db().FindOwnAddress(Text());
    ListAdd(Text());
  }
}

// A THRU field: one address of a group call.
void OnThru() {
  S().g.callKind = 3;
  S().g.toSeen = true;
  S().g.thruLast = true;
  if (ToListHas(Text())) {
    if (!ToListHasOwnOrNet()) PostNotForMe();
    ToListClear();
    ToListAppend(Text());
  }
}

void OnAmd() {
  if (S().g.forMe && S().g.amdCount < kRxAmdListSize) Copy(S().g.amd[S().g.amdCount++], Text(), kAmdText);
  Copy(S().g.lastAmd, Text(), kAmdText);
  S().g.lastAmdSet = true;
}

// THIS IS: the caller, and the answer's timing its kind of call sets.
void OnThisIs() {
  S().g.terminators += 1;
  S().g.termKind = PREAMBLE_TIS;
  Copy(S().g.caller, Text(), kAddr);
  if (S().g.callKind == 2 && S().g.net) {
    AleTiming_SetNetSwt(S().g.net->name, S().g.caller);
    AleTiming_SetNetTwan(S().g.net->name, S().g.caller);
    S().g.own = Ale_Db().GetOwnAddress(S().g.net->selfSlot);
  } else if (S().g.callKind == 3) {
    const char *list[kRxToListSize];
    for (int i = 0; i < S().g.toCount; ++i) list[i] = S().g.toList[i];
    AleTiming_SetGroupSwt(list, S().g.toCount, S().g.caller);
    AleTiming_SetGroupTwan(list, S().g.toCount, S().g.caller);
  } else if (S().g.callKind == 4) {
    AleTiming_SetAnycallSwt();
    AleTiming_SetAnycallTwan();
  }
  ReportedLqa();
  Copy(S().g.prevTerminator, S().g.caller, kAddr);
}

// THIS WAS: the caller; the same one twice with no called address, while
// scanning, is a sounding.
void OnThisWas() {
  S().g.terminators += 1;
  S().g.termKind = PREAMBLE_TWAS;
  Copy(S().g.caller, Text(), kAddr);
  if (LinkSm_IsInScanStates() && !S().g.toSeen && S().g.terminators == 2) {
    if (AleUtil_AddressEquals(S().g.caller, S().g.prevTerminator)) {
      // Concluded here: the rest of the sounding adds no line and no reading.
      StoreLqa(S().g.caller);
      Ale_Console().SoundingTwsLine(S().g.caller, S().lqaBer, S().lqaSinad);
      S().g.concluded = true;
      S().cut = true;
      Post(EV_RX_THIS_WAS_SOUND);
    }
  } else {
    Copy(S().g.prevTerminator, S().g.caller, kAddr);
  }
}

// An anycall or allcall to every station (kind 4 or 5), taken when enabled.
// A global call this station does not answer is for others, but while linked
// it may be the linked station's clear of every link (a remote client's
// DISCONNECT, a Clear Global Allcall): that is decided at its terminator.
void OnGlobalCall(int kind, int enabled) {
  S().g.toSeen = true;
  if (enabled) {
    TakeGlobalCall(kind);
  } else if ((S().linkStateHook ? S().linkStateHook() : LinkSm_GetState()) == LS_LINKED_IDLE) {
    S().g.heldGlobal = kind;
  } else {
    PostNotForMe();
  }
}

// The same to the stations whose addresses end as the field says.
void OnSelectiveCall(int kind, int enabled) {
  S().g.toSeen = true;
  if (enabled) {
    S().g.callKind = kind;
    ListAdd(Text());
  }
}

void OnInlinkAddress() {
  S().g.toSeen = true;
  S().g.callKind = 9;
  S().g.forMe = true;
  S().g.own = OwnSelf();
}

// A conclusion of the AQC-ALE receiver: its caller, the answer's timing, link
// quality of a sounding, then the event to the link state machine.
void OnAqcEvent(int event) {
  if (event == EV_AQC_FRAME_END) {
    Post(event);
    ResetDecoders();
    return;
  }
  AqcCaller(event);
  if (event == EV_AQC_CALL_HANDSHAKE && RejectUncalledAqcHandshake()) event = EV_AQC_NOT_FOR_ME;
  switch (event) {
    case EV_AQC_CALL_PROBE:
      if (AqcToNet(event)) {
        AleTiming_SetNetSwt(AqcCalled(event), S().g.caller);
        AleTiming_SetNetTwan(AqcCalled(event), S().g.caller);
      }
      break;
    case EV_AQC_INLINK:
      if (AqcToNet(event)) {
        AleTiming_SetNetSwt(AqcCalled(event), S().g.caller);
        AleTiming_SetNetTwan(AqcCalled(event), S().g.caller);
      } else {
        const AqcEventRecord *r = AqcRx_GetEventRecord(event);
        const int slot = r ? r->addressNumber : 0;
        AleTiming_SetSlotSwt(slot);
        AleTiming_SetSlotTwan(slot);
      }
      break;
    case EV_AQC_ANYCALL_PROBE:
      AleTiming_SetAnycallSwt();
      AleTiming_SetAnycallTwan();
      break;
    case EV_AQC_TIS_SOUND_PROBE:
    case EV_AQC_TWS_SOUND_PROBE: {
      // The sounding's own report: the LQA score in its FROM word's DE.
      const AqcEventRecord *r = AqcRx_GetEventRecord(event);
      const int noise = r && r->closeDe2 >= 0 ? r->closeDe2 : 15;
      S().lqaSinad = AleUtil_ClampSinad(AleRx_MeanSinadDb());
      S().lqaBer = AleUtil_BerFromErrors(AleRx_MeanBer());
      Ale_Db().StoreLqa(S().g.caller, Ale_Db().GetCurrentChannel(), S().lqaSinad, S().lqaBer, noise);
      if (event == EV_AQC_TIS_SOUND_PROBE)
        Ale_Console().AqcSoundingTisLine(S().g.caller, S().lqaBer, S().lqaSinad, noise);
      else
        Ale_Console().AqcSoundingTwsLine(S().g.caller, S().lqaBer, S().lqaSinad, noise);
      break;
    }
    default: break;  // a handshake, a frame for others, an allcall probe: the caller only
  }
  Post(event);
}

}  // namespace

namespace {

// The first word of an address as sent after a preamble: three characters, a short
// address padded with '@'.
uint32_t AddressWord(int preamble, const char *name) {
  char c[3] = {'@', '@', '@'};
  for (int i = 0; i < 3 && name[i]; ++i) c[i] = name[i];
  return (uint32_t(preamble) << 21) | (uint32_t(c[0] & 0x7F) << 14) | (uint32_t(c[1] & 0x7F) << 7) |
         uint32_t(c[2] & 0x7F);
}

}  // namespace

// The word layer compares a weak reading of the frame with the terminators of the
// stations this one knows: the one it is calling or linked with, and those the
// operator entered (a station learned from the air may be a misreading); and out of
// word sync it takes this station's own addresses called, as TO words, for a frame's
// first word as readily as the frame's later words.
void AleRx_RefreshKnownWords() {
  uint32_t words[kAleKnownWords];
  int n = 0;
  auto add = [&](const char *name) {
    if (!name || !name[0] || name[0] == '@' || n + 2 > kAleKnownWords) return;
    words[n++] = AddressWord(PREAMBLE_TIS, name);
    words[n++] = AddressWord(PREAMBLE_TWAS, name);
  };
  const OtherAddressRecord *station = S().stationHook ? S().stationHook() : Ale_GetStationRecord();
  if (station) add(station->name);
  for (int slot = 0; slot < 1000 && n + 2 <= kAleKnownWords; ++slot) {
    const OtherAddressRecord *r = Ale_Db().GetOtherAddress(slot);
    if (r && r->inUse && !r->learned && r != station) add(r->name);
  }
  for (int slot = 0; slot < kDbOwnCount && n < kAleKnownWords; ++slot) {
    const OwnAddressRecord *own = Ale_Db().GetOwnAddress(slot);
    if (own && own->inUse && own->name[0] && own->name[0] != '@') words[n++] = AddressWord(PREAMBLE_TO, own->name);
  }
  AleModem_SetKnownWords(words, n);
}

namespace {

}  // namespace

void AleRx_OnCallEvent(int event) {
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN:
      S().cut = false;
      S().beginPending = false;
      // The frame's words go to the receiver of its kind until the next begin.
      AleRx_SetFrameAqc(event == EV_AQC_FRAME_BEGIN);
      ResetState();
      AleRx_RefreshKnownWords();
      Post(event);
      break;
    case EV_RX_TO: OnTo(); break;
    case EV_RX_WILD:
    case EV_RX_WILD_NO_MATCH: OnWildcard(); break;
    case EV_RX_THRU: OnThru(); break;
    case EV_RX_MESSAGE_SECTION: ToListMatch(); break;
    case EV_RX_FROM:
      if (!S().g.forMe) PostNotForMe();
      break;
    case EV_RX_AMD:
    case EV_RX_QAMD: OnAmd(); break;
    case EV_RX_THIS_IS: OnThisIs(); break;
    case EV_RX_THIS_WAS: OnThisWas(); break;
    case EV_RX_FRAME_END: Conclude(); break;
    case EV_RX_ANYCALL: OnGlobalCall(4, Ale_Db().IsAnycallEnabled()); break;
    case EV_RX_SELECTIVE_ANYCALL: OnSelectiveCall(4, Ale_Db().IsAnycallEnabled()); break;
    case EV_RX_ALLCALL: OnGlobalCall(5, Ale_Db().IsAllcallEnabled()); break;
    case EV_RX_SELECTIVE_ALLCALL: OnSelectiveCall(5, Ale_Db().IsAllcallEnabled()); break;
    case EV_RX_INLINK_ADDRESS: OnInlinkAddress(); break;
    // Held too while a frame begin closes the frame before it: the new
    // frame's word sync is already there.
    // A word read bad that does not fit is the reading's fault, not the word
    // sync's: the frame's next word times are still read in step (the bad run
    // counts it). Only a good word that does not fit drops word sync.
    case EV_PARSER_ERROR:
      if (!AleRx_IsDecoderResetHeld() && !AleRx_GetCurrentWord().bad) AleModem_ResetDecodersInFrame();
      break;
    case EV_AQC_FRAME_END:
    case EV_AQC_CALL_PROBE:
    case EV_AQC_CALL_HANDSHAKE:
    case EV_AQC_NOT_FOR_ME:
    case EV_AQC_INLINK:
    case EV_AQC_ALLCALL_PROBE:
    case EV_AQC_ANYCALL_PROBE:
    case EV_AQC_TIS_SOUND_PROBE:
    case EV_AQC_TWS_SOUND_PROBE: OnAqcEvent(event); break;
    default: break;
  }
}

const char *AleRx_GetLastCaller() { return S().g.caller; }
int AleRx_GetReceivedCallKind() { return S().g.callKind; }

// A frame on a link names its station twice (the leading call); a call also
// names it in every word of its scanning section before that, at least three.
int AleRx_FrameWasScanningCall() { return S().g.toFields >= 5 ? 1 : 0; }
OwnAddressRecord *AleRx_GetOwnAddress() { return S().g.own; }
NetAddressRecord *AleRx_GetNetAddress() { return S().g.net; }
OtherAddressRecord *AleRx_GetCallerRecord() { return S().g.callerRecord; }
const char *AleRx_GetCalledAddress() { return S().g.calledAddress; }
int AleRx_IsCallForMe() { return S().g.forMe ? 1 : 0; }
void AleRx_SetForMe() { S().g.forMe = true; }
int AleRx_LqaRequested() {
  const int w = CmdWord_GetLastLqaWord();
  return (w != 0 && (w & 0x2000)) ? 1 : 0;
}
const char *AleRx_GetLastAmd() { return S().g.lastAmdSet ? S().g.lastAmd : nullptr; }
void AleRx_SetAmdCrcState(int state) { S().g.amdCrcState = state; }
int AleRx_GetAmdCrcState() { return S().g.amdCrcState; }
void AleRx_StoreReceivedAmds() { StoreAmdList(false); }
void AleRx_StoreReceivedAqcAmds() { StoreAmdList(true); }
int AleRx_GetAmdCount() { return S().g.amdCount; }
const char *AleRx_GetAmd(int index) {
  return (index >= 0 && index < S().g.amdCount) ? S().g.amd[index] : nullptr;
}

void AddressedList_Add(const char *address) {
  if (!address || !*address) return;
  const size_t len = std::strlen(address);
  bool found = false;
  for (auto &e : S().heard.entry) {
    if (!S().heard.longAddress && std::strlen(e) == 3 && std::strncmp(e, address, 3) == 0)
      Copy(e, address, kAddr);
    if (std::strcmp(e, address) == 0) {
      found = true;
      break;
    }
  }
  if (len > 3) S().heard.longAddress = true;
  if (found) return;
  for (auto &e : S().heard.entry) {
    if (e[0] == '\0') {
      Copy(e, address, kAddr);
      return;
    }
  }
}

const char *AddressedList_Text() {
  S().heardText[0] = '\0';
  size_t n = 0;
  for (const auto &e : S().heard.entry) {
    if (e[0] == '\0') continue;
    const size_t len = std::strlen(e);
    std::memcpy(S().heardText + n, e, len);
    n += len;
    S().heardText[n++] = ' ';
    S().heardText[n] = '\0';
  }
  return S().heardText;
}

void AddressedList_Clear() { S().heard = AddressedList{}; }

void AleRx_SetCallSink(const CallSink &sink) { S().sink = sink; }

void AleRx_SetPostHooksForTest(void (*link)(int), void (*monitor)(int)) {
  S().postHook = link;
  S().monitorHook = monitor;
}

void AleRx_SetLinkViewForTest(int (*state)(), OtherAddressRecord *(*station)()) {
  S().linkStateHook = state;
  S().stationHook = station;
}
