// Channel table, scan groups, the scan pointer and the current channel.
#include <atomic>
#include <cstring>

#include "core/db/db.h"
#include "core/db/db_private.h"

namespace {

// Told of every record stored into the table (the radio's channel hook).
std::atomic<void (*)(const ChannelRecord *)> g_channelStored{nullptr};

// Manages the channel table in the database image, along with a scan pointer and a snapshot of the
// current channel that live outside it. Channel 0 is special: adding, counting and scanning start
// at 1. Db_SetCurrentChannel takes the snapshot, and the current frequency, mode and transmit
// getters read it, so later edits to the table do not show until the channel is selected again.
// Storing or adding a whole record calls the hook, while the single-field setters do not. The hook
// is loaded once into a local, so clearing it from another thread cannot leave a null call between
// test and use.
void ChannelStored(const ChannelRecord *record) {
  if (void (*hook)(const ChannelRecord *) = g_channelStored.load()) hook(record);
}

constexpr unsigned kLastChannel = kDbChannelCount - 1;  // 100

ChannelRecord g_current{};  // copy taken when the channel became current
int g_currentNumber = 0;
int g_currentRxHz = 0;
int g_currentTxHz = 0;
// Shared by both scan directions. From 0, the next step gives channel 1 and the previous step
// wraps to 100.
int g_scanPointer = 0;

ChannelRecord *Table() { return db_detail::Image().channels; }

bool ValidChannel(int channel) { return static_cast<unsigned>(channel) <= kLastChannel; }

// The group number comes from the file or an operator; a value that is no
// bit of the mask makes no channel a member (instead of an undefined shift).
bool InCurrentGroup(const ChannelRecord &ch) {
  const auto g = static_cast<unsigned>(db_detail::Image().config.currentScanGroup);
  if (g >= 32u) return false;
  // Each bit is one group: a mask of 0x0005 makes the channel a member of groups 0 and 2.
  return ((static_cast<uint32_t>(ch.scanGroups) >> g) & 1u) != 0;
}

// Each station holds one entry per channel, so clearing a channel means visiting every station
// slot, used or not.
void ResetLqaColumn(int channel) {
  for (auto &o : db_detail::Image().other) Db_ResetLqaEntry(&o.lqa[channel]);
}

// Gives null for an unused slot as well as a bad number, which lets the setters below ignore both
// with one test.
ChannelRecord *InUseRecord(int channel) {
  if (!ValidChannel(channel)) return nullptr;
  ChannelRecord *ch = &Table()[channel];
  return ch->inUse == 1 ? ch : nullptr;
}

}  // namespace

namespace db_detail {
// These values are not part of the image, so replacing the image alone would leave them describing
// the former table.
void ResetChannelState() {
  g_current = ChannelRecord{};
  g_currentNumber = 0;
  g_currentRxHz = 0;
  g_currentTxHz = 0;
  g_scanPointer = 0;
}
}  // namespace db_detail

ChannelRecord *Db_GetChannelTable() { return Table(); }

ChannelRecord *Db_GetChannel(int channel) {
  return ValidChannel(channel) ? &Table()[channel] : nullptr;
}

// Takes the first free slot from 1 up and returns it, or null when all are taken. The record's own
// number is ignored.
ChannelRecord *Db_AddChannel(const ChannelRecord *record) {
  if (!record) return nullptr;
  for (int n = 1; n <= static_cast<int>(kLastChannel); ++n) {
    ChannelRecord &ch = Table()[n];
    if (ch.inUse == 1) continue;
    ch.number = static_cast<uint8_t>(n);
    ch.rxFrequency = record->rxFrequency;
    ch.txFrequency = record->txFrequency;
    ch.attenuator = record->attenuator;
    ch.scanGroups = record->scanGroups;
    ch.rxMode = record->rxMode;
    ch.txMode = record->txMode;
    ch.usage = record->usage;
    ch.selfAddress = record->selfAddress;
    ch.antenna = record->antenna;
    ch.power = record->power;
    ch.use = record->use;
    ch.lpKey = record->lpKey;
    ch.flags = record->flags;
    ch.associatedChannel = record->associatedChannel;
    ch.inUse = 1;
    ch.addedFlag = 1;
    ch.soundCountdown = 0;
    // Link quality measured on an earlier channel in this slot no longer applies.
    ResetLqaColumn(n);
    // Called last, so the hook sees a complete record with its link quality already cleared.
    ChannelStored(&ch);
    return &ch;
  }
  return nullptr;
}

