/*
 * Gathers received words into command messages and prints each as a readable line when command
 * tracing is on. CmdWord_Collect opens a run at a CMD word and prints it when the next CMD, TIS or
 * TWAS word arrives, so a message shows up only once its successor is seen. CmdWord_PrintMessage
 * decodes the first word by its three 7-bit characters and uses the later words only for text and
 * DTM contents. The open run is kept in the engine's module state between calls.
 */
#include "ale/word/cmd_trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/word/ale_word.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"

namespace {

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  // The extra slot is needed because CmdWord_Collect may write at index kCmdRunMax before it pulls
  // the count back.
  uint32_t run[kCmdRunMax + 1] = {};
  int runCount = 0;
  bool collecting = false;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_CMD_TRACE); }

// The three characters of a word lie in bits 14-20, 7-13 and 0-6, below the preamble.
int C1(uint32_t w) { return int((w >> 14) & 0x7F); }
int C2(uint32_t w) { return int((w >> 7) & 0x7F); }
int C3(uint32_t w) { return int(w & 0x7F); }

// Indexed by a 5-bit field, so all 32 entries must be present; the same goes for the eight of
// kMultipath and its 3-bit field.
const char *const kBer[32] = {
    "0.0",    "0.006993", "0.01409", "0.02129", "0.02860", "0.03602", "0.04356", "0.05124",
    "0.05904", "0.06699", "0.07508", "0.08333", "0.09175", "0.1003", "0.1091", "0.1181",
    "0.1273", "0.1368",   "0.1464",  "0.1564",  "0.1667",  "0.1773",  "0.1882",  "0.1995",
    "0.2113", "0.2236",   "0.2365",  "0.2500",  "0.2643",  "0.2795",  ">= 0.3",  "UNKNOWN"};
const char *const kMultipath[8] = {"0 MS", "1 MS", "2 MS", "3 MS", "4 MS", "5 MS", ">6 MS",
                                   "UNKNOWN"};

// The attribute lets the compiler check the arguments against the format, which is parameter 3,
// with the values from parameter 4 on.
void Cat(char *buf, size_t size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void Cat(char *buf, size_t size, const char *fmt, ...) {
  size_t n = std::strlen(buf);
  // A full buffer takes nothing more, and a text that fits only in part is cut by vsnprintf with
  // its terminator in place. Callers must start with an empty string, since the end is found with
  // strlen.
  if (n + 1 >= size) return;
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf + n, size - n, fmt, ap);
  va_end(ap);
}

void CatChars(char *buf, size_t size, uint32_t w) {
  Cat(buf, size, "%c%c%c", C1(w), C2(w), C3(w));
}

}  // namespace

void CmdWord_Collect(int word) {
  // With tracing off the word is ignored and an open run stays as it is.
  if (!Ale_Db().IsTraceCommands()) return;
  const uint32_t w = uint32_t(word) & 0xFFFFFF;
  const int p = AleWord_Preamble(w);
  // Must come before the CMD test below, which restarts the run and would lose the words gathered
  // so far. TIS and TWAS end a run without starting another: CMD, DATA, REP, TIS prints three
  // words when TIS arrives.
  if ((p == PREAMBLE_CMD || p == PREAMBLE_TIS || p == PREAMBLE_TWAS) && S().collecting) {
    CmdWord_PrintMessage(S().run, S().runCount);
    S().collecting = false;
  }
  if (p == PREAMBLE_CMD) {
    S().runCount = 0;
    S().collecting = true;
  }
  // Words that arrive before a CMD word, or after a closing TIS or TWAS, belong to no command and
  // are skipped.
  if (S().collecting) {
    S().run[S().runCount++] = w;
    if (S().runCount > kCmdRunMax) S().runCount = kCmdRunMax - 1;
  }
}

