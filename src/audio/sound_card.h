#pragma once
// The station's sound card: rings of output and input buffers on the platform sound
// layer, the processing thread (the card's own thread hands input on), transmit
// start and end by buffer tags. The thread body and the card's callback are thin
// over the steps below, which tests call directly.
#include <cstdint>
#include <string>

enum AudioBufferTag : uintptr_t {
  AUDIO_TAG_NONE = 0,
  AUDIO_TAG_IDLE = 1,
  AUDIO_TAG_ALE = 2,
  AUDIO_TAG_110A = 3,
};

enum AudioStateValue : int {
  AUDIO_STATE_RX = 1,
  AUDIO_STATE_TX = 2,
  AUDIO_STATE_CLOSED = 4,
};

constexpr int kAudioRingSize = 10;
constexpr int kAudioQueueSlots = 20;
// Room of one output buffer: a 110A block at 48 kHz (20000 frames) and the silence a
// transmission's first block may carry ahead of it (the time waited for the keying).
constexpr int kAudioOutFrames = 21200;
constexpr int kAudioAleFrames = 18816;   // 49 symbols of 384 samples
// Silence between transmissions goes in short blocks, so that a transmission queued
// while idle waits for at most one of them before it is written and plays after the
// one still queued ahead of it. That block is also the radio's lead between PTT
// (keyed when the first tone block is written) and the first tone, so it is as long
// as the configured PTT delay: at least one input block (26.25 ms, which keeps the
// card fed between two wake-ups of the processing thread), at most one tone block.
int Audio_IdleFrames();  // for the current PTT delay
// How long the card waits, as a transmission begins, for the worker to key the radio
// (it takes about a millisecond) before it writes the first tone: keyed by then, the
// tone block is written at once, with the time waited as silence ahead of it, and
// follows the keying by one idle block; else the card plays silence until the radio
// has keyed, and the tone follows one more block later.
constexpr int kAudioKeyWaitMs = 5;
constexpr int kAudioInFrames = 1260;     // 26.25 ms
constexpr int kAudio110ABlock = 4000;    // 9600 Hz samples per modem block
// A transmission's last 110A block is cut after its last sound when at least this
// much silence (10 ms at 48 kHz) ends it: the modem's padding to the block's end.
constexpr int kAudio110ATrimFrames = 480;

// Each ALE transmission starts and ends with a 2 ms raised-cosine edge instead of
// a step, so that keying does not splatter the neighbouring channels.
constexpr int kAudioRampSamples = 96;
void Audio_RampUp(int16_t *pcm, int count);    // the first 96 samples rise from 0
void Audio_RampDown(int16_t *pcm, int count);  // the last 96 samples fall to 0
// Both edges on a whole transmission held in one buffer.
void Audio_ShapeTransmission(int16_t *pcm, int count);

// An output that gives no buffer back for this long while transmitting has
// stopped playing (a card that went away, a device that hangs).
constexpr int kAudioStallMs = 5000;
// Called once a second by the engine: a transmission on an output that has
// stopped playing is given up as ended (the ALE engine and the data link are
// told it is complete, PTT goes off) and the console says so, once, so that
// no call waits for ever on a card that plays nothing. 1 when it gave one up.
int Audio_CheckOutputStall();
void Audio_SetClockForTest(int64_t (*nowMs)());

void Audio_OpenSoundCard();
void Audio_CloseSoundCard();
int Audio_Is110AActive();

// Writes the next output buffer (ALE tones, PSK burst, 110A block or silence).
void Audio_FillTxBuffer();
// Hands the next free input buffer to the card.
void Audio_QueueInputBuffer();
// One pass of the processing thread (without its 1 ms pause): at most one returned
// output buffer and one input block. Returns 1 if an output buffer was handled, plus
// 2 if an input block was.
int Audio_ProcessStep();
// What the card's thread does with the input buffers it filled: each moves to the
// work queue and a fresh one goes to the card.
void Audio_InputStep();

int Audio_GetState();
AudioBufferTag Audio_LastWrittenTag();
AudioBufferTag Audio_LastReturnedTag();
bool Audio_InputIsOpen();
bool Audio_OutputIsOpen();
// While the output is not open: the warning its open gave, with the device
// and the reason ("Unable to Open Soundcard Output BADDEVICEID: ..."); else
// empty.
std::string Audio_OutputFailure();
// Input blocks dropped because processing fell a whole ring behind.
uint64_t Audio_DroppedInputBlocks();

// The card's neighbours above it: the ALE word layer, the 110A modem and its
// data link, the radio's PTT. The station installs its own at start-up
// (station/wiring.cpp); a test's members take the place of the station's.
// A member neither sets is the card's own (110A modem, demodulator, warning
// box) or nothing (ALE idle, no PTT, not linked).
struct SoundCardHooks {
  int (*aleTxState)() = nullptr;          // 9 idle, 10 sending
  int (*aleBlocksQueued)() = nullptr;     // blocks queued, the one being played included
  uint8_t (*aleNextSymbol)() = nullptr;
  void (*aleResetDecoders)() = nullptr;
  void (*aleTxUnderrun)() = nullptr;
  float *(*takeTxBlock)() = nullptr;      // a 4000-sample 110A block or null
  int (*tx110ABlocksQueued)() = nullptr;  // 110A blocks made and not yet taken
  void (*freeTxBlock)(float *) = nullptr;
  int (*is110AActive)() = nullptr;
  void (*rx110A)(const int16_t *, int) = nullptr;
  void (*txComplete110A)() = nullptr;
  void (*pttOn)() = nullptr;
  void (*pttOff)() = nullptr;
  // 1 once the radio has been keyed after pttOn (keyed by another thread, it may take
  // a while); the transmission plays silence until then. Unset: keyed at once.
  int (*pttKeyed)() = nullptr;
  // The same, waiting at most ms for the keying. Unset: pttKeyed, without waiting.
  int (*pttAwaitKeyed)(int ms) = nullptr;
  void (*rxBlock8k)(const int16_t *, int) = nullptr;  // 210 samples at 8000 Hz
  void (*warning)(const char *) = nullptr;
  int (*linkedAndQuiet)() = nullptr;      // 1: linked with nothing on the air (110A may run)
  void (*opened)() = nullptr;             // after every open (the data link host starts)
};
// Read at each open. The station's stay; Audio_ResetForTest drops a test's.
void Audio_SetStationHooks(const SoundCardHooks &hooks);
void Audio_SetHooksForTest(const SoundCardHooks &hooks);
// Without threads the steps run only when called (tests drive them).
void Audio_SetThreadsForTest(bool run);
void Audio_ResetForTest();

// Warning text for a failed open (input or output) with the layer's code.
const char *Audio_OpenFailureText(bool input, int code);