// Compares the fields Db_AddChannel copies, leaving out number and bookkeeping, so a match means
// that adding the record would duplicate that channel. Returns -1 when there is none.
int Db_FindSameChannel(const ChannelRecord *record) {
  if (!record) return -1;
  for (int n = 1; n <= static_cast<int>(kLastChannel); ++n) {
    const ChannelRecord &ch = Table()[n];
    if (ch.inUse == 1 && ch.rxFrequency == record->rxFrequency && ch.txFrequency == record->txFrequency &&
        ch.attenuator == record->attenuator && ch.scanGroups == record->scanGroups && ch.rxMode == record->rxMode &&
        ch.txMode == record->txMode && ch.usage == record->usage && ch.selfAddress == record->selfAddress &&
        ch.antenna == record->antenna && ch.power == record->power && ch.use == record->use &&
        ch.lpKey == record->lpKey && ch.flags == record->flags && ch.associatedChannel == record->associatedChannel)
      return n;
  }
  return -1;
}

void Db_StoreChannel(const ChannelRecord *record) {
  if (!record) return;
  const int n = record->number;
  if (!ValidChannel(n)) return;
  ChannelRecord &ch = Table()[n];
  // The record may be the table slot itself, hence memmove. The bookkeeping fields are set
  // afterwards because the copy overwrites them.
  memmove(&ch, record, sizeof(ch));
  ch.addedFlag = 1;
  ch.inUse = 1;
  ch.soundCountdown = 0;
  if (n == 0) {
    ch.scanGroups = 0xFFFF;  // the special channel belongs to every group
    ch.use = 0;
  }
  // Here the hook runs before link quality is cleared, the reverse of Db_AddChannel, so a hook
  // should not depend on that order.
  ChannelStored(&ch);
  ResetLqaColumn(n);
}

void Db_DeleteChannel(int channel) {
  if (ValidChannel(channel)) Table()[channel].inUse = 0;
}

void Db_ClearChannels() {
  for (int n = 0; n < kDbChannelCount; ++n) Table()[n].inUse = 0;
}

// Works on unused slots too, unlike the mode and frequency setters.
void Db_SetChannelSelf(int channel, int ownSlot) {
  if (ValidChannel(channel) && static_cast<unsigned>(ownSlot) < static_cast<unsigned>(kDbOwnCount))
    Table()[channel].selfAddress = ownSlot;
}

void Db_SetChannelRxMode(int channel, int mode) {
  if (ChannelRecord *ch = InUseRecord(channel)) ch->rxMode = mode;
}

void Db_SetChannelTxMode(int channel, int mode) {
  if (ChannelRecord *ch = InUseRecord(channel)) ch->txMode = mode;
}

void Db_SetChannelRxFrequency(int channel, int hz) {
  if (ChannelRecord *ch = InUseRecord(channel)) ch->rxFrequency = hz;
}

void Db_SetChannelTxFrequency(int channel, int hz) {
  if (ChannelRecord *ch = InUseRecord(channel)) ch->txFrequency = hz;
}

void Db_SetChannelLpKey(int channel, int keySlot) {
  if (static_cast<unsigned>(keySlot) >= static_cast<unsigned>(kDbLpKeyCount)) return;
  if (ChannelRecord *ch = InUseRecord(channel)) ch->lpKey = keySlot;
}

