#include "audio/sound_card.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/fsk8.h"
#include "audio/m110a/modem110a.h"
#include "audio/mixer.h"
#include "audio/resample.h"
#include "audio/vad.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/notify.h"
#include "core/safe_queue.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/sleep.h"
#include "platform/thread.h"
#include "platform/wake.h"

namespace {

// The three queues carry header addresses; SafeQueue refuses an item when full.
struct HeaderQueue {
  SafeQueue *q;
  explicit HeaderQueue(int cap) : q(Queue_Create(cap)) {}
  ~HeaderQueue() { Queue_Free(q); }
  HeaderQueue(const HeaderQueue &) = delete;
  HeaderQueue &operator=(const HeaderQueue &) = delete;
  bool Push(AudioHeader *h) { return Queue_Push(q, h) != nullptr; }
  AudioHeader *Pop() { return static_cast<AudioHeader *>(Queue_Pop(q)); }
};

// Where an input header is: the processing thread and the card's agree under inputLock.
enum InputSlotState { IN_FREE, IN_AT_CARD, IN_WAITING, IN_PROCESSING };

struct Ring {
  AudioHeader hdr[kAudioRingSize];
  std::vector<int16_t> data[kAudioRingSize];
  int next = 0;
};

struct Card {
  std::unique_ptr<AudioOutput> out;
  std::unique_ptr<AudioInput> in;
  std::atomic<bool> inputOpen{false}, outputOpen{false};
  std::mutex failureLock;
  std::string outputFailure;  // the warning of the last failed output open
  Ring outRing, inRing;
  InputSlotState inState[kAudioRingSize] = {};
  std::mutex inputLock;
  std::unique_ptr<HeaderQueue> outputDone, inputDone, inputWork;
  std::atomic<int> processStop{1}, inputStop{1};
  std::mutex inputStepLock;  // the card's thread handing a buffer on, against a close
  // The processing thread sleeps on this until the card hands it a buffer.
  Wakeup processWake;
  PlatformThread *processThread = nullptr;
  std::atomic<int> state{0};
  AudioBufferTag lastWrittenTag = AUDIO_TAG_NONE;   // kept across close and open
  AudioBufferTag lastReturnedTag = AUDIO_TAG_NONE;
  // Transmissions written whose end has not come back yet (kept across close and open,
  // as the tags are): one may be written right behind the end of the one before, and
  // PTT stays on for it.
  int keyed = 0;
  // A 110A block taken at the start of a transmission, played after the lead-in.
  float *pending110A = nullptr;
  bool waitingForKey = false;  // the transmission's silence until the radio has keyed
  bool rampDue = false;        // the transmission's first tone is still to come
  int16_t pskBurst[kPskBurstSamples];
  int16_t scratch[kAudioAleFrames];
  // Silence ahead of the first tone block: the time the card waited for the radio to
  // key, so that the tone still follows the keying by a whole idle block.
  int keyWaitFrames = 0;
  InputDecimator decimator;  // runs on across input blocks; cleared at open
  int16_t block8k[kAudioInFrames / 6];
  int16_t block9k6[kAudioInFrames / 5];
  float interp[kAudio110ABlock * 5];
  std::atomic<uint64_t> droppedInput{0};
  // When the output last gave a buffer back (ms), and whether the stall
  // guard has given the transmission under way up.
  std::atomic<int64_t> lastOutputMs{0};
  std::atomic<bool> stallGivenUp{false};
  std::atomic<int> lastWrittenKind{AUDIO_TAG_NONE};  // lastWrittenTag, for the guard's thread
  bool threads = true;
  bool open = false;
  std::mutex openLock;  // open and close from different threads run one at a time
  // The open's first two buffers and the processing thread's next ones are written
  // one at a time: with short idle blocks the first may come back before the
  // second is written, and both take the ring's next header.
  std::mutex fillLock;
};

Card &C() {
  static Card card;
  return card;
}

std::atomic<int64_t (*)()> g_clock{nullptr};
int64_t NowMs() {
  if (int64_t (*fn)() = g_clock.load()) return fn();
  // The station's time: in audio time the card plays nothing while the bus stands still.
  return Clock_MonotonicMs();
}

SoundCardHooks g_hooks;    // a test's
SoundCardHooks g_station;  // the station's (station/wiring.cpp)

// ---- the card's own neighbours, and what it does without the station's ----
int IdleAleTxState() { return 9; }
int NoAleBlocks() { return 0; }
uint8_t NoAleSymbol() { return kFskSymbolNone; }
void Nothing() {}
int NotLinked() { return 0; }
int Keyed() { return 1; }
float *StationTakeTxBlock() { return g_modem110A.TakeTxBlock(); }
int StationTxBlocksQueued() { return g_modem110A.TxBlocksQueued(); }
void StationFreeTxBlock(float *block) { g_modem110A.FreeTxBlock(block); }
void Station110ARx(const int16_t *s, int n) { g_modem110A.RxSamples(s, n); }
void StationRxBlock(const int16_t *s, int n) { FskDemod_ProcessBlock(s, n); }
void StationWarning(const char *text) { Notify_WarningBox(text); }

// A test's hook, else the station's, else the fallback.
template <typename F>
F Pick(F SoundCardHooks::*member, F fallback) {
  if (F f = g_hooks.*member) return f;
  if (F f = g_station.*member) return f;
  return fallback;
}

const SoundCardHooks &H() {
  static SoundCardHooks filled;
  filled.aleTxState = Pick(&SoundCardHooks::aleTxState, IdleAleTxState);
  filled.aleBlocksQueued = Pick(&SoundCardHooks::aleBlocksQueued, NoAleBlocks);
  filled.aleNextSymbol = Pick(&SoundCardHooks::aleNextSymbol, NoAleSymbol);
  filled.aleResetDecoders = Pick(&SoundCardHooks::aleResetDecoders, Nothing);
  filled.aleTxUnderrun = Pick(&SoundCardHooks::aleTxUnderrun, Nothing);
  filled.takeTxBlock = Pick(&SoundCardHooks::takeTxBlock, StationTakeTxBlock);
  filled.freeTxBlock = Pick(&SoundCardHooks::freeTxBlock, StationFreeTxBlock);
  // What is queued goes with the blocks taken: a test's blocks are not counted through
  // the station's modem.
  filled.tx110ABlocksQueued = g_hooks.takeTxBlock ? (g_hooks.tx110ABlocksQueued ? g_hooks.tx110ABlocksQueued : NoAleBlocks)
                                                  : Pick(&SoundCardHooks::tx110ABlocksQueued, StationTxBlocksQueued);
  filled.is110AActive = Pick(&SoundCardHooks::is110AActive, Audio_Is110AActive);
  filled.rx110A = Pick(&SoundCardHooks::rx110A, Station110ARx);
  filled.txComplete110A = Pick(&SoundCardHooks::txComplete110A, Nothing);
  filled.pttOn = Pick(&SoundCardHooks::pttOn, Nothing);
  filled.pttOff = Pick(&SoundCardHooks::pttOff, Nothing);
  filled.pttKeyed = Pick(&SoundCardHooks::pttKeyed, Keyed);
  // The wait goes with the keying it waits for: a test's pttKeyed is not waited on
  // through the station's.
  filled.pttAwaitKeyed = (g_hooks.pttKeyed || g_hooks.pttAwaitKeyed) ? g_hooks.pttAwaitKeyed : g_station.pttAwaitKeyed;
  filled.rxBlock8k = Pick(&SoundCardHooks::rxBlock8k, StationRxBlock);
  filled.warning = Pick(&SoundCardHooks::warning, StationWarning);
  filled.linkedAndQuiet = Pick(&SoundCardHooks::linkedAndQuiet, NotLinked);
  filled.opened = Pick(&SoundCardHooks::opened, Nothing);
  return filled;
}

// Filled once per open so the audio path never rebuilds the table.
SoundCardHooks g_active;

void OnOutputDone(void *, AudioHeader *h) {
  if (C().outputDone) C().outputDone->Push(h);
  C().processWake.Signal();
}
// The card's own thread hands the buffer on to processing and queues the next at
// once: a thread of ours between them only woke as often again (a block's wake-up
// costs about what its processing on silence does).
void OnInputDone(void *, AudioHeader *h) {
  Card &c = C();
  if (c.inputDone) c.inputDone->Push(h);
  if (!c.threads) return;  // a test steps the card itself
  std::lock_guard<std::mutex> step(c.inputStepLock);
  if (!c.inputStop.load()) Audio_InputStep();
}

AudioHeader *NextOutputHeader() {
  Ring &r = C().outRing;
  AudioHeader *h = &r.hdr[r.next];
  r.next = (r.next + 1) % kAudioRingSize;
  h->length = kAudioAleFrames;
  h->user = AUDIO_TAG_IDLE;
  h->flags &= ~AUDIO_HDR_PREPARED;
  return h;
}

void Submit(AudioHeader *h) {
  h->flags |= AUDIO_HDR_PREPARED;
  C().out->Write(h);
}

void WriteBuffer(const int16_t *samples, AudioBufferTag tag, int leadFrames = 0) {
  AudioHeader *h = NextOutputHeader();
  h->user = tag;
  h->length = static_cast<uint32_t>(leadFrames + kAudioAleFrames);
  std::memset(h->data, 0, static_cast<size_t>(leadFrames) * sizeof(int16_t));
  std::memcpy(h->data + leadFrames, samples, kAudioAleFrames * sizeof(int16_t));
  Submit(h);
}

void WriteSilence(int frames, AudioBufferTag tag) {
  AudioHeader *h = NextOutputHeader();
  h->user = tag;
  h->length = static_cast<uint32_t>(frames);
  std::memset(h->data, 0, static_cast<size_t>(frames) * sizeof(int16_t));
  Submit(h);
}

void WritePskBurst(AudioBufferTag tag) {
  AudioHeader *h = NextOutputHeader();
  h->user = tag;
  h->length = kPskBurstSamples;
  std::memcpy(h->data, C().pskBurst, sizeof C().pskBurst);
  Submit(h);
}

// A 110A block at 48 kHz, after leadFrames of silence. The last block of a
// transmission (none queued behind it) ends at its last sound: the modem pads it
// with silence to the block's end, during which the radio would stay keyed and
// deaf to the answer, for up to 0.4 s.
void WriteInterpolated(const float *block, AudioBufferTag tag, bool last, int leadFrames = 0) {
  AudioHeader *h = NextOutputHeader();
  h->user = tag;
  constexpr int n = kAudio110ABlock * 5;
  Resample_Interpolate(block, C().interp, kAudio110ABlock);
  std::memset(h->data, 0, static_cast<size_t>(leadFrames) * sizeof(int16_t));
  int16_t *out = h->data + leadFrames;
  int end = n;
  for (int i = 0; i < n; ++i) out[i] = Audio_FloatToPcm16(C().interp[i]);
  if (last) {
    while (end > 0 && out[end - 1] == 0) --end;
    // Only a padded tail is cut (a block of signal has no such run of zeros),
    // and a millisecond of it stays.
    end = n - end >= kAudio110ATrimFrames ? std::min(n, end + 48) : n;
  }
  h->length = static_cast<uint32_t>(leadFrames + end);
  Submit(h);
}

// Symbols above the last table row (other than a burst at a block's start) play silence.
int Row(uint8_t s) { return s < kFskToneRows ? s : kFskSymbolNone; }

// Gain of edge sample i (0..95): half a cosine period from 0 to 1.
float RampGain(int i) {
  const double kPi = 3.14159265358979323846;
  return static_cast<float>(0.5 - 0.5 * std::cos(kPi * (i + 0.5) / kAudioRampSamples));
}

int16_t Scale(int16_t s, float g) { return static_cast<int16_t>(std::lround(s * g)); }

void FreeRing(Ring &r) {
  for (int i = 0; i < kAudioRingSize; ++i) {
    r.hdr[i] = AudioHeader{};
    std::vector<int16_t>().swap(r.data[i]);
  }
  r.next = 0;
}

void AllocRing(Ring &r, int frames) {
  for (int i = 0; i < kAudioRingSize; ++i) {
    r.data[i].assign(frames, 0);
    r.hdr[i] = AudioHeader{};
    r.hdr[i].data = r.data[i].data();
    r.hdr[i].length = frames;
  }
  r.next = 0;
}

// Sleeps only when a step found nothing to do, until a buffer comes back;
// the timeout only bounds what a missed wake-up could cost.
constexpr int kAudioIdleWaitMs = 100;

void ProcessLoop(void *) {
  while (!C().processStop.load()) {
    // In audio time the worker handles what these steps post once they are done.
    if (!Platform_GateEnterCard(C().processStop)) break;
    int did;
    while ((did = Audio_ProcessStep()) != 0 && !C().processStop.load()) {
    }
    Platform_GateLeave();
    if (did == 0) C().processWake.Wait(kAudioIdleWaitMs);
  }
}

// The warning text, then the device and the reason the layer gave.
std::string FailureWithReason(bool input, int rc) {
  std::string text = Audio_OpenFailureText(input, rc);
  const std::string why = PlatformAudio_LastOpenFailure(input);
  if (!why.empty()) text += ": " + why;
  return text;
}

// Opens one direction on the configured device, then on the default device; the
// configuration keeps -1 after a failure whatever the second try gives.
template <class Stream, class OpenFn>
int OpenWithFallback(bool input, OpenFn open, AudioDoneFn cb, std::unique_ptr<Stream> *out) {
  int dev = input ? Db_GetWaveInDevice() : Db_GetWaveOutDevice();
  int rc = open(dev, cb, nullptr, out);
  if (rc == AUDIO_OK) return rc;
  rc = open(kAudioDefaultDevice, cb, nullptr, out);
  if (input) Db_SetWaveInDevice(-1);
  else Db_SetWaveOutDevice(-1);
  return rc;
}

}  // namespace

