// Radio-control services of other work in progress (Radio DLL, timed line
// pulses, CAT emulation, antenna tuner manager). Interim bodies in
// radio/pending.cpp; each goes away when its real one lands.
#pragma once
#include <cstdint>

#include "radio/atu.h"
#include "radio/cat_emu.h"
#include "radio/command_queue.h"
#include "radio/radio.h"

// Radio DLL operation codes.
enum RadioDllOp : int {
  RADIODLL_SET_CHANNEL = 0,
  RADIODLL_PTT_ON = 1,
  RADIODLL_PTT_OFF = 2,
  RADIODLL_GET_SETTINGS = 3,
  RADIODLL_GET_TERMINATOR = 4,
  RADIODLL_SET_SEND_FUNCTION = 5,
  RADIODLL_SET_RESULT_CALLBACK = 6,
  RADIODLL_ON_REPLY = 7,
  RADIODLL_INIT = 8,
  RADIODLL_CLOSE = 9,
  RADIODLL_START = 10,
};
// Loads the DLL and looks up its entry point; 1 when found.
int RadioDll_Load(const char *path);
void RadioDll_Call(int op, void *argument);
void RadioDll_OnReplyResult(int result);

// Timed line pulses.
void Radio_StartTxdPulse();
void SGC2000_PttBreakOn();



void Radio_EndTxdPulse();

// The SGC-2000 BREAK steps, one per timer id 1043..1052.
void SGC2000_InitBreakOn();
void SGC2000_InitBreakOff();
void SGC2000_TuneBreakOn();
void SGC2000_TuneBreakOff();
void SGC2000_ReinitBreakOn();
void SGC2000_ReinitBreakOff();
void SGC2000_DirectTuneBreakOn();
void SGC2000_DirectTuneBreakOff();
void SGC2000_PttBreakOff();
