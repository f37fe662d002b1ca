// Interim declarations of ALE engine functions owned by other work in
// progress. Each entry goes away when its real header lands.
#pragma once

int LinkSm_GetState();
void Trace_LinkState();
int Lp_GetLevel();
// Decodes count AQC-ALE orderwire codes into out (NUL-terminated).
void AqcText_DecodeString(const unsigned char *codes, char *out, int count);
// Interim declarations of ALE functions not built yet; bodies in pending.cpp.
#include <cstdint>

// Word layer: symbol handler, sync marks, decoder reset, transmit symbol queue.
void AleModem_OnSymbol();
bool AleModem_AnySyncSeen();
void AleModem_ResetDecoders();
int AleModem_GetTxState();           // ALE_TX_IDLE 9, ALE_TX_SENDING 10
uint8_t AleModem_NextTxSymbol();
void AleEvent_PostTxUnderrun();
// Link state machine.
int LinkSm_IsLinkedAndQuiet();

// Operator call interface: start a sounding or report on a channel; 0 when
// the link state machine is not scanning.
int Ale_StartThisWasSound(int channel);
int Ale_StartThisIsSound(int channel);
int Ale_StartReport(int channel);
