/*
 * Builds the text commands of eight receiver and transceiver families and sends them through
 * DriverCommand with the line end each family expects. Dispatched operations arrive through the
 * FamilyOps tables at the end, take their value or channel record from the OpCall, and look up
 * mode names in one ModeTable per family. Commands outside the tables are reached by name through
 * SmallText_Send, or through the two channel functions for the DX-77T and XK2100. The only state
 * is the last mode sent by the Drake and DX-77T channel functions, which saves repeating an
 * unchanged mode and is put back by each table's resetState.
 */
#include "radio/drivers/small_text.h"

#include <cstring>

#include "core/db/db.h"
#include "core/db/db_image.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_command.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"

namespace {

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

// These senders add the line end and send at once, so the command passed in must be complete. It
// is taken by value, which leaves the caller's own object without the line end.
void SendCr(DriverCommand cmd) { cmd.Byte(CR).Send(); }
void SendLf(DriverCommand cmd) { cmd.Byte(LF).Send(); }
// LF ahead and CR behind (EK890, EK896, XK2100).
void SendLfCr(DriverCommand cmd) { cmd.Byte(CR).Send(); }
// Starts a command that already holds its leading LF. It belongs together with SendLfCr, which
// adds only the closing CR.
DriverCommand LfLead() {
  DriverCommand cmd;
  cmd.Byte(LF);
  return cmd;
}

// A mode code's entry of one driver's table: codes 0..8, 15 and the rest.
struct ModeTable {
  // Indexed by the mode code: 0 to 5 are LSB, USB, CW, FM, FMW and AM, and 7 is RTTY.
  const char* byCode[9];
  const char* code15;
  const char* other;
  // nullptr: the driver has no name for the mode.
  const char* Of(int mode) const {
    // The range check comes before the lookup, so negative codes, 9 to 14 and those above 15 get
    // the entry for the rest instead of reading past the array.
    if (mode >= 0 && mode <= 8) return byCode[mode];
    return mode == 15 ? code15 : other;
  }
};

// Only the EK890 and XK2100 tables hold nullptr, and their users test for it. The other tables go
// straight into Text, so an entry set to nullptr there would need a test at each place that uses
// it.
constexpr ModeTable kWjModes = {{"5", "4", "3", "2", "2", "1", "5", "4", "5"}, "5", "5"};
constexpr ModeTable kDrakeModes = {{"2", "1", "4", "5", "1", "6", "1", "3", "1"}, "1", "1"};
constexpr ModeTable kDxModes = {{"0", "1", "2", "5", "5", "4", "0", "0", "3"}, "0", "0"};
constexpr ModeTable kEk2000Modes = {{"3", "2", "5", "9", "9", "2", "3", "3", "3"}, "3", "3"};
constexpr ModeTable kEk890Modes = {{"I3", "I2", "I5", nullptr, nullptr, "I1", "I3", nullptr, "I3"}, "I3", "I3"};
constexpr ModeTable kHf2050Modes = {{"LS", "US", "CW", "LS", "LS", "AM", "LS", "LS", "LS"}, "IS", "LS"};
constexpr ModeTable kAdatModes = {{"02", "03", "01", "08", "03", "05", "03", "03", "00"}, "03", "03"};
constexpr ModeTable kXkModes = {{"I3", "I2", "I5", "I9", nullptr, "I1", "I6", "I3", "I2"}, "I13", "I2"};

int Hz(const OpCall& c) { return c.arg[0].value; }
int Mode(const OpCall& c) { return c.arg[0].value; }

void Acknowledge(const OpCall&) { Radio_CommandAcknowledged(); }
void Nothing(const OpCall&) {}

// ---- WJ8711, HF1000 ----

void WjSetFrequency(const OpCall& c) { SendLf(DriverCommand().Format("FRQ %8.6f", Hz(c) / 1e6)); }
// USB, code 1, is sent as "DET 4"; codes without an entry of their own are sent as "DET 5", like
// LSB.
void WjSetMode(const OpCall& c) { SendLf(DriverCommand().Text("DET ").Text(kWjModes.Of(Mode(c)))); }

// ---- Drake R8, R8A, R8B ----

// The last mode the channel operation sent; the program starts in LSB.
int g_drakeMode = MODE_LSB;

void DrakeSendFrequency(int hz) {
  double mhz = hz / 1e6;
  // A frequency outside 0.1 to 30 MHz is moved to the nearer limit, not refused: 50000 Hz is sent
  // as "F 0.10000". Five decimals of a MHz leave steps of 10 Hz.
  if (mhz < 0.1) mhz = 0.1;
  if (mhz > 30) mhz = 30;
  SendCr(DriverCommand().Format("F %3.5f", mhz));
}
void DrakeSendMode(int mode) { SendCr(DriverCommand().Byte('M').Text(kDrakeModes.Of(mode))); }

void DrakeSetChannel(const OpCall& c) {
  const ChannelRecord* r = c.arg[0].record;
  if (!r) return;
  DrakeSendFrequency(r->rxFrequency);
  // The mode follows the frequency only when it differs from the last channel's. As the stored
  // mode begins as LSB, a first channel in LSB sends its frequency alone.
  if (r->rxMode != g_drakeMode) {
    DrakeSendMode(r->rxMode);
    g_drakeMode = r->rxMode;
  }
}
void DrakeSetFrequency(const OpCall& c) { DrakeSendFrequency(Hz(c)); }
// The emulation's mode leaves the stored one alone.
void DrakeSetMode(const OpCall& c) { DrakeSendMode(Mode(c)); }

// ---- DX-77T ----

// "AL0A" and "AL0B" with eight digits from tens of MHz down to Hz, 200 ms
// apart; from 100 MHz the eight digits cannot hold it and nothing is sent.
void DxSendFrequency(const char* lead, int hz) {
  // The sign is tested before the cast, which would turn a negative value into a large positive
  // one.
  if (hz < 0 || !DriverFrame_FitsDigits(static_cast<uint32_t>(hz), 8)) {
    Driver_TraceNotSent("AL0A frequency %d Hz", hz);
    return;
  }
  const uint32_t f = static_cast<uint32_t>(hz);
  // The lead command goes first, then the same frequency twice. For 14250000 Hz in the frequency
  // operation that is "AL1A1", "AL0A14250000", the pause and "AL0B14250000".
  SendCr(DriverCommand().Text(lead));
  SendCr(DriverCommand().Text("AL0A").Decimal(f, 8));
  Radio_Pause(200);
  SendCr(DriverCommand().Text("AL0B").Decimal(f, 8));
}
void DxSetFrequency(const OpCall& c) { DxSendFrequency("AL1A1", Hz(c)); }

// The mode the library's channel tune sent last; none at start.
int g_dxBuilderMode = -1;
// Sends the mode on every call and leaves g_dxBuilderMode alone, so SmallText_SendDx77Channel
// compares only with modes it sent itself.
void DxSetMode(const OpCall& c) { SendCr(DriverCommand().Text("AL2G").Text(kDxModes.Of(Mode(c)))); }

// ---- EK2000 ----

void Ek2000SetFrequency(const OpCall& c) {
  int hz = Hz(c);
  // Held to 10 kHz up to 30 MHz: 5000 Hz is sent as "A00F10000", so a frequency is sent for any
  // argument.
  if (hz < 10000) hz = 10000;
  if (hz > 30000000) hz = 30000000;
  SendLf(DriverCommand().Format("A00F%d", hz));
}
void Ek2000SetMode(const OpCall& c) { SendLf(DriverCommand().Text("A00I").Text(kEk2000Modes.Of(Mode(c)))); }
void Ek2000Init(const OpCall&) { SendLf(DriverCommand().Text("A00REM0")); }
// The commas leave the fields between empty; only the last one is set, to 1 here and to 0 in
// Ek2000Unmute.
void Ek2000Mute(const OpCall&) { SendLf(DriverCommand().Text("A00CFGK,,,,,,,1")); }
void Ek2000Unmute(const OpCall&) { SendLf(DriverCommand().Text("A00CFGK,,,,,,,0")); }
void Ek2000Close(const OpCall&) { SendLf(DriverCommand().Text("A00REM1")); }

// ---- EK890, EK896 ----

// Frequency and mode name in one command. FM, FMW and RTTY have no name
// on these receivers: the frequency goes alone and the mode stays as set.
void Ek890SetChannel(const OpCall& c) {
  const ChannelRecord* r = c.arg[0].record;
  if (!r) return;
  DriverCommand cmd = LfLead();
  cmd.Format("A00F%d", static_cast<int>(r->rxFrequency));
  // USB on 14250000 Hz gives "A00F14250000,I2" between LF and CR. Without a name the comma is left
  // out as well.
  if (const char* name = kEk890Modes.Of(r->rxMode)) cmd.Byte(',').Text(name);
  SendLfCr(cmd);
}

// ---- HF2050 ----

void Hf2050Init(const OpCall&) { SendCr(DriverCommand().Text("UN 00; BW 3200; SQ 0; NB 0; BF 0; RF 0;")); }
void Hf2050SetFrequency(const OpCall& c) { SendCr(DriverCommand().Format("FR %8.2f", Hz(c) / 1e6)); }
void Hf2050SetMode(const OpCall& c) { SendCr(DriverCommand().Text("MO ").Text(kHf2050Modes.Of(Mode(c)))); }

// ---- ADAT ----

// Whole kHz: four digits from MHz below 10 MHz, five from tens of MHz,
// then "000"; from 100 MHz nothing is sent.
void AdatSetFrequency(const OpCall& c) {
  const int hz = Hz(c);
  // The sign is tested on the Hz, because -500 / 1000 is 0 and would pass as a frequency after the
  // division.
  if (hz < 0 || !DriverFrame_FitsDigits(static_cast<uint32_t>(hz / 1000), 5)) {
    Driver_TraceNotSent("$FR1 frequency %d Hz", hz);
    return;
  }
  const uint32_t khz = static_cast<uint32_t>(hz / 1000);
  // 7100500 Hz becomes "$FR1:7100000" and 14250000 Hz becomes "$FR1:14250000"; what lies below 1
  // kHz is replaced by zeros.
  SendCr(DriverCommand().Text("$FR1:").Decimal(khz, hz >= 10000000 ? 5 : 4).Text("000"));
}
void AdatSetMode(const OpCall& c) { SendCr(DriverCommand().Text("$MOD:").Text(kAdatModes.Of(Mode(c)))); }
void AdatText(const char* text) { SendCr(DriverCommand().Text(text)); }

// ---- XK2100 ----

void XkSendFrequency(int hz) { SendLfCr(LfLead().Format("F%d", hz)); }
void XkSetFrequency(const OpCall& c) { XkSendFrequency(Hz(c)); }
// Mode name and frequency in one command; FMW has no name here and the
// frequency goes alone.
void XkSetChannel(const OpCall& c) {
  const ChannelRecord* r = c.arg[0].record;
  if (!r) return;
  const char* name = kXkModes.Of(r->rxMode);
  if (!name) {
    XkSendFrequency(r->rxFrequency);
    return;
  }
  // USB on 14250000 Hz gives "I2,F14250000". The mode stands first here, while the EK890 takes the
  // frequency first.
  SendLfCr(LfLead().Text(name).Format(",F%d", static_cast<int>(r->rxFrequency)));
}
// "RCL" and two digits; channel 0 is sent as 1, and past 99 the two digits
// cannot hold it.
void XkSelectMemory(const OpCall& c) {
  // Negative channels become 1 as well, so only the upper end needs a check. Channel 7 is sent as
  // "RCL07".
  const int ch = c.arg[0].value <= 0 ? 1 : c.arg[0].value;
  if (ch > 99) {
    Driver_TraceNotSent("RCL channel %d", ch);
    return;
  }
  SendLfCr(LfLead().Text("RCL").Decimal(static_cast<uint32_t>(ch), 2));
}
void XkPttOn(const OpCall&) { SendLfCr(LfLead().Text("X1")); }
void XkPttOff(const OpCall&) { SendLfCr(LfLead().Text("X0")); }

// ---- Library ----

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Looks the name up first among the fixed commands, where the name is itself the text to send and
// the value is ignored, then among those that use the value. False means an unknown name or a
// value that was refused, and in both cases nothing was sent.
bool DxLibrary(const char* name, int value) {
  static constexpr const char* kPlain[] = {
      "AL2I01", "AL2I02", "X",     "AL2H00", "AL2H11", "AL2H10", "AL2H01", "AL2K0",   "AL2K1",  "AL2E1",
      "AL2E0",  "AL2C1",  "AL2C0", "AL2D1",  "AL2D0",  "AL2F1",  "AL2F0",  "AL2M1",   "AL2M0",  "AL2N1",
      "AL2J00", "AL2J01", "AL2WE01", "AL2WC01",
  };
  for (const char* t : kPlain) {
    if (Is(name, t)) {
      SendCr(DriverCommand().Text(t));
      return true;
    }
  }
  if (Is(name, "memory")) {
    // "S", channel, the added-flag digit, "0", the mode digit, ten digits
    // of the receive frequency and "000". The radio stores LSB, USB, CW,
    // FM, FMW, AM and RTTY only: any other mode is not written.
    static constexpr char kMemoryModes[8] = {'3', '2', '1', '5', '5', '4', 0, '0'};
    // The range is tested before the database is asked; 999 is the highest number the three
    // channel digits can hold.
    const ChannelRecord* ch = value >= 0 && value <= 999 ? Db_GetChannel(value) : nullptr;
    // The mode must be known to lie in 0 to 7 before it indexes the table, and the zero entry at 6
    // refuses that code. These digits differ from kDxModes (LSB is 3 here but 0 there), so one
    // table cannot replace the other.
    if (!ch || ch->rxMode < 0 || ch->rxMode > 7 || !kMemoryModes[ch->rxMode] || ch->rxFrequency < 0) {
      Driver_TraceNotSent("DX77T memory write of channel %d", value);
      return false;
    }
    // Channel 5 with the attenuator field at 1, in USB on 14250000 Hz, gives
    // "S0051020014250000000".
    SendCr(DriverCommand().Format("S%.3d%d0%c%.10d000", value, ch->attenuator == 1 ? 1 : 0, kMemoryModes[ch->rxMode],
                                  static_cast<int>(ch->rxFrequency)));
    return true;
  }
  if (Is(name, "AL1A2")) {
    // Checked here although DxSendFrequency checks again, because that function returns nothing
    // and the caller has to learn that the value was refused.
    if (value < 0 || !DriverFrame_FitsDigits(static_cast<uint32_t>(value), 8)) return false;
    DxSendFrequency("AL1A2", value);
    return true;
  }
  return false;
}

bool Ek2000Library(const char* name, int value) {
  if (Is(name, "A00W")) {
    // The number is padded with blanks to four places, not zeros: 50 gives "A00W  50".
    SendLf(DriverCommand().Format("A00W%4i", value));
    return true;
  }
  for (const char* t : {"A00PA0", "A00PA1", "A00NB0", "A00NB1", "A00NF0", "A00NF1"}) {
    if (Is(name, t)) {
      SendLf(DriverCommand().Text(t));
      return true;
    }
  }
  if (Is(name, "A00AGC")) {
    // Values 0 and 1 share a text, and 2 and 3 are not in numeric order: 2 sends "A00AGC 3" and 3
    // sends "A00AGC 2". Any value outside 0 to 3 also sends "A00AGC 2".
    static constexpr const char* kTexts[] = {"A00AGC 1", "A00AGC 1", "A00AGC 3", "A00AGC 2"};
    SendLf(DriverCommand().Text(value >= 0 && value <= 3 ? kTexts[value] : "A00AGC 2"));
    return true;
  }
  return false;
}

bool Hf2050Library(const char* name, int value) {
  if (Is(name, "BW")) {
    // Raised to the next of the radio's four filters.
    const int bw = value <= 300 ? 300 : value <= 1000 ? 1000 : value <= 3200 ? 3200 : 6000;
    // 2400 is sent as "BW 3200", and anything above 3200 as "BW 6000", the widest.
    SendCr(DriverCommand().Format("BW %d", bw));
    return true;
  }
  if (Is(name, "SQ")) {
    // Level 0..255 to squelch 0..15 in steps of 17.
    const int sq = value <= 0 ? 0 : value >= 239 ? 15 : (value - 1) / 17 + 1;
    // Levels 1 to 17 give 1, 18 gives 2 and 100 gives 6. Level 238 still gives 14; from 239 it is
    // 15, which also holds values past 255 at the top.
    SendCr(DriverCommand().Format("SQ %d", sq));
    return true;
  }
  // Only these two texts are accepted; another RF value makes the function return false.
  if (Is(name, "RF 40") || Is(name, "RF 0")) {
    SendCr(DriverCommand().Text(name));
    return true;
  }
  if (Is(name, "AG")) {
    static constexpr const char* kTexts[] = {"AG OF", "AG SL", "AG SL", "AG FA"};
    // The table is read only for 0 to 3; other values fall back to "AG SL", the text of 1 and 2.
    SendCr(DriverCommand().Text(value >= 0 && value <= 3 ? kTexts[value] : "AG SL"));
    return true;
  }
  return false;
}

}  // namespace

