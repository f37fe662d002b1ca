// Channel ranking by stored link quality: the order in which a call tries
// the channels of the current scan group, and the single best channel.
#pragma once
#include "ale/link/link_sm.h"

constexpr int kLqaNoData = 49;

// One usable channel as the ranking sees it.
struct LqaRankCandidate {
  int channel;
  int rxFrequency;
  int sinad;       // measured SINAD of the station here, 49 = none
  int assocSinad;  // measured SINAD on the associated channel, 49 = none or no channel
  int berSum;      // group ranking: sum of measured and reported BER over the targets
  int score;       // working field
};

// Ranking cores over prepared candidates (channel order). Return 0 when the
// list was filled.
int Lqa_OrderForStation(LqaRankCandidate *c, int n, int lqaChannelsOnly, int bestAttempts,
                        ScanListEntry *list, int *size);
int Lqa_OrderForGroup(LqaRankCandidate *c, int n, int bestAttempts, ScanListEntry *list,
                      int *size);
// Lowest score among 101 channel scores (channel 0 ignored); 0 when no
// channel scores below 99999.
int Lqa_PickBest(const int scores[101]);

int Lqa_RankChannelsForCall(char **addresses, int count, ScanListEntry *list, int *size);
int Lqa_RankChannelsForAddress(const char *address, ScanListEntry *list, int *size);
// The best channel; 0 with "* CHANNEL NOT IN USE" when no channel is usable.
int Lqa_SelectBestChannel();