std::string Audio_OutputFailure() {
  Card &c = C();
  std::lock_guard<std::mutex> hold(c.failureLock);
  return c.outputOpen.load() ? std::string() : c.outputFailure;
}

void Audio_RampUp(int16_t *pcm, int count) {
  for (int i = 0; i < kAudioRampSamples && i < count; ++i) pcm[i] = Scale(pcm[i], RampGain(i));
}

void Audio_RampDown(int16_t *pcm, int count) {
  for (int i = 0; i < kAudioRampSamples && i < count; ++i) {
    int16_t &v = pcm[count - 1 - i];
    v = Scale(v, RampGain(i));
  }
}

void Audio_ShapeTransmission(int16_t *pcm, int count) {
  int first = 0, last = count - 1;
  while (first < count && pcm[first] == 0) ++first;
  while (last > first && pcm[last] == 0) --last;
  if (first >= count) return;
  Audio_RampUp(pcm + first, last - first + 1);
  Audio_RampDown(pcm + first, last - first + 1);
}

const char *Audio_OpenFailureText(bool input, int code) {
  static thread_local char text[64];
  const char *what = nullptr;
  switch (code) {
    case AUDIO_ERR_BADDEVICEID: what = "BADDEVICEID"; break;
    case AUDIO_ERR_ALLOCATED: what = "ALLOCATED"; break;
    case AUDIO_ERR_NODRIVER: what = "NODRIVER"; break;
    case AUDIO_ERR_NOMEM: what = "NOMEM"; break;
    case AUDIO_ERR_INVALPARAM: what = "INVALID PARAM"; break;
    case AUDIO_ERR_BADFORMAT: what = "BADFORMAT"; break;
    case AUDIO_ERR_SYNC: what = input ? nullptr : "SYNC"; break;
    default: break;
  }
  if (what)
    std::snprintf(text, sizeof text, "Unable to Open Soundcard %s %s", input ? "Input" : "Output", what);
  else
    std::snprintf(text, sizeof text, "Unable to Open Soundcard %s ERROR %d", input ? "Input" : "Output", code);
  return text;
}

