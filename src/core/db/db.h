// The station database: the image of "ALE.DAT" and its accessors (channels,
// scan groups, address books, nets, key slots, link quality, received AMDs).
// Slot numbers from outside are checked as unsigned, so negative ones are
// refused like ones that are too large.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "core/db/db_config.h"
#include "core/db/db_image.h"

// ---- The image and the file ----
// Reads ALE.DAT (or defaults and a first run), ages it, makes channel 1
// current. A damaged file is moved aside to a name of its own (never over an
// earlier one) and the defaults apply. Returns 0, with the reason printed and
// nothing loaded or written, when the file is there but cannot be read (no
// permission, an I/O error, or not a regular file): the station must stop.
int Db_Open();
int Db_IsOpen();           // 1 once Db_Open has loaded a file or the defaults
int Db_Load();             // LOAD DATABASE: swap in a valid file; 1 done, 0 reported and unchanged
// Atomic rewrite of ALE.DAT; 1 written, 0 not (reported when it failed).
// While a rejected file could not be moved aside every save first tries
// again and, failing, refuses to write over it (and says so).
int Db_Save();
// Whether a save would work in the database's folder now: the temporary
// file a save writes is made, given the database's size on the disk and
// removed. 1 yes; 0 no, with errno (a read-only or full folder). At start,
// so that the operator hears of it before the session's work, not at EXIT.
int Db_CanSave();
int Db_CheckCrc();         // 1 when the stored crc matches the image
void Db_UpdateCrc();
void Db_SetDefaults();
int Db_IsFirstRun();
DatabaseImage *Db_GetImage();
void Db_ResetLqaEntry(LqaEntry *entry);
void Db_ResetLqaTable(LqaEntry *table);  // the 101 entries of one station
void Db_ResetAllLqa();

// File name of the database; "ALE.DAT" in the working folder unless changed.
void Db_SetPath(const char *path);
const char *Db_GetPath();

// ---- Channels and scan groups ----
ChannelRecord *Db_GetChannelTable();
ChannelRecord *Db_GetChannel(int channel);
ChannelRecord *Db_AddChannel(const ChannelRecord *record);
// The number of a channel in use (1..100) that holds every field an addition
// sets as the record does, or -1: adding it again would store a copy.
int Db_FindSameChannel(const ChannelRecord *record);
void Db_StoreChannel(const ChannelRecord *record);
// Called with every record Db_AddChannel or Db_StoreChannel puts into the
// table (radio control's channel hook; station/wiring.cpp installs it).
void Db_SetChannelStoredHook(void (*hook)(const ChannelRecord *record));
void Db_DeleteChannel(int channel);
void Db_ClearChannels();
void Db_SetChannelSelf(int channel, int ownSlot);
void Db_SetChannelRxMode(int channel, int mode);
void Db_SetChannelTxMode(int channel, int mode);
void Db_SetChannelRxFrequency(int channel, int hz);
void Db_SetChannelTxFrequency(int channel, int hz);
void Db_SetChannelLpKey(int channel, int keySlot);
void Db_SetAllChannelsUsage(int usage);
void Db_AddChannelGroups(int channel, int groupMask);
int *Db_GetScanGroupPtr();
int Db_ChannelInUse(int channel);
int Db_ChannelInScanGroup(int channel);
int Db_CountGroupChannels();
int Db_ChannelUsableForCall(const ChannelRecord *record);
ChannelRecord *Db_NextScanChannel();
ChannelRecord *Db_PrevScanChannel();
ChannelRecord *Db_GetScanChannel();
int Db_SetCurrentChannel(int channel);  // -1 for a number outside 0..100
int Db_GetCurrentChannel();
void Db_CopyCurrentChannel(ChannelRecord *dest);
int Db_GetCurrentRxFrequency();
int Db_GetCurrentTxFrequency();
int Db_GetCurrentRxMode();
int Db_GetCurrentTxMode();
int Db_CurrentChannelCanTransmit();

