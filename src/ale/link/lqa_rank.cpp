/*
 * Orders the usable channels for a call and picks a single best channel, using the link quality
 * readings stored for each station. Candidates come from the current scan group; they are scored,
 * sorted and written to a scan list whose first entry gets the larger attempt setting. A call to
 * one address ranks by SINAD, highest first, while a call to several ranks by summed error
 * readings, lowest first. The ranking functions return 0 on success and 1 on failure, and the
 * caller provides a list with room for up to 100 entries.
 */
#include "ale/link/lqa_rank.h"

#include <cstring>

#include "ale/session/context.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"

namespace {

// Stable bubble sort: neighbours swap only when strictly out of order, so
// equal scores keep channel order.
void BubbleSort(LqaRankCandidate *c, int n, bool descending) {
  for (int pass = 0; pass < n; ++pass) {
    bool swapped = false;
    // Each pass carries its last-ranked entry to the end, so the next can stop one earlier.
    for (int i = 0; i + 1 < n - pass; ++i) {
      bool out = descending ? c[i].score < c[i + 1].score : c[i].score > c[i + 1].score;
      if (out) {
        LqaRankCandidate t = c[i];
        c[i] = c[i + 1];
        c[i + 1] = t;
        swapped = true;
      }
    }
    if (!swapped) break;
  }
}

// Each channel gets one attempt, except the first, which gets bestAttempts. With n at 0 the list
// is not touched.
void Fill(const LqaRankCandidate *c, int n, int bestAttempts, int marker, ScanListEntry *list) {
  for (int i = 0; i < n; ++i) list[i] = {c[i].channel, 1, 0, marker};
  if (n > 0) list[0].attemptsLimit = bestAttempts;
}

bool Usable(const ChannelRecord *ch, int group) {
  if (!ch || ch->inUse != 1 || ch->usage == 0 || (ch->flags & 4)) return false;
  // Group numbers are bit positions, so the range is checked before the shift. Group 3 tests the
  // bit of value 8 in scanGroups.
  if (group < 0 || group > 15) return false;
  return (ch->scanGroups >> group) & 1;
}

int CollectUsable(LqaRankCandidate *c) {
  int group = Ale_Db().GetScanGroup();
  int n = 0;
  for (int ch = 1; ch <= 100; ++ch) {
    const ChannelRecord *r = Ale_Db().GetChannel(ch);
    if (!Usable(r, group)) continue;
    // Callers pass an uninitialised array, and berSum is later added to, so the entry is cleared
    // first.
    c[n] = {};
    c[n].channel = ch;
    c[n].rxFrequency = r->rxFrequency;
    c[n].sinad = kLqaNoData;
    c[n].assocSinad = kLqaNoData;
    ++n;
  }
  return n;
}

int Sinad(const OtherAddressRecord *rec, int ch) {
  if (ch < 0 || ch > 100) return kLqaNoData;
  // SINAD sits in the six bits above the error reading: 1285 is 20 * 64 + 5, which gives SINAD 20
  // here and 5 from Ber.
  return (rec->lqa[ch].measured >> 6) & 63;
}

int Ber(int reading) { return reading & 63; }

// With one candidate there is nothing to rank, so no station data is needed and even an unknown
// address succeeds.
int SingleChannel(const LqaRankCandidate *c, ScanListEntry *list, int *size) {
  list[0] = {c[0].channel, Ale_Db().GetCallAttemptsBestChannel(), 0, 1};
  *size = 1;
  return 0;
}

}  // namespace

int Lqa_OrderForStation(LqaRankCandidate *c, int n, int lqaChannelsOnly, int bestAttempts,
                        ScanListEntry *list, int *size) {
  for (int i = 0; i < n; ++i) {
    // One is added so that a measured SINAD of 0 scores 1 and still ranks above a channel without
    // data, which scores 0. The associated channel's reading counts only when the channel has none
    // of its own.
    if (c[i].sinad != kLqaNoData)
      c[i].score = c[i].sinad + 1;
    else if (c[i].assocSinad != kLqaNoData)
      c[i].score = c[i].assocSinad + 1;
    else
      c[i].score = 0;
  }
  BubbleSort(c, n, true);
  int firstZero = n;
  for (int i = 0; i < n; ++i)
    if (c[i].score == 0) {
      firstZero = i;
      break;
    }
  // Channels without data are tried from the highest receive frequency down.
  if (n - firstZero >= 2) {
    // Only the tail is rescored and sorted, so a measured channel with score 21 stays ahead of
    // frequencies that are far larger numbers.
    for (int i = firstZero; i < n; ++i) c[i].score = c[i].rxFrequency;
    BubbleSort(c + firstZero, n - firstZero, true);
  }
  // With lqaChannelsOnly set and no data at all, this succeeds with a size of 0, so callers must
  // check the size too.
  int keep = lqaChannelsOnly ? firstZero : n;
  Fill(c, keep, bestAttempts, 1, list);
  *size = keep;
  return 0;
}

