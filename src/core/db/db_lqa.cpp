// Link-quality store, the minute ageing, time quality and sounding countdown.
#include <cstring>

#include "core/db/db.h"
#include "core/db/db_private.h"
#include "core/display/event_lines.h"

using db_detail::AddMinutes;
using db_detail::Image;

namespace {

// One mask serves both six-bit codes: the empty reading 0x7C71 unpacks to BER 49 and, after the
// shift by 6, SINAD 49.
constexpr int32_t kBerMask = 0x3F;
constexpr int kSinadShift = 6;
constexpr int kNoReading = 49;
constexpr int kFailedReading = 50;
constexpr int kNoMeasurementCode = 31;  // "no measurement" in a received LQA word

bool ValidChannel(int channel) {
  // The unsigned cast turns a negative channel into a huge number, so one comparison rejects both
  // ends.
  return static_cast<unsigned>(channel) < static_cast<unsigned>(kDbChannelCount);
}

int BerOf(int32_t reading) { return reading & kBerMask; }
int SinadOf(int32_t reading) { return (reading >> kSinadShift) & kBerMask; }

int32_t WithBer(int32_t reading, int ber) { return (reading & ~kBerMask) | (ber & kBerMask); }
int32_t WithSinad(int32_t reading, int sinad) {
  return (reading & ~(kBerMask << kSinadShift)) | ((sinad & kBerMask) << kSinadShift);
}

// A better reading replaces the stored one; a worse one pulls it halfway down.
int Blend(int stored, int fresh, bool storedEmpty) {
  // With 20 stored, a fresh 10 gives 15 and a second 10 gives 12, since the division rounds down.
  // An empty field must skip this, or its 49 would be averaged in.
  if (storedEmpty || fresh > stored) return fresh;
  return (stored + fresh) / 2;
}

}  // namespace

// An unknown address becomes a learned station only when rxAutoFill is on; otherwise the reading
// is dropped.
void Db_StoreLqa(const char *address, int channel, int sinad, int ber, int noise) {
  if (!db_detail::NameValid(address) || address[0] == '@' || !ValidChannel(channel)) return;
  OtherAddressRecord *o = Db_FindOtherAddress(address);
  if (!o) {
    if (Image().config.rxAutoFill == 0) return;
    OtherAddressRecord add{};
    db_detail::CopyText(add.name, kDbNameSize, kDbNameSize - 1, address);
    add.learned = 1;
    add.twrMs = kDbDefaultTwrMs;
    add.twrtMs = kDbDefaultTwrtMs;
    Db_AddOtherAddress(&add);
    // The reading must go into the stored record, not the local one, so the station is looked up
    // again.
    o = Db_FindOtherAddress(address);
    if (!o) return;
  }
  o->heardMinutes = 0;
  o->lastChannel = static_cast<uint8_t>(channel);
  LqaEntry &e = o->lqa[channel];
  e.noise = static_cast<uint8_t>(noise);
  const int storedBer = BerOf(e.measured);
  // A stored 50 counts as empty too; otherwise a later 20 would average with it to 35 instead of
  // replacing it.
  e.measured = WithBer(e.measured, Blend(storedBer, ber & kBerMask,
                                         storedBer == kNoReading || storedBer == kFailedReading));
  const int storedSinad = SinadOf(e.measured);
  e.measured = WithSinad(e.measured, Blend(storedSinad, sinad & kBerMask, storedSinad == kNoReading));
  e.measuredAge = 0;
}

// Unlike Db_StoreLqa, this adds no station and leaves heardMinutes alone. A received 31 becomes
// 49, and a field given as 49 keeps its stored code.
void Db_StoreReportedLqa(const char *address, int channel, int sinad, int ber) {
  if (!db_detail::NameValid(address) || !ValidChannel(channel)) return;
  if (sinad == kNoMeasurementCode) sinad = kNoReading;
  if (ber == kNoMeasurementCode) ber = kNoReading;
  OtherAddressRecord *o = Db_FindOtherAddress(address);
  if (!o) return;
  LqaEntry &e = o->lqa[channel];
  if (sinad != kNoReading) {
    const int stored = SinadOf(e.reported);
    e.reported = WithSinad(e.reported, Blend(stored, sinad & kBerMask, stored == kNoReading));
  }
  if (ber != kNoReading) {
    const int stored = BerOf(e.reported);
    e.reported = WithBer(e.reported, Blend(stored, ber & kBerMask, stored == kNoReading));
  }
  e.reportedAge = 0;
  // The slot comes from the pointer's position in the array, because the record's one-byte number
  // cannot hold slots above 255.
  Display_LqaRecord(static_cast<int>(o - Image().other), channel, &e);
}

