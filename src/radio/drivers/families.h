// Radio driver operations that the dispatchers of radio control call and
// whose families are not built yet. Their bodies in stubs.cpp send nothing;
// each family moves its entries to its own header when it lands.
#pragma once

#include <cstdint>

// The prototypes only pass pointers to the record, so this declaration is enough here; code that
// reads its fields needs the full definition.
struct ChannelRecord;

// The length travels beside the pointer, so a reply handler must stay within bytes[0] to bytes[len
// - 1] and cannot count on a closing zero.
void ADAT_OnReply(const uint8_t* bytes, int len);
void ADAT_PttOff();
void ADAT_PttOn();
void ADAT_RemoteOff();
void ADAT_RemoteOn();
// Scanning is started and stopped through two calls without arguments; neither hands back a state,
// so the caller has to keep track of it.
void ADAT_ScanStart();
void ADAT_ScanStop();
void ADAT_SetFrequency(uint32_t hz);
void ADAT_SetMode(int mode);

void AR5000_Init();
// Takes a bare frequency, unlike the SetChannel entries that take a ChannelRecord, so the mode has
// to go separately through AR5000_SetMode.
void AR5000_SetChannel(uint32_t hz);
void AR5000_SetMode(int mode);

// The sole entry for this prefix: frequency, mode and whatever else the radio needs must come out
// of the one record.
void AR7030_SetChannel(const ChannelRecord* record);

void AR8600_Close();
void AR8600_OnReply(const uint8_t* bytes, int len);
void AR8600_SetFrequency(uint32_t hz);
void AR8600_SetMode(int mode);

void ARONE_Close();
void ARONE_OnReply(const uint8_t* bytes, int len);
void ARONE_SetFrequency(uint32_t hz);
void ARONE_SetMode(int mode);

// Mute and unmute are separate calls rather than one with a flag, so a dispatcher has to map its
// state to the right one.
void Codan_Mute();
void Codan_OnReply(const uint8_t* bytes, int len);
void Codan_PttOff();
void Codan_PttOn();
void Codan_SetFrequency(uint32_t hz);
void Codan_SetMode(int mode);
void Codan_Unmute();

void DrakeR8_OnReply(const uint8_t* bytes, int len);
// This prefix can be tuned in two ways, by a whole record or by separate frequency and mode calls.
void DrakeR8_SetChannel(const ChannelRecord* record);
void DrakeR8_SetFrequency(uint32_t hz);
void DrakeR8_SetMode(int mode);

void DX77T_SetFrequency(uint32_t hz);
void DX77T_SetMode(int mode);

void EK2000_Close();
void EK2000_Init();
void EK2000_Mute();
void EK2000_OnReply(const uint8_t* bytes, int len);
void EK2000_SetFrequency(uint32_t hz);
void EK2000_SetMode(int mode);
void EK2000_Unmute();

void EK890_OnReply(const uint8_t* bytes, int len);
void EK890_RemoteOff();
void EK890_RemoteOn();
// No separate frequency or mode call exists for this prefix; a change of either goes through a
// record.
void EK890_SetChannel(const ChannelRecord* record);

void FLEX3000_OnReply(const uint8_t* bytes, int len);
// A slot parameter is the buffer in which the command is to be built. DriverCommand::Send copies
// up to its 49 payload bytes there without knowing the buffer's size, so the caller must provide
// that much room. With a null slot it queues its own buffer instead.
void FLEX3000_PttOff(uint8_t* slot);
void FLEX3000_PttOn(uint8_t* slot);
void FLEX3000_QueryId(uint8_t* slot);
// The receive and transmit VFOs are chosen by separate calls with the same signature, so a swapped
// pair compiles without complaint.
void FLEX3000_SelectRxVfo(uint8_t* slot, int vfo);
void FLEX3000_SelectTxVfo(uint8_t* slot, int vfo);
void FLEX3000_SetFrequency(uint8_t* slot, uint32_t hz);
void FLEX3000_SetMode(uint8_t* slot, int mode);
void FLEX3000_SetTxFrequency(uint8_t* slot, uint32_t hz);
void FLEX3000_SetVolume(uint8_t* slot, int level);

