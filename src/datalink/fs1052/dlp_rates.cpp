// Rate table and timing of the data link (see dlp_rates.h).
#include "datalink/fs1052/dlp_rates.h"

#include <cmath>
#include <cstring>

namespace {

// Describes the modem modes in a table indexed by mode number and derives from it rate steps, the
// rates asked for in received fields, and air times. Steps follow the up and down links of a row,
// which keep the interleave, and are refused past a speed limit. A refused step leaves the
// caller's rate as it was, and an accepted one replaces it whole through DlpRate_Info.
struct RateRow {
  const char *keyword;
  int maxFrames;
  int bitsPerBlock;
  int rateCode;
  int longInterleave;
  float blockSeconds;
  int bps;
  int up;    // mode one step up, -1 none
  int down;  // mode one step down, -1 none
};

// The order is relied on: up to 2400L, even modes are short, odd ones long, and the mode is twice
// the rate code plus the interleave. No up link leads to 2400V or 4800S, so stepping up ends at
// 2400.
constexpr RateRow kRates[14] = {
    {"75NS", 8, 45, 0, 0, 0.6f, 75, 2, -1},        {"75NL", 8, 360, 0, 1, 4.8f, 75, 3, -1},
    {"150S", 16, 90, 1, 0, 0.6f, 150, 4, 0},       {"150L", 16, 720, 1, 1, 4.8f, 150, 5, 1},
    {"300S", 32, 180, 2, 0, 0.6f, 300, 6, 2},      {"300L", 32, 1440, 2, 1, 4.8f, 300, 7, 3},
    {"600S", 64, 360, 3, 0, 0.6f, 600, 8, 4},      {"600L", 64, 2880, 3, 1, 4.8f, 600, 9, 5},
    {"1200S", 128, 720, 4, 0, 0.6f, 1200, 10, 6},  {"1200L", 128, 5760, 4, 1, 4.8f, 1200, 11, 7},
    {"2400S", 255, 1440, 5, 0, 0.6f, 2400, -1, 8}, {"2400L", 255, 11520, 5, 1, 4.8f, 2400, -1, 9},
    {"2400V", 255, 1440, 5, 0, 0.6f, 2400, -1, 8}, {"4800S", 510, 2880, 6, 0, 0.6f, 4800, -1, 10},
};

bool Known(int mode) { return mode >= 0 && mode < 14; }

}  // namespace

DlpRateInfo DlpRate_Info(int mode) {
  // An unknown mode becomes 600S, so callers get a usable rate in any case.
  if (!Known(mode)) mode = DLP_MODE_600S;
  const RateRow &row = kRates[mode];
  DlpRateInfo r;
  r.mode = mode;
  r.maxFramesPerSeries = row.maxFrames;
  r.bitsPerBlock = row.bitsPerBlock;
  r.rateCode = row.rateCode;
  r.longInterleave = row.longInterleave;
  r.blockSeconds = row.blockSeconds;
  memset(r.keyword, 0, sizeof r.keyword);
  strncpy(r.keyword, row.keyword, sizeof r.keyword - 1);
  return r;
}

int DlpRate_Bps(int mode) { return Known(mode) ? kRates[mode].bps : 0; }

int DlpRate_ModeOfKeyword(const char *keyword) {
  if (!keyword) return -1;
  for (int m = 0; m < 14; ++m)
    if (strcmp(kRates[m].keyword, keyword) == 0) return m;
  return -1;
}

bool DlpRate_StepUp(DlpRateInfo &r, int maximumBps) {
  if (!Known(r.mode)) return false;
  const int to = kRates[r.mode].up;
  // The limit is held against the target: at 1200S with a maximum of 1200 the step to 2400S is
  // refused.
  if (to < 0 || maximumBps < kRates[to].bps) return false;
  r = DlpRate_Info(to);
  return true;
}

bool DlpRate_StepDown(DlpRateInfo &r, int minimumBps) {
  if (!Known(r.mode)) return false;
  const int to = kRates[r.mode].down;
  if (to < 0 || minimumBps > kRates[to].bps) return false;
  r = DlpRate_Info(to);
  return true;
}

