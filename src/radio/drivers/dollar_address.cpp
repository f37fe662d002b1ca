/*
 * Turns radio operations into "$"-addressed ASCII commands and queues each with a closing CR. The
 * table at the end routes an operation to a handler, which fetches the model row's Copy through
 * CopyOf and does nothing when the row belongs to another family. The Copy supplies the address,
 * mode digits and set-up bandwidth, while its kind selects the number layout; DollarAddress_Send
 * reaches the same builders by command name. Nothing is remembered between calls, so a handler
 * depends only on its arguments and the constant Copy.
 */
#include "radio/drivers/dollar_address.h"

#include <cmath>
#include <cstring>

#include "radio/command_queue.h"
#include "radio/drivers/driver_command.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"

namespace dollar_address {

// Adding a kind means adding a case to each switch on it: in SendFrequency an unhandled kind would
// leave the command empty, and Send would still queue a lone CR.
enum class Kind : uint8_t { Rx3xx, Ra6790, Ra6830, Rf350Kwt, Rf590A };

struct Copy {
  Kind kind;
  const char* address;     // "$1", "$85", "$1," ahead of the command letters
  const char* modeLead;    // the mode command ahead of its digit
  char modes[16];          // mode digit by mode code 0..15
  char otherMode;          // for every other code
  int setupBandwidth;      // Hz, of the set-up's bandwidth step
};

}  // namespace dollar_address

using dollar_address::Copy;
using dollar_address::Kind;

// The digits are indexed by ModeCode: MODE_USB (1) picks '7' and goes out as "$1D7", MODE_AM (5)
// as "$1D1".
constexpr Copy kDollarRx3xx = {Kind::Rx3xx, "$1", "$1D",
                               {'6', '7', '3', '2', '2', '1', '6', '3', '6', '6', '6', '6', '6', '6', '6', '6'}, '6',
                               2700};
constexpr Copy kDollarRa6790 = {Kind::Ra6790, "$1", "$1D",
                                {'6', '7', '3', '2', '2', '1', '6', '3', '6', '6', '6', '6', '6', '6', '6', '6'}, '6',
                                3300};
// This copy numbers the sidebands differently from the "$1D" copies: MODE_LSB gives "$85D5" and
// MODE_USB "$85D4".
constexpr Copy kDollarRa6830 = {Kind::Ra6830, "$85", "$85D",
                                {'5', '4', '3', '2', '2', '1', '5', '5', '5', '5', '5', '5', '5', '5', '5', '5'}, '5',
                                3300};
// The mode lead has no comma although the address has one, so it cannot be built from the address.
// The bandwidth is 0 because SendBandwidth sends nothing for this kind.
constexpr Copy kDollarRf350Kwt = {Kind::Rf350Kwt, "$1,", "$1M",
                                  {'2', '1', '4', '2', '2', '3', '2', '2', '2', '2', '2', '2', '2', '2', '2', '6'},
                                  '2', 0};
constexpr Copy kDollarRf590A = {Kind::Rf590A, "$1,", "$1,D",
                                {'6', '7', '3', '2', '2', '1', '6', '3', '6', '6', '6', '6', '6', '6', '6', '5'}, '6',
                                2700};

