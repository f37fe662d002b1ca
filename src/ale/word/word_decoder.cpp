#include "ale/word/word_decoder.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "ale/aqc/aqc_rx.h"
#include "ale/frame/ale_trace.h"
#include "ale/frame/rx_call.h"
#include "ale/frame/rx_parser.h"
#include "ale/lp/lp.h"
#include "ale/word/ale_word.h"
#include "ale/word/golay.h"
#include "audio/fsk8.h"
#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/events.h"
#include "platform/wake.h"

namespace {

void QueueCallEvent(int event);

const AleRxPort kDefaultPort = {
    FskDemod_GetSymbolAtPhase, FskDemod_HasWordSync,  FskDemod_SetWordSync,
    FskDemod_ClearWordSync,    FskDemod_SetSymbolPhase, FskDemod_GetSinadRatio,
    AleUtil_IsAcceptableWord,  QueueCallEvent,        AleRx_IsAqcWord,
    AleRx_IsDbmReceive,        Lp_RxTimeNow,          Lp_SearchReading,
    AleRx_LastReading,
};

const AleRxPort *g_port = &kDefaultPort;

// Audio-thread state of the word layer.
WordDecoder g_dec[4];
int g_phase[4] = {0, 16, 32, 48};
int g_selected = 0;
int g_bitsSinceWord = 0;
uint32_t g_lastWord = 0;
bool g_burstSkipDone = false;
// Redundancy patterns seen since the last query, read by other threads.
std::atomic<int> g_syncSeen{0};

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
EventQueue g_events;

void PostEvent(const AleEventRecord &rec) {
  unsigned dropped = 0;
  {
    std::lock_guard<std::mutex> g(g_events.lock);
    if (g_events.count < g_events.capacity) {
      g_events.ring[(g_events.head + g_events.count) % g_events.capacity] = rec;
      ++g_events.count;
    } else {
      dropped = ++g_events.dropped;
    }
  }
  if (dropped == 0) {
    Platform_WakeWorker();
    return;
  }
  Display_Print("ERROR ALE Word Queue Overflowed (%u lost)\n", dropped);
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
  rec->sinad = g_port->getSinadRatio();
  Display_FormatBer(d.voteErrors);
  Display_FormatSinad(float(rec->sinad));
  rec->bad = (d.golayErrors > Db_GetFrameErrors() || d.voteErrors > Db_GetFrameVotes()) ? 1 : 0;
  std::memcpy(rec->bits, d.reg, kAleWordBits);
}

void Deliver(const WordDecoder &d, uint32_t word, const TodRecord &at) {
  AleEventRecord ev;
  ev.id = EV_ALE_WORD;
  BuildRecord(d, word, at, &ev.word);
  PostEvent(ev);
}

void ReadAndShift(int d) {
  int tribit = 0;
  float level = 0.0f;
  g_port->getSymbolAtPhase(g_phase[d], &tribit, &level);
  WordSync_Shift(&g_dec[d], tribit, level);
  if (g_dec[d].syncMark) g_syncSeen.store(1, std::memory_order_relaxed);
}

}  // namespace

void AleModem_SetRxPort(const AleRxPort *port) { g_port = port ? port : &kDefaultPort; }
const AleRxPort *AleModem_DefaultRxPort() { return &kDefaultPort; }

void WordSync_Shift(WordDecoder *d, int tribit, float level) {
  for (int b = 2; b >= 0; --b) {
    std::memmove(d->reg, d->reg + 1, kAleWordBits - 1);
    d->reg[kAleWordBits - 1] = uint8_t((tribit >> b) & 1);
  }
  d->level = level;
  d->syncMark = std::memcmp(d->reg + 137, d->reg + 88, 10) == 0 ? 1 : 0;
}

