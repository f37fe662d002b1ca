// Interim declarations of ALE engine functions owned by other work in
// progress. Each entry goes away when its real header lands.
#pragma once
#include <cstdint>

#include "ale/ale_trace.h"
#include "ale/ale_word.h"
#include "ale/word_decoder.h"

// Now real: kept here so that earlier callers keep compiling.
#include "ale/ale_event.h"
#include "ale/aqc_rx.h"    // Ale_GetSlotStart, Ale_GetSlotWidth
#include "ale/aqc_text.h"  // AqcText_DecodeString, AqcText_Init
#include "ale/aqc_word.h"  // Aqc_CheckWord, Aqc_UnpackAddress3
#include "ale/lp.h"        // Lp_ProtectTxWord, Lp_OnRxWord, Lp_ResetRx, Lp_GetLevel, Lp_Init
#include "ale/rx_parser.h"
#include "ale/rx_call.h"
#include "ale/orderwire_cmd.h"
#include "ale/rx_message.h"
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
void Ale_SetAqcTextMode(int on);
void Ale_SaveChannelForAqcMove();
int LinkSm_IsNotInCall();
void LinkSm_Reset();
void LinkedTable_RemoveAddress(const char *address);
int LinkedTable_Count();
void Ale_CancelAqcChannelMove();
void Ale_ReturnFromAqcChannel();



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

// ---- next frame: addresses, flags and message sections ----
struct FrameSection;
void AleFrame_SetToAddress(const char *address);
void AleFrame_SetToAddresses(const char *const *addresses, int count);
const char *AleFrame_GetFromAddress();
void AleFrame_SetTerminateAfterSend(int on);
void AleFrame_SetNoReplyExpected(int on);
void AleFrame_QueueAmdSection(const char *text);
void AleFrame_QueueAqcTextSection(const char *text);
void AleFrame_QueueCallSection(FrameSection *section);
int AleFrame_AnySectionQueued();
// A section of ready-made control words (type 9); null when it cannot be
// allocated.
FrameSection *AleFrame_NewControlSection(const std::uint32_t *words, int count);

// ---- data messages ----
void DtmRx_ResetWordCount();
void Dbm_ResetFill();
int DataMsg_Queue(const PayloadRequest *request);
void DataMsg_InitQueues();
void AleRx_InitDataMessage();
void Dbm_Init();
// Link state machine.
int LinkSm_IsLinkedAndQuiet();

// Operator call interface: start a sounding or report on a channel; 0 when
// the link state machine is not scanning.
int Ale_StartThisWasSound(int channel);
int Ale_StartThisIsSound(int channel);
int Ale_StartReport(int channel);

// Link state machine: what the received-call interpreter hands over at a
// frame's conclusion, and the data-exchange mark of the CMD decoder.
struct OwnAddressRecord;
void Ale_SetReceivedCallKind(int kind);
void Ale_SetStationRecord(OtherAddressRecord *record);
void Ale_SetCalledOwnAddress(OwnAddressRecord *record);
void Ale_SetCallerName(const char *name);
void Ale_SetDataFrameSent();
void Ale_ClearDataFrameSent();
int MonitorSm_OnEvent(int event);
void AleFrame_SetPollLqa(int on);

// DTM and DBM reception.
void DtmRx_OnDataWord(const AleWordRecord &rec);
void DtmRx_OnCrcWord(const AleWordRecord &rec);
void AleRx_OnDataMessageWord(const AleWordRecord &rec);
void Dbm_StartReceive(const AleWordRecord &rec);
void Dbm_ReceiveBlock(const uint8_t *bits);