namespace {

constexpr uint8_t CR = 0x0D;

// The cast cannot check what the row's pointer refers to, so the family test must come first. A
// null row or another family gives null, which callers treat as nothing to send.
const Copy* CopyOf(const RadioModel* row) {
  return row && row->family == FAMILY_DOLLAR_ADDRESS ? static_cast<const Copy*>(row->driver.family) : nullptr;
}

// The CR needs a byte of the command's 49, so a text may have at most 48 characters; with a longer
// one the command is marked as not fitting and is not queued.
void Send(DriverCommand cmd) { cmd.Byte(CR).Send(); }

void SendText(const char* text) { Send(DriverCommand().Text(text)); }

// The command behind the copy's address ("$1" + "K3").
void SendAddressed(const Copy& copy, const char* text) { Send(DriverCommand().Text(copy.address).Text(text)); }

// The frequency as MHz with six decimals, in the copy's layout; there is no
// digit field to overflow, the text is sent as printed.
void SendFrequency(const Copy& copy, uint32_t hz) {
  // A double holds every 32-bit hertz value closely enough for six decimals to give back the whole
  // hertz: 14250000 prints as 14.250000.
  const double mhz = hz / 1e6;
  DriverCommand cmd;
  switch (copy.kind) {
    // The widths 8 and 2 give the same text here, since even 0.000000 fills eight characters and
    // no padding blank appears.
    case Kind::Rx3xx: cmd.Format("$1F %8.6f", mhz); break;
    case Kind::Ra6790: cmd.Format("$1F %2.6f", mhz); break;
    case Kind::Ra6830: cmd.Format("$85F %2.6fTF", mhz); break;
    case Kind::Rf350Kwt: cmd.Format("$1F%8.6f", mhz); break;
    case Kind::Rf590A: cmd.Format("$1,F%8.6f", mhz); break;
  }
  Send(cmd);
}

void SendMode(const Copy& copy, int mode) {
  // The range test guards the array index; codes such as MODE_USB_D (22) take otherMode.
  const char digit = mode >= 0 && mode < 16 ? copy.modes[mode] : copy.otherMode;
  Send(DriverCommand().Text(copy.modeLead).Byte(static_cast<uint8_t>(digit)));
}

// The bandwidth step: kHz, held between the copy's lower limit and 16 kHz.
void SendBandwidth(const Copy& copy, double hz) {
  const bool rf590a = copy.kind == Kind::Rf590A;
  const double lowerBound = rf590a ? 150 : 100;
  // 2700 Hz becomes "$1I2.70" on the RX-3xx and 3300 Hz "$85I3.3" on the RA6830; 20000 Hz is held
  // at 16 kHz.
  double khz = hz / 1000;
  if (hz <= lowerBound) khz = lowerBound / 1000;
  if (hz >= 16000) khz = 16;
  DriverCommand cmd;
  switch (copy.kind) {
    case Kind::Rx3xx:
    case Kind::Ra6790: cmd.Format("$1I%2.2f", khz); break;
    case Kind::Ra6830: cmd.Format("$85I%2.1f", khz); break;
    case Kind::Rf590A: cmd.Format("$1,I%2.1f", khz); break;
    // Returning here skips the Send below, which would otherwise queue a bare CR.
    case Kind::Rf350Kwt: return;
  }
  Send(cmd);
}

// The RX-3xx mode selector, sent without the address.
void SendRx3xxSelector(int selector) {
  static constexpr const char* kTexts[] = {"M3", "M3", "M2", "M1"};
  SendText(selector >= 0 && selector <= 3 ? kTexts[selector] : "M1");
}

void SendRf590ASelector(int selector) {
  // The list is not in numeric order: selector 0 sends M4, 3 sends M1 and 4 sends M5. Values
  // outside 0 to 5 send M1.
  static constexpr const char* kTexts[] = {"$1,M4", "$1,M3", "$1,M2", "$1,M1", "$1,M5", "$1,M6"};
  SendText(selector >= 0 && selector <= 5 ? kTexts[selector] : "$1,M1");
}

void SendRaSelector(const Copy& copy, int selector) {
  // RA6790GM: 0 and 1 M5, 2 M6, 3 M7; RA6830JD the other way round.
  static constexpr const char* k6790[] = {"M5", "M5", "M6", "M7"};
  static constexpr const char* k6830[] = {"M7", "M7", "M6", "M5"};
  const char* const* texts = copy.kind == Kind::Ra6790 ? k6790 : k6830;
  // The fallback M5 equals entry 0 on the RA6790 but entry 3 on the RA6830, whose table runs the
  // other way.
  SendAddressed(copy, selector >= 0 && selector <= 3 ? texts[selector] : "M5");
}

// An offset printed with three decimals within the copy's limit; beyond it
// nothing is sent.
bool SendOffset(const Copy& copy, const char* letter, double value, double limit) {
  // The negated comparison also rejects a NaN, which fails every ordering test. A value exactly at
  // the limit, of either sign, is sent.
  if (!(std::fabs(value) <= limit)) {
    Driver_TraceNotSent("%s offset %.3f beyond %.0f", copy.address, value, limit);
    return false;
  }
  Send(DriverCommand().Text(copy.address).Text(letter).Format("%1.3f", value));
  return true;
}

// ---- Operations ----

void Init(const OpCall& c) {
  const Copy* copy = CopyOf(c.model);
  if (!copy) return;
  switch (copy->kind) {
    case Kind::Rx3xx: SendText("$1*R1"); return;
    case Kind::Ra6790: SendText("$1*S2"); return;
    // Four settings share one address and one CR, separated by commas.
    case Kind::Ra6830: SendText("$85*S2,M6,A0,S5"); return;
    case Kind::Rf350Kwt:
    case Kind::Rf590A: return;  // nothing to send
  }
}

void Close(const OpCall& c) {
  const Copy* copy = CopyOf(c.model);
  if (!copy) return;
  if (copy->kind == Kind::Rx3xx) SendText("$1*R0");
  if (copy->kind == Kind::Ra6790 || copy->kind == Kind::Ra6830) SendAddressed(*copy, "*S1");
}

void SetFrequency(const OpCall& c) {
  if (const Copy* copy = CopyOf(c.model)) SendFrequency(*copy, static_cast<uint32_t>(c.arg[0].value));
}
void SetMode(const OpCall& c) {
  if (const Copy* copy = CopyOf(c.model)) SendMode(*copy, c.arg[0].value);
}
void SendI(const OpCall& c) {
  if (const Copy* copy = CopyOf(c.model)) SendBandwidth(*copy, copy->setupBandwidth);
}

bool Is(const OpCall& c, Kind kind) {
  const Copy* copy = CopyOf(c.model);
  return copy && copy->kind == kind;
}

void SendK3(const OpCall& c) {
  if (Is(c, Kind::Rx3xx)) SendText("$1K3");
}
void SendQ(const OpCall& c) {
  if (Is(c, Kind::Rx3xx)) SendText("$1Q0");  // 0 whatever the argument
}
void SendM3(const OpCall& c) {
  if (Is(c, Kind::Rx3xx)) SendRx3xxSelector(c.arg[0].value);
}
void SendN(const OpCall& c) {
  if (!Is(c, Kind::Rx3xx)) return;
  const int n = c.arg[0].value;
  // The value is held to 0 to 2000, so -5 sends "$1N0" and 2500 sends "$1N2000".
  Send(DriverCommand().Format("$1N%d", n < 0 ? 0 : n > 2000 ? 2000 : n));
}
void SendP(const OpCall& c) {
  // The offset is fixed at zero and goes out as "$1P0.000"; naming the copy directly is right
  // because the kind has just been tested.
  if (Is(c, Kind::Rx3xx)) SendOffset(kDollarRx3xx, "P", 0, 2000);
}
void SendA0(const OpCall& c) {
  if (Is(c, Kind::Rf590A)) SendText("$1,A0");
}
void SendM4(const OpCall& c) {
  if (Is(c, Kind::Rf590A)) SendRf590ASelector(c.arg[0].value);
}
void PttOn(const OpCall& c) {
  if (Is(c, Kind::Rf350Kwt)) SendText("$1,K1");
}
void PttOff(const OpCall& c) {
  if (Is(c, Kind::Rf350Kwt)) SendText("$1,K0");
}
void RemoteOff(const OpCall& c) {
  if (Is(c, Kind::Rf350Kwt)) SendText("$1,Q1");
}

bool SendLibrary(const Copy& copy, const char* name, double value) {
  auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  const Kind k = copy.kind;
  const bool ra = k == Kind::Ra6790 || k == Kind::Ra6830;
  // The conversion drops the fraction, so a selector of 2.9 acts as 2.
  const int v = static_cast<int>(value);
  // The RF350KWT is excluded because SendBandwidth sends nothing for it, and true would report a
  // command that never went out.
  if (is("I") && k != Kind::Rf350Kwt) {
    SendBandwidth(copy, value);
    return true;
  }
  if (is("M")) {
    if (k == Kind::Rx3xx) SendRx3xxSelector(v);
    if (ra) SendRaSelector(copy, v);
    if (k == Kind::Rf590A) SendRf590ASelector(v);
    return k != Kind::Rf350Kwt;
  }
  // The offset must be handled before the RX-3xx block, which ends in false for names it does not
  // list.
  if (is("P") && (k == Kind::Rx3xx || ra)) return SendOffset(copy, "P", value, 2000);
  if (k == Kind::Rx3xx) {
    if (is("K1")) SendText("$1K1");
    else if (is("Q")) SendText("$1Q0");
    else if (is("N")) Send(DriverCommand().Format("$1N%d", v < 0 ? 0 : v > 2000 ? 2000 : v));
    else return false;
    return true;
  }
  if (ra && is("A0")) {
    SendAddressed(copy, "A0");
    return true;
  }
  if (k == Kind::Rf350Kwt && is("Q0")) {
    SendText("$1,Q0");
    return true;
  }
  if (k == Kind::Rf590A) {
    if (is("A")) Send(DriverCommand().Format("$1,A%d", v));
    else if (is("A20") || is("N1") || is("N0")) SendAddressed(copy, name);
    else if (is("B")) return SendOffset(copy, "B", value, 9990);
    else return false;
    return true;
  }
  return false;
}

}  // namespace

