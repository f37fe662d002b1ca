// Linking protection: the 24-bit word cipher keyed by a 56-bit key and a
// 64-bit seed, the transmit step steered by each word's transmit kind, and
// the receive state machine that finds and follows the sender's seed.
#pragma once
#include <cstdint>

#include "ale/lp/lp_time.h"

struct TodRecord;

struct LpSchedule {
    int key[7] = {};   // key bytes 0..255
    int seed[8] = {};  // seed bytes 0..255
    int keyIndex = 0;  // 0..6
    int seedIndex = 0; // 0..7
};

// Receive states of the linking-protection receiver.
enum LpRxStateId : int {
    LP_RX_SEARCH = 0,
    LP_RX_SEVERAL = 1,
    LP_RX_PAIRS = 2,
    LP_RX_COUNTING = 3,
    LP_RX_TERMINATOR = 4,
    LP_RX_COUNTING_ON = 7,
    LP_RX_AMD_TEXT = 8,
    LP_RX_DTM_DATA = 9,
    LP_RX_DBM_BLOCKS = 10,
};

constexpr int LP_RX_CANDIDATES = 9;

// The byte substitution used by the cipher and its inverse.
extern const std::uint8_t kLpSbox[256];
extern const std::uint8_t kLpSboxInv[256];

void Lp_Init();
// Key bytes from a key slot's two words, most significant first: bits 16-23,
// 8-15, 0-7 of k0, then bits 24-31, 16-23, 8-15, 0-7 of k1.
void Lp_LoadKey(LpSchedule *sch, std::uint32_t k0, std::uint32_t k1);
int Lp_EncryptWord(int word, LpSchedule *sch);
int Lp_DecryptWord(int word, LpSchedule *sch);
int Lp_EncryptWithState(LpTimeState *st, int word);
int Lp_DecryptWithState(LpTimeState *st, int word);

// Transmit step: value = word (bits 0-23) with its transmit kind in bits
// 24-31; replaced in place by the word to send.
void Lp_ProtectTxWord(std::uint32_t *value);
void Lp_PrepareTx();

// The receive step, on the engine worker in word order with the frame parser:
// the word read at `at` replaced in place by its reading (a word no candidate
// reads ends the frame). Lp_OnRxWord takes the time now.
void Lp_OnRxWordAt(std::uint32_t *word, const TodRecord &at);
void Lp_OnRxWord(std::uint32_t *word);
// The reading a fresh search would give the word read at `at`, for the word
// decoders' search for word sync on the audio thread: the first word of a
// frame, tried against every candidate time and level. It changes nothing of
// the receive step; a word no candidate reads comes back rejected. It reads
// the switch and the channel's key from the copy Lp_PublishRxKey keeps.
void Lp_SearchReading(std::uint32_t *word, const TodRecord &at);
// On the worker, which owns the database: copies the switch and the current
// channel's receive key for the audio thread's search (the engine loop calls it).
void Lp_PublishRxKey();
// The switch as the audio thread's search sees it.
int Lp_IsEnabledForSearch();
// The receive side's clock (a test's when it sets one).
void Lp_RxTimeNow(TodRecord *out);
void Lp_ResetRx();
void Lp_SetRxAmdText();
void Lp_SetRxPlainWords(int n);
void Lp_SetRxPlainBlocks(int n);
int Lp_GetLevel();
int Lp_GetRxState();
// Candidate followed by the receiver, -1 when none.
int Lp_GetRxCurrent();

// Time at which the next word handed to the transmitter will have been sent:
// now plus the audio still queued plus one word.
void Lp_TxTime(TodRecord *out);

// Everything linking protection asks of the rest of the station. A test may
// replace any member; a null member uses the station's own.
struct LpChannelKey {
    int haveChannel = 0;
    unsigned rxFrequency = 0;
    unsigned txFrequency = 0;
    int haveKey = 0;   // slot exists and is in use
    std::uint32_t k0 = 0, k1 = 0;
    int levels = 0;    // bit n: serves ALn
};
struct LpHooks {
    int (*isEnabled)() = nullptr;
    // forTx 1 for the transmit side, 0 for the receive side.
    void (*channelKey)(int forTx, LpChannelKey *out) = nullptr;
    void (*txTime)(TodRecord *out) = nullptr;
    void (*rxTime)(TodRecord *out) = nullptr;
    int (*isAcceptable)(std::uint32_t word) = nullptr;
    int (*isTextWord)(std::uint32_t word) = nullptr;
    void (*endFrame)() = nullptr;
};
void Lp_SetHooksForTest(const LpHooks *hooks);
// A word no candidate reads ends the frame: the parser above installs its end
// of frame here (the engine does, at start).
void Lp_SetFrameEnd(void (*endFrame)());
