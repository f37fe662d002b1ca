// Interim declarations of core functions owned by other work in progress.
// Each entry goes away when its real header lands.
#pragma once
#include <cstdint>

// ---- time of day -------------------------------------------------------
// Defined before the database header below, whose AMD store holds one.
struct TodRecord {
  int milliseconds;
  int seconds;
  int minutes;
  int hours;
  int day;
  int month;
  int year;
};
void Tod_Now(TodRecord *tod);

#include "core/db.h"  // the station database (ChannelRecord, LqaEntry, AmdStoreEntry, Db_*)

// ---- ALE character helpers -----------------------------------------------
const char *AleUtil_BerText(int code);

// ---- soft timers ---------------------------------------------------------
void Timer_ScanCountdownTick();

struct OwnAddressRecord {
  uint8_t number;
  uint8_t pad0[3];
  int32_t inUse;
  char name[16];
};
static_assert(sizeof(OwnAddressRecord) == 24, "OwnAddressRecord layout");

struct OtherAddressRecord {
  uint8_t number;
  uint8_t pad0[3];
  int32_t inUse;
  int32_t learned;
  char name[16];
  int32_t twrMs;
  int32_t twrtMs;
  int32_t heardMinutes;
  uint8_t lastChannel;
  uint8_t pad1[3];
  LqaEntry lqa[101];
};
static_assert(sizeof(OtherAddressRecord) == 2064, "OtherAddressRecord layout");

struct NetAddressRecord {
  uint8_t number;
  uint8_t pad0[3];
  int32_t inUse;
  char name[16];
  uint8_t selfSlot;
  uint8_t memberCount;
  uint8_t pad1[2];
  int32_t members[21];
  int32_t selfPosition;
};
static_assert(sizeof(NetAddressRecord) == 116, "NetAddressRecord layout");

int Db_CountGroupChannels();
OwnAddressRecord *Db_GetOwnAddress(int slot);
OwnAddressRecord *Db_FindOwnAddress(const char *name);
OtherAddressRecord *Db_GetOtherAddress(int slot);
OtherAddressRecord *Db_FindOtherAddress(const char *name);
NetAddressRecord *Db_FindNetAddress(const char *name);

// Settings (interim bodies return the field's default).
int Db_GetSyncVotes();
int Db_GetSyncErrors();
int Db_GetFrameVotes();
int Db_GetFrameErrors();
int Db_GetTuneWords();
int Db_IsAqcBurstEnabled();
int Db_IsAqcEnabled();
int Db_GetScanDwellMs();
int Db_IsScanSectionLimited();
int Db_GetScanSectionMinSeconds();
int Db_GetScanSectionMaxSeconds();
int Db_IsTraceRxWords();
int Db_IsTraceTxWords();
int Db_IsTraceEvents();
int Db_IsTraceStates();
int Db_IsTraceTimers();
int Db_IsTraceCommands();
int Db_IsWildcardsEnabled();
int Db_GetTwaSeconds();
int Db_GetPttDelayMs();
int Db_GetCurrentScanGroup();
int Db_IsLqaChannelsOnly();
int Db_GetCallAttemptsBestChannel();
const char *Db_GetPosReportAddress();
const char *Db_GetPosReportText();
int Db_IsPosReportGps();

// ---- soft timers (core/soft_timer.h) ----
void Timer_Start(int id, int ms);

// ---- ALE character helpers (core/ale_chars.h) ----
int AleUtil_IsAcceptableWord(uint32_t word);
