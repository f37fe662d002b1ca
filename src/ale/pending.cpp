// Interim bodies: neutral values until the owners land the real ones.
#include "ale/pending.h"

int LinkSm_GetState() { return 0; }
void LinkSm_CreateLock() {}
void LinkSm_Init() {}
int LinkSm_PostEvent(int) { return 0; }
int LinkSm_IsInScanStates() { return 0; }
int LinkSm_IsAqcTransmitState() { return 0; }
int Ale_IsAqcMode() { return 0; }
OtherAddressRecord *Ale_GetStationRecord() { return nullptr; }

void AleRx_OnCallEvent(int) {}
int AleRx_IsAqcWord() { return 0; }
int AleRx_IsDbmReceive() { return 0; }
void AleRx_OnWord(AleWordRecord) {}
void AleRx_SetAqcWord(int) {}

void CmdWord_Collect(int) {}
int CmdWord_GetLastLqaWord() { return 0; }

void Lp_ProtectTxWord(uint32_t *) {}
void Lp_OnRxWord(uint32_t *) {}
void Lp_ResetRx() {}
int Lp_GetLevel() { return 0; }
void Lp_Init() {}

int Aqc_CheckWord(int) { return 0; }
void Aqc_UnpackAddress3(int, char *out4, int *de) {
  if (out4) out4[0] = 0;
  if (de) *de = 0;
}
int Ale_GetSlotStart(int) { return 0; }
int Ale_GetSlotWidth(int) { return 0; }
void AqcText_DecodeString(const unsigned char *, char *out, int) { out[0] = '\0'; }
void AqcText_Init() {}

void AleFrame_Init() {}
int Ale_PlaceCall(char **, int, const char *) { return 0; }
int Ale_ClearLink(char **, int, const char *) { return 0; }
int Ale_Call(char **, int, const char *) { return 0; }
void Calls_GlobalAllcall(int, const char *) {}
void Calls_SelectiveAllcall(int, const char *, const char *) {}
void Calls_GlobalAnycall(int, const char *) {}
void Calls_SelectiveAnycall(int, const char *, const char *) {}
void Ale_ToggleScan() {}

int DataMsg_Queue(const PayloadRequest *) { return 0; }
void DataMsg_InitQueues() {}
void AleRx_InitDataMessage() {}
void Dbm_Init() {}
void DtmRx_Reset() {}

int LinkSm_IsLinkedAndQuiet() { return 0; }

int Ale_StartThisWasSound(int) { return 0; }
int Ale_StartThisIsSound(int) { return 0; }
int Ale_StartReport(int) { return 0; }
