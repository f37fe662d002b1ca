// The Kenwood dialect of the CAT emulation: frequency and mode relayed to
// the station's radio, most set commands echoed, most reads answered with
// fixed texts. Every matching entry acts, in table order.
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
  const char* tail = f.s + f.n - 14;
  if (Db_GetConfig()->rmsBlock == 1) {
    CatEmu_State().frequency = hz;
    Answer(tail, 14);
    return;
  }
  if (CatEmu_Gated()) return;
  CatEmu_State().frequency = hz;
  if (Radio_IsReceiverUnmuted() == 1) return;
  const int relay = ClampRelay(hz);
  Radio_SetLastRxFrequency(relay);
  Radio_SetFrequency(relay);
  Answer(tail, 14);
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
  char echo[5] = {'M', 'D', c, ';', 0};
  if (Db_GetConfig()->rmsBlock == 1) Answer(echo, 4);
  CatEmuState& st = CatEmu_State();
  st.kenwoodMode = (c >= '1' && c <= '7') ? c - '0' : (c == '9' ? 9 : 2);
  if (CatEmu_Gated() || Db_GetConfig()->rmsBlock == 1) return;
  Radio_SetMode(ModeCodeOf(c));
  Answer(echo, 4);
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

void AnswerIf() {
  int hz;
  char mode;
  ReportedFrequencyAndMode(&hz, &mode);
  char d[12];
  Digits11(d, hz);
  char out[40];
  snprintf(out, sizeof out, "IF%s     +0000000000%c000000 ;", d, mode);
  Answer(out, 38);
}

void AnswerAs() {
  char d[12];
  Digits11(d, Db_GetCurrentRxFrequency());
  char out[24];
  snprintf(out, sizeof out, "AS007%s%c;", d, ChannelModeChar());
  Answer(out, 18);
}

void Transmit(const char* answer, const char* rxAnswer) {
  if (CatEmu_Gated()) return;
  if (Radio_IsReceiverUnmuted() == 1) Radio_RestartTwaTimer();
  Radio_VoicePttOn();
  Answer(answer);
  snprintf(CatEmu_State().rxAnswer, sizeof CatEmu_State().rxAnswer, "%s", rxAnswer);
}

void Receive() {
  if (CatEmu_Gated()) return;
  Radio_VoicePttOff();
  Answer(CatEmu_State().rxAnswer);
}

