// The AR receivers: AR8600 and AR ONE (text commands ended by CR LF), AR5000
// (ended by CR) and AR7030 (a binary frame of command nibbles). Each model
// has its own table over the one small library.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

struct ChannelRecord;

extern const FamilyOps kAr8600Ops;
extern const FamilyOps kArOneOps;
extern const FamilyOps kAr5000Ops;
extern const FamilyOps kAr7030Ops;

// Hz as MHz with the given decimals, rounded as printf rounds, with a
// point whatever the locale; false when it does not fit out.
bool Ar_Megahertz(uint32_t hz, int decimals, char* out, int size);

void AR8600_SetFrequency(uint32_t hz);
void ARONE_SetFrequency(uint32_t hz);
void AR5000_SetChannel(uint32_t hz);
void AR8600_SetMode(int mode);  // the AR ONE's too
void AR5000_SetMode(int mode);
void AR8600_Close();  // the AR ONE's too
// The AR7030's tuning value: kHz x 376.635223, rounded.
uint32_t AR7030_TuningValue(uint32_t hz);
void AR7030_SetChannel(const ChannelRecord* record);

// The rest of the library, which no dispatcher sends.
// "BW0".."BW6" for the first limit not below the bandwidth; nothing above
// 220 kHz.
void AR8600_SetBandwidth(double hz);
void AR8600_Attenuator(bool on);
void AR5000_Close();
void AR5000_Attenuator(bool on);
