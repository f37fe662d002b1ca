// Interim declarations of core functions owned by other work in progress.
// Each entry goes away when its real header lands.
#pragma once
#include <cstdint>

// ---- time of day -------------------------------------------------------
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

// ---- ALE character helpers -----------------------------------------------
const char *AleUtil_BerText(int code);

// ---- station database -----------------------------------------------------
struct ChannelRecord {
  uint8_t number;
  uint8_t pad0[3];
  int32_t inUse;
  int32_t addedFlag;
  int32_t attenuator;
  int32_t usage;
  int32_t selfAddress;
  int32_t antenna;
  int32_t power;
  int32_t scanGroups;
  int32_t rxMode;
  int32_t txMode;
  int32_t use;
  int32_t lpKey;
  int32_t txFrequency;
  int32_t rxFrequency;
  int32_t soundCountdown;
  int32_t flags;
  int32_t associatedChannel;
  int32_t reserved;
};
static_assert(sizeof(ChannelRecord) == 76, "ChannelRecord layout");

struct LqaEntry {
  int32_t measured;
  int32_t measuredAge;
  int32_t reported;
  int32_t reportedAge;
  uint8_t noise;
  uint8_t pad0[3];
};
static_assert(sizeof(LqaEntry) == 20, "LqaEntry layout");

struct AmdStoreEntry {
  int32_t valid;
  TodRecord received;
  uint8_t reserved[12];
  int32_t crcState;
  char sender[16];
  char text[91];
  uint8_t pad0;
  int32_t channel;
};
static_assert(sizeof(AmdStoreEntry) == 160, "AmdStoreEntry layout");

ChannelRecord *Db_GetChannel(int channel);
int Db_GetCurrentChannel();
int Db_IsFrequencyDisplay();
int Db_IsTraceSerial();
int Db_IsBellsEnabled();
int Db_IsDisplaySoundings();
int Db_IsLogToDisk();
// Interim declarations of station-core functions not built yet; bodies in pending.cpp.

// Database accessors.
int Db_ChannelInScanGroup(int channel);
int Db_IsVoiceDetectEnabled();
int Db_GetWaveInDevice();
void Db_SetWaveInDevice(int device);
int Db_GetWaveOutDevice();
void Db_SetWaveOutDevice(int device);
int Db_GetModemEnable();
// Soft timers.
void Timer_ScanCountdownTick();