// Same entries as the FLEX3000 group, plus Mute, Unmute and SendAG0. SendAG0 and SetVolume share
// one signature, so only the name tells them apart.
void FLEX5000_Mute(uint8_t* slot);
void FLEX5000_OnReply(const uint8_t* bytes, int len);
void FLEX5000_PttOff(uint8_t* slot);
void FLEX5000_PttOn(uint8_t* slot);
void FLEX5000_QueryId(uint8_t* slot);
void FLEX5000_SelectRxVfo(uint8_t* slot, int vfo);
void FLEX5000_SelectTxVfo(uint8_t* slot, int vfo);
void FLEX5000_SendAG0(uint8_t* slot, int level);
void FLEX5000_SetFrequency(uint8_t* slot, uint32_t hz);
void FLEX5000_SetMode(uint8_t* slot, int mode);
void FLEX5000_SetTxFrequency(uint8_t* slot, uint32_t hz);
void FLEX5000_SetVolume(uint8_t* slot, int level);
void FLEX5000_Unmute(uint8_t* slot);

void FRG100_Init();
void FRG100_OnReply(const uint8_t* bytes, int len);
void FRG100_SetFrequency(uint32_t hz);
void FRG100_SetMode(int mode);

void FRG8800_Init();
void FRG8800_OnReply(const uint8_t* bytes, int len);
void FRG8800_RemoteOff();
void FRG8800_RemoteOn();
void FRG8800_SetFrequency(uint32_t hz);
void FRG8800_SetMode(int mode);

void FT1000MP_Close();
void FT1000MP_Init();
void FT1000MP_OnReply(const uint8_t* bytes, int len);
void FT1000MP_PttOff();
void FT1000MP_PttOn();
void FT1000MP_RemoteOff();
void FT1000MP_ScanStart();
void FT1000MP_ScanStop();
void FT1000MP_SetFrequency(uint32_t hz);
// VFO B has its own frequency and mode calls instead of a VFO argument, so setting both VFOs takes
// two calls for each value.
void FT1000MP_SetFrequencyVfoB(uint32_t hz);
void FT1000MP_SetMode(int mode);
void FT1000MP_SetModeVfoB(int mode);

// The FT2000, FT450 and FT950 groups declare the same five slot-building operations and no reply
// handler; a change to one signature should be weighed for all three.
void FT2000_PttOff(uint8_t* slot);
void FT2000_PttOn(uint8_t* slot);
void FT2000_SetFrequency(uint8_t* slot, uint32_t hz);
void FT2000_SetMode(uint8_t* slot, int mode);
void FT2000_SetVolume(uint8_t* slot, int level);

void FT450_PttOff(uint8_t* slot);
void FT450_PttOn(uint8_t* slot);
void FT450_SetFrequency(uint8_t* slot, uint32_t hz);
void FT450_SetMode(uint8_t* slot, int mode);
void FT450_SetVolume(uint8_t* slot, int level);

void FT600_Init();
void FT600_OnReply(const uint8_t* bytes, int len);
void FT600_PttOff();
void FT600_PttOn();
void FT600_SetChannel(const ChannelRecord* record);
void FT600_SetFrequency(uint32_t hz);
// Only the frequency has a VFO B variant in this group; FT600_SetMode takes no VFO argument.
void FT600_SetFrequencyVfoB(uint32_t hz);
void FT600_SetMode(int mode);

void FT650_Close();
void FT650_Init();
void FT650_PttOff();
void FT650_PttOn();
void FT650_SetFrequency(uint32_t hz);
void FT650_SetMode(int mode);

void FT757GX_Close();
void FT757GX_Init();
void FT757GX_OnReply(const uint8_t* bytes, int len);
void FT757GX_SetChannel(const ChannelRecord* record);
void FT757GX_SetFrequency(uint32_t hz);
void FT757GX_SetMode(int mode);
// Takes no frequency, so any tuning has to be done through the other calls of this group
// beforehand.
void FT757GX_TuneAntenna();

void FT767_OnReply(const uint8_t* bytes, int len);
void FT767_RemoteOff();
void FT767_RemoteOn();
void FT767_SetChannel(const ChannelRecord* record);
void FT767_SetFrequency(uint32_t hz);
void FT767_SetMode(int mode);

void FT817_Init();
void FT817_OnReply(const uint8_t* bytes, int len);
void FT817_PttOff();
void FT817_PttOn();
void FT817_RemoteOff();
void FT817_SetChannel(const ChannelRecord* record);
void FT817_SetFrequency(uint32_t hz);
void FT817_SetMode(int mode);

// Has the same signature as FT817_SetChannel, so the choice between them rests with the caller and
// the compiler cannot catch a mix-up.
void FT817DIG_SetChannel(const ChannelRecord* record);

