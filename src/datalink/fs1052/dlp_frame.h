// Bytes of the data link's control and data frames and their CRC-32. Pure
// functions: the object's parser and transmit assembly call them, tests and
// the fuzzer use them directly.
#pragma once
#include <cstddef>
#include <cstdint>

#include "datalink/fs1052/dlp_types.h"

constexpr uint8_t kDlpSync = 0x5C;

// CRC-32, reflected polynomial 0xEDB88320, initial 0, no final XOR. Over a
// whole frame including its CRC (sent least significant byte first) the
// register ends at 0.
uint32_t DlpCrc32_Byte(uint32_t reg, uint8_t byte);
uint32_t DlpCrc32(const uint8_t *data, size_t length, uint32_t reg = 0);

// Length with CRC of a control frame of type 1..4 (0 for any other type).
int DlpFrame_ControlLength(int type);

// Writes a control frame of f.type (1..4) and its CRC; returns the length
// (0 when the type is not 1..4). out holds at least kDlpControlMaxBytes.
int DlpFrame_EncodeControl(const DlpControlFrame &f, uint8_t *out);

// Decodes a control frame of the given type from its bytes (CRC already
// checked by the caller): fields, reversed addresses, the has* flags.
void DlpFrame_DecodeControl(const uint8_t *bytes, int type, DlpControlFrame &f);

// Writes a data frame: header, bytesPerFrame data bytes (f.data, zero past
// f.length), CRC. Returns bytesPerFrame + 9. out holds that much.
int DlpFrame_EncodeData(const DlpDataFrame &f, int bytesPerFrame, uint8_t *out);

// Decodes the five header bytes of a data frame (byte 0 .. 4).
void DlpFrame_DecodeDataHeader(const uint8_t *bytes, DlpDataFrame &f);

// ACK bitmap: sequence number s (1..255) is bit (255 - s); bit 7 of byte 31
// is the flow-control flag.
void DlpAck_Set(uint8_t bitmap[32], int sequence);
bool DlpAck_Test(const uint8_t bitmap[32], int sequence);
