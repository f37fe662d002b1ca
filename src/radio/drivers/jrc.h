// The JRC family: short ASCII commands closed by CR, without an address.
// The NRD-545, NRD-535D, NRD-535, NRD-525 and NRD-345 receivers, the
// JST-245 transceiver and the JSB-176 (separate transmit frequency, volume
// and memory channels). The NRD-545 and JST-245 copies remember whether the
// radio is under remote control and the last volume they scaled.
#pragma once

#include "radio/radio_ops.h"

// The family table of the JRC rows.
extern const FamilyOps kJrcOps;

// The library copies the rows point at (DriverParams::family); the four
// NRD-535 library radios share one, each NRD-545/JST-245 copy keeps its own
// state.
namespace jrc {
struct Copy;
}
extern const jrc::Copy kJrcNrd535, kJrcNrd545, kJrcJst245, kJrcJsb176;

// The library commands that no dispatcher sends, by name, for the radio
// type's copy. NRD-545 and JST-245: "channel" (tunes the table's channel
// value, the mode only when it differs from the one this builder sent
// last), "memory" (writes channel value to the radio's memory), "MM21",
// "volume" (the level scaled), "volume 0", "volume stored", "init"; JST-245:
// "F00B" (frequency), "G0" ... "B2" (each with its 1 ms pause), "H"; JSB-176:
// "A1", "A0", "T0", "T1", "N0", "N1", "N2", "Q", "R" (value), "init".
// False, and nothing sent, when the copy does not hold the command or its
// argument does not fit.
bool Jrc_Send(int radioType, const char* name, int value = 0);