bool SmallText_Send(int radioType, const char* name, int value) {
  // The libraries compare the name with strcmp, which must not be given a null pointer.
  if (!name) return false;
  switch (radioType) {
    case RADIO_DX77T: return DxLibrary(name, value);
    case RADIO_EK2000: return Ek2000Library(name, value);
    case RADIO_HF2050: return Hf2050Library(name, value);
    default: return false;
  }
}

bool SmallText_SendDx77Channel(const ChannelRecord& r) {
  // Refusing before anything is sent also keeps the mode command and g_dxBuilderMode untouched, so
  // a refused channel does not change what the next one is compared with.
  if (r.rxFrequency < 0 || !DriverFrame_FitsDigits(static_cast<uint32_t>(r.rxFrequency), 8)) {
    Driver_TraceNotSent("AL0A frequency %d Hz", static_cast<int>(r.rxFrequency));
    return false;
  }
  DxSendFrequency("AL1A1", r.rxFrequency);
  // After a reset the stored mode is -1, which matches none of the named modes, so the first
  // channel sends its mode even when it is LSB.
  if (r.rxMode != g_dxBuilderMode) {
    SendCr(DriverCommand().Text("AL2G").Text(kDxModes.Of(r.rxMode)));
    g_dxBuilderMode = r.rxMode;
  }
  return true;
}

