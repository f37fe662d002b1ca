// The TCI 8174: text commands in braces, "{A", the command letters, a value,
// two blanks and "}". Frequency, mode, bandwidth and audio level; four
// configuration commands at set-up; every reply acknowledged unread.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

// The family table of the TCI8174 row.
extern const FamilyOps kTci8174Ops;

// The mode digit of a mode code ("4" for any code the table does not list).
char Tci8174_ModeDigit(int mode);
// The bandwidth code character for a bandwidth in Hz, limited to 300..6000
// first; 0 for 3201..3300 Hz, which has no code.
char Tci8174_BandwidthCode(int hz);

// Builders no dispatcher calls: "{Ai+" / "{Ai-" with 4 digits (0..9999) and
// "{AbA0  }". False (nothing sent) for a value the field cannot carry.
bool Tci8174_SendAiPlus(int value);
bool Tci8174_SendAiMinus(int value);
void Tci8174_SendAbA0();
