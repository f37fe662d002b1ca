// The ALE character set, address helpers and small LQA text helpers.
#pragma once
#include <cstdint>

int AleUtil_IsBasicChar(int c);      // 0-9 ? @ A-Z
int AleUtil_IsExtendedChar(int c);   // the 64-character subset (basic included)
int AleUtil_IsZeroChar(int c);       // low byte is 0
int AleUtil_IsTextWord(uint32_t word);
int AleUtil_IsCrcWord(uint32_t word);
int AleUtil_IsBasicWord(uint32_t word);  // three basic characters
// Predicates return 1 for true, 0 for false.
// Class of a 7-bit code: 2 basic, 1 rest of the 64-character subset, 0 not allowed.
int AleUtil_CharClass(int c);

int AleUtil_AddressValid(const char *text);
int AleUtil_WordsForAddress(const char *text);
int AleUtil_AddressEquals(const char *a, const char *b);
int AleUtil_HasWildcard(const char *text);
int AleUtil_CallLength(const char *called, const char *caller, int flag);
void AleUtil_ToUpper(char *text);
const char *AleUtil_BerText(int ber);      // static buffer, next call overwrites
const char *AleUtil_LqaValueText(int lqa); // static buffer, next call overwrites
int AleUtil_ClampSinad(double snr);
int AleUtil_BerFromErrors(int count);
void AleUtil_NoOperation(void *p);
