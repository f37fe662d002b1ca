// Interim declarations of ALE engine functions owned by other work in
// progress. Each entry goes away when its real header lands.
#pragma once
#include <cstdint>

#include "ale/ale_trace.h"
#include "ale/ale_word.h"
#include "ale/word_decoder.h"

// Now real: kept here so that earlier callers keep compiling.
#include "ale/ale_event.h"
#include "datalink/pending.h"

// ---- link state machine ----
struct ScanListEntry {
  int32_t channel;
  int32_t attemptsLimit;
  int32_t attemptsCount;
  int32_t marker;
};
struct OtherAddressRecord;
int LinkSm_GetState();
void LinkSm_CreateLock();
void LinkSm_Init();
int LinkSm_PostEvent(int event);
int LinkSm_IsInScanStates();
int LinkSm_IsAqcTransmitState();
int Ale_IsAqcMode();
// Record of the station being called or calling (null when none).
OtherAddressRecord *Ale_GetStationRecord();

// ---- receive parser and call interpreter ----
void AleRx_OnCallEvent(int event);
int AleRx_IsAqcWord();
int AleRx_IsDbmReceive();
void AleRx_OnWord(AleWordRecord word);
void AleRx_SetAqcWord(int aqc);

// ---- orderwire command words ----
void CmdWord_Collect(int word);
// The last LQA command word received (0 when none).
int CmdWord_GetLastLqaWord();

// ---- linking protection (ale/lp.h) ----
void Lp_ProtectTxWord(uint32_t *value);
void Lp_OnRxWord(uint32_t *word);
void Lp_ResetRx();
int Lp_GetLevel();
void Lp_Init();

// ---- AQC-ALE (ale/aqc_*.h) ----
int Aqc_CheckWord(int word);
void Aqc_UnpackAddress3(int word, char *out4, int *de);
int Ale_GetSlotStart(int n);
int Ale_GetSlotWidth(int n);
// Decodes count AQC-ALE orderwire codes into out (NUL-terminated).
void AqcText_DecodeString(const unsigned char *codes, char *out, int count);
void AqcText_Init();

// ---- frames and operator calls ----
void AleFrame_Init();
int Ale_PlaceCall(char **list, int count, const char *amdText);
int Ale_ClearLink(char **list, int count, const char *amdText);
int Ale_Call(char **list, int count, const char *amdText);
void Calls_GlobalAllcall(int channel, const char *amdText);
void Calls_SelectiveAllcall(int channel, const char *character, const char *amdText);
void Calls_GlobalAnycall(int channel, const char *amdText);
void Calls_SelectiveAnycall(int channel, const char *characters, const char *amdText);
void Ale_ToggleScan();

// ---- data messages ----
int DataMsg_Queue(const PayloadRequest *request);
void DataMsg_InitQueues();
void AleRx_InitDataMessage();
void Dbm_Init();
void DtmRx_Reset();
// Link state machine.
int LinkSm_IsLinkedAndQuiet();

// Operator call interface: start a sounding or report on a channel; 0 when
// the link state machine is not scanning.
int Ale_StartThisWasSound(int channel);
int Ale_StartThisIsSound(int channel);
int Ale_StartReport(int channel);