// The mode: the receive mode's name when both are equal, else "I12" when
// the receive mode's code is the lower, "I11" otherwise; then both
// frequencies.
bool SmallText_SendXk2100Channel(const ChannelRecord& r) {
  // Receive in USB (1) with transmit in AM (5) gives "I12"; the other way round gives "I11".
  const char* mode = r.rxMode == r.txMode ? kXkModes.Of(r.rxMode) : r.rxMode < r.txMode ? "I12" : "I11";
  // Equal FMW modes have no name, so the mode command is skipped and the radio gets only the
  // frequencies.
  if (mode) SendLfCr(LfLead().Text(mode));
  // A command of its own, receive frequency first: "F14250000,14300000".
  SendLfCr(LfLead().Format("F%d,%d", static_cast<int>(r.rxFrequency), static_cast<int>(r.txFrequency)));
  return true;
}

constexpr FamilyOps kWj8711Ops = MakeFamilyOps("WJ8711", {
                                                             {RadioOp::Init, Nothing},
                                                             {RadioOp::SetFrequency, WjSetFrequency},
                                                             {RadioOp::SetMode, WjSetMode},
                                                             {RadioOp::OnReply, Acknowledge},
                                                         });

// The table is made by a lambda because resetState is set on the finished table, beside the list
// of operations. It puts the stored mode back to the same LSB it has at program start.
constexpr FamilyOps kDrakeR8Ops = [] {
  FamilyOps f = MakeFamilyOps("Drake R8", {
                                              {RadioOp::SetChannel, DrakeSetChannel},
                                              {RadioOp::SetFrequency, DrakeSetFrequency},
                                              {RadioOp::SetMode, DrakeSetMode},
                                              {RadioOp::OnReply, Acknowledge},
                                          });
  f.resetState = [] { g_drakeMode = MODE_LSB; };
  return f;
}();

