#include "ale/frame/rx_parser.h"

#include <cmath>
#include <cstring>

#include "ale/frame/addr_match.h"
#include "ale/frame/aqc_rx.h"
#include "ale/frame/dbm.h"
#include "ale/frame/dtm.h"
#include "ale/frame/orderwire_cmd.h"
#include "ale/frame/rx_call.h"
#include "ale/lp/lp.h"
#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/word/ale_trace.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "ale/word/word_modes.h"
#include "core/ale_chars.h"
#include "core/crc16.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"

namespace {

// The parser runs on the engine worker thread; frame begins reach it in
// order through the word queue, so nothing resets it from the audio thread.
struct Parser {
  int state = 0;
  AleWordRecord current{};
  char text[kRxTextMax + 1] = {};
  int textLen = 0;
  int fieldWords = 0;
  int badRun = 0;
  int amdExtended = 0;
  bool amdGarbled = false;  // the AMD's CMD word was read bad, or a word of it is no text
  uint32_t crc = 0xFFFF;
  bool skipCrc = false;
  bool held = false;      // a bad THIS IS / THIS WAS word read inside an address field
  AleWordRecord heldWord{};
  int statWords = 0;
  unsigned statVoteSum = 0;
  double statSinadSum = 0.0;
};

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  Parser g;
  void (*observer)(int event, const char *text) = nullptr;
  int decoderResetHeld = 0;  // worker thread only
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_PARSER); }

// Every parser event goes to the interpreter; tests may watch them on the way.
void Report(int event) {
  if (S().observer) S().observer(event, S().g.text);
  AleRx_OnCallEvent(event);
}

void Err() {
  S().g.badRun += 1;
  Report(EV_PARSER_ERROR);
}

void StartText() {
  S().g.text[0] = '\0';
  S().g.textLen = 0;
  S().g.fieldWords = 0;
}

void PutChars(uint32_t w, int add) {
  int c[3] = {int((w >> 14) & 0x7F), int((w >> 7) & 0x7F), int(w & 0x7F)};
  for (int i = 0; i < 3 && S().g.textLen < kRxTextMax; ++i) S().g.text[S().g.textLen++] = char(c[i] + add);
  S().g.text[S().g.textLen] = '\0';
}

void Append() {
  if (S().g.textLen >= kRxTextMax) return;
  const uint32_t w = S().g.current.word & 0xFFFFFF;
  if (!AleUtil_IsAcceptableWord(w)) Err();
  PutChars(w, 0);
  S().g.fieldWords += 1;
}

void Start() {
  StartText();
  Append();
}

enum Field { F_THRU, F_TO, F_FROM, F_TIS, F_TWS };

void FieldDone(Field f) {
  if (f == F_FROM) AleRx_CrcInit();
  if (!AleUtil_AddressValid(S().g.text)) return;
  char addr[kRxTextMax + 1];
  std::memcpy(addr, S().g.text, sizeof addr);
  if (addr[0] != '@' && std::strcmp(addr, "?@?") != 0) {
    if (char *at = std::strchr(addr, '@')) *at = '\0';
  }
  static const char *const kFmt[] = {"[TRU %s]\n", "[TO  %s]\n", "[FRM %s]\n", "[TIS %s]\n",
                                     "[TWS %s]\n"};
  if (Ale_Db().IsTraceRxWords()) Ale_Print(kFmt[f], addr);
  // The interpreter reads the completed field from the parser's text.
  std::memcpy(S().g.text, addr, sizeof addr);
  S().g.textLen = int(std::strlen(S().g.text));
  switch (f) {
    case F_THRU: Report(EV_RX_THRU); break;
    case F_FROM: Report(EV_RX_FROM); break;
    case F_TIS: Report(EV_RX_THIS_IS); break;
    case F_TWS: Report(EV_RX_THIS_WAS); break;
    case F_TO: {
      AddressedList_Add(S().g.text);
      int ev = 0;
      switch (AddrMatch_Classify(S().g.text)) {
        case ADDR_WILDCARD: ev = EV_RX_WILD; break;
        case ADDR_WILDCARD_NO_MATCH: ev = EV_RX_WILD_NO_MATCH; break;
        case ADDR_PLAIN:
        case ADDR_SPECIAL: ev = EV_RX_TO; break;
        case ADDR_GLOBAL_ALLCALL: ev = EV_RX_ALLCALL; break;
        case ADDR_SELECTIVE_ALLCALL: ev = EV_RX_SELECTIVE_ALLCALL; break;
        case ADDR_GLOBAL_ANYCALL: ev = EV_RX_ANYCALL; break;
        case ADDR_SELECTIVE_ANYCALL: ev = EV_RX_SELECTIVE_ANYCALL; break;
        case ADDR_INLINK: ev = EV_RX_INLINK_ADDRESS; break;
        default: break;
      }
      S().g.textLen = int(std::strlen(S().g.text));
      if (ev) Report(ev);
      break;
    }
  }
}

