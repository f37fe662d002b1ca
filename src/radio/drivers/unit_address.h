// The unit-address family: short ASCII commands behind STX and a unit
// address, closed by CR. The LCR2000 receiver, the R3030 in its three
// addressing variants, the R-2411/U, and the T4150/T4180 systems whose
// receiver ("001"), transmitter ("100") and amplifier ("123") units share
// one line. No model keeps driver state.
#pragma once

#include "radio/radio_ops.h"

// The family table of the unit-address rows.
extern const FamilyOps kUnitAddressOps;

// The library copies the rows point at (DriverParams::family); the T4150
// and T4180 share one.
namespace unit_address {
struct Copy;
}
extern const unit_address::Copy kUnitLcr2000, kUnitR3030Stx1, kUnitR3030Stx2, kUnitR3030Stx3, kUnitR2411U,
    kUnitT4150;

// The library commands that no dispatcher sends, by name, for the radio
// type's copy: "W" (bandwidth in Hz; the R-2411/U follows it with "AS"),
// "G040", "G000", "A1 Y" (selector), "GA" (receiver gain level), "A1",
// "A" (R-2411/U audio selector), and for the T4150 system "100W"
// (bandwidth in Hz), "100TXTO0", "100IS0", "100IS1", "100VOX0", "123PAP",
// "123PWR" (value), "123ATNP" (attenuation) and "remote off". False, and
// nothing sent, when the copy does not hold the command.
bool UnitAddress_Send(int radioType, const char* name, double value = 0);
