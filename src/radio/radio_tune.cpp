// Tuning dispatchers: channel tune, frequency and mode, the CAT emulation's
// pass-through, the split transmit frequency, scan start and stop, the
// antenna tune and channel-stored hooks, and the scan steps. Each keeps the
// rules common to every type and runs the type's script from its row.
#include "core/events.h"
#include "core/soft_timer.h"
#include "radio/atu.h"
#include "radio/models.h"
#include "radio/radio.h"
#include "radio/radio_calls.h"
#include "radio/radio_internal.h"

namespace {

ConfigRecord* Cfg() { return Db_GetConfig(); }

// The row of the configured type; a dispatcher reads the type once, at its
// start.
const RadioModel& Configured() { return Radio_Model(Cfg()->radioType); }

void Run(const Script& script, const RadioModel& model, StepContext ctx = {}) {
  ctx.model = &model;
  RadioSteps_Run(script, ctx);
}

}  // namespace

const ChannelRecord* Radio_StoreScratch() {
  g_radio.scratchChannel.number = 0;
  Db_StoreChannel(&g_radio.scratchChannel);
  const ChannelRecord* ch0 = Db_GetChannel(0);
  return ch0 ? ch0 : &g_radio.scratchChannel;
}

void Radio_TuneChannel(const ChannelRecord* rec) {
  if (!rec) return;
  RadioLockScope lock;
  ConfigRecord* cfg = Cfg();
  const RadioModel& model = Configured();
  g_radio.lastRxFrequency = rec->rxFrequency;
  g_radio.lastMode = rec->rxMode;
  Db_SetCurrentChannel(rec->number);
  if (void (*level)(int) = Radio_GetHooks().speakerLevel) level(cfg->txAudioLevel != 0 ? cfg->txAudioLevel : rec->power);
  StepContext ctx;
  ctx.record = rec;
  Run(model.tune, model, ctx);
  cfg->forceModeUpdate = 0;
}

void Radio_SetFrequencyAndMode(const ChannelRecord* rec) {
  if (!rec) return;
  RadioLockScope lock;
  const RadioModel& model = Configured();
  Db_StoreChannel(rec);
  Db_SetCurrentChannel(rec->number);
  g_radio.lastRxFrequency = rec->rxFrequency;
  g_radio.lastMode = rec->rxMode;
  StepContext ctx;
  ctx.record = rec;
  Run(model.panel, model, ctx);
  Cfg()->forceModeUpdate = 0;
}

void Radio_SetFrequency(int f) {
  RadioLockScope lock;
  const RadioModel& model = Configured();
  StepContext ctx;
  ctx.frequency = f;
  ctx.mode = g_radio.lastMode;  // what channel 0 carries for record-only types
  Run(model.pass.frequency, model, ctx);
}

void Radio_SetMode(int m) {
  RadioLockScope lock;
  const RadioModel& model = Configured();
  g_radio.lastMode = m;
  StepContext ctx;
  ctx.frequency = g_radio.lastRxFrequency;
  ctx.mode = m;
  Run(model.pass.mode, model, ctx);
}

void Radio_SetTxFrequency() {
  RadioLockScope lock;
  const RadioModel& model = Configured();
  const int ctf = Db_GetCurrentTxFrequency();
  Run(model.split, model);
  // Whatever the type did, the next call compares with this frequency.
  g_radio.lastTxFrequency = ctf;
}

void Radio_ScanStart() {
  RadioLockScope lock;
  const RadioModel& model = Configured();
  Run(model.scan.start, model);
}

void Radio_ScanStop() {
  RadioLockScope lock;
  const RadioModel& model = Configured();
  Run(model.scan.stop, model);
}

void Radio_TuneAntenna() {
  RadioLockScope lock;
  const RadioModel& model = Configured();
  DRV(Atu_TuneChannel);
  Run(model.antenna, model);
}

void Radio_OnChannelStored(const ChannelRecord* rec) {
  if (!rec) return;
  RadioLockScope lock;
  const RadioModel& model = Configured();
  StepContext ctx;
  ctx.record = rec;
  Run(model.stored, model, ctx);
}

void Radio_MemoryChannelsChanged() {
  RadioLockScope lock;
  const RadioModel& model = Configured();
  Run(model.memorySwitch, model);
}

void Radio_EmulationDataModeOn(int subCommand, bool withFilter) {
  RadioLockScope lock;
  const RadioModel& model = Configured();
  StepContext ctx;
  ctx.emulationSub = subCommand;
  ctx.emulationFilter = withFilter;
  Run(model.emulationData, model, ctx);
}

void Radio_ScanStep() {
  RadioLockScope lock;
  if (Cfg()->scanningActive != 1) return;
  ChannelRecord* next = Db_NextScanChannel();
  if (!next) return;
  Radio_TuneChannel(next);
  DRV(Timer_Start, static_cast<int>(EV_RADIO_SCAN_COMMAND_SENT), 20u);
}

void Radio_StepForward() {
  RadioLockScope lock;
  ChannelRecord* next = Db_NextScanChannel();
  if (next) Radio_TuneChannel(next);
}

void Radio_StepBackward() {
  RadioLockScope lock;
  ChannelRecord* prev = Db_PrevScanChannel();
  if (prev) Radio_TuneChannel(prev);
}
