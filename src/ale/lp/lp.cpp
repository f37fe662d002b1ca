#include "ale/lp/lp.h"

#include <initializer_list>
#include <mutex>

#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/word/ale_word.h"
#include "ale/word/word_modes.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "core/tod.h"

// Substitution table: a fixed permutation of 0..255 drawn once with a seeded
// shuffle and frozen here; every station that must interwork uses this one.
const std::uint8_t kLpSbox[256] = {
    0x20, 0x02, 0x1A, 0xE0, 0x6B, 0xF3, 0xDF, 0x65, 0x5B, 0xBB, 0xD5, 0x6D, 0x13, 0x9C, 0x6F, 0x73,
    0xA5, 0xAF, 0x86, 0xDE, 0x51, 0xD6, 0xB8, 0x5C, 0x97, 0x0C, 0xBF, 0x67, 0x31, 0xA1, 0x63, 0x7F,
    0x1B, 0xF8, 0xBE, 0xA8, 0x83, 0x8D, 0x54, 0x99, 0xCD, 0xDD, 0x35, 0x7A, 0xB0, 0xDB, 0x9D, 0x92,
    0x91, 0x1D, 0xA4, 0x05, 0x9A, 0x9B, 0x4D, 0x08, 0xC6, 0x5D, 0x4C, 0x2B, 0xAA, 0x58, 0x6E, 0x79,
    0x12, 0x3F, 0x4B, 0x21, 0x30, 0x90, 0x1F, 0xAD, 0xAE, 0x98, 0xB5, 0x36, 0x70, 0x1E, 0xF0, 0x68,
    0xE8, 0x50, 0x32, 0x04, 0x37, 0x22, 0xE1, 0xF4, 0x9F, 0x33, 0x53, 0xEE, 0xD9, 0x48, 0xD1, 0x5A,
    0x5F, 0x62, 0xD0, 0xD2, 0x18, 0x28, 0x47, 0x66, 0x57, 0xF9, 0xCE, 0x80, 0xEB, 0x2D, 0x4F, 0x29,
    0x7B, 0xBC, 0x09, 0x77, 0x0D, 0xC9, 0x24, 0x25, 0x3C, 0xCB, 0x40, 0xC1, 0xC7, 0x89, 0xFA, 0x76,
    0x23, 0xA9, 0xBA, 0xF2, 0x41, 0x16, 0xAC, 0x06, 0x45, 0x74, 0xFD, 0x14, 0x84, 0xD7, 0x42, 0xF7,
    0x59, 0xF5, 0xB6, 0x07, 0xE9, 0x03, 0x43, 0xA2, 0xC2, 0x9E, 0x81, 0xC4, 0x72, 0x8C, 0xBD, 0xAB,
    0xED, 0x8F, 0x3D, 0x56, 0x26, 0xEF, 0x11, 0xE3, 0xF1, 0xE2, 0xCC, 0x0F, 0x69, 0x3A, 0x2E, 0xB2,
    0xD4, 0xCF, 0x44, 0x38, 0x71, 0x3E, 0xFE, 0xE6, 0x2C, 0xFB, 0x27, 0x75, 0xD3, 0xA7, 0xC8, 0x95,
    0xB9, 0x4A, 0x6C, 0x7E, 0xDC, 0x52, 0x17, 0x5E, 0x55, 0x78, 0xE4, 0x93, 0x39, 0x88, 0xF6, 0x85,
    0x1C, 0xC0, 0x19, 0x0A, 0x46, 0xE7, 0x6A, 0x64, 0x7C, 0xC5, 0xA6, 0x8E, 0xB7, 0x7D, 0xD8, 0x87,
    0xB1, 0xDA, 0xB4, 0xFF, 0x61, 0x3B, 0x94, 0x01, 0x82, 0x0E, 0x00, 0x34, 0x0B, 0xEA, 0x10, 0x8B,
    0xB3, 0x8A, 0x96, 0x4E, 0x15, 0x60, 0x49, 0xCA, 0xE5, 0xA0, 0x2F, 0x2A, 0xC3, 0xEC, 0xFC, 0xA3,
};

