// The PCR-1000 and PCR-1500 receivers: short ASCII commands ended by LF on
// the queued path; the two types differ only in their set-up.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

extern const FamilyOps kPcrOps;

// "K0", ten frequency digits, mode, filter, "00": the receiver's one
// tuning command.
void PCR_SetFrequencyMode(uint32_t hz, int mode);
// Level 0..100, sent as level x 255 / 100 in two hexadecimal digits.
void PCR_SetVolume(int level);
void PCR_Mute();
void PCR_Unmute();
void PCR_RemoteOn();
void PCR_RemoteOff();
void PCR_SendJ4701();
void PCR_SendJ4700();
void PCR_SendJ4501();
void PCR_SendJ4380();
void PCR1000_Init();
void PCR1500_Init();
void PCR_Close();
void PCR_OnReply(const uint8_t* bytes, int len);

// The rest of the library, which no dispatcher sends.
void PCR_SendJ4100();
void PCR_SendJ4500();
void PCR_SendJ43(int value);
