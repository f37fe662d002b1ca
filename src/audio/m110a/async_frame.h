// Asynchronous character framing for broadcasts over the serial-tone modem:
// a lead-in of ones, each byte as start bit, 8 data bits LSB first and stop
// bit, then the end-of-message bytes, packed MSB first.
#pragma once
#include <cstdint>
#include <vector>

constexpr int kAsyncFrameMaxMessage = 8002;   // bytes of payload
constexpr int kAsyncFrameMaxPacked = 10008;   // bytes of packed stream

// Packed length of a message of n bytes.
int AsyncFrame_PackedLength(int n);
// Builds the packed stream; returns its length, or -1 (out untouched) when
// the message is longer than kAsyncFrameMaxMessage or the length negative.
int AsyncFrame_Pack(const uint8_t *bytes, int length, std::vector<uint8_t> &out);
// AsyncFrame_Send (datalink/async_broadcast.h) packs and transmits.