const std::uint8_t kLpSboxInv[256] = {
    0xEA, 0xE7, 0x01, 0x95, 0x53, 0x33, 0x87, 0x93, 0x37, 0x72, 0xD3, 0xEC, 0x19, 0x74, 0xE9, 0xAB,
    0xEE, 0xA6, 0x40, 0x0C, 0x8B, 0xF4, 0x85, 0xC6, 0x64, 0xD2, 0x02, 0x20, 0xD0, 0x31, 0x4D, 0x46,
    0x00, 0x43, 0x55, 0x80, 0x76, 0x77, 0xA4, 0xBA, 0x65, 0x6F, 0xFB, 0x3B, 0xB8, 0x6D, 0xAE, 0xFA,
    0x44, 0x1C, 0x52, 0x59, 0xEB, 0x2A, 0x4B, 0x54, 0xB3, 0xCC, 0xAD, 0xE5, 0x78, 0xA2, 0xB5, 0x41,
    0x7A, 0x84, 0x8E, 0x96, 0xB2, 0x88, 0xD4, 0x66, 0x5D, 0xF6, 0xC1, 0x42, 0x3A, 0x36, 0xF3, 0x6E,
    0x51, 0x14, 0xC5, 0x5A, 0x26, 0xC8, 0xA3, 0x68, 0x3D, 0x90, 0x5F, 0x08, 0x17, 0x39, 0xC7, 0x60,
    0xF5, 0xE4, 0x61, 0x1E, 0xD7, 0x07, 0x67, 0x1B, 0x4F, 0xAC, 0xD6, 0x04, 0xC2, 0x0B, 0x3E, 0x0E,
    0x4C, 0xB4, 0x9C, 0x0F, 0x89, 0xBB, 0x7F, 0x73, 0xC9, 0x3F, 0x2B, 0x70, 0xD8, 0xDD, 0xC3, 0x1F,
    0x6B, 0x9A, 0xE8, 0x24, 0x8C, 0xCF, 0x12, 0xDF, 0xCD, 0x7D, 0xF1, 0xEF, 0x9D, 0x25, 0xDB, 0xA1,
    0x45, 0x30, 0x2F, 0xCB, 0xE6, 0xBF, 0xF2, 0x18, 0x49, 0x27, 0x34, 0x35, 0x0D, 0x2E, 0x99, 0x58,
    0xF9, 0x1D, 0x97, 0xFF, 0x32, 0x10, 0xDA, 0xBD, 0x23, 0x81, 0x3C, 0x9F, 0x86, 0x47, 0x48, 0x11,
    0x2C, 0xE0, 0xAF, 0xF0, 0xE2, 0x4A, 0x92, 0xDC, 0x16, 0xC0, 0x82, 0x09, 0x71, 0x9E, 0x22, 0x1A,
    0xD1, 0x7B, 0x98, 0xFC, 0x9B, 0xD9, 0x38, 0x7C, 0xBE, 0x75, 0xF7, 0x79, 0xAA, 0x28, 0x6A, 0xB1,
    0x62, 0x5E, 0x63, 0xBC, 0xB0, 0x0A, 0x15, 0x8D, 0xDE, 0x5C, 0xE1, 0x2D, 0xC4, 0x29, 0x13, 0x06,
    0x03, 0x56, 0xA9, 0xA7, 0xCA, 0xF8, 0xB7, 0xD5, 0x50, 0x94, 0xED, 0x6C, 0xFD, 0xA0, 0x5B, 0xA5,
    0x4E, 0xA8, 0x83, 0x05, 0x57, 0x91, 0xCE, 0x8F, 0x21, 0x69, 0x7E, 0xB9, 0xFE, 0x8A, 0xB6, 0xE3,
};

namespace {

// Handed back when a frame is ended: fails both the 2G and the AQC word test,
// so an unprotected or undecodable word can never start a frame.
constexpr std::uint32_t kLpRejectWord = 0x100000;

// The audio thread's copy of what the search for word sync needs of the
// worker's state (the switch and the receive key of the current channel).
struct RxKeyCopy {
    int enabled = 0;
    LpChannelKey key;
};
// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  LpHooks hooks;
  // The frame parser's end of frame, installed by the engine.
  void (*frameEnd)() = nullptr;
  LpSchedule txSchedule;  // one schedule per side: no lock between threads
  LpSchedule rxSchedule;
  LpTimeState tx;
  int prevTxKind = -1;
  LpTimeState cand[LP_RX_CANDIDATES];
  int candUsable[LP_RX_CANDIDATES];
  int rxCurrent = -1;
  int rxList[LP_RX_CANDIDATES];
  int rxCount = 0;
  int rxState = LP_RX_SEARCH;
  int rxRemaining = 0;
  std::uint32_t lastRxWord = 0;
  std::uint32_t prevRxWord = 0;  // the word delivered before g_lastRxWord
  std::mutex keyCopyLock;
  RxKeyCopy keyCopy;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_LP); }