int Lqa_OrderForGroup(LqaRankCandidate *c, int n, int bestAttempts, ScanListEntry *list,
                      int *size) {
  for (int i = 0; i < n; ++i) c[i].score = c[i].berSum;
  BubbleSort(c, n, false);
  Fill(c, n, bestAttempts, 0, list);
  *size = n;
  return 0;
}

// Negative scores mark excluded channels. Ties go to the lower number: 10 on channel 3 and 4 on
// channels 7 and 9 gives 7. A result of 0 means none.
int Lqa_PickBest(const int scores[101]) {
  int best = 0;
  int bestScore = 0;
  for (int ch = 1; ch <= 100; ++ch) {
    if (scores[ch] < 0) continue;
    if (best == 0 || scores[ch] < bestScore) {
      best = ch;
      bestScore = scores[ch];
    }
  }
  return best;
}

int Lqa_RankChannelsForAddress(const char *address, ScanListEntry *list, int *size) {
  if (!list || !size) return 1;
  LqaRankCandidate c[100];
  int n = CollectUsable(c);
  *size = 0;
  if (n == 0) return 1;
  if (n == 1) return SingleChannel(c, list, size);
  const OtherAddressRecord *rec = address ? Ale_Db().FindOtherAddress(address) : nullptr;
  if (!rec) return 1;
  for (int i = 0; i < n; ++i) {
    c[i].sinad = Sinad(rec, c[i].channel);
    const ChannelRecord *ch = Ale_Db().GetChannel(c[i].channel);
    if (ch && ch->associatedChannel != 0) c[i].assocSinad = Sinad(rec, ch->associatedChannel);
  }
  return Lqa_OrderForStation(c, n, Ale_Db().IsLqaChannelsOnly(), Ale_Db().GetCallAttemptsBestChannel(), list,
                             size);
}

int Lqa_RankChannelsForCall(char **addresses, int count, ScanListEntry *list, int *size) {
  if (!list || !size || !addresses || count < 1) return 1;
  if (count == 1) return Lqa_RankChannelsForAddress(addresses[0], list, size);
  LqaRankCandidate c[100];
  int n = CollectUsable(c);
  *size = 0;
  if (n == 0) return 1;
  if (n == 1) return SingleChannel(c, list, size);
  for (int a = 0; a < count; ++a) {
    bool found = false;
    for (int slot = 0; slot < 1000; ++slot) {
      const OtherAddressRecord *r = Ale_Db().GetOtherAddress(slot);
      // Every slot is searched, so a name stored twice adds its readings twice.
      if (!r || !r->inUse || !addresses[a] || std::strcmp(r->name, addresses[a]) != 0) continue;
      found = true;
      for (int i = 0; i < n; ++i)
        c[i].berSum += Ber(r->lqa[c[i].channel].measured) + Ber(r->lqa[c[i].channel].reported);
    }
    // One unknown address fails the whole ranking, with the size left at 0.
    if (!found) return 1;
  }
  return Lqa_OrderForGroup(c, n, Ale_Db().GetCallAttemptsBestChannel(), list, size);
}

// Judges channels by all stored stations together. Each adds at most 126 per channel, so 1000
// slots reach 126000 and fit an int.
int Lqa_SelectBestChannel() {
  int scores[101];
  int group = Ale_Db().GetScanGroup();
  scores[0] = -1;
  for (int ch = 1; ch <= 100; ++ch) scores[ch] = Usable(Ale_Db().GetChannel(ch), group) ? 0 : -1;
  for (int slot = 0; slot < 1000; ++slot) {
    const OtherAddressRecord *r = Ale_Db().GetOtherAddress(slot);
    if (!r || !r->inUse) continue;
    for (int ch = 1; ch <= 100; ++ch)
      if (scores[ch] >= 0) scores[ch] += Ber(r->lqa[ch].measured) + Ber(r->lqa[ch].reported);
  }
  int best = Lqa_PickBest(scores);
  // No usable channel: say so rather than fall back to channel 1.
  if (best == 0) Ale_Console().ChannelNotInUse();
  return best;
}