int Audio_IdleFrames() {
  const int ms = Db_GetPttDelay();
  if (ms >= kAudioAleFrames / 48) return kAudioAleFrames;
  return ms * 48 > kAudioInFrames ? ms * 48 : kAudioInFrames;
}

int Audio_CheckOutputStall() {
  Card &c = C();
  if (!c.outputOpen.load() || c.state.load() != AUDIO_STATE_TX || c.stallGivenUp.load()) return 0;
  const int64_t quiet = NowMs() - c.lastOutputMs.load();
  if (quiet < kAudioStallMs) return 0;
  c.stallGivenUp.store(true);
  Display_Print("* SOUND CARD OUTPUT %s HAS PLAYED NOTHING FOR %lld S: THE TRANSMISSION IS GIVEN UP\n",
                PlatformAudio_OutputRoute().c_str(), static_cast<long long>(quiet / 1000));
  const SoundCardHooks &hk = g_active;
  if (c.lastWrittenKind.load() == AUDIO_TAG_110A) hk.txComplete110A();
  else hk.aleTxUnderrun();
  hk.pttOff();
  return 1;
}

void Audio_SetClockForTest(int64_t (*nowMs)()) { g_clock.store(nowMs); }

int Audio_Is110AActive() {
  int mode = Db_GetModemEnable();
  if (mode == 0) return 0;
  return (mode == 2 || Pick(&SoundCardHooks::linkedAndQuiet, NotLinked)() == 1) ? 1 : 0;
}