void FT847_Init();
void FT847_PttOff();
void FT847_PttOn();
void FT847_RemoteOff();
void FT847_SetFrequency(uint32_t hz);
void FT847_SetMode(int mode);

void FT890_Init();
void FT890_OnReply(const uint8_t* bytes, int len);
void FT890_PttOff();
void FT890_PttOn();
void FT890_SetFrequency(uint32_t hz);
void FT890_SetMode(int mode);

void FT920_Init();
void FT920_OnReply(const uint8_t* bytes, int len);
void FT920_PttOff();
void FT920_PttOn();
void FT920_ScanStart();
void FT920_ScanStop();
void FT920_SetFrequency(uint32_t hz);
// Frequency and mode both have VFO B variants here, as in the FT1000MP group.
void FT920_SetFrequencyVfoB(uint32_t hz);
void FT920_SetMode(int mode);
void FT920_SetModeVfoB(int mode);

void FT950_PttOff(uint8_t* slot);
void FT950_PttOn(uint8_t* slot);
void FT950_SetFrequency(uint8_t* slot, uint32_t hz);
void FT950_SetMode(uint8_t* slot, int mode);
void FT950_SetVolume(uint8_t* slot, int level);

void FT980_Init();
void FT980_OnReply(const uint8_t* bytes, int len);
void FT980_RemoteOff();
void FT980_RemoteOn();
void FT980_SetFrequency(uint32_t hz);
void FT980_SetMode(int mode);

void FT990_Init();
void FT990_OnReply(const uint8_t* bytes, int len);
void FT990_PttOff();
void FT990_PttOn();
void FT990_ScanStart();
void FT990_ScanStop();
void FT990_SetFrequency(uint32_t hz);
void FT990_SetMode(int mode);
// The one SetTxFrequency here without an hz argument: the caller cannot hand over a frequency, so
// a body has to take it from state held elsewhere.
void FT990_SetTxFrequency();

// The FTDX5000 and FTDX9000 groups match the five FT2000 operations and add a reply handler, which
// takes no slot because it receives bytes rather than composing them.
void FTDX5000_OnReply(const uint8_t* bytes, int len);
void FTDX5000_PttOff(uint8_t* slot);
void FTDX5000_PttOn(uint8_t* slot);
void FTDX5000_SetFrequency(uint8_t* slot, uint32_t hz);
void FTDX5000_SetMode(uint8_t* slot, int mode);
void FTDX5000_SetVolume(uint8_t* slot, int level);

void FTDX9000_OnReply(const uint8_t* bytes, int len);
void FTDX9000_PttOff(uint8_t* slot);
void FTDX9000_PttOn(uint8_t* slot);
void FTDX9000_SetFrequency(uint8_t* slot, uint32_t hz);
void FTDX9000_SetMode(uint8_t* slot, int mode);
void FTDX9000_SetVolume(uint8_t* slot, int level);

void Furuno_OnReply(const uint8_t* bytes, int len);
void Furuno_PttOff();
void Furuno_PttOn();
void Furuno_SetFrequency(uint32_t hz);
void Furuno_SetMode(int mode);
// The transmit frequency is a call of its own, so a caller that wants both directions on one
// frequency has to consider both calls.
void Furuno_SetTxFrequency(uint32_t hz);
void Furuno_SetVolume(int level);

// Returns an int where nearly all operations here return nothing, so a caller has a result to look
// at.
int GenericRadio_Load();
void GenericRadio_RemoteOff();
void GenericRadio_SetChannel(const ChannelRecord* record);

void HF2050_Close();
void HF2050_Init();
void HF2050_OnReply(const uint8_t* bytes, int len);
void HF2050_SetFrequency(uint32_t hz);
void HF2050_SetMode(int mode);

void HF90M_Close();
void HF90M_OnReply(const uint8_t* bytes, int len);
// Takes a record where the other SelectMemory entries take a number, so the two forms are not
// interchangeable in a dispatcher.
void HF90M_SelectMemory(const ChannelRecord* record);

// Every operation of this group builds into a slot, the mute, key and remote calls included.
void IcomMarine_Mute(uint8_t* slot);
void IcomMarine_PttOff(uint8_t* slot);
void IcomMarine_PttOn(uint8_t* slot);
void IcomMarine_RemoteOff(uint8_t* slot);
void IcomMarine_RemoteOn(uint8_t* slot);
void IcomMarine_SetFrequency(uint8_t* slot, uint32_t hz);
void IcomMarine_SetMode(uint8_t* slot, int mode);
void IcomMarine_SetTxFrequency(uint8_t* slot, uint32_t hz);
void IcomMarine_SetVolume(uint8_t* slot, int level);
void IcomMarine_Unmute(uint8_t* slot);

