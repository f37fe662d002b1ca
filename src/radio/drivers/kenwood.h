// The Kenwood TS family: two-letter ASCII commands ending in ";". Every
// builder that takes a slot builds its command in it (from
// Radio_NextCommandSlot) and queues it; the fixed initialisation steps take a
// slot of their own.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

// The family table of the KENWOOD and KENWOOD_HS rows.
extern const FamilyOps kKenwoodOps;

// 11-digit frequency field; false (nothing written) from 1 GHz up, where the
// field cannot hold the frequency.
bool Kenwood_FrequencyField(uint32_t hz, uint8_t* out);
// Mode character of a mode code ("1" LSB ... "9" FSKR; data modes their sideband).
char Kenwood_ModeChar(int mode);

void Kenwood_QueryId(uint8_t* slot);
void Kenwood_SetFrequency(uint8_t* slot, uint32_t hz);
void Kenwood_SetTxFrequency(uint8_t* slot, uint32_t hz);
void Kenwood_SelectRxVfo(uint8_t* slot, int vfo);
void Kenwood_SelectTxVfo(uint8_t* slot, int vfo);
void Kenwood_SetMode(uint8_t* slot, int mode, int modelId);
void Kenwood_SetVolume(uint8_t* slot, int level);
void Kenwood_PttOn(uint8_t* slot);
void Kenwood_PttOnTX0(uint8_t* slot);
void Kenwood_PttOnTX1(uint8_t* slot);
void Kenwood_PttOnTX1Copy(uint8_t* slot);
void Kenwood_PttOff(uint8_t* slot);
void Kenwood_SendSL(uint8_t* slot, int value);
void Kenwood_SendSH(uint8_t* slot, int value);
void Kenwood_SendFL(uint8_t* slot, int filter1, int filter2);
void Kenwood_OnReply(const uint8_t* bytes, int len);
// The answer to "ID;": the model it names (when the table has it) and that
// model's initialisation commands, each followed by its pause, then the
// set-up line.
void Kenwood_Identify(const uint8_t* bytes, int len);

void Kenwood_SendAI0();
void Kenwood_SendSC0();
void Kenwood_SendRT0();
void Kenwood_SendXT0();
void Kenwood_SendSL00();
void Kenwood_SendSH00();
void Kenwood_SendSB0();
void Kenwood_SendMX0();
void Kenwood_SendAN1();
void Kenwood_SendBC0();
void Kenwood_SendEQ0();
void Kenwood_SendGT062();
void Kenwood_SendNR0();
void Kenwood_SendNT0();
void Kenwood_SendPR0();
void Kenwood_SendRA00();
void Kenwood_SendAL000();
void Kenwood_SendAM0();
void Kenwood_SendDL000();
void Kenwood_SendGT002();
void Kenwood_SendGT001();
void Kenwood_SendDA1();
void Kenwood_SendDA0();
void Kenwood_SendMS10010();
void Kenwood_SendMS01000();
