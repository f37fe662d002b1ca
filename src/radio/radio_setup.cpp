// Radio set-up per radio type, radio control initialisation, close-down and
// the radio timer entries.
#include <chrono>
#include <cstring>
#include <thread>

#include "core/display/display.h"
#include "core/events.h"
#include "core/notify.h"
#include "core/soft_timer.h"
#include "platform/clock.h"
#include "radio/atu.h"
#include "radio/cat_emu.h"
#include "radio/command_queue.h"
#include "radio/models.h"
#include "radio/radio.h"
#include "radio/radio_calls.h"
#include "radio/radio_dll.h"
#include "radio/radio_internal.h"
#include "radio/serial_ports.h"

namespace {

ConfigRecord* Cfg() { return Db_GetConfig(); }

void Line(SerialPort& port, bool rts, bool on) {
  if (RadioCalls_Observed()) {
    std::string s = &port == &CatPort ? "CAT " : "PTT ";
    s += rts ? "RTS " : "DTR ";
    s += on ? "on" : "off";
    RadioCalls_NoteLine(s.c_str());
  }
  if (rts)
    port.SetRts(on);
  else
    port.SetDtr(on);
}

void Terminators(const SerialSetup& serial) {
  if (serial.termA == kKeepTerminator) return;
  Radio_SetReplyTerminators(static_cast<uint8_t>(serial.termA), static_cast<uint8_t>(serial.termB));
}

void Run(const Script& script, const RadioModel& model, int level = 0) {
  StepContext ctx;
  ctx.model = &model;
  ctx.level = level;
  RadioSteps_Run(script, ctx);
}

// Opens the CAT port with settings; on failure the port is closed again.
bool OpenCat(const char* settings) {
  ConfigRecord* cfg = Cfg();
  if (RadioCalls_Observed()) {
    std::string s = "open CAT " + std::to_string(cfg->catPort);
    if (settings) s += std::string(" ") + settings;
    RadioCalls_NoteLine(s.c_str());
  }
  if (Radio_OpenPortSteps(CatPort, cfg->catPort, settings) != SERIAL_OK) {
    CatPort.Close();
    return false;
  }
  return true;
}

std::string CustomSettings() {
  ConfigRecord* cfg = Cfg();
  char buf[48];
  snprintf(buf, sizeof buf, "%d,%c,%c,%c", cfg->customBaudRate, cfg->customParity, cfg->customDataBits,
           cfg->customStopBits);
  return buf;
}

// The Radio DLL's set-up in place of a driver's; false when the port failed.
bool SetupDll() {
  ConfigRecord* cfg = Cfg();
  char path[sizeof cfg->radioDllPath + 1];
  memcpy(path, cfg->radioDllPath, sizeof cfg->radioDllPath);
  path[sizeof cfg->radioDllPath] = '\0';
  bool loaded = RadioDll_Load(path) != 0;
  char settings[40] = {0};
  RadioDll_Call(RADIODLL_GET_SETTINGS, settings);
  settings[sizeof settings - 1] = '\0';
  // A DLL that gives no usable text gets the common default.
  SerialSettings parsed;
  if (!Serial_ParseSettings(settings, &parsed)) snprintf(settings, sizeof settings, "%s", "9600,N,8,1");
  if (!OpenCat(settings)) return false;
  int terminator = 0x0D;
  RadioDll_Call(RADIODLL_GET_TERMINATOR, &terminator);
  Radio_SetReplyTerminators(static_cast<uint8_t>(terminator & 0xFF), static_cast<uint8_t>(terminator & 0xFF));
  RadioDll_Call(RADIODLL_SET_SEND_FUNCTION,
                reinterpret_cast<void*>(static_cast<void (*)(const uint8_t*, int)>(Radio_SendCommand)));
  RadioDll_Call(RADIODLL_SET_RESULT_CALLBACK, reinterpret_cast<void*>(RadioDll_OnReplyResult));
  RadioDll_Call(RADIODLL_START, nullptr);
  RadioDll_Call(RADIODLL_INIT, nullptr);
  if (loaded) Radio_PrintSetup("DLL RADIO has been initialized");
  return true;
}

void CatWarning() {
  char text[64];
  snprintf(text, sizeof text, "Serial Port %d NOT Available for CAT", Cfg()->catPort);
  RadioCalls_NoteLine(text);
  Radio_PortWarning("CAT", Cfg()->catPort, CatPort);
}

}  // namespace

