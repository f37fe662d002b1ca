// The Icom CI-V family: FE FE <radio> E0 <command> <data> FD frames for the
// Icom and CI-V Ten-Tec models, the GENERIC ICOM copy at the operator's
// address and the WJ CSMA copy with its own addresses.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

struct ChannelRecord;

// The family tables of the model rows: the Icom and Ten-Tec CI-V models
// (the Ten-Tec ones key with their own frames), GENERIC ICOM, WJ CSMA.
extern const FamilyOps kCivOps;
extern const FamilyOps kCivTenTecOps;
extern const FamilyOps kGenericIcomOps;
extern const FamilyOps kWjcsmaOps;

// Bus address of the radio type being addressed (0x48 for a type the family
// does not list); GENERIC ICOM uses the configured address.
uint8_t Civ_GetAddress();
uint8_t GenericIcom_GetAddress();
// Width in bytes of the model's frequency field (4 or 5).
int Civ_FrequencyBytes(int radioType);
// BCD, least significant pair first, into nbytes; false when the frequency
// has digits the field cannot hold.
bool Civ_PackFrequency(uint32_t hz, uint8_t* out, int nbytes);
// The CI-V mode byte of a mode code (mode table of the CI-V library).
uint8_t Civ_ModeByte(int mode);

void Civ_SetFrequency(uint32_t hz);
void Civ_SetMode(int mode);
void Civ_SetVolume(int level);
void Civ_PttOn();
void Civ_PttOff();
void CivTenTec_PttOn();
void CivTenTec_PttOff();
void Civ_SelectVfo(int vfo);
void Civ_SelectMainSub(int which);
void Civ_EqualizeVfos();
void Civ_SplitOn();
void Civ_SplitOff();
void Civ_DataModeOn();
void Civ_DataModeOff();
void Civ_DataModeFilterOn();
void Civ_DataModeFilterOff();
void Civ_DataModeMenuOn();
void Civ_DataModeMenuOff();
void Civ_SelectMemory(int channel);
void Civ_StoreChannel(const ChannelRecord* record);
void Civ_Init();
void Civ_OnReply(const uint8_t* bytes, int len);
// Answers to the program on the CAT emulation port.
void Civ_EmulationAckOk();
void Civ_EmulationAckNg();
void Civ_EmulationJam();

void GenericIcom_SetFrequency(uint32_t hz);
void GenericIcom_SetMode(int mode);
void GenericIcom_PttOn();
void GenericIcom_PttOff();
void GenericIcom_SplitOn();
void GenericIcom_SplitOff();
void GenericIcom_EqualizeVfos();
void GenericIcom_SelectVfo(int vfo);
void GenericIcom_SelectMemory(int channel);
void GenericIcom_WriteMemory();
void GenericIcom_StoreChannel(const ChannelRecord* record);
void GenericIcom_Init();
void GenericIcom_OnReply(const uint8_t* bytes, int len);

void WJCSMA_SetFrequency(uint32_t hz);
void WJCSMA_SetMode(int mode);
void WJCSMA_RemoteOn();
void WJCSMA_RemoteOff();
void WJCSMA_Init();
void WJCSMA_OnReply(const uint8_t* bytes, int len);
