// The station database image: every persistent record of the station in one
// block that is also, byte for byte, the file "ALE.DAT" (little-endian, no
// header). The layouts are a file format: never reorder or resize a field.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/db/db_config.h"
#include "core/tod.h"

static_assert(std::endian::native == std::endian::little,
              "ALE.DAT is little-endian and read as a memory image");

constexpr int kDbChannelCount = 101;   // slot 0 is the special channel
constexpr int kDbOwnCount = 20;
constexpr int kDbOtherCount = 1000;
constexpr int kDbNetCount = 20;
constexpr int kDbLpKeyCount = 5;
constexpr int kDbAmdCount = 100;
constexpr int kDbNetMembers = 20;      // members[] has one more, never used
constexpr int kDbNameSize = 16;        // 15 ALE characters and a NUL
constexpr int kDbAmdTextSize = 91;     // 90 characters and a NUL
constexpr int32_t kDbNever = 0x7FFFFFFF;
constexpr int32_t kDbEmptyReading = 0x7C71;  // BER 49, SINAD 49, multipath 7
constexpr int32_t kDbDefaultTwrMs = 2048;
constexpr int32_t kDbDefaultTwrtMs = 1045;

struct ChannelRecord {
  uint8_t number;
  uint8_t pad0[3];
  int32_t inUse;
  int32_t addedFlag;
  int32_t attenuator;
  int32_t usage;           // 0 RX, 1 TX, 3 both
  int32_t selfAddress;     // own-address slot
  int32_t antenna;
  int32_t power;
  int32_t scanGroups;      // bit g = member of scan group g
  int32_t rxMode;
  int32_t txMode;
  int32_t use;             // 0 B, 1 V, 2 D
  int32_t lpKey;
  int32_t txFrequency;     // Hz
  int32_t rxFrequency;     // Hz
  int32_t soundCountdown;  // minutes
  int32_t flags;           // bit 0 no sounding, 1 no reporting, 2 no calling
  int32_t associatedChannel;
  int32_t reserved;
};

struct OwnAddressRecord {
  uint8_t number;
  uint8_t pad0[3];
  int32_t inUse;
  char name[kDbNameSize];
};

struct LqaEntry {
  int32_t measured;     // bits 0-5 BER, 6-11 SINAD, 12-14 multipath
  int32_t measuredAge;  // minutes, kDbNever = never
  int32_t reported;
  int32_t reportedAge;
  uint8_t noise;
  uint8_t pad0[3];
};

struct OtherAddressRecord {
  uint8_t number;
  uint8_t pad0[3];
  int32_t inUse;
  int32_t learned;       // 1 heard automatically, 0 entered by the operator
  char name[kDbNameSize];
  int32_t twrMs;
  int32_t twrtMs;
  int32_t heardMinutes;  // kDbNever = never heard
  uint8_t lastChannel;
  uint8_t pad1[3];
  LqaEntry lqa[kDbChannelCount];
};

struct NetAddressRecord {
  uint8_t number;
  uint8_t pad0[3];
  int32_t inUse;
  char name[kDbNameSize];
  uint8_t selfSlot;
  uint8_t memberCount;
  uint8_t pad1[2];
  int32_t members[kDbNetMembers + 1];  // other slots; own slot at selfPosition
  int32_t selfPosition;
};

struct LpKeySlot {
  int32_t keyHigh;  // high 24 bits of the 56-bit key
  int32_t keyLow;   // low 32 bits
  int32_t levels;   // bit mask of protection levels served
  int32_t inUse;
};

struct AmdStoreEntry {
  int32_t valid;
  TodRecord received;
  uint8_t reserved[12];
  int32_t crcState;  // 2 CRC OK, 3 CRC BAD, other: no CRC word
  char sender[kDbNameSize];
  char text[kDbAmdTextSize];  // first byte 0x80: AQC-ALE coded text
  uint8_t pad0;
  int32_t channel;
};

struct DatabaseImage {
  ChannelRecord channels[kDbChannelCount];
  OwnAddressRecord own[kDbOwnCount];
  OtherAddressRecord other[kDbOtherCount];
  NetAddressRecord nets[kDbNetCount];
  LpKeySlot lpKeys[kDbLpKeyCount];
  ConfigRecord config;
  int32_t amdNextIndex;
  AmdStoreEntry amd[kDbAmdCount];
  int32_t timeStamp;  // seconds since 1970 of the last ageing step
  uint32_t crc;       // CRC-16 in the low 16 bits
};

