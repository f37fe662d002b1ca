#include "ale/word/word_decoder.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/word/ale_trace.h"
#include "ale/word/ale_word.h"
#include "ale/word/golay.h"
#include "ale/word/soft_word.h"
#include "ale/word/word_modes.h"
#include "audio/fsk8.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "platform/wake.h"

namespace {

void QueueCallEvent(int event);

static_assert(kAleSoftOffsets == kFskOffsets, "the decoders keep the demodulator's hypotheses");
static_assert(kAleToneHistory == kFskToneHistory, "the demodulator keeps the history read");
void StationToneLevels(int position, float (*levels)[8]) {
  FskToneLevels t;
  FskDemod_GetToneLevelsAtPhase(position, &t);
  std::memcpy(levels, t.level, sizeof t.level);
}
void StationToneLevelsAgo(int samplesAgo, float (*levels)[8]) {
  FskToneLevels t;
  FskDemod_GetToneLevelsAgo(samplesAgo, &t);
  std::memcpy(levels, t.level, sizeof t.level);
}

// Word sync from soft decisions. A reading that fits its symbols loosely and decodes
// to an acceptable word is a candidate; the first opens a short window in which every
// decoder's readings are gathered. At its close each candidate, best first, is read
// again at the timing that gives its word's own tones the most level (the grid's four
// phases leave a reading up to 8 samples off); the first that then fits as only a
// received word does begins the frame. So the frame starts on its first word, read
// where it lies, and not on a neighbouring reading that happened to pass.
constexpr int kSyncWindowTicks = 2;
// A redundancy pattern shows ten bits of a word's second copy repeated in its third; the
// word is complete at most 88 bits (30 symbols) later, and considered within the
// window after that.
constexpr int kMarkConfirmSymbols = 30 + kSyncWindowTicks + 1;
constexpr int kSyncCandidates = 8;
struct SyncCandidate {
  int decoder = 0;
  int age = 0;            // symbols since the reading was complete
  float score = 0.0f;     // the summed level of its word's tones
  uint32_t word = 0;      // as read (the worker takes it through the protection step)
  uint32_t reading = 0;   // through a fresh protection search: decides acceptance
  uint32_t rawWord = 0;   // as decoded
  int offset = 0;         // its frequency hypothesis
  bool strict = false;    // within the configured hard limits as read
  float fit = 0.0f;       // of its reading (after Refine, of the reading at its timing)
  bool onset = false;     // read again, it starts in silence (StartsInSilence)
  int signalFrom = 0;     // then the symbol of the reading its signal begins at
  AleEventRecord record{};
  TodRecord at{};         // when it was read
};
// A frame's first word read early, its first symbols the silence (or noise) before
// the transmission and its last the word's first symbols, gives copies that agree as
// far as they hold the word: 16 or 17 symbols early they are its bits shifted by one
// or two, and often decode (the TO "NET" word of an AQC-ALE net call so read is
// THIS IS "4D@", fit 0.87, and every listening station began a 2G frame on it). Such
// a reading has far less level in its first symbols than in its last, and begins no
// frame at once: it is held while the word it may be the start of completes. A
// reading that ends within that time and fits clearly better (the word at its true
// boundary) begins the frame instead; else the held one does when the time is up,
// its word times kept. A frame's first word that merely faded in is read as before,
// a little later.
// The wait is that of the word the reading may be the start of: read s symbols early,
// its signal begins s symbols in and that word completes s symbols later. Well above
// the noise the few strong symbols at the end of a reading fit some word well whatever
// the rest holds (a fit weighs each symbol by its level): at 15 dB a reading with 6
// symbols of an AQC-ALE answer, 43 early, decoded to a DATA word, fit 0.89, began the
// frame before the answer's TO word had completed, and that word was lost. A reading
// whose signal holds at most one copy of its word (it begins kOnsetHoldSymbols in or
// later) is never a frame's first word: its redundancy checked nothing. Nor is one
// that ends as far into the silence after a transmission (at 30 dB a reading 48
// symbols past an AQC-ALE frame's end, fit 0.91, began a second frame). Both only
// when the weak part is silence (WeakPartIsSilence): a word whose first or last
// symbols lie in a fade is held, or taken, as before; lost, its frame began a word
// later and a call on a CCIR poor path failed.
constexpr int kOnsetLeadSymbols = 12;   // the mean strongest level of these first ...
constexpr int kOnsetTailSymbols = 24;   // ... against these last symbols
constexpr float kOnsetRatio = 0.7f;
// Read 33 symbols early or more, a word's reading holds at most one copy of it.
constexpr int kOnsetHoldSymbols = 33;
// Symbols waited beyond that word's end: the search's window, two for the estimate of
// where the signal begins and one for Refine's timing.
constexpr int kOnsetHoldSlack = kSyncWindowTicks + 3;
constexpr float kOnsetMargin = 0.02f;
struct Acquisition {
  bool pending = false;
  int window = 0;         // symbols since the window opened
  int count = 0;
  SyncCandidate cand[kSyncCandidates];
};
// In word sync: readings that complete away from the frame's word boundaries may be
// the first word of a frame that began while this one was still followed (an answer
// right after a call). The best are kept for one word time; a bad word read at the
// next boundary then ends this frame on that frame's first word rather than on noise,
// and is held a few symbols in case that first word is just completing.
constexpr int kHoldTicks = 3;
// After a terminator word (THIS IS, THIS WAS, or a DATA or REP word carrying its
// address on) the frame may be over. When the first symbols of the next word carry
// no more level at the frame's frequency than noise does, and far less than that
// word's own tones had, the sender has stopped: the frame ends there, not a word
// time later when the next reading fails, and the answer goes out that much sooner.
// A weak or fading signal never passes both bounds, so it keeps the word-time end.
constexpr int kEndSymbols = 6;
constexpr float kEndOfSignal = 0.25f;  // of the word's own tone level
constexpr float kEndOfNoise = 1.4f;    // of the strongest other tone, as noise shows it
struct FrameEndWatch {
  bool pending = false;   // a good word's end awaits its decision
  bool terminator = false;  // the words so far end in a terminator field
  bool posted = false;    // the frame's end went out early
  int offset = 0;         // the word's frequency hypothesis
  float own = 0.0f;       // its own tones' mean level
  float noise = 0.0f;     // the mean of the strongest of its other tones
};
struct HeldStart {
  bool on = false;
  SyncCandidate c;  // read again; its age goes on
  int position = 0; // its timing
};
struct HeldWord {
  bool on = false;
  int ticks = 0;
  AleEventRecord ev{};
};
// Words go to the worker by value: a record is copied in and copied out
// under the lock, so no slot can be rewritten while it waits.
struct EventQueue {
  std::mutex lock;
  AleEventRecord ring[kAleEventQueueSize];
  int head = 0;
  int count = 0;
  int capacity = kAleEventQueueSize;
  unsigned dropped = 0;
};

// A reading left undone: its word, fit and the rest are never looked at, only its hard
// decisions may be (through the redundancy mark of the decoder's next shift), and
// those are one of the two hypotheses the reading could end on. It runs, on the same
// levels, before anything else reads or changes the decoder.
struct Deferred {
  bool on = false;
  int first = 0;    // the hypotheses of SoftDecode
  int second = -1;
  uint8_t firstBits[kAleWordBits];  // their hard decisions
  uint8_t secondBits[kAleWordBits];
};

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  // The protection layer above, as the engine installed it.
  WordProtection protection;
  const AleRxPort *port = nullptr;  // null: the default port
  // Audio-thread state of the word layer.
  WordDecoder dec[4];
  int phase[4] = {0, 16, 32, 48};
  int selected = 0;
  int readPos = 0;  // where the selected decoder reads in word sync
  int bitsSinceWord = 0;
  uint32_t symbols = 0;  // symbols received, never 0 once one is in
  uint32_t lastWord = 0;
  uint32_t lastGoodWord = 0;  // the frame's last word read good (0: none yet)
  // The symbol count at which the last word read good ended (0: none): no frame
  // begins on a reading that overlaps it (OverlapsWordReadGood).
  uint32_t lastGoodEnd = 0;
  // The frame's first repeated word has been checked against the other offsets of
  // its period (OffGridOnRepeat).
  bool gridChecked = false;
  bool burstSkipDone = false;
  // The kind of the frame followed (AQC-ALE or 2G), fixed at its first word: the
  // acceptance mark moves with every reading the watch considers in sync.
  bool frameAqc = false;
  Acquisition acq;
  Acquisition watch;
  HeldStart start;  // a frame's first word that starts in silence, out of word sync
  HeldWord held;
  FrameEndWatch end;
  WordDecoder refine;  // the work copy of Refine
  // Set by a decoder reset from any thread; the audio thread drops its window.
  std::atomic<bool> dropAcquisition{false};
  // Word syncs the audio thread has begun (one serial each) and the one whose
  // records the worker takes. A frame begin and a reset after a frame never
  // cross: both happen under the lock.
  std::mutex syncLock;
  std::atomic<unsigned> frameBegun{0};
  std::atomic<unsigned> frameTaken{0};
  // Redundancy patterns seen since the last query, read by other threads.
  std::atomic<int> syncSeen{0};
  std::atomic<int> markSeen{0};  // redundancy patterns alone
  // Symbols left until the word of the newest redundancy pattern, read out of word sync
  // with tone levels, is complete and has been considered (0: none pending).
  std::atomic<int> markPending{0};
  // The frame whose word sync a parser error dropped (0: none), set by the worker;
  // the audio thread posts its missed word times.
  std::atomic<unsigned> lapseFrame{0};
  unsigned missedFrame = 0;  // audio thread: the frame missedWords counts for
  int missedWords = 0;
  // The words a bad reading is compared with: set by the worker, read by the audio
  // thread once per bad word.
  std::mutex knownLock;
  uint32_t known[kAleKnownWords] = {};
  int knownCount = 0;
  EventQueue events;
  // Readings out of word sync left undone (Consider): their decoder's votes rule them
  // out as candidates whatever word they give.
  Deferred deferred[4];
  bool deferReadings = true;  // false: every reading runs (tests compare the two)
  // Per decoder, how many of its last shifts (up to a word's 49) brought no level at
  // all in; anything else that writes its levels sets it to 0.
  int silentSymbols[4] = {};
  // Per decoder, the strongest tone of each stored symbol at each hypothesis, kept as
  // the symbols come in (what the search looks at first in every reading); anything
  // else that writes its levels marks it stale.
  struct Rows {
    bool valid = false;
    float max[kAleBlockSymbols][kAleSoftOffsets];
    uint8_t hard[kAleBlockSymbols][kAleSoftOffsets];  // its tribit, the first of equals
  } rows[4];
  AleDeferredCounts deferredCounts;
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_WORD_DECODER); }