void JSB176_Close();
void JSB176_OnReply(const uint8_t* bytes, int len);
void JSB176_PttOff();
void JSB176_PttOn();
void JSB176_SelectMemory(int number);
void JSB176_SetFrequency(uint32_t hz);
void JSB176_SetMode(int mode);
void JSB176_SetTxFrequency(uint32_t hz);
void JSB176_SetVolume(int level);

// Compared with the JSB176 group, Mute and Unmute stand in place of Close and SetVolume; the other
// seven operations match.
void JSB196_Mute();
void JSB196_OnReply(const uint8_t* bytes, int len);
void JSB196_PttOff();
void JSB196_PttOn();
void JSB196_SelectMemory(int number);
void JSB196_SetFrequency(uint32_t hz);
void JSB196_SetMode(int mode);
void JSB196_SetTxFrequency(uint32_t hz);
void JSB196_Unmute();

// Repeats the nine JSB196 signatures under its own prefix, so a wrong prefix in a dispatcher still
// compiles.
void JSB196GM_Mute();
void JSB196GM_OnReply(const uint8_t* bytes, int len);
void JSB196GM_PttOff();
void JSB196GM_PttOn();
void JSB196GM_SelectMemory(int number);
void JSB196GM_SetFrequency(uint32_t hz);
void JSB196GM_SetMode(int mode);
void JSB196GM_SetTxFrequency(uint32_t hz);
void JSB196GM_Unmute();

void JST245_PttOff();
void JST245_PttOn();
void JST245_RemoteOff();
void JST245_RemoteOn();
void JST245_SetFrequency(uint32_t hz);
void JST245_SetMode(int mode);
void JST245_SetVolume(int level);

void K505DSP_Init();
void K505DSP_OnReply(const uint8_t* bytes, int len);
// Two timer entries exist: this one is told which timer fired by its id, while the transmit poll
// has an entry without one.
void K505DSP_OnTimer(int id);
void K505DSP_OnTxPollTimer();
void K505DSP_PttOff();
void K505DSP_PttOn();
void K505DSP_SetFrequency(uint32_t hz);
void K505DSP_SetMode(int mode);
void K505DSP_SetTxFrequency(uint32_t hz);
void K505DSP_SetVolume(int level);

void LCR2000_Close();
void LCR2000_Init();
void LCR2000_OnReply(const uint8_t* bytes, int len);
void LCR2000_SetFrequency(uint32_t hz);
void LCR2000_SetMode(int mode);
// The only operation of this group that takes a slot; the rest leave the caller no say in where
// the command is built.
void LCR2000_SetVolume(uint8_t* slot, int level);

void Micom_Init();
void Micom_OnReply(const uint8_t* bytes, int len);
void Micom_PttOff();
void Micom_PttOn();
void Micom_SelectMemory(int number);
// Receives the whole record although the name speaks only of the frequency, so the caller passes
// the channel and not a number in hertz.
void Micom_SetChannelFrequency(const ChannelRecord* record);
void Micom_SetFrequency(uint32_t hz);
void Micom_SetMode(int mode);
// Takes a mode code just as Micom_SetMode does, so passing one to the other's call is not caught
// by the compiler.
void Micom_SetModeFilter(int mode);
void Micom_SetVolume(int level);

void NRD345_Close();
void NRD345_Init();
void NRD345_OnReply(const uint8_t* bytes, int len);
void NRD345_SetFrequency(uint32_t hz);
void NRD345_SetMode(int mode);

// The NRD525 and NRD535 groups have the same five operations; the NRD535D group has these without
// Init.
void NRD525_Init();
void NRD525_OnReply(const uint8_t* bytes, int len);
void NRD525_RemoteOff();
void NRD525_SetFrequency(uint32_t hz);
void NRD525_SetMode(int mode);

void NRD535_Init();
void NRD535_OnReply(const uint8_t* bytes, int len);
void NRD535_RemoteOff();
void NRD535_SetFrequency(uint32_t hz);
void NRD535_SetMode(int mode);

