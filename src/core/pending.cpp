// Interim bodies: neutral values until the owners land the real ones.
#include "core/pending.h"

#include <cstring>

void Tod_Now(TodRecord *tod) { std::memset(tod, 0, sizeof *tod); }

const char *AleUtil_BerText(int) { return "  "; }

void Timer_ScanCountdownTick() {}

int Db_CountGroupChannels() { return 0; }
OwnAddressRecord *Db_GetOwnAddress(int) { return nullptr; }
OwnAddressRecord *Db_FindOwnAddress(const char *) { return nullptr; }
OtherAddressRecord *Db_GetOtherAddress(int) { return nullptr; }
OtherAddressRecord *Db_FindOtherAddress(const char *) { return nullptr; }
NetAddressRecord *Db_FindNetAddress(const char *) { return nullptr; }

int Db_GetSyncVotes() { return 10; }
int Db_GetSyncErrors() { return 0; }
int Db_GetFrameVotes() { return 30; }
int Db_GetFrameErrors() { return 3; }
int Db_GetTuneWords() { return 0; }
int Db_IsAqcBurstEnabled() { return 0; }
int Db_IsAqcEnabled() { return 0; }
int Db_GetScanDwellMs() { return 500; }
int Db_IsScanSectionLimited() { return 0; }
int Db_GetScanSectionMinSeconds() { return 0; }
int Db_GetScanSectionMaxSeconds() { return 30; }
int Db_IsTraceRxWords() { return 0; }
int Db_IsTraceTxWords() { return 0; }
int Db_IsTraceEvents() { return 0; }
int Db_IsTraceStates() { return 0; }
int Db_IsTraceTimers() { return 0; }
int Db_IsTraceCommands() { return 0; }
int Db_IsWildcardsEnabled() { return 0; }
int Db_GetTwaSeconds() { return 360; }
int Db_GetPttDelayMs() { return 30; }
int Db_GetCurrentScanGroup() { return 0; }
int Db_IsLqaChannelsOnly() { return 0; }
int Db_GetCallAttemptsBestChannel() { return 1; }
const char *Db_GetPosReportAddress() { return ""; }
const char *Db_GetPosReportText() { return ""; }
int Db_IsPosReportGps() { return 0; }

void Timer_Start(int, int) {}

int AleUtil_IsAcceptableWord(uint32_t) { return 0; }