void Msg() {
  AleRx_CrcInit();
  Report(EV_RX_MESSAGE_SECTION);
}

void End() {
  Trace_EndOfFrame();
  Report(EV_RX_FRAME_END);
  if (!AleRx_IsDecoderResetHeld()) AleModem_ResetDecodersAfterFrame();
  AleRx_Reset();
}

int Cmd() { return CmdWord_Decode(S().g.current); }
int RepCmd() {
  AleWordRecord r = S().g.current;
  r.word = (r.word & 0x1FFFFF) | 0xC00000;
  return CmdWord_Decode(r);
}
void AmdDone() { CmdWord_EndText(); }
void Timex() { CmdWord_OnTimeExchangeEnd(); }

// The common terminator columns: TWAS and TIS words start the terminator.
bool Terminator(int p) {
  if (p == PREAMBLE_TWAS) { Start(); S().g.state = 14; return true; }
  if (p == PREAMBLE_TIS) { Start(); S().g.state = 13; return true; }
  return false;
}

void ToState(int s, int p) {
  // States 2, 3 and 4: a TO address being collected.
  switch (p) {
    case PREAMBLE_DATA:
      if (s == 2) Err(); else { Append(); S().g.state = 2; }
      return;
    case PREAMBLE_THRU:
      if (s == 2) { Err(); return; }
      if (s == 3) FieldDone(F_THRU); else FieldDone(F_TO);
      Start(); S().g.state = 1;
      return;
    case PREAMBLE_TO: FieldDone(F_TO); Start(); S().g.state = 4; return;
    case PREAMBLE_TWAS: case PREAMBLE_TIS: FieldDone(F_TO); Msg(); Terminator(p); return;
    case PREAMBLE_FROM: FieldDone(F_TO); Msg(); Start(); S().g.state = 5; return;
    case PREAMBLE_CMD: FieldDone(F_TO); Msg(); S().g.state = Cmd(); return;
    case PREAMBLE_REP:
      if (s == 2) { Append(); S().g.state = 3; }
      else if (s == 3) Err();
      else { FieldDone(F_TO); Start(); S().g.state = 3; }
      return;
    default: End(); return;
  }
}

void TermState(int s, int p) {
  // States 13..18: THIS IS (13, 17, 18) or THIS WAS (14, 15, 16) address.
  const bool tis = (s == 13 || s == 17 || s == 18);
  const Field f = tis ? F_TIS : F_TWS;
  const int first = tis ? 13 : 14, dataLast = tis ? 17 : 15, repLast = tis ? 18 : 16;
  switch (p) {
    case PREAMBLE_DATA:
      if (s == dataLast) Err(); else { Append(); S().g.state = dataLast; }
      return;
    case PREAMBLE_REP:
      if (s == dataLast) { Append(); S().g.state = repLast; } else Err();
      return;
    case PREAMBLE_TWAS: case PREAMBLE_TIS: FieldDone(f); Terminator(p); return;
    case PREAMBLE_CMD: S().g.state = Cmd(); return;
    case kRxEndOfFrame: FieldDone(f); End(); return;
    default: Err(); (void)first; return;
  }
}

}  // namespace

