// Operation scripts: what one radio operation does for one radio type, as a
// constant list of steps (driver calls, pauses, line changes, set-up lines),
// each under at most two conditions. The model rows hold one script per
// operation and the dispatchers run them, so the per-type tables are data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "radio/radio_ops.h"

struct ChannelRecord;
struct RadioModel;

// Where a call's argument comes from. For the frequency sources the step's
// constant is added (the FT-920DATA offset); for Const it is the value.
enum class Arg : uint8_t {
  None,
  Const,
  RxFreq,       // of the record handed in
  RxMode,
  TxFreq,
  TxMode,
  Number,       // its channel number
  Record,       // the record itself
  CurRxFreq,    // of the current channel
  CurRxMode,
  CurTxFreq,
  CurTxMode,
  Freq,         // the frequency of a pass-through
  Mode,         // the mode of a pass-through
  Level,        // the AF level of a volume, mute or close step
  KenwoodModel, // the model the Kenwood radio named
  LastRxFreq,   // the receive frequency last set on the radio
  ScanTxMode,   // the scan channel's transmit mode, else the current channel's
  ScanRxRaw,    // the scan channel's modes, -1 without one
  ScanTxRaw,
  ScanRxVoice,  // the scan channel's modes with USB-D made USB and anything else LSB
  ScanTxVoice,
  Channel0,     // channel 0 after a scratch step stored it
  Channel0Freq,
  Channel0Mode,
  ReplyLength,
  TimerId,
};

struct ArgSpec {
  Arg src = Arg::None;
  int k = 0;
};

// Conditions; a step runs when both of its conditions hold.
enum class When : uint8_t {
  Always,
  ModeChanged,      // the mode-change test (remembers the record); asked once per run
  ModeDue,          // the same test without remembering the record
  ForceModeUpdate,
  TxModeChanged,    // the transmit mode differs from the channel tuned before this run's (then this one is remembered)
  MemoryChannels,
  MuteByLevel,
  LinkDriven,       // the mute or unmute comes from the link, not the menu
  SplitChanged,     // the current transmit frequency differs from the last one sent
  CustomSplitVfo,   // customSplitVfo is 1
  CustomSplitSet,   // customSplitVfo is not 0
  TxSideband,       // the current channel transmits in LSB or USB
  KenwoodModelIn,   // param: bit n for model n
  ReceiverUnmuted,
  PttByLine,        // RTS or DTR keying is configured
  ScanTxModeIs,     // param: mode code
  ScanModesData,    // the scan channel receives and transmits in USB-D or LSB-D
  ScanTxData,       // the scan channel transmits in USB-D or LSB-D
  PttKeyed,
  ResourcesHeld,
  ReplyIsIdentity,  // the reply begins "ID"
  EmulationSub,     // param: the data-mode sub-command of the emulation frame
  EmulationFilter,  // the emulation frame asked for the filter as well
};

struct Cond {
  When when = When::Always;
  bool negate = false;
  uint32_t param = 0;
};

enum class StepKind : uint8_t {
  End,
  Call,           // a family operation
  Control,        // an action of radio control itself (pulse, timer, DLL)
  Pause,          // value ms
  Line,           // value: a LineStep
  Handshake,      // value: SERIAL_HS_*
  PrintSetup,     // text: a set-up line
  PrintEvent,     // text: an event line
  LineMute,       // the RTS/DTR mute line on (value 1) or off (value 0), CAT port open
  Timer,          // soft timer value for value2 ms
  SetKenwoodModel,
  SetSgcRequest,
  SetLastRx,      // last receive frequency := the record's
  ScratchVoice,   // scratch modes := value, its receive frequency the current one; stored
  ScratchPass,    // scratch frequencies and modes from a pass-through; stored
  ScratchRecord,  // scratch frequencies and modes from the record; stored
};

enum LineStep : int { CAT_RTS_OFF, CAT_RTS_ON, CAT_DTR_OFF, CAT_DTR_ON };

constexpr uint8_t kStepSlot = 1;    // build in a fresh command slot
constexpr uint8_t kStepSecond = 2;  // to the second (transmit) radio, type 159
constexpr uint8_t kStepSilent = 4;  // the operation traces itself

struct Step {
  StepKind kind = StepKind::End;
  RadioOp op = RadioOp::SetFrequency;
  const char* name = nullptr;  // trace name; null: the model's prefix, "_", the word
  ArgSpec arg[2] = {};
  Cond when[2] = {};
  uint8_t flags = 0;
  OpFn control = nullptr;
  int value = 0;
  int value2 = 0;
  const char* text = nullptr;
};

// A script: its steps in order.
struct Script {
  const Step* steps = nullptr;
  int count = 0;
  constexpr Script() = default;
  template <size_t N>
  constexpr Script(const Step (&s)[N]) : steps(s), count(static_cast<int>(N)) {}
  constexpr bool Empty() const { return count == 0; }
};