void Radio_PrintEvent(const char* text) {
  if (RadioCalls_Observed()) RadioCalls_NoteLine((std::string("line: ") + text).c_str());
  Display_Print("[%s][%s][%s]\n", Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()), text);
}

void Radio_PrintSetup(const char* text) {
  std::string s = std::string("Radio Setup: ") + text;
  Radio_PrintEvent(s.c_str());
}

namespace {

// The settings text the type opens with: its driver's, the operator's
// custom one where the type takes it, else the row's.
std::string SettingsOf(const RadioModel& model) {
  ConfigRecord* cfg = Cfg();
  if (model.ops->serialSettings) {
    const char* own = model.ops->serialSettings();
    SerialSettings parsed;
    if (own && Serial_ParseSettings(own, &parsed)) return own;
  }
  if (model.serial.custom && cfg->customBaudRate != 0) return CustomSettings();
  return model.serial.settings ? model.serial.settings : "";
}

void PrintSetupLine(const RadioModel& model) {
  const SetupLines& l = model.lines;
  const char* text = Cfg()->radioMemoryChannels == 1 && l.lineMem ? l.lineMem : l.line;
  if (text) Radio_PrintSetup(text);
}

// Opens the CAT port for the type and runs its set-up steps; false when the
// port failed.
bool SetupPort(const RadioModel& model) {
  ConfigRecord* cfg = Cfg();
  if (model.lines.before) Radio_PrintSetup(model.lines.before);
  if (model.setupForm == SetupForm::CommandFile) {
    // The command file sets the port up.
    if (!OpenCat(nullptr)) return false;
  } else {
    const std::string settings = SettingsOf(model);
    if (model.lines.setupFlag) cfg->radioSetupFlag = 1;
    if (!OpenCat(settings.c_str())) return false;
  }
  Run(model.setup.afterOpen, model);
  const int own = model.ops->terminator ? model.ops->terminator() : 0;
  if (own != 0)
    Radio_SetReplyTerminators(static_cast<uint8_t>(own), static_cast<uint8_t>(own));
  else
    Terminators(model.serial);
  if (model.lines.lineFirst) PrintSetupLine(model);
  Run(model.setup.steps, model);
  if (!model.lines.lineFirst) PrintSetupLine(model);
  return true;
}

}  // namespace

void Radio_Setup() {
  RadioLockScope lock;
  ConfigRecord* cfg = Cfg();
  const RadioModel& model = Radio_Model(cfg->radioType);

  CatPort.Close();
  PttPort.Close();
  // Lines first: they are applied as the port opens, before any byte moves.
  Line(CatPort, false, false);
  Line(CatPort, true, false);
  if (cfg->powerUseDtr == 1) Line(CatPort, false, true);
  if (cfg->powerUseRts == 1) Line(CatPort, true, true);
  cfg->radioSetupFlag = 0;
  // A type without a handshaking step must not inherit the last type's.
  CatPort.SetHandshaking(SERIAL_HS_NONE);

  bool ok = true;
  switch (model.setupForm) {
    case SetupForm::None: break;  // the CAT port stays closed and the set-up goes on
    case SetupForm::Dll: ok = SetupDll(); break;
    case SetupForm::Port:
    case SetupForm::CommandFile: ok = SetupPort(model); break;
  }
  if (!ok) {
    // A CAT port mapped to "none" is no radio control by choice, not a
    // failure: the PTT, GPS and emulation ports are still wanted.
    if (!Serial_IsPortNone(cfg->catPort)) {
      CatWarning();
      return;
    }
    RadioCalls_NoteLine("CAT port none");
  }

  if (cfg->catPort != cfg->pttPort) {
    // Idle before the open: radios wired for PTT key on these lines.
    PttPort.SetRts(false);
    PttPort.SetDtr(false);
    RadioCalls_NoteLine(("open PTT " + std::to_string(cfg->pttPort)).c_str());
    if (Radio_OpenPortSteps(PttPort, cfg->pttPort, nullptr) != SERIAL_OK) {
      PttPort.Close();
      char text[64];
      snprintf(text, sizeof text, "Serial Port %d NOT Available for PTT", cfg->pttPort);
      RadioCalls_NoteLine(text);
      Radio_PortWarning("PTT", cfg->pttPort, PttPort);
      return;
    }
    Line(PttPort, true, false);
    Line(PttPort, false, false);
  }
  if (cfg->pttUseDtr == 1) Line(PttPort, false, false);
  if (cfg->pttUseRts == 1) Line(PttPort, true, false);
  Radio_PttOff();
  Radio_ApplyMute();
  RadioCalls_NoteLine("open GPS and emulation ports");
  Gps_OpenPort();
  CatEmu_OpenPort();
}

