#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <random>
#include <vector>

#include "../fresh_engine.h"
#include "ale/lp/lp.h"
#include "ale/word/ale_word.h"
#include "core/tod.h"

namespace {

// --- the cipher ------------------------------------------------------------

TEST(LpCipher, TablesAreInversePermutations) {
    int seen[256] = {};
    for (int x = 0; x < 256; ++x) {
        seen[kLpSbox[x]] += 1;
        EXPECT_EQ(kLpSboxInv[kLpSbox[x]], x);
    }
    for (int v = 0; v < 256; ++v) EXPECT_EQ(seen[v], 1);
}

LpSchedule Schedule(std::uint32_t k0, std::uint32_t k1, const int seed[8]) {
    LpSchedule s;
    Lp_LoadKey(&s, k0, k1);
    for (int i = 0; i < 8; ++i) s.seed[i] = seed[i];
    return s;
}

TEST(LpCipher, KeyBytesMostSignificantFirst) {
    LpSchedule s;
    Lp_LoadKey(&s, 0xC2284A, 0x1CE7BE2F);
    const int want[7] = {0xC2, 0x28, 0x4A, 0x1C, 0xE7, 0xBE, 0x2F};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(s.key[i], want[i]);
}

TEST(LpCipher, GoldenVectors) {
    // Computed with a separate implementation of the same round description.
    const int seed2[8] = {0x54, 0x3B, 0xD8, 0x80, 0x80, 0x01, 0x75, 0x50};
    const int seed0[8] = {0x54, 0x3B, 0xD8, 0x80, 0x00, 0x01, 0x75, 0x50};
    LpSchedule a = Schedule(0xC2284A, 0x1CE7BE2F, seed2);
    EXPECT_EQ(Lp_EncryptWord(0x123456, &a), 0xF00D31);
    EXPECT_EQ(Lp_DecryptWord(0xF00D31, &a), 0x123456);
    LpSchedule b = Schedule(0xC2284A, 0x1CE7BE2F, seed0);
    EXPECT_EQ(Lp_EncryptWord(0x2F0B8B, &b), 0x1D5A52);
    EXPECT_EQ(Lp_DecryptWord(0x1D5A52, &b), 0x2F0B8B);
}

TEST(LpCipher, RandomRoundTrips) {
    std::mt19937 rng(12345);
    for (int i = 0; i < 20000; ++i) {
        int seed[8];
        for (int &b : seed) b = static_cast<int>(rng() & 0xFF);
        LpSchedule s = Schedule(rng() & 0xFFFFFF, rng(), seed);
        int w = static_cast<int>(rng() & 0xFFFFFF);
        int c = Lp_EncryptWord(w, &s);
        ASSERT_GE(c, 0);
        ASSERT_LE(c, 0xFFFFFF);
        ASSERT_EQ(Lp_DecryptWord(c, &s), w);
    }
}

TEST(LpCipher, OneSeedBitChangesTheWord) {
    int seed[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    LpSchedule a = Schedule(0x123456, 0x789ABCDE, seed);
    seed[4] ^= 0x40;
    LpSchedule b = Schedule(0x123456, 0x789ABCDE, seed);
    EXPECT_NE(Lp_EncryptWord(0x506143, &a), Lp_EncryptWord(0x506143, &b));
}

// --- back to back ----------------------------------------------------------

constexpr std::uint32_t kTxKey0 = 0x3A5C7E, kTxKey1 = 0x1F2E3D4C;

struct Env {
    int enabled = 1;
    std::uint32_t rxKey1 = kTxKey1;
    int txLevels = 1 << AL2;
    int rxLevels = 1 << AL2;
    int txHaveKey = 1, rxHaveKey = 1;
    long long txMs = 0;  // ms of day of the next word on air
    long long skewMs = 0;
    int endFrames = 0;
} g_env;

void FromMs(long long ms, TodRecord *t) {
    *t = TodRecord{};
    t->year = 2026;
    t->month = 12;
    t->day = 19;
    t->milliseconds = static_cast<int>(ms % 1000);
    t->seconds = static_cast<int>(ms / 1000 % 60);
    t->minutes = static_cast<int>(ms / 60000 % 60);
    t->hours = static_cast<int>(ms / 3600000);
}

int IsBasic(int c) { return (c >= 48 && c <= 57) || (c >= 63 && c <= 90); }
int IsText(int c) { return c >= 32 && c <= 95; }

// The 2G acceptance rule: all three characters in the basic set.
int AcceptBasic(std::uint32_t w) {
    return IsBasic((w >> 14) & 0x7F) && IsBasic((w >> 7) & 0x7F) && IsBasic(w & 0x7F);
}
int TextWordRule(std::uint32_t w) {
    int p = (w >> 21) & 7;
    if (p != PREAMBLE_DATA && p != PREAMBLE_CMD && p != PREAMBLE_REP) return 0;
    return IsText((w >> 14) & 0x7F) && IsText((w >> 7) & 0x7F) && IsText(w & 0x7F);
}

LpHooks MakeHooks() {
    LpHooks h;
    h.isEnabled = [] { return g_env.enabled; };
    h.channelKey = [](int forTx, LpChannelKey *out) {
        out->haveChannel = 1;
        out->rxFrequency = out->txFrequency = 7123456;
        out->haveKey = forTx ? g_env.txHaveKey : g_env.rxHaveKey;
        out->k0 = kTxKey0;
        out->k1 = forTx ? kTxKey1 : g_env.rxKey1;
        out->levels = forTx ? g_env.txLevels : g_env.rxLevels;
    };
    h.txTime = [](TodRecord *t) { FromMs(g_env.txMs, t); };
    h.rxTime = [](TodRecord *t) { FromMs(g_env.txMs + g_env.skewMs, t); };
    h.isAcceptable = AcceptBasic;
    h.isTextWord = TextWordRule;
    h.endFrame = [] { g_env.endFrames += 1; };
    return h;
}

class LpBackToBack : public ::testing::Test {
protected:
    aletest::FreshEngine ale_{aletest::kEmptyDatabase};  // fresh engine and station modules per test
    void SetUp() override {
        g_env = Env{};
        hooks_ = MakeHooks();
        Lp_SetHooksForTest(&hooks_);
    }
    LpHooks hooks_;
};

std::uint32_t Word(int preamble, const char *s) {
    return static_cast<std::uint32_t>(preamble) << 21 | static_cast<std::uint32_t>(s[0]) << 14 |
           static_cast<std::uint32_t>(s[1]) << 7 | static_cast<std::uint32_t>(s[2]);
}
std::uint32_t Kind(int kind, std::uint32_t w) { return static_cast<std::uint32_t>(kind) << 24 | w; }

// A scanning call to ABC over ten channels, then the call proper, from XYZ.
std::vector<std::uint32_t> ScanningCallFrame() {
    std::vector<std::uint32_t> f;
    for (int i = 0; i < 21; ++i) f.push_back(Kind(i % 2 == 0 ? TXKIND_PAIR_SECOND : TXKIND_PAIR_FIRST, Word(PREAMBLE_TO, "ABC")));
    f.push_back(Kind(TXKIND_FRAME_FIRST, Word(PREAMBLE_TO, "ABC")));
    f.push_back(Kind(TXKIND_NEXT, Word(PREAMBLE_TO, "ABC")));
    f.push_back(Kind(TXKIND_NEXT, Word(PREAMBLE_TIS, "XYZ")));
    return f;
}

// Sends the frame word by word as the transmitter would date them and hands
// each word to the receiver; returns the words the receiver delivered.
std::vector<std::uint32_t> RunFrame(const std::vector<std::uint32_t> &frame, long long startMs,
                                    std::vector<std::uint32_t> *onAir = nullptr) {
    std::vector<std::uint32_t> got;
    for (size_t k = 0; k < frame.size(); ++k) {
        g_env.txMs = startMs + 392 * static_cast<long long>(k + 1);
        std::uint32_t v = frame[k];
        Lp_ProtectTxWord(&v);
        if (onAir) onAir->push_back(v);
        std::uint32_t r = v & 0xFFFFFF;
        Lp_OnRxWord(&r);
        got.push_back(r);
    }
    return got;
}

// Runs the scanning-call frame from `trials` start times (fixed sequence,
// spread over the day) and counts the frames delivered word for word without
// the frame being ended.
struct FrameStats {
    int perfect = 0;
    int rejected = 0;  // not one word of the frame came through as sent
    int ended = 0;     // the frame was ended at least once
    int trials = 0;
};
FrameStats RunTrials(const LpHooks &hooks, long long skew, int trials, std::uint32_t seed) {
    const auto frame = ScanningCallFrame();
    std::mt19937 rng(seed);
    FrameStats st;
    for (int i = 0; i < trials; ++i) {
        aletest::TrialEngine trial;  // each trial from nothing
        Lp_SetHooksForTest(&hooks);
        g_env.skewMs = skew;
        g_env.endFrames = 0;
        long long start = 10000 + static_cast<long long>(rng() % 86000000u);
        std::vector<std::uint32_t> air;
        auto got = RunFrame(frame, start, &air);
        int decoded = 0, clear = 0;
        for (size_t k = 0; k < frame.size(); ++k) {
            decoded += got[k] == (frame[k] & 0xFFFFFF);
            clear += air[k] == (frame[k] & 0xFFFFFF);
        }
        EXPECT_EQ(clear, 0) << "every word goes on air protected";
        st.trials += 1;
        if (decoded == static_cast<int>(frame.size()) && g_env.endFrames == 0) st.perfect += 1;
        if (decoded == 0) st.rejected += 1;
        if (g_env.endFrames > 0) st.ended += 1;
    }
    return st;
}

TEST_F(LpBackToBack, ProtectedFrameDecodesWithClockSkew) {
    // Each try of a wrong seed passes the 2G word test by chance with
    // (38/128)^3 = 2.6 %, so a few frames in a hundred are lost to a false
    // match; the rest must come through whole at every skew up to 2 s.
    for (long long skew : {0LL, 1000LL, -1000LL, 2000LL, -2000LL}) {
        FrameStats st = RunTrials(hooks_, skew, 300, 99);
        double rate = 100.0 * st.perfect / st.trials;
        std::printf("skew %+lld ms: %.1f %% of frames decoded whole\n", skew, rate);
        EXPECT_GE(rate, 85.0) << skew;
    }
    Lp_SetHooksForTest(&hooks_);
    g_env.skewMs = 0;
    RunFrame(ScanningCallFrame(), 36000000);
    EXPECT_EQ(Lp_GetLevel(), AL2);
}

TEST_F(LpBackToBack, FiveSecondSkewEndsTheFrame) {
    for (long long skew : {5000LL, -5000LL}) {
        FrameStats st = RunTrials(hooks_, skew, 300, 7);
        double rate = 100.0 * st.rejected / st.trials;
        double ended = 100.0 * st.ended / st.trials;
        std::printf("skew %+lld ms: %.1f %% of frames gave no word, %.1f %% were ended\n", skew, rate, ended);
        EXPECT_EQ(st.perfect, 0);
        // A chance hit may be followed and walked forward step by step; a few
        // frames thus deliver a word late in the frame.
        EXPECT_GE(rate, 90.0) << skew;
        EXPECT_GE(ended, 90.0) << skew;
    }
}

TEST_F(LpBackToBack, WrongKeyEndsTheFrame) {
    g_env.rxKey1 = kTxKey1 ^ 0x00010000;
    FrameStats st = RunTrials(hooks_, 0, 300, 5);
    double rate = 100.0 * st.rejected / st.trials;
    double ended = 100.0 * st.ended / st.trials;
    std::printf("wrong key: %.1f %% of frames gave no word, %.1f %% were ended\n", rate, ended);
    EXPECT_EQ(st.perfect, 0);
    EXPECT_GE(rate, 99.0);
    EXPECT_GE(ended, 90.0);
}

TEST_F(LpBackToBack, ProtectionOffPassesWordsUnchanged) {
    g_env.enabled = 0;
    const auto frame = ScanningCallFrame();
    for (auto v : frame) {
        std::uint32_t tx = v;
        Lp_ProtectTxWord(&tx);
        EXPECT_EQ(tx, v);
        std::uint32_t rx = v & 0xFFFFFF;
        Lp_OnRxWord(&rx);
        EXPECT_EQ(rx, v & 0xFFFFFF);
    }
    EXPECT_EQ(g_env.endFrames, 0);
    EXPECT_EQ(Lp_GetLevel(), AL0);
}

TEST_F(LpBackToBack, UnprotectedCallerAcceptedOnlyWhenSlotServesAl0) {
    // Transmitter's slot serves no protected level: it sends in clear.
    g_env.txLevels = 1 << AL0;
    g_env.rxLevels = (1 << AL0) | (1 << AL2);
    const auto frame = ScanningCallFrame();
    std::vector<std::uint32_t> air;
    auto got = RunFrame(frame, 36000000, &air);
    for (size_t k = 0; k < frame.size(); ++k) {
        EXPECT_EQ(air[k], frame[k] & 0xFFFFFF);
        EXPECT_EQ(got[k], frame[k] & 0xFFFFFF);
    }
    EXPECT_EQ(g_env.endFrames, 0);
    EXPECT_EQ(Lp_GetLevel(), AL0);

    // The same clear frame at a receiver whose slot lacks AL0: refused.
    aletest::TrialEngine receiver;
    Lp_SetHooksForTest(&hooks_);
    g_env.rxLevels = 1 << AL2;
    got = RunFrame(frame, 36000000);
    EXPECT_GE(g_env.endFrames, 1);
    EXPECT_FALSE(AcceptBasic(got[0]));
}

TEST_F(LpBackToBack, KeySlotNotInUseSendsInClear) {
    g_env.txHaveKey = 0;
    std::uint32_t v = Kind(TXKIND_FRAME_FIRST, Word(PREAMBLE_TO, "ABC"));
    Lp_ProtectTxWord(&v);
    EXPECT_EQ(v, Word(PREAMBLE_TO, "ABC"));
}

TEST_F(LpBackToBack, PlainWordsAreCountedAndSentInClear) {
    std::uint32_t first = Kind(TXKIND_FRAME_FIRST, Word(PREAMBLE_TO, "ABC"));
    g_env.txMs = 36000000;
    Lp_ProtectTxWord(&first);
    std::uint32_t amd = Kind(TXKIND_PLAIN, Word(PREAMBLE_DATA, "HI "));
    Lp_ProtectTxWord(&amd);
    EXPECT_EQ(amd, Word(PREAMBLE_DATA, "HI "));
    // The next protected word uses word number 2: the plain word was counted.
    std::uint32_t next = Kind(TXKIND_NEXT, Word(PREAMBLE_TIS, "XYZ"));
    Lp_ProtectTxWord(&next);
    LpTimeState st;
    TodRecord t;
    FromMs(36000000, &t);
    Lp_InitTime(&st, t);
    st.level = AL2;
    st.frequency = 7123456;
    st.wordNumber = 2;
    Lp_BuildSeed(&st);
    LpSchedule s;
    Lp_LoadKey(&s, kTxKey0, kTxKey1);
    for (int i = 0; i < 8; ++i) s.seed[i] = st.seed[i];
    EXPECT_EQ(static_cast<int>(next), Lp_EncryptWord(static_cast<int>(Word(PREAMBLE_TIS, "XYZ")), &s));
}

TEST_F(LpBackToBack, AmdTextPassesInClearThroughStateEight) {
    // TO ABC twice, an AMD whose text words go in clear, then the protected
    // terminator.
    const std::vector<std::uint32_t> frame = {
        Kind(TXKIND_FRAME_FIRST, Word(PREAMBLE_TO, "ABC")),
        Kind(TXKIND_NEXT, Word(PREAMBLE_TO, "ABC")),
        Kind(TXKIND_MESSAGE, Word(PREAMBLE_CMD, "\"HI")),
        Kind(TXKIND_PLAIN, Word(PREAMBLE_DATA, " TH")),
        Kind(TXKIND_PLAIN, Word(PREAMBLE_REP, "ERE")),
        Kind(TXKIND_NEXT, Word(PREAMBLE_TIS, "XYZ")),
    };
    std::mt19937 rng(31);
    int whole = 0, textClear = 0;
    const int trials = 300;
    for (int i = 0; i < trials; ++i) {
        aletest::TrialEngine trial;  // each trial from nothing
        Lp_SetHooksForTest(&hooks_);
        long long start = 10000 + static_cast<long long>(rng() % 86000000u);
        std::vector<std::uint32_t> got, air;
        for (size_t k = 0; k < frame.size(); ++k) {
            g_env.txMs = start + 392 * static_cast<long long>(k + 1);
            std::uint32_t v = frame[k];
            Lp_ProtectTxWord(&v);
            air.push_back(v);
            std::uint32_t r = v & 0xFFFFFF;
            Lp_OnRxWord(&r);
            if (k == 2) Lp_SetRxAmdText();  // the CMD decoder opens the AMD here
            got.push_back(r);
        }
        textClear += air[3] == (frame[3] & 0xFFFFFF) && air[4] == (frame[4] & 0xFFFFFF);
        int ok = 1;
        for (size_t k = 0; k < frame.size(); ++k) ok &= got[k] == (frame[k] & 0xFFFFFF);
        whole += ok;
    }
    EXPECT_EQ(textClear, trials);
    double rate = 100.0 * whole / trials;
    std::printf("frames with AMD text decoded whole: %.1f %%\n", rate);
    // Lost: the CMD word read through a chance hit, or the terminator taken
    // for text (about 5 % each).
    EXPECT_GE(rate, 80.0);
}

// A scanning call whose call proper carries a command word with characters
// outside the basic set (an LQA word, 0xD85FFF: "a?" and DEL), as a station
// sends it: the word test refuses its right reading, so only the counted
// word after the two TO words reads it. Two ways lost such a call about 7
// times in a hundred: candidates that had come to the same time and word
// number kept the receive step comparing them, where only readings that pass
// the word test go on; and a fresh-time reading of a wrong seed that merely
// passed the word test (2.6 % a try, two tries) took the command word's
// place. Duplicates are now merged, and a fresh time must open the next pair
// (repeat the address word just read, or have the preamble of the pair
// before it), which leaves 1 in 8 of those chance hits.
TEST_F(LpBackToBack, CommandWordOutsideTheWordTestIsNotShadowedByAChanceReading) {
    std::vector<std::uint32_t> frame;
    for (int i = 0; i < 21; ++i)
        frame.push_back(Kind(i % 2 == 0 ? TXKIND_PAIR_SECOND : TXKIND_PAIR_FIRST, Word(PREAMBLE_TO, "BBB")));
    frame.push_back(Kind(TXKIND_FRAME_FIRST, Word(PREAMBLE_TO, "BBB")));
    frame.push_back(Kind(TXKIND_NEXT, Word(PREAMBLE_TO, "BBB")));
    frame.push_back(Kind(TXKIND_NEXT, 0xD85FFFu));
    frame.push_back(Kind(TXKIND_NEXT, Word(PREAMBLE_TIS, "AAA")));
    ASSERT_FALSE(AcceptBasic(0xD85FFFu));
    std::mt19937 rng(1219);
    const int trials = 2000;
    for (long long skew : {0LL, 1000LL, -1000LL}) {
        int whole = 0, command = 0;
        for (int i = 0; i < trials; ++i) {
            aletest::TrialEngine trial;  // each trial from nothing
            Lp_SetHooksForTest(&hooks_);
            g_env.skewMs = skew;
            const long long start = 10000 + static_cast<long long>(rng() % 86000000u);
            const auto got = RunFrame(frame, start);
            int ok = 1;
            for (size_t k = 0; k < frame.size(); ++k) ok &= got[k] == (frame[k] & 0xFFFFFF);
            whole += ok;
            command += got[23] == 0xD85FFFu;
        }
        const double rate = 100.0 * whole / trials, commandRate = 100.0 * command / trials;
        std::printf("skew %+lld ms: calls decoded whole %.1f %%, command word %.1f %%\n", skew, rate,
                    commandRate);
        // Left: 2 x 2.6 % / 8 = 0.65 % for the command word, and the chance
        // hits on the other words that the plain scanning call also sees.
        EXPECT_GE(commandRate, 98.5) << skew;
        EXPECT_GE(rate, 97.0) << skew;
    }
}

TEST_F(LpBackToBack, DbmBlocksPassUnchangedThenDecrypt) {
    std::vector<std::uint32_t> frame = {
        Kind(TXKIND_FRAME_FIRST, Word(PREAMBLE_TO, "ABC")),
        Kind(TXKIND_NEXT, Word(PREAMBLE_TO, "ABC")),
        Kind(TXKIND_MESSAGE, Word(PREAMBLE_CMD, "b00")),
        Kind(TXKIND_NEXT, 0),  // block 1 (the counter advances, the block is raw)
        Kind(TXKIND_NEXT, 0),  // block 2
        Kind(TXKIND_NEXT, Word(PREAMBLE_TIS, "XYZ")),
    };
    const std::uint32_t raw[2] = {0x5A5A5A, 0x123123};
    std::vector<std::uint32_t> got;
    for (size_t k = 0; k < frame.size(); ++k) {
        g_env.txMs = 36000000 + 392 * static_cast<long long>(k + 1);
        std::uint32_t v = frame[k];
        Lp_ProtectTxWord(&v);
        std::uint32_t r = (k == 3 || k == 4) ? raw[k - 3] : (v & 0xFFFFFF);
        Lp_OnRxWord(&r);
        if (k == 2) Lp_SetRxPlainBlocks(2);
        got.push_back(r);
    }
    EXPECT_EQ(got[3], raw[0]);
    EXPECT_EQ(got[4], raw[1]);
    EXPECT_EQ(got[5], Word(PREAMBLE_TIS, "XYZ"));
}

TEST_F(LpBackToBack, EncryptedTerminatorTakenForTextRate) {
    // How often an encrypted terminator passes as AMD text in state 8 (and
    // so is delivered undecrypted). Expected about 3/8 x (1/2)^3 = 4.7 %.
    std::mt19937 rng(777);
    int taken = 0;
    const int trials = 20000;
    for (int i = 0; i < trials; ++i) {
        LpSchedule s;
        Lp_LoadKey(&s, rng() & 0xFFFFFF, rng());
        for (int &b : s.seed) b = static_cast<int>(rng() & 0xFF);
        int c = Lp_EncryptWord(static_cast<int>(Word(PREAMBLE_TIS, "XYZ")), &s);
        taken += TextWordRule(static_cast<std::uint32_t>(c));
    }
    double rate = 100.0 * taken / trials;
    std::printf("encrypted terminator taken for text: %.2f %%\n", rate);
    EXPECT_GT(rate, 3.5);
    EXPECT_LT(rate, 6.0);
}

TEST_F(LpBackToBack, ResetAndPlainWordStates) {
    Lp_SetRxPlainWords(3);
    EXPECT_EQ(Lp_GetRxState(), LP_RX_DTM_DATA);
    Lp_ResetRx();
    EXPECT_EQ(Lp_GetRxState(), LP_RX_SEARCH);
    Lp_SetRxAmdText();
    EXPECT_EQ(Lp_GetRxState(), LP_RX_AMD_TEXT);
}

// The transmitting thread and the audio thread each cipher with their own
// schedule; nothing of one side is written by the other.
std::atomic<int> g_threadEnds{0};

TEST(LpThreaded, TransmitAndReceiveSidesShareNothing) {
    aletest::FreshEngine ale(aletest::kEmptyDatabase);  // in charge of both threads below
    LpHooks h;
    h.isEnabled = [] { return 1; };
    h.channelKey = [](int, LpChannelKey *out) {
        out->haveChannel = 1;
        out->rxFrequency = out->txFrequency = 3596000;
        out->haveKey = 1;
        out->k0 = 0x112233;
        out->k1 = 0x44556677;
        out->levels = (1 << AL1) | (1 << AL2);
    };
    h.txTime = [](TodRecord *t) { FromMs(40000000, t); };
    h.rxTime = [](TodRecord *t) { FromMs(40000000, t); };
    h.isAcceptable = AcceptBasic;
    h.isTextWord = TextWordRule;
    h.endFrame = [] { g_threadEnds.fetch_add(1); };
    Lp_SetHooksForTest(&h);
    std::atomic<std::uint32_t> sink{0};
    std::thread tx([&] {
        AleEngine::Scope scope(ale.Engine());
        std::uint32_t acc = 0;
        for (int i = 0; i < 20000; ++i) {
            std::uint32_t v = Kind(i % 3 == 0 ? TXKIND_FRAME_FIRST : TXKIND_NEXT, Word(PREAMBLE_TO, "ABC"));
            Lp_ProtectTxWord(&v);
            acc ^= v;
        }
        sink.fetch_xor(acc);
    });
    std::thread rx([&] {
        AleEngine::Scope scope(ale.Engine());
        std::uint32_t acc = 0;
        std::mt19937 rng(3);
        for (int i = 0; i < 20000; ++i) {
            std::uint32_t v = rng() & 0xFFFFFF;
            Lp_OnRxWord(&v);
            acc ^= v;
        }
        sink.fetch_xor(acc);
    });
    tx.join();
    rx.join();
    EXPECT_GT(g_threadEnds.load(), 0);
}

}  // namespace
