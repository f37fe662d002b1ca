/*
 * Turns radio operations into short ASCII frames and hands them to Radio_SendCommand. kTci8174Ops
 * unpacks the first argument of an operation and calls a helper, which formats the value and
 * passes it to Send, the one place where frames are built. Values without a valid form are traced
 * and dropped before Send; volume is clamped instead. The Tci8174_ functions reach the same
 * helpers and tables from outside the operation table.
 */
#include "radio/drivers/tci8174.h"

#include <cstdio>

#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"

namespace {

constexpr DriverFrame_Code<char> kModes[] = {{MODE_LSB, '4'}, {MODE_USB, '3'}, {MODE_CW, '2'}, {MODE_AM, '1'}, {15, '5'}};

// Upper edge of each bandwidth range (Hz) and its code; 3201..3300 has none.
struct BandwidthRange {
  int upTo;
  char code;
};
// Rows must stay in ascending order because the search takes the first upper edge that is not
// below the width: 2400 gives ';' and 2401 gives '='. The row with code 0 keeps 3201..3300 from
// falling through to 'A'.
constexpr BandwidthRange kBandwidths[] = {{300, '5'},  {500, '7'},  {1000, '9'}, {2200, '<'},
                                          {2400, ';'}, {2700, '='}, {3000, '?'}, {3100, '>'},
                                          {3200, '@'}, {3300, 0},   {3600, 'A'}, {4000, 'B'},
                                          {6000, '1'}};

// "{A", the command, the value, two blanks, "}".
void Send(const char* command, const char* value) {
  // The longest frame is the frequency one: 2 + 1 + 8 + 2 + 1 = 14 characters plus the terminator.
  // Longer commands must still fit, because snprintf returns the untruncated length and that
  // length is sent.
  char text[24];
  const int n = std::snprintf(text, sizeof text, "{A%s%s  %c", command, value, '}');
  Radio_SendCommand(text, n);
}

// The value as `digits` decimal digits; false when it does not fit.
bool Digits(int value, int digits, char* out) {
  // The sign is tested before the cast, since -1 would become 4294967295. The caller's buffer
  // needs digits + 1 bytes, and on false it is left unwritten.
  if (value < 0 || !DriverFrame_FitsDigits(static_cast<uint32_t>(value), digits)) return false;
  DriverFrame_PutDecimal(reinterpret_cast<uint8_t*>(out), static_cast<uint32_t>(value), digits);
  out[digits] = '\0';
  return true;
}

// The radio takes 8 digits below 30 MHz only.
void SetFrequency(int hz) {
  char digits[9];
  // Eight digits could carry up to 99999999, so the 30 MHz limit needs its own test; 30000000
  // itself is refused. 7100000 goes out as "{Af07100000  }".
  if (hz >= 30000000 || !Digits(hz, 8, digits)) {
    Driver_TraceNotSent("TCI8174 frequency %d Hz is outside the radio's range", hz);
    return;
  }
  Send("f", digits);
}

// Mode and bandwidth share command "e"; the letter after it tells them apart, 'L' here and 'f' for
// bandwidth. USB gives "{AeL3  }".
void SetMode(int mode) {
  const char value[] = {'L', Tci8174_ModeDigit(mode), '\0'};
  Send("e", value);
}

// Widths outside 300..6000 are pulled to the nearest end and still sent, so only the gap is
// refused: 2700 gives "{Aef=  }", 3250 sends nothing.
void SetBandwidth(int hz) {
  const char code = Tci8174_BandwidthCode(hz);
  if (code == 0) {
    Driver_TraceNotSent("TCI8174 bandwidth %d Hz has no code", hz);
    return;
  }
  const char value[] = {'f', code, '\0'};
  Send("e", value);
}

// Levels go out as passed, kept to what three digits carry.
void SetVolume(int level) {
  char digits[4];
  // After the clamp to 0..999 the conversion cannot fail, so its result is not tested. 1200 goes
  // out as "{An3999  }".
  Digits(level < 0 ? 0 : level > 999 ? 999 : level, 3, digits);
  Send("n3", digits);
}

// Unlike volume, a value outside 0..999 is refused, not clamped.
void SendAt(int value) {
  char digits[4];
  if (!Digits(value, 3, digits)) {
    Driver_TraceNotSent("TCI8174 value %d does not fit 3 digits", value);
    return;
  }
  Send("t", digits);
}

// The value plus one; values above 3 give 4.
void SendAa(int value) {
  if (value < 0) {
    Driver_TraceNotSent("TCI8174 value %d has no command", value);
    return;
  }
  // Testing for values above 3 before adding keeps the result to one digit and avoids overflow at
  // the largest int: 0 gives '1', 3 and 7 both give '4'.
  const char digit[] = {static_cast<char>('0' + (value > 3 ? 4 : value + 1)), '\0'};
  Send("a", digit);
}

// The sign is sent as text, so value is a magnitude of 0..9999 and a negative one is refused. "-"
// with 25 gives "{Ai-0025  }". True means the frame was passed on, not that the radio accepted it.
bool SendAi(const char* sign, int value) {
  char digits[5];
  if (!Digits(value, 4, digits)) {
    Driver_TraceNotSent("TCI8174 value %d does not fit 4 digits", value);
    return false;
  }
  char text[8];
  std::snprintf(text, sizeof text, "%s%s", sign, digits);
  Send("i", text);
  return true;
}

}  // namespace

char Tci8174_ModeDigit(int mode) { return DriverFrame_Lookup(kModes, mode, '4'); }

char Tci8174_BandwidthCode(int hz) {
  // Clamping to 6000, the last upper edge, means some row always matches, so the return after the
  // loop is not reached with this table. Lowering the last edge would change that.
  const int bw = hz < 300 ? 300 : hz > 6000 ? 6000 : hz;
  for (const BandwidthRange& r : kBandwidths)
    if (bw <= r.upTo) return r.code;
  return '1';
}

bool Tci8174_SendAiPlus(int value) { return SendAi("+", value); }
bool Tci8174_SendAiMinus(int value) { return SendAi("-", value); }
// The capital A matters: this sends "bA0", while the SendAba0 operation sends "ba0".
void Tci8174_SendAbA0() { Send("bA0", ""); }

// Each entry reads just the argument its helper needs. OnReply does not inspect the reply, so any
// reply that reaches it acknowledges the command.
constexpr FamilyOps kTci8174Ops = MakeFamilyOps(
    "TCI 8174",
    {
        {RadioOp::SetFrequency, [](const OpCall& c) { SetFrequency(c.arg[0].value); }},
        {RadioOp::SetMode, [](const OpCall& c) { SetMode(c.arg[0].value); }},
        {RadioOp::SetBandwidth, [](const OpCall& c) { SetBandwidth(c.arg[0].value); }},
        {RadioOp::SetVolume, [](const OpCall& c) { SetVolume(c.arg[0].value); }},
        {RadioOp::SendAt, [](const OpCall& c) { SendAt(c.arg[0].value); }},
        {RadioOp::SendAba0, [](const OpCall&) { Send("ba0", ""); }},
        {RadioOp::SendAa, [](const OpCall& c) { SendAa(c.arg[0].value); }},
        {RadioOp::OnReply, [](const OpCall&) { Radio_CommandAcknowledged(); }},
    });