void NRD535D_OnReply(const uint8_t* bytes, int len);
void NRD535D_RemoteOff();
void NRD535D_SetFrequency(uint32_t hz);
void NRD535D_SetMode(int mode);

void NRD545_Close();
void NRD545_Init();
void NRD545_Mute();
void NRD545_OnReply(const uint8_t* bytes, int len);
void NRD545_SetFrequency(uint32_t hz);
void NRD545_SetMode(int mode);
void NRD545_SetVolume(int level);
void NRD545_Unmute();

void PCR_Close();
void PCR_Mute();
void PCR_OnReply(const uint8_t* bytes, int len);
// These four take no argument, so each stands for one fixed request and the caller selects by
// name.
void PCR_SendJ4380();
void PCR_SendJ4501();
void PCR_SendJ4700();
void PCR_SendJ4701();
// Frequency and mode travel in one call, so a caller changing only one of them must still supply
// the current value of the other.
void PCR_SetFrequencyMode(uint32_t hz, int mode);
void PCR_SetVolume(int level);
void PCR_Unmute();

// Set-up is split by model, while the remaining operations use the common PCR prefix; a dispatcher
// has to pick the Init that fits.
void PCR1000_Init();

void PCR1500_Init();

void R2411U_Close();
void R2411U_Init();
void R2411U_OnReply(const uint8_t* bytes, int len);
void R2411U_SetFrequency(uint32_t hz);
void R2411U_SetMode(int mode);

// The STX1 and STX2 groups have identical signatures, and STX3 differs only in having no Close.
// None takes a unit argument, so the prefix alone tells the three apart.
void R3030STX1_Close();
void R3030STX1_Init();
void R3030STX1_OnReply(const uint8_t* bytes, int len);
void R3030STX1_SendA1(int value);
void R3030STX1_SendG000();
void R3030STX1_SendW();
void R3030STX1_SetFrequency(uint32_t hz);
void R3030STX1_SetMode(int mode);

void R3030STX2_Close();
void R3030STX2_Init();
void R3030STX2_OnReply(const uint8_t* bytes, int len);
void R3030STX2_SendA1(int value);
void R3030STX2_SendG000();
void R3030STX2_SendW();
void R3030STX2_SetFrequency(uint32_t hz);
void R3030STX2_SetMode(int mode);

void R3030STX3_Init();
void R3030STX3_OnReply(const uint8_t* bytes, int len);
void R3030STX3_SendA1(int value);
void R3030STX3_SendG000();
void R3030STX3_SendW();
void R3030STX3_SetFrequency(uint32_t hz);
void R3030STX3_SetMode(int mode);

// In the dollar-address table these operations use kDollarRa6790: Init queues "$1*S2", Close
// "$1*S1", and SendI turns the 3300 Hz set-up bandwidth into "$1I3.30".
void RA6790GM_Close();
void RA6790GM_Init();
void RA6790GM_OnReply(const uint8_t* bytes, int len);
void RA6790GM_SendI();
void RA6790GM_SetFrequency(uint32_t hz);
void RA6790GM_SetMode(int mode);

// The kDollarRa6830 copy answers the same operations with address "$85" and one decimal less in
// the bandwidth: SendI queues "$85I3.3".
void RA6830JD_Close();
void RA6830JD_Init();
void RA6830JD_OnReply(const uint8_t* bytes, int len);
void RA6830JD_SendI();
void RA6830JD_SetFrequency(uint32_t hz);
void RA6830JD_SetMode(int mode);

void RF1310_Mute();
void RF1310_OnReply(const uint8_t* bytes, int len);
void RF1310_PttOff();
void RF1310_PttOn();
void RF1310_SetFrequency(uint32_t hz);
void RF1310_SetMode(int mode);
// Transmit frequency and transmit mode each have their own call, so the two directions can differ
// in both.
void RF1310_SetTxFrequency(uint32_t hz);
void RF1310_SetTxMode(int mode);
void RF1310_Unmute();

void RF3200_OnReply(const uint8_t* bytes, int len);
// With no frequency or mode call in the group, the radio is directed by memory number alone.
void RF3200_SelectMemory(int number);

void RF350_Init();
void RF350_OnReply(const uint8_t* bytes, int len);
void RF350_OnTxPollTimer();
void RF350_PttOff();
void RF350_PttOn();
void RF350_SetFrequency(uint32_t hz);
// Takes both values from one record, beside the separate calls for frequency and mode.
void RF350_SetFrequencyAndMode(const ChannelRecord* record);
void RF350_SetMode(int mode);
void RF350_SetTxFrequency(uint32_t hz);

