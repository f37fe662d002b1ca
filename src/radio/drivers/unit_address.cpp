/*
 * Turns radio operations into short text commands for one family of receivers and systems. The
 * model's row yields a Copy, whose library decides which commands apply and whose prefix leads the
 * text; Send closes each command with CR. Two routes lead in: the operation table at the end,
 * called with an OpCall, and UnitAddress_Send, which looks a command up by name. A model of
 * another family has no Copy, so either route sends nothing for it. For the multi-unit system the
 * address is part of the command text, and the start-up and shutdown sequences pause after each
 * command.
 */
#include "radio/drivers/unit_address.h"

#include <cmath>
#include <cstring>

#include "radio/command_queue.h"
#include "radio/drivers/driver_command.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"

namespace unit_address {

// The command set a copy speaks. R2411U shares most R3030 commands but differs at start-up, at
// close and in the audio commands, so it has its own value.
enum class Library : uint8_t { Receiver, R3030, R2411U, T4150 };

struct Copy {
  Library library;
  const char* prefix;  // STX bytes and the unit address (the receiver unit's for the systems)
};

}  // namespace unit_address

using unit_address::Copy;
using unit_address::Library;

// The literals are split after \x02 because a hex escape takes in every hex digit that follows;
// joined, the address digits would become part of the escape. The header's extern declaration
// gives these constexpr objects external linkage, so its include has to stay.
constexpr Copy kUnitLcr2000 = {Library::Receiver, "\x02" "001"};
constexpr Copy kUnitR3030Stx1 = {Library::R3030, "\x02" "01"};
constexpr Copy kUnitR3030Stx2 = {Library::R3030, "\x02\x02" "01"};
constexpr Copy kUnitR3030Stx3 = {Library::R3030, "\x02\x02\x02" "01"};
constexpr Copy kUnitR2411U = {Library::R2411U, "\x02" "1"};
constexpr Copy kUnitT4150 = {Library::T4150, "\x02" "001"};