bool DlpRate_StepDownOnRetry(DlpRateInfo &r, int minimumBps) {
  if (DlpRate_StepDown(r, minimumBps)) return true;
  // Short modes are the even ones up to 2400S; 2400V and 4800S have no long.
  if (!Known(r.mode) || r.mode > DLP_MODE_2400S || r.mode % 2 != 0) return false;
  // Same speed with long interleave: 75NS, with no slower mode, becomes 75NL.
  r = DlpRate_Info(r.mode + 1);
  return true;
}

bool DlpRate_MoreRobust(const DlpRateInfo &a, const DlpRateInfo &b) {
  const int ba = DlpRate_Bps(a.mode), bb = DlpRate_Bps(b.mode);
  if (ba != bb) return ba < bb;
  return a.longInterleave && !b.longInterleave;
}

void DlpRate_ApplyField(DlpRateInfo &r, int relative, int rateCode, int longInterleave, int minimumBps,
                        int maximumBps) {
  if (rateCode == 7) return;  // no recommendation
  if (!relative) {
    // An absolute rate is taken without the limits: code 3 with long interleave gives mode 7,
    // 600L.
    if (rateCode >= 0 && rateCode <= 5) r = DlpRate_Info(2 * rateCode + (longInterleave ? 1 : 0));
    else if (rateCode == 6) r = DlpRate_Info(DLP_MODE_4800S);
    return;
  }
  int mode = r.mode;
  // The interleave changes first because the steps keep it. From 1200S, code 1 with long
  // interleave goes to 1200L, then two steps down to 300L.
  if (longInterleave) {
    if (mode == DLP_MODE_2400V) mode = DLP_MODE_2400L;
    else if (mode <= DLP_MODE_2400S && mode % 2 == 0) mode += 1;
  } else if (mode <= DLP_MODE_2400L && mode % 2 == 1) {
    mode -= 1;
  }
  if (mode != r.mode) r = DlpRate_Info(mode);
  static constexpr int kSteps[7] = {-3, -2, -1, 0, 1, 2, 3};
  const int steps = (rateCode >= 0 && rateCode < 7) ? kSteps[rateCode] : 0;
  for (int i = 0; i < steps; ++i) DlpRate_StepUp(r, maximumBps);
  for (int i = 0; i < -steps; ++i) DlpRate_StepDown(r, minimumBps);
}

void DlpRate_Adapt(DlpRateInfo &r, int n, int a, int minimumBps, int maximumBps) {
  // With n = 10, a = 10 steps up, 5 to 9 hold the rate and 4 or less steps down. Four or fewer
  // never step up, even when a reaches n.
  if (a >= n) {
    if (a > 4) DlpRate_StepUp(r, maximumBps);
  } else if (a < n / 2) {
    DlpRate_StepDownOnRetry(r, minimumBps);
  }
}

double DlpRate_SeriesAirSeconds(int bits, const DlpRateInfo &r) {
  if (r.bitsPerBlock <= 0) return 0.0;
  // Adds 176 bits and rounds up to whole blocks: 2144 bits at 1200S give 3039 / 720 = 4 blocks,
  // 2.4 s.
  const long blocks = (static_cast<long>(bits) + 176 + r.bitsPerBlock - 1) / r.bitsPerBlock;
  return static_cast<double>(blocks) * r.blockSeconds;
}

// The 88 bits are 11 bytes for each frame: two sync bytes, five of header and four of CRC.
int DlpRate_DataSeriesBits(int frames, int bytesPerFrame) { return frames * (bytesPerFrame * 8 + 88); }

// These are 10, 45, 57 and 65 bytes, the lengths at which the parser checks for a complete frame.
int DlpRate_ControlFrameBits(int type) {
  switch (type) {
    case 1: return 80;
    case 2: return 360;
    case 3: return 456;
    case 4: return 520;
    default: return 0;
  }
}
