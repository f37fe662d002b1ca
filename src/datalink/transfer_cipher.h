// Cipher for file transfers: DES (the published permutations, S-boxes and
// key schedule) composed encrypt-decrypt-encrypt with three keys and run
// as an 8-bit feedback stream. The register rule and the cleared bit in the
// second key's schedule are what peers apply, so they are fixed. Blocks and
// keys are 8 bytes, bit 1 the most significant bit of byte 0. Keys are
// never printed; every state is wiped when its buffer is done.
#pragma once
#include <cstddef>
#include <cstdint>

// One key's schedule and its two feedback registers.
struct DesSchedule {
  uint64_t roundKey[16];   // 48 bits each, bit 1 of the round key the most significant
  uint8_t encRegister[8];  // newest ciphertext byte in byte 0, the one before in 1..7
  uint8_t decRegister[8];
};

// The state of one enciphered buffer, on the caller's stack: K1, K2, K3.
// The stream runs on the first key's registers.
struct Des3Cfb8State {
  DesSchedule key[3];
};

// Key schedule of an 8-byte key (parity bits ignored); zeroes both registers.
void Des_SetKey(const uint8_t key[8], DesSchedule *schedule);
// Readies a state whose three schedules are set: the enciphering register
// starts at zero and the first bit of K2's first round key is cleared.
void Des_CfbReset(Des3Cfb8State *state);
void Des_CfbEncryptByte(uint8_t in, uint8_t *out, Des3Cfb8State *state);
void Des_CfbDecryptByte(uint8_t in, uint8_t *out, Des3Cfb8State *state);
// Zeroes the state in a way the compiler keeps.
void Des_Wipe(Des3Cfb8State *state);

// Single blocks with one schedule, and E(K3)·D(K2)·E(K1) with a state's
// three schedules as they stand.
void Des_EncryptBlock(const uint8_t in[8], uint8_t out[8], const DesSchedule *schedule);
void Des_DecryptBlock(const uint8_t in[8], uint8_t out[8], const DesSchedule *schedule);
void Des3_EncryptBlock(const uint8_t in[8], uint8_t out[8], const Des3Cfb8State *state);

// A whole buffer in place with the 24 key bytes K1 K2 K3, each buffer from
// a fresh state; with the cipher switched off the bytes stay as they are.
void TransferCipher_Encrypt(bool enabled, const uint8_t keys[24], uint8_t *bytes, size_t length);
void TransferCipher_Decrypt(bool enabled, const uint8_t keys[24], uint8_t *bytes, size_t length);
