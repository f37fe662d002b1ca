#include "radio/drivers/jrc.h"

#include <cstring>

#include "core/db/db.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_command.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"

namespace jrc {

enum class Kind : uint8_t { Nrd535, Nrd545, Jst245, Jsb176 };

struct Copy {
  Kind kind;
  uint8_t state;  // index of the copy's driver state
};

}  // namespace jrc

using jrc::Copy;
using jrc::Kind;

constexpr Copy kJrcNrd535 = {Kind::Nrd535, 0};
constexpr Copy kJrcNrd545 = {Kind::Nrd545, 1};
constexpr Copy kJrcJst245 = {Kind::Jst245, 2};
constexpr Copy kJrcJsb176 = {Kind::Jsb176, 3};

namespace {

constexpr uint8_t CR = 0x0D;

struct State {
  bool remote = false;  // the remote-on command was sent (NRD-545, JST-245)
  int volume = 0;       // the last scaled level
  int builderMode = -1; // the mode the channel tune builder sent last
};

State g_state[4];

void ResetState() {
  for (State& s : g_state) s = State{};
}

const Copy* CopyOf(const RadioModel* row) {
  return row && row->family == FAMILY_JRC ? static_cast<const Copy*>(row->driver.family) : nullptr;
}

State& StateOf(const Copy& copy) { return g_state[copy.state]; }

// Queues a command; the JST-245 counts every command of its own as the
// radio being under remote control (the remote-off commands clear it after).
void Send(const Copy& copy, DriverCommand cmd) {
  cmd.Byte(CR).Send();
  if (copy.kind == Kind::Jst245) StateOf(copy).remote = true;
}

void SendText(const Copy& copy, const char* text) { Send(copy, DriverCommand().Text(text)); }

// The same followed by the radio's 1 ms pause.
void SendPaused(const Copy& copy, const char* text) {
  SendText(copy, text);
  Radio_Pause(1);
}

// "D" digits (NRD libraries, JST-245) and JSB-176 "M" digits by mode code.
constexpr char kDDigits[8] = {'3', '2', '1', '5', '5', '4', '3', '0'};
constexpr char kMDigits[8] = {'2', '1', '4', '2', '2', '3', '2', '5'};

char ModeDigit(const Copy& copy, int mode) {
  const bool jsb = copy.kind == Kind::Jsb176;
  if (mode < 0 || mode > 7) return jsb ? '2' : '3';
  return jsb ? kMDigits[mode] : kDDigits[mode];
}

void SendMode(const Copy& copy, int mode) {
  Send(copy, DriverCommand().Text(copy.kind == Kind::Jsb176 ? "M" : "D").Byte(static_cast<uint8_t>(ModeDigit(copy, mode))));
}

// The eight-digit field holds tens of MHz down to Hz (the JSB-176's six
// digits stop at 100 Hz); from 100 MHz up its top digit is no digit, and the
// frequency is not sent.
bool Fits(const RadioModel* row, const char* what, uint32_t hz) {
  if (DriverFrame_FitsDigits(hz, 8)) return true;
  Driver_TraceNotSent("%s %s frequency %u Hz does not fit the radio's field", row && row->prefix ? row->prefix : "JRC",
                      what, hz);
  return false;
}

void SendFrequency(const RadioModel* row, const Copy& copy, uint32_t hz, bool transmit = false) {
  if (!Fits(row, transmit ? "transmit" : "receive", hz)) return;
  DriverCommand cmd;
  switch (copy.kind) {
    case Kind::Nrd535: cmd.Text("F").Decimal(hz, 8); break;
    case Kind::Nrd545: cmd.Text("F00").Decimal(hz, 8); break;
    case Kind::Jst245: cmd.Text("F00").Decimal(hz, 8).Text("A"); break;
    case Kind::Jsb176: cmd.Text(transmit ? "FT" : "FR").Decimal(hz / 100, 6); break;
  }
  Send(copy, cmd);
}

// ---- Volume of the NRD-545 and JST-245 ----

// "H1"; the NRD-545 follows it, after 1 ms, with its stored volume.
void RemoteOn(const Copy& copy) {
  SendPaused(copy, "H1");
  StateOf(copy).remote = true;
  if (copy.kind == Kind::Nrd545) Send(copy, DriverCommand().Format("JJ%.3d", StateOf(copy).volume));
}

void RemoteOff(const Copy& copy) {
  SendText(copy, "H0");
  StateOf(copy).remote = false;
}

// "JJ" and three digits; first the remote-on command while the radio is not
// under remote control.
void SendVolume(const RadioModel* row, const Copy& copy, int value) {
  if (value < 0 || value > 999) {
    Driver_TraceNotSent("%s volume %d does not fit the radio's field", row && row->prefix ? row->prefix : "JRC", value);
    return;
  }
  if (!StateOf(copy).remote) RemoteOn(copy);
  Send(copy, DriverCommand().Format("JJ%.3d", value));
}

// The NRD-545 takes levels 0..100 and scales them to its 0..255 (a level
// beyond 100 is taken as 100, so that the radio never gets more than its
// range); truncated as the radio's own scale was written (100 gives 254).
int Scaled(int level) {
  if (level < 0) level = 0;
  if (level > 100) level = 100;
  return static_cast<int>(level * 2.55);
}

void SetVolumeScaled(const RadioModel* row, const Copy& copy, int level) {
  StateOf(copy).volume = Scaled(level);
  SendVolume(row, copy, StateOf(copy).volume);
}

// The JSB-176 "V" command and its 'Q' and 'R' relatives.
void SendLetterValue(const RadioModel* row, const Copy& copy, char letter, int value) {
  if (value < 0 || value > 999) {
    Driver_TraceNotSent("%s %c value %d does not fit the radio's field", row && row->prefix ? row->prefix : "JRC",
                        letter, value);
    return;
  }
  Send(copy, DriverCommand().Format("%c%.3d", letter, value));
}

// ---- Operations ----

template <void (*Fn)(const OpCall&, const Copy&)>
void WithCopy(const OpCall& c) {
  if (const Copy* copy = CopyOf(c.model)) Fn(c, *copy);
}

void Init(const OpCall&, const Copy& copy) {
  if (copy.kind == Kind::Nrd545) {
    StateOf(copy).volume = 0;
    RemoteOn(copy);
    return;
  }
  SendText(copy, "H1");
}

void DoRemoteOn(const OpCall&, const Copy& copy) {
  if (copy.kind == Kind::Jsb176) {
    SendPaused(copy, "H1");
    return;
  }
  RemoteOn(copy);
}

void DoRemoteOff(const OpCall&, const Copy& copy) { RemoteOff(copy); }
void Close(const OpCall&, const Copy& copy) { RemoteOff(copy); }

void SetFrequency(const OpCall& c, const Copy& copy) {
  SendFrequency(c.model, copy, static_cast<uint32_t>(c.arg[0].value));
}
void SetTxFrequency(const OpCall& c, const Copy& copy) {
  if (copy.kind == Kind::Jsb176) SendFrequency(c.model, copy, static_cast<uint32_t>(c.arg[0].value), true);
}
void SetMode(const OpCall& c, const Copy& copy) { SendMode(copy, c.arg[0].value); }

// The JSB-176 memory channel: "C" and three digits.
void SelectMemory(const OpCall& c, const Copy& copy) {
  if (copy.kind != Kind::Jsb176) return;
  const int n = c.arg[0].value;
  if (n < 0 || n > 999) {
    Driver_TraceNotSent("JSB176 memory channel %d does not fit the radio's field", n);
    return;
  }
  Send(copy, DriverCommand().Text("C").Decimal(static_cast<uint32_t>(n), 3));
  Radio_Pause(1);
}

void SetVolume(const OpCall& c, const Copy& copy) {
  switch (copy.kind) {
    case Kind::Nrd545: SetVolumeScaled(c.model, copy, c.arg[0].value); return;
    case Kind::Jst245: SendVolume(c.model, copy, c.arg[0].value); return;
    case Kind::Jsb176: SendLetterValue(c.model, copy, 'V', c.arg[0].value); return;
    case Kind::Nrd535: return;  // no volume command
  }
}

void Mute(const OpCall& c, const Copy& copy) {
  const int level = Db_GetConfig()->mutedAudioLevel;
  switch (copy.kind) {
    case Kind::Nrd545: SendVolume(c.model, copy, 0); return;
    case Kind::Jst245: SendVolume(c.model, copy, level); return;
    case Kind::Jsb176: SendLetterValue(c.model, copy, 'V', level); return;
    case Kind::Nrd535: return;
  }
}

void Unmute(const OpCall& c, const Copy& copy) {
  const int level = Db_GetConfig()->unmutedAudioLevel;
  switch (copy.kind) {
    case Kind::Nrd545: SendVolume(c.model, copy, StateOf(copy).volume); return;
    case Kind::Jst245: SendVolume(c.model, copy, level); return;
    case Kind::Jsb176: SendLetterValue(c.model, copy, 'V', level); return;
    case Kind::Nrd535: return;
  }
}

void PttOn(const OpCall&, const Copy& copy) {
  if (copy.kind == Kind::Jst245 || copy.kind == Kind::Jsb176) SendPaused(copy, "X1");
}
void PttOff(const OpCall&, const Copy& copy) {
  if (copy.kind == Kind::Jst245 || copy.kind == Kind::Jsb176) SendPaused(copy, "X0");
}

// ---- The library that no dispatcher calls ----

// The memory write's mode digit: the "D" table, only for the modes the
// radios store (LSB, USB, CW, FM, FMW, AM, RTTY).
bool MemoryModeDigit(int mode, char* digit) {
  if (mode < 0 || mode > 7 || mode == MODE_FSK) return false;
  *digit = kDDigits[mode];
  return true;
}

bool SendMemoryWrite(const RadioModel* row, const Copy& copy, int number) {
  const ChannelRecord* ch = Db_GetChannel(number);
  char mode = 0;
  if (!ch || !MemoryModeDigit(ch->rxMode, &mode)) {
    Driver_TraceNotSent("%s memory write of channel %d", row->prefix, number);
    return false;
  }
  Send(copy, DriverCommand().Format("S%.3d%d0%c%.10u%s", number, ch->attenuator == 1 ? 1 : 0, mode,
                                    static_cast<uint32_t>(ch->rxFrequency), copy.kind == Kind::Nrd545 ? "002" : "000"));
  return true;
}

bool SendChannelTune(const RadioModel* row, const Copy& copy, int number) {
  const ChannelRecord* ch = Db_GetChannel(number);
  if (!ch) return false;
  SendFrequency(row, copy, static_cast<uint32_t>(ch->rxFrequency));
  if (ch->rxMode != StateOf(copy).builderMode) {
    SendMode(copy, ch->rxMode);
    StateOf(copy).builderMode = ch->rxMode;
  }
  return true;
}

bool Library(const RadioModel* row, const Copy& copy, const char* name, int value) {
  auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  const bool nrd545 = copy.kind == Kind::Nrd545 || copy.kind == Kind::Jst245;
  if (nrd545) {
    if (is("channel")) return SendChannelTune(row, copy, value);
    if (is("memory")) return SendMemoryWrite(row, copy, value);
    if (is("MM21")) {
      SendText(copy, "MM21");
      return true;
    }
    if (is("volume")) {
      SetVolumeScaled(row, copy, value);
      return true;
    }
    if (is("volume 0")) {
      SendVolume(row, copy, 0);
      return true;
    }
    if (is("volume stored")) {
      SendVolume(row, copy, StateOf(copy).volume);
      return true;
    }
    if (is("init")) {
      StateOf(copy).volume = 0;
      RemoteOn(copy);
      return true;
    }
  }
  if (copy.kind == Kind::Jst245) {
    if (is("F00B")) {
      const uint32_t hz = static_cast<uint32_t>(value);
      if (!Fits(row, "receive", hz)) return false;
      Send(copy, DriverCommand().Text("F00").Decimal(hz, 8).Text("B"));
      return true;
    }
    if (is("H")) {
      SendText(copy, "H");
      StateOf(copy).remote = false;
      return true;
    }
    for (const char* fixed : {"G0", "G1", "G2", "X", "P0000", "P", "A1", "A2", "A3", "N0", "N1", "N2", "N", "B0",
                              "B1", "B2"}) {
      if (is(fixed)) {
        SendPaused(copy, fixed);
        return true;
      }
    }
  }
  if (copy.kind == Kind::Jsb176) {
    for (const char* fixed : {"A1", "A0", "T0", "T1", "N0", "N1", "N2"}) {
      if (is(fixed)) {
        SendPaused(copy, fixed);
        return true;
      }
    }
    if (is("Q") || is("R")) {
      SendLetterValue(row, copy, name[0], value);
      return true;
    }
    if (is("init")) {
      StateOf(copy).volume = 0;
      SendPaused(copy, "H1");
      return true;
    }
  }
  return false;
}

}  // namespace

