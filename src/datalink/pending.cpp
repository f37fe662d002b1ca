// Interim bodies: neutral values until the owners land the real ones.
#include "datalink/pending.h"

std::atomic<uint8_t> remoteTraceEnabled{0};

void PosRep_Parse(const char *, const char *) {}
void Remote_MarkAmdQueued() {}

void DlpHost_Init() {}
void FS1052Dlp::OnTransmissionComplete() {}
FS1052Dlp g_fs1052Dlp;
