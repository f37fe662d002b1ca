/*
 * Turns frequencies, modes and a few switches into receiver commands and puts them on the radio's
 * CAT queue. Text commands are built in small stack buffers and pass through SendText, which adds
 * the line end, while the binary frame goes to the queue directly. The tables at the end map radio
 * operations to these functions; where a table has a reply hook, a reply releases the command in
 * flight.
 */
#include "radio/drivers/ar.h"

#include <charconv>
#include <cstring>

#include "core/db/db.h"
#include "radio/command_queue.h"
#include "radio/drivers/driver_frame.h"

namespace {

// No terminating zero is sent. Text that exceeds 40 bytes with its line end is dropped silently.
void SendText(const char* text, const char* end) {
  char line[40];
  const size_t n = std::strlen(text), e = std::strlen(end);
  if (n + e > sizeof line) return;
  std::memcpy(line, text, n);
  std::memcpy(line + n, end, e);
  Radio_SendCommand(reinterpret_cast<const uint8_t*>(line), static_cast<int>(n + e));
}

void SendCrLf(const char* text) { SendText(text, "\r\n"); }
void SendCr(const char* text) { SendText(text, "\r"); }

// "RF" and the frequency in MHz with decimals, then tail.
void SendFrequency(uint32_t hz, int decimals, const char* tail, bool crOnly) {
  char text[32] = "RF";
  // The size passed is 24, so the number and its zero end by text[25] and a tail of up to 6
  // characters still fits.
  if (!Ar_Megahertz(hz, decimals, text + 2, static_cast<int>(sizeof text) - 8)) return;
  std::strcat(text, tail);
  crOnly ? SendCr(text) : SendCrLf(text);
}

// "MD" and the mode digit, per mode code 0..5; other codes the first entry's.
void SendMode(const char* digits, int mode, bool crOnly) {
  char text[4] = {'M', 'D', digits[mode >= 0 && mode <= 5 ? mode : 0], '\0'};
  crOnly ? SendCr(text) : SendCrLf(text);
}

// Indexed by mode code: code 2 sends MD5 from this table and MD4 from the next.
constexpr char kAr8600Modes[] = "435107";  // LSB USB CW FM FMW AM
constexpr char kAr5000Modes[] = "234001";

uint8_t Ar7030Mode(int mode) {
  switch (mode) {
    case MODE_LSB: return 6;
    case MODE_CW: return 5;
    case MODE_FM: return 3;
    case MODE_AM: return 1;
    case MODE_RTTY: return 4;
    default: return 7;  // USB
  }
}

}  // namespace

