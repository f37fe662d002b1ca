// AQC-ALE orderwire text: 7-bit codes for characters, 30 built-in words and
// the entries of two dictionaries loaded from "dict1.txt" and "dict2.txt".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int AQC_DICT_ENTRIES = 32;
constexpr int AQC_DICT_ENTRY_CHARS = 79;

void AqcText_Init();
// Loads "dict1.txt" and "dict2.txt" from the current folder.
void AqcText_LoadDictionaries();
// The same from another folder.
void AqcText_LoadDictionariesFrom(const char *folder);
// Dictionary 1 or 2: the entry, or "" when it was not loaded.
std::string AqcText_GetEntry(int dictionary, int entry);

void AqcText_SetDictionary(int dictionary);
// Text of one code with the dictionary selected by earlier codes; its class
// (1 dictionary switch, 2 word, 3 letter or digit, 4 other character).
std::string AqcText_Decode(int code, int *cls);
// The text of a stored AQC-ALE AMD (length bytes at stored, no terminator
// needed): a coded text (first byte 0x80, then codes) decoded, any other as it is.
std::string AqcText_AmdText(const char *stored, std::size_t length);
// Decodes `count` codes into `out` (capacity `capacity`, always terminated);
// returns the length written.
std::size_t AqcText_DecodeString(const std::uint8_t *codes, int count, char *out, std::size_t capacity);
// Packs codes into a CMD word and DATA/REP words (transmit kind 0), each
// added to the running message CRC; returns the number of words written
// (at most `capacity`).
int AqcText_Encode(const std::uint8_t *codes, int count, std::uint32_t *words, int capacity);

void AqcText_ResetForTest();