void ProtectionRxTime(TodRecord *out) {
  if (S().protection.rxTime) S().protection.rxTime(out);
  else Tod_Now(out);
}
void ProtectionSearchReading(uint32_t *word, const TodRecord &at) {
  if (S().protection.searchReading) S().protection.searchReading(word, at);
}
// The reading of the word taken last while protection is on, else the word as read.
uint32_t LastReading(uint32_t asRead) {
  const bool on = S().protection.isEnabledForSearch && S().protection.isEnabledForSearch();
  return on ? AleRx_GetLastReading() : asRead;
}
void ProtectionResetRx() {
  if (S().protection.resetRx) S().protection.resetRx();
}
const AleRxPort kDefaultPort = {
    FskDemod_GetSymbolAtPhase, FskDemod_HasWordSync,  FskDemod_SetWordSync,
    FskDemod_ClearWordSync,    FskDemod_SetSymbolPhase, FskDemod_GetSinadRatio,
    AleUtil_IsAcceptableWord,  QueueCallEvent,        AleRx_IsAqcWord,
    AleRx_IsDbmReceive,        ProtectionRxTime,      ProtectionSearchReading,
    LastReading,               StationToneLevels,     StationToneLevelsAgo,
};

const AleRxPort *Port() { return S().port ? S().port : &kDefaultPort; }

void BeginWordSync() {
  std::lock_guard<std::mutex> g(S().syncLock);
  S().frameBegun.fetch_add(1);
  Port()->setWordSync();
}

void PostEvent(const AleEventRecord &rec) {
  unsigned dropped = 0;
  {
    std::lock_guard<std::mutex> g(S().events.lock);
    if (S().events.count < S().events.capacity) {
      AleEventRecord &slot = S().events.ring[(S().events.head + S().events.count) % S().events.capacity];
      slot = rec;
      slot.frame = S().frameBegun.load();
      ++S().events.count;
    } else {
      dropped = ++S().events.dropped;
    }
  }
  if (dropped == 0) {
    Platform_WakeWorker();
    return;
  }
  Ale_Print("ERROR ALE Word Queue Overflowed (%u lost)\n", dropped);
}

// The frame begin travels through the word queue ahead of the frame's first
// word, so the worker sees it in order and resets nothing behind the parser.
void QueueCallEvent(int event) {
  AleEventRecord ev;
  std::memset(&ev, 0, sizeof ev);
  ev.id = event;
  PostEvent(ev);
}

int Majority(uint8_t a, uint8_t b, uint8_t c) { return (a & b) | (a & c) | (b & c); }

void BuildRecord(const WordDecoder &d, uint32_t word, const TodRecord &at, AleWordRecord *rec) {
  rec->word = word & 0xFFFFFF;
  rec->rxTime = at;
  rec->voteErrors = d.voteErrors;
  rec->golayErrors = d.golayErrors;
  rec->sinad = Port()->getSinadRatio();
  rec->missed = 0;
  rec->symbol = S().symbols;
  // With tone levels the fit tells a word from noise, however many bits the decoder
  // corrected and however many hard votes of the copies disagree: near the noise floor
  // the votes drop one good word in twenty and still let a wrong one through, where
  // the fit keeps both far fewer.
  if (d.soft)
    rec->bad = d.fit < kWordFitFrame ? 1 : 0;
  else
    rec->bad = (d.golayErrors > Ale_Db().GetFrameErrors() || d.voteErrors > Ale_Db().GetFrameVotes()) ? 1 : 0;
  std::memcpy(rec->bits, d.reg, kAleWordBits);
}

// A word goes to the worker; the console's BER and SINAD texts show it.
void PostWord(const AleEventRecord &ev) {
  Display_FormatBer(ev.word.voteErrors);
  Display_FormatSinad(float(ev.word.sinad));
  PostEvent(ev);
}

void Deliver(const WordDecoder &d, uint32_t word, const TodRecord &at) {
  AleEventRecord ev;
  ev.id = EV_ALE_WORD;
  BuildRecord(d, word, at, &ev.word);
  PostWord(ev);
}

void LeaveDeferred(int d, int tribit, bool readingFollows);
void SummariseRow(const float (*levels)[8], float *max, uint8_t *hard);

// readingFollows: the decoder's reading (Consider) comes right after the shift.
void ReadAndShift(int d, int position, bool readingFollows = false) {
  int tribit = 0;
  float level = 0.0f;
  Port()->getSymbolAtPhase(position, &tribit, &level);
  if (S().deferred[d].on) LeaveDeferred(d, tribit, readingFollows);
  if (Port()->getToneLevelsAtPhase) {
    float levels[kAleSoftOffsets][8];
    Port()->getToneLevelsAtPhase(position, levels);
    WordDecoder &dec = S().dec[d];
    WordSync_ShiftSoft(&dec, tribit, level, levels);
    static const float kNone[kAleSoftOffsets][8] = {};
    int &silent = S().silentSymbols[d];
    silent = std::memcmp(levels, kNone, sizeof kNone) != 0 ? 0 : silent < kAleBlockSymbols ? silent + 1 : silent;
    // The newest symbol's slot of the ring.
    SummariseRow(dec.tones[(dec.toneHead + dec.toneCount - 1) % kAleBlockSymbols],
                 S().rows[d].max[(dec.toneHead + dec.toneCount - 1) % kAleBlockSymbols],
                 S().rows[d].hard[(dec.toneHead + dec.toneCount - 1) % kAleBlockSymbols]);
  } else {
    WordSync_Shift(&S().dec[d], tribit, level);
    S().silentSymbols[d] = 0;
    S().rows[d].valid = false;
  }
  // Read with tone levels, a word is confirmed by its reading (SoftAcquire): ten bits
  // that repeat pass on noise about once a second, which kept a scanning station
  // listening to noise.
  if (S().dec[d].syncMark) {
    S().markSeen.store(1, std::memory_order_relaxed);
    if (!Port()->getToneLevelsAtPhase) S().syncSeen.store(1, std::memory_order_relaxed);
    else if (!Port()->hasWordSync()) S().markPending.store(kMarkConfirmSymbols, std::memory_order_relaxed);
  }
}

