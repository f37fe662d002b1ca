// The RF family: three unrelated protocols of one maker's HF equipment.
// The RF-590 receiver and the RF-1310/RF-590 system take binary unit
// frames with a CRC, the RF5022 CR-ended text, the RF350ALK (and its TNC
// audio variant) LF-ended short commands with a keep-alive byte every 3 s.
// The RF350 is driven by no command at all.
#pragma once

#include "radio/radio_ops.h"

// The family tables, one per protocol.
extern const FamilyOps kRfUnitOps;    // RF-590, RF-1310
extern const FamilyOps kRf5022Ops;    // RF5022
extern const FamilyOps kRf350AlkOps;  // RF350ALK, RF350ALK_TNC
extern const FamilyOps kRf350Ops;     // RF350: every operation does nothing

// The library commands that no dispatcher sends, by name, for the radio
// type: RF5022 "FR" (frequency in Hz), "AG" (AGC selector 0..4), "ANTENNA"
// (1..3), "SQ On", "SQ Off", "MUTE=VOICE", "MUTE=OFF", "SQ" (level 0..99);
// RF-1310 "CB02", "CB04"; RF350ALK "A" (0..3), "D" (0..6), "H" (0..4), "R1",
// "R0", "O0", "O1", "O4", "O3", "?". False, and nothing sent, for a name the
// type does not hold or a value its field cannot carry.
bool Rf_Send(int radioType, const char* name, int value = 0);
