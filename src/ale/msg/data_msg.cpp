#include "ale/msg/data_msg.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "ale/frame/ale_frame.h"
#include "ale/frame/aqc_call_req.h"
#include "ale/session/context.h"
#include "ale/session/engine_state.h"
#include "ale/session/session.h"
#include "core/db/db.h"
#include "core/db/db_image.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "core/events.h"
#include "core/safe_queue.h"
#include "core/soft_timer.h"
#include "datalink/payload.h"
#include "platform/clock.h"

namespace {

enum { Q_DTM_TEXT, Q_DTM_BINARY, Q_DBM_TEXT, Q_DBM_BINARY, Q_COUNT };

struct QueueState {
  SafeQueue *queue = nullptr;
  int segmentToggle = 0;
  int messageToggle = 0;
};

struct Kind {
  DataMessage *inFlight = nullptr;
  int attempts = 0;
  // The queue whose payload has more segments to come (-1: none): they go
  // before anything else, so a payload reaches the receiver in one piece.
  int openQueue = -1;
  // The payload under way, for its progress lines.
  const char *name = "";
  char address[16] = {};
  int payloadBytes = 0, sentBytes = 0;
  int64_t startMs = 0, lastLineMs = 0;
  int lastTenth = 0;
  bool barShown = false;  // the status bar shows this payload
  // Mirror of inFlight != null for the queueing threads, which only ask
  // whether anything is in flight.
  std::atomic<int> busy{0};
  void Set(DataMessage *m) {
    inFlight = m;
    busy.store(m ? 1 : 0);
  }
};

// This module's state in the engine in charge (ale/session/engine_state.h).
struct ModuleState {
  // What follows the last segment of a payload sent (the link's clear after a
  // message), installed by the engine.
  void (*sentHook)(const char *address) = nullptr;
  QueueState q[Q_COUNT];
  Kind dtm{};
  Kind dbm{};
  int retryWaitMs = 100;
  // Serialises the queue functions (several caller threads) over the toggles
  // and the room check.
  std::mutex queueLock;
  ~ModuleState();
};
ModuleState &S() { return Ale_ModuleState<ModuleState>(ALE_MODULE_DATA_MSG); }

constexpr int kDtmTextBasic = 93, kDtmTextMaxP = 1050, kDtmTextMaxQ = 1053;
constexpr int kDtmBinaryBasic = 81;
constexpr int kDbmTextBasic = 81, kDbmTextStep = 84;
constexpr int kDbmBinaryBasic = 71;
// The receiver's 445 blocks, and what the transmit queue can take at once.
constexpr int kDbmBlocksLimit = 445 < kDbmMaxSegmentBlocks ? 445 : kDbmMaxSegmentBlocks;
// Largest text grid value of kDbmBlocksLimit blocks (81 + 84k takes k + 1).
constexpr int kDbmTextGridMax = kDbmTextBasic + kDbmTextStep * (kDbmBlocksLimit - 1);
constexpr int kDbmTextMaxP = 37376 - 84 < kDbmTextGridMax ? 37376 - 84 : kDbmTextGridMax;
constexpr int kDbmTextMaxQ = 37376 < kDbmTextGridMax ? 37376 : kDbmTextGridMax;

SafeQueue *Q(int i) {
  if (!S().q[i].queue) S().q[i].queue = Queue_Create(kDataMsgQueueSize);
  return S().q[i].queue;
}

void DtmBudget(int seconds, int *bits, int *chars) {
  int words = seconds * 1000 / 392;
  *bits = words * 21;
  *chars = *bits / 7;
}

void DbmBudget(int seconds, int *bits, int *chars) {
  int blocks = seconds * 1000 / 3136;
  *bits = blocks * 588;
  *chars = *bits / 7;
}

int LengthFor(int queue, int n) {
  switch (queue) {
    case Q_DTM_TEXT: return DataMsg_DtmTextLength(n, Ale_Db().GetDtmMaxFrameTime());
    case Q_DTM_BINARY: return DataMsg_DtmBinaryLength(n, Ale_Db().GetDtmMaxFrameTime());
    case Q_DBM_TEXT: return DataMsg_DbmTextLength(n, Ale_Db().GetDbmMaxFrameTime());
    default: return DataMsg_DbmBinaryLength(n, Ale_Db().GetDbmMaxFrameTime());
  }
}

void FreeSegment(DataMessage *m) {
  if (!m) return;
  // A section still waiting in a frame queue must not outlive its segment.
  AleFrame_RemoveSection(&m->section);
  delete m;
}

// An engine's data messages go with it: those in flight and those queued.
ModuleState::~ModuleState() {
  delete dtm.inFlight;
  delete dbm.inFlight;
  for (QueueState &s : q) {
    if (!s.queue) continue;
    while (auto *m = static_cast<DataMessage *>(Queue_Pop(s.queue))) delete m;
    Queue_Free(s.queue);
  }
}

void Drain(int i) {
  while (auto *m = static_cast<DataMessage *>(Queue_Pop(Q(i)))) FreeSegment(m);
}

void SendInFlight(DataMessage *m) {
  // Text typed at the MMI comes without a data address: it is meant for
  // the station of the link, not for an empty TO field nobody answers.
  if (!m->address[0]) {
    if (const OtherAddressRecord *station = Ale_GetStationRecord())
      std::snprintf(m->address, sizeof m->address, "%s", station->name);
  }
  m->section.type = m->sectionType;
  m->section.message = m;
  AleFrame_RemoveSection(&m->section);  // never twice in the frame queues
  AleFrame_QueueCallSection(&m->section);
  AleFrame_SetToAddress(m->address);
}

// " to STATION" for the lines of a payload, when its station is known.
std::string To(const Kind &k) {
  const size_t n = strnlen(k.address, sizeof k.address);
  return n ? " to " + std::string(k.address, n) : std::string();
}

// A payload of several segments that takes a while reports how far it is:
// a line at each tenth of its bytes and at least every 15 s, with 5 s
// between two at the least, none in its first 5 s.
void ReportProgress(Kind *k, const DataMessage &m) {
  if (!m.moreFollows || k->payloadBytes <= 0) return;
  const int64_t now = Clock_MonotonicMs();
  const int tenth = static_cast<int>(10LL * k->sentBytes / k->payloadBytes);
  if (now - k->startMs < 5000 || now - k->lastLineMs < 5000) return;
  if (tenth <= k->lastTenth && now - k->lastLineMs < 15000) return;
  k->lastTenth = tenth;
  k->lastLineMs = now;
  const double spent = (now - k->startMs) / 1000.0;
  const long left = k->sentBytes > 0
                        ? static_cast<long>(spent * (k->payloadBytes - k->sentBytes) / k->sentBytes + 0.5)
                        : 0;
  char eta[32];
  if (left < 60) std::snprintf(eta, sizeof eta, "%ld s", left);
  else std::snprintf(eta, sizeof eta, "%ld min %ld s", left / 60, left % 60);
  Ale_Print("[%s][LOCAL][PROGRESS] %s to %s: %d of %d bytes sent (%d %%), ALE %s, about %s left\n",
            Display_TimeStamp(), k->name, k->address, k->sentBytes, k->payloadBytes,
            static_cast<int>(100LL * k->sentBytes / k->payloadBytes), k->name, eta);
}

// The desktop's status bar follows a payload of several segments as it
// does a data-link transfer; it goes when the payload ends either way.
void ShowBar(Kind *k, bool on) {
  if (!on) {
    if (k->barShown) Status_PostTransferProgress(-1, "");
    k->barShown = false;
    return;
  }
  const int percent = k->payloadBytes > 0 ? static_cast<int>(100LL * k->sentBytes / k->payloadBytes) : 0;
  const std::string text = std::string("Sending ") + k->name + To(*k) + ": " + std::to_string(percent) + " %, ALE " +
                           k->name;
  Status_PostTransferProgress(percent, text.c_str());
  k->barShown = true;
}

void Release(Kind *k, bool sent) {
  DataMessage *m = k->inFlight;
  k->Set(nullptr);
  k->attempts = 0;
  if (!m) {
    ShowBar(k, false);
    return;
  }
  if (sent) {
    k->sentBytes += m->length;
    ReportProgress(k, *m);
  }
  ShowBar(k, sent && m->moreFollows);
  if (sent && !m->moreFollows && S().sentHook) S().sentHook(m->address);
  FreeSegment(m);
}

// A kind is in the middle of a payload: a segment in flight, or more of its
// payload still queued.
bool Open(const Kind &k) { return k.inFlight != nullptr || k.openQueue >= 0; }

// One half of the service step; true when a new segment went out (the
// step ends there). A new payload starts only when mayStart: not while
// the other kind is in the middle of one, which the receiver would then
// print split around this one.
bool ServiceKind(Kind *k, int textQueue, int binaryQueue, int retries, void (*fail)(), bool mayStart) {
  if (!k->inFlight) {
    DataMessage *m = nullptr;
    if (k->openQueue >= 0) {
      m = static_cast<DataMessage *>(Queue_Pop(Q(k->openQueue)));
      // A payload cut short (a full queue refused its end) holds nothing up.
      if (!m) k->openQueue = -1;
    }
    if (!m && !mayStart) return false;
    int from = k->openQueue;
    if (!m) {
      m = static_cast<DataMessage *>(Queue_Pop(Q(textQueue)));
      from = textQueue;
    }
    if (!m) {
      m = static_cast<DataMessage *>(Queue_Pop(Q(binaryQueue)));
      from = binaryQueue;
    }
    if (!m) return false;
    // The first segment of a payload: its progress counts from here.
    if (from != k->openQueue) {
      k->name = m->sectionType == SECTION_DTM ? "DTM" : "DBM";
      std::memcpy(k->address, m->address, sizeof k->address);
      k->payloadBytes = m->payloadBytes;
      k->sentBytes = 0;
      k->startMs = k->lastLineMs = Clock_MonotonicMs();
      k->lastTenth = 0;
    }
    k->openQueue = m->moreFollows ? from : -1;
    k->Set(m);
    k->attempts = 0;
    SendInFlight(m);
    // Text typed at the MMI has its station only now (the link's).
    if (!k->address[0]) std::memcpy(k->address, m->address, sizeof k->address);
    if (m->moreFollows && !k->barShown) ShowBar(k, true);
    S().retryWaitMs = 0 * 1000 + 100;
    return true;
  }
  if (k->inFlight->header & int(kDataKd4)) {
    k->attempts += 1;
    if (k->attempts < retries) {
      SendInFlight(k->inFlight);
      S().retryWaitMs = k->attempts * 1000 + 100;
      // Each unanswered transmission is told with its count: the link's
      // own line says only that no handshake came.
      Ale_Print("[%s][LOCAL][PROGRESS] %s%s: no acknowledgement, transmission %d of %d (%d of %d bytes sent)\n",
                Display_TimeStamp(), k->name, To(*k).c_str(), k->attempts + 1, retries, k->sentBytes,
                k->payloadBytes);
    } else {
      fail();
      // The outcome with what failed, where and why, beside the bare line.
      Ale_Print("[%s][LOCAL][FAILED] %s%s: no acknowledgement after %d transmissions (%d of %d bytes sent)\n",
                Display_TimeStamp(), k->name, To(*k).c_str(), retries, k->sentBytes, k->payloadBytes);
      DataMsg_ClearQueues();
    }
    return false;
  }
  Release(k, true);
  return false;
}

void Ack(Kind *k, int header) {
  if (!k->inFlight) return;
  // A negative acknowledgement keeps the segment for its next transmission.
  if (header & int(kDataKd4)) return;
  const int mask = int(kDataKd1 | kDataKd2);
  if ((header & mask) != (k->inFlight->header & mask)) return;
  Release(k, true);
}

}  // namespace

