// Interim declarations of ALE engine functions owned by other work in
// progress. Each entry goes away when its real header lands.
#pragma once
#include <cstdint>

#include "ale/ale_trace.h"
#include "ale/ale_word.h"
#include "ale/word_decoder.h"

// ---- event enumeration (ale/ale_event.h) ----
enum AleEvent : int {
  EV_ALE_WORD = 502,
  EV_ALE_TX_UNDERUN = 503,
  EV_RX_FRAME_BEGIN = 505,
  EV_TWA_TIMER = 1010,
  EV_AQC_FRAME_BEGIN = 1031,
};
// Trace name of an event id, or nullptr when it has none.
const char *AleEvent_Name(int id);

// ---- link state machine ----
struct ScanListEntry {
  int32_t channel;
  int32_t attemptsLimit;
  int32_t attemptsCount;
  int32_t marker;
};
struct OtherAddressRecord;
int LinkSm_GetState();
int LinkSm_IsAqcTransmitState();
int Ale_IsAqcMode();
// Record of the station being called or calling (null when none).
OtherAddressRecord *Ale_GetStationRecord();

// ---- receive parser and call interpreter ----
void AleRx_OnCallEvent(int event);
int AleRx_IsAqcWord();
int AleRx_IsDbmReceive();

// ---- orderwire command words ----
void CmdWord_Collect(int word);
// The last LQA command word received (0 when none).
int CmdWord_GetLastLqaWord();

// ---- linking protection (ale/lp.h) ----
void Lp_ProtectTxWord(uint32_t *value);
void Lp_OnRxWord(uint32_t *word);
void Lp_ResetRx();
int Lp_GetLevel();

// ---- AQC-ALE (ale/aqc_*.h) ----
int Aqc_CheckWord(int word);
void Aqc_UnpackAddress3(int word, char *out4, int *de);
int Ale_GetSlotStart(int n);
int Ale_GetSlotWidth(int n);
// Decodes count AQC-ALE orderwire codes into out (NUL-terminated).
void AqcText_DecodeString(const unsigned char *codes, char *out, int count);
// Link state machine.
int LinkSm_IsLinkedAndQuiet();

// Operator call interface: start a sounding or report on a channel; 0 when
// the link state machine is not scanning.
int Ale_StartThisWasSound(int channel);
int Ale_StartThisIsSound(int channel);
int Ale_StartReport(int channel);