int WordSync_Decode(WordDecoder *d) {
  const uint8_t *r = d->reg;
  int agree = 0;
  for (int i = 0; i < 48; ++i)
    if (r[i] == r[i + 49] && r[i] == r[i + 98]) ++agree;
  d->voteErrors = 48 - agree;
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

void AleModem_OnSymbol() {
  g_bitsSinceWord += 3;
  if (g_port->hasWordSync()) {
    // Every decoder keeps shifting, not only the one read: a register left standing
    // since the sync still holds the frame's first word, and when the frame ends the
    // search found that stale word again at once and synced on it at the wrong time.
    for (int d = 0; d < 4; ++d) ReadAndShift(d);
    if (g_bitsSinceWord < kAleWordBits) return;
    WordDecoder &d = g_dec[g_selected];
    WordSync_Decode(&d);
    TodRecord at;
    g_port->rxTime(&at);
    AleEventRecord ev;
    ev.id = EV_ALE_WORD;
    // The word as read: the worker takes it through the protection step.
    BuildRecord(d, uint32_t(d.word), at, &ev.word);
    // An AQC-ALE FROM word may be followed by the 56 ms 8-PSK burst: read
    // the next word 21 bits later, once.
    if (ev.word.bad && g_port->isAqcWord() &&
        AleWord_Preamble(g_port->lastReading(g_lastWord)) == PREAMBLE_FROM && !g_burstSkipDone &&
        !g_port->isDbmReceive()) {
      g_bitsSinceWord = 126;
      g_burstSkipDone = true;
      return;
    }
    PostEvent(ev);
    g_lastWord = ev.word.word;
    g_bitsSinceWord = 0;
    g_burstSkipDone = false;
    return;
  }

  bool candidate[4];
  uint32_t words[4];
  const int syncVotes = Db_GetSyncVotes();
  const int syncErrors = Db_GetSyncErrors();
  TodRecord at;
  g_port->rxTime(&at);
  // A phase syncs when its word's reading (through a fresh protection search,
  // which changes nothing here) is acceptable; the word goes on as read.
  for (int d = 0; d < 4; ++d) {
    ReadAndShift(d);
    WordSync_Decode(&g_dec[d]);
    candidate[d] = false;
    words[d] = uint32_t(g_dec[d].word);
    if (g_dec[d].voteErrors <= syncVotes && g_dec[d].golayErrors <= syncErrors) {
      uint32_t reading = words[d];
      if (g_port->lpSearchReading) g_port->lpSearchReading(&reading, at);
      candidate[d] = g_port->isAcceptableWord(reading & 0xFFFFFF) != 0;
    }
  }
  int best = 0;
  float bestLevel = 0.0f;
  for (int d = 0; d < 4; ++d) {
    if (candidate[d] && g_dec[d].level > bestLevel) {
      best = d;
      bestLevel = g_dec[d].level;
    }
  }
  if (!candidate[best]) return;

  g_port->setWordSync();
  g_selected = best;
  const int aqc = g_port->isAqcWord() ? 1 : 0;
  g_port->onCallEvent(aqc ? EV_AQC_FRAME_BEGIN : EV_RX_FRAME_BEGIN);
  Deliver(g_dec[best], words[best], at);
  g_lastWord = words[best] & 0xFFFFFF;
  g_bitsSinceWord = 0;
  g_burstSkipDone = false;
  g_port->setSymbolPhase(g_phase[best]);
  Trace_FrameStart(aqc);
}

WordDecoder *AleModem_GetDecoder(int index) {
  return (index >= 0 && index < 4) ? &g_dec[index] : nullptr;
}

int AleModem_GetDecoderPhase(int index) { return (index >= 0 && index < 4) ? g_phase[index] : -1; }
int AleModem_GetSelectedDecoder() { return g_selected; }

bool AleModem_AnySyncSeen() { return g_syncSeen.exchange(0) != 0; }

void AleModem_ResetDecoders() {
  g_port->clearWordSync();
  Lp_ResetRx();
}

void AleModem_DropWordSync() { g_port->clearWordSync(); }

void AleModem_ResetWordLayer(int eventQueueSize) {
  if (eventQueueSize <= 0 || eventQueueSize > kAleEventQueueSize)
    eventQueueSize = kAleEventQueueSize;
  std::memset(g_dec, 0, sizeof g_dec);
  for (int d = 0; d < 4; ++d) g_phase[d] = 16 * d;
  g_selected = 0;
  g_bitsSinceWord = 0;
  g_lastWord = 0;
  g_burstSkipDone = false;
  g_syncSeen = 0;
  {
    std::lock_guard<std::mutex> g(g_events.lock);
    g_events.head = 0;
    g_events.count = 0;
    g_events.capacity = eventQueueSize;
    g_events.dropped = 0;
  }
  g_port->clearWordSync();
}

void AleEvent_PostTxUnderrun() {
  AleEventRecord ev;
  std::memset(&ev, 0, sizeof ev);
  ev.id = EV_ALE_TX_UNDERUN;
  PostEvent(ev);
}

bool AleEvent_Pop(AleEventRecord *out) {
  std::lock_guard<std::mutex> g(g_events.lock);
  if (g_events.count == 0) return false;
  if (out) *out = g_events.ring[g_events.head];
  g_events.head = (g_events.head + 1) % g_events.capacity;
  --g_events.count;
  return true;
}

int AleEvent_Count() {
  std::lock_guard<std::mutex> g(g_events.lock);
  return g_events.count;
}

unsigned AleEvent_DroppedCount() {
  std::lock_guard<std::mutex> g(g_events.lock);
  return g_events.dropped;
}