void Radio_Init() {
  RadioLockScope lock;
  // In place: commands of the earlier run are dropped and its timer is
  // stopped, so no stale expiry pops a new command.
  Radio_CatQueue().Reset();
  Radio_Setup();
  g_radio.receiverUnmuted = 0;
  g_radio.lastTxFrequency = 0;
}

void Radio_Close() {
  RadioLockScope lock;
  ConfigRecord* cfg = Cfg();
  const RadioModel& model = Radio_Model(cfg->radioType);
  // A radio that takes nothing more (switched off behind its handshake
  // lines, a cable pulled) must not hold the shutdown: while closing, a
  // write that finds the port's output full is dropped instead of waited on.
  CatPort.SetDropWhenFull(true);
  // Never leave the transmitter keyed behind us (nor key it after).
  Radio_DropPttAsks();
  if (g_radio.pttKeyed == 1) Radio_PttOff();
  Run(model.close, model, cfg->unmutedAudioLevel);
  Radio_LineMuteOff();
  // Give the queue (and a family's own byte pacing) up to 2 s to write the
  // closing commands (the worker thread, still running, drains it by
  // replies or time-outs).
  if (CatPort.IsOpen() && !RadioCalls_Observed()) {
    const int64_t until = Clock_MonotonicMs() + 2000;
    bool (*holds)() = model.ops->holdsBytes;
    while ((Radio_CatQueue().Waiting() > 0 || (holds && holds())) && Clock_MonotonicMs() < until) {
      Radio_Pause(10);
    }
  }
  CatPort.SetDropWhenFull(false);
}

void Radio_OnTimer(int id) {
  if (id == EV_RADIO_TIMEOUT) {
    Radio_CatQueue().OnTimeout();
    return;
  }
  RadioLockScope lock;
  const RadioModel& model = Radio_Model(Cfg()->radioType);
  StepContext ctx;
  ctx.model = &model;
  ctx.timerId = id;
  RadioSteps_Run(model.timer, ctx);
}

void Radio_OnTxPollTimer() {
  RadioLockScope lock;
  const RadioModel& model = Radio_Model(Cfg()->radioType);
  Run(model.txPoll, model);
}

void Radio_ResetForTest() {
  Radio_DropPttAsks();
  Radio_CatQueue().Reset();
  CatEmu_Queue().Reset();
  CatEmu_ResetForTest();
  Atu_ResetForTest();
  RadioDll_ResetForTest();
  Atu_Queue().Reset();
  CatPort.Close();
  PttPort.Close();
  GpsPort.Close();
  AtuPort.Close();
  EmulationPort.Close();
  for (SerialPort* p : {&CatPort, &PttPort, &GpsPort, &AtuPort, &EmulationPort}) {
    p->SetRts(false);
    p->SetDtr(false);
    p->SetHandshaking(SERIAL_HS_NONE);
  }
  RadioState_Reset();
  SerialPoll_Reset();
  for (int t = 0; t <= RADIO_TYPE_MAX; ++t)
    if (const FamilyOps* ops = Radio_Model(t).ops; ops && ops->resetState) ops->resetState();
}