void RF350ALK_Init();
void RF350ALK_Mute();
void RF350ALK_OnReply(const uint8_t* bytes, int len);
void RF350ALK_OnTimer(int id);
void RF350ALK_PollKeyed();
void RF350ALK_PollUnkeyed();
void RF350ALK_PttOff();
// The voice variants come as a pair next to the plain key calls; as signatures are equal, keying
// with one pair and releasing with the other would go unnoticed by the compiler.
void RF350ALK_PttOffVoice();
void RF350ALK_PttOn();
void RF350ALK_PttOnVoice();
void RF350ALK_RemoteOff();
void RF350ALK_ScanStop();
void RF350ALK_SelectMemory(int number);
void RF350ALK_SendComma0();
void RF350ALK_SendComma1();
void RF350ALK_SetFrequency(uint32_t hz);
void RF350ALK_SetMode(int mode);
void RF350ALK_Unmute();

void RF350KWT_Init();
void RF350KWT_OnReply(const uint8_t* bytes, int len);
// In the dollar-address table the timer handler for this radio is empty, Init queues nothing, and
// keying sends "$1,K1" and "$1,K0".
void RF350KWT_OnTimer(int id);
void RF350KWT_PttOff();
void RF350KWT_PttOn();
void RF350KWT_RemoteOff();
void RF350KWT_SetFrequency(uint32_t hz);
void RF350KWT_SetMode(int mode);

// The only Init here with an argument, so it does not fit a plain void() function pointer as the
// others do.
void RF5022_Init(int value);
void RF5022_OnReply(const uint8_t* bytes, int len);
void RF5022_PttOff();
void RF5022_PttOn();
void RF5022_SetFrequency(uint32_t hz);
void RF5022_SetMode(int mode);
void RF5022_SetTxFrequency(uint32_t hz);

void RF590_OnReply(const uint8_t* bytes, int len);
void RF590_SetFrequency(uint32_t hz);
void RF590_SetMode(int mode);

// Adds SendA0, SendI and SendM4 to the three operations of the RF590 group.
void RF590A_OnReply(const uint8_t* bytes, int len);
void RF590A_SendA0();
void RF590A_SendI();
// In the dollar-address copy the value is a selector, not the number sent: 0 gives "$1,M4", 4
// gives "$1,M5", and anything outside 0 to 5 gives "$1,M1".
void RF590A_SendM4(int value);
void RF590A_SetFrequency(uint32_t hz);
void RF590A_SetMode(int mode);

void RX320_Init();
void RX320_Mute();
void RX320_OnReply(const uint8_t* bytes, int len);
void RX320_OnTimer(int id);
void RX320_SetChannel(const ChannelRecord* record);
void RX320_SetVolume(int level);
void RX320_Unmute();

// The RX330, RX331 and RX340 groups have the same eleven operations, and the dollar-address family
// serves the three with one shared copy, kDollarRx3xx.
void RX330_Close();
void RX330_Init();
void RX330_OnReply(const uint8_t* bytes, int len);
void RX330_SendI();
void RX330_SendK3();
// The dollar-address version maps 0 and 1 to "M3", 2 to "M2" and 3 to "M1", and sends the text
// without the "$1" address.
void RX330_SendM3(int value);
void RX330_SendN(int value);
void RX330_SendP();
void RX330_SendQ();
void RX330_SetFrequency(uint32_t hz);
void RX330_SetMode(int mode);

void RX331_Close();
void RX331_Init();
void RX331_OnReply(const uint8_t* bytes, int len);
void RX331_SendI();
void RX331_SendK3();
void RX331_SendM3(int value);
void RX331_SendN(int value);
void RX331_SendP();
void RX331_SendQ();
void RX331_SetFrequency(uint32_t hz);
void RX331_SetMode(int mode);

void RX340_Close();
void RX340_Init();
void RX340_OnReply(const uint8_t* bytes, int len);
void RX340_SendI();
void RX340_SendK3();
void RX340_SendM3(int value);
void RX340_SendN(int value);
void RX340_SendP();
void RX340_SendQ();
void RX340_SetFrequency(uint32_t hz);
void RX340_SetMode(int mode);

void RX350_OnReply(const uint8_t* bytes, int len);
void RX350_SetFrequency(uint32_t hz);
void RX350_SetMode(int mode);
void RX350_SetVolume(int level);

