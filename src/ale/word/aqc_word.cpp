/*
 * Packs six-character addresses into pairs of words and builds the frames of soundings, calls and
 * acknowledgements from such pairs. The first word of a pair has the preamble that gives its role
 * and characters 1-3; the second is a FROM word with characters 4-6. Each word holds its DE in
 * bits 0-3, the address value in bits 4-19 and a copy of bit 19 in bit 20. The builders only fill
 * a caller's array, and the senders pass that array to AleTx_SendWords as one frame.
 */
#include "ale/word/aqc_word.h"

#include <cstring>

#include "ale/session/context.h"
#include "ale/word/ale_word.h"
#include "audio/signal_quality.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "core/tod.h"

namespace {

constexpr int kMaxFrameWords = 256;

// Anything outside 0..39 becomes 12, the index of the padding character '@'.
int ClampIndex(int i) { return i < 0 ? 12 : (i > 39 ? 12 : i); }

std::uint32_t Pair(int preamble, const int idx[3], int de) {
    std::uint32_t w = static_cast<std::uint32_t>(preamble & 7) << 21 | Aqc_PackAddress3(idx[0], idx[1], idx[2]);
    return Aqc_SetDe(w, de);
}

struct Out {
    std::uint32_t *words;
    int capacity;
    int n = 0;
    void Put(std::uint32_t w) {
        // Words beyond the capacity are dropped, so `n` is the number stored and not the number
        // the frame would need.
        if (n < capacity) words[n++] = w;
    }
};

int ChannelLqa() { return FskDemod_MeasureChannelLqa(Ale_Db().GetCurrentChannel()); }

}  // namespace

int Aqc_CharToIndex(char c) {
    if (c == '*') return 0;
    if (c >= '0' && c <= '9') return 1 + (c - '0');
    if (c == '?') return 11;
    if (c >= 'A' && c <= 'Z') return 13 + (c - 'A');
    if (c == '-') return 39;
    // Lower-case letters and other characters outside the set also end up as padding.
    return 12;
}

char Aqc_IndexToChar(int index) {
    if (index == 0) return '*';
    if (index >= 1 && index <= 10) return static_cast<char>('0' + index - 1);
    if (index == 11) return '?';
    if (index >= 13 && index <= 38) return static_cast<char>('A' + index - 13);
    if (index == 39) return '-';
    return '@';
}

std::uint32_t Aqc_PackAddress3(int i1, int i2, int i3) {
    // The largest value, 39 x 1600 + 39 x 40 + 39 = 63999, fits the 16 bits 4-19. "ABC" has the
    // indices 13, 14, 15 and gives 20800 + 560 + 15 = 21375.
    std::uint32_t v = static_cast<std::uint32_t>(ClampIndex(i1) * 1600 + ClampIndex(i2) * 40 + ClampIndex(i3)) << 4;
    // Set for values from 32768 up; Aqc_CheckWord tests this copy on a word.
    if (v & (1u << 19)) v |= 1u << 20;
    return v;
}

void Aqc_UnpackAddress3(std::uint32_t word, char out[4], int *de) {
    // The mask drops the copied bit 20. 21375 splits back into 13, 14 and 15, which is "ABC"; a
    // value of 64000 or more gives a first index of 40, which reads as '@'.
    const std::uint32_t v = (word >> 4) & 0xFFFF;
    out[0] = Aqc_IndexToChar(static_cast<int>(v / 1600));
    out[1] = Aqc_IndexToChar(static_cast<int>((v % 1600) / 40));
    out[2] = Aqc_IndexToChar(static_cast<int>(v % 40));
    out[3] = 0;
    if (de) *de = static_cast<int>(word & 0xF);
}

std::uint32_t Aqc_SetDe(std::uint32_t word, int de) {
    // DE has four bits, so larger numbers stick at 15: a countdown from 26 carries 15 in its first
    // twelve pairs. The mask below also clears everything above bit 23, the transmit kind
    // included.
    if (de < 0) de = 0;
    if (de > 15) de = 15;
    return (word & 0xFFFFF0u) | static_cast<std::uint32_t>(de);
}