int Enabled() { return S().hooks.isEnabled ? S().hooks.isEnabled() : (Ale_Db().IsLpEnabled() ? 1 : 0); }

void ChannelKey(int forTx, LpChannelKey *out) {
    *out = LpChannelKey{};
    if (S().hooks.channelKey) {
        S().hooks.channelKey(forTx, out);
        return;
    }
    const ChannelRecord *ch = Ale_Db().GetChannel(Ale_Db().GetCurrentChannel());
    if (!ch) return;
    out->haveChannel = 1;
    out->rxFrequency = static_cast<unsigned>(ch->rxFrequency);
    out->txFrequency = static_cast<unsigned>(ch->txFrequency);
    const LpKeySlot *slot = Ale_Db().GetLpKey(ch->lpKey);
    if (!slot || slot->inUse != 1) return;
    out->haveKey = 1;
    out->k0 = static_cast<std::uint32_t>(slot->keyHigh);
    out->k1 = static_cast<std::uint32_t>(slot->keyLow);
    out->levels = slot->levels;
}

int Acceptable(std::uint32_t w) {
    return S().hooks.isAcceptable ? S().hooks.isAcceptable(w) : (AleUtil_IsAcceptableWord(w) ? 1 : 0);
}

int TextWord(std::uint32_t w) {
    return S().hooks.isTextWord ? S().hooks.isTextWord(w) : (AleUtil_IsTextWord(w) ? 1 : 0);
}

void EndFrame() {
    S().rxState = LP_RX_SEARCH;
    if (S().hooks.endFrame) S().hooks.endFrame();
    else if (S().frameEnd) S().frameEnd();
}

int Preamble(std::uint32_t w) { return static_cast<int>((w >> 21) & 7); }

int DecryptWith(LpSchedule *sch, LpTimeState *st, int word) {
    int r = word;
    if (st->level != AL0) {
        for (int i = 0; i < 8; ++i) sch->seed[i] = st->seed[i];
        r = Lp_DecryptWord(word, sch);
    }
    st->lastResult = r;
    return r;
}

// Decrypts with a copy of candidate c; the copy is committed only by the
// caller, when it chooses to.
int TryWith(LpSchedule *sch, const LpTimeState &c, int w, std::uint32_t word, LpTimeState *out) {
    *out = c;
    if (w >= 0) out->wordNumber = w;
    Lp_BuildSeed(out);
    DecryptWith(sch, out, static_cast<int>(word));
    return Acceptable(static_cast<std::uint32_t>(out->lastResult));
}
int Try(const LpTimeState &c, int w, std::uint32_t word, LpTimeState *out) {
    return TryWith(&S().rxSchedule, c, w, word, out);
}

// The first word of a frame: every candidate time and level built afresh from
// the key and the time the word was received, and the readings that pass.
struct Search {
    LpTimeState cand[LP_RX_CANDIDATES];
    int usable[LP_RX_CANDIDATES];
    int list[LP_RX_CANDIDATES];
    int count = 0;
    int current = -1;  // -1: no candidate reads the word
    int state = LP_RX_SEARCH;
};