void ReadAndShift(int d) { ReadAndShift(d, S().phase[d]); }

// Shifts a tribit into a register of 147 bits, its top bit first; true when the newest
// ten bits then repeat those 49 before (the redundancy mark).
bool ShiftTribit(uint8_t *reg, int tribit) {
  for (int b = 2; b >= 0; --b) {
    std::memmove(reg, reg + 1, kAleWordBits - 1);
    reg[kAleWordBits - 1] = uint8_t((tribit >> b) & 1);
  }
  return std::memcmp(reg + 137, reg + 88, 10) == 0;
}

// The votes of the copies as they stand in reg (the receiver's "BER").
int CountVoteErrors(const uint8_t *r) {
  int agree = 0;
  for (int i = 0; i < 48; ++i)
    if (r[i] == r[i + 49] && r[i] == r[i + 98]) ++agree;
  return 48 - agree;
}

// The largest of eight levels, four at a time (levels are never NaN).
float MaxOfEight(const float *t) {
  typedef float Quad __attribute__((vector_size(16)));
  Quad a, b;
  std::memcpy(&a, t, sizeof a);
  std::memcpy(&b, t + 4, sizeof b);
  const Quad m = a > b ? a : b;
  const float lo = m[0] > m[1] ? m[0] : m[1], hi = m[2] > m[3] ? m[2] : m[3];
  return lo > hi ? lo : hi;
}

// One symbol's strongest tone at each hypothesis: its level and tribit (the first of
// equals), as HardBits and Hypotheses find them.
void SummariseRow(const float (*levels)[8], float *max, uint8_t *hard) {
  for (int h = 0; h < kAleSoftOffsets; ++h) {
    const float *t = levels[h];
    const float m = MaxOfEight(t);
    int k = 0;
    while (t[k] != m) ++k;
    max[h] = m;
    hard[h] = uint8_t(k);
  }
}

// The hard decisions of the decoder's levels at frequency hypothesis q: the
// strongest tone of each symbol (the first of equals).
void HardBits(const WordDecoder &d, int q, uint8_t *reg) {
  for (int s = 0; s < kAleBlockSymbols; ++s) {
    const float *t = d.tones[(d.toneHead + s) % kAleBlockSymbols][q];
    const float m = MaxOfEight(t);
    int hard = 0;
    while (t[hard] != m) ++hard;  // the first of equals
    for (int b = 0; b < 3; ++b) reg[3 * s + b] = uint8_t((hard >> (2 - b)) & 1);
  }
}

// Digital silence (a sound card's input with nothing on it) gives windows without
// any level at all, read hundreds of times a second: their reading is always the
// same, so it is made once.
bool NoLevel(const float (*levels)[8]) {
  static const float kZero[kAleBlockSymbols][8] = {};
  return std::memcmp(levels, kZero, sizeof kZero) == 0;
}
const SoftWordResult &SilentReading() {
  static const SoftWordResult r = [] {
    static const float kZero[kAleBlockSymbols][8] = {};
    return SoftWord_DecodeTones(kZero);
  }();
  return r;
}

// Reads the word of the decoder's levels at frequency hypothesis q.
void SoftDecodeAt(WordDecoder *d, int q) {
  float levels[kAleBlockSymbols][8];
  for (int s = 0; s < kAleBlockSymbols; ++s)
    std::memcpy(levels[s], d->tones[(d->toneHead + s) % kAleBlockSymbols][q], sizeof levels[s]);
  HardBits(*d, q, d->reg);
  d->voteErrors = CountVoteErrors(d->reg);
  int b = 0;
  for (int i = 1; i < 48; i += 2) b = (b << 1) | Majority(d->reg[i], d->reg[i + 49], d->reg[i + 98]);
  d->wordB = b;
  const bool silent = NoLevel(levels);
  const SoftWordResult r = silent ? SilentReading() : SoftWord_DecodeTones(levels);
  d->word = int(r.word);
  d->golayErrors = r.corrections;
  d->soft = 1;
  d->offset = q;
  if (silent) {  // what the fit and the test below give
    d->fit = 0.0f;
    d->fitLevel = 0.0f;
    return;
  }
  d->fit = SoftWord_Fit(r.word, levels, &d->fitLevel);
  // A symbol without any level is digital silence, not a faded tone: the few symbols
  // with signal would otherwise fit whatever word they half form.
  for (int s = 0; s < kAleBlockSymbols; ++s) {
    float m = 0.0f;
    for (int k = 0; k < 8; ++k) m = levels[s][k] > m ? levels[s][k] : m;
    if (m <= 0.0f) {
      d->fit = 0.0f;
      d->fitLevel = 0.0f;
      break;
    }
  }
}

constexpr float kAliasMargin = 0.05f;

// The frequency hypothesis SoftDecode reads a word at first (the one whose strongest
// tones hold the most level over the word; a tie keeps the nominal frequency), and the
// one about a tone step away it may read it at again (-1: none).
void HypothesesFromSums(const float *sum, int *first, int *second);

void Hypotheses(const WordDecoder &d, int *first, int *second) {
  float sum[kAleSoftOffsets];
  for (int h = 0; h < kAleSoftOffsets; ++h) {
    sum[h] = 0.0f;
    for (int s = 0; s < kAleBlockSymbols; ++s) sum[h] += MaxOfEight(d.tones[s][h]);
  }
  HypothesesFromSums(sum, first, second);
}

void HypothesesFromSums(const float *sum, int *first, int *second) {
  int q = kAleSoftOffsets / 2;
  for (int h = 0; h < kAleSoftOffsets; ++h)
    if (sum[h] > sum[q]) q = h;
  int other = -1;
  for (int h = 0; h < kAleSoftOffsets; ++h) {
    const int apart = h > q ? h - q : q - h;
    if (apart >= 7 && apart <= 9 && (other < 0 || sum[h] > sum[other])) other = h;
  }
  *first = q;
  *second = other;
}

// Reads the word at hypothesis q and, when it does not fit well, at `other` too
// (Hypotheses gives both).
int ReadAtHypotheses(WordDecoder *d, int q, int other) {
  SoftDecodeAt(d, q);
  if (d->fit >= kWordFitSync) return d->golayErrors;
  // A hypothesis about 250 Hz (the tone spacing) away holds seven of the word's eight
  // tones too, and near the noise floor the eighth does not always tell them apart
  // (a signal 100 Hz or more off has one in the bank): the word is read there too,
  // and kept when it fits clearly better (the wrong one of the two fits its word far
  // worse; on noise, taking the better of two fits would make noise pass more often).
  if (other < 0) return d->golayErrors;
  struct Reading {
    uint8_t reg[kAleWordBits];
    int voteErrors, golayErrors, word, wordB, offset;
    float fit, fitLevel;
  } first;
  std::memcpy(first.reg, d->reg, sizeof first.reg);
  first.voteErrors = d->voteErrors;
  first.golayErrors = d->golayErrors;
  first.word = d->word;
  first.wordB = d->wordB;
  first.offset = d->offset;
  first.fit = d->fit;
  first.fitLevel = d->fitLevel;
  SoftDecodeAt(d, other);
  if (d->fit > first.fit + kAliasMargin) return d->golayErrors;
  std::memcpy(d->reg, first.reg, sizeof first.reg);
  d->voteErrors = first.voteErrors;
  d->golayErrors = first.golayErrors;
  d->word = first.word;
  d->wordB = first.wordB;
  d->offset = first.offset;
  d->fit = first.fit;
  d->fitLevel = first.fitLevel;
  return d->golayErrors;
}

int SoftDecode(WordDecoder *d) {
  int q = 0, other = -1;
  Hypotheses(*d, &q, &other);
  return ReadAtHypotheses(d, q, other);
}

// Decoder d's row summaries, made afresh when stale.
const ModuleState::Rows &RowsOf(int d) {
  ModuleState::Rows &r = S().rows[d];
  if (!r.valid) {
    for (int s = 0; s < kAleBlockSymbols; ++s) SummariseRow(S().dec[d].tones[s], r.max[s], r.hard[s]);
    r.valid = true;
  }
  return r;
}