// Its replies reach no driver: the queue moves on its pacing.
constexpr FamilyOps kDx77Ops = [] {
  FamilyOps f = MakeFamilyOps("DX-77T", {
                                            {RadioOp::SetFrequency, DxSetFrequency},
                                            {RadioOp::SetMode, DxSetMode},
                                        });
  f.resetState = [] { g_dxBuilderMode = -1; };
  return f;
}();

constexpr FamilyOps kEk2000Ops = MakeFamilyOps("EK2000", {
                                                             {RadioOp::Init, Ek2000Init},
                                                             {RadioOp::SetFrequency, Ek2000SetFrequency},
                                                             {RadioOp::SetMode, Ek2000SetMode},
                                                             {RadioOp::Mute, Ek2000Mute},
                                                             {RadioOp::Unmute, Ek2000Unmute},
                                                             {RadioOp::Close, Ek2000Close},
                                                             {RadioOp::OnReply, Acknowledge},
                                                         });

// There is no entry for frequency or mode alone: these receivers are tuned only by the channel
// operation, which carries both.
constexpr FamilyOps kEk890Ops = MakeFamilyOps("EK890", {
                                                           {RadioOp::SetChannel, Ek890SetChannel},
                                                           // Remote on and off send nothing.
                                                           {RadioOp::RemoteOn, Nothing},
                                                           {RadioOp::RemoteOff, Nothing},
                                                           {RadioOp::OnReply, Acknowledge},
                                                       });

