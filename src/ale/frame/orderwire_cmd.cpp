#include "ale/frame/orderwire_cmd.h"

#include <cstdio>
#include <cstring>

#include "ale/frame/aqc_rx.h"
#include "ale/frame/dbm.h"
#include "ale/frame/dtm.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/frame/timing.h"
#include "ale/lp/lp.h"
#include "ale/lp/lp_time.h"
#include "ale/session/engine_state.h"
#include "ale/session/session.h"
#include "ale/word/ale_word.h"
#include "ale/word/cmd_trace.h"
#include "ale/word/word_decoder.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"

namespace {

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  int state = 0;
  uint32_t ring[kCmdRingSize] = {};
  int fill = 0;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_ORDERWIRE); }

void RingAdd(uint32_t w) {
  S().ring[S().fill] = w;
  S().fill = (S().fill + 1) % 15;
}

int C1(uint32_t w) { return int((w >> 14) & 0x7F); }
int C2(uint32_t w) { return int((w >> 7) & 0x7F); }
int C3(uint32_t w) { return int(w & 0x7F); }

int ModeState(int c2) {
  switch (c2) {
    case 'a': return 8;
    case 'c': return 9;
    case 'd': return 10;
    case 'n': return 11;
    case 'q': return 12;
    case 'z': return 13;
    default: return -1;
  }
}

int TimingState(int c2) {
  static const char kOrder[] = "abcdhlmnopqrstwxyz";
  const char *p = c2 ? std::strchr(kOrder, c2) : nullptr;
  return p ? 17 + int(p - kOrder) : -1;
}

}  // namespace

int CmdWord_Decode(const AleWordRecord &rec) {
  const uint32_t w = rec.word & 0xFFFFFF;
  if (AleWord_Preamble(w) != PREAMBLE_CMD) {
    if (S().state == 1) AleRx_AddAmdWord();
    else if (S().state == 6) DtmRx_OnDataWord(rec);
    else RingAdd(w);
    return 0;
  }
  S().fill = 0;
  RingAdd(w);
  const int c1 = C1(w), c2 = C2(w);
  // A message (AMD, orderwire text, DTM, DBM) is taken only from a CMD word read
  // good: near the noise floor a calling word read off its boundary can come out a
  // CMD word, and what follows it would be a message nobody sent. A text opened by a
  // bad one is still collected, so that its words are not read as commands, and
  // dropped at its end.
  const bool good = rec.bad == 0;
  if (c1 != 0 && AleUtil_IsExtendedChar(c1)) {
    AleRx_StartAmd();
    S().state = 1;
    Lp_SetRxAmdText();
    return 9;
  }
  if (c1 == 0) {
    AleRx_StartAmdExtended();
    S().state = 1;
    Lp_SetRxAmdText();
    return 9;
  }
  int result = 8;
  switch (c1) {
    case '"': S().state = 2; break;
    case '~': S().state = 39; break;  // time exchange
    case 'a':
      S().state = 3;
      S().ring[15] = w;
      break;
    case 'c': S().state = 5; break;
    case 'f': S().state = 7; break;
    case 'n': S().state = 14; break;
    case 'p': S().state = 15; break;
    case 'r': S().state = 16; break;
    case '|': S().state = 38; break;
    case 'b':
      S().state = 4;
      if (!good) break;
      Ale_SetDataFrameSent();
      Dbm_StartReceive(rec);
      break;
    case 'd':
      S().state = 6;
      result = 12;
      if (!good) {
        DtmRx_ResetWordCount();  // no header: its words and CRC are not taken
        break;
      }
      Ale_SetDataFrameSent();
      AleRx_OnDataMessageWord(rec);
      break;
    case 'm': {
      const int s = ModeState(c2);
      if (s >= 0) S().state = s;
      break;
    }
    case 't': {
      const int s = TimingState(c2);
      if (s >= 0) S().state = s;
      if (c2 == 'w') {
        AleTiming_DecodeSlotCode(C3(w));
        AleTiming_SetSlotMode(1);
      }
      break;
    }
    case 'v':
      if (c2 == 'c') S().state = 35;
      else if (c2 == 's') S().state = 36;
      break;
    case 'x': case 'y': case 'z': case '{': {
      if (S().state == 6) DtmRx_OnCrcWord(rec);
      const uint32_t crc = ~AleRx_GetCrc() & 0xFFFF;
      AleRx_SetAmdCrcState(S().state == 6 ? 1 : (crc == (w & 0xFFFF) ? 2 : 3));
      AleRx_CrcInit();
      AleRx_SkipCrcOfCurrentWord();
      S().state = 37;
      break;
    }
    default: break;
  }
  return result;
}

int CmdWord_DecodeAsCmd(const AleWordRecord &rec) {
  AleWordRecord r = rec;
  r.word = (r.word & 0x1FFFFF) | 0xC00000;
  return CmdWord_Decode(r);
}

void CmdWord_EndText() {
  if (S().state == 1) AleRx_FinishAmd();
}

void CmdWord_ResetState() { S().state = 0; }
int CmdWord_GetState() { return S().state; }

void CmdWord_OnTimeExchangeEnd() {
  if (AleRx_IsCallForMe() && S().state == 39) TimeEx_OnReceived(S().ring, S().fill);
}

int CmdWord_GetLastLqaWord() { return int(S().ring[15]); }
void CmdWord_ClearLastLqaWord() { S().ring[15] = 0; }