void AleRx_OnWord(AleWordRecord word) {
  if (word.missed) {
    AleRx_OnWordMissed();
    return;
  }
  // The protection step, here in word order with the parser: a count of plain
  // words or text the parser has just found applies from the next word on.
  Lp_OnRxWordAt(&word.word, word.rxTime);
  AleRx_SetLastReading(word.word & 0xFFFFFF);
  if (AleRx_TakeFirstWord(word)) return;
  if (AleRx_IsDbmReceive()) Dbm_ReceiveBlock(word.bits);
  else if (AleRx_IsFrameAqc()) AqcRx_OnWord(word);
  else AleRx_OnWord2G(word);
}

// After the terminator only the terminator's own continuation, a further terminator
// or a command fits. Anything else is the noise after the frame that happened to pass
// the quality limits: it ends the frame as a bad word does, so that the frame is
// concluded rather than left open by a parser error.
static bool FitsTerminatorField(int state, int p) {
  switch (p) {
    case PREAMBLE_TWAS:
    case PREAMBLE_TIS:
    case PREAMBLE_CMD: return true;
    case PREAMBLE_DATA: return state == 13 || state == 14 || state == 16 || state == 18;
    case PREAMBLE_REP: return state == 15 || state == 17;
    default: return false;
  }
}

void AleRx_OnWord2G(const AleWordRecord &rec) {
  if (S().g.held) {
    // The word after a bad terminator word decides it. Another bad word: the frame
    // ends here, so the held word was the call's terminator, read weakly. A good
    // word: the call goes on, so the held word was a calling word misread.
    S().g.held = false;
    if (rec.bad) {
      S().g.current = S().g.heldWord;
      S().g.skipCrc = false;
      Trace_RxWord(int(S().g.current.word));
      AleRx_ParseWord(AleWord_Preamble(S().g.current.word));
      AleRx_AddStats(S().g.heldWord);
      S().g.skipCrc = false;
    }
  }
  S().g.current = rec;
  S().g.current.word &= 0xFFFFFF;
  int p = AleWord_Preamble(S().g.current.word);
  if (rec.bad) {
    if (S().g.state == 0 || S().g.state >= 13) {
      p = kRxEndOfFrame;
    } else {
      S().g.badRun += 1;
      if (S().g.badRun > 5) {
        p = kRxEndOfFrame;
      } else if (p == PREAMBLE_TIS || p == PREAMBLE_TWAS) {
        // A bad word may carry an address field on, but does not begin the terminator
        // at once: in a fading call a misread calling word often shows a terminator's
        // preamble, and taken as THIS IS it concludes a call from a station that never
        // called. It counts as a bad word and waits for the next word to decide.
        S().g.held = true;
        S().g.heldWord = S().g.current;
        Crc16_Word24(S().g.current.word, &S().g.crc);
        return;
      }
    }
  } else {
    S().g.badRun = 0;
    if (S().g.state >= 13 && S().g.state <= 18 && !FitsTerminatorField(S().g.state, p)) {
      if (p == PREAMBLE_TO || p == PREAMBLE_THRU) {
        // A good calling word after the terminator is the first word of a frame sent
        // right behind this one (an answer in the same word timing): this frame ends
        // here, word sync stays, and the word begins the next frame.
        AleRx_OnFrameBeginInStep(EV_RX_FRAME_BEGIN);
      } else {
        p = kRxEndOfFrame;
      }
    }
  }
  S().g.skipCrc = false;
  const uint32_t w = S().g.current.word;
  if (p == kRxEndOfFrame) {
    AleRx_ParseWord(kRxEndOfFrame);
  } else {
    Trace_RxWord(int(w));
    AleRx_ParseWord(p);
    AleRx_AddStats(rec);
  }
  // The CRC word itself is not part of the CRC it closes (as on transmit).
  if (!S().g.skipCrc) Crc16_Word24(w, &S().g.crc);
  S().g.skipCrc = false;
}