namespace {

// A transmission begins with the block about to be written: the card is busy, the radio
// is asked to key, and what was heard and decoded before is dropped.
void BeginTransmission(Card &c, const SoundCardHooks &h) {
  c.state.store(AUDIO_STATE_TX);
  if (c.keyed++ == 0) h.pttOn();
  c.rampDue = true;
  FskDemod_ClearToneLevels();
  h.aleResetDecoders();
}

}  // namespace

void Audio_FillTxBuffer() {
  Card &c = C();
  std::lock_guard<std::mutex> filling(c.fillLock);
  if (!c.outputOpen.load() || !c.out) return;
  const SoundCardHooks &h = g_active;
  if (c.waitingForKey) {
    // Until the radio has keyed, the transmission plays silence; its first tone then
    // follows at least the block queued ahead, as long as the PTT delay.
    if (!h.pttKeyed()) {
      WriteSilence(Audio_IdleFrames(), c.lastWrittenTag);
      return;
    }
    c.waitingForKey = false;
  }
  const bool idleBefore = c.lastWrittenTag == AUDIO_TAG_IDLE;
  AudioBufferTag tag;
  if (h.aleTxState() == 9) {
    float *blk = c.pending110A ? c.pending110A : h.takeTxBlock();
    c.pending110A = nullptr;
    if (blk && h.is110AActive() == 1 && idleBefore) {
      // The modem makes its blocks in real time: a transmission of it begins with one
      // tone block's time of silence, so that its next block is ready when wanted. A
      // modem that has two more made already (it makes them faster than they play)
      // needs no lead of its own: with the radio keyed now, the idle block playing
      // ahead of this one (as long as the PTT delay) is the radio's lead, as for ALE
      // words; each turnaround of the data link is shorter by it.
      tag = AUDIO_TAG_110A;
      BeginTransmission(c, h);
      const bool ahead = h.tx110ABlocksQueued() >= 2;
      bool keyed = h.pttKeyed();
      int waitFrames = 0;
      if (!keyed && ahead && h.pttAwaitKeyed) {
        const int64_t askedNs = Platform_MonotonicNs();
        keyed = h.pttAwaitKeyed(kAudioKeyWaitMs);
        const int64_t waited = (Platform_MonotonicNs() - askedNs) * 48 / 1000000 + 1;
        waitFrames = static_cast<int>(std::min<int64_t>(waited, kAudioOutFrames - kAudio110ABlock * 5));
      }
      if (ahead && keyed && Db_GetPttDelay() * 48 <= Audio_IdleFrames()) {
        WriteInterpolated(blk, tag, h.tx110ABlocksQueued() == 0, waitFrames);
        h.freeTxBlock(blk);
      } else {
        c.pending110A = blk;
        WriteSilence(ahead ? Audio_IdleFrames() : kAudioAleFrames, tag);
        c.waitingForKey = !keyed;
      }
    } else if (blk && h.is110AActive() == 1) {
      tag = AUDIO_TAG_110A;
      WriteInterpolated(blk, tag, h.tx110ABlocksQueued() == 0);
      h.freeTxBlock(blk);
    } else {
      tag = AUDIO_TAG_IDLE;
      if (blk) h.freeTxBlock(blk);
      WriteSilence(Audio_IdleFrames(), tag);
    }
    c.lastWrittenTag = tag;
    c.lastWrittenKind.store(tag);
    return;
  }
  if (idleBefore) {
    BeginTransmission(c, h);
    bool keyed = h.pttKeyed();
    c.keyWaitFrames = 0;
    if (!keyed && h.pttAwaitKeyed) {
      const int64_t askedNs = Platform_MonotonicNs();
      keyed = h.pttAwaitKeyed(kAudioKeyWaitMs);
      const int64_t waited = (Platform_MonotonicNs() - askedNs) * 48 / 1000000 + 1;
      if (keyed) c.keyWaitFrames = static_cast<int>(std::min<int64_t>(waited, kAudioOutFrames - kAudioAleFrames));
    }
    if (!keyed) {
      // The radio is keyed by another thread: silence until it has.
      c.waitingForKey = true;
      WriteSilence(Audio_IdleFrames(), AUDIO_TAG_ALE);
      c.lastWrittenTag = AUDIO_TAG_ALE;
      c.lastWrittenKind.store(AUDIO_TAG_ALE);
      return;
    }
  }
  uint8_t s = h.aleNextSymbol();
  if (s == kFskSymbolNone && h.aleTxState() == 9) {
    // The symbol after the last block: the transmission is over. Its end is marked
    // by a short silent block, so that PTT is released and the receiver listens
    // again one idle block after the last tone, not a whole word later.
    tag = AUDIO_TAG_IDLE;
    WriteSilence(Audio_IdleFrames(), tag);
  } else if (s == kFskSymbolBurst) {
    for (int i = 0; i < 48; ++i) h.aleNextSymbol();
    tag = h.aleTxState() == 9 ? AUDIO_TAG_IDLE : AUDIO_TAG_ALE;
    WritePskBurst(tag);
  } else {
    const int16_t *table = Audio_ToneTable();
    int rows[49];
    rows[0] = Row(s);
    for (int i = 1; i < 49; ++i) rows[i] = Row(h.aleNextSymbol());
    int first = -1, last = -1;
    for (int i = 0; i < 49; ++i) {
      std::memcpy(c.scratch + i * kFskToneSamples, table + rows[i] * kFskToneSamples,
                  kFskToneSamples * sizeof(int16_t));
      if (rows[i] != kFskSymbolNone) {
        if (first < 0) first = i;
        last = i;
      }
    }
    tag = h.aleTxState() == 9 ? AUDIO_TAG_IDLE : AUDIO_TAG_ALE;
    // The edges go on the transmission's first tone and on the last tone queued;
    // the queue still counts this block until the symbol after it is taken.
    if (first >= 0 && c.rampDue) {
      Audio_RampUp(c.scratch + first * kFskToneSamples, kFskToneSamples);
      c.rampDue = false;
    }
    if (last >= 0 && (tag == AUDIO_TAG_IDLE || h.aleBlocksQueued() <= 1))
      Audio_RampDown(c.scratch + last * kFskToneSamples, kFskToneSamples);
    WriteBuffer(c.scratch, tag, c.keyWaitFrames);
    c.keyWaitFrames = 0;
  }
  c.lastWrittenTag = tag;
  c.lastWrittenKind.store(tag);
}