// Echo and fixed-answer entries: the set form (frame beginning with the two
// letters, ";" at setPos; -1 none) is echoed, or answered setAnswer when
// given; the read form (readForm, default the letters and ";") gets
// readAnswer (null none, "" a computed answer).
struct Entry {
  const char* letters;
  int setPos;
  const char* setAnswer;
  const char* readForm;
  const char* readAnswer;
};
constexpr Entry kEntries[] = {
    {"AC", 5, nullptr, nullptr, "AC000;"},
    {"AG", 6, nullptr, "AG0;", "AG0100;"},
    {"GT", 5, nullptr, nullptr, "GT000;"},
    {"AI", 5, nullptr, nullptr, "AI0;"},
    {"AN", 3, nullptr, nullptr, "AN1;"},
    {"AS", 17, nullptr, "AS", ""},
    {"BC", 3, nullptr, nullptr, "BC0;"},
    {"BY", -1, nullptr, nullptr, "BY00;"},
    {"CA", 3, nullptr, nullptr, "CA0;"},
    {"CN", 4, nullptr, nullptr, "CN00;"},
    {"CT", 3, nullptr, nullptr, "CT0;"},
    {"DL", 5, nullptr, nullptr, "DL000;"},
    {"EX", 9, nullptr, nullptr, "EX00000000;"},
    {"FR", 3, nullptr, nullptr, nullptr},
    {"FS", 3, nullptr, nullptr, "FS0;"},
    {"FT", 3, nullptr, nullptr, "FT0;"},
    {"FW", 6, nullptr, nullptr, "FW0000;"},
    {"ID", -1, nullptr, nullptr, KENWOOD_EMULATED_ID},
    {"IF", -1, nullptr, nullptr, ""},
    {"IS", 6, nullptr, nullptr, "IS 0000;"},
    {"KS", 5, nullptr, nullptr, "KS060;"},
    {"KY", 27, "KY1;", nullptr, "KY1;"},
    {"LK", 4, nullptr, nullptr, "LK00;"},
    {"MC", 5, nullptr, nullptr, "MC001;"},
    {"MF", 4, nullptr, nullptr, "MF0;"},
    {"MG", 5, nullptr, nullptr, "MG075;"},
    {"ML", 5, nullptr, nullptr, "ML000;"},
    {"MR", -1, nullptr, nullptr, "MR000100010000000200000000000000000000010AAAAAAAA;"},
    {"NB", 3, nullptr, nullptr, "NB0;"},
    {"NL", 5, nullptr, nullptr, "NL000;"},
    {"NR", 3, nullptr, nullptr, "NR0;"},
    {"OP", -1, nullptr, nullptr, "OP100;"},
    {"PA", 3, nullptr, nullptr, "PA00;"},
    {"PB", 3, nullptr, nullptr, "PB000;"},
    {"PC", 5, nullptr, nullptr, "PC200;"},
    {"PL", 8, nullptr, nullptr, "PL050050;"},
    {"PR", 3, nullptr, nullptr, "PR0;"},
    {"PS", 3, nullptr, nullptr, "PS1;"},
    {"QR", 4, nullptr, nullptr, "QR00;"},
    {"RA", 4, nullptr, nullptr, "RA0000;"},
    {"RD", 7, nullptr, nullptr, "RD1;"},
    {"RG", 5, nullptr, nullptr, "RG100;"},
    {"RL", 4, nullptr, nullptr, "RL00;"},
    {"RM", 3, nullptr, nullptr, "RM10000;"},
    {"RS", -1, nullptr, nullptr, "RS0;"},
    {"RT", 3, nullptr, nullptr, "RT0;"},
    {"RC", -1, nullptr, nullptr, "RC;"},
    {"SH", -1, nullptr, nullptr, "SH0801;"},
    {"SD", -1, nullptr, nullptr, "SD1000;"},
    {"SL", -1, nullptr, nullptr, "SL06;"},
    {"SM", -1, nullptr, "SM0;", "SM0011;"},
    {"SQ", 6, nullptr, nullptr, "SQ0000;"},
    {"TN", -1, nullptr, nullptr, "TN00;"},
    {"TO", -1, nullptr, nullptr, "TO0;"},
    {"TS", -1, nullptr, nullptr, "TS0;"},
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
    if (e.setPos >= 0 && f.Is(0, e.letters[0]) && f.Is(1, e.letters[1]) && f.n == e.setPos + 1 &&
        f.Is(e.setPos, ';')) {
      if (e.setAnswer)
        Answer(e.setAnswer);
      else
        Answer(f.s, f.n);
    }
    if (ReadFormMatches(e, f) && e.readAnswer) {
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
  if (EndsWithSet(f, 'B')) Answer(f.s + f.n - 14, 14);
  if (f.Equals("FB;")) AnswerFrequency('B', Db_GetCurrentTxFrequency());
  if (f.n == 4 && f.Is(0, 'M') && f.Is(1, 'D') && f.Is(3, ';')) SetMode(f);
  if (f.Equals("MD;")) ReadMode();
  FixedEntries(f);
  if (f.Equals("TX;")) Transmit("TX;", "RX;");
  if (f.Equals("RX;")) Receive();
  if (f.Equals("RX0;")) Receive();
  if (f.Equals("TX0;")) Transmit("TX0;", "RX0;");
  if (f.Equals("TX1;")) Transmit("TX0;", "RX0;");
  if (f.Equals("VD;")) Answer("VD1500;");
  if (f.Equals("VG;")) Answer("VG000;");
  if (f.Equals("VX;")) Answer("VX0;");
}