// ---- Address books, nets and key slots ----
OwnAddressRecord *Db_FindOwnAddress(const char *name);
OtherAddressRecord *Db_FindOtherAddress(const char *name);
NetAddressRecord *Db_FindNetAddress(const char *name);
NetAddressRecord *Db_FindNetByPrefix(const char *name);
OwnAddressRecord *Db_GetOwnAddress(int slot);
OtherAddressRecord *Db_GetOtherAddress(int slot);
NetAddressRecord *Db_GetNetAddress(int slot);
OwnAddressRecord *Db_GetOwnAddressTable();
OtherAddressRecord *Db_GetOtherAddressTable();
NetAddressRecord *Db_GetNetTable();
OwnAddressRecord *Db_GetMyAddressRecord();
int Db_OwnAddressInUse(int ownSlot);
int Db_OtherAddressInUse(int otherSlot);
LpKeySlot *Db_GetLpKeyTable();
LpKeySlot *Db_GetLpKey(int slot);
OwnAddressRecord *Db_AddOwnAddress(const OwnAddressRecord *record);
void Db_SetOwnAddress(const char *name, int slot);
void Db_DeleteOwnAddress(int slot);
void Db_ClearOwnAddresses();
OwnAddressRecord *Db_SetMyAddress(const char *name);
OtherAddressRecord *Db_AddOtherAddress(const OtherAddressRecord *record);
void Db_DeleteOtherAddress(int slot);
void Db_DeleteLearnedAddresses();
void Db_SetAllTwr(int ms);
NetAddressRecord *Db_AddNetAddress(const NetAddressRecord *record);
void Db_StoreNet(const NetAddressRecord *record);
void Db_DeleteNet(int slot);
void Db_ClearNets();
int Db_DefineNet(const char *const *names, int count);  // names[0] the net, then members

// ---- Link quality, ageing, time quality, sounding countdown ----
void Db_StoreLqa(const char *address, int channel, int sinad, int ber, int noise);
void Db_StoreReportedLqa(const char *address, int channel, int sinad, int ber);
// The minute's ageing step; names the first station (other-address slot) whose
// reading measured on a channel went stale in this step and was emptied, so
// that it can be polled there (other -1 when none).
struct DbLqaExpired {
  int other = -1;
  int channel = 0;
};
DbLqaExpired Db_AgeLqa();
void Db_AgeByMinutes(int minutes);
void Db_AgeAtOpen();
// The minute's sounding step: counts every channel's countdown down and names
// the first channel of the scan group due for the sounding mode (1 TWS,
// 2 TIS, 3 report), at most one a minute; mode 0 when none is due. The link
// layer starts it (Sounding_Tick).
struct DbSoundingDue {
  int mode = 0;
  int channel = 0;
};
DbSoundingDue Db_SoundingTick();
void Db_RestartSoundingCountdown();
int Db_GetTimeQuality();
void Db_SetTimeQuality(int quality);
void Db_IncrementTimeSyncAge();

// ---- Received AMD ring ----
void Db_StoreAmd(const AmdStoreEntry *entry);
void Db_ListAmd();
void Db_ClearAmdStore();
AmdStoreEntry *Db_GetAmdStore();
int Db_GetAmdNextIndex();

// ---- Test seams ----
// Seconds since 1970 used by the ageing; null restores the system clock.
void Db_SetClockForTest(int64_t (*now)());
// Replaces rename(2) in Db_Save, to simulate a failure after the write.
void Db_SetRenameForTest(int (*renameFn)(const char *from, const char *to));
// Replaces the move that keeps a rejected file aside (a rename that never
// replaces an existing name: -1 and EEXIST when the name is taken).
void Db_SetKeepForTest(int (*moveFn)(const char *from, const char *to));
// Replaces read(2) of the database file, to simulate an I/O error.
void Db_SetReadForTest(ssize_t (*readFn)(int fd, void *buffer, size_t count));
void Db_ResetForTest();  // image zeroed, not loaded, path and seams restored