int Aqc_CheckWord(std::uint32_t word) { return ((word >> 19) & 1) == ((word >> 20) & 1) ? 1 : 0; }

void Aqc_StripPadding(char *address) {
    if (!address) return;
    // A leading '@' is part of the address and not padding. Such an address is sent as the same
    // three characters twice, so only the first three are kept; any other is cut at its first '@',
    // "ABCD@@" becoming "ABCD".
    if (address[0] == '@') {
        if (std::strlen(address) > 3) address[3] = 0;
        return;
    }
    char *at = std::strchr(address, '@');
    if (at) *at = 0;
}

void Aqc_AddressToIndices(const char *address, int indices[6]) {
    char six[6];
    const char *a = address ? address : "";
    const size_t len = std::strlen(a);
    if (a[0] == '@' || a[0] == '?') {
        // The three characters fill both halves, with '@' for missing ones: "@?" is sent as
        // "@?@@?@".
        for (int i = 0; i < 3; ++i) six[i] = six[i + 3] = (static_cast<size_t>(i) < len) ? a[i] : '@';
    } else {
        for (int i = 0; i < 6; ++i) six[i] = (static_cast<size_t>(i) < len) ? a[i] : '@';
    }
    for (int i = 0; i < 6; ++i) indices[i] = Aqc_CharToIndex(six[i]);
}

int Aqc_SoundRepetitions(int channels) {
    if (channels < 0) channels = 0;
    // Both divisions round down: 10 channels give 2744 / 392 = 7 and then 7 / 2 + 1 = 4 pairs; 0
    // channels still give 2.
    const int b = (196 * channels + 784) / 392;
    return b / 2 + 1;
}

int Aqc_CallRepetitions(int channels) {
    if (channels < 0) channels = 0;
    // Without the 784 of the sounding, 10 channels give 1960 / 392 = 5 and then 3 pairs, and 0
    // channels give 1.
    const int b = 196 * channels / 392;
    return b / 2 + 1;
}

std::uint32_t Aqc_PairFirst(int preamble, const char *address, int de) {
    int idx[6];
    Aqc_AddressToIndices(address, idx);
    return Pair(preamble, idx, de);
}

std::uint32_t Aqc_PairSecond(const char *address, int de) {
    int idx[6];
    Aqc_AddressToIndices(address, idx);
    return Pair(PREAMBLE_FROM, idx + 3, de);
}

int AqcTx_BuildSound(int preamble, const char *own, int channels, int lqa, std::uint32_t *out, int capacity) {
    Out o{out, capacity};
    const std::uint32_t b = Aqc_PairSecond(own, lqa);
    // The first word's DE counts the pairs still to come, itself included, down to 1. The second
    // word, with the LQA, is the same in each pair and is built once.
    for (int k = Aqc_SoundRepetitions(channels); k >= 1; --k) {
        o.Put(Aqc_PairFirst(preamble, own, k));
        o.Put(b);
    }
    return o.n;
}

int AqcTx_BuildScanningCall(const char *target, const char *own, int channels, int lqa, std::uint32_t *out,
                            int capacity) {
    Out o{out, capacity};
    const std::uint32_t b = Aqc_PairSecond(target, 0);
    for (int k = Aqc_CallRepetitions(channels); k >= 1; --k) {
        o.Put(Aqc_PairFirst(PREAMBLE_TO, target, k));
        o.Put(b);
    }
    // The caller's own pair closes the countdown, with DE 15 in its first word and the LQA in its
    // second.
    o.Put(Aqc_PairFirst(PREAMBLE_TIS, own, 15));
    o.Put(Aqc_PairSecond(own, lqa));
    return o.n;
}

int AqcTx_BuildCall(const char *target, const char *own, std::uint32_t *out, int capacity) {
    Out o{out, capacity};
    o.Put(Aqc_PairFirst(PREAMBLE_TO, target, 0));
    o.Put(Aqc_PairSecond(target, 0));
    o.Put(Aqc_PairFirst(PREAMBLE_TIS, own, 0));
    o.Put(Aqc_PairSecond(own, 0));
    return o.n;
}

