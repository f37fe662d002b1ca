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

// ---- soft timers (core/soft_timer.h) ----
void Timer_Start(int id, int ms);

// ---- ALE character helpers (core/ale_chars.h) ----
int AleUtil_IsAcceptableWord(uint32_t word);

// ---- soft timers and the GPS clock (radio control) ----
void Timer_Stop(int id);
void Tod_SetFromGps();