constexpr size_t kDbImageSize = 2105012;

static_assert(sizeof(TodRecord) == 28);
static_assert(sizeof(ChannelRecord) == 76);
static_assert(offsetof(ChannelRecord, inUse) == 4);
static_assert(offsetof(ChannelRecord, addedFlag) == 8);
static_assert(offsetof(ChannelRecord, attenuator) == 12);
static_assert(offsetof(ChannelRecord, usage) == 16);
static_assert(offsetof(ChannelRecord, selfAddress) == 20);
static_assert(offsetof(ChannelRecord, antenna) == 24);
static_assert(offsetof(ChannelRecord, power) == 28);
static_assert(offsetof(ChannelRecord, scanGroups) == 32);
static_assert(offsetof(ChannelRecord, rxMode) == 36);
static_assert(offsetof(ChannelRecord, txMode) == 40);
static_assert(offsetof(ChannelRecord, use) == 44);
static_assert(offsetof(ChannelRecord, lpKey) == 48);
static_assert(offsetof(ChannelRecord, txFrequency) == 52);
static_assert(offsetof(ChannelRecord, rxFrequency) == 56);
static_assert(offsetof(ChannelRecord, soundCountdown) == 60);
static_assert(offsetof(ChannelRecord, flags) == 64);
static_assert(offsetof(ChannelRecord, associatedChannel) == 68);
static_assert(offsetof(ChannelRecord, reserved) == 72);

static_assert(sizeof(OwnAddressRecord) == 24);
static_assert(offsetof(OwnAddressRecord, inUse) == 4);
static_assert(offsetof(OwnAddressRecord, name) == 8);

static_assert(sizeof(LqaEntry) == 20);
static_assert(offsetof(LqaEntry, measuredAge) == 4);
static_assert(offsetof(LqaEntry, reported) == 8);
static_assert(offsetof(LqaEntry, reportedAge) == 12);
static_assert(offsetof(LqaEntry, noise) == 16);

static_assert(sizeof(OtherAddressRecord) == 2064);
static_assert(offsetof(OtherAddressRecord, inUse) == 4);
static_assert(offsetof(OtherAddressRecord, learned) == 8);
static_assert(offsetof(OtherAddressRecord, name) == 12);
static_assert(offsetof(OtherAddressRecord, twrMs) == 28);
static_assert(offsetof(OtherAddressRecord, twrtMs) == 32);
static_assert(offsetof(OtherAddressRecord, heardMinutes) == 36);
static_assert(offsetof(OtherAddressRecord, lastChannel) == 40);
static_assert(offsetof(OtherAddressRecord, lqa) == 44);

static_assert(sizeof(NetAddressRecord) == 116);
static_assert(offsetof(NetAddressRecord, inUse) == 4);
static_assert(offsetof(NetAddressRecord, name) == 8);
static_assert(offsetof(NetAddressRecord, selfSlot) == 24);
static_assert(offsetof(NetAddressRecord, memberCount) == 25);
static_assert(offsetof(NetAddressRecord, members) == 28);
static_assert(offsetof(NetAddressRecord, selfPosition) == 112);

static_assert(sizeof(LpKeySlot) == 16);
static_assert(offsetof(LpKeySlot, levels) == 8);
static_assert(offsetof(LpKeySlot, inUse) == 12);

static_assert(sizeof(AmdStoreEntry) == 160);
static_assert(offsetof(AmdStoreEntry, received) == 4);
static_assert(offsetof(AmdStoreEntry, reserved) == 32);
static_assert(offsetof(AmdStoreEntry, crcState) == 44);
static_assert(offsetof(AmdStoreEntry, sender) == 48);
static_assert(offsetof(AmdStoreEntry, text) == 64);
static_assert(offsetof(AmdStoreEntry, channel) == 156);

static_assert(sizeof(DatabaseImage) == kDbImageSize);
static_assert(offsetof(DatabaseImage, own) == 7676);
static_assert(offsetof(DatabaseImage, other) == 8156);
static_assert(offsetof(DatabaseImage, nets) == 2072156);
static_assert(offsetof(DatabaseImage, lpKeys) == 2074476);
static_assert(offsetof(DatabaseImage, config) == 2074556);
static_assert(offsetof(DatabaseImage, amdNextIndex) == 2089000);
static_assert(offsetof(DatabaseImage, amd) == 2089004);
static_assert(offsetof(DatabaseImage, timeStamp) == 2105004);
static_assert(offsetof(DatabaseImage, crc) == 2105008);
