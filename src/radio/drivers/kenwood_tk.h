// The Kenwood TK-80 and TK-90: two-letter ASCII commands with decimal
// parameters, closed by ";" on the TK-80 and by a carriage return on the
// TK-90; tuned by frequency or, with radio memory channels, by the radio's
// memory number. Every command is built in a command slot and queued; every
// reply is acknowledged unread.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

// The family table of the TK80, TK90 and TK90_HS rows.
extern const FamilyOps kKenwoodTkOps;

// What one model's copy of the library does differently.
struct KenwoodTkModel {
  char terminator;       // ';' or CR
  char modeFallback;     // "MD" character of a mode code the table does not list
  bool hasVfoSelect;     // the "FR" command
  bool hasTx01;          // keys with "TX0"/"TX1" (else "TX")
  bool mw19OneIsZero;    // "MW" 19th character: '0' for an argument 1 (TK-80), else '1' for any non-zero
};
extern const KenwoodTkModel kTk80Model, kTk90Model;

char KenwoodTk_ModeChar(const KenwoodTkModel& model, int mode);

// ---- The rest of the command library, which no dispatcher calls ----
// Each is queued from a slot of its own; false (nothing sent) for a command
// the library does not have or an argument its field cannot carry.

// A fixed command by its name ("AC110", "SC0"); the terminator is added.
bool KenwoodTk_SendFixed(const KenwoodTkModel& model, const char* name);
int KenwoodTk_FixedCount();
// "AV" and "PC" (3 digits), "PT" (2 digits), "SC" ("1" for 0, else "0").
bool KenwoodTk_SendWithArgument(const KenwoodTkModel& model, const char* name, int value);
// "MR", flag, a blank, the channel as 2 digits.
bool KenwoodTk_MemoryRead(const KenwoodTkModel& model, int flag, int channel);

struct KenwoodTkMemory {
  int flag = 0;
  int channel = 0;  // 2 digits
  int hz = 0;
  int mode = 0;
  int option19 = 0;  // gives the 19th character by the model's rule
  int option20 = 0;  // 1 gives "0", anything else "1"
  int code = 0;      // 2 digits
};
// "MW": the 24-byte memory write.
bool KenwoodTk_MemoryWrite(const KenwoodTkModel& model, const KenwoodTkMemory& memory);
// "PS1": a lone terminator first, then "PS1".
void KenwoodTk_PowerOn(const KenwoodTkModel& model);