int DataMsg_DtmTextLength(int n, int seconds) {
  if (n <= kDtmTextBasic) return n;
  int bits = 0, c = 0;
  DtmBudget(seconds, &bits, &c);
  int p = (n - kDtmTextBasic + 2) / 3 * 3;
  int q = (c + 2) / 3 * 3;
  bool pOk = p <= kDtmTextMaxP;
  bool qOk = q > 0 && q <= kDtmTextMaxQ;
  if (pOk && qOk) return p < q ? p : q;
  if (pOk) return p;
  if (qOk) return q;
  // Neither rule gives a length: the largest extended form.
  return kDtmTextMaxQ;
}

int DataMsg_DtmBinaryLength(int n, int seconds) {
  if (8 * n <= 651) return n;
  int budget = 0, c = 0;
  DtmBudget(seconds, &budget, &c);
  for (int k = 351; k >= 1; --k) {
    int bits = 21 * k;
    if (bits <= 8 * n && bits % 8 == 0 && bits <= budget) return bits / 8;
  }
  return kDtmBinaryBasic;
}

int DataMsg_DbmTextLength(int n, int seconds) {
  if (n <= kDbmTextBasic) return n;
  int bits = 0, c = 0;
  DbmBudget(seconds, &bits, &c);
  // P: the smallest grid value leaving at most a basic segment; never more
  // than the characters there are.
  int k = n - 2 * kDbmTextBasic <= 0 ? 0 : (n - 2 * kDbmTextBasic + kDbmTextStep - 1) / kDbmTextStep;
  int p = kDbmTextBasic + kDbmTextStep * k;
  if (p > n) p = kDbmTextBasic + kDbmTextStep * ((n - kDbmTextBasic) / kDbmTextStep);
  // Q: the largest grid value within the frame budget, so that a receiver
  // with the same settings takes the segment.
  int q = c < kDbmTextBasic ? 0 : kDbmTextBasic + kDbmTextStep * ((c - kDbmTextBasic) / kDbmTextStep);
  bool pOk = p <= kDbmTextMaxP;
  bool qOk = q > 0 && q <= kDbmTextMaxQ;
  if (pOk && qOk) return p < q ? p : q;
  if (pOk) return p;
  if (qOk) return q;
  // Neither rule gives a length: the largest extended form allowed.
  return kDbmTextMaxQ;
}

