// Five small drivers of marine and military sets, each with a handful of
// commands on the paced queue: the Furuno (two-letter commands), the Codan
// (lower-case words), the HF90M and RF3200 (memory channels only) and the
// T-BUS radio (binary receive and transmit frames). Replies are
// acknowledged unread.
#pragma once

#include <cstdint>

#include "radio/radio_ops.h"

struct ChannelRecord;

extern const FamilyOps kFurunoOps;
extern const FamilyOps kCodanOps;
extern const FamilyOps kHf90mOps;
extern const FamilyOps kRf3200Ops;
extern const FamilyOps kTbusOps;

// ---- Furuno: every command ends with CR ----
// "FR"/"FT" and the frequency in 10 Hz: six digits below 10 MHz, seven up
// to 100 MHz; from 100 MHz not sent.
void Furuno_SetFrequency(uint32_t hz);
void Furuno_SetTxFrequency(uint32_t hz);
void Furuno_SetMode(int mode);
// "AF" and the level in hexadecimal without leading zeros, held to 0..255.
void Furuno_SetVolume(int level);
void Furuno_PttOn();
void Furuno_PttOff();
// The library no dispatcher sends.
void Furuno_SetBandwidth(int n);  // 2..7, others nothing
void Furuno_AgcOn();
void Furuno_AgcOff();
void Furuno_SetAgc(int n);        // 0..3, others nothing
void Furuno_SquelchOn();
void Furuno_SquelchOff();
void Furuno_SetSquelch(int n);    // 0 or less "SQ0", 10 and more in hex, 1..9 nothing
void Furuno_MuteOn();
void Furuno_MuteOff();
void Furuno_SetNoiseBlanker(int n);
void Furuno_NoiseBlankerOn();
void Furuno_NoiseBlankerOff();
void Furuno_AttenuatorOn();
void Furuno_AttenuatorOff();

// ---- Codan: every command ends with CR ----
// "freq " and the kHz: four digits below 10 MHz, five up to 100 MHz; from
// 100 MHz not sent.
void Codan_SetFrequency(uint32_t hz);
void Codan_SetMode(int mode);
void Codan_Mute();
void Codan_Unmute();
void Codan_PttOn();
void Codan_PttOff();
// The library: "mute voice", "sound on", "sound off", "sound now", "sound".
void Codan_MuteVoice();
void Codan_SoundOn();
void Codan_SoundOff();
void Codan_SoundNow();
void Codan_Sound();

// ---- HF90M: memory channels ----
// "C", channel + 1 in two hexadecimal digits, CR LF; nothing for a record
// not in use.
void HF90M_SelectMemory(const ChannelRecord* record);
void HF90M_Close();
// "V" and the argument in two hexadecimal digits, CR LF.
void HF90M_SendV(int n);
// One Intel HEX data record (":" 26 digits, no line end) of a channel; false
// when its frequencies do not fit the record's 20-bit fields of 100 Hz.
bool HF90M_MemoryRecord(const ChannelRecord& record, char out[28]);
// The memory upload: "L1808", a record per channel in use (1..100), the end
// record, "V05".
void HF90M_UploadMemories();

// ---- RF3200 ----
// "CH " and the channel in two digits or more, CR; channel 0 as 1.
void RF3200_SelectMemory(int channel);

// ---- T-BUS: 6-byte frames ----
uint8_t TBus_ModeByte(int mode);
// C2 (receive) or C3 (transmit), the mode byte and the frequency in four BCD
// bytes; from 100 MHz not sent.
void TBus_SetChannel(const ChannelRecord* record);
void TBus_SetTxChannel(const ChannelRecord* record);