int AqcTx_BuildThisIs(const char *own, std::uint32_t *out, int capacity) {
    Out o{out, capacity};
    o.Put(Aqc_PairFirst(PREAMBLE_TIS, own, 0));
    o.Put(Aqc_PairSecond(own, 0));
    return o.n;
}

int AqcTx_BuildAckList(const char *const *targets, int count, const char *own, int lqa, std::uint32_t *out,
                       int capacity) {
    Out o{out, capacity};
    // Each target's pair carries the same DE: the number of targets, or 0 when there is just one.
    // Empty entries are skipped below but still counted here.
    const int d = count == 1 ? 0 : count;
    for (int i = 0; i < count && targets; ++i) {
        if (!targets[i] || !targets[i][0]) continue;
        o.Put(Aqc_PairFirst(PREAMBLE_TO, targets[i], d));
        o.Put(Aqc_PairSecond(targets[i], 0));
    }
    o.Put(Aqc_PairFirst(PREAMBLE_TIS, own, 15));
    o.Put(Aqc_PairSecond(own, lqa));
    return o.n;
}

int AqcTx_BuildLinkedAddresses(const char *const *targets, int count, const char *own, int thruDe1,
                               int thruDe2, std::uint32_t *out, int capacity) {
    Out o{out, capacity};
    // Unlike in the acknowledgement list, the DE counts down along the targets: three give 3, 2,
    // 1, and a single one gives 0.
    int d = count == 1 ? 0 : count;
    for (int i = 0; i < count && targets; ++i) {
        if (targets[i] && targets[i][0]) {
            o.Put(Aqc_PairFirst(PREAMBLE_TO, targets[i], d));
            o.Put(Aqc_PairSecond(targets[i], 0));
        }
        // Outside the test on purpose of numbering: a skipped entry uses up its number too, so the
        // DE follows the position in the list.
        d -= 1;
    }
    o.Put(Aqc_PairFirst(PREAMBLE_THRU, own, thruDe1));
    o.Put(Aqc_PairSecond(own, thruDe2));
    return o.n;
}

void AqcTx_SendThisWasSound(const char *own) {
    std::uint32_t w[kMaxFrameWords];
    int n = AqcTx_BuildSound(PREAMBLE_TWAS, own, Ale_Db().CountGroupChannels(), ChannelLqa(), w, kMaxFrameWords);
    AleTx_SendWords(w, n);
}

void AqcTx_SendThisIsSound(const char *own) {
    std::uint32_t w[kMaxFrameWords];
    int n = AqcTx_BuildSound(PREAMBLE_TIS, own, Ale_Db().CountGroupChannels(), ChannelLqa(), w, kMaxFrameWords);
    AleTx_SendWords(w, n);
}

void AqcTx_SendScanningCall(const char *target, const char *own, int channelCount) {
    std::uint32_t w[kMaxFrameWords];
    int n = AqcTx_BuildScanningCall(target, own, channelCount, ChannelLqa(), w, kMaxFrameWords);
    AleTx_SendWords(w, n);
}

void AqcTx_SendCall(const char *target, const char *own) {
    std::uint32_t w[8];
    AleTx_SendWords(w, AqcTx_BuildCall(target, own, w, 8));
}

void AqcTx_SendThisIs(const char *own) {
    std::uint32_t w[4];
    AleTx_SendWords(w, AqcTx_BuildThisIs(own, w, 4));
}

void AqcTx_SendAckList(const char *const *targets, int count, const char *own) {
    std::uint32_t w[kMaxFrameWords];
    // The LQA of the current channel is measured now, as the frame is built, and goes into the
    // last word.
    AleTx_SendWords(w, AqcTx_BuildAckList(targets, count, own, ChannelLqa(), w, kMaxFrameWords));
}

void AqcTx_SendLinkedAddresses(const char *const *targets, int count, const char *own, int thruDe1,
                               int thruDe2) {
    std::uint32_t w[kMaxFrameWords];
    AleTx_SendWords(w, AqcTx_BuildLinkedAddresses(targets, count, own, thruDe1, thruDe2, w, kMaxFrameWords));
}