constexpr FamilyOps kHf2050Ops = MakeFamilyOps("HF2050", {
                                                             {RadioOp::Init, Hf2050Init},
                                                             {RadioOp::SetFrequency, Hf2050SetFrequency},
                                                             {RadioOp::SetMode, Hf2050SetMode},
                                                             {RadioOp::Close, Nothing},
                                                             {RadioOp::OnReply, Acknowledge},
                                                         });

// The paired operations differ only in the end of their text: ">" turns on and "<" turns off,
// while keying uses 01 and 00.
constexpr FamilyOps kAdatOps = MakeFamilyOps("ADAT", {
                                                         {RadioOp::SetFrequency, AdatSetFrequency},
                                                         {RadioOp::SetMode, AdatSetMode},
                                                         {RadioOp::RemoteOn, [](const OpCall&) { AdatText("$VRU>"); }},
                                                         {RadioOp::RemoteOff, [](const OpCall&) { AdatText("$VRU<"); }},
                                                         {RadioOp::ScanStart, [](const OpCall&) { AdatText("$BYP>"); }},
                                                         {RadioOp::ScanStop, [](const OpCall&) { AdatText("$BYP<"); }},
                                                         {RadioOp::PttOn, [](const OpCall&) { AdatText("$MOX:01"); }},
                                                         {RadioOp::PttOff, [](const OpCall&) { AdatText("$MOX:00"); }},
                                                         {RadioOp::OnReply, Acknowledge},
                                                     });

// SetChannel sends the receive side only; separate receive and transmit frequencies go through
// SmallText_SendXk2100Channel, which has no entry here.
constexpr FamilyOps kXk2100Ops = MakeFamilyOps("XK2100", {
                                                             {RadioOp::SetFrequency, XkSetFrequency},
                                                             // The emulation's mode is not sent.
                                                             {RadioOp::SetMode, Nothing},
                                                             {RadioOp::SetChannel, XkSetChannel},
                                                             {RadioOp::SelectMemory, XkSelectMemory},
                                                             {RadioOp::PttOn, XkPttOn},
                                                             {RadioOp::PttOff, XkPttOff},
                                                             {RadioOp::OnReply, Acknowledge},
                                                         });
