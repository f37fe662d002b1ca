// The Kenwood dialect of the CAT emulation: frequency and mode relayed to
// the station's radio, reads answered from the channel, the remembered values
// or fixed texts. Every matching entry acts, in table order. Set commands get
// no answer, as from a Kenwood radio with auto-information off: clients check
// a set by the answer to the command they send after it (Hamlib sends "ID;"),
// so an echo would be taken for that answer.
#include <cstdio>
#include <cstring>

#include "core/db/db.h"
#include "radio/cat_emu.h"
#include "radio/radio.h"

namespace {

struct Frame {
  const char* s;
  int n;
  bool Is(int pos, char c) const { return pos >= 0 && pos < n && s[pos] == c; }
  bool Equals(const char* t) const {
    return static_cast<int>(strlen(t)) == n && memcmp(s, t, n) == 0;
  }
};

void Answer(const char* text, int len) {
  if (len > 0) CatEmu_Answer(reinterpret_cast<const uint8_t*>(text), len);
}
void Answer(const char* text) { Answer(text, static_cast<int>(strlen(text))); }

bool Remembers() {
  const ConfigRecord* c = Db_GetConfig();
  return c->rmsBlock == 1 || c->radioServerMode == 1;
}

// Eleven digits with leading zeros; negative values read as 0.
void Digits11(char* out, int hz) {
  snprintf(out, 12, "%011d", hz < 0 ? 0 : hz);
}

char ChannelModeChar() {
  int m = Db_GetCurrentRxMode();
  return (m == 0 || m == 21) ? '1' : '2';
}

int ClampRelay(int hz) {
  if (hz < 10000) return 10000;
  if (hz > 88000000) return 88000000;
  return hz;
}

// "FA" + eleven characters + ";" at the end of the frame, the last digit 0.
bool EndsWithSet(const Frame& f, char second) {
  if (f.n < 14) return false;
  const char* t = f.s + f.n - 14;
  return t[0] == 'F' && t[1] == second && t[12] == '0' && t[13] == ';';
}

int LastEightDigits(const Frame& f) {
  const char* t = f.s + f.n - 14 + 2 + 3;
  int v = 0;
  for (int i = 0; i < 8; ++i) {
    if (t[i] < '0' || t[i] > '9') break;
    v = v * 10 + (t[i] - '0');
  }
  return v;
}

void SetFrequencyA(const Frame& f) {
  const int hz = LastEightDigits(f);
  if (Db_GetConfig()->rmsBlock == 1) {
    CatEmu_State().frequency = hz;
    return;
  }
  if (CatEmu_Gated()) return;
  CatEmu_State().frequency = hz;
  if (Radio_IsReceiverUnmuted() == 1) return;
  const int relay = ClampRelay(hz);
  Radio_SetLastRxFrequency(relay);
  Radio_SetFrequency(relay);
}

void AnswerFrequency(char which, int hz) {
  char out[16];
  out[0] = 'F';
  out[1] = which;
  Digits11(out + 2, hz);
  out[13] = ';';
  Answer(out, 14);
}

int ModeCodeOf(char c) {
  switch (c) {
    case '1': return 0;
    case '2': return 1;
    case '3': return 2;
    case '4': return 3;
    case '5': return 5;
    case '6': return 6;
    case '7': return 8;
    case '9': return 10;
    default: return 1;
  }
}

void SetMode(const Frame& f) {
  const char c = f.s[2];
  CatEmuState& st = CatEmu_State();
  st.kenwoodMode = (c >= '1' && c <= '7') ? c - '0' : (c == '9' ? 9 : 2);
  if (CatEmu_Gated() || Db_GetConfig()->rmsBlock == 1) return;
  Radio_SetMode(ModeCodeOf(c));
}

void ReadMode() {
  char out[5] = {'M', 'D', 0, ';', 0};
  out[2] = Remembers() ? static_cast<char>('0' + CatEmu_State().kenwoodMode % 10) : ChannelModeChar();
  Answer(out, 4);
}

// Frequency and mode character of the reads that report the receiver.
void ReportedFrequencyAndMode(int* hz, char* mode) {
  if (Remembers()) {
    *hz = CatEmu_State().frequency;
    *mode = static_cast<char>('0' + CatEmu_State().kenwoodMode % 10);
  } else {
    *hz = Db_GetCurrentRxFrequency();
    *mode = ChannelModeChar();
  }
}

// The transmit flag (byte 28) tells the client whether the station keyed the
// radio, so a PTT read after a PTT set gives what was set.
void AnswerIf() {
  int hz;
  char mode;
  ReportedFrequencyAndMode(&hz, &mode);
  char d[12];
  Digits11(d, hz);
  char out[40];
  snprintf(out, sizeof out, "IF%s     +000000000%c%c000000 ;", d, Radio_IsPttOn() == 1 ? '1' : '0', mode);
  Answer(out, 38);
}

void AnswerAs() {
  char d[12];
  Digits11(d, Db_GetCurrentRxFrequency());
  char out[24];
  snprintf(out, sizeof out, "AS007%s%c;", d, ChannelModeChar());
  Answer(out, 18);
}

void Transmit() {
  if (CatEmu_Gated()) return;
  if (Radio_IsReceiverUnmuted() == 1) Radio_RestartTwaTimer();
  Radio_VoicePttOn();
}

void Receive() {
  if (CatEmu_Gated()) return;
  Radio_VoicePttOff();
}

// Fixed-answer entries: the read form (readForm, default the letters and
// ";") gets readAnswer ("" a computed answer).
struct Entry {
  const char* letters;
  const char* readForm;
  const char* readAnswer;
};
constexpr Entry kEntries[] = {
    {"AC", nullptr, "AC000;"},
    {"AG", "AG0;", "AG0100;"},
    {"GT", nullptr, "GT000;"},
    {"AI", nullptr, "AI0;"},
    {"AN", nullptr, "AN1;"},
    {"AS", "AS", ""},
    {"BC", nullptr, "BC0;"},
    {"BY", nullptr, "BY00;"},
    {"CA", nullptr, "CA0;"},
    {"CN", nullptr, "CN00;"},
    {"CT", nullptr, "CT0;"},
    {"DL", nullptr, "DL000;"},
    {"EX", nullptr, "EX00000000;"},
    {"FS", nullptr, "FS0;"},
    {"FT", nullptr, "FT0;"},
    {"FW", nullptr, "FW0000;"},
    {"ID", nullptr, KENWOOD_EMULATED_ID},
    {"IF", nullptr, ""},
    {"IS", nullptr, "IS 0000;"},
    {"KS", nullptr, "KS060;"},
    {"KY", nullptr, "KY1;"},
    {"LK", nullptr, "LK00;"},
    {"MC", nullptr, "MC001;"},
    {"MF", nullptr, "MF0;"},
    {"MG", nullptr, "MG075;"},
    {"ML", nullptr, "ML000;"},
    {"MR", nullptr, "MR000100010000000200000000000000000000010AAAAAAAA;"},
    {"NB", nullptr, "NB0;"},
    {"NL", nullptr, "NL000;"},
    {"NR", nullptr, "NR0;"},
    {"OP", nullptr, "OP100;"},
    {"PA", nullptr, "PA00;"},
    {"PB", nullptr, "PB000;"},
    {"PC", nullptr, "PC200;"},
    {"PL", nullptr, "PL050050;"},
    {"PR", nullptr, "PR0;"},
    {"PS", nullptr, "PS1;"},
    {"QR", nullptr, "QR00;"},
    {"RA", nullptr, "RA0000;"},
    {"RD", nullptr, "RD1;"},
    {"RG", nullptr, "RG100;"},
    {"RL", nullptr, "RL00;"},
    {"RM", nullptr, "RM10000;"},
    {"RS", nullptr, "RS0;"},
    {"RT", nullptr, "RT0;"},
    {"RC", nullptr, "RC;"},
    {"SH", nullptr, "SH0801;"},
    {"SD", nullptr, "SD1000;"},
    {"SL", nullptr, "SL06;"},
    {"SM", "SM0;", "SM0011;"},
    {"SQ", nullptr, "SQ0000;"},
    {"TN", nullptr, "TN00;"},
    {"TO", nullptr, "TO0;"},
    {"TS", nullptr, "TS0;"},
};

bool ReadFormMatches(const Entry& e, const Frame& f) {
  if (!e.readForm) {
    char form[4] = {e.letters[0], e.letters[1], ';', 0};
    return f.Equals(form);
  }
  if (strcmp(e.letters, "AS") == 0)  // "AS", three characters, ";"
    return f.n == 6 && f.Is(0, 'A') && f.Is(1, 'S') && f.Is(5, ';');
  return f.Equals(e.readForm);
}

void FixedEntries(const Frame& f) {
  for (const Entry& e : kEntries) {
    if (ReadFormMatches(e, f)) {
      if (e.readAnswer[0] != '\0')
        Answer(e.readAnswer);
      else if (e.letters[0] == 'I')
        AnswerIf();
      else
        AnswerAs();
    }
    if (strcmp(e.letters, "SQ") == 0 && f.Equals("SQ0;")) Answer(e.readAnswer);
  }
}

}  // namespace

void CatEmu_OnKenwoodCommand(const uint8_t* bytes, int length) {
  const Frame f{reinterpret_cast<const char*>(bytes), length};
  if (EndsWithSet(f, 'A')) SetFrequencyA(f);
  if (f.Equals("FA;")) {
    AnswerFrequency('A', Remembers() ? CatEmu_State().frequency : Db_GetCurrentRxFrequency());
  }
  if (f.Equals("FB;")) AnswerFrequency('B', Db_GetCurrentTxFrequency());
  if (f.n == 4 && f.Is(0, 'M') && f.Is(1, 'D') && f.Is(3, ';')) SetMode(f);
  if (f.Equals("MD;")) ReadMode();
  FixedEntries(f);
  if (f.Equals("TX;") || f.Equals("TX0;") || f.Equals("TX1;")) Transmit();
  if (f.Equals("RX;") || f.Equals("RX0;")) Receive();
  if (f.Equals("VD;")) Answer("VD1500;");
  if (f.Equals("VG;")) Answer("VG000;");
  if (f.Equals("VX;")) Answer("VX0;");
}
