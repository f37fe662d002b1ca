// The LDG AT-200PC tuner object: command frames, reply framing and
// decoding, the status record and its snapshot.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "radio/atu.h"
#include "radio/radio.h"
#include "radio/radio_internal.h"
#include "radio/drivers/driver_frame.h"
#include "radio/serial_ports.h"

namespace {
At200Status g_status{};
// The last four bytes received, oldest first.
uint8_t g_window[4] = {};
}  // namespace

const At200Status& At200_GetStatus() { return g_status; }

void At200_ResetForTest() {
  g_status = At200Status{};
  memset(g_window, 0, sizeof g_window);
}

void At200_SendCommand(const uint8_t frame[4]) {
  if (!AtuPort.IsOpen()) return;
  AtuPort.SetRts(true);
  RadioCalls_NoteLine("ATU RTS on");
  Radio_Pause(5);
  AtuPort.SetRts(false);
  RadioCalls_NoteLine("ATU RTS off");
  Radio_Pause(2);
  AtuPort.Write(frame, 4);
}

void At200_BuildFrame(uint8_t code, uint8_t d1, uint8_t d2, uint8_t frame[4]) {
  frame[0] = 0xA5;
  frame[1] = code;
  frame[2] = d1;
  frame[3] = d2;
}

static void SendFrame(uint8_t code, uint8_t d1, uint8_t d2) {
  uint8_t f[4];
  At200_BuildFrame(code, d1, d2, f);
  At200_SendCommand(f);
}

void At200_Send(At200Command code) { SendFrame(code, 0, 0); }
void At200_RequestVersion() { At200_Send(AT200_VER); }

void At200_SetVswrThreshold(int index) {
  if (index < 0 || index > 6) return;
  SendFrame(static_cast<uint8_t>(AT200_VSWR_THRESHOLD + index), 0, 0);
}

// Only the low seven bits of value are sent; bit 7 carries the flag. Value 5 with flag 1 goes out
// as 0x85.
void At200_SetInductor(int value, int flag) {
  uint8_t d1 = static_cast<uint8_t>(value & 0x7F);
  if (flag == 1) d1 |= 0x80;
  SendFrame(AT200_INDSET, d1, 0);
}

void At200_SetCapacitor(int value) { SendFrame(AT200_CAPSET, static_cast<uint8_t>(value), 0); }

int At200_BuildFrequencyFrame(int hz, uint8_t frame[4]) {
  if (hz < AT200_MIN_FREQUENCY || hz > AT200_MAX_FREQUENCY) return 0;
  // The constant needs 64 bits. The division drops the remainder: 14000000 Hz gives 1462, sent as
  // 0x05, 0xB6.
  const int64_t count = 20480000000LL / hz;
  At200_BuildFrame(AT200_FREQ, static_cast<uint8_t>((count >> 8) & 0xFF), static_cast<uint8_t>(count & 0xFF),
                   frame);
  return 1;
}

int At200_SetFrequency(int hz) {
  uint8_t f[4];
  if (!At200_BuildFrequencyFrame(hz, f)) return 0;
  At200_SendCommand(f);
  return 1;
}

void At200_PushByte(uint8_t byte) {
  // The window moves on by one byte at a time, so framing is found again after lost or stray
  // bytes: a frame is taken when 0xA5 reaches the oldest place with three bytes behind it.
  memmove(g_window, g_window + 1, 3);
  g_window[3] = byte;
  if (g_window[0] == 0xA5) At200_OnReply(g_window);
}

// Merges one reply into the status record. Bits in changed add up until At200_TakeSnapshot clears
// them. Codes 1 to 4, 7, 16, 17 and 19 set no bit, so their values are seen only through
// At200_GetStatus.
void At200_OnReply(const uint8_t frame[4]) {
  const int code = frame[1];
  const int d1 = frame[2];
  const int d2 = frame[3];
  At200Status& s = g_status;
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 4: s.rawValue[code - 1] = d1; break;
    case 5:
      // The two bytes are hundredths, high byte first: 0x27, 0x10 is 10000, which gives 100.0.
      s.forwardPower = static_cast<float>(d1 * 256 + d2) / 100.0f;
      s.changed |= 0x01;
      break;
    case 6: {
      // d2 / 256 is the square of the reflection coefficient r. For d2 = 64, r is 0.5 and the SWR
      // 3.0. As d2 is at most 255, r stays below 1 and the divisor below above 0.
      const float r = std::sqrt(static_cast<float>(d2) / 256.0f);
      s.swr = (1.0f + r) / (1.0f - r);
      s.changed |= 0x04;
      break;
    }
    case 7: {
      const int64_t count = d1 * 256 + d2;
      // Inverse of the count in At200_BuildFrequencyFrame, and only as fine as that count: 1462
      // reads back as 14008207 Hz, not 14000000. A count of 0 must not reach the division.
      s.frequency = count != 0 ? static_cast<int>(20480000000LL / count) : 0;
      break;
    }
    case 9:
      s.faultActive = 0;
      s.faultText[0] = '\0';
      s.changed |= 0x08;
      break;
    case 10: {
      s.faultActive = 1;
      s.faultReason = d1;
      const char* text = d1 == 0 ? "NO RF" : d1 == 1 ? "CARRIER LOST" : d1 == 2 ? "NO MATCH" : nullptr;
      if (text) snprintf(s.faultText, sizeof s.faultText, "%s", text);
      s.changed |= 0x08;
      break;
    }
    case 11:
      // The second byte holds two numbers, one in each half: 1 and 0x23 give "1.2.3".
      snprintf(s.firmware, sizeof s.firmware, "%d.%d.%d", d1, d2 >> 4, d2 & 0x0F);
      s.changed |= 0x10;
      break;
    case 16: {
      static const float kThresholds[] = {1.1f, 1.3f, 1.5f, 1.7f, 2.0f, 2.5f, 3.0f};
      if (d1 <= 6) s.vswrThreshold = kThresholds[d1];
      break;
    }
    case 17: s.status17 = d1; break;
    case 18:
      s.reflectedPower = static_cast<float>(d1 * 256 + d2) / 100.0f;
      s.changed |= 0x02;
      break;
    case 19: s.status19 = d1; break;
    default: break;  // 8, 12 to 15 and unknown codes
  }
}

// Taking a snapshot uses up the change bits and the fault text, so a second reader would miss
// them. The readings and faultActive stay: noFault remains 0 in later snapshots until reply 9 or
// At200_ClearFault.
void At200_TakeSnapshot(At200Snapshot* out) {
  if (!out) return;
  out->forwardPower = g_status.forwardPower;
  out->reflectedPower = g_status.reflectedPower;
  out->swr = g_status.swr;
  snprintf(out->faultText, sizeof out->faultText, "%s", g_status.faultText);
  snprintf(out->firmware, sizeof out->firmware, "%s", g_status.firmware);
  out->noFault = g_status.faultActive == 1 ? 0 : 1;
  out->faultReason = g_status.faultReason;
  out->changed = g_status.changed;
  g_status.faultText[0] = '\0';
  g_status.changed = 0;
}

// Lets the manager clear the fault flag at each channel tune.
void At200_ClearFault() { g_status.faultActive = 0; }
