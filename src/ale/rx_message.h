// Received message unpacking: DTM and DBM data bits regrouped into 7-bit
// text characters (printed into the data text per segment) or 8-bit bytes
// (collected per payload and handed to the payload layer).
#pragma once

constexpr int kDtmRxTextMax = 1000;
constexpr int kDtmRxBytesMax = 500000;

void DtmRx_AddTextChar(int c);
void DtmRx_FlushText();
// The n bits of a 21-bit DTM data word, bit 20 first, into the byte packer.
void DtmRx_PutBits(int word, int n);
// The n bits of a 12-bit DBM data word, bit 11 first, into the 7-bit packer.
void DtmRx_PutChars(int word, int n);
// Same into the byte packer.
void DtmRx_PutDbmBits(int word, int n);
void DtmRx_FlushBytes();
void DtmRx_Reset();
int DtmRx_TextCount();
int DtmRx_ByteCount();
