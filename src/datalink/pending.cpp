// Interim bodies: neutral values until the owners land the real ones.
#include "datalink/pending.h"

std::atomic<uint8_t> remoteTraceEnabled{0};

void PosRep_Parse(const char *, const char *) {}
void Remote_MarkAmdQueued() {}

void DlpHost_Init() {}
void FS1052Dlp::OnTransmissionComplete() {}
FS1052Dlp g_fs1052Dlp;
void DlpHost_SetAddresses() {}
GpsReceiver g_gpsReceiver;
void GpsReceiver::OnByte(uint8_t) {}
int GpsReceiver::TakeNewFix() { return 0; }
void GpsReceiver::SetReportObject(const char *) {}
void GpsReceiver::SetReportComment(const char *) {}
