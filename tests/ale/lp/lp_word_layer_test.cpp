// A protected frame through the real word layer: the transmit step inside
// the word coder, the symbol queue, the four receive decoders (which search
// for word sync through the protection search) and the receive step, played
// here as the worker does it, with the two stations' clocks apart by up to 2 s.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../fresh_engine.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/lp/lp.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_decoder.h"
#include "core/db/db.h"
#include "core/events.h"
#include "core/tod.h"
#include "../word/demod_double.h"

namespace {

struct Clock {
    long long txMs = 0;
    long long rxMs = 0;
    int endFrames = 0;
} c;

void At(long long ms, TodRecord *t) {
    *t = TodRecord{};
    t->year = 2026;
    t->month = 12;
    t->day = 19;
    t->milliseconds = static_cast<int>(ms % 1000);
    t->seconds = static_cast<int>(ms / 1000 % 60);
    t->minutes = static_cast<int>(ms / 60000 % 60);
    t->hours = static_cast<int>(ms / 3600000);
}

AleRxPort Port() {
    AleRxPort p = demod::kPort;
    p.rxTime = Lp_RxTimeNow;
    p.lpSearchReading = Lp_SearchReading;
    return p;
}

// The worker's side: a frame begin starts the receive step afresh, each word
// goes through it with the time it was read. Taken after the whole frame was
// read, as a held-up worker would.
std::vector<std::uint32_t> Readings() {
    std::vector<std::uint32_t> got;
    AleEventRecord ev;
    while (AleEvent_Pop(&ev)) {
        if (ev.id == EV_RX_FRAME_BEGIN) Lp_ResetRx();
        if (ev.id != EV_ALE_WORD) continue;
        std::uint32_t w = ev.word.word;
        Lp_OnRxWordAt(&w, ev.word.rxTime);
        got.push_back(w & 0xFFFFFF);
    }
    return got;
}

LpHooks Hooks() {
    LpHooks h;
    h.isEnabled = [] { return 1; };
    h.channelKey = [](int, LpChannelKey *out) {
        out->haveChannel = 1;
        out->rxFrequency = out->txFrequency = 10142000;
        out->haveKey = 1;
        out->k0 = 0x0A0B0C;
        out->k1 = 0x0D0E0F10;
        out->levels = 1 << AL2;
    };
    h.txTime = [](TodRecord *t) { At(c.txMs, t); };
    h.rxTime = [](TodRecord *t) { At(c.rxMs, t); };
    h.isAcceptable = demod::Acceptable;
    h.endFrame = [] { c.endFrames += 1; };
    return h;
}

std::uint32_t Word(int preamble, const char *s) {
    return static_cast<std::uint32_t>(preamble) << 21 | static_cast<std::uint32_t>(s[0]) << 14 |
           static_cast<std::uint32_t>(s[1]) << 7 | static_cast<std::uint32_t>(s[2]);
}

class LpWordLayer : public ::testing::Test {
protected:
    aletest::FreshEngine ale_;  // the engine under test and the station modules, fresh per test
    void SetUp() override {
        demod::Install();
        port_ = Port();
        AleModem_SetRxPort(&port_);
        hooks_ = Hooks();
        Lp_SetHooksForTest(&hooks_);
    }
    void TearDown() override {
        demod::Remove();
        AleModem_Init(nullptr);
    }
    void SendFrames(unsigned phases, int *whole, int *trials);
    AleRxPort port_;
    LpHooks hooks_;
};

// Scanning phase of 9 TO words (kinds 2, 1, ... 2), the call proper, then
// the terminator, sent with clock skews of 0, +-1 and +-2 s from several
// start times. Each symbol reaches the decoder phases in `phases` alike (bit
// d: phase d), the others see noise. Counts the frames delivered whole.
void LpWordLayer::SendFrames(unsigned phases, int *whole, int *trials) {
    std::vector<std::uint32_t> frame;
    for (int i = 0; i < 9; ++i)
        frame.push_back(AleTx_WithKind(Word(PREAMBLE_TO, "ABC"), i % 2 == 0 ? TXKIND_PAIR_SECOND : TXKIND_PAIR_FIRST));
    frame.push_back(AleTx_WithKind(Word(PREAMBLE_TO, "ABC"), TXKIND_FRAME_FIRST));
    frame.push_back(AleTx_WithKind(Word(PREAMBLE_TO, "ABC"), TXKIND_NEXT));
    frame.push_back(AleTx_WithKind(Word(PREAMBLE_TIS, "XYZ"), TXKIND_NEXT));

    *whole = 0;
    *trials = 0;
    const long long starts[] = {18000000, 18000700, 18001500, 18059300, 30000100};
    for (long long skew : {0LL, 1000LL, -1000LL, 2000LL, -2000LL}) {
        for (long long start : starts) {
            aletest::TrialEngine trial;  // each trial from nothing
            demod::Install();
            AleModem_SetRxPort(&port_);
            AleModem_Init(nullptr);
            Lp_SetHooksForTest(&hooks_);
            c = Clock{};
            // The sender queues the frame at once; each word is dated by when
            // it will have been sent.
            for (size_t k = 0; k < frame.size(); ++k) {
                c.txMs = start + 392 * static_cast<long long>(k + 1);
                ASSERT_EQ(AleTx_SendWord(frame[k]), 0);
            }
            for (int i = 0; i < 20; ++i) demod::TickSpread(demod::RandomTribit(), phases);
            int clearBlocks = 0;
            for (size_t k = 0; k < frame.size(); ++k) {
                c.rxMs = start + skew + 392 * static_cast<long long>(k + 1);
                std::uint8_t clear[kAleBlockSymbols];
                AleWord_EncodeSymbols(frame[k] & 0xFFFFFF, clear);
                bool same = true;
                for (int s = 0; s < kAleBlockSymbols; ++s) {
                    const std::uint8_t sym = AleModem_NextTxSymbol();
                    same = same && sym == clear[s];
                    demod::TickSpread(sym, phases);
                }
                clearBlocks += same;
            }
            EXPECT_EQ(clearBlocks, 0) << "every word goes on air protected";
            const std::vector<std::uint32_t> got = Readings();
            bool ok = got.size() == frame.size();
            for (size_t k = 0; ok && k < frame.size(); ++k) ok = got[k] == (frame[k] & 0xFFFFFF);
            *whole += ok;
            *trials += 1;
        }
    }
}

TEST_F(LpWordLayer, ProtectedCallThroughTheDecoders) {
    int whole = 0, trials = 0;
    SendFrames(1u << 2, &whole, &trials);
    std::printf("protected frames through the word layer decoded whole: %d of %d\n", whole, trials);
    EXPECT_GE(whole, trials - 2);
}

// A real demodulator's neighbouring sampling phases read the same symbols,
// so several decoders find the same first word while searching for sync:
// the search must leave the receive step untouched, so only the winner's word
// reaches it.
TEST_F(LpWordLayer, ProtectedCallSeenAtNeighbouringPhases) {
    for (unsigned phases : {0x3u, 0x6u, 0x7u, 0xFu}) {
        int whole = 0, trials = 0;
        SendFrames(phases, &whole, &trials);
        EXPECT_GE(whole, trials - 2) << "phases " << phases;
        EXPECT_EQ(c.endFrames, 0) << "phases " << phases;
    }
}

// Before word sync no frame is being received: a word that no candidate
// decodes (here one sent in clear to a station that takes protected callers
// only) is simply not taken, and ends no frame.
TEST_F(LpWordLayer, UndecodableWordBeforeSyncEndsNoFrame) {
    c = Clock{};
    c.rxMs = 18000000;
    demod::SendNoise(20, 1);
    demod::SendWord(Word(PREAMBLE_TO, "ABC"), 1);
    demod::SendNoise(10, 1);
    EXPECT_EQ(demod::g.wordSync, 0);
    EXPECT_EQ(c.endFrames, 0);
    EXPECT_EQ(Lp_GetRxState(), LP_RX_SEARCH);
    AleEventRecord ev;
    int words = 0;
    while (AleEvent_Pop(&ev)) words += ev.id == EV_ALE_WORD;
    EXPECT_EQ(words, 0);
}

// A call as a station sends it: the scanning phase, the call proper, the LQA
// command word (binary, so never an acceptable address word) and the
// terminator. Where a fresh-time reading of the command word passes the word
// test by chance it must not win over the counted reading.
TEST_F(LpWordLayer, CallWithItsLqaCommandWordDecodes) {
    std::vector<std::uint32_t> frame;
    for (int i = 0; i < 11; ++i)
        frame.push_back(AleTx_WithKind(Word(PREAMBLE_TO, "BBB"), i % 2 == 0 ? TXKIND_PAIR_SECOND : TXKIND_PAIR_FIRST));
    frame.push_back(AleTx_WithKind(Word(PREAMBLE_TO, "BBB"), TXKIND_FRAME_FIRST));
    frame.push_back(AleTx_WithKind(Word(PREAMBLE_TO, "BBB"), TXKIND_NEXT));
    frame.push_back(AleTx_WithKind(0xD85FFF, TXKIND_MESSAGE));  // LQA, nothing measured
    frame.push_back(AleTx_WithKind(Word(PREAMBLE_TIS, "AAA"), TXKIND_NEXT));
    int whole = 0, trials = 0;
    for (int k = 0; k < 200; ++k) {
        const long long start = 18000000 + 137LL * k;
        aletest::TrialEngine trial;  // each trial from nothing
        demod::Install();
        AleModem_SetRxPort(&port_);
        AleModem_Init(nullptr);
        Lp_SetHooksForTest(&hooks_);
        c = Clock{};
        for (size_t i = 0; i < frame.size(); ++i) {
            c.txMs = start + 392 * static_cast<long long>(i + 1);
            ASSERT_EQ(AleTx_SendWord(frame[i]), 0);
        }
        demod::SendNoise(20, 2);
        for (size_t i = 0; i < frame.size(); ++i) {
            c.rxMs = start + 392 * static_cast<long long>(i + 1);
            for (int s = 0; s < kAleBlockSymbols; ++s) demod::Tick(AleModem_NextTxSymbol(), 2);
        }
        const std::vector<std::uint32_t> got = Readings();
        bool ok = got.size() == frame.size();
        for (size_t i = 0; ok && i < frame.size(); ++i) ok = got[i] == (frame[i] & 0xFFFFFF);
        whole += ok;
        trials += 1;
    }
    std::printf("calls with an LQA word decoded whole: %d of %d\n", whole, trials);
    EXPECT_GE(whole, trials - 2);
}


// The receive path on its two threads, as in the station: this thread plays
// the audio thread (symbols into the word layer, which only hands words over),
// a second one the worker (frame begins and words through the protection step
// into the parser and the call interpreter). Under ThreadSanitizer this shows
// that the two share nothing but the word queue and the word layer's modes.
std::atomic<int> g_sync{0};
int HasSync() { return g_sync.load(); }
void SetSync() { g_sync.store(1); }
void ClearSync() { g_sync.store(0); }

std::vector<int> g_parsed;
std::vector<std::string> g_texts;
std::vector<int> g_posted;
void Observe(int ev, const char *text) {
    g_parsed.push_back(ev);
    g_texts.emplace_back(text ? text : "");
}
void Post(int ev) { g_posted.push_back(ev); }
void PostMonitor(int) {}
int LinkState() { return 0; }
OtherAddressRecord *NoStation() { return nullptr; }

TEST(ReceivePathThreaded, ProtectedFrameCrossesFromTheAudioThreadToTheWorker) {
    aletest::FreshEngine ale;  // in charge of this thread and of the worker's below
    Db_SetOwnAddress("ABC", 0);
    ChannelRecord *ch = Db_GetChannel(1);
    ch->inUse = 1;
    ch->selfAddress = 0;
    Db_SetCurrentChannel(1);
    g_parsed.clear();
    g_texts.clear();
    g_posted.clear();
    AleRx_SetEventObserverForTest(Observe);
    AleRx_SetPostHooksForTest(Post, PostMonitor);
    AleRx_SetLinkViewForTest(LinkState, NoStation);
    demod::Install();
    AleRxPort port = demod::kPort;
    port.hasWordSync = HasSync;
    port.setWordSync = SetSync;
    port.clearWordSync = ClearSync;
    port.onCallEvent = AleModem_DefaultRxPort()->onCallEvent;  // frame begins through the queue
    port.rxTime = Lp_RxTimeNow;
    port.lpSearchReading = Lp_SearchReading;
    AleModem_SetRxPort(&port);
    AleModem_Init(nullptr);
    LpHooks hooks = Hooks();
    hooks.endFrame = nullptr;  // the parser ends the frame
    Lp_SetHooksForTest(&hooks);
    g_sync.store(0);
    c = Clock{};

    std::vector<std::uint32_t> frame;
    for (int i = 0; i < 9; ++i)
        frame.push_back(AleTx_WithKind(Word(PREAMBLE_TO, "ABC"), i % 2 == 0 ? TXKIND_PAIR_SECOND : TXKIND_PAIR_FIRST));
    frame.push_back(AleTx_WithKind(Word(PREAMBLE_TO, "ABC"), TXKIND_FRAME_FIRST));
    frame.push_back(AleTx_WithKind(Word(PREAMBLE_TIS, "XYZ"), TXKIND_NEXT));
    const long long start = 18000000;
    for (size_t k = 0; k < frame.size(); ++k) {
        c.txMs = start + 392 * static_cast<long long>(k + 1);
        ASSERT_EQ(AleTx_SendWord(frame[k]), 0);
    }

    std::atomic<bool> stop{false};
    std::thread worker([&stop, &ale] {
        AleEngine::Scope scope(ale.Engine());
        AleEventRecord ev;
        for (;;) {
            if (!AleEvent_Pop(&ev)) {
                if (stop.load()) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (ev.id == EV_RX_FRAME_BEGIN || ev.id == EV_AQC_FRAME_BEGIN) AleRx_OnFrameBegin(ev.id);
            else if (ev.id == EV_ALE_WORD) AleRx_OnWord(ev.word);
        }
    });
    demod::SendNoise(20, 1);
    for (size_t k = 0; k < frame.size(); ++k) {
        c.rxMs = start + 392 * static_cast<long long>(k + 1);
        for (int s = 0; s < kAleBlockSymbols; ++s) {
            demod::Tick(AleModem_NextTxSymbol(), 1);
            // A worker a moment behind the audio, as on a busy machine.
            if (s % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    demod::SendNoise(3 * kAleBlockSymbols, 1);  // the frame ends on the words after it
    stop.store(true);
    worker.join();

    auto seen = [&](int ev, const char *text) {
        for (size_t i = 0; i < g_parsed.size(); ++i)
            if (g_parsed[i] == ev && g_texts[i] == text) return true;
        return false;
    };
    EXPECT_TRUE(seen(EV_RX_TO, "ABC"));
    EXPECT_TRUE(seen(EV_RX_THIS_IS, "XYZ"));
    EXPECT_NE(std::find(g_parsed.begin(), g_parsed.end(), EV_RX_FRAME_END), g_parsed.end());
    EXPECT_EQ(g_sync.load(), 0);  // the worker ended the frame and dropped word sync
    EXPECT_EQ(AleEvent_DroppedCount(), 0u);

    demod::Remove();
}

}  // namespace
