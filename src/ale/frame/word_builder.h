// Builders of the pieces of an ALE frame: address words, TO sections,
// scanning calls, soundings, and the message-section words (LQA, AMD, CRC)
// with their running CRC.
#pragma once
#include <cstdint>
#include "ale/word/ale_word.h"

constexpr int kAmdMaxChars = 90;
constexpr int kMaxToAddresses = 15;
constexpr uint32_t kCrcWordBase = 0xDE0000;

constexpr uint32_t AleTx_PackChars(int a, int b, int c) {
  return (uint32_t(a & 0x7F) << 14) | (uint32_t(b & 0x7F) << 7) | uint32_t(c & 0x7F);
}

// Address words.
void AleTx_SetKindSequencer(int kind);
int AleTx_GetKindSequencer();
int AleTx_SendAddressWord(uint32_t preambleValue, const char *chars, int count);
int AleTx_SendAddress(uint32_t preambleValue, const char *address);
int AleTx_SendToAddresses(int count, const char *const *addresses);
int AleTx_SendFrom(const char *address);
int AleTx_SendTis(const char *address);
int AleTx_SendTws(const char *address);

// Word counts of the calling and sounding phases (before any sending).
int AleTx_ScanningCallWords(int channels);
int AleTx_SoundingRepeats(int channels, const char *address);

// Scanning call and soundings.
int AleTx_SendScanningCall(int count, const char *const *addresses, int channels);
// The same phase with `words` words (no limits applied): the call made with
// scanning off, whose phase is the scanning-call length in words.
int AleTx_SendScanningCallWords(int count, const char *const *addresses, int words);
int AleTx_SendScanningCallForGroup(int count, const char *const *addresses);
int AleTx_SendSoundTis(const char *ownAddress);
int AleTx_SendSoundTws(const char *ownAddress);

// Message-section words, written into `out`; each returns the number of
// words written, or -1 when the input is refused (an error line is printed).
// `toAddress` is the frame's first TO address (may be null).
int AleTx_BuildLqaWord(int request, const char *toAddress, uint32_t *out);
int AleTx_BuildAmdWords(const char *text, uint32_t *out);
int AleTx_BuildCrcWord(uint32_t *out);
int AleTx_CopySectionWords(const uint32_t *words, int count, uint32_t *out);
int AleTx_SendCrcWord();

// Checks the inputs of a frame before anything of it is queued: every
// address valid, at most 15 TO addresses, AMD text at most 90 characters.
// 0 when fine; otherwise -1 with an error line.
int AleTx_ValidateFrame(int toCount, const char *const *to, const char *from, const char *amd);

// Position reports.
int AleTx_SendReport(const char *ownAddress);
int AleTx_SendLinkedReport(const char *toAddress, const char *ownAddress);
