// The Kachina 505DSP: STX <letter> <data> ETX frames written at once, never
// queued; tuned by binary tuning words and kept under control by a
// keep-alive frame every 15 seconds.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

struct ChannelRecord;

extern const FamilyOps kKachinaOps;

// w = (f + 75 MHz) x 2.2369621333, truncated; false when w needs bit 30 or
// more (the frame carries 30 bits) or the sum leaves 32 bits.
bool K505DSP_TuningWord(uint32_t hz, uint32_t* word);
// The filter code of a bandwidth in tenths of kHz (1 for one not listed).
uint8_t K505DSP_FilterCode(int tenthsKhz);

void K505DSP_SetFrequency(uint32_t hz);
void K505DSP_SetTxFrequency(uint32_t hz);
// The filter frame where the mode has one, then the mode frame.
void K505DSP_SetMode(int mode);
void K505DSP_SetFilter(int tenthsKhz);
// Level 0..100, sent as level x 255 / 100.
void K505DSP_SetVolume(int level);
void K505DSP_PttOn();
void K505DSP_PttOff();
void K505DSP_SendKeepAlive();
// The keep-alive frame, and its timer started again for 15 s.
void K505DSP_KeepAliveStep();

// The rest of the library, which no dispatcher sends.
void K505DSP_SendG(bool on);
void K505DSP_SendP(bool on);
void K505DSP_SendW(int n);
// Receive and transmit frequency, then the transmit mode's frames.
void K505DSP_SetChannel(const ChannelRecord* record);
