/*
 * Drives three unrelated protocols and one radio that takes no commands, each through its own
 * operation table at the end. The handlers check the value, build the bytes with a DriverCommand
 * and send it; a frequency or channel that does not fit its field is traced and dropped whole. No
 * variables are kept here: the only thing that outlasts a call is the poll timer, which KeepAlive
 * starts for the RF350ALK. Rf_Send is a second way in, choosing a command by radio type and name.
 */
#include "radio/drivers/rf.h"

#include <cstring>

#include "core/events.h"
#include "core/soft_timer.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_command.h"
#include "radio/drivers/driver_frame.h"
#include "radio/models.h"
#include "radio/radio_calls.h"

namespace {

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

// ---- Unit frames (RF-590, RF-1310) ----

constexpr uint8_t kReceiverUnit = 0x01;
constexpr uint8_t kTransmitterUnit = 0x12;

// FF F5 01, the unit, the data count, the header check (the three bytes
// before it xored), opcode and value, and the CRC of the two data bytes,
// high byte first.
void SendUnitFrame(uint8_t unit, uint8_t opcode, uint8_t value) {
  // The CRC covers these two bytes only; the header has its own check. That check comes to 02 for
  // the receiver unit (01 ^ 01 ^ 02) and 11 for the transmitter unit (01 ^ 12 ^ 02), all in
  // hexadecimal.
  const uint8_t data[] = {opcode, value};
  const uint16_t crc = DriverFrame_Crc16Xmodem(data, 2);
  DriverCommand cmd;
  cmd.Byte(0xFF).Byte(0xF5).Byte(0x01).Byte(unit).Byte(2).Byte(static_cast<uint8_t>(0x01 ^ unit ^ 2));
  cmd.Byte(opcode).Byte(value).Byte(static_cast<uint8_t>(crc >> 8)).Byte(static_cast<uint8_t>(crc));
  cmd.Send();
}

// Four frames from tens of MHz down to Hz, two packed digits each. From
// 100 MHz the top digit does not fit: nothing is sent.
void SendUnitFrequency(int hz) {
  // Tested before the loop, so the radio gets all four frames or none and is never left with half
  // of a new frequency.
  if (hz < 0 || !DriverFrame_FitsDigits(static_cast<uint32_t>(hz), 8)) {
    Driver_TraceNotSent("unit frequency %d Hz", hz);
    return;
  }
  const uint32_t f = static_cast<uint32_t>(hz);
  static constexpr uint8_t kOpcodes[] = {0xC1, 0xC3, 0xC5, 0xC7};
  for (int i = 0; i < 4; ++i) {
    // The index of the upper decimal digit of this pair: 7, 5, 3, 1. For 14,250,000 Hz the frames
    // are C1 with 14, C3 with 25, C5 with 00 and C7 with 00, the digits packed as hexadecimal
    // nibbles.
    const int high = 7 - 2 * i;
    const uint8_t value = static_cast<uint8_t>(DriverFrame_Digit(f, high) << 4 | DriverFrame_Digit(f, high - 1));
    SendUnitFrame(kReceiverUnit, kOpcodes[i], value);
  }
}

// Several modes share a code: LSB and RTTY go as 4, FM and FMW as 8. A mode not in the table is
// also sent as 4, through the fallback in SendUnitMode.
constexpr DriverFrame_Code<uint8_t> kUnitModes[] = {
    {MODE_LSB, 4}, {MODE_USB, 3}, {MODE_CW, 0}, {MODE_FM, 8}, {MODE_FMW, 8}, {MODE_AM, 2}, {MODE_RTTY, 4}, {15, 5},
};

void SendUnitMode(uint8_t unit, int mode) {
  SendUnitFrame(unit, 0xC9, DriverFrame_Lookup(kUnitModes, mode, uint8_t{4}));
}

// The RF-590 shares the operation table but is a receiver alone, so the handlers for transmit, key
// and mute ask this first and send nothing for it. A call without a model counts as not an
// RF-1310.
bool IsRf1310(const OpCall& c) { return c.model && c.model->type == RADIO_RF1310; }

void UnitSetFrequency(const OpCall& c) { SendUnitFrequency(c.arg[0].value); }
void UnitSetMode(const OpCall& c) { SendUnitMode(kReceiverUnit, c.arg[0].value); }
// The transmit frequency goes to the receiver unit as well: the system
// tunes both from there.
void UnitSetTxFrequency(const OpCall& c) {
  // These are the same four frames as for a receive frequency, with nothing in them to mark
  // transmit, so a later receive frequency replaces this one.
  if (IsRf1310(c)) SendUnitFrequency(c.arg[0].value);
}
void UnitSetTxMode(const OpCall& c) {
  // Unlike the frequency, the mode is addressed to the transmitter unit, with the opcode and codes
  // the receiver uses.
  if (IsRf1310(c)) SendUnitMode(kTransmitterUnit, c.arg[0].value);
}
// The key frames carry a value byte of 0: the transmitter reads the opcode.
void UnitPttOn(const OpCall& c) {
  if (IsRf1310(c)) SendUnitFrame(kTransmitterUnit, 0xD4, 0x00);
}
void UnitPttOff(const OpCall& c) {
  if (IsRf1310(c)) SendUnitFrame(kTransmitterUnit, 0xD6, 0x00);
}
void UnitMute(const OpCall& c) {
  // One opcode serves both ways: the value 11 hex mutes and 00 unmutes. It goes to the receiver
  // unit, yet only in the RF-1310 system.
  if (IsRf1310(c)) SendUnitFrame(kReceiverUnit, 0xA9, 0x11);
}
void UnitUnmute(const OpCall& c) {
  if (IsRf1310(c)) SendUnitFrame(kReceiverUnit, 0xA9, 0x00);
}

// Takes any reply as the acknowledgement without looking at its bytes. The unit-frame and RF5022
// tables use it; the RF350ALK table must not, since its queue moves on pacing.
void Acknowledge(const OpCall&) { Radio_CommandAcknowledged(); }

// ---- RF5022 text ----

void SendCr(DriverCommand cmd) { cmd.Byte(CR).Send(); }

// "RXF " or "TXF " and seven digits of tens of Hz; from 100 MHz they do
// not hold the frequency and nothing is sent.
void Send5022Frequency(const char* lead, int hz) {
  // The sign needs its own test because the division rounds toward zero: -5 / 10 is 0, which would
  // pass the digit check. The units of Hz are cut, not rounded, so 14,250,009 Hz is sent as RXF
  // 1425000.
  if (hz < 0 || !DriverFrame_FitsDigits(static_cast<uint32_t>(hz / 10), 7)) {
    Driver_TraceNotSent("%sfrequency %d Hz", lead, hz);
    return;
  }
  SendCr(DriverCommand().Text(lead).Decimal(static_cast<uint32_t>(hz / 10), 7));
}

void Rf5022SetFrequency(const OpCall& c) { Send5022Frequency("RXF ", c.arg[0].value); }
void Rf5022SetTxFrequency(const OpCall& c) { Send5022Frequency("TXF ", c.arg[0].value); }

void Rf5022SetMode(const OpCall& c) {
  const char* text = "MODE LS";  // LSB, RTTY and every code not listed
  switch (c.arg[0].value) {
    case MODE_USB: text = "MODE US"; break;
    case MODE_CW: text = "MODE CW"; break;
    case MODE_AM: text = "MODE AM"; break;
    default: break;
  }
  SendCr(DriverCommand().Text(text));
}

// Shared by the set-up and the library's "AG". The selector is an index into the texts, so it is
// checked first; outside 0..4 nothing is sent and the result is false.
bool Send5022Agc(int selector) {
  static constexpr const char* kTexts[] = {"AG DA", "AG FA", "AG ME", "AG SL", "AG OF"};
  if (selector < 0 || selector > 4) return false;
  SendCr(DriverCommand().Text(kTexts[selector]));
  return true;
}

// The set-up consists of the AGC command alone. The result is not used, so with a selector outside
// 0..4 the radio simply gets nothing.
void Rf5022Init(const OpCall& c) { Send5022Agc(c.arg[0].value); }
void Rf5022PttOn(const OpCall&) { SendCr(DriverCommand().Text("K On")); }
void Rf5022PttOff(const OpCall&) { SendCr(DriverCommand().Text("K Off")); }

// ---- RF350ALK text and keep-alive ----

void SendLf(DriverCommand cmd) { cmd.Byte(LF).Send(); }
// Every RF350ALK command ends in LF through these two helpers; the keep-alive byte is the
// exception and goes out bare.
void SendAlk(const char* text) { SendLf(DriverCommand().Text(text)); }

// One keep-alive byte ("K" keyed, "U" not) and the next one 3 s later.
void KeepAlive(char byte) {
  DriverCommand().Byte(static_cast<uint8_t>(byte)).Send();
  // Each byte starts the timer for just one more. The chain lasts only as long as a poll operation
  // follows each expiry, because AlkPollKeyed and AlkPollUnkeyed come back here and start it
  // again.
  DRV(Timer_Start, static_cast<int>(EV_RADIO_TX_POLL_TIMER), 3000u);
}

// "F" and seven digits of tens of Hz; 10 kHz and below go as 1000. From
// 100 MHz seven digits cannot hold it and nothing is sent.
void AlkSetFrequency(const OpCall& c) {
  const int hz = c.arg[0].value;
  // As with the RF5022, a small negative value would become 0 in the division, so the sign is
  // tested apart.
  if (hz < 0 || !DriverFrame_FitsDigits(static_cast<uint32_t>(hz / 10), 7)) {
    Driver_TraceNotSent("F frequency %d Hz", hz);
    return;
  }
  const uint32_t v = static_cast<uint32_t>(hz / 10);
  // The floor is applied after the range check, so 0 Hz is accepted and sent as F0001000.
  // 7,100,000 Hz gives 710000 and goes as F0710000.
  SendLf(DriverCommand().Byte('F').Decimal(v <= 1000 ? 1000 : v, 7));
}

constexpr DriverFrame_Code<const char*> kAlkModes[] = {
    {MODE_USB, "M1"}, {MODE_CW, "M4"}, {MODE_AM, "M3"}, {15, "M6"},
};

// LSB has no entry of its own and goes as the fallback "M2", as do FM and any other unlisted mode.
void AlkSetMode(const OpCall& c) { SendAlk(DriverFrame_Lookup(kAlkModes, c.arg[0].value, "M2")); }

// "C" and two digits; channel 0 is sent as 1, and past 99 the two digits
// cannot hold it.
void AlkSelectMemory(const OpCall& c) {
  // Negative numbers are raised to 1 as well, so the cast below never sees one. Channel 7 goes as
  // C07.
  const int ch = c.arg[0].value <= 0 ? 1 : c.arg[0].value;
  if (ch > 99) {
    Driver_TraceNotSent("memory channel %d", ch);
    return;
  }
  SendLf(DriverCommand().Byte('C').Decimal(static_cast<uint32_t>(ch), 2));
}

// The set-up also starts the keep-alive chain, in its unkeyed form.
void AlkInit(const OpCall&) {
  SendAlk("?");
  KeepAlive('U');
}
// Two sends: the command "K" with its LF, then the bare byte "K" that restarts the chain in keyed
// form. Release mirrors this with "U", so the keep-alive agrees with the key state from the first
// byte on.
void AlkPttOn(const OpCall&) {
  SendAlk("K");
  KeepAlive('K');
}
void AlkPttOff(const OpCall&) {
  SendAlk("U");
  KeepAlive('U');
}
void AlkPollKeyed(const OpCall&) { KeepAlive('K'); }
void AlkPollUnkeyed(const OpCall&) { KeepAlive('U'); }
void AlkComma0(const OpCall&) { SendAlk(",0"); }
void AlkComma1(const OpCall&) { SendAlk(",1"); }
void AlkMute(const OpCall&) { SendAlk("(0"); }
void AlkUnmute(const OpCall&) { SendAlk("(1"); }
// The TNC variant's apostrophe and double-quote switches.
void AlkApostrophe1(const OpCall&) { SendAlk("'1"); }
void AlkApostrophe0(const OpCall&) { SendAlk("'0"); }
// The voice switches send their text only. They neither send a keep-alive byte nor touch the
// timer.
void AlkVoiceOn(const OpCall&) { SendAlk("\"1"); }
void AlkVoiceOff(const OpCall&) { SendAlk("\"0"); }

void Nothing(const OpCall&) {}

// ---- Library ----

bool SendSelector(const char* const* texts, int count, int selector, int fallback) {
  // A selector out of range is replaced by the fallback rather than refused, so something is
  // always sent and the result is always true. The fallback itself is not checked and must be a
  // valid index.
  SendAlk(texts[selector >= 0 && selector < count ? selector : fallback]);
  return true;
}

// Names are compared whole, so "SQ" and "SQ On" are separate commands. A value out of range
// returns false without a trace, where the operation handlers trace it.
bool Send5022Library(const char* name, int value) {
  auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  if (is("FR")) {
    // "FR", "0 " below 10 MHz or " " and the tens digit, six digits from MHz.
    if (value < 0 || !DriverFrame_FitsDigits(static_cast<uint32_t>(value / 10), 7)) return false;
    const uint32_t v = static_cast<uint32_t>(value / 10);
    DriverCommand cmd;
    cmd.Text("FR");
    // Splits the tens of MHz from the rest. 7,100,000 Hz gives v = 710000 and "FR0 710000";
    // 14,250,000 Hz gives 1425000 and "FR 1425000". The range check keeps v below 10,000,000, so
    // the leading part is a single digit.
    if (v < 1000000)
      cmd.Text("0 ");
    else
      cmd.Byte(' ').Byte(static_cast<uint8_t>('0' + v / 1000000));
    SendCr(cmd.Decimal(v % 1000000, 6));
    return true;
  }
  if (is("AG")) return Send5022Agc(value);
  if (is("ANTENNA")) {
    static constexpr const char* kTexts[] = {"ANTENNA AU", "ANTENNA TU", "ANTENNA BN"};
    if (value < 1 || value > 3) return false;
    // This selector counts from 1, unlike the AGC one, hence the subtraction.
    SendCr(DriverCommand().Text(kTexts[value - 1]));
    return true;
  }
  // For these the name is itself the text to send, and the value is ignored.
  if (is("SQ On") || is("SQ Off") || is("MUTE=VOICE") || is("MUTE=OFF")) {
    SendCr(DriverCommand().Text(name));
    return true;
  }
  if (is("SQ")) {
    if (value < 0 || value > 99) return false;
    SendCr(DriverCommand().Text("SQ ").Decimal(static_cast<uint32_t>(value), 2));
    return true;
  }
  return false;
}

bool SendAlkLibrary(const char* name, int value) {
  auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
  // Value 0 gives A1 and 3 gives A4; any value outside 0..3 also gives A4.
  if (is("A")) {
    static constexpr const char* kTexts[] = {"A1", "A2", "A3", "A4"};
    return SendSelector(kTexts, 4, value, 3);
  }
  if (is("D")) {
    // Values 1 to 6 match the digit sent, and 0 stands for D6, as does anything out of range.
    static constexpr const char* kTexts[] = {"D6", "D1", "D2", "D3", "D4", "D5", "D6"};
    return SendSelector(kTexts, 7, value, 6);
  }
  if (is("H")) {
    // Both 0 and 1 give H1, and so does a value out of range.
    static constexpr const char* kTexts[] = {"H1", "H1", "H2", "H3", "H4"};
    return SendSelector(kTexts, 5, value, 0);
  }
  for (const char* plain : {"R1", "R0", "O0", "O1", "O4", "O3", "?"}) {
    if (is(plain)) {
      SendAlk(plain);
      return true;
    }
  }
  return false;
}

}  // namespace