namespace {

constexpr uint8_t STX = 0x02, CR = 0x0D;

// The family test has to come before the cast: the row's pointer means a Copy only in rows of this
// family. Callers treat null as "not ours" and send nothing.
const Copy* CopyOf(const RadioModel* row) {
  return row && row->family == FAMILY_UNIT_ADDRESS ? static_cast<const Copy*>(row->driver.family) : nullptr;
}

// A command behind the copy's own prefix.
DriverCommand Behind(const Copy& copy) {
  DriverCommand cmd;
  cmd.Text(copy.prefix);
  return cmd;
}

// A command of one unit of the T4150 system ("001", "100", "123" lead its text).
DriverCommand Unit() {
  DriverCommand cmd;
  cmd.Byte(STX);
  return cmd;
}

// Takes the command by value, so the CR goes on a copy and the caller's command stays without it.
void Send(DriverCommand cmd, uint8_t* slot = nullptr) { cmd.Byte(CR).Send(slot); }

// Eight digits of the frequency held to what every unit tunes.
uint32_t Clamped(int hz) {
  // The unsigned cast makes one upper test enough for negatives too: -1 becomes 4294967295 and is
  // held to 30000000. A frequency of 5000 goes out as 10000.
  const uint32_t f = static_cast<uint32_t>(hz);
  return f < 10000u ? 10000u : f > 30000000u ? 30000000u : f;
}

// Mode letters by mode code: the receiver unit's (and the LCR2000's), the
// R3030's and the transmitter unit's; L for any code not listed.
constexpr const char* kReceiverLetters[16] = {"L", "U", "C", "F", "F", "A", "L", "L",
                                              "L", "L", "L", "L", "L", "L", "L", "I"};
constexpr const char* kR3030Letters[16] = {"L", "U", "C", "F", "F", "A", "L", "L",
                                           "L", "L", "L", "L", "L", "L", "L", "L"};
// Code 6 gives the two-character "FS" here, while both receiver tables give "L" for it, so letters
// are strings and not single characters.
constexpr const char* kTransmitterLetters[16] = {"L", "U", "C", "F", "F", "A", "FS", "L",
                                                 "L", "L", "L", "L", "L", "L", "L", "I"};

// Taking the array by reference fixes its length at 16, so a table of another size does not
// compile and the range test always matches the table.
const char* Letter(const char* const (&table)[16], int mode) { return mode >= 0 && mode < 16 ? table[mode] : "L"; }

const char* ReceiverLetter(const Copy& copy, int mode) {
  // The R2411U falls to the R3030 table. The two tables differ only at code 15, "I" against "L".
  return Letter(copy.library == Library::Receiver || copy.library == Library::T4150 ? kReceiverLetters : kR3030Letters,
                mode);
}

// The receiver gain text of a level as stored (0..255).
void AppendGain(DriverCommand& cmd, int level) {
  // Level 40 is the zero point. Level 45 gives "GA+ 5", padded to two places with a blank, and
  // level 39 gives "GA-1" without padding. Level 1 gives "GA-39", the same text as 0 and negative
  // levels.
  if (level >= 40)
    cmd.Format("GA+%2i", level - 40);
  else if (level >= 1)
    cmd.Format("GA-%1i", 40 - level);
  else
    cmd.Text("GA-39");
}

// The R3030 bandwidth code, each range tested against the bandwidth itself
// (the set-up's 2700 Hz is code 3).
int R3030BandwidthCode(double hz) {
  if (hz <= 500) return 0;
  if (hz <= 1000) return 1;
  if (hz <= 2000) return 2;
  if (hz <= 2700) return 3;
  if (hz <= 3200) return 4;
  // The only bound that excludes its own value: 7999 Hz is code 5, 8000 Hz is code 6.
  if (hz < 8000) return 5;
  return 6;
}

// The wide steps above the 100 Hz (receiver) or 50/100 Hz (transmitter) ones.
int WideStep(double hz) {
  // The list must stay ascending, since the first step not below the bandwidth wins: 3600 gives
  // 4000, and 14001 passes them all and gives 16000.
  for (int step : {4000, 5000, 6000, 7000, 8000, 9000, 10000, 12000, 14000})
    if (hz <= step) return step;
  return 16000;
}

// The receiver library's bandwidth step in Hz: the next 100 Hz from 100 to
// 3500 Hz, then the wide steps.
int ReceiverBandwidthStep(double hz) {
  if (hz <= 100) return 100;
  // Rounds up, so the step is never narrower than asked: 2750 / 100 is 27.5, which becomes 28 and
  // then 2800.
  if (hz <= 3500) return static_cast<int>(std::ceil(hz / 100)) * 100;
  return WideStep(hz);
}

// The transmitter's: the next 50 Hz up to 700 Hz, 100 Hz up to 3500 Hz, then
// the wide steps.
int TransmitterBandwidthStep(int hz) {
  if (hz <= 100) return 100;
  // Adding one less than the step before the integer division rounds up: 510 + 49 is 559, which
  // divides to 11 and gives 550. An exact 500 stays 500.
  if (hz <= 700) return (hz + 49) / 50 * 50;
  if (hz <= 3500) return (hz + 99) / 100 * 100;
  return WideStep(hz);
}

// ---- Operations ----

void Init(const OpCall& c) {
  const Copy* copy = CopyOf(c.model);
  if (!copy) return;
  switch (copy->library) {
    case Library::Receiver:
    case Library::R3030: Send(Behind(*copy).Text("X1")); return;
    case Library::R2411U: Send(Behind(*copy).Text("T")); return;
    case Library::T4150:
      // The transmitter unit gets BS1 before either unit gets X1, and a pause follows each
      // command, the last included, so Init returns only after the third pause.
      Send(Unit().Text("100BS1"));
      Radio_Pause(200);
      Send(Unit().Text("001X1"));
      Radio_Pause(200);
      Send(Unit().Text("100X1"));
      Radio_Pause(200);
      return;
  }
}

void SetFrequency(const OpCall& c) {
  if (const Copy* copy = CopyOf(c.model)) Send(Behind(*copy).Text("F").Decimal(Clamped(c.arg[0].value), 8));
}

void SetMode(const OpCall& c) {
  if (const Copy* copy = CopyOf(c.model)) Send(Behind(*copy).Text("M").Text(ReceiverLetter(*copy, c.arg[0].value)));
}

// The LCR2000 sends the same gain for every level.
void SetVolume(const OpCall& c) {
  // The T4150 system is left out here; its receiver gain goes through SetGain, which does use the
  // level.
  const Copy* copy = CopyOf(c.model);
  if (copy && copy->library == Library::Receiver) Send(Behind(*copy).Text("GA-39"), c.slot);
}

// Sends nothing for the T4150 system, whose units are released by the RemoteOffRx, RemoteOffTx and
// SendBS0 operations. The R2411U gets the same "T" as at start-up.
void Close(const OpCall& c) {
  const Copy* copy = CopyOf(c.model);
  if (!copy) return;
  if (copy->library == Library::Receiver || copy->library == Library::R3030) Send(Behind(*copy).Text("X0"));
  if (copy->library == Library::R2411U) Send(Behind(*copy).Text("T"));
}

// True for the R2411U as well. A true result also means CopyOf is not null, which lets the three
// senders below dereference it unchecked.
bool IsR3030(const OpCall& c) {
  const Copy* copy = CopyOf(c.model);
  return copy && (copy->library == Library::R3030 || copy->library == Library::R2411U);
}

void SendW(const OpCall& c) {
  // The bandwidth is fixed and the call's argument is not read, so this sends "W3".
  if (IsR3030(c)) Send(Behind(*CopyOf(c.model)).Format("W%d", R3030BandwidthCode(2700)));
}
void SendG000(const OpCall& c) {
  if (IsR3030(c)) Send(Behind(*CopyOf(c.model)).Text("G000"));
}
void SendA1(const OpCall& c) {
  if (IsR3030(c)) Send(Behind(*CopyOf(c.model)).Text("A1"));
}

// ---- The T4150 system's units ----

bool IsSystem(const OpCall& c) {
  const Copy* copy = CopyOf(c.model);
  return copy && copy->library == Library::T4150;
}

// The text is a template argument so that one function body yields a separate plain handler for
// each fixed command in the table.
template <const char* Text>
void SystemText(const OpCall& c) {
  if (IsSystem(c)) Send(Unit().Text(Text));
}

void SetTxFrequency(const OpCall& c) {
  if (IsSystem(c)) Send(Unit().Text("100F").Decimal(Clamped(c.arg[0].value), 8));
}
void SetTxMode(const OpCall& c) {
  if (IsSystem(c)) Send(Unit().Text("100M").Text(Letter(kTransmitterLetters, c.arg[0].value)));
}
void SetPaFrequency(const OpCall& c) {
  if (IsSystem(c)) Send(Unit().Text("123PAF").Decimal(Clamped(c.arg[0].value), 8));
}
void SetGain(const OpCall& c) {
  if (!IsSystem(c)) return;
  // The receiver unit's address is written out because Unit supplies only the STX.
  DriverCommand cmd = Unit().Text("001");
  AppendGain(cmd, c.arg[0].value);
  Send(cmd, c.slot);
}
void SendPwr(const OpCall& c) {
  if (IsSystem(c)) Send(Unit().Format("123PWR%d", c.arg[0].value), c.slot);
}
void SendPap(const OpCall& c) {
  if (IsSystem(c)) Send(Unit().Format("123PAP%d", c.arg[0].value), c.slot);
}

// Named arrays, since a string literal cannot be a template argument. The leading digits choose
// the unit: 123 amplifier, 100 transmitter, 001 receiver.
constexpr char kPttOnPa[] = "123PT1", kPttOn[] = "100T1", kPttOff[] = "100T0", kPttOffPa[] = "123PT0",
               kRemoteOffTx[] = "100X0", kRemoteOffRx[] = "001X0", kBs0[] = "100BS0";

// ---- The library that no dispatcher calls ----

bool SendLibrary(const Copy& copy, const char* name, double value) {
  const Library lib = copy.library;
  const bool receiver = lib == Library::Receiver || lib == Library::T4150;
  const bool r3030 = lib == Library::R3030 || lib == Library::R2411U;
  auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  const Copy& rx = copy;  // the receiver unit's prefix in both forms
  if (is("W")) {
    if (receiver) {
      // The receiver takes tens of Hz: 2700 Hz gives "W270" and 500 Hz gives "W50". Steps are
      // multiples of 100, so the division loses nothing, and the smallest value, 10, already fills
      // two digits.
      const int tens = ReceiverBandwidthStep(value) / 10;
      Send(Behind(rx).Format(tens > 99 ? "W%3i" : "W%2i", tens));
    } else {
      Send(Behind(copy).Format("W%d", R3030BandwidthCode(value)));
      if (lib == Library::R2411U) Send(Behind(copy).Text("AS"));
    }
    return true;
  }
  // No library test here, so every copy accepts both names, whereas the SendG000 operation serves
  // only the R3030 and R2411U.
  if (is("G040") || is("G000")) {
    Send(Behind(rx).Text(name));
    return true;
  }
  if (is("A1 Y") && receiver) {
    static constexpr const char* kTexts[] = {"A1 Y400 AT030", "A1 Y300 AT030", "A1 Y200 AT030", "A1 Y030 AT030"};
    // The conversion drops the fraction, and a selector outside 0 to 3 gets the same text as
    // selector 2.
    const int sel = static_cast<int>(value);
    Send(Behind(rx).Text(sel >= 0 && sel <= 3 ? kTexts[sel] : "A1 Y200 AT030"));
    return true;
  }
  if (is("GA") && receiver) {
    DriverCommand cmd = Behind(rx);
    AppendGain(cmd, static_cast<int>(value));
    Send(cmd);
    return true;
  }
  if (is("A1") && r3030) {
    Send(Behind(copy).Text("A1"));
    return true;
  }
  if (is("A") && lib == Library::R2411U) {
    static constexpr const char* kTexts[] = {"AO", "AL", "AM", "AS"};
    const int sel = static_cast<int>(value);
    Send(Behind(copy).Text(sel >= 0 && sel <= 3 ? kTexts[sel] : "AM"));
    return true;
  }
  // Everything below belongs to the T4150 system alone; a command for other copies has to be
  // placed above this line.
  if (lib != Library::T4150) return false;
  if (is("100W")) {
    // Unlike the receiver's "W", this carries whole Hz: 2750 is sent as "100W2800".
    Send(Unit().Format("100W%d", TransmitterBandwidthStep(static_cast<int>(value))));
    return true;
  }
  for (const char* fixed : {"100TXTO0", "100IS0", "100IS1", "100VOX0"}) {
    if (is(fixed)) {
      Send(Unit().Text(fixed));
      return true;
    }
  }
  if (is("123PAP") || is("123PWR")) {
    // The name doubles as the command text, address included, so "123PAP" with 50.9 goes out as
    // "123PAP50".
    Send(Unit().Format("%s%d", name, static_cast<int>(value)));
    return true;
  }
  if (is("123ATNP")) {
    // Two decimals are always written: 3.5 becomes "123ATNP3.50".
    Send(Unit().Format("123ATNP%2.2f", value));
    return true;
  }
  if (is("remote off")) {
    // Receiver first, then transmitter, then BS0, the reverse of Init's order.
    for (const char* text : {"001X0", "100X0", "100BS0"}) {
      Send(Unit().Text(text));
      Radio_Pause(200);
    }
    return true;
  }
  return false;
}

}  // namespace

