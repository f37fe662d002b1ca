// Keying, volume and muting: the PTT rules, the RTS/DTR line actions and the
// per-type keying, volume and muting tables.
#include <cstdint>
#include <initializer_list>
#include <mutex>

#include "core/display/display.h"
#include "core/events.h"
#include "platform/clock.h"
#include "platform/wake.h"
#include "radio/atu.h"
#include "radio/command_queue.h"
#include "radio/models.h"
#include "radio/radio.h"
#include "radio/radio_calls.h"
#include "radio/radio_internal.h"
#include "radio/serial_ports.h"

namespace {
// Noted as the data link call it stands for (the observers name it so).
void LinkAddresses() {
  if (void (*addresses)() = Radio_GetHooks().linkAddresses) addresses();
}

ConfigRecord* Cfg() { return Db_GetConfig(); }

SerialPort& LinePort() {
  ConfigRecord* cfg = Cfg();
  return cfg->catPort == cfg->pttPort ? CatPort : PttPort;
}

void SetLine(SerialPort& port, bool rts, bool on) {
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

void Lines(bool useRts, bool useDtr, bool on) {
  SerialPort& port = LinePort();
  if (useRts) SetLine(port, true, on);
  if (useDtr) SetLine(port, false, on);
}

enum PttKind { DATA_ON, VOICE_ON, DATA_OFF, VOICE_OFF };

// The keying table of PTT by command: the type's script for the kind.
void KeyTable(PttKind kind) {
  const RadioModel& model = Radio_Model(Cfg()->radioType);
  const PttScripts& p = model.ptt;
  const Script& script = kind == DATA_ON ? p.on : kind == VOICE_ON ? p.voiceOn : kind == DATA_OFF ? p.off : p.voiceOff;
  StepContext ctx;
  ctx.model = &model;
  RadioSteps_Run(script, ctx);
}

constexpr uint64_t States(std::initializer_list<int> states) {
  uint64_t mask = 0;
  for (int st : states) mask |= uint64_t{1} << st;
  return mask;
}

// The link states in which keying sends no split frequency: while a call,
// its acknowledgement or the end of a link is on the air (scanning), and
// besides while linked or answering (not scanning).
constexpr uint64_t kNoSplitScanning =
    States({LS_SCANNING_STOPPED, LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL, LS_PAUSE_SCAN_TO_LISTEN_FOR_CALL_AFTER_WORD_SYNC,
            LS_LISTEN_FOR_ACTIVITY_BEFORE_CALL, LS_IND_WAIT_COMPLETION_OF_CALL, LS_IND_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT,
            LS_IND_LINKED_WAIT_COMPLETION_OF_RESPONSE, LS_LINKED_BRINGING_DOWN_LINK});
constexpr uint64_t kNoSplitNotScanning =
    kNoSplitScanning | States({LS_IND_WAIT_COMPLETION_OF_RESPONSE, LS_LINKED_IDLE,
                               LS_IND_LINKED_WAIT_COMPLETION_OF_INITIAL_FRAME, LS_IND_LINKED_WAIT_ACKNOWLEDGEMENT,
                               LS_NET_WAIT_COMPLETION_OF_RESPONSE, LS_NET_WAIT_COMPLETION_OF_CALL,
                               LS_NET_WAIT_COMPLETION_OF_ACKNOWLEDGEMENT, LS_NET_WAIT_ACKNOWLEDGEMENT,
                               LS_NET_WAIT_RESPONSE});

bool SplitRunsInState(int scanning, int state) {
  if (state < 0 || state >= 64) return true;
  const uint64_t none = scanning == 1 ? kNoSplitScanning : kNoSplitNotScanning;
  return ((none >> state) & 1u) == 0;
}

}  // namespace

void Radio_LinePttOn() {
  RadioLockScope lock;
  Lines(Cfg()->pttUseRts == 1, Cfg()->pttUseDtr == 1, true);
}

void Radio_LinePttOff() {
  RadioLockScope lock;
  Lines(Cfg()->pttUseRts == 1, Cfg()->pttUseDtr == 1, false);
}

void Radio_LineMuteOn() {
  RadioLockScope lock;
  Lines(Cfg()->muteUseRts == 1, Cfg()->muteUseDtr == 1, true);
}

void Radio_LineMuteOff() {
  RadioLockScope lock;
  Lines(Cfg()->muteUseRts == 1, Cfg()->muteUseDtr == 1, false);
}

void Radio_PttOn() {
  RadioLockScope lock;
  ConfigRecord* cfg = Cfg();
  if (!Db_CurrentChannelCanTransmit()) return;
  radio_calls::Call("AleTiming_StartTwaTimer", Radio_RestartTwaTimer);
  int (*linkState)() = Radio_GetHooks().linkState;
  if (SplitRunsInState(cfg->scanningActive, linkState != nullptr ? linkState() : 0)) Radio_SetTxFrequency();
  if (cfg->scanningActive == 1 && individualCallPlaced == 1) Radio_SetTxFrequency();
  if (!CatPort.IsOpen()) return;
  Display_ShowTx();
  RadioCalls_NoteLine("show TX");
  g_radio.pttKeyed = 1;
  if (cfg->pttUseCat == 1)
    KeyTable(DATA_ON);
  else
    Radio_LinePttOn();
}

void Radio_PttOff() {
  RadioLockScope lock;
  if (!CatPort.IsOpen()) return;
  Display_ShowRx();
  RadioCalls_NoteLine("show RX");
  g_radio.pttKeyed = 0;
  if (Cfg()->pttUseCat == 1)
    KeyTable(DATA_OFF);
  else
    Radio_LinePttOff();
}

// ---- Keying asked for by the sound card ----
//
// The sound card's processing thread must keep its buffers coming, and keying
// may set a split frequency or run a type's keying script with its pauses
// (up to 200 ms), so that thread only asks; the worker keys. The card asks as
// it queues the first busy buffer (several buffers ahead of the one playing)
// and after the underrun, so the worker's keying still comes before the
// first busy buffer plays and the unkeying after the last one has played.

namespace {

struct PttAsks {
  std::mutex lock;
  static constexpr int kMax = 16;
  bool on[kMax] = {};
  int count = 0;
  // Asks taken and asks carried out (or dropped), so the card can tell when the
  // radio has keyed.
  unsigned asked = 0, done = 0;
  // In audio time the sample at which `done` last moved: what the worker carries out
  // while a block is being handled counts from the next block, so that the card
  // sees the same keying however the two threads happened to run.
  int64_t doneAt = -1;
  ClockCondition served;  // real time: `done` moved
};

PttAsks& Asks() {
  static PttAsks a;
  return a;
}

}  // namespace

void Radio_AskPtt(bool on) {
  PttAsks& a = Asks();
  {
    std::lock_guard<std::mutex> hold(a.lock);
    // Asking again for what is asked already changes nothing.
    if (a.count > 0 && a.on[a.count - 1] == on) return;
    if (a.count == PttAsks::kMax) {
      // Only reachable with a worker held up for many transmissions: the
      // oldest on/off pair goes, the state the asks end in stays.
      for (int i = 2; i < a.count; ++i) a.on[i - 2] = a.on[i];
      a.count -= 2;
      a.done += 2;
    }
    a.on[a.count++] = on;
    ++a.asked;
  }
  Platform_WakeWorker();
}

bool Radio_PttAsksDone() {
  PttAsks& a = Asks();
  std::lock_guard<std::mutex> hold(a.lock);
  if (Clock_IsAudio() && a.doneAt == Clock_Samples()) return false;
  return a.asked == a.done;
}

bool Radio_AwaitPttAsks(int ms) {
  if (Clock_IsAudio() || ms <= 0) return Radio_PttAsksDone();
  PttAsks& a = Asks();
  std::unique_lock<std::mutex> hold(a.lock);
  return a.served.WaitFor(hold, ms, [&a] { return a.asked == a.done; });
}

bool Radio_ServePttAsks() {
  PttAsks& a = Asks();
  bool take[PttAsks::kMax];
  int n = 0;
  {
    std::lock_guard<std::mutex> hold(a.lock);
    n = a.count;
    for (int i = 0; i < n; ++i) take[i] = a.on[i];
    a.count = 0;
  }
  for (int i = 0; i < n; ++i) {
    if (take[i])
      Radio_PttOn();
    else
      Radio_PttOff();
  }
  if (n > 0) {
    std::lock_guard<std::mutex> hold(a.lock);
    a.done += static_cast<unsigned>(n);
    a.doneAt = Clock_Samples();
  }
  if (n > 0) a.served.NotifyAll();
  return n > 0;
}

void Radio_DropPttAsks() {
  PttAsks& a = Asks();
  std::lock_guard<std::mutex> hold(a.lock);
  a.count = 0;
  a.done = a.asked;
  a.doneAt = Clock_Samples();
}

void Radio_VoicePttOn() {
  RadioLockScope lock;
  if (!Db_CurrentChannelCanTransmit()) return;
  if (!CatPort.IsOpen()) return;
  Display_ShowTx();
  RadioCalls_NoteLine("show TX");
  g_radio.pttKeyed = 1;
  if (Cfg()->pttUseCat == 1)
    KeyTable(VOICE_ON);
  else
    Radio_LinePttOn();
}

void Radio_VoicePttOff() {
  RadioLockScope lock;
  if (CatPort.IsOpen()) {
    Display_ShowRx();
  RadioCalls_NoteLine("show RX");
    g_radio.pttKeyed = 0;
    if (Cfg()->pttUseCat == 1)
      KeyTable(VOICE_OFF);
    else
      Radio_LinePttOff();
  }
  DRV(Radio_RestartTwaTimer);
}

void Radio_TogglePtt() {
  RadioLockScope lock;
  if (g_radio.pttKeyed == 1)
    Radio_VoicePttOff();
  else
    Radio_VoicePttOn();
}

// ---- Volume ----

void Radio_SetVolume(int level) {
  RadioLockScope lock;
  g_radio.currentVolume = level;
  if (g_radio.mutingEnabled == 1) return;
  const RadioModel& model = Radio_Model(Cfg()->radioType);
  StepContext ctx;
  ctx.model = &model;
  ctx.level = level;
  RadioSteps_Run(model.volume, ctx);
}

int Radio_LoadVolume() {
  RadioLockScope lock;
  g_radio.currentVolume = Cfg()->unmutedAudioLevel;
  return g_radio.currentVolume;
}

// ---- Muting ----

namespace {

enum MuteKind { APPLY, RELEASE, MENU_MUTE, MENU_UNMUTE };

// Muting by command: the type's mute or unmute script with the muted or the
// normal level; the types that mute by line have the line action in it.
void MuteOrLine(MuteKind kind) {
  ConfigRecord* cfg = Cfg();
  const RadioModel& model = Radio_Model(cfg->radioType);
  const bool mute = kind == APPLY || kind == MENU_MUTE;
  StepContext ctx;
  ctx.model = &model;
  ctx.level = mute ? cfg->mutedAudioLevel : cfg->unmutedAudioLevel;
  ctx.linkDriven = kind == APPLY || kind == RELEASE;
  RadioSteps_Run(mute ? model.mute.mute : model.mute.unmute, ctx);
}

}  // namespace

void Radio_ApplyMute() {
  RadioLockScope lock;
  g_radio.receiverUnmuted = 0;
  if (g_radio.mutingEnabled != 1) return;
  if (Cfg()->muteUseCat == 1)
    MuteOrLine(APPLY);
  else if (CatPort.IsOpen())
    Radio_LineMuteOn();
}

void Radio_ReleaseMute() {
  RadioLockScope lock;
  g_radio.receiverUnmuted = 1;
  radio_calls::Call("DlpHost_SetAddresses", LinkAddresses);
  if (g_radio.mutingEnabled != 1) return;
  if (Cfg()->muteUseCat == 1)
    MuteOrLine(RELEASE);
  else if (CatPort.IsOpen())
    Radio_LineMuteOff();
  DRV(Atu_SetManual);
}

void Radio_MuteReceiver() {
  RadioLockScope lock;
  if (Cfg()->muteUseCat != 1) {
    if (!CatPort.IsOpen()) return;
    Radio_LineMuteOn();
    g_radio.mutingEnabled = 1;
    return;
  }
  MuteOrLine(MENU_MUTE);
  g_radio.mutingEnabled = 1;
}

void Radio_UnmuteReceiver() {
  RadioLockScope lock;
  if (Cfg()->muteUseCat != 1) {
    if (!CatPort.IsOpen()) return;
    Radio_LineMuteOff();
    g_radio.mutingEnabled = 0;
    return;
  }
  MuteOrLine(MENU_UNMUTE);
  g_radio.mutingEnabled = 0;
}

void Radio_ToggleMuting() {
  RadioLockScope lock;
  if (g_radio.mutingEnabled == 1) {
    Radio_UnmuteReceiver();
    Radio_PrintEvent("RADIO: RECEIVER MUTING DISABLED");
  } else {
    Radio_MuteReceiver();
    Radio_PrintEvent("RADIO: RECEIVER MUTING ENABLED");
  }
}