// The RTS/DTR mute line: what a type without a mute command does.
inline constexpr Step kLineMuteOnSteps[] = {{.kind = StepKind::LineMute, .value = 1}};
inline constexpr Step kLineMuteOffSteps[] = {{.kind = StepKind::LineMute, .value = 0}};

// What a dispatcher hands its script.
struct StepContext {
  const RadioModel* model = nullptr;
  const ChannelRecord* record = nullptr;
  int frequency = 0;
  int mode = 0;
  int level = 0;
  bool linkDriven = false;
  int emulationSub = 0;
  bool emulationFilter = false;
  const uint8_t* reply = nullptr;
  int replyLength = 0;
  int timerId = 0;
  // Filled while the script runs.
  const ChannelRecord* channel0 = nullptr;
  int8_t modeChanged = -1;
  const ChannelRecord* tunedBefore = nullptr;  // the remembered channel as the mode-change test found it
};

void RadioSteps_Run(const Script& script, StepContext& ctx);

// Runs one operation of a model's family outside a script (the timed line
// pulses), with one argument or none, traced like a script's call.
void RadioSteps_Call(const RadioModel& model, RadioOp op, const OpArg* arg = nullptr);

// ---- Building scripts ----
namespace steps {

constexpr ArgSpec A(Arg src, int k = 0) { return {src, k}; }
constexpr ArgSpec K(int value) { return {Arg::Const, value}; }

// A call of the family operation, traced as the model's prefix and the word.
constexpr Step Op(RadioOp op, ArgSpec a = {}, ArgSpec b = {}) {
  Step s;
  s.kind = StepKind::Call;
  s.op = op;
  s.arg[0] = a;
  s.arg[1] = b;
  return s;
}
// The same under a trace name of its own ("FT817DIG_SetChannel").
constexpr Step Named(const char* name, RadioOp op, ArgSpec a = {}, ArgSpec b = {}) {
  Step s = Op(op, a, b);
  s.name = name;
  return s;
}
constexpr Step Slot(Step s) {
  s.flags |= kStepSlot;
  return s;
}
constexpr Step Second(Step s) {
  s.flags |= kStepSecond;
  return s;
}
constexpr Step Silent(Step s) {
  s.flags |= kStepSilent;
  return s;
}
constexpr Step Control(const char* name, OpFn fn, ArgSpec a = {}, ArgSpec b = {}) {
  Step s;
  s.kind = StepKind::Control;
  s.name = name;
  s.control = fn;
  s.arg[0] = a;
  s.arg[1] = b;
  return s;
}
constexpr Step Simple(StepKind kind, int value = 0, int value2 = 0, const char* text = nullptr) {
  Step s;
  s.kind = kind;
  s.value = value;
  s.value2 = value2;
  s.text = text;
  return s;
}
constexpr Step Pause(int ms) { return Simple(StepKind::Pause, ms); }
constexpr Step Line(LineStep which) { return Simple(StepKind::Line, which); }
constexpr Step Handshake(int mode) { return Simple(StepKind::Handshake, mode); }
constexpr Step PrintSetup(const char* text) { return Simple(StepKind::PrintSetup, 0, 0, text); }
constexpr Step PrintEvent(const char* text) { return Simple(StepKind::PrintEvent, 0, 0, text); }
constexpr Step LineMute(bool on) { return Simple(StepKind::LineMute, on ? 1 : 0); }
constexpr Step Timer(int id, int ms) { return Simple(StepKind::Timer, id, ms); }
constexpr Step SetKenwoodModel(int id) { return Simple(StepKind::SetKenwoodModel, id); }
constexpr Step SetSgcRequest(int request) { return Simple(StepKind::SetSgcRequest, request); }
constexpr Step SetLastRx() { return Simple(StepKind::SetLastRx); }
constexpr Step ScratchVoice(int mode) { return Simple(StepKind::ScratchVoice, mode); }
constexpr Step ScratchPass() { return Simple(StepKind::ScratchPass); }
constexpr Step ScratchRecord() { return Simple(StepKind::ScratchRecord); }

constexpr Cond Is(When w, uint32_t param = 0) { return {w, false, param}; }
constexpr Cond Not(When w, uint32_t param = 0) { return {w, true, param}; }

// The step under one more condition (at most two), asked first: a
// condition with a side effect (the mode-change test) goes last.
constexpr Step If(Cond c, Step s) {
  s.when[1] = s.when[0];
  s.when[0] = c;
  return s;
}
constexpr Step If(Cond c1, Cond c2, Step s) { return If(c1, If(c2, s)); }

constexpr uint32_t Models(std::initializer_list<int> ids) {
  uint32_t mask = 0;
  for (int id : ids) mask |= 1u << id;
  return mask;
}

}  // namespace steps