void BuildCandidates(const TodRecord &at, const LpChannelKey &ck, LpSchedule *sch, LpTimeState *cand,
                     int *usable) {
    const int keyed = ck.haveChannel && ck.haveKey;
    if (keyed) Lp_LoadKey(sch, ck.k0, ck.k1);
    LpTimeState base;
    Lp_InitTime(&base, at);
    Lp_SetFrequency(&base, ck.rxFrequency);
    static const int kLevel[LP_RX_CANDIDATES] = {AL0, AL2, AL2, AL2, AL2, AL2, AL2, AL1, AL1};
    for (int c = 0; c < LP_RX_CANDIDATES; ++c) {
        LpTimeState &t = cand[c];
        t = base;
        Lp_SetLevel(&t, kLevel[c]);
        if (c == 3 || c == 4) Lp_AdvanceTime(&t);
        if (c == 5 || c == 6) Lp_StepBackTime(&t);
        if (c == 2 || c == 4 || c == 6 || c == 8) Lp_CountWord(&t);
        Lp_BuildSeed(&t);
        // Clear callers only where the key slot serves AL0 (or nothing is
        // keyed at all); protected levels only where the slot serves them.
        if (kLevel[c] == AL0) usable[c] = !keyed || (ck.levels & 1);
        else usable[c] = keyed && (ck.levels & (1 << kLevel[c]));
    }
}

void SearchWord(std::uint32_t in, const TodRecord &at, const LpChannelKey &ck, LpSchedule *sch, Search *s) {
    BuildCandidates(at, ck, sch, s->cand, s->usable);
    s->count = 0;
    LpTimeState t;
    for (int c = 0; c < LP_RX_CANDIDATES; ++c) {
        if (!s->usable[c]) continue;
        if (TryWith(sch, s->cand[c], -1, in, &t)) {
            s->cand[c] = t;
            s->list[s->count++] = c;
        }
    }
    if (s->count == 0) {
        s->current = -1;
        return;
    }
    s->current = s->list[s->count - 1];
    if (s->count > 1) {
        int pick = -1;
        for (int want : {PREAMBLE_TO, PREAMBLE_THRU, PREAMBLE_TWAS}) {
            for (int i = 0; i < s->count && pick < 0; ++i)
                if (Preamble(s->cand[s->list[i]].lastResult) == want) pick = s->list[i];
            if (pick >= 0) break;
        }
        if (pick >= 0) s->current = pick;
        s->state = LP_RX_SEVERAL;
    } else {
        int p = Preamble(s->cand[s->current].lastResult);
        s->state = (p == PREAMBLE_TIS || p == PREAMBLE_TWAS) ? LP_RX_TERMINATOR : LP_RX_PAIRS;
    }
}

void Step(int &i, int n, int dir) { i = (i + dir + n) % n; }

// Ways of reading the next word with the followed candidate.
enum AltId { ALT_W0, ALT_W1, ALT_W2, ALT_FORWARD, ALT_COUNT };

struct Alt {
    LpTimeState st;
    int ok = 0;
};

void TryAlt(const LpTimeState &c, int id, std::uint32_t word, Alt *a) {
    if (id == ALT_FORWARD) {
        LpTimeState fwd = c;
        Lp_AdvanceTime(&fwd);
        a->ok = Try(fwd, -1, word, &a->st);
    } else {
        a->ok = Try(c, id == ALT_W0 ? 0 : id == ALT_W1 ? 1 : 2, word, &a->st);
    }
}

// Tries the listed ways, all of them and without touching the candidate, and
// picks one: a reading that repeats one of the last two delivered words
// first (address words repeat throughout a call), else the first acceptable
// one in the order given. -1 when none is acceptable. A wrong seed passes the
// word test by chance now and then; taking the first hit in a fixed order
// let such a chance hit shadow the right reading.
int PickAlt(const LpTimeState &c, const int *order, int n, std::uint32_t word, Alt *alts) {
    for (int i = 0; i < n; ++i) TryAlt(c, order[i], word, &alts[order[i]]);
    for (int i = 0; i < n; ++i) {
        const Alt &a = alts[order[i]];
        const std::uint32_t r = static_cast<std::uint32_t>(a.st.lastResult);
        if (a.ok && (r == S().lastRxWord || r == S().prevRxWord)) return order[i];
    }
    for (int i = 0; i < n; ++i)
        if (alts[order[i]].ok) return order[i];
    return -1;
}

bool SameReading(const LpTimeState &a, const LpTimeState &b) {
    if (a.level != b.level || a.wordNumber != b.wordNumber) return false;
    for (int i = 0; i < 8; ++i)
        if (a.seed[i] != b.seed[i]) return false;
    return true;
}