void Audio_QueueInputBuffer() {
  Card &c = C();
  if (!c.inputOpen.load() || !c.in) return;
  AudioHeader *give = nullptr;
  {
    std::lock_guard<std::mutex> lock(c.inputLock);
    for (int tries = 0; tries < kAudioRingSize && !give; ++tries) {
      int i = c.inRing.next;
      c.inRing.next = (c.inRing.next + 1) % kAudioRingSize;
      if (c.inState[i] == IN_PROCESSING || c.inState[i] == IN_AT_CARD) continue;
      // Still waiting to be processed: processing has fallen a ring behind, so the
      // oldest waiting blocks go (counted) rather than this one being overwritten.
      while (c.inState[i] == IN_WAITING) {
        AudioHeader *old = c.inputWork->Pop();
        if (!old) break;
        int j = static_cast<int>(old - c.inRing.hdr);
        c.inState[j] = IN_FREE;
        old->user = AUDIO_TAG_NONE;
        c.droppedInput.fetch_add(1);
      }
      c.inState[i] = IN_AT_CARD;
      give = &c.inRing.hdr[i];
    }
  }
  if (!give) return;
  give->user = AUDIO_TAG_IDLE;
  give->length = kAudioInFrames;
  give->recorded = 0;
  give->flags |= AUDIO_HDR_PREPARED;
  c.in->Add(give);
}

