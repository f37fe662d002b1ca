/*
 * Checks the conversion between one-byte codes and text: decoding with built-in words and with
 * dictionaries read from files, packing codes into 24-bit words, and showing a coded message on
 * the display. Loaded dictionaries and the dictionary selected by single-code decoding outlast a
 * call, so the fixture gives each test a fresh engine.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../fresh_engine.h"
#include "ale/word/aqc_text.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"

namespace {

std::string Decode(std::vector<std::uint8_t> codes) {
    char out[512];
    AqcText_DecodeString(codes.data(), static_cast<int>(codes.size()), out, sizeof out);
    return out;
}

std::string Dir(const char *name) { return std::string(KESTREL_TEST_DATA) + "/ale/data/aqc_dict/" + name; }

class AqcTextTest : public ::testing::Test {
protected:
  aletest::FreshEngine ale_{aletest::kEmptyDatabase};  // fresh engine and station modules per test
};

TEST_F(AqcTextTest, SeparatorsBetweenPieces) {
    // A blank stands between a word and a neighbouring word or letter, while single characters
    // join directly. A full stop joins the word before it but is parted from the word after it.
    struct { std::vector<std::uint8_t> codes; const char *text; } rows[] = {
        {{0x41, 0x42}, "AB"},
        {{24, 25}, "THE THIS"},
        {{0x41, 24}, "A THE"},
        {{0x2E, 24}, ". THE"},
        {{24, 0x2E}, "THE."},
        {{24, 0x41}, "THE A"},
        {{2, 31}, "A YOU"},
        {{0x41 | 0x80, 0x42}, "AB"},  // bit 7 ignored
        {{0x20, 0x3F}, " ?"},
    };
    for (const auto &r : rows) EXPECT_EQ(Decode(r.codes), r.text);
}

TEST_F(AqcTextTest, DictionaryFileWithCrLfAndLongLines) {
    AqcText_LoadDictionariesFrom(Dir("full").c_str());
    EXPECT_EQ(AqcText_GetEntry(1, 0), "PORT");  // carriage return cut off
    EXPECT_EQ(AqcText_GetEntry(1, 1), "STARBOARD");
    EXPECT_EQ(AqcText_GetEntry(1, 2).size(), 79u);  // a 79-character line fits
    // An 80-character line gives 79 characters and then one more entry.
    EXPECT_EQ(AqcText_GetEntry(1, 3), "0123456789012345678901234567890123456789012345678901234567890123456789012345678");
    EXPECT_EQ(AqcText_GetEntry(1, 4), "9");
    // The split line used up entries 3 and 4, so the line after it moves to 5.
    EXPECT_EQ(AqcText_GetEntry(1, 5), "LAST");
    EXPECT_EQ(AqcText_GetEntry(2, 4), "ECHO");
    // Codes from 96 up index the selected dictionary, so 96 is entry 0. Code 1 selects dictionary
    // 2 and code 0 dictionary 1; neither adds text or a blank. Every string starts with dictionary
    // 1 again, as the last line shows after one that ended in dictionary 2.
    EXPECT_EQ(Decode({96}), "PORT");
    EXPECT_EQ(Decode({1, 96}), "ALPHA");
    EXPECT_EQ(Decode({1, 96, 0, 96}), "ALPHA PORT");
    // 101 - 96 = 5 is one past the last entry, so the dictionary number and the code appear in
    // place of the text.
    EXPECT_EQ(Decode({1, 101}), "{2.101}");  // dict2 has 5 lines
    EXPECT_EQ(Decode({96, 0x41}), "PORT A");
}

TEST_F(AqcTextTest, MissingFilesLeaveDictionariesEmpty) {
    AqcText_LoadDictionariesFrom(Dir("short").c_str());
    EXPECT_EQ(Decode({96}), "ONLY");
    EXPECT_EQ(Decode({97}), "{1.97}");
    EXPECT_EQ(Decode({1, 96}), "{2.96}");
    // Loading replaces what was there: code 96 gave "ONLY" before and has no entry now.
    AqcText_LoadDictionariesFrom(Dir("none").c_str());
    EXPECT_EQ(Decode({96}), "{1.96}");
}

TEST_F(AqcTextTest, SingleCodeDecodeTracksSelection) {
    int cls = -1;
    EXPECT_EQ(AqcText_Decode(1, &cls), "");
    EXPECT_EQ(cls, 1);
    // The selection made by code 1 in the previous call still holds, unlike in string decoding.
    // The class is 2 although the entry is missing.
    EXPECT_EQ(AqcText_Decode(127, &cls), "{2.127}");
    EXPECT_EQ(cls, 2);
    EXPECT_EQ(AqcText_Decode(0x35, &cls), "5");
    EXPECT_EQ(cls, 3);
    EXPECT_EQ(AqcText_Decode(0x5F, &cls), "_");
    EXPECT_EQ(cls, 4);
}

TEST_F(AqcTextTest, DecodeIsBoundedByCapacity) {
    AqcText_LoadDictionariesFrom(Dir("full").c_str());
    // Code 98 is entry 2, the 79-character line, so two of them already exceed the buffer. The
    // result counts the characters without the terminator.
    std::vector<std::uint8_t> codes(270, 98);  // 270 long entries
    char out[100];
    std::size_t n = AqcText_DecodeString(codes.data(), static_cast<int>(codes.size()), out, sizeof out);
    EXPECT_EQ(n, 99u);
    EXPECT_EQ(out[99], '\0');
    EXPECT_EQ(AqcText_DecodeString(codes.data(), 3, out, 0), 0u);
}

TEST_F(AqcTextTest, EncodeIntoWords) {
    std::uint32_t w[8] = {};
    const std::uint8_t one[1] = {0x41};
    ASSERT_EQ(AqcText_Encode(one, 1, w, 8), 1);
    // The first word has the CMD preamble and carries two codes in its lower 14 bits. Later words
    // carry three, with DATA and REP preambles in turn, and 0x20 fills unused places. Six codes
    // thus split 2 + 3 + 1 into three words.
    EXPECT_EQ(w[0], 0xC00000u | 0x41u << 7 | 0x20u);
    const std::uint8_t four[4] = {24, 25, 0x41, 0xC2};
    ASSERT_EQ(AqcText_Encode(four, 4, w, 8), 2);
    EXPECT_EQ(w[0], 0xC00000u | 24u << 7 | 25u);
    EXPECT_EQ(w[1], 0x41u << 14 | 0x42u << 7 | 0x20u);  // DATA, bit 7 of a code dropped
    const std::uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(AqcText_Encode(six, 6, w, 8), 3);
    EXPECT_EQ(w[1], 3u << 14 | 4u << 7 | 5u);
    EXPECT_EQ(w[2], 0xE00000u | 6u << 14 | 0x20u << 7 | 0x20u);  // REP
    EXPECT_EQ(AqcText_Encode(six, 0, w, 8), 0);
    // With room for two words the count stops at 2, although six codes need three.
    EXPECT_EQ(AqcText_Encode(six, 6, w, 2), 2);
}

// Orderwire codes: 25 "THIS", 14 "IS" (built-in words), then the letters A, B:
// the receiver shows the decoded text.
void FixedClock(TodRecord *t) { *t = TodRecord{0, 3, 5, 9, 17, 12, 2026}; }

TEST_F(AqcTextTest, CodedAmdShowsTheDecodedText) {
    // The event line begins with the time, so the exact comparison below needs a fixed clock; its
    // fields 3, 5 and 9 print as 09:05:03.
    Display_SetClockForTest(FixedClock);
    AmdStoreEntry e;
    std::memset(&e, 0, sizeof e);
    e.valid = 1;
    std::strncpy(e.sender, "ABC", sizeof e.sender - 1);
    e.channel = 3;
    // The leading 0x80 marks the text as coded. "PLAIN" below lacks it and comes back unchanged.
    const char coded[] = {'\x80', 25, 14, 'A', 'B', 0};
    std::memcpy(e.text, coded, sizeof coded);
    const std::string text = AqcText_AmdText(e.text, strnlen(e.text, sizeof e.text));
    EXPECT_EQ(text, "THIS IS AB");
    EXPECT_EQ(AqcText_AmdText("PLAIN", 5), "PLAIN");
    Display_AqcAmdReceived(&e, text.c_str(), 1);
    EXPECT_EQ(Display_GetEventText(), "[09:05:03][CHN 03][AMD][ABC   ][THIS IS AB][CRC OK]\n");
    EXPECT_EQ(Display_GetDataText(), "THIS IS AB\n");
}

}  // namespace
