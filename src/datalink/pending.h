// Interim declarations of data-link and gateway functions owned by other
// work in progress. Each entry goes away when its real header lands.
#pragma once
#include <atomic>
#include <cstdint>

// Remote-control interface trace switch (set from its trace option).
extern std::atomic<uint8_t> remoteTraceEnabled;

// Position reports carried in received AMD texts.
void PosRep_Parse(const char *text, const char *sender);

// Notes that an AMD went out in a frame (remote-control interface).
void Remote_MarkAmdQueued();
// Data link host: modem and data-link set-up at every sound-card open.
void DlpHost_Init();

// The data link object: only what the sound card calls on it.
class FS1052Dlp {
 public:
  void OnTransmissionComplete();
};
extern FS1052Dlp g_fs1052Dlp;

// Data link host glue: own and remote address from the current channel.
void DlpHost_SetAddresses();

// GPS receiver fed by the serial polling step.
class GpsReceiver {
 public:
  void OnByte(uint8_t byte);
  int TakeNewFix();
  void SetReportObject(const char *text);
  void SetReportComment(const char *text);
};
extern GpsReceiver g_gpsReceiver;