bool Jrc_Send(int radioType, const char* name, int value) {
  const RadioModel& row = Radio_Model(radioType);
  const Copy* copy = CopyOf(&row);
  return copy && name && Library(&row, *copy, name, value);
}

constexpr FamilyOps kJrcOps = [] {
  FamilyOps f = MakeFamilyOps(
      "JRC",
      {
          {RadioOp::Init, WithCopy<Init>},
          {RadioOp::RemoteOn, WithCopy<DoRemoteOn>},
          {RadioOp::RemoteOff, WithCopy<DoRemoteOff>},
          {RadioOp::Close, WithCopy<Close>},
          {RadioOp::SetFrequency, WithCopy<SetFrequency>},
          {RadioOp::SetTxFrequency, WithCopy<SetTxFrequency>},
          {RadioOp::SetMode, WithCopy<SetMode>},
          {RadioOp::SelectMemory, WithCopy<SelectMemory>},
          {RadioOp::SetVolume, WithCopy<SetVolume>},
          {RadioOp::Mute, WithCopy<Mute>},
          {RadioOp::Unmute, WithCopy<Unmute>},
          {RadioOp::PttOn, WithCopy<PttOn>},
          {RadioOp::PttOff, WithCopy<PttOff>},
          // Every reply releases the command in flight; none is read.
          {RadioOp::OnReply, [](const OpCall&) { Radio_CommandAcknowledged(); }},
      });
  f.resetState = ResetState;
  return f;
}();
