// Bodies of the data link, gateway and GPS services whose own modules are
// not built yet: they do nothing and return the neutral value. Each goes when
// its module lands.
#include "datalink/dlp_host.h"
#include "datalink/payload.h"

void MsgSend_Init() {}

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