bool OpensNextPair(int reading) {
    const std::uint32_t r = static_cast<std::uint32_t>(reading);
    return r == S().lastRxWord || r == S().prevRxWord || Preamble(r) == Preamble(S().prevRxWord);
}

}  // namespace

void Lp_Init() {
    S().txSchedule = LpSchedule{};
    S().rxSchedule = LpSchedule{};
}

void Lp_LoadKey(LpSchedule *sch, std::uint32_t k0, std::uint32_t k1) {
    sch->key[0] = (k0 >> 16) & 0xFF;
    sch->key[1] = (k0 >> 8) & 0xFF;
    sch->key[2] = k0 & 0xFF;
    sch->key[3] = (k1 >> 24) & 0xFF;
    sch->key[4] = (k1 >> 16) & 0xFF;
    sch->key[5] = (k1 >> 8) & 0xFF;
    sch->key[6] = k1 & 0xFF;
}

int Lp_EncryptWord(int word, LpSchedule *sch) {
    int l = word & 0xFF, m = (word >> 8) & 0xFF, h = (word >> 16) & 0xFF;
    int ki = 0, si = 0;
    auto ks = [&]() {
        int v = sch->key[ki] ^ sch->seed[si];
        Step(ki, 7, 1);
        Step(si, 8, 1);
        return v;
    };
    for (int pass = 0; pass < 8; ++pass) {
        h = kLpSbox[(h ^ m ^ ks()) & 0xFF];
        l = kLpSbox[(l ^ m ^ ks()) & 0xFF];
        m = kLpSbox[(h ^ m ^ l ^ ks()) & 0xFF];
    }
    sch->keyIndex = ki;
    sch->seedIndex = si;
    return (h << 16) | (m << 8) | l;
}

int Lp_DecryptWord(int word, LpSchedule *sch) {
    int l = word & 0xFF, m = (word >> 8) & 0xFF, h = (word >> 16) & 0xFF;
    int ki = 3, si = 0;  // where 24 encryption steps end
    auto ks = [&]() {
        Step(ki, 7, -1);
        Step(si, 8, -1);
        return sch->key[ki] ^ sch->seed[si];
    };
    for (int pass = 0; pass < 8; ++pass) {
        m = (kLpSboxInv[m] ^ h ^ l ^ ks()) & 0xFF;
        l = (kLpSboxInv[l] ^ m ^ ks()) & 0xFF;
        h = (kLpSboxInv[h] ^ m ^ ks()) & 0xFF;
    }
    sch->keyIndex = ki;
    sch->seedIndex = si;
    return (h << 16) | (m << 8) | l;
}

int Lp_EncryptWithState(LpTimeState *st, int word) {
    if (st->level == AL0) return word;
    for (int i = 0; i < 8; ++i) S().txSchedule.seed[i] = st->seed[i];
    return Lp_EncryptWord(word, &S().txSchedule);
}

int Lp_DecryptWithState(LpTimeState *st, int word) { return DecryptWith(&S().rxSchedule, st, word); }

void Lp_TxTime(TodRecord *out) {
    if (S().hooks.txTime) {
        S().hooks.txTime(out);
        return;
    }
    Tod_Now(out);
    Tod_AddMilliseconds(out, AleModem_TxTimeLeft() + 392);
}

void Lp_PrepareTx() {
    LpChannelKey ck;
    ChannelKey(1, &ck);
    // Without a usable key the word goes in clear rather than under a stale
    // key or time.
    int level = AL0;
    if (ck.haveChannel && ck.haveKey) {
        if (ck.levels & (1 << AL2)) level = AL2;
        else if (ck.levels & (1 << AL1)) level = AL1;
    }
    if (level != AL0) Lp_LoadKey(&S().txSchedule, ck.k0, ck.k1);
    TodRecord when;
    Lp_TxTime(&when);
    Lp_InitTime(&S().tx, when);
    Lp_SetLevel(&S().tx, level);
    Lp_SetFrequency(&S().tx, ck.txFrequency);
}

