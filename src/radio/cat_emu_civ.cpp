// The CI-V dialect of the CAT emulation. Every entry whose pattern matches
// acts, in table order; a byte position past the frame's end never matches.
#include <cstring>

#include "core/db/db.h"
#include "radio/cat_emu.h"
#include "radio/drivers/civ.h"
#include "radio/radio.h"
#include "radio/radio_calls.h"

namespace {

struct Frame {
  const uint8_t* b;
  int n;
  bool Is(int pos, uint8_t v) const { return pos < n && b[pos] == v; }
};

// FE FE E0 66, the data, FD.
void Answer(const uint8_t* data, int len) {
  uint8_t out[32];
  out[0] = 0xFE;
  out[1] = 0xFE;
  out[2] = CIV_CONTROLLER_ADDRESS;
  out[3] = CIV_EMULATED_ADDRESS;
  memcpy(out + 4, data, len);
  out[4 + len] = 0xFD;
  CatEmu_Answer(out, len + 5);
}

// CI-V radios acknowledge a set command they took (FB); clients wait for it.
void Acknowledge() { Civ_EmulationAckOk(); }

// ... and refuse one they cannot take (FA), so the client need not wait
// for an answer that never comes.
void Refuse() { Civ_EmulationAckNg(); }

int ModeCodeOf(uint8_t civ) {
  switch (civ) {
    case 0x00: return 0;
    case 0x01: return 1;
    case 0x02: return 5;
    case 0x03: return 2;
    case 0x04: return 7;
    case 0x05: return 3;
    case 0x06: return 4;
    case 0x07: return 8;
    case 0x08: return 10;
    case 0x12: return 23;
    case 0x13: return 24;
    default: return 1;
  }
}

bool Remembers() {
  const ConfigRecord* c = Db_GetConfig();
  return c->rmsBlock == 1 || c->radioServerMode == 1;
}

// The radio follows a data mode switched on by the program: how, is the
// type's (its row's emulation script).
void DataModeOn(uint8_t sub, bool withFilter) {
  if (sub != 0x06 && sub != 0x04) return;
  Radio_EmulationDataModeOn(sub, withFilter);
}

// The decimal number of the BCD digits of bytes 8, 7, 6, 5, up to the
// first digit that is not decimal.
int ReadFrequency(const Frame& f) {
  int v = 0;
  for (int i = 8; i >= 5; --i) {
    for (int shift : {4, 0}) {
      int d = (f.b[i] >> shift) & 0x0F;
      if (d > 9) return v;
      v = v * 10 + d;
    }
  }
  return v;
}

// The set commands answer FB when taken and FA when the scanning gate
// stops them, as a CI-V radio answers every command addressed to it.
void SetFrequency(const Frame& f) {
  if (CatEmu_Gated()) return Refuse();
  int hz = ReadFrequency(f);
  if (hz < 10000) hz = 10000;
  if (hz > 88000000) hz = 88000000;
  CatEmu_State().frequency = hz;
  if (Db_GetConfig()->rmsBlock != 1 && Radio_IsReceiverUnmuted() != 1) {
    // The radio is now on this frequency: a mode change that follows sends it
    // again to radios that only take whole records (as the Kenwood side does).
    Radio_SetLastRxFrequency(hz);
    Radio_SetFrequency(hz);
  }
  Acknowledge();
}

void SetMode(const Frame& f) {
  if (Remembers()) CatEmu_State().civMode = f.b[5];
  if (CatEmu_Gated()) return Refuse();
  if (Db_GetConfig()->rmsBlock != 1) Radio_SetMode(ModeCodeOf(f.b[5]));
  Acknowledge();
}

void DataMode(const Frame& f, bool on, bool withFilter) {
  if (CatEmu_Gated()) return Refuse();
  if (Db_GetConfig()->rmsBlock != 1) {
    if (on)
      DataModeOn(f.b[5], withFilter);
    else if (f.b[5] == 0x04 || f.b[5] == 0x06)
      DRV(Civ_DataModeOff);
  }
  Acknowledge();
}

void Transmit(bool on) {
  if (CatEmu_Gated()) return Refuse();
  if (on) {
    if (Radio_IsReceiverUnmuted() == 1) Radio_RestartTwaTimer();
    Radio_VoicePttOn();
  } else {
    Radio_VoicePttOff();
  }
  Acknowledge();
}

void AnswerFrequency() {
  int hz = Remembers() ? CatEmu_State().frequency : Db_GetCurrentRxFrequency();
  if (hz < 0) hz = 0;
  auto bcd = [](int two) { return static_cast<uint8_t>(((two / 10) << 4) | (two % 10)); };
  uint8_t d[6] = {0x03,
                  bcd(hz % 100),
                  bcd(hz / 100 % 100),
                  bcd(hz / 10000 % 100),
                  bcd(hz / 1000000 % 100),
                  static_cast<uint8_t>(hz / 100000000)};
  Answer(d, 6);
}

void AnswerMode() {
  uint8_t m;
  if (Remembers()) {
    m = CatEmu_State().civMode;
  } else {
    int mode = Db_GetCurrentRxMode();
    m = (mode == 0 || mode == 21) ? 0x00 : 0x01;
  }
  uint8_t d[2] = {0x04, m};
  Answer(d, 2);
}

// Fixed answers to reads, in table order: command, sub-command (-1 none),
// answer data.
struct FixedRead {
  int cmd;
  int sub;
  uint8_t data[4];
  int len;
};
constexpr FixedRead kFixedReads[] = {
    {0x1A, 0x03, {0x1A, 0x03, 0x1F}, 3}, {0x1A, 0x08, {0x1A, 0x08, 0x01}, 3},
    {0x1A, 0x07, {0x1A, 0x07, 0x00}, 3}, {0x14, 0x01, {0x14, 0x01, 0x80}, 3},
    {0x14, 0x02, {0x14, 0x02, 0xFF}, 3}, {0x14, 0x03, {0x14, 0x03, 0x00}, 3},
    {0x14, 0x06, {0x14, 0x06, 0x00}, 3}, {0x14, 0x07, {0x14, 0x07, 0x80}, 3},
    {0x14, 0x08, {0x14, 0x08, 0x80}, 3}, {0x14, 0x0C, {0x14, 0x0C, 0x80}, 3},
    {0x14, 0x0D, {0x14, 0x0D, 0x80}, 3}, {0x15, 0x01, {0x15, 0x01, 0x01}, 3},
    {0x15, 0x02, {0x15, 0x02, 0x01, 0x20}, 4}, {0x15, 0x11, {0x15, 0x11, 0x02, 0x13}, 4},
    {0x15, 0x12, {0x15, 0x12, 0x00, 0x48}, 4}, {0x15, 0x13, {0x15, 0x13, 0x00, 0x60}, 4},
    {0x16, 0x02, {0x16, 0x02, 0x00}, 3}, {0x16, 0x12, {0x16, 0x12, 0x00}, 3},
    {0x16, 0x22, {0x16, 0x22, 0x00}, 3}, {0x16, 0x40, {0x16, 0x40, 0x00}, 3},
    {0x16, 0x41, {0x16, 0x41, 0x00}, 3}, {0x16, 0x42, {0x16, 0x42, 0x00}, 3},
    {0x16, 0x43, {0x16, 0x43, 0x00}, 3}, {0x16, 0x44, {0x16, 0x44, 0x00}, 3},
    {0x16, 0x45, {0x16, 0x45, 0x00}, 3}, {0x16, 0x46, {0x16, 0x46, 0x00}, 3},
    {0x16, 0x47, {0x16, 0x47, 0x00}, 3}, {0x16, 0x48, {0x16, 0x48, 0x00}, 3},
    {0x16, 0x49, {0x16, 0x49, 0x00}, 3}, {0x16, 0x4B, {0x16, 0x4B, 0x00}, 3},
    {0x16, 0x4C, {0x16, 0x4C, 0x00}, 3}, {0x1C, 0x00, {0x1C, 0x00, 0x00}, 3},
    {0x1A, 0x06, {0x1A, 0x06, 0x00}, 3}, {0x1C, 0x01, {0x1C, 0x01, 0x00}, 3},
};

}  // namespace

