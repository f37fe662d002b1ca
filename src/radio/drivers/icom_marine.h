// The Icom marine family: proprietary NMEA sentences "$PICOA,90,0<id>,..."
// ended by CR LF, one per command, built in the command slot the dispatcher
// hands over; and the SEA235, which shares the library but is tuned with its
// own "$PSEAS" channel sentence ended by CR.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

struct ChannelRecord;

// The family tables of the marine rows (43..48) and of the SEA235 (153).
extern const FamilyOps kIcomMarineOps;
extern const FamilyOps kSea235Ops;

// The id digit of the addressed radio type ('1' for a type not listed).
char IcomMarine_IdDigit();

// The reached builders: each writes its sentence into slot and queues it.
void IcomMarine_RemoteOn(uint8_t* slot);
void IcomMarine_RemoteOff(uint8_t* slot);
void IcomMarine_SetFrequency(uint8_t* slot, uint32_t hz);
void IcomMarine_SetTxFrequency(uint8_t* slot, uint32_t hz);
void IcomMarine_SetMode(uint8_t* slot, int mode);
void IcomMarine_PttOn(uint8_t* slot);
void IcomMarine_PttOff(uint8_t* slot);
void IcomMarine_Mute(uint8_t* slot);
void IcomMarine_Unmute(uint8_t* slot);
void IcomMarine_SetVolume(uint8_t* slot, int level);

// The rest of the library, which no dispatcher sends.
enum class IcomMarineCommand { AgcOn, AgcOff, NbOn, NbOff, SqlcOn, SqlcOff, TunerOn, TunerOff, TunerTune, TxPower0, All };
void IcomMarine_SendLibrary(uint8_t* slot, IcomMarineCommand command);

// "$PSEAS,15,,<rx>,<tx>,,R,H,<U|L>*hh" CR; nothing below 1 MHz receive.
void SEA235_SetChannel(const ChannelRecord* record);