int DataMsg_DbmBinaryLength(int n, int seconds) {
  if (8 * n <= 572) return n;
  int budget = 0, c = 0;
  DbmBudget(seconds, &budget, &c);
  for (int k = kDbmBlocksLimit; k >= 1; --k) {
    int bits = 588 * k - 16;
    if (bits <= 8 * n && bits <= budget && bits % 8 == 0) return bits / 8;
  }
  return kDbmBinaryBasic;
}

void DataMsg_SetSentHook(void (*sent)(const char *address)) { S().sentHook = sent; }

void DataMsg_InitQueues() {
  for (int i = 0; i < Q_COUNT; ++i) {
    Q(i);
    S().q[i].segmentToggle = S().q[i].messageToggle = 0;
  }
  S().dtm.Set(nullptr);
  S().dtm.attempts = 0;
  S().dbm.Set(nullptr);
  S().dbm.attempts = 0;
  S().retryWaitMs = 100;
}

int DataMsg_Queue(const PayloadRequest *request) {
  if (!request) return -1;
  int queue;
  switch (request->transport) {
    case TRANSPORT_DTM_BINARY: queue = Q_DTM_BINARY; break;
    case TRANSPORT_DTM_TEXT: queue = Q_DTM_TEXT; break;
    case TRANSPORT_DBM_BINARY: queue = Q_DBM_BINARY; break;
    case TRANSPORT_DBM_TEXT: queue = Q_DBM_TEXT; break;
    default: return -1;
  }
  const int total = request->length < 0 ? 0 : request->length;
  if (total > 0 && !request->data) return -1;
  const bool dtm = queue == Q_DTM_TEXT || queue == Q_DTM_BINARY;
  const bool text = queue == Q_DTM_TEXT || queue == Q_DBM_TEXT;

  std::lock_guard<std::mutex> guard(S().queueLock);
  // Cut the whole payload first: it goes on the queue only if every
  // segment fits, so the peer never gets a payload with a hole in it.
  std::vector<int> lengths;
  for (int n = total;;) {
    int l = LengthFor(queue, n);
    if (l <= 0 && n > 0) return -1;
    lengths.push_back(l);
    if (l >= n) break;
    n -= l;
  }
  SafeQueue *q = Q(queue);
  if (!q || kDataMsgQueueSize - Queue_Count(q) < int(lengths.size())) {
    Ale_Print("ERROR %s queue full: message of %d segments not queued\n", dtm ? "DTM" : "DBM",
                  int(lengths.size()));
    return -1;
  }
  QueueState &st = S().q[queue];
  int offset = 0;
  for (size_t i = 0; i < lengths.size(); ++i) {
    auto *m = new DataMessage;
    const int l = lengths[i];
    m->sectionType = dtm ? SECTION_DTM : SECTION_DBM;
    m->header = int(dtm ? kDtmHeaderBase : 0xD88000u);
    if (st.segmentToggle) m->header |= int(kDataKd1);
    if (st.messageToggle) m->header |= int(kDataKd2);
    if (text) m->header |= int(kDataKd3);
    if (request->arq == 1) m->header |= int(kDataKd4);
    std::snprintf(m->address, sizeof m->address, "%s", AleFrame_GetDataAddress());
    m->length = l;
    m->payloadBytes = total;
    if (l > 0) m->data.assign(request->data + offset, request->data + offset + l);
    m->moreFollows = i + 1 < lengths.size() ? 1 : 0;
    m->section.type = m->sectionType;
    m->section.message = m;
    CallReq_SetTransactionCode(1);
    if (!Queue_Push(q, m)) delete m;  // not reached: room was checked under the lock
    st.segmentToggle ^= 1;
    offset += l;
  }
  st.messageToggle ^= 1;
  if (!S().dtm.busy.load() && !S().dbm.busy.load()) Ale_Timers().Start(EV_SM_POLL_TIMER, 100);
  return kDataMsgQueueSize - Queue_Count(q) < kDataMsgNearlyFull ? 1 : 0;
}