// Matches the FLEX5000 group without its identity query, VFO selection and transmit frequency.
void SDR1000_Mute(uint8_t* slot);
void SDR1000_OnReply(const uint8_t* bytes, int len);
void SDR1000_PttOff(uint8_t* slot);
void SDR1000_PttOn(uint8_t* slot);
void SDR1000_SendAG0(uint8_t* slot, int level);
void SDR1000_SetFrequency(uint8_t* slot, uint32_t hz);
void SDR1000_SetMode(uint8_t* slot, int mode);
void SDR1000_SetVolume(uint8_t* slot, int level);
void SDR1000_Unmute(uint8_t* slot);

void SEA235_SetChannel(const ChannelRecord* record);

void SGC2000_OnReply(const uint8_t* bytes, int len);
void SGC2000_SelectMemory(int channel);
// The two Op93 calls have equal signatures and no arguments, so only the name at the call site
// decides which one runs.
void SGC2000_SendOp93();
void SGC2000_SendOp93Copy();
void SGC2000_SetChannel(const ChannelRecord* record);

void Skanti_Close();
void Skanti_Init();
void Skanti_Mute();
void Skanti_OnReply(const uint8_t* bytes, int len);
void Skanti_OnTimer(int id);
void Skanti_SelectMemory(int number);
void Skanti_SetChannel(const ChannelRecord* record);
void Skanti_TuneAntenna();
void Skanti_Unmute();

void T4150_Init();
void T4150_OnReply(const uint8_t* bytes, int len);
void T4150_PttOff();
void T4150_PttOffPa();
void T4150_PttOn();
void T4150_PttOnPa();
void T4150_RemoteOffRx();
void T4150_RemoteOffTx();
void T4150_SendBS0();
// Only SendPAP, SendPWR and SetGain take a slot in this group; the other commands are called
// without one.
void T4150_SendPAP(uint8_t* slot, int value);
void T4150_SendPWR(uint8_t* slot, int value);
void T4150_SetFrequency(uint32_t hz);
void T4150_SetGain(uint8_t* slot, int level);
void T4150_SetMode(int mode);
void T4150_SetPaFrequency(uint32_t hz);
void T4150_SetTxFrequency(uint32_t hz);
void T4150_SetTxMode(int mode);

void TBus_OnReply(const uint8_t* bytes, int len);
void TBus_SetChannel(const ChannelRecord* record);
// Transmit settings arrive as a complete record too, so the two directions can come from different
// channels.
void TBus_SetTxChannel(const ChannelRecord* record);

void TCI8174_OnReply(const uint8_t* bytes, int len);
void TCI8174_SendAa(int value);
void TCI8174_SendAba0();
void TCI8174_SendAt(int value);
// The bandwidth is a signed int in hertz, not the unsigned type used for frequencies.
void TCI8174_SetBandwidth(int hz);
void TCI8174_SetFrequency(uint32_t hz);
void TCI8174_SetMode(int mode);
void TCI8174_SetVolume(int level);

void TK80_OnReply(const uint8_t* bytes, int len);
void TK80_PttOff(uint8_t* slot);
void TK80_PttOn(uint8_t* slot);
void TK80_SelectMemory(uint8_t* slot, int number);
void TK80_SetFrequency(uint8_t* slot, uint32_t hz);
void TK80_SetMode(uint8_t* slot, int mode);
void TK80_SetVolume(uint8_t* slot, int level);

void TK90_OnReply(const uint8_t* bytes, int len);
void TK90_PttOff(uint8_t* slot);
// Two key-down calls share a single PttOff, so the choice between TX0 and TX1 is made only when
// keying.
void TK90_PttOnTX0(uint8_t* slot);
void TK90_PttOnTX1(uint8_t* slot);
void TK90_SelectMemory(uint8_t* slot, int number);
void TK90_SendR(uint8_t* slot, int value);
void TK90_SetFrequency(uint8_t* slot, uint32_t hz);
void TK90_SetMode(uint8_t* slot, int mode);
void TK90_SetVolume(uint8_t* slot, int level);

// Gets the record after a channel has been stored, going by its name, and is separate from
// SetChannel, which has the same signature.
void TT516_OnChannelStored(const ChannelRecord* record);
void TT516_OnReply(const uint8_t* bytes, int len);
void TT516_OnTxPollTimer();
void TT516_PttOff();
void TT516_PttOn();
void TT516_SetChannel(const ChannelRecord* record);
void TT516_SetFrequency(uint32_t hz);
void TT516_SetMode(int mode);