// Hypotheses and HardBits of decoder d, from its row summaries (the same sums, in
// the same order, and the same tribits).
void HypothesesOf(int d, int *first, int *second) {
  const ModuleState::Rows &r = RowsOf(d);
  float sum[kAleSoftOffsets];
  for (int h = 0; h < kAleSoftOffsets; ++h) {
    sum[h] = 0.0f;
    for (int s = 0; s < kAleBlockSymbols; ++s) sum[h] += r.max[s][h];
  }
  HypothesesFromSums(sum, first, second);
}

void HardBitsOf(int d, int q, uint8_t *reg) {
  const ModuleState::Rows &r = RowsOf(d);
  const int head = S().dec[d].toneHead;
  for (int s = 0; s < kAleBlockSymbols; ++s) {
    const int hard = r.hard[(head + s) % kAleBlockSymbols][q];
    for (int b = 0; b < 3; ++b) reg[3 * s + b] = uint8_t((hard >> (2 - b)) & 1);
  }
}

// A decoder's levels all zero at every hypothesis (digital silence).
// Known so when the decoder's last 49 shifts brought no level in.
bool SilentWindow(int d) { return S().silentSymbols[d] >= kAleBlockSymbols; }

// Runs decoder d's reading left undone, on the levels it was left with.
void Settle(int d) {
  if (!S().deferred[d].on) return;
  S().deferred[d].on = false;
  ++S().deferredCounts.runLater;
  SoftDecode(&S().dec[d]);
}

// Leaves decoder d's reading undone when its hard decisions at both hypotheses it
// could end on disagree between the copies more than either limit allows (Consider
// then turns it down whatever its word and fit). Noise is turned down so in about 19
// readings of 20; a word at -10 dB is not.
// first and second: the reading's hypotheses (Hypotheses).
bool Defer(int d, int first, int second) {
  if (!S().deferReadings) return false;
  const int most = std::max(Ale_Db().GetSyncVotes(), Ale_Db().GetFrameVotes());
  Deferred &w = S().deferred[d];
  HardBitsOf(d, first, w.firstBits);
  if (CountVoteErrors(w.firstBits) <= most) return false;
  if (second >= 0) {
    HardBitsOf(d, second, w.secondBits);
    if (CountVoteErrors(w.secondBits) <= most) return false;
  }
  w.on = true;
  w.first = first;
  w.second = second;
  ++S().deferredCounts.deferred;
  return true;
}

// Before decoder d with a reading left undone shifts tribit in. When its reading
// follows the shift (and rewrites every bit) and both hypotheses give the same
// redundancy mark, the first one's hard decisions stand in; else the reading runs.
void LeaveDeferred(int d, int tribit, bool readingFollows) {
  Deferred &w = S().deferred[d];
  WordDecoder &dec = S().dec[d];
  if (readingFollows) {
    bool same = true;
    if (w.second >= 0) {
      uint8_t a[kAleWordBits], b[kAleWordBits];
      std::memcpy(a, w.firstBits, sizeof a);
      std::memcpy(b, w.secondBits, sizeof b);
      same = ShiftTribit(a, tribit) == ShiftTribit(b, tribit);
    }
    if (same) {
      std::memcpy(dec.reg, w.firstBits, sizeof w.firstBits);
      w.on = false;
      return;
    }
  }
  Settle(d);
}

}  // namespace

bool WordSync_TakeKnownWord(WordDecoder *d, const uint32_t *words, int count) {
  if (!d->soft || d->toneCount != kAleBlockSymbols) return false;
  float levels[kAleBlockSymbols][8];
  for (int s = 0; s < kAleBlockSymbols; ++s)
    std::memcpy(levels[s], d->tones[(d->toneHead + s) % kAleBlockSymbols][d->offset], sizeof levels[s]);
  const uint32_t decoded = uint32_t(d->word) & 0xFFFFFF;
  // The best candidate must beat the decode and the runner-up by the margin.
  int best = -1;
  float bestFit = 0.0f, bestLevel = 0.0f, rival = d->fit;
  for (int i = 0; i < count; ++i) {
    const uint32_t w = words[i] & 0xFFFFFF;
    bool seen = w == decoded;  // its fit is the decode's
    for (int j = 0; j < i && !seen; ++j) seen = (words[j] & 0xFFFFFF) == w;
    if (seen) continue;
    float level = 0.0f;
    const float fit = SoftWord_Fit(w, levels, &level);
    if (fit > bestFit) {
      if (best >= 0 && bestFit > rival) rival = bestFit;
      best = i;
      bestFit = fit;
      bestLevel = level;
    } else if (fit > rival) {
      rival = fit;
    }
  }
  if (best < 0 || bestFit < kWordFitFrame || bestFit < rival + kWordFitKnownMargin) return false;
  d->word = int(words[best] & 0xFFFFFF);
  d->fit = bestFit;
  d->fitLevel = bestLevel;
  return true;
}

void AleModem_SetKnownWords(const uint32_t *words, int count) {
  std::lock_guard<std::mutex> g(S().knownLock);
  S().knownCount = 0;
  for (int i = 0; i < count && words && S().knownCount < kAleKnownWords; ++i)
    S().known[S().knownCount++] = words[i] & 0xFFFFFF;
}

int AleModem_GetKnownWords(uint32_t *out, int max) {
  std::lock_guard<std::mutex> g(S().knownLock);
  for (int i = 0; i < S().knownCount && i < max && out; ++i) out[i] = S().known[i];
  return S().knownCount;
}

void AleModem_SetProtection(const WordProtection &protection) { S().protection = protection; }

void AleModem_SetRxPort(const AleRxPort *port) { S().port = port; }
const AleRxPort *AleModem_DefaultRxPort() { return &kDefaultPort; }

namespace {

void ShiftBits(WordDecoder *d, int tribit, float level) {
  d->syncMark = ShiftTribit(d->reg, tribit) ? 1 : 0;
  d->level = level;
}

}  // namespace

void WordSync_Shift(WordDecoder *d, int tribit, float level) {
  ShiftBits(d, tribit, level);
  d->toneCount = 0;  // a symbol without levels: the next 49 decode hard
}

void WordSync_ShiftSoft(WordDecoder *d, int tribit, float level, const float (*levels)[8]) {
  ShiftBits(d, tribit, level);
  int at;
  if (d->toneCount < kAleBlockSymbols) {
    at = (d->toneHead + d->toneCount) % kAleBlockSymbols;
    ++d->toneCount;
  } else {
    at = d->toneHead;
    d->toneHead = (d->toneHead + 1) % kAleBlockSymbols;
  }
  std::memcpy(d->tones[at], levels, sizeof d->tones[at]);
}

int WordSync_Decode(WordDecoder *d) {
  if (d->toneCount == kAleBlockSymbols) return SoftDecode(d);
  d->soft = 0;
  d->fit = 0.0f;
  d->fitLevel = 0.0f;
  d->offset = kAleSoftOffsets / 2;
  const uint8_t *r = d->reg;
  d->voteErrors = CountVoteErrors(r);
  int a = 0, b = 0;
  for (int i = 0; i < 48; i += 2) {
    a = (a << 1) | Majority(r[i], r[i + 49], r[i + 98]);
    b = (b << 1) | Majority(r[i + 1], r[i + 50], r[i + 99]);
  }
  d->wordB = b;
  int ca = 0, cb = 0;
  uint8_t ea = 0, eb = 0;
  Golay_Decode((a >> 12) & 0xFFF, a & 0xFFF, &ca, &ea);
  Golay_Decode((b >> 12) & 0xFFF, (b & 0xFFF) ^ 0xFFF, &cb, &eb);
  d->word = (ca << 12) | cb;
  d->golayErrors = ea > eb ? ea : eb;
  return d->golayErrors;
}