bool DollarAddress_Send(int radioType, const char* name, double value) {
  const Copy* copy = CopyOf(&Radio_Model(radioType));
  // The null test on name must precede SendLibrary, which hands it to strcmp.
  return copy && name && SendLibrary(*copy, name, value);
}

// One table serves all five copies, so operations that belong to one model test the kind in their
// handler and send nothing for the rest.
constexpr FamilyOps kDollarAddressOps = MakeFamilyOps(
    "dollar address",
    {
        {RadioOp::Init, Init},
        {RadioOp::SetFrequency, SetFrequency},
        {RadioOp::SetMode, SetMode},
        {RadioOp::Close, Close},
        {RadioOp::SendI, SendI},
        {RadioOp::SendK3, SendK3},
        {RadioOp::SendQ, SendQ},
        {RadioOp::SendM3, SendM3},
        {RadioOp::SendN, SendN},
        {RadioOp::SendP, SendP},
        {RadioOp::SendA0, SendA0},
        {RadioOp::SendM4, SendM4},
        {RadioOp::PttOn, PttOn},
        {RadioOp::PttOff, PttOff},
        {RadioOp::RemoteOff, RemoteOff},
        // The RF350KWT's radio timer has nothing to do.
        {RadioOp::OnTimer, [](const OpCall&) {}},
        // Every reply releases the command in flight; none is read.
        {RadioOp::OnReply, [](const OpCall&) { Radio_CommandAcknowledged(); }},
    });
