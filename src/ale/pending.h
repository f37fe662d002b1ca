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
  EV_RADIO_TIMEOUT = 1016,
  EV_RADIO_SCAN_COMMAND_SENT = 1017,
  EV_RADIO_CONFIG_TIMER = 1026,
  EV_SKANTI_TIMER = 1027,
  EV_SKANTI_TX_POLL_TIMER = 1028,
  EV_RADIO_TX_POLL_TIMER = 1029,
  EV_AQC_FRAME_BEGIN = 1031,
  EV_SGC2000_INIT_BREAK_ON = 1043,
  EV_SGC2000_TUNE_BREAK_ON = 1045,
  EV_SGC2000_DIRECT_TUNE_BREAK_ON = 1049,
  EV_TXD_PULSE_END = 1053,
  EV_ATU_TIMEOUT = 1054,
  EV_RADIO_EMULATION_TIMEOUT = 1056,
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
