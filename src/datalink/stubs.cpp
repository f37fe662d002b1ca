// Bodies of the data link, gateway and GPS services whose own modules are
// not built yet: they do nothing and return the neutral value. Each goes when
// its module lands.
#include "datalink/dlp_host.h"
#include "datalink/gps.h"
#include "datalink/payload.h"

void MsgSend_Init() {}
void PosRep_ClearStations() {}
void PosRep_SetKmlPath(const char *, const char *) {}

void DlpHost_Init() {}
void DlpHost_Tick() {}
void DlpHost_SetLinkAvailable() {}
void DlpHost_Stop() {}
void DlpHost_ResetAfterUnlink() {}
void DlpHost_Reset() {}
void DlpHost_SetOwnAddress(const char *) {}
void DlpHost_SetAddresses() {}
void DlpHost_StartTransmitThread(const uint8_t *, int) {}
void DlpHost_OnModemStatus(int, void *) {}
void DlpHost_OnModemByte(uint8_t) {}
void DlpHost_OnRxReset() {}
void DlpHost_OnSetModemRate(const char *) {}
void DlpHost_SetModemRate() {}

int Payload_Send(PayloadRequest *) { return 0; }
void Payload_Receive(const uint8_t *, int) {}
void Ftp_SendFile(ApiEvent *) {}
void MsgSend_QueueMessage(ApiEvent *) {}
void MsgSend_OnEvent(int) {}


GpsReceiver g_gpsReceiver;
int GpsReceiver::HasFix() { return 0; }
void GpsReceiver::GetUtcTime(int out[7]) {
  for (int i = 0; i < 7; ++i) out[i] = 0;
}
void GpsReceiver::OnByte(uint8_t) {}
int GpsReceiver::TakeNewFix() { return 0; }
void GpsReceiver::SetReportObject(const char *) {}
void GpsReceiver::SetReportComment(const char *) {}
const char *GpsReceiver::GetReport() { return ""; }
void PosRep_Parse(const char *, const char *) {}

