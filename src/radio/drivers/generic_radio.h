// Radio type 133: a radio no built-in family knows, driven by the byte
// strings the operator writes into "GENERIC.TXT" in the working folder: the
// serial settings (CPARAMS), one string per channel (CHAN n), and the START
// and STOP strings of remote control. The file is read at every set-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "radio/radio_ops.h"

struct ChannelRecord;

extern const FamilyOps kGenericRadioOps;

constexpr int kGenericChannels = 100;  // CHAN 0..99

// The bytes of a string in the file's notation: "!A" and a character gives
// that character, "!D" and a number (as atoi reads it) its low 8 bits, any
// other text nothing. Scanning goes on one character after each "!", so
// "!A!D65" gives 21 41.
std::vector<uint8_t> GenericRadio_ParseBytes(const char* text);

// Reads the file (path: "GENERIC.TXT" in the working folder when null) over
// fresh tables and applies CPARAMS to the CAT port. A missing file, a string
// longer than a command, a CHAN line outside the table or settings the port
// refuses each give a console line; false when the file could not be read.
bool GenericRadio_Load(const char* path = nullptr);
bool GenericRadio_Loaded();
// The bytes the load gave channel n (0..99), START (-1) or STOP (-2);
// empty when none.
std::vector<uint8_t> GenericRadio_Entry(int n);
// Back to start-up: nothing loaded.
void GenericRadio_Reset();

// The record's channel string; nothing when not loaded or none.
void GenericRadio_SetChannel(const ChannelRecord* record);
void GenericRadio_RemoteOn();
void GenericRadio_RemoteOff();