void Lp_ProtectTxWord(std::uint32_t *value) {
    if (!value || !Enabled()) return;
    const int kind = static_cast<int>(*value >> 24);
    const int word = static_cast<int>(*value & 0xFFFFFF);
    const int prev = S().prevTxKind;
    S().prevTxKind = kind;
    switch (kind) {
    case TXKIND_PLAIN:
        Lp_CountWord(&S().tx);
        return;
    case TXKIND_PAIR_FIRST:
    case TXKIND_FRAME_FIRST:
        Lp_PrepareTx();
        break;
    case TXKIND_PAIR_SECOND:
        // A scanning phase may open with its second word; its time must be
        // taken now, not left from an earlier frame.
        if (prev != TXKIND_PAIR_FIRST) Lp_PrepareTx();
        S().tx.wordNumber = 1;
        break;
    case TXKIND_NEXT:
    case TXKIND_MESSAGE:
        Lp_CountWord(&S().tx);
        break;
    default:
        return;
    }
    Lp_BuildSeed(&S().tx);
    *value = static_cast<std::uint32_t>(Lp_EncryptWithState(&S().tx, word)) & 0xFFFFFF;
}

namespace {

// A test's hooks are read directly (they are plain functions); the station's
// own state only through the copy.
RxKeyCopy KeyForSearch() {
    if (S().hooks.isEnabled || S().hooks.channelKey) {
        RxKeyCopy c;
        c.enabled = Enabled();
        if (c.enabled) ChannelKey(0, &c.key);
        return c;
    }
    std::lock_guard<std::mutex> lock(S().keyCopyLock);
    return S().keyCopy;
}

}  // namespace

void Lp_PublishRxKey() {
    RxKeyCopy c;
    c.enabled = Enabled();
    if (c.enabled) ChannelKey(0, &c.key);
    std::lock_guard<std::mutex> lock(S().keyCopyLock);
    S().keyCopy = c;
}

int Lp_IsEnabledForSearch() { return KeyForSearch().enabled; }

void Lp_RxTimeNow(TodRecord *out) {
    if (S().hooks.rxTime) S().hooks.rxTime(out);
    else Tod_Now(out);
}

void Lp_SearchReading(std::uint32_t *word, const TodRecord &at) {
    if (!word) return;
    const RxKeyCopy k = KeyForSearch();
    if (!k.enabled) return;
    // Its own schedule and candidates: the receive state is the worker's.
    LpSchedule sch;
    Search search;
    SearchWord(*word & 0xFFFFFF, at, k.key, &sch, &search);
    *word = search.current < 0 ? kLpRejectWord
                               : static_cast<std::uint32_t>(search.cand[search.current].lastResult);
}

void Lp_OnRxWord(std::uint32_t *word) {
    TodRecord now;
    Lp_RxTimeNow(&now);
    Lp_OnRxWordAt(word, now);
}

