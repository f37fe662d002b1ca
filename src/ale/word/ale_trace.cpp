/*
 * Turns link events, states and data words into console lines, each kind behind its own database
 * switch. Words are formatted into a caller's buffer and then printed. Plain and AQC words have
 * separate formatters, and on transmit the first traced word of a frame picks which one serves the
 * rest. Trace_TxStart must therefore come before the words of each frame. The plain receive path
 * and the transmit path also pass every word to the command collector, whether tracing is on or
 * off.
 */
#include "ale/word/ale_trace.h"

#include <cstdio>

#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/session/session.h"
#include "ale/word/ale_word.h"
#include "ale/word/aqc_word.h"
#include "ale/word/cmd_trace.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"

namespace {

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  // Transmit trace state; used by the one thread that is sending a frame.
  bool firstWord = false;
  bool aqcTx = false;
  // Preamble of the last AQC word formatted for transmit; -1 matches no preamble, so the first
  // word has no predecessor.
  int lastAqcPreamble = -1;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_TRACE); }

// Indexed by link state number, so the order must follow the state values, and the bound in
// Trace_StateName must change with the size.
const char *const kStateNames[34] = {
    "NULL STATE",
    "SCANNING STOPPED",
    "SCANNING",
    "PAUSE SCAN TO LISTEN FOR CALL",
    "PAUSE SCAN TO LISTEN FOR CALL AFTER WORD SYNC",
    "LISTEN FOR ACTIVITY BEFORE CALL",
    "IND WAIT COMPLETION OF RESPONSE",
    "IND WAIT COMPLETION OF CALL",
    "IND WAIT COMPLETION OF ACKNOWLEDGEMENT",
    "IND WAIT ACKNOWLEDGEMENT",
    "IND WAIT RESPONSE",
    "LINKED IDLE",
    "IND LINKED WAIT COMPLETION OF INITIAL FRAME",
    "IND LINKED WAIT COMPLETION OF ACKNOWLEDGEMENT",
    "IND LINKED WAIT COMPLETION OF RESPONSE",
    "IND LINKED WAIT ACKNOWLEDGEMENT",
    "IND LINKED WAIT RESPONSE",
    "LINKED BRINGING DOWN LINK",
    "NET WAIT COMPLETION OF RESPONSE",
    "NET WAIT COMPLETION OF CALL",
    "NET WAIT COMPLETION OF ACKNOWLEDGEMENT",
    "NET WAIT ACKNOWLEDGEMENT",
    "NET WAIT RESPONSE",
    "NET LINKED WAIT COMPLETION OF INITIAL FRAME",
    "NET LINKED WAIT COMPLETION OF ACKNOWLEDGEMENT",
    "NET LINKED WAIT COMPLETION OF RESPONSE",
    "NET LINKED WAIT ACKNOWLEDGEMENT",
    "NET LINKED WAIT RESPONSE",
    "LISTEN BEFORE THIS WAS SOUND",
    "LISTEN BEFORE THIS IS SOUND",
    "UNKNOWN STATE",
    "THIS WAS SOUND IN PROGRESS",
    "THIS IS SOUND IN PROGRESS",
    "UNKNOWN STATE",
};

// Indexed by the low three bits of the value unpacked along with an AQC address.
const char *const kTransactionNames[8] = {
    "RESERVED 0",        "M141 SECTION",          "ACK LAST TRANSACTION", "NAK LAST TRANSACTION",
    "DIRECTED LINK TERMINATE", "OPERATOR ACK/NAK", "AQC CONTROL MESSAGE",  "RESERVED 7",
};

// The scan tick and its radio command would flood the event trace.
bool Quiet(int event) { return event == 1000 || event == 1002 || event == 1017; }

// Received words can carry any 7-bit value; only printable ASCII is shown.
char Printable(int c) {
  // Bit 7 is dropped before the test, so 0xC1 shows as 'A', while a line feed becomes '.' and
  // cannot break the trace line.
  c &= 0x7F;
  return (c >= 0x20 && c < 0x7F) ? char(c) : '.';
}

