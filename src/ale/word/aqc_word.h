// AQC-ALE word coding: six-character addresses in base 40 over a pair of
// words, each word carrying a 4-bit data element (DE), and the pair senders
// of soundings, calls, acknowledgements and linked frames.
#pragma once
#include <cstdint>

int Aqc_CharToIndex(char c);
char Aqc_IndexToChar(int index);
// (i1 x 1600 + i2 x 40 + i3) << 4 with bit 19 copied into bit 20.
std::uint32_t Aqc_PackAddress3(int i1, int i2, int i3);
// Writes three characters and a terminating 0 into out[4], and the DE.
void Aqc_UnpackAddress3(std::uint32_t word, char out[4], int *de);
std::uint32_t Aqc_SetDe(std::uint32_t word, int de);
// Low byte 1 when bits 19 and 20 of the word agree.
int Aqc_CheckWord(std::uint32_t word);
void Aqc_StripPadding(char *address);
// The six base-40 indices of an address as sent.
void Aqc_AddressToIndices(const char *address, int indices[6]);
int Aqc_SoundRepetitions(int channels);
int Aqc_CallRepetitions(int channels);

// First and second word of an address pair with their DEs.
std::uint32_t Aqc_PairFirst(int preamble, const char *address, int de);
std::uint32_t Aqc_PairSecond(const char *address, int de);

// Word builders behind the pair senders; each writes at most `capacity`
// words and returns how many it wrote. `lqa` is the channel's LQA score.
int AqcTx_BuildSound(int preamble, const char *own, int channels, int lqa, std::uint32_t *out, int capacity);
int AqcTx_BuildScanningCall(const char *target, const char *own, int channels, int lqa, std::uint32_t *out,
                            int capacity);
int AqcTx_BuildCall(const char *target, const char *own, std::uint32_t *out, int capacity);
int AqcTx_BuildThisIs(const char *own, std::uint32_t *out, int capacity);
int AqcTx_BuildAckList(const char *const *targets, int count, const char *own, int lqa, std::uint32_t *out,
                       int capacity);
int AqcTx_BuildLinkedAddresses(const char *const *targets, int count, const char *own, int thruDe1,
                               int thruDe2, std::uint32_t *out, int capacity);

void AqcTx_SendThisWasSound(const char *own);
void AqcTx_SendThisIsSound(const char *own);
void AqcTx_SendScanningCall(const char *target, const char *own, int channelCount);
void AqcTx_SendCall(const char *target, const char *own);
void AqcTx_SendThisIs(const char *own);
void AqcTx_SendAckList(const char *const *targets, int count, const char *own);
// thruDe1 and thruDe2: the DEs of the THRU pair (the call request's).
void AqcTx_SendLinkedAddresses(const char *const *targets, int count, const char *own, int thruDe1,
                               int thruDe2);
