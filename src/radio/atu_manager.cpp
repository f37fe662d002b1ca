// The antenna tuner manager: start-up frames, tuning before a call, bypass
// on scanning, manual mode on un-mute, and the tuner's reports each pass.
#include <cstdio>
#include <cstring>

#include "core/db/db.h"
#include "core/display/display.h"
#include "radio/atu.h"
#include "radio/radio.h"
#include "radio/serial_ports.h"

namespace {
char g_firmware[32] = {};

bool Enabled() { return Db_GetConfig()->tunerEnabled == 1; }
}  // namespace

void Atu_Start() {
  if (!Enabled()) return;
  At200_OpenPort(Db_GetConfig()->tunerPort);
  // Index 4 is sent as code 0x36 (0x32 + 4).
  At200_SetVswrThreshold(4);  // 2.0
  At200_Send(AT200_AUTO);
}

void Atu_Poll() {
  if (!Enabled()) return;
  int waiting = AtuPort.InBufferCount();
  if (waiting > 0) {
    uint8_t buf[256];
    // The count was taken once before the loop, so a tuner that keeps sending cannot hold the pass
    // here. A read that gives nothing ends the loop instead of spinning.
    while (waiting > 0) {
      int n = AtuPort.Read(buf, sizeof buf);
      if (n <= 0) break;
      for (int i = 0; i < n; ++i) At200_PushByte(buf[i]);
      waiting -= n;
    }
  }
  At200Snapshot snap;
  At200_TakeSnapshot(&snap);
  // Bit 0x08 is also set when a fault ends, so noFault has to be tested too. A fault that comes
  // and ends within one pass is not printed.
  if ((snap.changed & 0x08) && snap.noFault == 0) {
    // Reason 2 is "NO MATCH"; the other reasons are printed but leave the transmitter keyed.
    if (snap.faultReason == 2) Radio_PttOff();
    Display_Print("[%s][FRQ %d] ATU Failure %s\n", Display_TimeStamp(), Db_GetCurrentTxFrequency(),
                  snap.faultText);
  }
  if (snap.changed & 0x10) snprintf(g_firmware, sizeof g_firmware, "%s", snap.firmware);
}

void Atu_TuneChannel() {
  if (!Enabled()) return;
  ChannelRecord ch{};
  Db_CopyCurrentChannel(&ch);
  At200_ClearFault();
  At200_Send(AT200_AUTO);
  At200_Send(AT200_ACTIVE);
  At200_SetFrequency(ch.txFrequency);  // no frame outside the tuner's range
  At200_Send(ch.antenna == 1 ? AT200_ANT2 : AT200_ANT1);
}

void Atu_Bypass() {
  if (!Enabled()) return;
  const int antenna = Db_GetScanAntenna();
  // A value other than 1 or 2 leaves the antenna as it is; the bypass is sent either way.
  if (antenna == 1) At200_Send(AT200_ANT1);
  if (antenna == 2) At200_Send(AT200_ANT2);
  At200_Send(AT200_BYPASS);
}

// Does not ask Enabled(); At200_SendCommand drops the frame while the port is closed.
void Atu_SetManual() { At200_Send(AT200_MANUAL); }

// With the tuner disabled only *valid is written, so test it before using the readings. Null
// pointers are skipped.
void Atu_GetMeterReadings(float* forward, float* reflected, float* swr, int* valid) {
  if (!Enabled()) {
    if (valid) *valid = 0;
    return;
  }
  const At200Status& s = At200_GetStatus();
  if (forward) *forward = s.forwardPower;
  if (reflected) *reflected = s.reflectedPower;
  if (swr) *swr = s.swr;
  if (valid) *valid = 1;
}

const char* Atu_GetFirmwareText() { return g_firmware; }

void Atu_ResetForTest() {
  g_firmware[0] = '\0';
  At200_ResetForTest();
}

// Does nothing when no restart hook is set.
void Radio_RestartTwaTimer() {
  if (void (*restart)() = Radio_GetHooks().restartTwa) restart();
}