namespace {

// The receive step's states, each given the word as read. A state that finds
// no reading returns false: the frame ends on the word.

// No frame followed: every candidate time and level is tried on the word.
bool RxSearch(std::uint32_t in, const TodRecord &at, std::uint32_t *out) {
    LpChannelKey ck;
    ChannelKey(0, &ck);
    Search search;
    SearchWord(in, at, ck, &S().rxSchedule, &search);
    for (int c = 0; c < LP_RX_CANDIDATES; ++c) {
        S().cand[c] = search.cand[c];
        S().candUsable[c] = search.usable[c];
        S().rxList[c] = search.list[c];
    }
    S().rxCount = search.count;
    S().rxCurrent = search.current;
    if (S().rxCurrent < 0) return false;
    S().rxState = search.state;
    *out = static_cast<std::uint32_t>(S().cand[S().rxCurrent].lastResult);
    return true;
}

// Several candidates read the first word: those that read this one too go on.
bool RxSeveral(std::uint32_t in, std::uint32_t *out) {
    int kept = 0, last = -1;
    for (int i = 0; i < S().rxCount; ++i) {
        const int c = S().rxList[i];
        Alt alts[ALT_COUNT];
        static const int kFromZero[] = {ALT_W1};
        static const int kOther[] = {ALT_W0, ALT_W2, ALT_FORWARD};
        const int pick = S().cand[c].wordNumber == 0 ? PickAlt(S().cand[c], kFromZero, 1, in, alts)
                                                   : PickAlt(S().cand[c], kOther, 3, in, alts);
        if (pick >= 0) {
            S().cand[c] = alts[pick].st;
            S().rxList[kept++] = c;
            last = c;
        }
    }
    // Candidates that came to the same time, word number and level read
    // every word alike: one of them is kept, else the receive step stays
    // here and a word the word test refuses (a command word with
    // characters outside the basic set) ends the frame.
    int distinct = 0;
    for (int i = 0; i < kept; ++i) {
        bool later = false;  // the later one stays, so the last kept is still `last`
        for (int j = i + 1; j < kept && !later; ++j) later = SameReading(S().cand[S().rxList[i]], S().cand[S().rxList[j]]);
        if (!later) S().rxList[distinct++] = S().rxList[i];
    }
    kept = distinct;
    S().rxCount = kept;
    if (kept == 0) {
        S().rxCurrent = -1;
        return false;
    }
    S().rxCurrent = last;
    *out = static_cast<std::uint32_t>(S().cand[last].lastResult);
    if (kept == 1) {
        int p = Preamble(*out);
        if (p == PREAMBLE_TIS || p == PREAMBLE_TWAS) S().rxState = LP_RX_TERMINATOR;
        else if (p == PREAMBLE_DATA && Preamble(S().lastRxWord) == PREAMBLE_TO) S().rxState = LP_RX_COUNTING;
        else S().rxState = LP_RX_PAIRS;
    }
    return true;
}

// The address words of a scanning phase, in pairs.
std::uint32_t RxPairs(LpTimeState &cur, std::uint32_t in) {
    if (cur.wordNumber == 1) {
        // A counted third word (the terminator after the two TO words of
        // a call) is preferred to a fresh-time reading that merely passes
        // the word test; a fresh time is expected to repeat the address.
        Alt alts[ALT_COUNT];
        static const int kOrder[] = {ALT_W2, ALT_W0, ALT_FORWARD};
        int pick = PickAlt(cur, kOrder, 3, in, alts);
        // A fresh time opens the next pair of a scanning phase: its word
        // repeats an address word just read, or has the preamble of the
        // pair before it (a group's addresses in turn). Any other reading
        // is a wrong seed's chance hit; it must not shadow the counted
        // third word, which may be a command word the word test refuses.
        if ((pick == ALT_W0 || pick == ALT_FORWARD) && !OpensNextPair(alts[pick].st.lastResult)) pick = -1;
        if (pick == ALT_W0 || pick == ALT_FORWARD) {
            cur = alts[pick].st;
            int p = Preamble(cur.lastResult);
            if (p == PREAMBLE_FROM || p == PREAMBLE_CMD) S().rxState = LP_RX_SEARCH;
            else if (p == PREAMBLE_DATA || p == PREAMBLE_TWAS || p == PREAMBLE_TIS)
                S().rxState = LP_RX_TERMINATOR;
        } else {
            cur.wordNumber = 2;
            Lp_BuildSeed(&cur);
            Lp_DecryptWithState(&cur, static_cast<int>(in));
            S().rxState = LP_RX_COUNTING_ON;
        }
        return static_cast<std::uint32_t>(cur.lastResult);
    }
    LpTimeState t;
    if (!Try(cur, 1, in, &t)) {
        S().rxState = LP_RX_SEARCH;
        return static_cast<std::uint32_t>(t.lastResult);
    }
    cur = t;
    int p = Preamble(t.lastResult);
    if (p == PREAMBLE_FROM || p == PREAMBLE_CMD) S().rxState = LP_RX_SEARCH;
    else if (p == PREAMBLE_DATA)
        S().rxState = Preamble(S().lastRxWord) == PREAMBLE_TO ? LP_RX_COUNTING : LP_RX_TERMINATOR;
    else if (p == PREAMBLE_TWAS || p == PREAMBLE_TIS) S().rxState = LP_RX_TERMINATOR;
    return static_cast<std::uint32_t>(cur.lastResult);
}

// Words counted on from the reading time.
std::uint32_t RxCounting(LpTimeState &cur, std::uint32_t in) {
    Lp_CountWord(&cur);
    Lp_BuildSeed(&cur);
    return static_cast<std::uint32_t>(Lp_DecryptWithState(&cur, static_cast<int>(in)));
}

// The terminator field: the same time and word, or the next.
bool RxTerminator(LpTimeState &cur, std::uint32_t in, std::uint32_t *out) {
    Alt alts[ALT_COUNT];
    static const int kFromOne[] = {ALT_W0, ALT_FORWARD};
    static const int kOther[] = {ALT_W1};
    const int pick = cur.wordNumber == 1 ? PickAlt(cur, kFromOne, 2, in, alts)
                                         : PickAlt(cur, kOther, 1, in, alts);
    if (pick < 0) return false;
    cur = alts[pick].st;
    *out = static_cast<std::uint32_t>(cur.lastResult);
    return true;
}

// AMD text goes in clear; the first word that is no text is protected again.
std::uint32_t RxText(LpTimeState &cur, std::uint32_t in) {
    Lp_CountWord(&cur);
    if (TextWord(in)) {
        cur.lastResult = static_cast<int>(in);
    } else {
        Lp_BuildSeed(&cur);
        Lp_DecryptWithState(&cur, static_cast<int>(in));
        S().rxState = LP_RX_COUNTING_ON;
    }
    return static_cast<std::uint32_t>(cur.lastResult);
}

// A counted number of DTM data words or DBM blocks goes in clear.
std::uint32_t RxPlain(LpTimeState &cur, std::uint32_t in) {
    Lp_CountWord(&cur);
    if (S().rxRemaining > 0) {
        cur.lastResult = static_cast<int>(in);
        S().rxRemaining -= 1;
    } else {
        Lp_BuildSeed(&cur);
        Lp_DecryptWithState(&cur, static_cast<int>(in));
        S().rxState = LP_RX_COUNTING_ON;
    }
    return static_cast<std::uint32_t>(cur.lastResult);
}

}  // namespace