void DataMsg_Service() {
  if (ServiceKind(&S().dtm, Q_DTM_TEXT, Q_DTM_BINARY, Ale_Db().GetDtmRetries(), Display_EventDtmFail,
                  !Open(S().dbm)))
    return;
  ServiceKind(&S().dbm, Q_DBM_TEXT, Q_DBM_BINARY, Ale_Db().GetDbmRetries(), Display_EventDbmFail, !Open(S().dtm));
}

int DataMsg_GetRetryWait() { return S().retryWaitMs; }

void DataMsg_AckDtm(int header) { Ack(&S().dtm, header); }
void DataMsg_AckDbm(int header) { Ack(&S().dbm, header); }

void DataMsg_ClearQueues() {
  Release(&S().dtm, false);
  Release(&S().dbm, false);
  S().dtm.openQueue = S().dbm.openQueue = -1;
  for (int i = 0; i < Q_COUNT; ++i) Drain(i);
}

void DataMsg_ReleaseInFlight() {
  // The modem was reset under the segments: they did not get through.
  if (S().dtm.inFlight) Ale_Console().EventDtmFail();
  if (S().dbm.inFlight) Ale_Console().EventDbmFail();
  Release(&S().dtm, false);
  Release(&S().dbm, false);
}

int DataMsg_QueuedCount(int queue) {
  if (queue < 0 || queue >= Q_COUNT) return 0;
  return Queue_Count(Q(queue));
}
const DataMessage *DataMsg_InFlightDtm() { return S().dtm.inFlight; }
const DataMessage *DataMsg_InFlightDbm() { return S().dbm.inFlight; }