bool UnitAddress_Send(int radioType, const char* name, double value) {
  const Copy* copy = CopyOf(&Radio_Model(radioType));
  // The name is tested before SendLibrary because strcmp there needs a real string.
  return copy && name && SendLibrary(*copy, name, value);
}

constexpr FamilyOps kUnitAddressOps = MakeFamilyOps(
    "unit address",
    {
        {RadioOp::Init, Init},
        {RadioOp::SetFrequency, SetFrequency},
        {RadioOp::SetMode, SetMode},
        {RadioOp::SetVolume, SetVolume},
        {RadioOp::Close, Close},
        {RadioOp::SendW, SendW},
        {RadioOp::SendG000, SendG000},
        {RadioOp::SendA1, SendA1},
        {RadioOp::SetTxFrequency, SetTxFrequency},
        {RadioOp::SetTxMode, SetTxMode},
        {RadioOp::SetPaFrequency, SetPaFrequency},
        {RadioOp::PttOnPa, SystemText<kPttOnPa>},
        {RadioOp::PttOn, SystemText<kPttOn>},
        {RadioOp::PttOff, SystemText<kPttOff>},
        {RadioOp::PttOffPa, SystemText<kPttOffPa>},
        {RadioOp::SetGain, SetGain},
        {RadioOp::SendPWR, SendPwr},
        {RadioOp::SendPAP, SendPap},
        {RadioOp::RemoteOffTx, SystemText<kRemoteOffTx>},
        {RadioOp::RemoteOffRx, SystemText<kRemoteOffRx>},
        {RadioOp::SendBS0, SystemText<kBs0>},
        // Every reply releases the command in flight; none is read.
        {RadioOp::OnReply, [](const OpCall&) { Radio_CommandAcknowledged(); }},
    });
