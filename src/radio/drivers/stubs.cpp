// Interim bodies: they send nothing and return neutral values.
#include "radio/drivers/families.h"

// Gives every function here a body that returns at once, so calls by these names link and run
// without effect. No body reads an argument, follows a pointer, calls another function or keeps
// state, so null pointers, any value and any order of calls are accepted. Reply handlers, timer
// handlers and setters therefore do not influence one another. C++ links functions by name and
// parameter types, so a changed parameter list makes a different overload and leaves callers of
// the former one unresolved. A second non-inline definition with the same signature elsewhere in
// the program breaks the one-definition rule, so a working body must replace its line here.
void ADAT_OnReply(const uint8_t*, int) {}
void ADAT_PttOff() {}
void ADAT_PttOn() {}
void ADAT_RemoteOff() {}
void ADAT_RemoteOn() {}
void ADAT_ScanStart() {}
void ADAT_ScanStop() {}
// The frequency is unsigned, so a negative int passed by a caller converts modulo 2^32 without an
// error: -1 arrives as 4294967295. A body that checks ranges has to test the upper end, since a
// test for less than zero can never be true.
void ADAT_SetFrequency(uint32_t) {}
void ADAT_SetMode(int) {}
void AR5000_Init() {}
void AR5000_SetChannel(uint32_t) {}
void AR5000_SetMode(int) {}
// The record is passed by pointer and neither read nor stored, so the caller may change or free it
// as soon as the call returns.
void AR7030_SetChannel(const ChannelRecord*) {}
void AR8600_Close() {}
void AR8600_OnReply(const uint8_t*, int) {}
void AR8600_SetFrequency(uint32_t) {}
void AR8600_SetMode(int) {}
void ARONE_Close() {}
void ARONE_OnReply(const uint8_t*, int) {}
void ARONE_SetFrequency(uint32_t) {}
void ARONE_SetMode(int) {}
void Codan_Mute() {}
void Codan_OnReply(const uint8_t*, int) {}
void Codan_PttOff() {}
void Codan_PttOn() {}
void Codan_SetFrequency(uint32_t) {}
void Codan_SetMode(int) {}
void Codan_Unmute() {}
void DrakeR8_OnReply(const uint8_t*, int) {}
void DrakeR8_SetChannel(const ChannelRecord*) {}
void DrakeR8_SetFrequency(uint32_t) {}
void DrakeR8_SetMode(int) {}
void DX77T_SetFrequency(uint32_t) {}
void DX77T_SetMode(int) {}
void EK2000_Close() {}
void EK2000_Init() {}
void EK2000_Mute() {}
void EK2000_OnReply(const uint8_t*, int) {}
void EK2000_SetFrequency(uint32_t) {}
void EK2000_SetMode(int) {}
void EK2000_Unmute() {}
void EK890_OnReply(const uint8_t*, int) {}
void EK890_RemoteOff() {}
void EK890_RemoteOn() {}
void EK890_SetChannel(const ChannelRecord*) {}
void FLEX3000_OnReply(const uint8_t*, int) {}
// The functions that take a non-const uint8_t* first leave that buffer as it was. Bytes the caller
// had in it before the call are still there afterwards, so its contents say nothing about whether
// a command was built.
void FLEX3000_PttOff(uint8_t*) {}
void FLEX3000_PttOn(uint8_t*) {}
void FLEX3000_QueryId(uint8_t*) {}
void FLEX3000_SelectRxVfo(uint8_t*, int) {}
void FLEX3000_SelectTxVfo(uint8_t*, int) {}
void FLEX3000_SetFrequency(uint8_t*, uint32_t) {}
void FLEX3000_SetMode(uint8_t*, int) {}
void FLEX3000_SetTxFrequency(uint8_t*, uint32_t) {}
void FLEX3000_SetVolume(uint8_t*, int) {}
void FLEX5000_Mute(uint8_t*) {}
void FLEX5000_OnReply(const uint8_t*, int) {}
void FLEX5000_PttOff(uint8_t*) {}
void FLEX5000_PttOn(uint8_t*) {}
void FLEX5000_QueryId(uint8_t*) {}
void FLEX5000_SelectRxVfo(uint8_t*, int) {}
void FLEX5000_SelectTxVfo(uint8_t*, int) {}
void FLEX5000_SendAG0(uint8_t*, int) {}
void FLEX5000_SetFrequency(uint8_t*, uint32_t) {}
void FLEX5000_SetMode(uint8_t*, int) {}
void FLEX5000_SetTxFrequency(uint8_t*, uint32_t) {}
void FLEX5000_SetVolume(uint8_t*, int) {}
void FLEX5000_Unmute(uint8_t*) {}
void FRG100_Init() {}
void FRG100_OnReply(const uint8_t*, int) {}
void FRG100_SetFrequency(uint32_t) {}
void FRG100_SetMode(int) {}
void FRG8800_Init() {}
void FRG8800_OnReply(const uint8_t*, int) {}
void FRG8800_RemoteOff() {}
void FRG8800_RemoteOn() {}
void FRG8800_SetFrequency(uint32_t) {}
void FRG8800_SetMode(int) {}
void FT1000MP_Close() {}
void FT1000MP_Init() {}
void FT1000MP_OnReply(const uint8_t*, int) {}
void FT1000MP_PttOff() {}
void FT1000MP_PttOn() {}
void FT1000MP_RemoteOff() {}
void FT1000MP_ScanStart() {}
void FT1000MP_ScanStop() {}
void FT1000MP_SetFrequency(uint32_t) {}
// The second VFO has functions of its own instead of a selector argument. Nothing is remembered
// between the calls, so setting VFO B before or after the main frequency makes no difference here.
void FT1000MP_SetFrequencyVfoB(uint32_t) {}
void FT1000MP_SetMode(int) {}
void FT1000MP_SetModeVfoB(int) {}
void FT2000_PttOff(uint8_t*) {}
void FT2000_PttOn(uint8_t*) {}
void FT2000_SetFrequency(uint8_t*, uint32_t) {}
void FT2000_SetMode(uint8_t*, int) {}
void FT2000_SetVolume(uint8_t*, int) {}
void FT450_PttOff(uint8_t*) {}
void FT450_PttOn(uint8_t*) {}
void FT450_SetFrequency(uint8_t*, uint32_t) {}
void FT450_SetMode(uint8_t*, int) {}
void FT450_SetVolume(uint8_t*, int) {}
void FT600_Init() {}
void FT600_OnReply(const uint8_t*, int) {}
void FT600_PttOff() {}
void FT600_PttOn() {}
void FT600_SetChannel(const ChannelRecord*) {}
void FT600_SetFrequency(uint32_t) {}
void FT600_SetFrequencyVfoB(uint32_t) {}
void FT600_SetMode(int) {}
void FT650_Close() {}
void FT650_Init() {}
void FT650_PttOff() {}
void FT650_PttOn() {}
void FT650_SetFrequency(uint32_t) {}
void FT650_SetMode(int) {}
void FT757GX_Close() {}
void FT757GX_Init() {}
void FT757GX_OnReply(const uint8_t*, int) {}
void FT757GX_SetChannel(const ChannelRecord*) {}
void FT757GX_SetFrequency(uint32_t) {}
void FT757GX_SetMode(int) {}
void FT757GX_TuneAntenna() {}
void FT767_OnReply(const uint8_t*, int) {}
void FT767_RemoteOff() {}
void FT767_RemoteOn() {}
void FT767_SetChannel(const ChannelRecord*) {}
void FT767_SetFrequency(uint32_t) {}
void FT767_SetMode(int) {}
void FT817_Init() {}
void FT817_OnReply(const uint8_t*, int) {}
void FT817_PttOff() {}
void FT817_PttOn() {}
void FT817_RemoteOff() {}
void FT817_SetChannel(const ChannelRecord*) {}
void FT817_SetFrequency(uint32_t) {}
void FT817_SetMode(int) {}
// This is the one function with the FT817DIG prefix. It is a separate symbol from
// FT817_SetChannel, so a change to either body does not carry over to the other.
void FT817DIG_SetChannel(const ChannelRecord*) {}
void FT847_Init() {}
void FT847_PttOff() {}
void FT847_PttOn() {}
void FT847_RemoteOff() {}
void FT847_SetFrequency(uint32_t) {}
void FT847_SetMode(int) {}
void FT890_Init() {}
void FT890_OnReply(const uint8_t*, int) {}
void FT890_PttOff() {}
void FT890_PttOn() {}
void FT890_SetFrequency(uint32_t) {}
void FT890_SetMode(int) {}
void FT920_Init() {}
void FT920_OnReply(const uint8_t*, int) {}
void FT920_PttOff() {}
void FT920_PttOn() {}
void FT920_ScanStart() {}
void FT920_ScanStop() {}
void FT920_SetFrequency(uint32_t) {}
void FT920_SetFrequencyVfoB(uint32_t) {}
void FT920_SetMode(int) {}
void FT920_SetModeVfoB(int) {}
void FT950_PttOff(uint8_t*) {}
void FT950_PttOn(uint8_t*) {}
void FT950_SetFrequency(uint8_t*, uint32_t) {}
void FT950_SetMode(uint8_t*, int) {}
void FT950_SetVolume(uint8_t*, int) {}
void FT980_Init() {}
void FT980_OnReply(const uint8_t*, int) {}
void FT980_RemoteOff() {}
void FT980_RemoteOn() {}
void FT980_SetFrequency(uint32_t) {}
void FT980_SetMode(int) {}
void FT990_Init() {}
void FT990_OnReply(const uint8_t*, int) {}
void FT990_PttOff() {}
void FT990_PttOn() {}
void FT990_ScanStart() {}
void FT990_ScanStop() {}
void FT990_SetFrequency(uint32_t) {}
void FT990_SetMode(int) {}
// This takes no argument, while the other SetTxFrequency functions here take a uint32_t, some
// after a buffer. A body that needs a frequency must get it from state held elsewhere, or the
// signature must change together with its declaration and callers.
void FT990_SetTxFrequency() {}
void FTDX5000_OnReply(const uint8_t*, int) {}
void FTDX5000_PttOff(uint8_t*) {}
void FTDX5000_PttOn(uint8_t*) {}
void FTDX5000_SetFrequency(uint8_t*, uint32_t) {}
void FTDX5000_SetMode(uint8_t*, int) {}
void FTDX5000_SetVolume(uint8_t*, int) {}
void FTDX9000_OnReply(const uint8_t*, int) {}
void FTDX9000_PttOff(uint8_t*) {}
void FTDX9000_PttOn(uint8_t*) {}
void FTDX9000_SetFrequency(uint8_t*, uint32_t) {}
void FTDX9000_SetMode(uint8_t*, int) {}
void FTDX9000_SetVolume(uint8_t*, int) {}
void Furuno_OnReply(const uint8_t*, int) {}
void Furuno_PttOff() {}
void Furuno_PttOn() {}
void Furuno_SetFrequency(uint32_t) {}
void Furuno_SetMode(int) {}
void Furuno_SetTxFrequency(uint32_t) {}
void Furuno_SetVolume(int) {}
// The result is 0 on every call and depends on no file, setting or earlier call, so repeating the
// call cannot change the answer.
int GenericRadio_Load() { return 0;}
void GenericRadio_RemoteOff() {}
void GenericRadio_SetChannel(const ChannelRecord*) {}
void HF2050_Close() {}
void HF2050_Init() {}
void HF2050_OnReply(const uint8_t*, int) {}
void HF2050_SetFrequency(uint32_t) {}
void HF2050_SetMode(int) {}
void HF90M_Close() {}
void HF90M_OnReply(const uint8_t*, int) {}
// Memory selection takes a whole channel record here, while the other SelectMemory functions take
// an int, two of them after a buffer. A plain channel number cannot be passed in its place, except
// a literal 0, which converts to a null pointer.
void HF90M_SelectMemory(const ChannelRecord*) {}
void IcomMarine_Mute(uint8_t*) {}
void IcomMarine_PttOff(uint8_t*) {}
void IcomMarine_PttOn(uint8_t*) {}
void IcomMarine_RemoteOff(uint8_t*) {}
void IcomMarine_RemoteOn(uint8_t*) {}
void IcomMarine_SetFrequency(uint8_t*, uint32_t) {}
void IcomMarine_SetMode(uint8_t*, int) {}
void IcomMarine_SetTxFrequency(uint8_t*, uint32_t) {}
void IcomMarine_SetVolume(uint8_t*, int) {}
void IcomMarine_Unmute(uint8_t*) {}
void JSB176_Close() {}
void JSB176_OnReply(const uint8_t*, int) {}
void JSB176_PttOff() {}
void JSB176_PttOn() {}
void JSB176_SelectMemory(int) {}
void JSB176_SetFrequency(uint32_t) {}
void JSB176_SetMode(int) {}
void JSB176_SetTxFrequency(uint32_t) {}
void JSB176_SetVolume(int) {}
void JSB196_Mute() {}
void JSB196_OnReply(const uint8_t*, int) {}
void JSB196_PttOff() {}
void JSB196_PttOn() {}
void JSB196_SelectMemory(int) {}
void JSB196_SetFrequency(uint32_t) {}
void JSB196_SetMode(int) {}
void JSB196_SetTxFrequency(uint32_t) {}
void JSB196_Unmute() {}
void JSB196GM_Mute() {}
void JSB196GM_OnReply(const uint8_t*, int) {}
void JSB196GM_PttOff() {}
void JSB196GM_PttOn() {}
void JSB196GM_SelectMemory(int) {}
void JSB196GM_SetFrequency(uint32_t) {}
void JSB196GM_SetMode(int) {}
void JSB196GM_SetTxFrequency(uint32_t) {}
void JSB196GM_Unmute() {}
void JST245_PttOff() {}
void JST245_PttOn() {}
void JST245_RemoteOff() {}
void JST245_RemoteOn() {}
void JST245_SetFrequency(uint32_t) {}
void JST245_SetMode(int) {}
void JST245_SetVolume(int) {}
void K505DSP_Init() {}
void K505DSP_OnReply(const uint8_t*, int) {}
// The int is ignored, so different timer values are handled alike and no timed sequence advances.
// OnTxPollTimer below is a separate entry without an argument.
void K505DSP_OnTimer(int) {}
void K505DSP_OnTxPollTimer() {}
void K505DSP_PttOff() {}
void K505DSP_PttOn() {}
void K505DSP_SetFrequency(uint32_t) {}
void K505DSP_SetMode(int) {}
void K505DSP_SetTxFrequency(uint32_t) {}
void K505DSP_SetVolume(int) {}
void LCR2000_Close() {}
void LCR2000_Init() {}
void LCR2000_OnReply(const uint8_t*, int) {}
void LCR2000_SetFrequency(uint32_t) {}
void LCR2000_SetMode(int) {}
// This is the one LCR2000 function that takes a writable buffer; the frequency and mode setters of
// the same prefix take just the value. Callers must keep the two forms apart.
void LCR2000_SetVolume(uint8_t*, int) {}
void Micom_Init() {}
void Micom_OnReply(const uint8_t*, int) {}
void Micom_PttOff() {}
void Micom_PttOn() {}
void Micom_SelectMemory(int) {}
// The record form and the plain uint32_t form below have different names, so a caller chooses
// between them explicitly and overload resolution plays no part.
void Micom_SetChannelFrequency(const ChannelRecord*) {}
void Micom_SetFrequency(uint32_t) {}
void Micom_SetMode(int) {}
void Micom_SetModeFilter(int) {}
void Micom_SetVolume(int) {}
void NRD345_Close() {}
void NRD345_Init() {}
void NRD345_OnReply(const uint8_t*, int) {}
void NRD345_SetFrequency(uint32_t) {}
void NRD345_SetMode(int) {}
void NRD525_Init() {}
void NRD525_OnReply(const uint8_t*, int) {}
void NRD525_RemoteOff() {}
void NRD525_SetFrequency(uint32_t) {}
void NRD525_SetMode(int) {}
void NRD535_Init() {}
void NRD535_OnReply(const uint8_t*, int) {}
void NRD535_RemoteOff() {}
void NRD535_SetFrequency(uint32_t) {}
void NRD535_SetMode(int) {}
void NRD535D_OnReply(const uint8_t*, int) {}
void NRD535D_RemoteOff() {}
void NRD535D_SetFrequency(uint32_t) {}
void NRD535D_SetMode(int) {}
void NRD545_Close() {}
void NRD545_Init() {}
void NRD545_Mute() {}
void NRD545_OnReply(const uint8_t*, int) {}
void NRD545_SetFrequency(uint32_t) {}
void NRD545_SetMode(int) {}
void NRD545_SetVolume(int) {}
void NRD545_Unmute() {}
void PCR_Close() {}
void PCR_Mute() {}
void PCR_OnReply(const uint8_t*, int) {}
void PCR_SendJ4380() {}
void PCR_SendJ4501() {}
void PCR_SendJ4700() {}
void PCR_SendJ4701() {}
// Frequency and mode arrive in one call, and the PCR prefix has no separate setter for either. A
// caller that changes just one of them still has to supply the other.
void PCR_SetFrequencyMode(uint32_t, int) {}
void PCR_SetVolume(int) {}
void PCR_Unmute() {}
// Start-up is split between PCR1000 and PCR1500, whereas Close, Mute and the setters exist once
// under the PCR prefix. Work added to one Init does not run for the other.
void PCR1000_Init() {}
void PCR1500_Init() {}
void R2411U_Close() {}
void R2411U_Init() {}
void R2411U_OnReply(const uint8_t*, int) {}
void R2411U_SetFrequency(uint32_t) {}
void R2411U_SetMode(int) {}
void R3030STX1_Close() {}
void R3030STX1_Init() {}
void R3030STX1_OnReply(const uint8_t*, int) {}
void R3030STX1_SendA1(int) {}
void R3030STX1_SendG000() {}
void R3030STX1_SendW() {}
void R3030STX1_SetFrequency(uint32_t) {}
void R3030STX1_SetMode(int) {}
void R3030STX2_Close() {}
void R3030STX2_Init() {}
void R3030STX2_OnReply(const uint8_t*, int) {}
void R3030STX2_SendA1(int) {}
void R3030STX2_SendG000() {}
void R3030STX2_SendW() {}
void R3030STX2_SetFrequency(uint32_t) {}
void R3030STX2_SetMode(int) {}
void R3030STX3_Init() {}
void R3030STX3_OnReply(const uint8_t*, int) {}
void R3030STX3_SendA1(int) {}
void R3030STX3_SendG000() {}
void R3030STX3_SendW() {}
void R3030STX3_SetFrequency(uint32_t) {}
void R3030STX3_SetMode(int) {}
void RA6790GM_Close() {}
void RA6790GM_Init() {}
void RA6790GM_OnReply(const uint8_t*, int) {}
void RA6790GM_SendI() {}
void RA6790GM_SetFrequency(uint32_t) {}
void RA6790GM_SetMode(int) {}
void RA6830JD_Close() {}
void RA6830JD_Init() {}
void RA6830JD_OnReply(const uint8_t*, int) {}
void RA6830JD_SendI() {}
void RA6830JD_SetFrequency(uint32_t) {}
void RA6830JD_SetMode(int) {}
void RF1310_Mute() {}
void RF1310_OnReply(const uint8_t*, int) {}
void RF1310_PttOff() {}
void RF1310_PttOn() {}
void RF1310_SetFrequency(uint32_t) {}
void RF1310_SetMode(int) {}
void RF1310_SetTxFrequency(uint32_t) {}
void RF1310_SetTxMode(int) {}
void RF1310_Unmute() {}
void RF3200_OnReply(const uint8_t*, int) {}
void RF3200_SelectMemory(int) {}
void RF350_Init() {}
void RF350_OnReply(const uint8_t*, int) {}
void RF350_OnTxPollTimer() {}
void RF350_PttOff() {}
void RF350_PttOn() {}
void RF350_SetFrequency(uint32_t) {}
// Despite the two values in its name this takes one record pointer. No field is read, so an
// incomplete record has no effect on the result.
void RF350_SetFrequencyAndMode(const ChannelRecord*) {}
void RF350_SetMode(int) {}
void RF350_SetTxFrequency(uint32_t) {}
void RF350ALK_Init() {}
void RF350ALK_Mute() {}
void RF350ALK_OnReply(const uint8_t*, int) {}
void RF350ALK_OnTimer(int) {}
void RF350ALK_PollKeyed() {}
void RF350ALK_PollUnkeyed() {}
void RF350ALK_PttOff() {}
// The voice pair stands beside PttOn and PttOff as separate functions. No keyed state is recorded,
// so an off call without an on call, or a repeated one, is harmless in these bodies.
void RF350ALK_PttOffVoice() {}
void RF350ALK_PttOn() {}
void RF350ALK_PttOnVoice() {}
void RF350ALK_RemoteOff() {}
void RF350ALK_ScanStop() {}
void RF350ALK_SelectMemory(int) {}
void RF350ALK_SendComma0() {}
void RF350ALK_SendComma1() {}
void RF350ALK_SetFrequency(uint32_t) {}
void RF350ALK_SetMode(int) {}
void RF350ALK_Unmute() {}
void RF350KWT_Init() {}
void RF350KWT_OnReply(const uint8_t*, int) {}
void RF350KWT_OnTimer(int) {}
void RF350KWT_PttOff() {}
void RF350KWT_PttOn() {}
void RF350KWT_RemoteOff() {}
void RF350KWT_SetFrequency(uint32_t) {}
void RF350KWT_SetMode(int) {}
// This is the one Init here with a parameter. Code that calls the Init functions through a common
// pointer type without arguments cannot hold this one directly.
void RF5022_Init(int) {}
void RF5022_OnReply(const uint8_t*, int) {}
void RF5022_PttOff() {}
void RF5022_PttOn() {}
void RF5022_SetFrequency(uint32_t) {}
void RF5022_SetMode(int) {}
void RF5022_SetTxFrequency(uint32_t) {}
void RF590_OnReply(const uint8_t*, int) {}
void RF590_SetFrequency(uint32_t) {}
void RF590_SetMode(int) {}
void RF590A_OnReply(const uint8_t*, int) {}
void RF590A_SendA0() {}
void RF590A_SendI() {}
void RF590A_SendM4(int) {}
void RF590A_SetFrequency(uint32_t) {}
void RF590A_SetMode(int) {}
void RX320_Init() {}
void RX320_Mute() {}
void RX320_OnReply(const uint8_t*, int) {}
void RX320_OnTimer(int) {}
void RX320_SetChannel(const ChannelRecord*) {}
void RX320_SetVolume(int) {}
void RX320_Unmute() {}
void RX330_Close() {}
void RX330_Init() {}
void RX330_OnReply(const uint8_t*, int) {}
void RX330_SendI() {}
void RX330_SendK3() {}
void RX330_SendM3(int) {}
void RX330_SendN(int) {}
void RX330_SendP() {}
void RX330_SendQ() {}
void RX330_SetFrequency(uint32_t) {}
void RX330_SetMode(int) {}
void RX331_Close() {}
void RX331_Init() {}
void RX331_OnReply(const uint8_t*, int) {}
void RX331_SendI() {}
void RX331_SendK3() {}
void RX331_SendM3(int) {}
void RX331_SendN(int) {}
void RX331_SendP() {}
void RX331_SendQ() {}
void RX331_SetFrequency(uint32_t) {}
void RX331_SetMode(int) {}
void RX340_Close() {}
void RX340_Init() {}
void RX340_OnReply(const uint8_t*, int) {}
void RX340_SendI() {}
void RX340_SendK3() {}
void RX340_SendM3(int) {}
void RX340_SendN(int) {}
void RX340_SendP() {}
void RX340_SendQ() {}
void RX340_SetFrequency(uint32_t) {}
void RX340_SetMode(int) {}
void RX350_OnReply(const uint8_t*, int) {}
void RX350_SetFrequency(uint32_t) {}
void RX350_SetMode(int) {}
void RX350_SetVolume(int) {}
void SDR1000_Mute(uint8_t*) {}
void SDR1000_OnReply(const uint8_t*, int) {}
void SDR1000_PttOff(uint8_t*) {}
void SDR1000_PttOn(uint8_t*) {}
void SDR1000_SendAG0(uint8_t*, int) {}
void SDR1000_SetFrequency(uint8_t*, uint32_t) {}
void SDR1000_SetMode(uint8_t*, int) {}
void SDR1000_SetVolume(uint8_t*, int) {}
void SDR1000_Unmute(uint8_t*) {}
void SEA235_SetChannel(const ChannelRecord*) {}
void SGC2000_OnReply(const uint8_t*, int) {}
void SGC2000_SelectMemory(int) {}
void SGC2000_SendOp93() {}
// A symbol of its own beside SendOp93, not an alias: the two can be given different bodies, and a
// change meant for both has to be made twice.
void SGC2000_SendOp93Copy() {}
void SGC2000_SetChannel(const ChannelRecord*) {}
void Skanti_Close() {}
void Skanti_Init() {}
void Skanti_Mute() {}
void Skanti_OnReply(const uint8_t*, int) {}
void Skanti_OnTimer(int) {}
void Skanti_SelectMemory(int) {}
void Skanti_SetChannel(const ChannelRecord*) {}
void Skanti_TuneAntenna() {}
void Skanti_Unmute() {}
void T4150_Init() {}
void T4150_OnReply(const uint8_t*, int) {}
void T4150_PttOff() {}
// The Pa functions are separate from PttOn and PttOff, and neither pair calls the other. A caller
// that needs both effects must make both calls.
void T4150_PttOffPa() {}
void T4150_PttOn() {}
void T4150_PttOnPa() {}
void T4150_RemoteOffRx() {}
void T4150_RemoteOffTx() {}
void T4150_SendBS0() {}
// The T4150 prefix mixes two forms: SendPAP, SendPWR and SetGain take a buffer and a value, while
// the frequency and mode setters take the value alone.
void T4150_SendPAP(uint8_t*, int) {}
void T4150_SendPWR(uint8_t*, int) {}
void T4150_SetFrequency(uint32_t) {}
void T4150_SetGain(uint8_t*, int) {}
void T4150_SetMode(int) {}
void T4150_SetPaFrequency(uint32_t) {}
void T4150_SetTxFrequency(uint32_t) {}
void T4150_SetTxMode(int) {}
void TBus_OnReply(const uint8_t*, int) {}
void TBus_SetChannel(const ChannelRecord*) {}
void TBus_SetTxChannel(const ChannelRecord*) {}
// The TCI8174 names here are distinct from the helpers in tci8174.cpp, which sit in an unnamed
// namespace and are reached through kTci8174Ops. Calling TCI8174_SetFrequency runs this file's
// empty body and never that driver. Likewise this OnReply acknowledges nothing, while the table's
// OnReply entry calls Radio_CommandAcknowledged.
void TCI8174_OnReply(const uint8_t*, int) {}
void TCI8174_SendAa(int) {}
void TCI8174_SendAba0() {}
void TCI8174_SendAt(int) {}
void TCI8174_SetBandwidth(int) {}
void TCI8174_SetFrequency(uint32_t) {}
void TCI8174_SetMode(int) {}
void TCI8174_SetVolume(int) {}
void TK80_OnReply(const uint8_t*, int) {}
void TK80_PttOff(uint8_t*) {}
void TK80_PttOn(uint8_t*) {}
void TK80_SelectMemory(uint8_t*, int) {}
void TK80_SetFrequency(uint8_t*, uint32_t) {}
void TK80_SetMode(uint8_t*, int) {}
void TK80_SetVolume(uint8_t*, int) {}
void TK90_OnReply(const uint8_t*, int) {}
void TK90_PttOff(uint8_t*) {}
// There are two ways to key, TX0 and TX1, but a single PttOff. Since none of them records which
// was used, a body for PttOff cannot learn that from these functions.
void TK90_PttOnTX0(uint8_t*) {}
void TK90_PttOnTX1(uint8_t*) {}
void TK90_SelectMemory(uint8_t*, int) {}
void TK90_SendR(uint8_t*, int) {}
void TK90_SetFrequency(uint8_t*, uint32_t) {}
void TK90_SetMode(uint8_t*, int) {}
void TK90_SetVolume(uint8_t*, int) {}
// A notification with no result: the caller cannot tell from it whether the stored channel was
// accepted. The pointer is not kept after the return.
void TT516_OnChannelStored(const ChannelRecord*) {}
void TT516_OnReply(const uint8_t*, int) {}
void TT516_OnTxPollTimer() {}
void TT516_PttOff() {}
void TT516_PttOn() {}
void TT516_SetChannel(const ChannelRecord*) {}
void TT516_SetFrequency(uint32_t) {}
void TT516_SetMode(int) {}
void TT538_OnReply(const uint8_t*, int) {}
void TT538_PttOff() {}
void TT538_PttOn() {}
void TT538_SendG(int) {}
void TT538_SendH(int) {}
void TT538_SendI(int) {}
void TT538_SendJ0() {}
void TT538_SendK(int) {}
void TT538_SendW(int) {}
void TT538_SetChannel(const ChannelRecord*) {}
void TT538_SetFrequency(uint32_t) {}
void TT538_SetMode(int) {}
void TT538_SetVolume(int) {}
void TT550_Init() {}
void TT550_OnReply(const uint8_t*, int) {}
void TT550_OnTimer(int) {}
void TT550_PttOff() {}
void TT550_PttOn() {}
void TT550_SetChannel(const ChannelRecord*) {}
void TT550_SetFrequency(uint32_t) {}
void TT550_SetMode(int) {}
void TT550_SetVolume(int) {}
// The TT550MA prefix covers only the two PTT functions. They are independent of the TT550 pair, so
// both pairs must be looked at when keying changes.
void TT550MA_PttOff() {}
void TT550MA_PttOn() {}
void TT565_OnReply(const uint8_t*, int) {}
void TT565_PttOff() {}
void TT565_PttOn() {}
void TT565_SetChannel(const ChannelRecord*) {}
void TT565_SetVolume(int) {}
void TT585_OnReply(const uint8_t*, int) {}
void TT585_PttOff() {}
void TT585_PttOn() {}
void TT585_SetChannel(const ChannelRecord*) {}
void TT585_SetFrequency(uint32_t) {}
void TT585_SetMode(int) {}
void TT588Rad_OnReply(const uint8_t*, int) {}
void TT588Rad_PttOff() {}
void TT588Rad_PttOn() {}
void TT588Rad_SetChannel(const ChannelRecord*) {}
void TT588Rad_SetFrequency(uint32_t) {}
void TT588Rad_SetMode(int) {}
void TT588Rad_SetVolume(int) {}
void TT588Rem_OnReply(const uint8_t*, int) {}
void TT588Rem_PttOff() {}
void TT588Rem_PttOn() {}
void TT588Rem_ScanStart() {}
void TT588Rem_ScanStop() {}
void TT588Rem_SendC1O(int) {}
void TT588Rem_SendW(int) {}
void TT588Rem_SetDataMode(int) {}
void TT588Rem_SetFrequency(uint32_t) {}
// Both parameters are plain ints, so swapped arguments compile without complaint. The other
// SetMode functions take one int, some after a buffer.
void TT588Rem_SetMode(int, int) {}
void TT588Rem_SetTxFrequency(uint32_t) {}
void TT588Rem_SetVolume(int) {}
void VR5000_Init() {}
void VR5000_OnReply(const uint8_t*, int) {}
void VR5000_RemoteOff() {}
void VR5000_RemoteOn() {}
void VR5000_SetChannel(const ChannelRecord*) {}
void VR5000_SetFrequency(uint32_t) {}
void VR5000_SetMode(int) {}
void VX1700_Init() {}
void VX1700_OnReply(const uint8_t*, int) {}
void VX1700_PttOff() {}
void VX1700_PttOn() {}
void VX1700_SetChannel(const ChannelRecord*) {}
void VX1700_SetFrequency(uint32_t) {}
void VX1700_SetMode(int) {}
// This is the one function with the VX1700J2B prefix, and it does not pass its record on to
// VX1700_SetChannel.
void VX1700J2B_SetChannel(const ChannelRecord*) {}
void WJ8711_Init() {}
void WJ8711_OnReply(const uint8_t*, int) {}
void WJ8711_SetFrequency(uint32_t) {}
void WJ8711_SetMode(int) {}
void XK2100_OnReply(const uint8_t*, int) {}
void XK2100_PttOff() {}
void XK2100_PttOn() {}
void XK2100_SelectMemory(int) {}
void XK2100_SetChannel(const ChannelRecord*) {}
void XK2100_SetFrequency(uint32_t) {}
void XK2100_SetMode(int) {}
// The result is a null pointer, not an empty string, so a caller must test it before using it as
// text; strlen or a %s conversion on it is undefined behaviour. The callback is never invoked, so
// anything the caller expects it to set keeps its former value.
const char* TT516_GetSerialSettings(void (*)(int)) { return nullptr; }
// The 0 equals the character '\0', so a caller cannot distinguish "no terminator" from a NUL
// terminator by this value alone.
int TT516_GetTerminator() { return 0; }
// The callback is never invoked, so it sees zero blocks of data. A caller that counts or collects
// them ends with its starting value, and a null callback does no harm.
void TT516_WriteMemories(void (*)(const uint8_t*, int)) {}
