/*
 * Pins down how a station address becomes AQC words and how the builders string those words into
 * frames. Three characters become base-40 indices packed into 16 bits, with the preamble above
 * them and the four-bit DE number below, so a six-character address takes a pair of words. The
 * early tests fix this encoding with worked numbers; the frame tests then take Aqc_PairFirst and
 * Aqc_PairSecond as their reference, so a failure in the packing vectors should be settled first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ale/word/aqc_word.h"
#include "ale/word/ale_word.h"

namespace {

TEST(AqcWord, CharacterIndices) {
    // Characters outside the set, here a, blank and !, share index 12 with @, so they cannot be
    // recovered from a word.
    struct { char c; int index; } rows[] = {
        {'*', 0}, {'0', 1}, {'9', 10}, {'?', 11}, {'@', 12}, {'A', 13}, {'Z', 38}, {'-', 39},
        {'a', 12}, {' ', 12}, {'!', 12},
    };
    for (auto r : rows) EXPECT_EQ(Aqc_CharToIndex(r.c), r.index) << r.c;
    EXPECT_EQ(Aqc_IndexToChar(0), '*');
    EXPECT_EQ(Aqc_IndexToChar(10), '9');
    EXPECT_EQ(Aqc_IndexToChar(12), '@');
    EXPECT_EQ(Aqc_IndexToChar(38), 'Z');
    EXPECT_EQ(Aqc_IndexToChar(39), '-');
    // Index 40 can turn up in a received word, since 65535 / 1600 is 40, so it has to read as some
    // character.
    EXPECT_EQ(Aqc_IndexToChar(40), '@');
    EXPECT_EQ(Aqc_IndexToChar(-1), '@');
}

TEST(AqcWord, PackingVectors) {
    // A B C: 13 x 1600 + 14 x 40 + 15 = 21375 = 0x537F; bit 19 clear.
    EXPECT_EQ(Aqc_PackAddress3(13, 14, 15), 0x0537F0u);
    // - - -: 63999 = 0xF9FF; bit 19 set, so bit 20 too.
    EXPECT_EQ(Aqc_PackAddress3(39, 39, 39), 0x1F9FF0u);
    EXPECT_EQ(Aqc_PairFirst(PREAMBLE_TO, "ABC", 0), 0x4537F0u);
    EXPECT_EQ(Aqc_PairFirst(PREAMBLE_TO, "ABC", 3), 0x4537F3u);
    EXPECT_EQ(Aqc_PairFirst(PREAMBLE_TO, "---", 20), 0x5F9FFFu);  // DE above 15 goes as 15
    // Second word: "@@@" = 12 x 1600 + 12 x 40 + 12 = 19692 = 0x4CEC.
    EXPECT_EQ(Aqc_PairSecond("ABC", 0), 0x84CEC0u);
}

TEST(AqcWord, Unpacking) {
    char out[4];
    int de = -1;
    // 0x537F is 21375: dividing by 1600 gives 13 and leaves 575, which is 14 x 40 + 15, hence A,
    // B, C.
    Aqc_UnpackAddress3(0x4537F3, out, &de);
    EXPECT_STREQ(out, "ABC");
    EXPECT_EQ(de, 3);
    Aqc_UnpackAddress3(0x1F9FF0 | 0xE00000, out, &de);  // bit 20 ignored
    EXPECT_STREQ(out, "---");
    EXPECT_EQ(de, 0);
    // 0xFFFF: 40, 38, 15 -> "@", "Z", "C" (indices past 39 read as "@").
    Aqc_UnpackAddress3(0x0FFFF5, out, &de);
    EXPECT_STREQ(out, "@ZC");
    EXPECT_EQ(de, 5);
}

TEST(AqcWord, AddressForms) {
    int idx[6];
    Aqc_AddressToIndices("K1ABC", idx);
    // A is 13, so K, ten letters on, is 23; the absent sixth character is filled with 12, the
    // index of @.
    const int k1abc[6] = {23, 2, 13, 14, 15, 12};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[i], k1abc[i]) << i;
    // This address is repeated in the second half instead of being filled up with 12s.
    Aqc_AddressToIndices("@?@", idx);
    const int allcall[6] = {12, 11, 12, 12, 11, 12};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[i], allcall[i]) << i;
    Aqc_AddressToIndices("ABCDEFGH", idx);  // only six characters count
    EXPECT_EQ(idx[5], Aqc_CharToIndex('F'));
    Aqc_AddressToIndices("abc", idx);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[i], 12);
}

TEST(AqcWord, SetDeAndCheck) {
    // Bits above the 24 of a word are dropped, and DE is held within 0..15: 20 becomes 15 and,
    // below, -3 becomes 0.
    EXPECT_EQ(Aqc_SetDe(0xFFFFFFFFu, 20), 0xFFFFFFu);
    EXPECT_EQ(Aqc_SetDe(0x4537F9, 2), 0x4537F2u);
    EXPECT_EQ(Aqc_SetDe(0x4537F9, -3), 0x4537F0u);
    EXPECT_EQ(Aqc_CheckWord(0x4537F0) & 0xFF, 1);
    EXPECT_EQ(Aqc_CheckWord(0x5F9FF0) & 0xFF, 1);
    EXPECT_EQ(Aqc_CheckWord(0x080000) & 0xFF, 0);
    EXPECT_EQ(Aqc_CheckWord(0x100000) & 0xFF, 0);
    // A 2G word whose bits 19 and 20 happen to agree passes too (a CMD word
    // of three zero characters); "TO ABC" does not.
    EXPECT_EQ(Aqc_CheckWord(0xC00000) & 0xFF, 1);
    EXPECT_EQ(Aqc_CheckWord(0x506143) & 0xFF, 0);
}

TEST(AqcWord, StripPadding) {
    // The repeated form folds back to one half and trailing @ go, but a string of two @ stays as
    // it is.
    struct { const char *in, *out; } rows[] = {
        {"@?@@?@", "@?@"}, {"K1ABC@", "K1ABC"}, {"ABC@@@", "ABC"}, {"ABCDEF", "ABCDEF"}, {"@@", "@@"}, {"", ""},
    };
    for (auto r : rows) {
        char b[8];
        std::strcpy(b, r.in);
        Aqc_StripPadding(b);
        EXPECT_STREQ(b, r.out) << r.in;
    }
}

// Gathers, in sending order, the DE numbers of the words with one preamble. Second words of a pair
// carry preamble 4, so asking for TO, TIS or TWAS leaves them out.
std::vector<int> FirstDes(const std::uint32_t *w, int n, int preamble) {
    std::vector<int> d;
    for (int i = 0; i < n; ++i)
        if (static_cast<int>((w[i] >> 21) & 7) == preamble) d.push_back(static_cast<int>(w[i] & 0xF));
    return d;
}

TEST(AqcWord, RepetitionCounts) {
    EXPECT_EQ(Aqc_SoundRepetitions(10), 4);
    EXPECT_EQ(Aqc_CallRepetitions(10), 3);
    EXPECT_EQ(Aqc_SoundRepetitions(100), 27);
    EXPECT_EQ(Aqc_SoundRepetitions(0), 2);
    EXPECT_EQ(Aqc_CallRepetitions(0), 1);
    EXPECT_EQ(Aqc_CallRepetitions(3), 1);
}

TEST(AqcWord, SoundingPairs) {
    std::uint32_t w[64];
    int n = AqcTx_BuildSound(PREAMBLE_TWAS, "XYZ", 10, 9, w, 64);
    ASSERT_EQ(n, 8);
    EXPECT_EQ(FirstDes(w, n, PREAMBLE_TWAS), (std::vector<int>{4, 3, 2, 1}));
    for (int i = 1; i < n; i += 2) EXPECT_EQ(w[i], Aqc_PairSecond("XYZ", 9));

    n = AqcTx_BuildSound(PREAMBLE_TIS, "XYZ", 100, 0, w, 64);
    ASSERT_EQ(n, 54);
    // DE counts down the pairs still to come, this one included, but four bits stop at 15: of 27
    // pairs, those numbered 27 to 15 all send 15, which makes 13 of them.
    std::vector<int> want(13, 15);
    for (int d = 14; d >= 1; --d) want.push_back(d);
    EXPECT_EQ(FirstDes(w, n, PREAMBLE_TIS), want);
}

TEST(AqcWord, ScanningCallPairs) {
    std::uint32_t w[64];
    int n = AqcTx_BuildScanningCall("ABC", "XYZ", 10, 7, w, 64);
    ASSERT_EQ(n, 8);
    // Three call repetitions make six words, and the closing TIS pair makes eight.
    EXPECT_EQ(FirstDes(w, n, PREAMBLE_TO), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(w[1], Aqc_PairSecond("ABC", 0));
    EXPECT_EQ(w[6], Aqc_PairFirst(PREAMBLE_TIS, "XYZ", 15));
    EXPECT_EQ(w[7], Aqc_PairSecond("XYZ", 7));
}

TEST(AqcWord, CallAckAndLinkedFrames) {
    std::uint32_t w[64];
    int n = AqcTx_BuildCall("ABC", "XYZ", w, 64);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(w[0], 0x4537F0u);
    EXPECT_EQ(w[2], Aqc_PairFirst(PREAMBLE_TIS, "XYZ", 0));
    EXPECT_EQ(w[3], Aqc_PairSecond("XYZ", 0));

    const char *three[3] = {"AAA", "BBB", "CCC"};
    n = AqcTx_BuildLinkedAddresses(three, 3, "XYZ", 9, 13, w, 64);
    ASSERT_EQ(n, 8);
    EXPECT_EQ(FirstDes(w, n, PREAMBLE_TO), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(w[6], Aqc_PairFirst(PREAMBLE_THRU, "XYZ", 9));
    EXPECT_EQ(w[7], Aqc_PairSecond("XYZ", 13));
    // A single address goes out with DE 0, not with a countdown from 1.
    n = AqcTx_BuildLinkedAddresses(three, 1, "XYZ", 0, 0, w, 64);
    EXPECT_EQ(FirstDes(w, n, PREAMBLE_TO), (std::vector<int>{0}));
    // An empty entry sends no pair but keeps its place in the count, so the others still carry 3
    // and 1.
    const char *gap[3] = {"AAA", "", "CCC"};
    n = AqcTx_BuildLinkedAddresses(gap, 3, "XYZ", 0, 0, w, 64);
    EXPECT_EQ(FirstDes(w, n, PREAMBLE_TO), (std::vector<int>{3, 1}));

    n = AqcTx_BuildAckList(three, 3, "XYZ", 5, w, 64);
    ASSERT_EQ(n, 8);
    // Unlike linked addresses, these do not count down.
    EXPECT_EQ(FirstDes(w, n, PREAMBLE_TO), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(w[6], Aqc_PairFirst(PREAMBLE_TIS, "XYZ", 15));
    EXPECT_EQ(w[7], Aqc_PairSecond("XYZ", 5));
    n = AqcTx_BuildAckList(three, 0, "XYZ", 5, w, 64);
    EXPECT_EQ(n, 2);
}

TEST(AqcWord, BuildersRespectCapacity) {
    // The fifth element lies past the capacity given below and shows whether the builder, which
    // would need 54 words, writes beyond it.
    std::uint32_t w[5] = {};
    EXPECT_EQ(AqcTx_BuildSound(PREAMBLE_TIS, "XYZ", 100, 0, w, 4), 4);
    EXPECT_EQ(w[4], 0u);
}

}  // namespace