void TT538_OnReply(const uint8_t* bytes, int len);
void TT538_PttOff();
void TT538_PttOn();
void TT538_SendG(int value);
void TT538_SendH(int value);
void TT538_SendI(int value);
void TT538_SendJ0();
void TT538_SendK(int value);
void TT538_SendW(int value);
void TT538_SetChannel(const ChannelRecord* record);
void TT538_SetFrequency(uint32_t hz);
void TT538_SetMode(int mode);
void TT538_SetVolume(int level);

void TT550_Init();
void TT550_OnReply(const uint8_t* bytes, int len);
void TT550_OnTimer(int id);
void TT550_PttOff();
void TT550_PttOn();
void TT550_SetChannel(const ChannelRecord* record);
void TT550_SetFrequency(uint32_t hz);
void TT550_SetMode(int mode);
void TT550_SetVolume(int level);

// Only the key calls have this prefix; they carry the signatures of TT550_PttOn and TT550_PttOff.
void TT550MA_PttOff();
void TT550MA_PttOn();

void TT565_OnReply(const uint8_t* bytes, int len);
void TT565_PttOff();
void TT565_PttOn();
void TT565_SetChannel(const ChannelRecord* record);
void TT565_SetVolume(int level);

void TT585_OnReply(const uint8_t* bytes, int len);
void TT585_PttOff();
void TT585_PttOn();
void TT585_SetChannel(const ChannelRecord* record);
void TT585_SetFrequency(uint32_t hz);
void TT585_SetMode(int mode);

void TT588Rad_OnReply(const uint8_t* bytes, int len);
void TT588Rad_PttOff();
void TT588Rad_PttOn();
void TT588Rad_SetChannel(const ChannelRecord* record);
void TT588Rad_SetFrequency(uint32_t hz);
void TT588Rad_SetMode(int mode);
void TT588Rad_SetVolume(int level);

void TT588Rem_OnReply(const uint8_t* bytes, int len);
void TT588Rem_PttOff();
void TT588Rem_PttOn();
void TT588Rem_ScanStart();
void TT588Rem_ScanStop();
void TT588Rem_SendC1O(int value);
void TT588Rem_SendW(int value);
void TT588Rem_SetDataMode(int mode);
void TT588Rem_SetFrequency(uint32_t hz);
// Receive and transmit modes are both plain ints, so swapping them compiles; the receive mode
// comes first.
void TT588Rem_SetMode(int rxMode, int txMode);
void TT588Rem_SetTxFrequency(uint32_t hz);
void TT588Rem_SetVolume(int level);

void VR5000_Init();
void VR5000_OnReply(const uint8_t* bytes, int len);
void VR5000_RemoteOff();
void VR5000_RemoteOn();
void VR5000_SetChannel(const ChannelRecord* record);
void VR5000_SetFrequency(uint32_t hz);
void VR5000_SetMode(int mode);

void VX1700_Init();
void VX1700_OnReply(const uint8_t* bytes, int len);
void VX1700_PttOff();
void VX1700_PttOn();
void VX1700_SetChannel(const ChannelRecord* record);
void VX1700_SetFrequency(uint32_t hz);
void VX1700_SetMode(int mode);

// Shares its signature with VX1700_SetChannel, so the caller has to choose between them for the
// channel at hand.
void VX1700J2B_SetChannel(const ChannelRecord* record);

void WJ8711_Init();
void WJ8711_OnReply(const uint8_t* bytes, int len);
void WJ8711_SetFrequency(uint32_t hz);
void WJ8711_SetMode(int mode);

void XK2100_OnReply(const uint8_t* bytes, int len);
void XK2100_PttOff();
void XK2100_PttOn();
// A channel can be reached here by memory number, by whole record, or by frequency and mode calls.
void XK2100_SelectMemory(int number);
void XK2100_SetChannel(const ChannelRecord* record);
void XK2100_SetFrequency(uint32_t hz);
void XK2100_SetMode(int mode);

// The TT-516 set-up hooks.
const char* TT516_GetSerialSettings(void (*onResult)(int result));
int TT516_GetTerminator();
// The caller supplies the sending routine, which gets each block with its length. It is a plain
// function pointer, so a lambda that captures anything cannot be passed and its context must live
// elsewhere.
void TT516_WriteMemories(void (*send)(const uint8_t* bytes, int len));