void AleRx_OnWordMissed() {
  if (S().g.state == 0 || AleRx_IsFrameAqc() || AleRx_IsDbmReceive()) return;
  if (S().g.held) {
    // A bad terminator word waited for the next word: none came, so it ends the frame.
    S().g.held = false;
    S().g.current = S().g.heldWord;
    Trace_RxWord(int(S().g.current.word));
    AleRx_ParseWord(AleWord_Preamble(S().g.current.word));
    AleRx_AddStats(S().g.heldWord);
    AleRx_ParseWord(kRxEndOfFrame);
    return;
  }
  S().g.badRun += 1;
  if (S().g.state >= 13 || S().g.badRun > 5) AleRx_ParseWord(kRxEndOfFrame);
}

void AleRx_ParseWord(int p) {
  if (S().g.state == 0) AleRx_Reset();
  const int s = S().g.state;
  switch (s) {
    case 0:
      AleRx_ResetStats();
      switch (p) {
        case PREAMBLE_THRU: Start(); S().g.state = 1; break;
        case PREAMBLE_TO: Start(); S().g.state = 4; break;
        case PREAMBLE_TWAS: Start(); S().g.state = 14; break;
        case PREAMBLE_TIS: Start(); S().g.state = 13; break;
        case kRxEndOfFrame: End(); break;
        default: break;
      }
      return;
    case 1:
      switch (p) {
        case PREAMBLE_DATA: Append(); return;
        case PREAMBLE_THRU: case PREAMBLE_REP: FieldDone(F_THRU); Start(); return;
        case PREAMBLE_TO: FieldDone(F_THRU); Start(); S().g.state = 4; return;
        case PREAMBLE_TWAS: case PREAMBLE_TIS: FieldDone(F_THRU); Msg(); Terminator(p); return;
        case PREAMBLE_FROM: FieldDone(F_THRU); Msg(); Start(); S().g.state = 5; return;
        case PREAMBLE_CMD: Msg(); S().g.state = Cmd(); return;
        default: End(); return;
      }
    case 2: case 3: case 4: ToState(s, p); return;
    case 5: case 6:
      switch (p) {
        case PREAMBLE_DATA: Append(); S().g.state = 6; return;
        case PREAMBLE_TWAS: case PREAMBLE_TIS: FieldDone(F_FROM); Terminator(p); return;
        case PREAMBLE_CMD: FieldDone(F_FROM); S().g.state = Cmd(); return;
        case kRxEndOfFrame: End(); return;
        default: Err(); return;
      }
    case 8:
      switch (p) {
        // Words after a command belong to it; a non-CMD word keeps the state.
        case PREAMBLE_DATA: {
          const int r = Cmd();
          S().g.state = r ? r : 8;
          return;
        }
        case PREAMBLE_TWAS: case PREAMBLE_TIS: Timex(); Terminator(p); return;
        case PREAMBLE_CMD: Timex(); S().g.state = Cmd(); return;
        case PREAMBLE_REP: {
          // The time exchange ends on a plain REP word; it is data, not a command.
          const int r = (CmdWord_GetState() == 39) ? Cmd() : RepCmd();
          S().g.state = r ? r : 8;
          return;
        }
        case kRxEndOfFrame: End(); return;
        default: Err(); return;
      }
    case 9: case 10: case 11:
      switch (p) {
        case PREAMBLE_DATA:
          if (s == 10) Err(); else { Cmd(); S().g.state = 10; }
          return;
        case PREAMBLE_THRU:
          Err();
          if (s == 10) S().g.state = 11;
          return;
        case PREAMBLE_REP:
          if (s == 10) { Cmd(); S().g.state = 11; } else Err();
          return;
        case PREAMBLE_TWAS: case PREAMBLE_TIS: AmdDone(); Terminator(p); return;
        case PREAMBLE_CMD: AmdDone(); S().g.state = Cmd(); return;
        case kRxEndOfFrame: End(); return;
        default: Err(); return;
      }
    case 12:
      switch (p) {
        case PREAMBLE_TWAS: case PREAMBLE_TIS: Terminator(p); return;
        case PREAMBLE_CMD: S().g.state = Cmd(); return;
        case kRxEndOfFrame: End(); return;
        default: Cmd(); return;
      }
    case 13: case 14: case 15: case 16: case 17: case 18: TermState(s, p); return;
    default: return;
  }
}