// The radio type is tested before the name, so the same name can mean different things to two
// radios: "A" exists only for the RF350ALK types. For the RF-1310 the value is ignored, because
// the name already fixes the byte sent.
bool Rf_Send(int radioType, const char* name, int value) {
  if (!name) return false;
  switch (radioType) {
    case RADIO_RF5022: return Send5022Library(name, value);
    case RADIO_RF350ALK:
    case RADIO_RF350ALK_TNC: return SendAlkLibrary(name, value);
    case RADIO_RF1310:
      if (std::strcmp(name, "CB02") == 0) SendUnitFrame(kTransmitterUnit, 0xCB, 0x02);
      else if (std::strcmp(name, "CB04") == 0) SendUnitFrame(kTransmitterUnit, 0xCB, 0x04);
      else return false;
      return true;
    default: return false;
  }
}

constexpr FamilyOps kRfUnitOps = MakeFamilyOps("RF unit frames", {
                                                                     {RadioOp::SetFrequency, UnitSetFrequency},
                                                                     {RadioOp::SetMode, UnitSetMode},
                                                                     {RadioOp::SetTxFrequency, UnitSetTxFrequency},
                                                                     {RadioOp::SetTxMode, UnitSetTxMode},
                                                                     {RadioOp::PttOn, UnitPttOn},
                                                                     {RadioOp::PttOff, UnitPttOff},
                                                                     {RadioOp::Mute, UnitMute},
                                                                     {RadioOp::Unmute, UnitUnmute},
                                                                     // Replies are not read.
                                                                     {RadioOp::OnReply, Acknowledge},
                                                                 });

