// Interim bodies: neutral values until the owners land the real ones.
#include "ale/pending.h"

const char *AleEvent_Name(int) { return nullptr; }

int LinkSm_GetState() { return 0; }
int LinkSm_IsAqcTransmitState() { return 0; }
int Ale_IsAqcMode() { return 0; }
OtherAddressRecord *Ale_GetStationRecord() { return nullptr; }

void AleRx_OnCallEvent(int) {}
int AleRx_IsAqcWord() { return 0; }
int AleRx_IsDbmReceive() { return 0; }

void CmdWord_Collect(int) {}
int CmdWord_GetLastLqaWord() { return 0; }

void Lp_ProtectTxWord(uint32_t *) {}
void Lp_OnRxWord(uint32_t *) {}
void Lp_ResetRx() {}
int Lp_GetLevel() { return 0; }

int Aqc_CheckWord(int) { return 0; }
void Aqc_UnpackAddress3(int, char *out4, int *de) {
  if (out4) out4[0] = 0;
  if (de) *de = 0;
}
int Ale_GetSlotStart(int) { return 0; }
int Ale_GetSlotWidth(int) { return 0; }
void AqcText_DecodeString(const unsigned char *, char *out, int) { out[0] = '\0'; }

int LinkSm_IsLinkedAndQuiet() { return 0; }

int Ale_StartThisWasSound(int) { return 0; }
int Ale_StartThisIsSound(int) { return 0; }
int Ale_StartReport(int) { return 0; }
