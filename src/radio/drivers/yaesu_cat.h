// The Yaesu 5-byte family: older transceivers and receivers that take four
// parameter bytes and one opcode (the VR-5000 puts its opcode first). Each
// model row points at a constant record of its packer, opcodes, mode tables,
// set-up and close-down frames and its own last-channel state; one library
// serves every model.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

struct ChannelRecord;

// The family table of the Yaesu 5-byte rows.
extern const FamilyOps kYaesuCatOps;

// The per-model records the rows point at (DriverParams::family). Models
// that share a record still keep their own last-channel state.
namespace yaesu_cat {
struct Model;
}
extern const yaesu_cat::Model kYaesuFt650, kYaesuFt757Gx, kYaesuFt767, kYaesuFt600, kYaesuFt817, kYaesuFt847,
    kYaesuFt890, kYaesuFt920, kYaesuFt980, kYaesuFt990, kYaesuFt1000Mp, kYaesuFt1000MpQss, kYaesuFrg100,
    kYaesuFrg8800, kYaesuVr5000, kYaesuNone, kYaesuVx1700, kYaesuVx1700J2B;

// How a model packs a frequency into P1..P4.
enum class YaesuPacker : uint8_t {
  None,
  A,  // BCD, most significant pair first, 10 Hz units: P1 = BCD(100 MHz, 10 MHz) ... P4 = BCD(100 Hz, 10 Hz)
  B,  // BCD, least significant pair first, P4 = f / 10 MHz as a binary number
  C,  // VR-5000: P1 = f / 10 MHz as a binary number, then BCD most significant first
};

// The four parameter bytes of hz; false (out untouched) when the frequency
// does not fit the packer's field.
bool YaesuCat_Pack(YaesuPacker packer, uint32_t hz, uint8_t out[4]);

// The radio panel's mode buttons tune the working channel through these on
// the FT-817DIG and the VX-1700J2B, so that the button's mode is sent rather
// than the digital mode: frequency, 200 ms, the record's receive mode, and a
// further 200 ms when a channel had been sent before. They act on the
// configured model when it is one of the copy (FT-817, FT-817DIG, FT-897, or
// VX-1700, VX-1700J2B), else on the FT-817 or VX-1700 itself.
void FT817_SetChannel(const ChannelRecord* record);
void VX1700_SetChannel(const ChannelRecord* record);

// The command library of a model: its fixed commands that no dispatcher
// reaches, one 5-byte frame each, in a fixed order per model (0 for a type
// outside the family).
int YaesuCat_LibrarySize(int radioType);
// Sends library command index (0 .. size-1) of the model; false when there
// is no such command.
bool YaesuCat_SendLibrary(int radioType, int index);