void Lp_OnRxWordAt(std::uint32_t *word, const TodRecord &at) {
    if (!word || !Enabled()) return;
    const std::uint32_t in = *word & 0xFFFFFF;
    std::uint32_t out = in;
    bool read = true;
    const int state = S().rxState;
    // The states that follow a candidate leave a word as read without one.
    LpTimeState *cur = S().rxCurrent >= 0 ? &S().cand[S().rxCurrent] : nullptr;
    switch (state) {
    case LP_RX_SEARCH: read = RxSearch(in, at, &out); break;
    case LP_RX_SEVERAL: read = RxSeveral(in, &out); break;
    case LP_RX_PAIRS:
        if (cur) out = RxPairs(*cur, in);
        break;
    case LP_RX_COUNTING:
    case LP_RX_COUNTING_ON:
        if (cur) out = RxCounting(*cur, in);
        break;
    case LP_RX_TERMINATOR:
        if (cur) read = RxTerminator(*cur, in, &out);
        break;
    case LP_RX_AMD_TEXT:
        if (cur) out = RxText(*cur, in);
        break;
    case LP_RX_DTM_DATA:
    case LP_RX_DBM_BLOCKS:
        if (cur) out = RxPlain(*cur, in);
        break;
    default:
        S().rxState = LP_RX_SEARCH;
        break;
    }
    if (!read) {
        EndFrame();
        *word = kLpRejectWord;
        return;
    }
    if (S().rxCurrent >= 0) {
        S().prevRxWord = S().lastRxWord;
        S().lastRxWord = out;
    }
    *word = out;
}

void Lp_ResetRx() { S().rxState = LP_RX_SEARCH; }
void Lp_SetRxAmdText() { S().rxState = LP_RX_AMD_TEXT; }
void Lp_SetRxPlainWords(int n) {
    S().rxRemaining = n > 0 ? n : 0;
    S().rxState = LP_RX_DTM_DATA;
}
void Lp_SetRxPlainBlocks(int n) {
    S().rxRemaining = n > 0 ? n : 0;
    S().rxState = LP_RX_DBM_BLOCKS;
}

int Lp_GetLevel() {
    if (!Enabled() || S().rxCurrent < 0) return AL0;
    return S().cand[S().rxCurrent].level;
}

int Lp_GetRxState() { return S().rxState; }
int Lp_GetRxCurrent() { return S().rxCurrent; }

void Lp_SetFrameEnd(void (*endFrame)()) { S().frameEnd = endFrame; }

void Lp_SetHooksForTest(const LpHooks *hooks) { S().hooks = hooks ? *hooks : LpHooks{}; }
