// Layout of one input of the receive fuzzer, shared with the seed writer.
//
// Byte 0 holds station switches, byte 1 the link state the interpreter sees
// (low 7 bits) or station mode (RXL_STATION), then records of 4 bytes
// (little endian):
//   bits 0..23   the 24-bit word
//   bit  24      word read with too many errors ("bad")
//   bits 25..27  what to do with the record (RxOp)
//   bits 28..31  vote errors of the word (SINAD follows from them)
#pragma once
#include <cstdint>
#include <vector>

enum RxSwitch : uint8_t {
  RXS_ALLCALL = 1,
  RXS_ANYCALL = 2,
  RXS_WILDCARD = 4,
  RXS_TRACE_RX = 8,
  RXS_TRACE_CMD = 16,
  RXS_NET = 32,
  RXS_QRZ = 64,
  RXS_CALLED = 128,  // the link state machine has called "KLM"
};

// Byte 1: the received frames drive the real link state machine.
constexpr uint8_t RXL_STATION = 0x80;

enum RxOp : uint8_t {
  RXOP_WORD = 0,         // 0..3: a word off the air
  RXOP_FRAME_BEGIN = 4,  // bit 0 of the word: AQC frame begin
  RXOP_AQC = 5,          // bit 0 of the word: words go to the AQC receiver
  RXOP_DBM = 6,          // bit 0 of the word: words go to the DBM block receiver
  RXOP_OTHER = 7,        // low bits of the word choose (see the fuzzer); in station
                         // mode also link events and virtual time
};

inline void RxInput_Put(std::vector<uint8_t> &out, uint32_t word, int op, int bad = 0,
                        int votes = 0) {
  const uint32_t v = (word & 0xFFFFFFu) | (uint32_t(bad & 1) << 24) | (uint32_t(op & 7) << 25) |
                     (uint32_t(votes & 15) << 28);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