void Audio_InputStep() {
  Card &c = C();
  if (!c.inputDone) return;
  while (AudioHeader *h = c.inputDone->Pop()) {
    {
      std::lock_guard<std::mutex> lock(c.inputLock);
      int i = static_cast<int>(h - c.inRing.hdr);
      if (i >= 0 && i < kAudioRingSize) c.inState[i] = IN_WAITING;
    }
    c.inputWork->Push(h);
    c.processWake.Signal();
    Audio_QueueInputBuffer();
  }
}

int Audio_ProcessStep() {
  Card &c = C();
  if (!c.outputDone) return 0;
  int did = 0;
  const SoundCardHooks &hk = g_active;
  if (AudioHeader *h = c.outputDone->Pop()) {
    c.lastOutputMs.store(NowMs());
    c.stallGivenUp.store(false);
    Audio_FillTxBuffer();
    AudioBufferTag tag = static_cast<AudioBufferTag>(h->user);
    if (tag == AUDIO_TAG_IDLE && (c.lastReturnedTag == AUDIO_TAG_ALE || c.lastReturnedTag == AUDIO_TAG_110A)) {
      if (c.lastReturnedTag == AUDIO_TAG_ALE) hk.aleTxUnderrun();
      else hk.txComplete110A();
      // A transmission written behind this one keeps the radio keyed.
      if (c.keyed > 0) --c.keyed;
      if (c.keyed == 0) {
        hk.pttOff();
        c.state.store(AUDIO_STATE_RX);
      }
    }
    c.lastReturnedTag = tag;
    h->user = AUDIO_TAG_NONE;
    Status_PostMeterUpdate(1);
    did |= 1;
  }
  AudioHeader *in = nullptr;
  {
    std::lock_guard<std::mutex> lock(c.inputLock);
    in = c.inputWork->Pop();
    if (in) c.inState[in - c.inRing.hdr] = IN_PROCESSING;
  }
  if (in) {
    if (c.state.load() == AUDIO_STATE_RX) {
      // The 9600 Hz stream is made only while the 110A receiver listens.
      c.decimator.Take(in->data, kAudioInFrames);
      hk.rxBlock8k(c.block8k, c.decimator.To8k(c.block8k));
      if (hk.is110AActive() == 1) hk.rx110A(c.block9k6, c.decimator.To9k6(c.block9k6));
    }
    std::lock_guard<std::mutex> lock(c.inputLock);
    in->user = AUDIO_TAG_NONE;
    c.inState[in - c.inRing.hdr] = IN_FREE;
  }
  if (in) {
    Status_PostMeterUpdate(1);
    did |= 2;
  }
  return did;
}

