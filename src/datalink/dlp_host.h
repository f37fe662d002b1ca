// The host side of the data link: link availability, the modem's status and
// bytes, the transmit thread and the rate.
#pragma once
#include <cstdint>

#include "datalink/fs1052/fs1052_dlp.h"  // the data link object g_fs1052Dlp

void DlpHost_Init();
void DlpHost_Tick();
void DlpHost_SetLinkAvailable();
void DlpHost_Stop();
void DlpHost_ResetAfterUnlink();
void DlpHost_Reset();
void DlpHost_SetOwnAddress(const char *address);
void DlpHost_SetAddresses();
void DlpHost_StartTransmitThread(const uint8_t *bytes, int length);
void DlpHost_OnModemStatus(int code, void *data);
void DlpHost_OnModemByte(uint8_t byte);
void DlpHost_OnRxReset();
void DlpHost_OnSetModemRate(const char *keyword);
void DlpHost_SetModemRate();