void EscapeInPlace(char *s) {
  for (; *s; ++s) *s = Printable(static_cast<unsigned char>(*s));
}

}  // namespace

const char *Trace_EventName(int id) {
  const char *name = AleEvent_Name(id);
  return name ? name : "Unknown";
}

const char *Trace_StateName(int state) {
  return (state >= 0 && state < 34) ? kStateNames[state] : "UNKNOWN STATE";
}

void Trace_LinkEvent(int event) {
  if (!Ale_Db().IsTraceEvents() || Quiet(event)) return;
  Ale_Print("Link SM Event = %s\r\n", Trace_EventName(event));
  // The state line has its own switch, but from here it appears only if event tracing is on and
  // the event is not a quiet one.
  Trace_LinkState();
}

void Trace_MonitorEvent(int event) {
  if (!Ale_Db().IsTraceEvents() || Quiet(event)) return;
  Ale_Print("Monitor SM Event = %s\r\n", Trace_EventName(event));
}

void Trace_LinkState() {
  if (Ale_Db().IsTraceStates()) Ale_Print("State = %s\n", Trace_StateName(LinkSm_GetState()));
}

void Trace_EndOfFrame() {
  if (Ale_Db().IsTraceEvents()) Ale_Print("[END OF FRAME]\n");
}

void Trace_ResumeScan() {
  if (Ale_Db().IsTraceEvents()) Ale_Print("[RESUME SCAN]\n");
}

void Trace_FrameStart(int aqc) {
  if (!Ale_Db().IsTraceRxWords()) return;
  if (aqc)
    Ale_Print("[RX][CH %-.2d][START OF ALTERNATE FRAME]\n", Ale_Db().GetCurrentChannel());
  else
    Ale_Print("[RX][CH %-.2d][START OF NORMAL FRAME]\n", Ale_Db().GetCurrentChannel());
}

void Trace_TxStart() {
  // Set even with tracing off, so if tracing is switched on in mid-frame, the first word printed
  // still settles the format.
  S().firstWord = true;
  if (Ale_Db().IsTraceTxWords()) Ale_Print("[TX START]\n");
}

void Trace_TxEnd() {
  if (Ale_Db().IsTraceTxWords()) Ale_Print("[TX END]\n");
}

char *Trace_WordText(int word, char *buf, size_t size) {
  if (!buf || size == 0) return buf;
  // Three 7-bit characters lie below a 3-bit preamble: 0x506143 splits into preamble 2 and 0x41,
  // 0x42, 0x43, giving "[TO  ABC]".
  int c1 = (word >> 14) & 0x7F, c2 = (word >> 7) & 0x7F, c3 = word & 0x7F;
  static const char *const kTags[8] = {"DAT", "TRU", "TO ", "TWS", "FRM", "TIS", "AMD", "RPT"};
  int pre = (word >> 21) & 7;
  // Command words whose first character fails the extended test are shown in hex, as their fields
  // need not be text.
  if (pre == PREAMBLE_CMD && !AleUtil_IsExtendedChar(c1))
    std::snprintf(buf, size, "[CMD %.2X %.2X %.2X]", c1, c2, c3);
  else
    std::snprintf(buf, size, "[%s %c%c%c]", kTags[pre], Printable(c1), Printable(c2), Printable(c3));
  return buf;
}

