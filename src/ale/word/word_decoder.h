// Word synchronisation and the four receive word decoders. The 8-FSK
// demodulator calls AleModem_OnSymbol once per 8 ms symbol on the audio
// thread; each word read goes to the engine worker by value through a
// 20-entry event queue, as read and with the time it was read. The rest of the
// receive path (protection step, frame parser, call interpreter) runs on the
// worker only, in word order: the audio thread hands words over and asks the
// worker's side nothing but the word layer's modes (AQC-ALE, DBM blocks).
#pragma once
#include <cstdint>
#include "ale/word/ale_word.h"
#include "core/tod.h"

// Frequency hypotheses of the tone levels a decoder keeps (the demodulator's).
constexpr int kAleSoftOffsets = 11;

// One decoder, reading the symbol grid at its own phase.
struct WordDecoder {
  uint8_t reg[kAleWordBits];  // bits, oldest at 0, newest at 146
  int voteErrors;             // positions (of 48) where the copies disagree
  int golayErrors;            // larger Golay count of the two halves (4 = uncorrectable);
                              // with tone levels: bits the soft decoder corrected
  int word;                   // corrected A << 12 | corrected B
  int wordB;                  // voted B codeword (working field)
  float level;                // tone level that came with the last tribit
  int syncMark;               // 1 when the last shift completed the redundancy pattern
  // Soft decisions: the tone levels of the last 49 symbols (a ring, oldest at
  // toneHead) at every frequency hypothesis. A decoder fed tribits only decodes hard.
  float tones[kAleBlockSymbols][kAleSoftOffsets][8];
  int toneHead;
  int toneCount;        // symbols of the ring that hold levels (0..49)
  int soft;             // 1 when the last decode was from tone levels
  int offset;           // hypothesis of the last soft decode (kAleSoftOffsets / 2: none)
  float fit;            // how well the symbols fit the word (SoftWord_Fit), 0 after a hard decode
  float fitLevel;       // the summed level of the word's own tones
};

// One received word.
struct AleWordRecord {
  uint32_t word;        // as read; after the protection step once the worker took it
  int32_t voteErrors;   // the receiver's "BER"
  int32_t golayErrors;
  double sinad;
  uint32_t bad;         // outside the frame limits
  uint8_t bits[kAleWordBits];
  TodRecord rxTime;     // when it was read, for the protection step
  uint32_t missed;      // 1: no word was read (a word time of a frame whose word sync was lost)
  // The receiver's symbol count when the word's last symbol was in (0: not known):
  // tells words of one transmission's word timing from others.
  uint32_t symbol;
};

struct AleEventRecord {
  int id;               // EV_ALE_WORD or EV_ALE_TX_UNDERUN
  AleWordRecord word;   // meaningful for EV_ALE_WORD only
  unsigned frame;       // the word sync it was read in (set when queued)
};

// What the word layer needs from the demodulator and its neighbours. The
// default routes to the real services; tests install a double.
struct AleRxPort {
  void (*getSymbolAtPhase)(int position, int *tribit, float *level);
  int (*hasWordSync)();
  void (*setWordSync)();
  void (*clearWordSync)();
  void (*setSymbolPhase)(int position);
  double (*getSinadRatio)();
  int (*isAcceptableWord)(uint32_t word);
  void (*onCallEvent)(int event);  // queued to the worker ahead of the next word
  int (*isAqcWord)();
  int (*isDbmReceive)();
  void (*rxTime)(TodRecord *out);
  // The reading a fresh protection search gives a word (null: the word as read),
  // which decides whether the word can open a frame.
  void (*lpSearchReading)(uint32_t *word, const TodRecord &at);
  // The reading of the word read last, given as read: the worker's when it
  // took that word through the protection step (a word period ago), else the
  // word as read.
  uint32_t (*lastReading)(uint32_t asRead);
  // The tone levels at a grid position, kAleSoftOffsets rows of eight. When null the
  // decoders decide from the tribits alone.
  void (*getToneLevelsAtPhase)(int position, float (*levels)[8]);
  // The levels of the window that ended `samplesAgo` samples before the newest
  // (0..kAleToneHistory - 1): word sync reads the first word again at finer timing.
  // May be null.
  void (*getToneLevelsAgo)(int samplesAgo, float (*levels)[8]);
};
constexpr int kAleToneHistory = 4096;
// What the decoders ask of the protection layer above them; the engine
// installs it. A null member: no protection (the word as read, the time of
// day, nothing to reset).
struct WordProtection {
  void (*rxTime)(TodRecord *out) = nullptr;
  // The reading a fresh search gives the word read at `at`.
  void (*searchReading)(uint32_t *word, const TodRecord &at) = nullptr;
  // The switch as the search sees it.
  int (*isEnabledForSearch)() = nullptr;
  // Its receive step back to its search (the end of a frame).
  void (*resetRx)() = nullptr;
};
void AleModem_SetProtection(const WordProtection &protection);
// Null restores the default port.
void AleModem_SetRxPort(const AleRxPort *port);
const AleRxPort *AleModem_DefaultRxPort();

