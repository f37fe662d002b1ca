// The script runner: evaluates conditions and arguments, traces each call
// as the driver call it stands for and hands it to the family's operation,
// or notes that the family is not built.
#include "radio/radio_steps.h"

#include <optional>
#include <string>

#include "core/db/db.h"
#include "core/display/display.h"
#include "core/soft_timer.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"
#include "radio/radio.h"
#include "radio/radio_calls.h"
#include "radio/radio_internal.h"
#include "radio/serial_ports.h"

// Runs a script step by step: a step's two conditions are tested, its arguments are read from the
// context, the channel database or the shared radio state, and the step then drives a port, a
// timer, that state or an operation from the model's table. Conditions are tested just before
// their own step, so earlier steps can change what later ones see. The context carries results
// forward, such as the stored scratch channel and the remembered mode test. Calls are noted for
// the observer before they are made.
const char* RadioOp_Word(RadioOp op) {
  static const char* const kWords[] = {
#define RADIO_OP_WORD(word) #word,
      RADIO_OPERATION_LIST(RADIO_OP_WORD)
#undef RADIO_OP_WORD
  };
  const int i = static_cast<int>(op);
  return i >= 0 && i < kRadioOpCount ? kWords[i] : "?";
}

namespace {

ConfigRecord* Cfg() { return Db_GetConfig(); }

bool IsData(int mode) { return mode == MODE_USB_D || mode == MODE_LSB_D; }

// -1 stands for no scan channel; the raw scan arguments pass it on unchanged.
int ScanRx() {
  const ChannelRecord* s = Db_GetScanChannel();
  return s ? s->rxMode : -1;
}

int ScanTx() {
  const ChannelRecord* s = Db_GetScanChannel();
  return s ? s->txMode : -1;
}

// The voice mode of a data channel's mode (USB for USB-D, LSB otherwise).
int Voice(int mode) { return mode == MODE_USB_D ? MODE_USB : MODE_LSB; }

OpArg ArgOf(const ArgSpec& a, const StepContext& ctx) {
  const ChannelRecord* r = ctx.record;
  switch (a.src) {
    case Arg::None: return {};
    case Arg::Const: return {a.k, nullptr};
    case Arg::RxFreq: return {r->rxFrequency + a.k, nullptr};
    case Arg::RxMode: return {r->rxMode, nullptr};
    case Arg::TxFreq: return {r->txFrequency + a.k, nullptr};
    case Arg::TxMode: return {r->txMode, nullptr};
    case Arg::Number: return {r->number, nullptr};
    case Arg::Record: return {0, r};
    case Arg::CurRxFreq: return {Db_GetCurrentRxFrequency() + a.k, nullptr};
    case Arg::CurRxMode: return {Db_GetCurrentRxMode(), nullptr};
    case Arg::CurTxFreq: return {Db_GetCurrentTxFrequency() + a.k, nullptr};
    case Arg::CurTxMode: return {Db_GetCurrentTxMode(), nullptr};
    case Arg::Freq: return {ctx.frequency + a.k, nullptr};
    case Arg::Mode: return {ctx.mode, nullptr};
    case Arg::Level: return {ctx.level, nullptr};
    case Arg::KenwoodModel: return {KenwoodModelId, nullptr};
    case Arg::LastRxFreq: return {g_radio.lastRxFrequency, nullptr};
    case Arg::ScanTxMode: {
      // Before the first scan step there is no scan channel: the current
      // channel's transmit mode stands in.
      const ChannelRecord* s = Db_GetScanChannel();
      return {s ? s->txMode : Db_GetCurrentTxMode(), nullptr};
    }
    case Arg::ScanRxRaw: return {ScanRx(), nullptr};
    case Arg::ScanTxRaw: return {ScanTx(), nullptr};
    case Arg::ScanRxVoice: return {Voice(ScanRx()), nullptr};
    case Arg::ScanTxVoice: return {Voice(ScanTx()), nullptr};
    case Arg::Channel0: return {0, ctx.channel0};
    case Arg::Channel0Freq: return {ctx.channel0 ? ctx.channel0->rxFrequency : 0, nullptr};
    case Arg::Channel0Mode: return {ctx.channel0 ? ctx.channel0->rxMode : 0, nullptr};
    case Arg::ReplyLength: return {ctx.replyLength, nullptr};
    case Arg::TimerId: return {ctx.timerId, nullptr};
  }
  return {};
}

// Not a pure test: ModeChanged and TxModeChanged can replace the last tuned channel, so the order
// in which conditions are evaluated matters.
bool Holds(const Cond& c, StepContext& ctx) {
  ConfigRecord* cfg = Cfg();
  bool v = true;
  switch (c.when) {
    // Returns ahead of the negation below, so negate has no effect on Always.
    case When::Always: return true;
    case When::ModeChanged:
      // A negative modeChanged means not yet asked in this run. The answer is kept because
      // RadioCalls_ModeChanged remembers the record, and a second call would normally answer
      // false. The earlier channel is saved first, for TxModeChanged to compare against.
      if (ctx.modeChanged < 0) {
        ctx.tunedBefore = g_radio.lastTunedChannel;
        ctx.modeChanged = RadioCalls_ModeChanged(ctx.record) ? 1 : 0;
      }
      v = ctx.modeChanged == 1;
      break;
    // The same comparison as RadioCalls_ModeChanged, but without remembering the record, so a
    // later ModeChanged test still sees the change.
    case When::ModeDue: {
      const ChannelRecord* last = g_radio.lastTunedChannel;
      v = last == nullptr || last->rxMode != ctx.record->rxMode || cfg->forceModeUpdate == 1;
      break;
    }
    case When::ForceModeUpdate: v = cfg->forceModeUpdate == 1; break;
    case When::TxModeChanged: {
      // Against the channel tuned before this tune, also when the receive
      // mode test has just remembered this one.
      const ChannelRecord* last = ctx.modeChanged >= 0 ? ctx.tunedBefore : g_radio.lastTunedChannel;
      v = last == nullptr || last->txMode != ctx.record->txMode;
      // Without a preceding ModeChanged test, this makes a second TxModeChanged in the same run
      // answer false. After one, the comparison stays with tunedBefore and the answer repeats.
      if (v) g_radio.lastTunedChannel = ctx.record;
      break;
    }
    case When::MemoryChannels: v = cfg->radioMemoryChannels == 1; break;
    case When::MuteByLevel: v = cfg->muteByLevel == 1; break;
    case When::LinkDriven: v = ctx.linkDriven; break;
    case When::SplitChanged: v = Db_GetCurrentTxFrequency() != g_radio.lastTxFrequency; break;
    case When::CustomSplitVfo: v = cfg->customSplitVfo == 1; break;
    case When::CustomSplitSet: v = cfg->customSplitVfo != 0; break;
    case When::TxSideband: {
      const int m = Db_GetCurrentTxMode();
      v = m == MODE_LSB || m == MODE_USB;
      break;
    }
    // The parameter is a bit mask of model ids: 34 has bits 1 and 5 set and so matches models 1
    // and 5. The range test comes first because shifting by a negative count is undefined.
    case When::KenwoodModelIn: v = KenwoodModelId >= 0 && KenwoodModelId < 32 && ((c.param >> KenwoodModelId) & 1u); break;
    case When::ReceiverUnmuted: v = g_radio.receiverUnmuted == 1; break;
    case When::PttByLine: v = cfg->pttUseRts == 1 || cfg->pttUseDtr == 1; break;
    case When::ScanTxModeIs: v = ScanTx() == static_cast<int>(c.param); break;
    case When::ScanModesData: v = IsData(ScanRx()) && IsData(ScanTx()); break;
    case When::ScanTxData: v = IsData(ScanTx()); break;
    case When::PttKeyed: v = g_radio.pttKeyed == 1; break;
    case When::ResourcesHeld: v = cfg->resourcesHeld == 1; break;
    // The length is tested first, so a reply shorter than two bytes is never indexed.
    case When::ReplyIsIdentity: v = ctx.replyLength >= 2 && ctx.reply[0] == 'I' && ctx.reply[1] == 'D'; break;
    case When::EmulationSub: v = ctx.emulationSub == static_cast<int>(c.param); break;
    case When::EmulationFilter: v = ctx.emulationFilter; break;
  }
  return c.negate ? !v : v;
}

void AddArg(std::string& s, const ArgSpec& spec, const OpArg& a) {
  if (spec.src == Arg::Record || spec.src == Arg::Channel0)
    s += a.record ? "ch" + std::to_string(static_cast<int>(a.record->number)) : "null";
  else
    s += std::to_string(a.value);
}

// "FT817_SetMode(1)", "Kenwood_SetMode(slot,1,21)".
std::string TraceText(const char* name, const RadioModel& m, RadioOp op, bool slot, const ArgSpec* specs,
                      const OpCall& call) {
  // A name given by the step wins over the one built from the model's prefix and the operation's
  // word.
  std::string s = name ? name : std::string(m.prefix ? m.prefix : "?") + "_" + RadioOp_Word(op);
  s += "(";
  bool first = true;
  if (slot) {
    s += "slot";
    first = false;
  }
  // Unused arguments leave no gap: a slot and only a second argument of 21 give "(slot,21)".
  for (int i = 0; i < 2; ++i) {
    if (specs[i].src == Arg::None) continue;
    if (!first) s += ",";
    AddArg(s, specs[i], call.arg[i]);
    first = false;
  }
  s += ")";
  return s;
}

// A family without this operation sends nothing: the call is traced as not
// built, on the serial trace as well, so that a silent radio is explained.
void Invoke(const char* name, const RadioModel& m, RadioOp op, bool slot, bool silent, const ArgSpec* specs,
            const OpCall& call) {
  OpFn fn = m.ops ? m.ops->op[static_cast<int>(op)] : nullptr;
  const bool observed = RadioCalls_Observed();
  if (!fn) {
    // Building the text is skipped when neither the observer nor the serial trace would show it.
    if (!observed && !Db_IsTraceSerial()) return;
    std::string text = TraceText(name, m, op, slot, specs, call);
    if (Db_IsTraceSerial()) Display_Print("SERIAL TX: none, driver not built: %s\n", text.c_str());
    // Silent hides the call from the observer only; the serial trace above still reports the
    // missing operation.
    if (!silent) RadioCalls_Note(text + "  (not built)");
    return;
  }
  // Noted before the operation runs, so whatever the operation notes itself comes after its own
  // call.
  if (observed && !silent) RadioCalls_Note(TraceText(name, m, op, slot, specs, call));
  fn(call);
}

void SetCatLine(bool rts, bool on) {
  if (RadioCalls_Observed()) {
    std::string s = rts ? "CAT RTS " : "CAT DTR ";
    s += on ? "on" : "off";
    RadioCalls_NoteLine(s.c_str());
  }
  if (rts)
    CatPort.SetRts(on);
  else
    CatPort.SetDtr(on);
}

void RunStep(const Step& s, StepContext& ctx) {
  switch (s.kind) {
    case StepKind::End: return;
    case StepKind::Call:
    case StepKind::Control: {
      const bool second = (s.flags & kStepSecond) != 0;
      // The scope must last until the operation returns: meanwhile Radio_GetAddressType answers
      // for the second radio and notes carry the "2:" prefix. The optional lets it be entered on a
      // condition and still end with this block.
      std::optional<SecondRadioScope> scope;
      if (second) scope.emplace();
      const RadioModel& m = second ? Radio_Model(RADIO_SECOND_RADIO) : *ctx.model;
      OpCall call;
      call.model = &m;
      call.reply = ctx.reply;
      call.replyLength = ctx.replyLength;
      call.arg[0] = ArgOf(s.arg[0], ctx);
      call.arg[1] = ArgOf(s.arg[1], ctx);
      const bool slot = (s.flags & kStepSlot) != 0;
      // The slot is taken before Invoke looks the operation up, so it is used even when the family
      // has no such operation. The trace shows the word "slot", not the number.
      if (slot) call.slot = Radio_NextCommandSlot();
      const bool silent = (s.flags & kStepSilent) != 0;
      if (s.kind == StepKind::Call) {
        Invoke(s.name, m, s.op, slot, silent, s.arg, call);
      } else {
        if (!silent && RadioCalls_Observed()) RadioCalls_Note(TraceText(s.name, m, s.op, slot, s.arg, call));
        // A control step calls its own function directly and so does not depend on the family's
        // operation table.
        s.control(call);
      }
      return;
    }
    case StepKind::Pause: Radio_Pause(s.value); return;
    // One value encodes both line and level: CAT_DTR_ON fails the first test and passes the
    // second, which gives DTR on.
    case StepKind::Line: SetCatLine(s.value == CAT_RTS_ON || s.value == CAT_RTS_OFF, s.value == CAT_RTS_ON || s.value == CAT_DTR_ON); return;
    case StepKind::Handshake:
      if (RadioCalls_Observed())
        RadioCalls_NoteLine(s.value == SERIAL_HS_RTSCTS ? "handshaking RTS" : "handshaking XON/XOFF");
      CatPort.SetHandshaking(s.value);
      return;
    case StepKind::PrintSetup: Radio_PrintSetup(s.text); return;
    case StepKind::PrintEvent: Radio_PrintEvent(s.text); return;
    case StepKind::LineMute:
      // With the CAT port closed the step does nothing, as in Radio_ApplyMute.
      if (!CatPort.IsOpen()) return;
      if (s.value)
        Radio_LineMuteOn();
      else
        Radio_LineMuteOff();
      return;
    case StepKind::Timer:
      if (RadioCalls_Observed())
        RadioCalls_Note("Timer_Start(" + std::to_string(s.value) + "," + std::to_string(s.value2) + ")");
      Timer_Start(s.value, static_cast<unsigned>(s.value2));
      return;
    case StepKind::SetKenwoodModel: KenwoodModelId = s.value; return;
    case StepKind::SetSgcRequest: sgcPttRequest = s.value; return;
    // Needs a record in the context, like the record arguments.
    case StepKind::SetLastRx: g_radio.lastRxFrequency = ctx.record->rxFrequency; return;
    case StepKind::ScratchVoice: {
      ChannelRecord& r = g_radio.scratchChannel;
      r.rxMode = s.value;
      r.txMode = s.value;
      r.rxFrequency = Db_GetCurrentRxFrequency();
      // Later steps read the stored channel through the Channel0 arguments, so a scratch step has
      // to come before them in the script. The transmit frequency is not set here and keeps its
      // earlier value.
      ctx.channel0 = Radio_StoreScratch();
      return;
    }
    case StepKind::ScratchPass: {
      // Receive and transmit get the same frequency and mode, both taken from the context.
      ChannelRecord& r = g_radio.scratchChannel;
      r.rxFrequency = ctx.frequency;
      r.txFrequency = ctx.frequency;
      r.rxMode = ctx.mode;
      r.txMode = ctx.mode;
      ctx.channel0 = Radio_StoreScratch();
      return;
    }
    case StepKind::ScratchRecord: {
      // Only modes and frequencies are copied; the scratch channel's other fields stay as they
      // were.
      ChannelRecord& r = g_radio.scratchChannel;
      r.rxMode = ctx.record->rxMode;
      r.txMode = ctx.record->txMode;
      r.rxFrequency = ctx.record->rxFrequency;
      r.txFrequency = ctx.record->txFrequency;
      ctx.channel0 = Radio_StoreScratch();
      return;
    }
  }
}

}  // namespace

void RadioSteps_Run(const Script& script, StepContext& ctx) {
  // The count alone ends the loop; a step of kind End does nothing and does not stop the script.
  for (int i = 0; i < script.count; ++i) {
    const Step& s = script.steps[i];
    // The second condition is not evaluated when the first fails, so a mode test placed second
    // does not remember the channel in that case.
    if (!Holds(s.when[0], ctx) || !Holds(s.when[1], ctx)) continue;
    RunStep(s, ctx);
  }
}

// Runs one operation outside a script, with at most one argument; a null arg means none. The specs
// serve only the trace, choosing between a channel and a plain number. No slot is taken and no
// reply is passed on.
void RadioSteps_Call(const RadioModel& model, RadioOp op, const OpArg* arg) {
  OpCall call;
  call.model = &model;
  ArgSpec specs[2] = {};
  if (arg) {
    call.arg[0] = *arg;
    specs[0].src = arg->record ? Arg::Record : Arg::Const;
  }
  Invoke(nullptr, model, op, false, false, specs, call);
}