// Clears each stale reading it meets but returns only the first measured one. With a timeout of
// 60, a measured age of 59 becomes 60 and is cleared.
DbLqaExpired Db_AgeLqa() {
  DatabaseImage &img = Image();
  const int32_t timeout = img.config.lqaTimeoutMinutes;
  DbLqaExpired expired;
  for (auto &o : img.other) {
    if (o.inUse != 1 || o.heardMinutes == kDbNever) continue;
    o.heardMinutes = AddMinutes(o.heardMinutes, 1);
    // Operator entries stay however old they are. The loop below still clears a dropped station's
    // stale readings, but the inUse test keeps them out of the result.
    if (o.heardMinutes >= timeout && o.learned == 1) o.inUse = 0;
    for (int c = 1; c < kDbChannelCount; ++c) {
      LqaEntry &e = o.lqa[c];
      // Taken before the reset, which sets the age to kDbNever and would hide that there had been
      // a reading.
      const bool measured = e.measuredAge != kDbNever;
      if (e.reportedAge != kDbNever) e.reportedAge = AddMinutes(e.reportedAge, 1);
      if (measured) e.measuredAge = AddMinutes(e.measuredAge, 1);
      // "Never measured" counts as stale, so a lone reported reading goes too.
      if (e.measuredAge >= timeout) {
        Db_ResetLqaEntry(&e);
        if (measured && o.inUse == 1 && expired.other < 0) {
          expired.other = static_cast<int>(&o - img.other);
          expired.channel = c;
        }
      }
    }
  }
  Db_IncrementTimeSyncAge();
  img.timeStamp = static_cast<int32_t>(db_detail::Now());
  return expired;
}

// Only moves the ages: readings past the timeout stay until the next Db_AgeLqa. A negative count
// lowers the reading ages but leaves the time sync age alone.
void Db_AgeByMinutes(int minutes) {
  DatabaseImage &img = Image();
  for (auto &o : img.other) {
    if (o.inUse != 1 || o.heardMinutes == kDbNever) continue;
    o.heardMinutes = AddMinutes(o.heardMinutes, minutes);
    for (int c = 1; c < kDbChannelCount; ++c) {
      LqaEntry &e = o.lqa[c];
      if (e.reportedAge != kDbNever) e.reportedAge = AddMinutes(e.reportedAge, minutes);
      if (e.measuredAge != kDbNever) e.measuredAge = AddMinutes(e.measuredAge, minutes);
    }
  }
  if (minutes > 0)
    img.config.timeSyncAgeMinutes = AddMinutes(img.config.timeSyncAgeMinutes, minutes);
  img.timeStamp = static_cast<int32_t>(db_detail::Now());
}

void Db_AgeAtOpen() {
  DatabaseImage &img = Image();
  double elapsed = static_cast<double>(db_detail::Now() - static_cast<int64_t>(img.timeStamp));
  const double limit = static_cast<double>(img.config.lqaTimeoutMinutes) * 60.0;
  // With a timeout of 120 minutes, five hours off counts as 7200 seconds, so 120 minutes are
  // added, already enough to reach the timeout.
  if (elapsed > limit) elapsed = limit;
  Db_AgeByMinutes(static_cast<int>(elapsed / 60.0));
}

// Countdowns run even when sounding is off. A channel at zero stays due until restarted, so with 3
// and 7 both due, 3 is returned and 7 waits for a later tick.
DbSoundingDue Db_SoundingTick() {
  DatabaseImage &img = Image();
  ChannelRecord *ch = img.channels;
  for (int n = 1; n < kDbChannelCount; ++n)
    if (ch[n].soundCountdown > 0) --ch[n].soundCountdown;
  const int mode = img.config.soundingMode;
  if (mode < 1 || mode > 3) return DbSoundingDue{};
  for (int n = 1; n < kDbChannelCount; ++n) {
    const ChannelRecord &c = ch[n];
    if (!Db_ChannelInScanGroup(n) || c.soundCountdown != 0 || c.usage == 0) continue;
    const int blockedBy = mode == 3 ? 0x2 : 0x1;  // no reporting / no sounding
    if (c.flags & blockedBy) continue;
    return DbSoundingDue{mode, n};  // at most one sounding or report per minute
  }
  return DbSoundingDue{};
}

void Db_RestartSoundingCountdown() {
  ChannelRecord *ch = Db_GetChannel(Db_GetCurrentChannel());
  // An interval of 60 stores 59, which reaches zero on the 59th tick from here.
  if (ch) ch->soundCountdown = Image().config.soundIntervalMinutes - 1;
}

int Db_GetTimeQuality() {
  const int32_t age = Image().config.timeSyncAgeMinutes;
  if (age == 0) return 0;
  if (age <= 20) return 1;  // negative ages count as fresh
  if (age <= 100) return 2;
  if (age <= 500) return 3;
  if (age <= 2000) return 4;
  if (age <= 10000) return 5;
  if (age <= 60000) return 6;
  return 7;
}

void Db_SetTimeQuality(int quality) {
  // Each value is the lowest age of its band in Db_GetTimeQuality, so a quality reads back
  // unchanged: 3 stores 101, which lies above 100 and within 500.
  static const int32_t kAges[8] = {0, 1, 21, 101, 501, 2001, 10001, 60001};
  if (static_cast<unsigned>(quality) < 8u) Image().config.timeSyncAgeMinutes = kAges[quality];
}

void Db_IncrementTimeSyncAge() {
  ConfigRecord &c = Image().config;
  c.timeSyncAgeMinutes = AddMinutes(c.timeSyncAgeMinutes, 1);
}