void CmdWord_PrintMessage(const uint32_t *words, int count) {
  if (!words || count <= 0) return;
  if (count > kCmdRunMax) count = kCmdRunMax;
  char d[2048];
  d[0] = '\0';
  const uint32_t w0 = words[0];
  // Tested before the command switch: for a text message the first word already holds three
  // characters of the text, so each word is printed as characters.
  if (AleUtil_IsTextWord(w0)) {
    Cat(d, sizeof d, "AMD] ");
    for (int i = 0; i < count; ++i) CatChars(d, sizeof d, words[i]);
    Ale_Print("[[CMD %s ]\n", d);
    return;
  }
  const int c1 = C1(w0), c2 = C2(w0), c3 = C3(w0);
  // The first character less 96 selects the command, so 'a' is case 1, 'd' is case 4 and 't' is
  // case 20.
  switch (c1 - 96) {
    case 0: Cat(d, sizeof d, "ADVANCED LQA "); break;
    case 1:
      // The fields are bit 13 for KA1, bits 10-12 multipath, 5-9 SINAD and 0-4 BER. Low bits
      // 0x2A85 read as response required, 2 MS, 20 dB and BER 0.03602.
      Cat(d, sizeof d, "LQA %s", (w0 & 0x2000) ? "KA1 = RESPONSE REQUIRED,"
                                               : "KA1 = NO RESPONSE REQUIRED,");
      Cat(d, sizeof d, "MULTIPATH = %s,", kMultipath[(w0 >> 10) & 7]);
      if (((w0 >> 5) & 31) == 31) Cat(d, sizeof d, "SINAD = UNKNOWN,");
      else Cat(d, sizeof d, "SINAD = %d dB,", int((w0 >> 5) & 31));
      Cat(d, sizeof d, "BER = %s", kBer[w0 & 31]);
      break;
    case 2: Cat(d, sizeof d, "DBM "); break;
    case 3: Cat(d, sizeof d, "CHANNELS "); break;
    case 4: {
      Cat(d, sizeof d, "DTM ");
      // KD1 to KD4 are bits 10 to 13, lowest first; the last is followed by a space instead of a
      // comma.
      for (int k = 0; k < 4; ++k)
        Cat(d, sizeof d, k < 3 ? "KD%d=%c," : "KD%d=%c ", k + 1, ((w0 >> (10 + k)) & 1) ? '1' : '0');
      const int dc = int(w0 & 0x3FF);
      if (dc == 0) Cat(d, sizeof d, "NULL ");
      else if (dc == 352) Cat(d, sizeof d, "ARQ ");
      else if (dc >= 1 && dc <= 351) Cat(d, sizeof d, "EXTENDED ");  // DC 1 is extended too
      // The upper five bits exceed 10 from 352 on. So 353 prints as BASIC, while 384, a multiple
      // of 32, prints as RESERVED.
      if (((dc >> 5) & 31) > 10) Cat(d, sizeof d, (dc & 31) == 0 ? "RESERVED " : "BASIC ");
      Cat(d, sizeof d, "DC=%.3X \"", dc);
      // Starts at 1 because word 0 is the command itself and holds no message text.
      for (int i = 1; i < count; ++i) CatChars(d, sizeof d, words[i]);
      Cat(d, sizeof d, "\"");
      break;
    }
    case 6: Cat(d, sizeof d, "FREQUENCY "); break;
    case 13:
      switch (c2 - 97) {
        case 0: Cat(d, sizeof d, "ANALOG PORT SELECTION "); break;
        case 2: Cat(d, sizeof d, "CRYPTO NEGOTIATION "); break;
        case 3: Cat(d, sizeof d, "DATA PORT SELECTION "); break;
        // Here the third character is the waveform code.
        case 13: Cat(d, sizeof d, "MODEM NEGOTIATION %s\n", CmdWord_GetWaveformName(c3)); break;
        case 16: Cat(d, sizeof d, "DIGITAL SQUELCH "); break;
        default: break;
      }
      break;
    case 14: Cat(d, sizeof d, "NOISE REPORT "); break;
    case 16: Cat(d, sizeof d, "POWER CONTROL "); break;
    case 18: Cat(d, sizeof d, "LQA REPORT "); break;
    case 20: {
      static const struct { int k; const char *t; } kT[] = {
          {0, "ADJUST SLOT WIDTH "}, {1, "STATION BUSY "}, {2, "CHANNEL BUSY "},
          {3, "SET DWELL TIME "}, {7, "HALT AND WAIT "}, {11, "CONTACT LATER "},
          {12, "MEET ME "}, {13, "POLL OPERATOR "}, {14, "REQUEST OPERATOR ACK "},
          {15, "SCHEDULE PERIODIC FUNCTION "}, {16, "QUIET CONTACT "},
          {17, "RESPOND AND WAIT "}, {18, "SET SOUNDING INTERVAL "}, {19, "TUNE AND WAIT "},
          {22, "SET SLOT WIDTH "}, {23, "DO NOT RESPOND "}, {24, "YEAR AND DATE "},
          {25, "ZULU TIME "}};
      // A second character without an entry adds nothing, and the line is printed with an empty
      // name.
      for (const auto &e : kT)
        if (e.k == c2 - 97) Cat(d, sizeof d, "%s", e.t);
      break;
    }
    case 22:
      if (c2 == 'c') Cat(d, sizeof d, "CAPABILITIES ");
      else if (c2 == 's') Cat(d, sizeof d, "VERSIONS ");
      break;
    // Four cases share this line because the 16-bit CRC reaches into the first character: its two
    // top bits are that character's two lowest. Case 25, for example, has bit 14 set and bit 15
    // clear, a CRC of 4000 to 7FFF.
    case 24: case 25: case 26: case 27: Cat(d, sizeof d, "CRC %.4X", unsigned(w0 & 0xFFFF)); break;
    case 28: Cat(d, sizeof d, "USER UNIQUE FUNCTION "); break;
    case 30: Cat(d, sizeof d, "TIME EXCHANGE "); break;
    default: break;
  }
  Ale_Print("[CMD %s]\n", d);
}