// Decoder steps (usable on any decoder object).
void WordSync_Shift(WordDecoder *d, int tribit, float level);
// The same with the symbol's tone levels (kAleSoftOffsets rows of eight).
void WordSync_ShiftSoft(WordDecoder *d, int tribit, float level, const float (*levels)[8]);
// Decodes the last 49 symbols. With tone levels for all of them: the frequency
// hypothesis with the most energy, its hard decisions in reg (so voteErrors stays the
// copies' disagreement) and the word from the soft decoder; else the hard decode.
int WordSync_Decode(WordDecoder *d);
// Fit of the last soft decode below which a word is taken for noise (a bad word).
constexpr float kWordFitFrame = 0.82f;
// ... below which a reading is no candidate for word sync at all, and below which,
// read again at its best timing, it cannot begin a frame.
constexpr float kWordFitCandidate = 0.76f;
constexpr float kWordFitSync = 0.86f;
// ... below which a candidate does not hold a scanning station on its channel: the
// decoder finds the word that fits noise best, and on noise a fit of 0.76 comes about
// once in eight readings, 0.79 once in a hundred (the word sent fits a reading of it
// at -10 dB that well 998 times in 1000).
constexpr float kWordFitScanStop = 0.79f;

// A word read in a frame is compared with the words the frame may well be carrying:
// the last one read good (a scanning section, a leading call or a redundant sounding
// repeats its words) and the words of the addresses the station knows
// (AleModem_SetKnownWords). When one of them fits the symbols received as a good word
// must (kWordFitFrame), clearly better than the decode and every other one
// (kWordFitKnownMargin), it is that word, read right: the soft decode misses the
// best-fitting word now and then near the noise floor.
constexpr float kWordFitKnownMargin = 0.03f;
// True when it took one: d->word, fit and fitLevel are then that word's.
bool WordSync_TakeKnownWord(WordDecoder *d, const uint32_t *words, int count);
// The known words, from the worker (at most kAleKnownWords; more are dropped):
// THIS IS, THIS WAS and TO words of addresses, as sent (unprotected).
constexpr int kAleKnownWords = 48;
void AleModem_SetKnownWords(const uint32_t *words, int count);
// Copies the known words into out (room for max); returns how many there are.
int AleModem_GetKnownWords(uint32_t *out, int max);

// The symbol handler.
void AleModem_OnSymbol();

WordDecoder *AleModem_GetDecoder(int index);  // 0..3, else null
// Out of word sync a decoder's reading whose votes rule it out as a candidate is left
// undone until something could tell; false runs every reading (the two must agree).
void AleModem_SetDeferredReadingsForTest(bool on);
struct AleDeferredCounts {
  unsigned deferred = 0;  // readings left undone
  unsigned runLater = 0;  // ... of them run after all (something could tell)
};
AleDeferredCounts AleModem_DeferredCountsForTest();
int AleModem_GetDecoderPhase(int index);
int AleModem_GetSelectedDecoder();
// Reads and clears: since the last query, a reading that may begin a frame (with
// tone levels: a candidate of word sync; without: the redundancy pattern).
bool AleModem_AnySyncSeen();
// The redundancy pattern alone (ten bits equal to those 49 before), read and cleared.
bool AleModem_AnyMarkSeen();
// With tone levels, out of word sync: how long (ms) until the word of the newest
// redundancy pattern is complete and has been read; 0 when none is pending. The
// scanning state holds a dwell that long before it moves on.
int AleModem_WordPendingMs();
// Ends the frame being read: word sync dropped and the protection step back to
// its search. On the engine worker, which owns the protection step.
void AleModem_ResetDecoders();
// The same at the end of a received frame, asked by the worker while it
// reads that frame's words: word sync is dropped only while the audio thread
// still follows that frame. The worker lags the air by its queue; a frame the
// audio thread has begun since (the answer right behind, or the same frame
// found again at a better timing) keeps its sync.
void AleModem_ResetDecodersAfterFrame();
// The same after a parser error inside a frame: word sync is dropped so that the
// search finds the rest afresh, but the frame keeps its word clock. Every word time
// that passes with no new frame begun is posted as a missed word (up to
// kAleMissedWords), which the parser counts as a bad one: a frame whose rest is never
// heard ends as one of bad words does, instead of staying open.
void AleModem_ResetDecodersInFrame();
constexpr int kAleMissedWords = 6;
// After a reset that dropped word sync inside a frame the worker still reads (a call
// for others concluded early, whose rest is to be found again): its word times go on
// as after a parser error. Nothing when word sync is held, or a frame has begun since.
void AleModem_KeepFrameClock();
// The worker takes the records of `frame` (the engine loop, before each word,
// and after a frame begin has closed the frame before it).
void AleModem_TakeFrame(unsigned frame);
// Drops word sync only, from any thread (the sound card at the start of a
// transmission); the worker restarts the protection step at the next frame.
void AleModem_DropWordSync();
// Clears decoders, phases (0, 16, 32, 48), sync bookkeeping and the event queue.
void AleModem_ResetWordLayer(int eventQueueSize);

// Event queue to the worker.
void AleEvent_PostTxUnderrun();
// Copies the oldest event into *out and removes it; false when empty.
bool AleEvent_Pop(AleEventRecord *out);
int AleEvent_Count();
unsigned AleEvent_DroppedCount();
