// Small text drivers: receivers and transceivers with plain ASCII command
// sets, each with its own framing. The WJ8711 and HF1000 ("FRQ", "DET",
// LF), the Drake R8 receivers (CR, mode only when it changed), the DX-77T
// ("AL" commands), the EK2000 ("A00" commands, LF), the EK890 and EK896
// (one LF...CR command for frequency and mode), the HF2050, the ADAT ("$")
// and the XK2100 (LF...CR).
#pragma once

#include "radio/radio_ops.h"

extern const FamilyOps kWj8711Ops, kDrakeR8Ops, kDx77Ops, kEk2000Ops, kEk890Ops, kHf2050Ops, kAdatOps, kXk2100Ops;

// The library commands that no dispatcher sends, by name, for the radio
// type: DX-77T "AL2I01" ... "AL2WC01" (the plain texts), "AL1A2"
// (frequency in Hz) and "memory" (writes the channel numbered value to the
// radio's memory); EK2000 "A00W" (bandwidth), "A00PA0", "A00PA1",
// "A00NB0", "A00NB1", "A00NF0", "A00NF1", "A00AGC" (selector 0..3);
// HF2050 "BW" (Hz), "SQ" (level 0..255), "RF 40", "RF 0", "AG" (selector
// 0..3). False, and nothing sent, for a name the type does not hold.
bool SmallText_Send(int radioType, const char* name, int value = 0);

// The DX-77T channel builder of the library: the frequency commands, then
// the mode only when it differs from the one this builder sent last.
bool SmallText_SendDx77Channel(const ChannelRecord& record);

// The XK2100 channel builder of the library: the mode command, then the
// receive and transmit frequencies.
bool SmallText_SendXk2100Channel(const ChannelRecord& record);