void CatEmu_OnCivCommand(const uint8_t* bytes, int length) {
  const Frame f{bytes, length};
  if (length < 6) return;  // FE FE to from cmd FD at the least
  const int n = length;
  if (f.Is(4, 0x19) && f.Is(5, 0x00)) {
    static const uint8_t kId[] = {0x19, CIV_EMULATED_ADDRESS};
    Answer(kId, 2);
    return;
  }
  // A set command gets its one acknowledgement and no read answer besides:
  // the PTT and data-mode sets share their first bytes with reads.
  bool set = true;
  if (f.Is(4, 0x05) && n == 11)
    SetFrequency(f);
  else if (f.Is(4, 0x06) && (n == 8 || n == 7))  // clients leave the filter byte out
    SetMode(f);
  else if (f.Is(4, 0x1A) && f.Is(6, 0x01) && n == 8)
    DataMode(f, true, false);
  else if (f.Is(4, 0x1A) && f.Is(6, 0x01) && f.Is(7, 0x01) && n == 9)
    DataMode(f, true, true);
  else if (f.Is(4, 0x1A) && f.Is(6, 0x00) && n == 8)
    DataMode(f, false, false);
  else if (f.Is(4, 0x1A) && f.Is(6, 0x00) && f.Is(7, 0x00) && n == 9)
    DataMode(f, false, true);
  else if (f.Is(4, 0x1C) && f.Is(5, 0x00) && f.Is(6, 0x01) && n == 8)
    Transmit(true);
  else if (f.Is(4, 0x1C) && f.Is(5, 0x00) && f.Is(6, 0x00) && n == 8)
    Transmit(false);
  else
    set = false;
  if (set) return;
  // Reads: any length, last byte FD (checked by the sorting).
  bool read = true;
  if (f.Is(4, 0x03)) {
    AnswerFrequency();
  } else if (f.Is(4, 0x04)) {
    AnswerMode();
  } else if (f.Is(4, 0x11) || f.Is(4, 0x12)) {
    const uint8_t k[] = {f.b[4], 0x00};
    Answer(k, 2);
  } else {
    read = false;
    for (const FixedRead& r : kFixedReads) {
      if (f.Is(4, static_cast<uint8_t>(r.cmd)) && f.Is(5, static_cast<uint8_t>(r.sub))) {
        Answer(r.data, r.len);
        read = true;
        break;
      }
    }
  }
  // A command this radio does not have is refused, as a CI-V radio does.
  if (!read) Refuse();
}
