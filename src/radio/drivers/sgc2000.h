// The SGC-2000: binary frames of a length nibble, an opcode, data and an
// additive checksum. Radio control wakes the radio with a BREAK before each
// group of commands (line_pulse.cpp); these are the frames that follow.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

struct ChannelRecord;

extern const FamilyOps kSgc2000Ops;

// BCD(1 kHz, 100 Hz), BCD(100 kHz, 10 kHz), BCD(10 MHz, 1 MHz); false from
// 100 MHz up, where the top digit leaves its nibble.
bool SGC2000_FrequencyField(uint32_t hz, uint8_t out[3]);
uint8_t SGC2000_ModeByte(int mode);

void SGC2000_SetChannel(const ChannelRecord* record);
void SGC2000_SelectMemory(int channel);
// 01 93 93: keys and unkeys alike.
void SGC2000_SendOp93();
// Acknowledges a reply whose first byte is below 10; a checked reply with
// opcode 81 moves a date and time read on.
void SGC2000_OnReply(const uint8_t* bytes, int len);

// The rest of the library, which no dispatcher sends.
void SGC2000_StoreChannel(const ChannelRecord* record);
void SGC2000_Send80();
void SGC2000_Send8D(bool second);  // 02 8D 41, or 02 8D 49
void SGC2000_Send88();
void SGC2000_Send82();
// Starts the date and time read: 01 97 97; the date reply is answered with
// 01 96 96, the time reply ends it.
void SGC2000_ReadDateTime();

struct Sgc2000DateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
  bool dateRead = false, timeRead = false;
};
// What the last read brought.
Sgc2000DateTime SGC2000_LastDateTime();
void SGC2000_ResetForTest();  // the read forgotten, as at start
