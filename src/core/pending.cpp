// Interim bodies: neutral values until the owners land the real ones.
#include "core/pending.h"

#include <cstring>

void Tod_Now(TodRecord *tod) { std::memset(tod, 0, sizeof *tod); }

const char *AleUtil_BerText(int) { return "  "; }

ChannelRecord *Db_GetChannel(int) { return nullptr; }
int Db_GetCurrentChannel() { return 0; }
int Db_IsFrequencyDisplay() { return 0; }
int Db_IsTraceSerial() { return 0; }
int Db_IsBellsEnabled() { return 0; }
int Db_IsDisplaySoundings() { return 0; }
int Db_IsLogToDisk() { return 0; }

int Db_ChannelInScanGroup(int) { return 0; }
int Db_IsVoiceDetectEnabled() { return 0; }
int Db_GetWaveInDevice() { return -1; }
void Db_SetWaveInDevice(int) {}
int Db_GetWaveOutDevice() { return -1; }
void Db_SetWaveOutDevice(int) {}
int Db_GetModemEnable() { return 0; }
void Timer_ScanCountdownTick() {}