void AleRx_Reset() {
  S().g.statWords = 0;
  S().g.statVoteSum = 0;
  S().g.statSinadSum = 0.0;
  StartText();
  S().g.badRun = 0;
  S().g.held = false;
  AleRx_ClearDbmReceive();
  AddressedList_Clear();
  S().g.state = 0;
  AleRx_RefreshKnownWords();  // a call placed since may await another station
}

int AleRx_GetParserState() { return S().g.state; }

void AleRx_SetDecoderResetHeld(int held) { S().decoderResetHeld = held ? 1 : 0; }
int AleRx_IsDecoderResetHeld() { return S().decoderResetHeld; }

void AleRx_SetCurrentWord(const AleWordRecord &rec) { S().g.current = rec; }
const AleWordRecord &AleRx_GetCurrentWord() { return S().g.current; }

void AleRx_StartAmd() {
  S().g.amdExtended = 0;
  S().g.amdGarbled = S().g.current.bad != 0;
  StartText();
  AleRx_AddAmdWord();
}

void AleRx_StartAmdExtended() {
  S().g.amdExtended = 1;
  S().g.amdGarbled = S().g.current.bad != 0;
  StartText();
  AleRx_AddAmdWord();
}

void AleRx_AddAmdWord() {
  const uint32_t w = S().g.current.word & 0xFFFFFF;
  if (S().g.textLen >= kRxTextMax) {
    Err();
    return;
  }
  if (S().g.amdExtended) {
    PutChars(w, 0x80);
  } else if (!AleUtil_IsTextWord(w)) {
    // Its characters are no text: the message is dropped at its end (the places stay
    // counted for its length).
    Err();
    S().g.amdGarbled = true;
    for (int i = 0; i < 3 && S().g.textLen < kRxTextMax; ++i) S().g.text[S().g.textLen++] = char(0x95);
    S().g.text[S().g.textLen] = '\0';
  } else {
    PutChars(w, 0);
  }
}

void AleRx_FinishAmd() {
  const int n = S().g.textLen;
  if (n < 1 || n > 90) return;
  // A message whose CMD word was read bad, or with a word that is no text, is not
  // shown: its characters cannot be trusted, and those outside the set never reach
  // the operator as received text.
  if (S().g.amdGarbled) return;
  if (!S().g.amdExtended) {
    for (int i = 0; i < n; ++i)
      if (!AleUtil_IsExtendedChar(static_cast<unsigned char>(S().g.text[i]))) return;
    if (Ale_Db().IsTraceCommands()) Ale_Print("[AMD  %s]\n", S().g.text);
    Report(EV_RX_AMD);
  } else {
    Report(EV_RX_QAMD);
  }
}

const char *AleRx_GetText() { return S().g.text; }
int AleRx_GetTextLength() { return S().g.textLen; }

void AleRx_CrcInit() { Crc16_Init(&S().g.crc); }
uint32_t AleRx_GetCrc() { return S().g.crc & 0xFFFF; }
void AleRx_SkipCrcOfCurrentWord() { S().g.skipCrc = true; }

void AleRx_AddStats(const AleWordRecord &rec) {
  S().g.statSinadSum += rec.sinad;
  S().g.statVoteSum += unsigned(rec.voteErrors < 0 ? 0 : rec.voteErrors);
  S().g.statWords += 1;
}

void AleRx_ResetStats() {
  S().g.statWords = 0;
  S().g.statVoteSum = 0;
  S().g.statSinadSum = 0.0;
  S().g.badRun = 0;
  DtmRx_ResetWordCount();
}

int AleRx_MeanBer() { return S().g.statWords ? int(S().g.statVoteSum / unsigned(S().g.statWords)) : 30; }

int AleRx_MeanSinadDb() {
  if (!S().g.statWords) return -100;
  double mean = S().g.statSinadSum / S().g.statWords;
  if (!(mean > 0.0)) mean = 1.0;
  return int(20.0 * std::log10(mean));
}

void AleRx_SetEventObserverForTest(void (*observer)(int event, const char *text)) {
  S().observer = observer;
}
