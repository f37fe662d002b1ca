// The Skanti TRP8250: short ASCII commands that must reach the radio one
// byte at a time, 60 ms apart and 300 ms after the last byte of each
// command. The driver keeps its own byte queue and hands the radio queue one
// byte per tick of its own timer; a NAK from the radio starts it over.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

struct ChannelRecord;

extern const FamilyOps kSkantiOps;

constexpr int kSkantiQueueBytes = 1000;
constexpr unsigned kSkantiBytePauseMs = 60, kSkantiCommandPauseMs = 300;
constexpr unsigned kSkantiPollMs = 4000;

// Queues one command (its last byte marked) and starts the pacing when
// idle; a command that would fill the queue is dropped.
void Skanti_Send(const uint8_t* bytes, int len);
// The next queued byte, and the pause behind it.
void Skanti_SendNextByte();
// Back to start-up: queue empty, nothing tuned.
void Skanti_Reset();
bool Skanti_HoldsBytes();
int Skanti_QueuedBytes();
uint32_t Skanti_LastFrequency();

// Start pair, "l", "K", "X", "B".
void Skanti_Init();
// ":" and six digits (10 MHz down to 100 Hz) of the receive frequency, CR;
// nothing for a receive frequency of 0 or from 100 MHz.
void Skanti_SetChannel(const ChannelRecord* record);
void Skanti_SendTuneFrequency(uint32_t hz);
// The last tuned frequency with ";"; nothing before the first tune.
void Skanti_TuneAntenna();
// "<", tens and units as raw bytes; channels 0..99.
void Skanti_SelectMemory(int channel);
void Skanti_Mute();
void Skanti_Unmute();
void Skanti_Close();
// EV_SKANTI_TIMER: the next byte; EV_SKANTI_TX_POLL_TIMER: the poll byte and
// the poll timer again.
void Skanti_OnTimer(int id);
// A NAK as the last byte empties the queue and queues the restart pair.
void Skanti_OnReply(const uint8_t* bytes, int len);

// The library no dispatcher sends.
void Skanti_SendL();
void Skanti_SendM();
void Skanti_SendY();
// A channel stored in the radio: its receive frequency, then "d" and the
// channel number as one raw byte.
void Skanti_StoreChannel(const ChannelRecord* record);
void Skanti_StartTxPoll();
void Skanti_StopTxPoll();
