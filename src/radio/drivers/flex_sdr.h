// The FLEX-5000, FLEX-3000 and SDR1000: the subset of the Kenwood two-letter
// commands these radios take and their own four-letter "ZZ" commands, ASCII
// closed by ";". Every command is built in a command slot and queued; every
// reply is acknowledged unread.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

// The family table of the FLEX5000, FLEX3000 and SDR1000 rows.
extern const FamilyOps kFlexSdrOps;

// What one model's copy of the library does differently.
struct FlexSdrModel {
  bool sdrModes;   // the SDR1000's "MD" table
  bool zzMode;     // SetMode sends "ZZMD" (SDR1000), else "MD"
  bool ag0Volume;  // SetVolume sends "AG0" (FLEX3000), else "ZZAG"
};
extern const FlexSdrModel kFlex5000Model, kFlex3000Model, kSdr1000Model;

// "MD" mode character and "ZZMD" mode digits of a mode code.
char FlexSdr_ModeChar(const FlexSdrModel& model, int mode);
const char* FlexSdr_ZzModeDigits(int mode);

// The rest of the command library, which no dispatcher calls. A fixed
// command by its whole text ("ZZNB1;"); a command with arguments by its
// name ("ZZCS", "ZZIT+", "ZZSF-", "RT", "ZZDM"). Each is queued from a slot
// of its own; false (nothing sent) when the library has no such command or
// an argument does not fit its field.
bool FlexSdr_SendFixed(const char* command);
bool FlexSdr_SendWithArguments(const char* name, int a, int b = 0);
int FlexSdr_FixedCount();
int FlexSdr_ArgumentCommandCount();