bool Ar_Megahertz(uint32_t hz, int decimals, char* out, int size) {
  // Fixed notation from the same double the radio's format was given;
  // to_chars never looks at the locale.
  const double mhz = static_cast<double>(hz) / 1000000.0;
  // One byte is held back for the zero, which to_chars does not write.
  const auto r = std::to_chars(out, out + size - 1, mhz, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return false;
  *r.ptr = '\0';
  return true;
}

// Above 3 MHz the fifth decimal is a fixed 0, so the step is 100 Hz: 145512540 Hz gives
// RF145.51250. Up to 3 MHz the value is rounded to 1 kHz: 1234567 Hz gives RF1.235.
void AR8600_SetFrequency(uint32_t hz) {
  if (hz <= 3000000u)
    SendFrequency(hz, 3, "", false);
  else
    SendFrequency(hz, 4, "0", false);
}

void ARONE_SetFrequency(uint32_t hz) { SendFrequency(hz, 9, "", false); }
void AR5000_SetChannel(uint32_t hz) { SendFrequency(hz, 6, "", true); }
void AR8600_SetMode(int mode) { SendMode(kAr8600Modes, mode, false); }
void AR5000_SetMode(int mode) { SendMode(kAr5000Modes, mode, true); }
void AR8600_Close() { SendCrLf("EX"); }

// Adding 0.5 before the cut to an integer rounds to nearest: 10 MHz gives 3766352.23, hence
// 3766352. The largest hz gives about 1.6 billion, which still fits, so the caller's range check
// sees the real value.
uint32_t AR7030_TuningValue(uint32_t hz) {
  const double khz = static_cast<double>(hz) / 1000.0;
  return static_cast<uint32_t>(khz * 376.635223 + 0.5);
}

void AR7030_SetChannel(const ChannelRecord* record) {
  if (!record) return;
  const uint32_t hz = static_cast<uint32_t>(record->rxFrequency);
  const uint32_t t = AR7030_TuningValue(hz);
  // The frame carries six nibbles, 24 bits, which run out near 44.5 MHz.
  if (t > 0xFFFFFF) {
    Driver_TraceNotSent("AR7030 frequency %u Hz does not fit the tuning value", hz);
    return;
  }
  uint8_t frame[13] = {0x81, 0x50, 0x31, 0x4A};
  // Highest nibble first, on bases 0x30 and 0x60 in turn: 3766352 is 0x397850 and becomes 33 69 37
  // 68 35 60.
  for (int i = 0; i < 6; ++i) {
    const uint8_t nibble = static_cast<uint8_t>((t >> (20 - 4 * i)) & 0x0F);
    frame[4 + i] = static_cast<uint8_t>((i % 2 == 0 ? 0x30 : 0x60) + nibble);
  }
  frame[10] = static_cast<uint8_t>(0x60 + Ar7030Mode(record->rxMode));
  frame[11] = 0x24;
  frame[12] = 0x80;
  Radio_SendCommand(frame, 13);
}

void AR8600_SetBandwidth(double hz) {
  // Must stay in rising order, since the first match wins: 3000 gives BW1, 3001 gives BW2.
  constexpr double kLimits[] = {500, 3000, 6000, 15000, 40000, 110000, 220000};
  for (int i = 0; i < 7; ++i) {
    if (kLimits[i] >= hz) {
      const char text[4] = {'B', 'W', static_cast<char>('0' + i), '\0'};
      SendCrLf(text);
      return;
    }
  }
}

void AR8600_Attenuator(bool on) { SendCrLf(on ? "AT1" : "AT0"); }
void AR5000_Close() { SendCrLf("EX"); }
void AR5000_Attenuator(bool on) { SendCr(on ? "AT2" : "AT0"); }

namespace {

int A0(const OpCall& c) { return c.arg[0].value; }
uint32_t Hz(const OpCall& c) { return static_cast<uint32_t>(c.arg[0].value); }
// Any reply releases the command in flight; its bytes are not looked at.
void Acknowledge(const OpCall&) { Radio_CommandAcknowledged(); }

}  // namespace

// The extern declarations in ar.h give these constexpr tables external linkage; without them they
// would be local to this file.
constexpr FamilyOps kAr8600Ops = MakeFamilyOps(
    "AR8600", {
                  {RadioOp::SetFrequency, [](const OpCall& c) { AR8600_SetFrequency(Hz(c)); }},
                  {RadioOp::SetMode, [](const OpCall& c) { AR8600_SetMode(A0(c)); }},
                  {RadioOp::Close, [](const OpCall&) { AR8600_Close(); }},
                  {RadioOp::OnReply, Acknowledge},
              });

constexpr FamilyOps kArOneOps = WithFamilyOps(
    kAr8600Ops, "AR ONE", {{RadioOp::SetFrequency, [](const OpCall& c) { ARONE_SetFrequency(Hz(c)); }}});

// The AR5000 and AR7030 have no reply hook: the queue moves on by its timer.
constexpr FamilyOps kAr5000Ops = MakeFamilyOps(
    "AR5000", {
                  {RadioOp::SetChannel, [](const OpCall& c) { AR5000_SetChannel(Hz(c)); }},
                  {RadioOp::SetMode, [](const OpCall& c) { AR5000_SetMode(A0(c)); }},
                  {RadioOp::Init, [](const OpCall&) {}},  // sends nothing
              });

// Takes the whole record, because frequency and mode travel in one frame.
constexpr FamilyOps kAr7030Ops = MakeFamilyOps(
    "AR7030", {{RadioOp::SetChannel, [](const OpCall& c) { AR7030_SetChannel(c.arg[0].record); }}});
