// Internal to radio control: the operation state and helpers shared by the
// dispatcher files.
#pragma once

#include "core/db/db.h"

struct RadioOperationState {
  const ChannelRecord* lastTunedChannel = nullptr;
  int lastRxFrequency = 0;
  int lastMode = 0;
  int lastTxFrequency = 0;
  int pttKeyed = 0;
  int mutingEnabled = 0;
  int receiverUnmuted = 0;
  int currentVolume = 0;
  ChannelRecord scratchChannel{};
};

extern RadioOperationState g_radio;

void RadioState_Reset();
// Notes a line or port step for the observer ("RTS on", "open CAT 3 ...").
void RadioCalls_NoteLine(const char* what);

// Prints "[time][channel][<text>]\n" for the current channel.
void Radio_PrintEvent(const char* text);
// Prints a set-up line "[time][channel][Radio Setup: <text>]\n".
void Radio_PrintSetup(const char* text);

// Stores the scratch record as channel 0 and returns the table's channel 0.
const ChannelRecord* Radio_StoreScratch();

// Empties the reply accumulators and restores the start-up terminators.
void SerialPoll_Reset();
