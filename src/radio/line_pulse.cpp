// The BREAK steps: each on-step sets BREAK and starts its off-step's timer;
// each off-step clears BREAK, pauses 100 ms and acts.
#include "radio/line_pulse.h"

#include "core/db/db.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "radio/models.h"
#include "radio/radio.h"
#include "radio/radio_calls.h"
#include "radio/radio_internal.h"
#include "radio/serial_ports.h"

namespace {

// The channel of the last SGC-2000 tune request, as it was asked for.
ChannelRecord g_tuneChannel{};

void BreakOn(int offTimer, unsigned ms) {
  CatPort.SetBreak(true);
  RadioCalls_NoteLine("BREAK on");
  DRV(Timer_Start, offTimer, ms);
}

void BreakOff() {
  CatPort.SetBreak(false);
  RadioCalls_NoteLine("BREAK off");
  Pause(100);
}

// The SGC-2000 driver's operations after a BREAK step, whatever type is
// configured meanwhile.
void Sgc2000(RadioOp op, const OpArg* arg = nullptr) { RadioSteps_Call(Radio_Model(RADIO_SGC2000), op, arg); }

void PrintSetup() {
  Radio_PrintSetup(Db_GetConfig()->radioMemoryChannels == 1 ? "SGC2000 Radio Memory Mode has been initialized"
                                                             : "SGC2000 has been initialized");
}

}  // namespace

void SGC2000_StartTune(const ChannelRecord* record) {
  if (record) g_tuneChannel = *record;
  DRV(Timer_Start, static_cast<int>(EV_SGC2000_TUNE_BREAK_ON), 10u);
}

void SGC2000_InitBreakOn() { BreakOn(EV_SGC2000_INIT_BREAK_OFF, 10); }
void SGC2000_InitBreakOff() {
  BreakOff();
  PrintSetup();
}

void SGC2000_TuneBreakOn() { BreakOn(EV_SGC2000_TUNE_BREAK_OFF, 10); }
void SGC2000_TuneBreakOff() {
  const ChannelRecord ch = g_tuneChannel;
  BreakOff();
  if (Db_GetConfig()->radioMemoryChannels == 1) {
    const OpArg number{ch.number, nullptr};
    Sgc2000(RadioOp::SelectMemory, &number);
  } else {
    const OpArg channel{0, &ch};
    Sgc2000(RadioOp::SetChannel, &channel);
  }
}

void SGC2000_ReinitBreakOn() { BreakOn(EV_SGC2000_REINIT_BREAK_OFF, 10); }
void SGC2000_ReinitBreakOff() {
  BreakOff();
  PrintSetup();
}

void SGC2000_DirectTuneBreakOn() { BreakOn(EV_SGC2000_DIRECT_TUNE_BREAK_OFF, 10); }
void SGC2000_DirectTuneBreakOff() {
  BreakOff();
  const OpArg scratch{0, Radio_ScratchChannel()};
  Sgc2000(RadioOp::SetChannel, &scratch);
}

void SGC2000_PttBreakOn() { BreakOn(EV_SGC2000_PTT_BREAK_OFF, 10); }
void SGC2000_PttBreakOff() {
  BreakOff();
  if (sgcPttRequest == 1)
    Sgc2000(RadioOp::SendOp93);
  else if (sgcPttRequest == 2)
    Sgc2000(RadioOp::SendOp93Copy);
}

void Radio_StartTxdPulse() { BreakOn(EV_TXD_PULSE_END, 100); }
void Radio_EndTxdPulse() { BreakOff(); }