void Audio_OpenSoundCard() {
  Card &c = C();
  std::lock_guard<std::mutex> guard(c.openLock);
  if (c.open) return;
  g_active = H();
  c.outputDone = std::make_unique<HeaderQueue>(kAudioQueueSlots);
  c.inputWork = std::make_unique<HeaderQueue>(kAudioQueueSlots);
  c.inputDone = std::make_unique<HeaderQueue>(kAudioQueueSlots);
  FskDemod_Init();
  c.decimator.Reset();
  Audio_BuildToneTable();
  Audio_BuildPskBurst(c.pskBurst);
  AllocRing(c.outRing, kAudioOutFrames);
  AllocRing(c.inRing, kAudioInFrames);
  for (auto &s : c.inState) s = IN_FREE;
  // Both flags are cleared before the threads start, or audio is dead after a reopen.
  c.processStop.store(0);
  c.inputStop.store(0);
  if (c.threads) {
    // Both above normal: on a busy machine a normal thread can wait a quarter of a
    // second for the processor, which runs the transmission dry (the card plays
    // silence mid-frame) and lets the input ring overflow.
    c.processThread =
        Platform_StartThread(ProcessLoop, nullptr, THREAD_PRIORITY_ABOVE_NORMAL_LEVEL, THREAD_STATION_CLOCK);
  }
  c.inputOpen.store(false);
  c.outputOpen.store(false);

  int rc = OpenWithFallback<AudioInput>(true, PlatformAudio_OpenInput, OnInputDone, &c.in);
  if (rc != AUDIO_OK) {
    const std::string text = FailureWithReason(true, rc);
    g_active.warning(text.c_str());
  } else {
    c.inputOpen.store(true);
    c.in->Start();
    for (int i = 0; i < 4; ++i) Audio_QueueInputBuffer();
  }
  rc = OpenWithFallback<AudioOutput>(false, PlatformAudio_OpenOutput, OnOutputDone, &c.out);
  if (rc != AUDIO_OK) {
    const std::string text = FailureWithReason(false, rc);
    {
      std::lock_guard<std::mutex> hold(c.failureLock);
      c.outputFailure = text;
    }
    g_active.warning(text.c_str());
  } else {
    std::lock_guard<std::mutex> hold(c.failureLock);
    c.outputFailure.clear();
  }
  if (rc == AUDIO_OK) {
    c.lastOutputMs.store(NowMs());
    c.stallGivenUp.store(false);
    c.outputOpen.store(true);
    Audio_FillTxBuffer();
    Audio_FillTxBuffer();
  }
  g_active.opened();
  if (c.inputOpen.load() && c.outputOpen.load()) Mixer_Open();
  c.state.store(AUDIO_STATE_RX);
  c.open = true;
}