char *Trace_AqcTxText(int word, char *buf, size_t size) {
  if (!buf || size == 0) return buf;
  char addr[8] = {0};
  int de = 0;
  Aqc_UnpackAddress3(word, addr, &de);
  // Caps the address at four characters. The longest PT2 text is then 52 characters, which fits in
  // kTraceTextSize.
  addr[4] = 0;
  EscapeInPlace(addr);
  int pre = (word >> 21) & 7;
  char deText[48];
  switch (pre) {
    case 5: std::snprintf(buf, size, "[TIS %s - %d]", addr, de); break;
    case 6: std::snprintf(buf, size, "[CMD %.6X ]", word & 0xFFFFFF); break;
    case 7: std::snprintf(buf, size, "[RPT %.6X ]", word & 0xFFFFFF); break;
    case 4:
      // Straight after a preamble 1 word, the value is read as a flag (bit 3) and a transaction
      // code: 10 is 8 + 2, "I'M INLINK, ACK LAST TRANSACTION". After any other word it is printed
      // as a plain number.
      if (S().lastAqcPreamble == 1) {
        std::snprintf(deText, sizeof deText, "%s%s", (de & 8) ? "I'M INLINK, " : "I'M NOT INLINK, ",
                      kTransactionNames[de & 7]);
        std::snprintf(buf, size, "[PT2 %s - %s]", addr, deText);
      } else {
        std::snprintf(buf, size, "[PT2 %s - %d]", addr, de);
      }
      break;
    case 2: std::snprintf(buf, size, "[TO  %s - %d]", addr, de); break;
    case 0: std::snprintf(buf, size, "[DAT %.6X ]", word & 0xFFFFFF); break;
    case 1:
      // Bit 3 asks for an acknowledgement and the low bits count commands: 11 gives "ACK THIS, #
      // COMMANDS 3".
      std::snprintf(deText, sizeof deText, "%s# COMMANDS %d",
                    (de & 8) ? "ACK THIS, " : "DON'T ACK THIS, ", de & 7);
      std::snprintf(buf, size, "[INK %s - %s]", addr, deText);
      break;
    default: std::snprintf(buf, size, "[TWS %s - %d]", addr, de); break;
  }
  // Updated only after the switch, which needs the previous word's preamble.
  S().lastAqcPreamble = pre;
  return buf;
}

char *Trace_AqcRxText(int preamble, int word, const char *address, int de1, int de2, char *buf,
                      size_t size) {
  if (!buf || size == 0) return buf;
  char addr[24] = {0};
  if (address) std::snprintf(addr, sizeof addr, "%s", address);
  EscapeInPlace(addr);
  // Preamble 4 and values outside 0 to 7 match no case and leave this empty string as the result.
  buf[0] = 0;
  switch (preamble) {
    case 0: std::snprintf(buf, size, "[DAT %.6X ]\n", word & 0xFFFFFF); break;
    case 1: std::snprintf(buf, size, "[INK][%s][DE %d DE %d]\n", addr, de1, de2); break;
    case 2: std::snprintf(buf, size, "[TO ][%s][DE %d DE %d]\n", addr, de1, de2); break;
    case 3: std::snprintf(buf, size, "[TWS][%s][DE %d DE %d]\n", addr, de1, de2); break;
    case 5: std::snprintf(buf, size, "[TIS][%s][DE %d DE %d]\n", addr, de1, de2); break;
    case 6: std::snprintf(buf, size, "[CMD %.6X ]\n", word & 0xFFFFFF); break;
    case 7: std::snprintf(buf, size, "[RPT %.6X ]\n", word & 0xFFFFFF); break;
    default: break;
  }
  return buf;
}

void Trace_RxWord(int word) {
  if (Ale_Db().IsTraceRxWords()) {
    char text[kTraceTextSize];
    Ale_Print("%s\n", Trace_WordText(word, text, sizeof text));
  }
  // Kept outside the trace test because the collector needs each word regardless of the switch.
  CmdWord_Collect(word);
}

void Trace_TxWord(int word) {
  if (Ale_Db().IsTraceTxWords()) {
    if (S().firstWord) {
      // Decided once per frame: later words reuse the answer and are not checked again.
      S().aqcTx = (Aqc_CheckWord(word) & 0xFF) == 1;
      S().firstWord = false;
    }
    char text[kTraceTextSize];
    if (S().aqcTx)
      Ale_Print("%s\n", Trace_AqcTxText(word, text, sizeof text));
    else
      Ale_Print("%s\n", Trace_WordText(word, text, sizeof text));
  }
  CmdWord_Collect(word);
}

void Trace_AqcRxWord(int preamble, int word, const char *address, int de1, int de2) {
  if (!Ale_Db().IsTraceRxWords() || preamble == 4) return;
  char text[kTraceTextSize];
  // No newline is added, because the AQC receive texts already end with one.
  Ale_Print("%s", Trace_AqcRxText(preamble, word, address, de1, de2, text, sizeof text));
}
