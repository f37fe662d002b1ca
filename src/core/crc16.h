// CRC-16-CCITT (polynomial 0x1021, initial 0xFFFF, MSB first, no final XOR).
// The register is a 32-bit value owned by the caller; only its low 16 bits
// are used and every step keeps the high 16 bits zero.
#pragma once
#include <cstddef>
#include <cstdint>

void Crc16_Init(uint32_t *reg);
void Crc16_Byte(uint32_t byte, uint32_t *reg);
void Crc16_Nibble(uint32_t nibble, uint32_t *reg);
void Crc16_Word12(uint32_t value, uint32_t *reg);
void Crc16_Word24(uint32_t value, uint32_t *reg);

// Convenience: CRC of a byte block from the initial value.
uint16_t Crc16_Block(const void *data, size_t len);

// The 256-entry table (entry i is the register from 0 after byte i).
extern const uint16_t kCrc16Table[256];