void Db_SetAllChannelsUsage(int usage) {
  for (int n = 1; n < kDbChannelCount; ++n) Table()[n].usage = usage;
}

// Groups are only added, never removed: 0x0001 with 0x0004 gives 0x0005.
void Db_AddChannelGroups(int channel, int groupMask) {
  if (ValidChannel(channel)) Table()[channel].scanGroups |= groupMask;
}

// Points straight into the configuration, so a write changes the result of the next membership
// test.
int *Db_GetScanGroupPtr() { return &db_detail::Image().config.currentScanGroup; }

int Db_ChannelInUse(int channel) { return InUseRecord(channel) ? 1 : 0; }

int Db_ChannelInScanGroup(int channel) {
  const ChannelRecord *ch = InUseRecord(channel);
  return ch && InCurrentGroup(*ch) ? 1 : 0;
}

int Db_CountGroupChannels() {
  int count = 0;
  for (int n = 1; n < kDbChannelCount; ++n) count += Db_ChannelInScanGroup(n);
  return count;
}

// Needs bit 2 of usage: 2 and 3 pass, 1 does not. The channel must also belong to the current scan
// group.
int Db_ChannelUsableForCall(const ChannelRecord *record) {
  if (!record || record->inUse != 1) return 0;
  return (record->usage & 2) && InCurrentGroup(*record) ? 1 : 0;
}

// Scanning treats any non-zero inUse as in use and never visits channel 0.
ChannelRecord *Db_NextScanChannel() {
  // One try more than there are scannable channels, so the search can come back to where it began
  // and find a lone member again. It also ends when the group is empty.
  for (int tries = 0; tries < kDbChannelCount; ++tries) {
    ++g_scanPointer;
    // Wraps 100 to 1 and brings any value below 1 back into range.
    if (g_scanPointer > static_cast<int>(kLastChannel) || g_scanPointer < 1) g_scanPointer = 1;
    ChannelRecord &ch = Table()[g_scanPointer];
    if (ch.inUse != 0 && InCurrentGroup(ch)) return &ch;
  }
  return nullptr;
}

ChannelRecord *Db_PrevScanChannel() {
  for (int tries = 0; tries < kDbChannelCount; ++tries) {
    --g_scanPointer;
    if (g_scanPointer < 1 || g_scanPointer > static_cast<int>(kLastChannel))
      g_scanPointer = static_cast<int>(kLastChannel);
    ChannelRecord &ch = Table()[g_scanPointer];
    if (ch.inUse != 0 && InCurrentGroup(ch)) return &ch;
  }
  return nullptr;
}

// Before any scan step the pointer is 0, so this returns the record of channel 0.
ChannelRecord *Db_GetScanChannel() { return Db_GetChannel(g_scanPointer); }

// Accepts an unused slot. A number out of range returns -1 and leaves the current channel
// unchanged.
int Db_SetCurrentChannel(int channel) {
  if (!ValidChannel(channel)) return -1;
  const ChannelRecord &ch = Table()[channel];
  g_current = ch;
  g_currentRxHz = ch.rxFrequency;
  g_currentTxHz = ch.txFrequency;
  g_currentNumber = channel;
  return channel;
}

int Db_GetCurrentChannel() { return g_currentNumber; }

void Db_CopyCurrentChannel(ChannelRecord *dest) {
  // Reads the table as it is now, not the snapshot behind the getters below.
  if (dest) *dest = Table()[g_currentNumber];
}

int Db_GetCurrentRxFrequency() { return g_currentRxHz; }
int Db_GetCurrentTxFrequency() { return g_currentTxHz; }
int Db_GetCurrentRxMode() { return g_current.rxMode; }
int Db_GetCurrentTxMode() { return g_current.txMode; }
int Db_CurrentChannelCanTransmit() { return g_current.usage != 0 ? 1 : 0; }

// There is one hook; a new one replaces it and null removes it.
void Db_SetChannelStoredHook(void (*hook)(const ChannelRecord *record)) { g_channelStored.store(hook); }