// Returns a static string for any code, so the caller neither frees it nor tests it for null.
const char *CmdWord_GetWaveformName(int code) {
  static const char *const kBase[8] = {"RESERVED",
                                       "ALE MODEM",
                                       "SERIAL-TONE HF MIL-STD-188-110",
                                       "16-TONE DPSK HF MIL-STD-188-110",
                                       "39-TONE HF MIL-STD-188-110",
                                       "ANDVT",
                                       "FSK 170HZ SHIFT MIL-STD-188-110",
                                       "FSK 850HZ MIL-STD-188-110"};
  static const char *const kStanag[4][7] = {
      {"STANAG 4285 75 BPS SHORT INTERLEAVE", "STANAG 4285 150 BPS SHORT INTERLEAVE",
       "STANAG 4285 300 BPS SHORT INTERLEAVE", "STANAG 4285 600 BPS SHORT INTERLEAVE",
       "STANAG 4285 1200 BPS SHORT INTERLEAVE", "STANAG 4285 2400 BPS SHORT INTERLEAVE",
       "STANAG 4285 4800 BPS SHORT INTERLEAVE"},
      {"STANAG 4285 75 BPS LONG INTERLEAVE", "STANAG 4285 150 BPS LONG INTERLEAVE",
       "STANAG 4285 300 BPS LONG INTERLEAVE", "STANAG 4285 600 BPS LONG INTERLEAVE",
       "STANAG 4285 1200 BPS LONG INTERLEAVE", "STANAG 4285 2400 BPS LONG INTERLEAVE",
       "STANAG 4285 4800 BPS LONG INTERLEAVE"},
      {"STANAG 4529 75 BPS SHORT INTERLEAVE", "STANAG 4529 150 BPS SHORT INTERLEAVE",
       "STANAG 4529 300 BPS SHORT INTERLEAVE", "STANAG 4529 600 BPS SHORT INTERLEAVE",
       "STANAG 4529 1200 BPS SHORT INTERLEAVE", "STANAG 4529 2400 BPS SHORT INTERLEAVE",
       "STANAG 4529 4800 BPS SHORT INTERLEAVE"},
      {"STANAG 4529 75 BPS LONG INTERLEAVE", "STANAG 4529 150 BPS LONG INTERLEAVE",
       "STANAG 4529 300 BPS LONG INTERLEAVE", "STANAG 4529 600 BPS LONG INTERLEAVE",
       "STANAG 4529 1200 BPS LONG INTERLEAVE", "STANAG 4529 2400 BPS LONG INTERLEAVE",
       "STANAG 4529 4800 BPS LONG INTERLEAVE"}};
  const int c = code & 0xFF;
  if (c < 8) return kBase[c];
  // Codes 32..63 form four groups of eight, seven data rates and one reserved code each. Code 43
  // is group 1, rate 3: STANAG 4285, 600 BPS, long interleave. The test on the low three bits
  // keeps the eighth code out of the seven-column table.
  if (c >= 32 && c < 64 && (c & 7) < 7) return kStanag[(c - 32) / 8][c & 7];
  return "RESERVED";
}
