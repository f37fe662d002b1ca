// Data rates of the data link: one rate record per modem mode, steps between
// them within the configured limits, rates announced in frames, adaptation
// after an acknowledgement and the air-time estimates behind every wait.
#pragma once
#include "datalink/fs1052/dlp_types.h"

// The record of a modem mode (0..13). Any other number gives the 600S record.
DlpRateInfo DlpRate_Info(int mode);
// Bits per second of a mode (75 .. 4800), 0 for an unknown mode.
int DlpRate_Bps(int mode);
// Mode of a keyword ("600S" ...), -1 when unknown.
int DlpRate_ModeOfKeyword(const char *keyword);

// One step up or down; false (record unchanged) when there is no step or the
// limit forbids it. No step reaches 4800S or 2400V.
bool DlpRate_StepUp(DlpRateInfo &r, int maximumBps);
bool DlpRate_StepDown(DlpRateInfo &r, int minimumBps);
// A step down after an exchange failed: as DlpRate_StepDown, and at the
// lowest rate the minimum allows a short interleave goes long (the same
// bits per second, but it rides out fades). False at the floor.
bool DlpRate_StepDownOnRetry(DlpRateInfo &r, int minimumBps);
// a stands up to a worse channel than b: fewer bits per second, or as many
// with the long interleave against the short.
bool DlpRate_MoreRobust(const DlpRateInfo &a, const DlpRateInfo &b);

// A rate announced in a frame: absolute or relative rate code, interleave.
void DlpRate_ApplyField(DlpRateInfo &r, int relative, int rateCode, int longInterleave, int minimumBps,
                        int maximumBps);

// After a DATA ACK: n frames sent, a acknowledged. Less than half through
// steps down as a retry does (to the long interleave at the floor).
void DlpRate_Adapt(DlpRateInfo &r, int n, int a, int minimumBps, int maximumBps);

// Air time of `bits` user bits in the record's mode, without the preamble:
// whole interleaver blocks including the modem's 176 flush bits.
double DlpRate_SeriesAirSeconds(int bits, const DlpRateInfo &r);
// Bits of a data series and of a control frame as the waits count them.
int DlpRate_DataSeriesBits(int frames, int bytesPerFrame);
int DlpRate_ControlFrameBits(int type);