namespace {

// Reads the 49 symbols of a word whose last window ended `ago` samples back.
bool ReadWordAgo(int ago, WordDecoder *w) {
  if (!Port()->getToneLevelsAgo || ago < 0 ||
      ago + (kAleBlockSymbols - 1) * 64 >= kAleToneHistory)
    return false;
  w->toneHead = 0;
  w->toneCount = kAleBlockSymbols;
  for (int s = 0; s < kAleBlockSymbols; ++s)
    Port()->getToneLevelsAgo(ago + (kAleBlockSymbols - 1 - s) * 64, w->tones[s]);
  return true;
}

// The summed level of a word's own tones (its symbols sym) in a reading, at one
// frequency hypothesis.
float WordLevel(const WordDecoder &w, const uint8_t (&sym)[kAleBlockSymbols], int q) {
  float sum = 0.0f;
  for (int s = 0; s < kAleBlockSymbols; ++s)
    sum += w.tones[(w.toneHead + s) % kAleBlockSymbols][q][sym[s]];
  return sum;
}

// A frame's words lie on its grid, 392 ms apart: a reading that overlaps a word read
// good is that word read off its boundary (a run of repeated words read 17 symbols
// off gives three copies that agree and a word that decodes), never the first word
// of another frame, which begins after the one before it ends. A few symbols of
// overlap are allowed for timing and a second path's echo.
constexpr int kGridSlack = 3;
bool OverlapsWordReadGood(uint32_t end) {
  return S().lastGoodEnd != 0 && int32_t(end - S().lastGoodEnd) < kAleBlockSymbols - kGridSlack;
}

int Strongest(const float *t) {
  int k = 0;
  for (int i = 1; i < 8; ++i)
    if (t[i] > t[k]) k = i;
  return t[k] > 0.0f ? k : -1;
}

// True when the symbols of a reading (its last symbol `ago` samples back, read at
// hypothesis q) repeat those a word before and after it, as far as the history
// holds them: the reading lies inside a run of repeated words.
bool InRepeatedRun(const WordDecoder &w, int ago, int q) {
  if (!Port()->getToneLevelsAgo) return false;
  float levels[kAleSoftOffsets][8];
  int n = 0, same = 0;
  auto compare = [&](int samplesAgo, int s) {
    Port()->getToneLevelsAgo(samplesAgo, levels);
    const int a = Strongest(levels[q]), b = Strongest(w.tones[(w.toneHead + s) % kAleBlockSymbols][q]);
    ++n;
    same += (a >= 0 && a == b) ? 1 : 0;
  };
  for (int j = 1; j < kAleBlockSymbols && ago + (kAleBlockSymbols - 1 + j) * 64 < kAleToneHistory; ++j)
    compare(ago + (kAleBlockSymbols - 1 + j) * 64, kAleBlockSymbols - j);
  for (int k = 1; k < kAleBlockSymbols && ago - 64 * k >= 0; ++k) compare(ago - 64 * k, k - 1);
  return n >= 6 && 2 * same >= n;
}

// Inside a run of repeated words every offset reads some rotation of the word; the
// true boundary is the one whose word fits best. True when another offset of the
// reading's period (its symbols rotated) reads a word that fits clearly better.
constexpr float kRotationMargin = 0.02f;
bool RotationFitsBetter(const WordDecoder &w, int q, float fit) {
  float levels[kAleBlockSymbols][8];
  for (int r = 1; r < kAleBlockSymbols; ++r) {
    for (int s = 0; s < kAleBlockSymbols; ++s)
      std::memcpy(levels[s], w.tones[(w.toneHead + s + r) % kAleBlockSymbols][q], sizeof levels[s]);
    const SoftWordResult x = SoftWord_DecodeTones(levels);
    if (SoftWord_Fit(x.word, levels, nullptr) > fit + kRotationMargin) return true;
  }
  return false;
}

// The strongest level of each symbol of a reading, at its frequency hypothesis.
void SymbolLevels(const WordDecoder &w, float (&m)[kAleBlockSymbols]) {
  for (int s = 0; s < kAleBlockSymbols; ++s) m[s] = MaxOfEight(w.tones[(w.toneHead + s) % kAleBlockSymbols][w.offset]);
}

// True when a reading's first symbols carry far less level than its last: it begins
// in the silence before a transmission (kOnsetRatio).
bool StartsInSilence(const float (&m)[kAleBlockSymbols]) {
  float lead = 0.0f, tail = 0.0f;
  for (int s = 0; s < kAleBlockSymbols; ++s) {
    if (s < kOnsetLeadSymbols) lead += m[s];
    if (s >= kAleBlockSymbols - kOnsetTailSymbols) tail += m[s];
  }
  return lead * kOnsetTailSymbols < kOnsetRatio * kOnsetLeadSymbols * tail;
}

// Where the signal of a reading that starts in silence begins: the symbol that splits
// its levels into a weak part and a strong part lying furthest apart (the split of
// largest between-part variance).
int SignalFrom(const float (&m)[kAleBlockSymbols]) {
  float total = 0.0f;
  for (float v : m) total += v;
  int best = 0;
  float bestSpread = 0.0f, weak = 0.0f;
  for (int k = 1; k < kAleBlockSymbols; ++k) {
    weak += m[k - 1];
    const float gap = (total - weak) / float(kAleBlockSymbols - k) - weak / float(k);
    const float spread = float(k) * float(kAleBlockSymbols - k) * gap * gap;
    if (gap > 0.0f && spread > bestSpread) {
      bestSpread = spread;
      best = k;
    }
  }
  return best;
}

// True when the weak symbols [from, to) of a reading are the silence around a
// transmission, not its word faded: their mean strongest level is below kSilentPart of
// the others'. From 10 to 30 dB the silence before or after an AQC-ALE answer was at
// most 0.07 of it, the faded part of a word on a CCIR poor path at 2 dB 0.27 or more.
constexpr float kSilentPart = 0.15f;
bool WeakPartIsSilence(const float (&m)[kAleBlockSymbols], int from, int to) {
  float weak = 0.0f, strong = 0.0f;
  for (int s = 0; s < kAleBlockSymbols; ++s) (s >= from && s < to ? weak : strong) += m[s];
  return weak * float(kAleBlockSymbols - (to - from)) < kSilentPart * strong * float(to - from);
}

// Reads a candidate again sample by sample around its timing, in the demodulator's
// history, where its word's own tones hold the most level, and decodes it there.
// True when that reading gives the candidate's word and fits it as only a received
// word does (or the candidate was within the hard limits as first read); the
// candidate then takes that reading's record, timing (*position) and age, and the
// decoder `c.decoder` the reading's levels and those of the next word so far.
constexpr int kRefineSamples = 12;
// Out of word sync a known word (this station's own address called, a known
// station's terminator) begins a frame when it fits as a frame's words must: noise
// decodes to that one word too seldom to matter, and a weak answer's first words
// were otherwise lost to the search.
bool IsKnownWord(uint32_t word) {
  if (S().protection.isEnabledForSearch && S().protection.isEnabledForSearch()) return false;
  std::lock_guard<std::mutex> g(S().knownLock);
  for (int i = 0; i < S().knownCount; ++i)
    if (S().known[i] == (word & 0xFFFFFF)) return true;
  return false;
}
bool Refine(SyncCandidate &c, int *position, bool knownBar = false) {
  WordDecoder &w = S().refine;  // audio thread only; too large for its stack
  const int coarse = S().phase[c.decoder];
  *position = coarse;
  const int ago0 = 64 * c.age + (63 - coarse);
  int delta = 0;
  float bestLevel = -1.0f;
  uint8_t sym[kAleBlockSymbols];
  AleWord_EncodeSymbols(c.rawWord, sym);
  for (int k = -kRefineSamples; k <= kRefineSamples; ++k) {
    if (!ReadWordAgo(ago0 - k, &w)) continue;
    const float level = WordLevel(w, sym, c.offset);
    if (level > bestLevel || (level == bestLevel && std::abs(k) < std::abs(delta))) {
      bestLevel = level;
      delta = k;
    }
  }
  if (bestLevel < 0.0f || !ReadWordAgo(ago0 - delta, &w)) return c.strict;
  WordSync_Decode(&w);
  const bool same = (uint32_t(w.word) & 0xFFFFFF) == c.rawWord;
  const float need = knownBar && IsKnownWord(c.rawWord) ? kWordFitFrame : kWordFitSync;
  const bool confirmed = same && w.fit >= need && w.voteErrors <= Ale_Db().GetFrameVotes();
  if (!confirmed && !c.strict) return false;
  int pos = coarse + delta, age = c.age;
  if (pos < 0) {
    pos += 64;
    ++age;
  } else if (pos > 63) {
    pos -= 64;
    --age;
  }
  if (OverlapsWordReadGood(S().symbols - uint32_t(age))) return false;
  if (w.soft && InRepeatedRun(w, ago0 - delta, w.offset) && RotationFitsBetter(w, w.offset, w.fit)) return false;
  if (!confirmed) return true;
  float levels[kAleBlockSymbols];
  SymbolLevels(w, levels);
  const bool onset = StartsInSilence(levels);
  int signalFrom = onset ? SignalFrom(levels) : 0;
  if (onset && !WeakPartIsSilence(levels, 0, signalFrom)) signalFrom = 0;  // a word that fades in
  if (signalFrom >= kOnsetHoldSymbols) return false;
  // The same the other way round: a reading of the silence after a transmission
  // with a few of its last symbols in front.
  std::reverse(std::begin(levels), std::end(levels));
  if (!onset && StartsInSilence(levels)) {
    const int signal = kAleBlockSymbols - SignalFrom(levels);
    if (signal <= kAleBlockSymbols - kOnsetHoldSymbols && WeakPartIsSilence(levels, 0, kAleBlockSymbols - signal))
      return false;
  }
  c.fit = w.fit;
  c.onset = onset;
  c.signalFrom = signalFrom;
  BuildRecord(w, c.word, c.at, &c.record.word);
  Settle(c.decoder);
  S().silentSymbols[c.decoder] = 0;
  S().rows[c.decoder].valid = false;
  WordDecoder &sel = S().dec[c.decoder];
  std::memcpy(sel.tones, w.tones, sizeof sel.tones);
  sel.toneHead = 0;
  sel.toneCount = kAleBlockSymbols;
  for (int k = 1; k <= age; ++k) {
    float levels[kAleSoftOffsets][8];
    Port()->getToneLevelsAgo(ago0 - delta - 64 * k, levels);
    WordSync_ShiftSoft(&sel, 0, 0.0f, levels);
  }
  c.age = age;
  *position = pos;
  return true;
}

// A frame begins on a candidate read again at `position`.
void BeginFrame(const SyncCandidate &c, int position) {
  S().readPos = position;
  BeginWordSync();
  S().selected = c.decoder;
  // The acceptance test marks whether the word is an AQC-ALE one; the chosen word's
  // mark is the one that counts.
  Port()->isAcceptableWord(c.reading);
  const int aqc = Port()->isAqcWord() ? 1 : 0;
  S().frameAqc = aqc != 0;
  Port()->onCallEvent(aqc ? EV_AQC_FRAME_BEGIN : EV_RX_FRAME_BEGIN);
  AleEventRecord first = c.record;
  first.word.symbol = S().symbols - uint32_t(c.age);  // the word ended age symbols ago
  PostWord(first);
  S().lastWord = c.word;
  S().lastGoodWord = c.word & 0xFFFFFF;
  S().lastGoodEnd = first.word.symbol;
  S().gridChecked = false;
  S().bitsSinceWord = 3 * c.age;
  S().burstSkipDone = false;
  S().end = FrameEndWatch{};
  Port()->setSymbolPhase(S().readPos);
  Trace_FrameStart(aqc);
}

// Decodes a reading and keeps it among the candidates when it may be a frame's first
// word: it fits its symbols at least loosely (or is within the configured hard
// limits) and its word, through a fresh protection search (which changes nothing),
// is acceptable. False when it is none.
bool Consider(int d, const TodRecord &when, Acquisition *list) {
  WordDecoder &dec = S().dec[d];
  if (dec.toneCount == kAleBlockSymbols) {  // WordSync_Decode's soft reading
    // What Hypotheses gives a silent window; its hard decisions agree (no votes).
    int first = kAleSoftOffsets / 2, second = -1;
    const bool silent = SilentWindow(d);
    if (!silent) HypothesesOf(d, &first, &second);
    if (!silent && Defer(d, first, second)) return false;
    ReadAtHypotheses(&dec, first, second);
  } else {
    WordSync_Decode(&dec);
  }
  const bool strict = dec.voteErrors <= Ale_Db().GetSyncVotes() && dec.golayErrors <= Ale_Db().GetSyncErrors();
  const bool loose = dec.soft && dec.fit >= kWordFitCandidate && dec.voteErrors <= Ale_Db().GetFrameVotes();
  if (!strict && !loose) return false;
  const uint32_t word = uint32_t(dec.word) & 0xFFFFFF;
  uint32_t reading = word;
  if (Port()->lpSearchReading) Port()->lpSearchReading(&reading, when);
  if (!Port()->isAcceptableWord(reading & 0xFFFFFF)) return false;
  // The list keeps the best readings by their word's level.
  const float score = dec.fitLevel > 0.0f ? dec.fitLevel : dec.level;
  int at = list->count < kSyncCandidates ? list->count++ : -1;
  if (at < 0) {
    at = 0;
    for (int i = 1; i < kSyncCandidates; ++i)
      if (list->cand[i].score < list->cand[at].score) at = i;
    if (list->cand[at].score >= score) return true;
  }
  SyncCandidate &c = list->cand[at];
  c.decoder = d;
  c.age = 0;
  c.score = score;
  c.word = word;
  c.reading = reading & 0xFFFFFF;
  c.rawWord = word;
  c.offset = dec.offset;
  c.strict = strict;
  c.fit = dec.fit;
  c.onset = false;
  c.signalFrom = 0;
  c.at = when;
  c.record.id = EV_ALE_WORD;
  BuildRecord(dec, word, when, &c.record.word);
  return true;
}

// The candidates best first.
int Ordered(Acquisition &list, SyncCandidate **order) {
  for (int i = 0; i < list.count; ++i) order[i] = &list.cand[i];
  for (int i = 1; i < list.count; ++i)
    for (int j = i; j > 0 && order[j]->score > order[j - 1]->score; --j) std::swap(order[j], order[j - 1]);
  return list.count;
}

void DropSearch() {
  S().acq = Acquisition{};
  S().start = HeldStart{};
  S().watch = Acquisition{};
  S().held = HeldWord{};
}

// The watch of word sync, once per symbol after the decoders have read.
void Watch() {
  int kept = 0;
  for (int i = 0; i < S().watch.count; ++i)
    if (++S().watch.cand[i].age < kAleBlockSymbols) S().watch.cand[kept++] = S().watch.cand[i];
  S().watch.count = kept;
  const bool boundary = S().bitsSinceWord <= 3 || S().bitsSinceWord >= kAleWordBits - 3;
  if (boundary || Port()->isDbmReceive()) return;
  TodRecord now;
  Port()->rxTime(&now);
  for (int d = 0; d < 4; ++d)
    if (d != S().selected) Consider(d, now, &S().watch);
}

// Begins a frame on the best watched reading that holds up read again.
bool Resync() {
  SyncCandidate *order[kSyncCandidates];
  const int n = Ordered(S().watch, order);
  for (int i = 0; i < n; ++i) {
    int position = 0;
    if (!Refine(*order[i], &position)) continue;
    const SyncCandidate c = *order[i];
    S().watch = Acquisition{};
    S().held = HeldWord{};
    BeginFrame(c, position);
    return true;
  }
  return false;
}

// A held first word begins its frame: its decoder takes the levels of the last 49
// symbols at its timing (its word and those after it, as Refine leaves them).
void BeginHeldStart() {
  const HeldStart h = S().start;
  S().start = HeldStart{};
  S().acq = Acquisition{};
  const int d = h.c.decoder;
  Settle(d);
  S().silentSymbols[d] = 0;
  ReadWordAgo(63 - h.position, &S().dec[d]);
  BeginFrame(h.c, h.position);
}

// Out of word sync with tone levels: every decoder reads and decodes, the candidates
// of a short window are gathered, and at its close the best that holds up read again
// at its own timing begins the frame.
void SoftAcquire() {
  if (S().dropAcquisition.exchange(false)) DropSearch();
  if (const int left = S().markPending.load(std::memory_order_relaxed); left > 0)
    S().markPending.store(left - 1, std::memory_order_relaxed);
  S().watch = Acquisition{};
  S().held = HeldWord{};
  TodRecord now;
  Port()->rxTime(&now);
  for (int d = 0; d < 4; ++d) {
    ReadAndShift(d, S().phase[d], true);
    const WordDecoder &dec = S().dec[d];
    if (Consider(d, now, &S().acq) && (!dec.soft || dec.fit >= kWordFitScanStop ||
                                       (dec.voteErrors <= Ale_Db().GetSyncVotes() &&
                                        dec.golayErrors <= Ale_Db().GetSyncErrors())))
      S().syncSeen.store(1, std::memory_order_relaxed);
  }
  HeldStart &start = S().start;
  if (start.on) {
    ++start.c.age;
    S().syncSeen.store(1, std::memory_order_relaxed);  // a frame is being read
    if (start.c.age >= std::max(kOnsetHoldSymbols, start.c.signalFrom + kOnsetHoldSlack)) {
      BeginHeldStart();
      return;
    }
  }
  if (S().acq.count == 0) return;
  if (!S().acq.pending) {  // the first candidate opens the window
    S().acq.pending = true;
    S().acq.window = 0;
  }
  if (S().acq.window++ < kSyncWindowTicks) {
    for (int i = 0; i < S().acq.count; ++i) ++S().acq.cand[i].age;
    return;
  }
  // Best first; the first that holds up read again at its own timing begins the frame.
  SyncCandidate *order[kSyncCandidates];
  Ordered(S().acq, order);
  SyncCandidate *chosen = nullptr;
  int position = 0;
  for (int i = 0; i < S().acq.count && !chosen; ++i) {
    if (!Refine(*order[i], &position, true)) continue;
    // While a first word that starts in silence is held, only a reading that fits
    // clearly better replaces it: the others overlap its word.
    if (start.on && order[i]->fit <= start.c.fit + kOnsetMargin) continue;
    chosen = order[i];
  }
  S().acq.pending = false;
  S().acq.count = 0;
  if (!chosen) return;
  if (chosen->onset) {
    start.on = true;
    start.c = *chosen;
    start.position = position;
    return;
  }
  start = HeldStart{};
  BeginFrame(*chosen, position);
}

// A good word read in sync: its levels, for the decision on the frame's end.
void WatchFrameEnd(const WordDecoder &d) {
  FrameEndWatch &e = S().end;
  e.pending = false;
  if (!d.soft || d.fitLevel <= 0.0f) return;
  uint8_t sym[kAleBlockSymbols];
  AleWord_EncodeSymbols(uint32_t(d.word) & 0xFFFFFF, sym);
  float others = 0.0f;
  for (int s = 0; s < kAleBlockSymbols; ++s) {
    const float *t = d.tones[(d.toneHead + s) % kAleBlockSymbols][d.offset];
    float m = 0.0f;
    for (int k = 0; k < 8; ++k)
      if (k != sym[s] && t[k] > m) m = t[k];
    others += m;
  }
  e.pending = true;
  e.offset = d.offset;
  e.own = d.fitLevel / kAleBlockSymbols;
  e.noise = others / kAleBlockSymbols;
}

// kEndSymbols into the next word: ends the frame when its sender has stopped.
void DecideFrameEnd() {
  FrameEndWatch &e = S().end;
  if (!e.pending || S().bitsSinceWord < 3 * kEndSymbols) return;
  e.pending = false;
  // The worker has taken the word by now: its reading tells a terminator.
  const int p = AleWord_Preamble(Port()->lastReading(S().lastWord));
  if (p == PREAMBLE_TIS || p == PREAMBLE_TWAS) e.terminator = true;
  else if (p != PREAMBLE_DATA && p != PREAMBLE_REP) e.terminator = false;
  if (!e.terminator || S().frameAqc || Port()->isDbmReceive()) return;
  const WordDecoder &d = S().dec[S().selected];
  float sum = 0.0f;
  for (int s = kAleBlockSymbols - kEndSymbols; s < kAleBlockSymbols; ++s) {
    const float *t = d.tones[(d.toneHead + s) % kAleBlockSymbols][e.offset];
    float m = 0.0f;
    for (int k = 0; k < 8; ++k) m = t[k] > m ? t[k] : m;
    sum += m;
  }
  const float level = sum / kEndSymbols;
  if (level >= kEndOfSignal * e.own || level >= kEndOfNoise * e.noise) return;
  AleEventRecord ev;
  std::memset(&ev, 0, sizeof ev);
  ev.id = EV_ALE_WORD;
  ev.word.bad = 1;
  ev.word.voteErrors = 48;
  Port()->rxTime(&ev.word.rxTime);
  PostEvent(ev);
  e.posted = true;
}

// A frame begun at an offset inside a run of repeated words (where the history could
// not yet show the run) reads the same rotation of the word again at every word time.
// At its first repeated word the reading is held against the other offsets of its
// period; when one fits clearly better the frame was read off its boundary: word sync
// is dropped, with nothing of the frame counted as read good, and the search finds
// the run's true boundary (at most a word later).
bool OffGridOnRepeat(const WordDecoder &d) {
  if (S().gridChecked || !d.soft || d.fit < kWordFitFrame ||
      (uint32_t(d.word) & 0xFFFFFF) != (S().lastWord & 0xFFFFFF))
    return false;
  S().gridChecked = true;
  if (!RotationFitsBetter(d, d.offset, d.fit)) return false;
  S().lastGoodEnd = 0;
  S().lastGoodWord = 0;
  S().watch = Acquisition{};
  S().held = HeldWord{};
  S().end = FrameEndWatch{};
  S().bitsSinceWord = 0;
  Port()->clearWordSync();
  return true;
}

// Out of word sync after a parser error: the frame's word times go on, each posted
// as a missed word until a new frame begins or the frame has ended.
void PostMissedWord() {
  const unsigned f = S().lapseFrame.load();
  if (f == 0 || f != S().frameBegun.load()) return;
  if (S().missedFrame != f) {
    S().missedFrame = f;
    S().missedWords = 0;
  }
  // With tone levels the word time is missed once the search has had its window to
  // find a word that completes on it (the frame's next word, found again).
  const int late = Port()->getToneLevelsAtPhase ? 3 * (kSyncWindowTicks + 1) : 0;
  if (S().bitsSinceWord < kAleWordBits + late || S().missedWords >= kAleMissedWords) return;
  S().bitsSinceWord = late;
  ++S().missedWords;
  AleEventRecord ev;
  std::memset(&ev, 0, sizeof ev);
  ev.id = EV_ALE_WORD;
  ev.word.bad = 1;
  ev.word.missed = 1;
  ev.word.voteErrors = 48;
  Port()->rxTime(&ev.word.rxTime);
  PostEvent(ev);
}

}  // namespace