void Audio_CloseSoundCard() {
  Card &c = C();
  std::lock_guard<std::mutex> guard(c.openLock);
  if (!c.open) return;
  c.processStop.store(1);
  {
    // No buffer is queued at the input once this is set, nor is one being queued.
    std::lock_guard<std::mutex> step(c.inputStepLock);
    c.inputStop.store(1);
  }
  c.processWake.Signal();
  Platform_GateWake();  // a processing thread waiting for the worker's gate
  c.state.store(AUDIO_STATE_CLOSED);
  // Both threads end before anything they touch is released.
  Platform_JoinThread(c.processThread);
  c.processThread = nullptr;
  if (c.out) {
    c.out->Pause();
    c.out->Reset();
    c.out.reset();  // no callback runs after this
  }
  if (c.in) {
    c.in->Stop();
    c.in->Reset();
    c.in.reset();
  }
  c.inputOpen.store(false);
  c.outputOpen.store(false);
  if (c.pending110A) {
    g_active.freeTxBlock(c.pending110A);
    c.pending110A = nullptr;
  }
  // What the next open can still end: the transmission whose blocks had begun to come
  // back (its end is reported when the first idle block returns after the open).
  c.keyed = (c.lastReturnedTag == AUDIO_TAG_ALE || c.lastReturnedTag == AUDIO_TAG_110A) ? 1 : 0;
  c.waitingForKey = false;
  FreeRing(c.outRing);
  FreeRing(c.inRing);
  Mixer_Close();
  c.outputDone.reset();
  c.inputDone.reset();
  c.inputWork.reset();
  c.open = false;
}

int Audio_GetState() { return C().state.load(); }
AudioBufferTag Audio_LastWrittenTag() { return C().lastWrittenTag; }
AudioBufferTag Audio_LastReturnedTag() { return C().lastReturnedTag; }
bool Audio_InputIsOpen() { return C().inputOpen.load(); }
bool Audio_OutputIsOpen() { return C().outputOpen.load(); }
uint64_t Audio_DroppedInputBlocks() { return C().droppedInput.load(); }

void Audio_SetStationHooks(const SoundCardHooks &hooks) { g_station = hooks; }
void Audio_SetHooksForTest(const SoundCardHooks &hooks) { g_hooks = hooks; }
void Audio_SetThreadsForTest(bool run) { C().threads = run; }

void Audio_ResetForTest() {
  Audio_CloseSoundCard();
  g_hooks = SoundCardHooks{};
  C().threads = true;
  C().lastWrittenTag = AUDIO_TAG_NONE;
  C().lastReturnedTag = AUDIO_TAG_NONE;
  C().keyed = 0;
  C().state.store(0);
  C().droppedInput.store(0);
  C().lastWrittenKind.store(AUDIO_TAG_NONE);
  g_clock.store(nullptr);
}
