// The dollar-address family: ASCII commands behind "$", a decimal unit
// address and (some models) a comma, closed by CR. The RX-340, RX-331 and
// RX-330, the RA6790GM and RA6830JD, the RF350KWT and the RF-590A. No model
// keeps driver state and no reply is read.
#pragma once

#include "radio/radio_ops.h"

// The family table of the dollar-address rows.
extern const FamilyOps kDollarAddressOps;

// The library copies the rows point at (DriverParams::family); the three
// RX-3xx receivers share one.
namespace dollar_address {
struct Copy;
}
extern const dollar_address::Copy kDollarRx3xx, kDollarRa6790, kDollarRa6830, kDollarRf350Kwt, kDollarRf590A;

// The library commands that no dispatcher sends, by name, for the radio
// type's copy: "I" (bandwidth in Hz), "M" (selector), "N" and "Q" (RX-3xx
// values), "P" (RX-3xx and RA offset), "K1" (RX-3xx), "A0" (RA), "Q0"
// (RF350KWT remote on), and for the RF-590A "A" (value), "A20", "N1", "N0"
// and "B" (offset). False, and nothing sent, when the copy does not hold the
// command or an offset lies beyond what its field carries.
bool DollarAddress_Send(int radioType, const char* name, double value = 0);