void AleModem_OnSymbol() {
  S().bitsSinceWord += 3;
  if (++S().symbols == 0) S().symbols = 1;
  if (Port()->hasWordSync()) {
    // Every decoder keeps shifting, not only the one read: a register left standing
    // since the sync still holds the frame's first word, and when the frame ends the
    // search found that stale word again at once and synced on it at the wrong time.
    for (int d = 0; d < 4; ++d) ReadAndShift(d, d == S().selected ? S().readPos : S().phase[d]);
    const bool soft = Port()->getToneLevelsAtPhase && Port()->getToneLevelsAgo;
    if (soft) {
      if (S().dropAcquisition.exchange(false)) DropSearch();
      Watch();
      if (S().held.on) {
        if (Resync()) return;
        if (++S().held.ticks >= kHoldTicks) {
          PostWord(S().held.ev);
          S().held = HeldWord{};
        }
      }
    }
    if (soft) DecideFrameEnd();
    if (S().bitsSinceWord < kAleWordBits) return;
    WordDecoder &d = S().dec[S().selected];
    WordSync_Decode(&d);
    if (soft && !Port()->isDbmReceive() && OffGridOnRepeat(d)) return;
    // Inside a 2G frame the word before it or a known address word may fit the
    // symbols better than the decode did (a misread, bad or not). Words under
    // protection are read scrambled, so neither compares with them there.
    const bool protectedRx = S().protection.isEnabledForSearch && S().protection.isEnabledForSearch();
    if (soft && d.soft && !protectedRx && !S().frameAqc && !Port()->isDbmReceive()) {
      uint32_t words[kAleKnownWords + 1];
      int n = 0;
      if (S().lastGoodWord != 0) words[n++] = S().lastGoodWord;
      {
        std::lock_guard<std::mutex> g(S().knownLock);
        for (int i = 0; i < S().knownCount; ++i) words[n++] = S().known[i];
      }
      WordSync_TakeKnownWord(&d, words, n);
    }
    TodRecord at;
    Port()->rxTime(&at);
    AleEventRecord ev;
    ev.id = EV_ALE_WORD;
    // The word as read: the worker takes it through the protection step.
    BuildRecord(d, uint32_t(d.word), at, &ev.word);
    // An AQC-ALE FROM word may be followed by the 56 ms 8-PSK burst: read
    // the next word 21 bits later, once.
    if (ev.word.bad && S().frameAqc &&
        AleWord_Preamble(Port()->lastReading(S().lastWord)) == PREAMBLE_FROM && !S().burstSkipDone &&
        !Port()->isDbmReceive()) {
      S().bitsSinceWord = 126;
      S().burstSkipDone = true;
      return;
    }
    const bool endPosted = S().end.posted;
    S().end.posted = false;
    if (soft && ev.word.bad && !Port()->isDbmReceive()) {
      if (Resync()) return;
      // The frame's end has gone out already: this reading of the silence is not news.
      if (!endPosted) {
        S().held.on = true;
        S().held.ticks = 0;
        S().held.ev = ev;
      }
    } else {
      PostWord(ev);
      if (!ev.word.bad) {
        S().lastGoodWord = ev.word.word & 0xFFFFFF;
        S().lastGoodEnd = S().symbols;
      }
      if (soft && !ev.word.bad) WatchFrameEnd(d);
    }
    S().lastWord = ev.word.word;
    S().bitsSinceWord = 0;
    S().burstSkipDone = false;
    return;
  }

  PostMissedWord();
  if (Port()->getToneLevelsAtPhase) {
    SoftAcquire();
    return;
  }
  bool candidate[4];
  uint32_t words[4];
  uint32_t readings[4] = {};
  const int syncVotes = Ale_Db().GetSyncVotes();
  const int syncErrors = Ale_Db().GetSyncErrors();
  TodRecord at;
  Port()->rxTime(&at);
  // A phase syncs when its word's reading (through a fresh protection search,
  // which changes nothing here) is acceptable; the word goes on as read.
  for (int d = 0; d < 4; ++d) {
    ReadAndShift(d);
    WordSync_Decode(&S().dec[d]);
    candidate[d] = false;
    words[d] = uint32_t(S().dec[d].word);
    if (S().dec[d].voteErrors <= syncVotes && S().dec[d].golayErrors <= syncErrors) {
      uint32_t reading = words[d];
      if (Port()->lpSearchReading) Port()->lpSearchReading(&reading, at);
      readings[d] = reading & 0xFFFFFF;
      candidate[d] = Port()->isAcceptableWord(readings[d]) != 0;
    }
  }
  int best = 0;
  float bestLevel = 0.0f;
  for (int d = 0; d < 4; ++d) {
    if (candidate[d] && S().dec[d].level > bestLevel) {
      best = d;
      bestLevel = S().dec[d].level;
    }
  }
  if (!candidate[best]) return;

  BeginWordSync();
  S().selected = best;
  S().end = FrameEndWatch{};
  Port()->isAcceptableWord(readings[best]);  // the chosen word's mark counts
  const int aqc = Port()->isAqcWord() ? 1 : 0;
  S().frameAqc = aqc != 0;
  Port()->onCallEvent(aqc ? EV_AQC_FRAME_BEGIN : EV_RX_FRAME_BEGIN);
  Deliver(S().dec[best], words[best], at);
  S().lastWord = words[best] & 0xFFFFFF;
  S().bitsSinceWord = 0;
  S().burstSkipDone = false;
  S().readPos = S().phase[best];
  Port()->setSymbolPhase(S().phase[best]);
  Trace_FrameStart(aqc);
}

