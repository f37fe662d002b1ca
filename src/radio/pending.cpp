// Interim bodies: neutral values until the owners land the real ones.
#include "radio/pending.h"

int RadioDll_Load(const char *) { return 0; }
void RadioDll_Call(int, void *) {}
void RadioDll_OnReplyResult(int) {}
void Radio_StartTxdPulse() {}
void SGC2000_PttBreakOn() {}
void CatEmu_OnCommand(const uint8_t *, int) {}
void Atu_TuneChannel() {}
void Atu_SetManual() {}
void Radio_RestartTwaTimer() {}

void Atu_Start() {}
void Atu_Poll() {}
void Radio_EndTxdPulse() {}

void SGC2000_InitBreakOn() {}
void SGC2000_InitBreakOff() {}
void SGC2000_TuneBreakOn() {}
void SGC2000_TuneBreakOff() {}
void SGC2000_ReinitBreakOn() {}
void SGC2000_ReinitBreakOff() {}
void SGC2000_DirectTuneBreakOn() {}
void SGC2000_DirectTuneBreakOff() {}
void SGC2000_PttBreakOff() {}
