// Timed BREAK pulses on the CAT port's transmit line, stepped by soft
// timers: the SGC-2000 wakes only after a 10 ms BREAK and a 100 ms pause;
// the TXD-pulse radio steps one channel per 100 ms BREAK.
#pragma once

struct ChannelRecord;

// A tune of an SGC-2000: remembers the channel and starts the BREAK.
void SGC2000_StartTune(const ChannelRecord* record);

void SGC2000_InitBreakOn();
void SGC2000_InitBreakOff();
void SGC2000_TuneBreakOn();
void SGC2000_TuneBreakOff();
void SGC2000_ReinitBreakOn();
void SGC2000_ReinitBreakOff();
void SGC2000_DirectTuneBreakOn();
void SGC2000_DirectTuneBreakOff();
void SGC2000_PttBreakOn();
void SGC2000_PttBreakOff();
void Radio_StartTxdPulse();
void Radio_EndTxdPulse();
