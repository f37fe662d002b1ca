// Received message unpacking: DTM and DBM data bits regrouped into 7-bit
// text characters (printed into the data text per segment) or 8-bit bytes
// (collected per payload and handed to the payload layer).
#pragma once
#include <cstdint>

constexpr int kDtmRxTextMax = 1000;
constexpr int kDtmRxBytesMax = 500000;

void DtmRx_AddTextChar(int c);
void DtmRx_FlushText();
// A new text of that kind begins (its segment toggles say so): its first
// flush prints the line naming it and its sender.
void DtmRx_NewDtmText();
void DtmRx_NewDbmText();
// The n bits of a 21-bit DTM data word, bit 20 first, into the byte packer.
void DtmRx_PutBits(int word, int n);
// The n bits of a 12-bit DBM data word, bit 11 first, into the 7-bit packer.
void DtmRx_PutChars(int word, int n);
// Same into the byte packer.
void DtmRx_PutDbmBits(int word, int n);
// DTM bytes (DtmRx_PutBits) and DBM bytes (DtmRx_PutDbmBits) are separate
// payload collections. A flush hands a collection to the payload layer; a
// discard (receive reset) drops a partial payload. A payload longer than
// the collection is dropped with an error line.
void DtmRx_FlushBytes();
void DtmRx_FlushDbmBytes();
void DtmRx_DiscardBytes();
void DtmRx_DiscardDbmBytes();
void DtmRx_Reset();
int DtmRx_TextCount();
int DtmRx_ByteCount();
int DtmRx_DbmByteCount();
// Where the last data received came from: a DTM or DBM message read here, or
// the FS-1052 data link, whose event thread marks it before it hands a
// received message on.
enum AleRxDataSource : int {
  ALE_RX_DATA_NONE = 0,
  ALE_RX_DATA_DTM = 1,
  ALE_RX_DATA_DBM = 2,
  ALE_RX_DATA_FS1052 = 3,
};
void AleRx_SetDataSourceDlp();
int AleRx_GetDataSource();  // AleRxDataSource
// Test seam: sees every payload handed on (dbm 1 for the DBM collection).
void DtmRx_SetPayloadTapForTest(void (*tap)(const uint8_t *bytes, int count, int dbm));
