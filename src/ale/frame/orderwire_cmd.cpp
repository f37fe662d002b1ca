#include "ale/frame/orderwire_cmd.h"

#include <cstdio>
#include <cstring>

#include "ale/frame/aqc_rx.h"
#include "ale/session/session.h"
#include "ale/frame/timing.h"
#include "ale/frame/dbm.h"
#include "ale/frame/dtm.h"
#include "ale/word/ale_word.h"
#include "ale/word/cmd_trace.h"
#include "ale/word/word_decoder.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/lp/lp.h"
#include "ale/lp/lp_time.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"

namespace {

int g_state = 0;
uint32_t g_ring[kCmdRingSize] = {};
int g_fill = 0;

void RingAdd(uint32_t w) {
  g_ring[g_fill] = w;
  g_fill = (g_fill + 1) % 15;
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
    if (g_state == 1) AleRx_AddAmdWord();
    else if (g_state == 6) DtmRx_OnDataWord(rec);
    else RingAdd(w);
    return 0;
  }
  g_fill = 0;
  RingAdd(w);
  const int c1 = C1(w), c2 = C2(w);
  if (c1 != 0 && AleUtil_IsExtendedChar(c1)) {
    AleRx_StartAmd();
    g_state = 1;
    Lp_SetRxAmdText();
    return 9;
  }
  if (c1 == 0) {
    AleRx_StartAmdExtended();
    g_state = 1;
    Lp_SetRxAmdText();
    return 9;
  }
  int result = 8;
  switch (c1) {
    case '"': g_state = 2; break;
    case '~': g_state = 39; break;  // time exchange
    case 'a':
      g_state = 3;
      g_ring[15] = w;
      break;
    case 'c': g_state = 5; break;
    case 'f': g_state = 7; break;
    case 'n': g_state = 14; break;
    case 'p': g_state = 15; break;
    case 'r': g_state = 16; break;
    case '|': g_state = 38; break;
    case 'b':
      g_state = 4;
      Ale_SetDataFrameSent();
      Dbm_StartReceive(rec);
      break;
    case 'd':
      g_state = 6;
      Ale_SetDataFrameSent();
      AleRx_OnDataMessageWord(rec);
      result = 12;
      break;
    case 'm': {
      const int s = ModeState(c2);
      if (s >= 0) g_state = s;
      break;
    }
    case 't': {
      const int s = TimingState(c2);
      if (s >= 0) g_state = s;
      if (c2 == 'w') {
        AleTiming_DecodeSlotCode(C3(w));
        AleTiming_SetSlotMode(1);
      }
      break;
    }
    case 'v':
      if (c2 == 'c') g_state = 35;
      else if (c2 == 's') g_state = 36;
      break;
    case 'x': case 'y': case 'z': case '{': {
      if (g_state == 6) DtmRx_OnCrcWord(rec);
      const uint32_t crc = ~AleRx_GetCrc() & 0xFFFF;
      AleRx_SetAmdCrcState(g_state == 6 ? 1 : (crc == (w & 0xFFFF) ? 2 : 3));
      AleRx_CrcInit();
      AleRx_SkipCrcOfCurrentWord();
      g_state = 37;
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
  if (g_state == 1) AleRx_FinishAmd();
}

void CmdWord_ResetState() { g_state = 0; }
int CmdWord_GetState() { return g_state; }

void CmdWord_OnTimeExchangeEnd() {
  if (AleRx_IsCallForMe() && g_state == 39) TimeEx_OnReceived(g_ring, g_fill);
}

int CmdWord_GetLastLqaWord() { return int(g_ring[15]); }
void CmdWord_ClearLastLqaWord() { g_ring[15] = 0; }


void CmdWord_ResetForTest() {
  g_state = 0;
  std::memset(g_ring, 0, sizeof g_ring);
  g_fill = 0;
  CmdTrace_ResetForTest();
}
