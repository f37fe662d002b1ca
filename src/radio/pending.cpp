// Interim bodies: neutral values until the owners land the real ones.
#include "radio/pending.h"

int RadioDll_Load(const char *) { return 0; }
void RadioDll_Call(int, void *) {}
void RadioDll_OnReplyResult(int) {}
void Radio_StartTxdPulse() {}
void SGC2000_PttBreakOn() {}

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
