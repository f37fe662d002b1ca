// The MICOM family: "$" N 18 <opcode> <data> <sum> ETX frames on the queued
// send path, and the identity lines printed from the radio's identity
// frames.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

struct ChannelRecord;

extern const FamilyOps kMicomOps;

void Micom_SetFrequency(uint32_t hz);
void Micom_SetChannelFrequency(const ChannelRecord* record);
// Sideband: LSB for mode code 0, USB for any other.
void Micom_SetMode(int mode);
// Modulation, and for LSB and USB the sideband after it; nothing for a
// mode other than LSB, USB, FM and AM.
void Micom_SetModeFilter(int mode);
void Micom_SelectMemory(int channel);
void Micom_SetVolume(int level);
void Micom_PttOn();
void Micom_PttOff();
// Reads the 200-byte identity block from address 0.
void Micom_Init();

// The rest of the library, which no dispatcher sends: single identity
// fields (address and length as the identity replies answer them), opcode
// 09 with 00 01 or 00 00, and the bare opcodes F2 and F1.
void Micom_ReadIdentity(uint8_t address, uint8_t length);
void Micom_SendOp09(bool on);
void Micom_SendOpF2();
void Micom_SendOpF1();

// Prints the MICOM identity line (or, from the combined frame, the six
// lines once per set-up) a reply carries; other replies print nothing.
void Micom_Identify(const uint8_t* bytes, int len);
