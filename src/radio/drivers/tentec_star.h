// The Ten-Tec radios that take short binary commands beginning with "*"
// (queries "?", TT-516 "#") and ending with CR: RX-350, TT-565, TT-538, the
// TT-588 in radio and remote mode, and the TT-516 (Argonaut V), whose
// channels are written into the radio's memories and recalled by number.
// Every command is queued; every reply is acknowledged unread.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

struct ChannelRecord;

// The family tables: the TT-516's gives its own serial settings and reply
// terminator at set-up.
extern const FamilyOps kTenTecStarOps;
extern const FamilyOps kTenTecTt516Ops;

// The copies of the command library.
enum TenTecStarCopy : uint8_t {
  TENTEC_TT516 = 1,
  TENTEC_TT538 = 2,
  TENTEC_TT565 = 4,
  TENTEC_RX350 = 8,
  TENTEC_TT588RAD = 16,
  TENTEC_TT588REM = 32,
};

enum class TenTecChannelForm : uint8_t {
  Recall,       // "*R" memory number (TT-516)
  FreqsModes,   // "*A" receive, "*B" transmit, "*M" both modes (TT-538, TT-588RAD)
  FreqMainMode, // "*A" receive, "*RMM" receive mode (TT-565)
  FreqMode,     // "*A" receive, "*M" the receive mode twice (RX-350)
};

struct TenTecStarModel {
  TenTecStarCopy copy;
  const char* name;            // in trace lines
  TenTecChannelForm channel;
  const char* volume;          // "*U", "*UM"; null: none
  const char* keyOn;           // keying commands of the library; null: none
  const char* keyOff;
};
extern const TenTecStarModel kTt516Model, kTt538Model, kTt565Model, kRx350Model, kTt588RadModel,
    kTt588RemModel;

// The mode character of a mode code in the copy's table.
char TenTecStar_ModeChar(const TenTecStarModel& model, int mode);

// The 23-byte memory record of a channel ("*@" ... CR); false for a channel
// the radio has no memory for or a frequency that is negative.
bool TenTecStar_MemoryRecord(const ChannelRecord& channel, uint8_t out[23]);

// Any command of the copy's library by its name ("*W", "?A", "#7", "XX",
// "*C1V2", "*O1", "*K"), with up to three arguments (a byte, a 16-bit value,
// three bytes, a frequency in Hz, a mode code, two mode codes, or the "*G"
// number, as the command takes); queued with CR. False (nothing sent) when
// the copy has no such command or an argument does not fit.
bool TenTecStar_Send(const TenTecStarModel& model, const char* name, int a = 0, int b = 0, int c = 0);