WordDecoder *AleModem_GetDecoder(int index) {
  if (index < 0 || index >= 4) return nullptr;
  Settle(index);
  return &S().dec[index];
}

void AleModem_SetDeferredReadingsForTest(bool on) { S().deferReadings = on; }
AleDeferredCounts AleModem_DeferredCountsForTest() { return S().deferredCounts; }

int AleModem_GetDecoderPhase(int index) { return (index >= 0 && index < 4) ? S().phase[index] : -1; }
int AleModem_GetSelectedDecoder() { return S().selected; }

bool AleModem_AnySyncSeen() { return S().syncSeen.exchange(0) != 0; }
bool AleModem_AnyMarkSeen() { return S().markSeen.exchange(0) != 0; }
int AleModem_WordPendingMs() { return S().markPending.load() * 8; }

void AleModem_ResetDecoders() {
  S().dropAcquisition.store(true);
  S().markPending.store(0);
  Port()->clearWordSync();
  ProtectionResetRx();
}

void AleModem_ResetDecodersAfterFrame() {
  {
    std::lock_guard<std::mutex> g(S().syncLock);
    const unsigned taken = S().frameTaken.load();
    // 0: no record taken through the engine loop (a test playing the worker).
    if (taken == 0 || taken == S().frameBegun.load()) {
      S().dropAcquisition.store(true);
      S().lapseFrame.store(0);
      Port()->clearWordSync();
    }
  }
  ProtectionResetRx();
}