constexpr FamilyOps kRf5022Ops = MakeFamilyOps("RF5022", {
                                                             {RadioOp::Init, Rf5022Init},
                                                             {RadioOp::SetFrequency, Rf5022SetFrequency},
                                                             {RadioOp::SetTxFrequency, Rf5022SetTxFrequency},
                                                             {RadioOp::SetMode, Rf5022SetMode},
                                                             {RadioOp::PttOn, Rf5022PttOn},
                                                             {RadioOp::PttOff, Rf5022PttOff},
                                                             {RadioOp::OnReply, Acknowledge},
                                                         });

// Some operations here carry a command that their name does not suggest: ScanStop sends '1 and
// RemoteOff sends '0.
constexpr FamilyOps kRf350AlkOps = MakeFamilyOps("RF350ALK", {
                                                                 {RadioOp::Init, AlkInit},
                                                                 {RadioOp::SetFrequency, AlkSetFrequency},
                                                                 {RadioOp::SetMode, AlkSetMode},
                                                                 {RadioOp::SelectMemory, AlkSelectMemory},
                                                                 {RadioOp::PttOn, AlkPttOn},
                                                                 {RadioOp::PttOff, AlkPttOff},
                                                                 {RadioOp::PttOnVoice, AlkVoiceOn},
                                                                 {RadioOp::PttOffVoice, AlkVoiceOff},
                                                                 {RadioOp::PollKeyed, AlkPollKeyed},
                                                                 {RadioOp::PollUnkeyed, AlkPollUnkeyed},
                                                                 {RadioOp::SendComma0, AlkComma0},
                                                                 {RadioOp::SendComma1, AlkComma1},
                                                                 {RadioOp::Mute, AlkMute},
                                                                 {RadioOp::Unmute, AlkUnmute},
                                                                 {RadioOp::ScanStop, AlkApostrophe1},
                                                                 {RadioOp::RemoteOff, AlkApostrophe0},
                                                                 {RadioOp::OnTimer, Nothing},
                                                                 // Replies release nothing: the queue
                                                                 // moves on its pacing.
                                                                 {RadioOp::OnReply, Nothing},
                                                             });

// Nothing is ever sent, so a reply has no command to acknowledge and the poll timer has no
// keep-alive to renew.
constexpr FamilyOps kRf350Ops = MakeFamilyOps("RF350", {
                                                           {RadioOp::Init, Nothing},
                                                           {RadioOp::SetFrequency, Nothing},
                                                           {RadioOp::SetTxFrequency, Nothing},
                                                           {RadioOp::SetMode, Nothing},
                                                           {RadioOp::SetFrequencyAndMode, Nothing},
                                                           {RadioOp::PttOn, Nothing},
                                                           {RadioOp::PttOff, Nothing},
                                                           {RadioOp::OnTxPollTimer, Nothing},
                                                           {RadioOp::OnReply, Nothing},
                                                       });