void AleModem_ResetDecodersInFrame() {
  {
    std::lock_guard<std::mutex> g(S().syncLock);
    const unsigned taken = S().frameTaken.load();
    const unsigned begun = S().frameBegun.load();
    if (taken == 0 || taken == begun) {
      S().dropAcquisition.store(true);
      S().lapseFrame.store(begun);
      Port()->clearWordSync();
    }
  }
  ProtectionResetRx();
}

void AleModem_KeepFrameClock() {
  std::lock_guard<std::mutex> g(S().syncLock);
  const unsigned taken = S().frameTaken.load();
  const unsigned begun = S().frameBegun.load();
  if ((taken == 0 || taken == begun) && !Port()->hasWordSync()) S().lapseFrame.store(begun);
}

void AleModem_TakeFrame(unsigned frame) { S().frameTaken.store(frame); }

void AleModem_DropWordSync() { Port()->clearWordSync(); }

void AleModem_ResetWordLayer(int eventQueueSize) {
  if (eventQueueSize <= 0 || eventQueueSize > kAleEventQueueSize)
    eventQueueSize = kAleEventQueueSize;
  std::memset(S().dec, 0, sizeof S().dec);
  for (Deferred &w : S().deferred) w = Deferred{};
  for (int &n : S().silentSymbols) n = 0;
  for (ModuleState::Rows &r : S().rows) r.valid = false;
  for (int d = 0; d < 4; ++d) S().phase[d] = 16 * d;
  S().selected = 0;
  S().readPos = 0;
  S().bitsSinceWord = 0;
  S().lastWord = 0;
  S().lastGoodWord = 0;
  S().lastGoodEnd = 0;
  S().gridChecked = false;
  S().burstSkipDone = false;
  S().frameAqc = false;
  S().end = FrameEndWatch{};
  S().syncSeen = 0;
  S().markSeen = 0;
  S().markPending = 0;
  S().lapseFrame = 0;
  S().missedFrame = 0;
  S().missedWords = 0;
  S().frameBegun = 0;
  S().frameTaken = 0;
  DropSearch();
  S().dropAcquisition = false;
  {
    std::lock_guard<std::mutex> g(S().events.lock);
    S().events.head = 0;
    S().events.count = 0;
    S().events.capacity = eventQueueSize;
    S().events.dropped = 0;
  }
  Port()->clearWordSync();
}

void AleEvent_PostTxUnderrun() {
  AleEventRecord ev;
  std::memset(&ev, 0, sizeof ev);
  ev.id = EV_ALE_TX_UNDERUN;
  PostEvent(ev);
}

bool AleEvent_Pop(AleEventRecord *out) {
  std::lock_guard<std::mutex> g(S().events.lock);
  if (S().events.count == 0) return false;
  if (out) *out = S().events.ring[S().events.head];
  S().events.head = (S().events.head + 1) % S().events.capacity;
  --S().events.count;
  return true;
}

int AleEvent_Count() {
  std::lock_guard<std::mutex> g(S().events.lock);
  return S().events.count;
}

unsigned AleEvent_DroppedCount() {
  std::lock_guard<std::mutex> g(S().events.lock);
  return S().events.dropped;
}
