// The data link object: configuration, public entry points, timers, user
// events, trace and the hand-off of everything that leaves the object.
#include "datalink/fs1052/fs1052_dlp.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>

#include "datalink/fs1052/dlp_rates.h"
#include "platform/clock.h"

FS1052Dlp g_fs1052Dlp;

// Something to hand to the host once the lock is released.
struct FS1052Dlp::Out {
  enum Kind { TRACE, RX_RESET, TRANSMIT, EVENT_READY } kind;
  std::string text;
  DlpTransmission tx;
};

namespace {

constexpr const char *kEventNames[33] = {
    "LINK_UP_REQUEST",
    "LINK_DROP_REQUEST",
    "LINK_SEND_CONTROL_FRAME",
    "LINK_SEND_DATA_SERIES",
    "LINK_SEND_CONTROL_AND_DATA_SERIES",
    "M_POLL",
    "M_TRAFFIC_REQUEST",
    "M_TRAFFIC_SENT",
    "M_TRAFFIC_RECEIVED",
    "M_TRAFFIC_FAILED",
    "M_NOW_RECEIVER",
    "M_NOW_TRANSMITTER",
    "M_NOW_PROSPECTIVE_TRANSMITTER",
    "D_DATA_SENT",
    "D_LINK_DOWN",
    "F_CONTROL_FRAME",
    "F_DATA_FRAME",
    "F_DATA_SERIES_COMPLETE",
    "F_FRAME_START",
    "F_FRAME_END",
    "F_CONTROL_CRC_FAIL",
    "F_TRANSMISSION_COMPLETE",
    "M_IDLE_TIMEOUT",
    "T_D_TIMEOUT",
    "T_L_TIMEOUT",
    "T_M_TIMEOUT",
    "D_TRAFFIC_REQUEST_TIMEOUT",
    "LINK_RESPONSE_TIMEOUT",
    "LINK_FAILED_TIMER",
    "LINK_SEND_CONTROL_FRAME_TIMEOUT",
    "LINK_SEND_DATA_SERIES_TIMEOUT",
    "LINK_SEND_CONTROL_AND_DATA_SERIES_TIMEOUT",
    "SEND_DATA_ACK_FRAME_TIMER",
};
constexpr const char *kLinkNames[5] = {
    "DLP_LINK_IDLE_STATE", "DLP_LINK_CALLING_STATE", "DLP_LINK_CALL_ACKNOWLEDGE_STATE",
    "DLP_LINK_LINKED_UP_STATE", "DLP_LINK_LINKED_UP_AWAITING_DATA_ACK_STATE"};
constexpr const char *kDataNames[5] = {"DLP_DATA_IDLE_STATE", "DLP_DATA_RECEIVING_STATE",
                                       "DLP_DATA_NEGOTIATING_STATE", "DLP_DATA_SENDING_STATE",
                                       "DLP_DATA_TESTING_STATE"};
constexpr const char *kMessageNames[5] = {"DLP_MSG_IDLE_STATE", "DLP_MSG_WAIT_LINKUP_STATE",
                                          "DLP_MSG_RECEIVE_STATE", "DLP_MSG_TRANSMIT_STATE",
                                          "DLP_MSG_PROSPECTIVE_TX_STATE"};

std::string NameOf(int value, const char *const *names, int count) {
  if (value >= 0 && value < count) return names[value];
  return std::to_string(value);
}

constexpr size_t kTraceMax = 10000;  // one trace text at most, like the dumps

// The station's time: the monotonic clock, or the audio samples taken.
int64_t SteadyMs() { return Clock_MonotonicMs(); }

void CopyAddress(char dest[20], int &destLength, const char *text, int length) {
  memset(dest, 0, 20);
  destLength = 0;
  if (!text || length <= 0) return;
  if (length > kDlpAddressMax) length = kDlpAddressMax;
  int n = 0;
  while (n < length && text[n] != '\0') {
    dest[n] = text[n];
    ++n;
  }
  destLength = n;
}

}  // namespace

DlpOptions DlpOptions::FromInts(const int32_t v[11]) {
  DlpOptions o;
  o.immediateMode = v[0];
  o.negotiateEverySeries = v[1];
  o.arqControlMode = v[2];
  o.frameSize = v[3];
  o.retryCount = v[4];
  o.trace = v[5] & 0xFF;
  o.broadcastTransmissions = v[6];
  o.broadcastRate = v[7];
  o.arqDefaultRate = v[8];
  o.arqMinimumBps = v[9];
  o.arqMaximumBps = v[10];
  return o;
}

void DlpOptions::ToInts(int32_t v[11]) const {
  const int32_t a[11] = {immediateMode, negotiateEverySeries, arqControlMode, frameSize,
                         retryCount,    trace,                broadcastTransmissions,
                         broadcastRate, arqDefaultRate,       arqMinimumBps, arqMaximumBps};
  memcpy(v, a, sizeof a);
}

std::string FS1052Dlp::EventName(int e) { return NameOf(e, kEventNames, 33); }
std::string FS1052Dlp::LinkStateName(int s) { return NameOf(s, kLinkNames, 5); }
std::string FS1052Dlp::DataStateName(int s) { return NameOf(s, kDataNames, 5); }
std::string FS1052Dlp::MessageStateName(int s) { return NameOf(s, kMessageNames, 5); }

FS1052Dlp::FS1052Dlp()
    : dataFrames_(new DlpDataFrame[kDlpTableFrames]), rxDataFrame_(new DlpDataFrame) {
  for (int &limit : txLimit_) limit = kDlpMaxTransmission;
  clock_ = SteadyMs;
  auto engine = std::make_shared<std::minstd_rand>(std::random_device{}());
  random_ = [engine]() { return static_cast<uint32_t>((*engine)()); };
  InitFields();
}

FS1052Dlp::~FS1052Dlp() = default;

void FS1052Dlp::InitFields() {
  controlRate_ = arqRate_ = rxRate_ = DlpRate_Info(DLP_MODE_600S);
  options_ = DlpOptions{};
  options_.immediateMode = 0;
  options_.negotiateEverySeries = 0;
  options_.arqControlMode = 0;
  options_.frameSize = 100;
  options_.retryCount = 20;
  broadcastRate_ = DlpRate_Info(options_.broadcastRate);
  currentTx_ = currentRx_ = nullptr;
  linkTimeoutSeconds_ = 60.0f;
  rxSeries_ = DlpSeriesParams{};
  rxSeries_.bytesPerFrame = 100;
  txSeries_ = DlpSeriesParams{};
  txSeries_.rateCode = arqRate_.rateCode;
  txSeries_.longInterleave = arqRate_.longInterleave;
  lsmState_ = DLP_LINK_IDLE_STATE;
  dsmState_ = DLP_DATA_IDLE_STATE;
  msmState_ = DLP_MSG_IDLE_STATE;
  messageCounter_ = 0;
  provenModes_ = grownModes_ = vouchedModes_ = 0;
  for (auto &s : txSlots_) ReleaseSlot(s);
  for (auto &s : rxSlots_) ReleaseSlot(s);
  expectedAckSeq_ = ackSeqToSend_ = 0;
  savedAckValid_ = false;
  memset(ackBitmap_, 0, sizeof ackBitmap_);
}

// ---------------------------------------------------------------------------
// Hand-off to the host

bool FS1052Dlp::Tracing() const { return (options_.trace & 0xFF) == 1 && traceCb_ != nullptr; }

void FS1052Dlp::Trace(const char *fmt, ...) {
  if (!Tracing()) return;
  char buf[kTraceMax];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  outbox_.push_back(Out{Out::TRACE, buf, {}});
}

void FS1052Dlp::TraceText(std::string text) {
  if (!Tracing()) return;
  if (text.size() > kTraceMax - 1) text.resize(kTraceMax - 1);
  outbox_.push_back(Out{Out::TRACE, std::move(text), {}});
}

void FS1052Dlp::RxResetNotice() {
  if (rxResetCb_) outbox_.push_back(Out{Out::RX_RESET, {}, {}});
}

// Runs the queued callbacks outside the lock. One thread drains at a time,
// so the host sees them in the order the machines produced them; items
// queued meanwhile by other threads (or by a callback that calls back in)
// are picked up by the same loop.
void FS1052Dlp::Flush() {
  std::unique_lock<std::mutex> lock(mu_);
  if (draining_) return;
  draining_ = true;
  while (!outbox_.empty()) {
    Out item = std::move(outbox_.front());
    outbox_.pop_front();
    lock.unlock();
    switch (item.kind) {
      case Out::TRACE: {
        TraceCallback cb;
        { std::lock_guard<std::mutex> g(mu_); cb = traceCb_; }
        if (cb) cb(item.text);
        break;
      }
      case Out::RX_RESET: {
        RxResetCallback cb;
        { std::lock_guard<std::mutex> g(mu_); cb = rxResetCb_; }
        if (cb) cb();
        break;
      }
      case Out::TRANSMIT: {
        ModemRateCallback rate;
        TransmitCallback tx;
        {
          std::lock_guard<std::mutex> g(mu_);
          rate = modemRateCb_;
          tx = transmitCb_;
        }
        if (rate) rate(item.tx.keyword);
        if (tx) tx(std::move(item.tx));
        break;
      }
      case Out::EVENT_READY: {
        EventCallback cb;
        { std::lock_guard<std::mutex> g(mu_); cb = eventCb_; }
        if (cb) cb();
        break;
      }
    }
    lock.lock();
  }
  draining_ = false;
  // An input that gave the data link something to count wants the ticks again.
  void (*wanted)() = TickQuietLocked() ? nullptr : tickWanted_;
  lock.unlock();
  if (wanted) wanted();
}

DlpEvent *FS1052Dlp::PostEvent(int type, int priority, int messageId, const std::vector<uint8_t> *data) {
  std::unique_ptr<DlpEvent> ev(new (std::nothrow) DlpEvent);
  if (!ev) return nullptr;
  ev->type = type;
  ev->priority = priority;
  ev->messageId = messageId;
  if (data) {
    try {
      ev->data = *data;
      ev->length = static_cast<int>(data->size());
    } catch (const std::bad_alloc &) {
      ev->data.clear();
      ev->length = 0;
    }
  }
  memcpy(ev->remoteText, remoteAddress_, sizeof ev->remoteText);
  memcpy(ev->ownText, ownAddress_, sizeof ev->ownText);
  DlpEvent *posted = ev.get();
  events_.push_back(std::move(ev));
  if (eventCb_) outbox_.push_back(Out{Out::EVENT_READY, {}, {}});
  return posted;
}

// ---------------------------------------------------------------------------
// Configuration

void FS1052Dlp::Configure(const int32_t v[11]) { Configure(DlpOptions::FromInts(v)); }

void FS1052Dlp::Configure(const DlpOptions &in) {
  {
    std::lock_guard<std::mutex> g(mu_);
    options_ = in;
    options_.trace &= 0xFF;
    // The frame-size field has 10 bits and a frame must carry a byte.
    if (options_.frameSize < 1) options_.frameSize = 1;
    if (options_.frameSize > kDlpFrameDataMax) options_.frameSize = kDlpFrameDataMax;
    if (options_.retryCount < 0) options_.retryCount = 0;
    if (options_.broadcastTransmissions < 1) options_.broadcastTransmissions = 1;
    // 4800S needs series longer than the frame table; ARQ stays at 2400S.
    if (options_.arqDefaultRate == DLP_MODE_4800S) options_.arqDefaultRate = DLP_MODE_2400S;
    if (DlpRate_Bps(options_.arqDefaultRate) == 0) options_.arqDefaultRate = DLP_MODE_600S;
    if (DlpRate_Bps(options_.broadcastRate) == 0) options_.broadcastRate = DLP_MODE_600S;
    arqRate_ = DlpRate_Info(options_.arqDefaultRate);
    broadcastRate_ = DlpRate_Info(options_.broadcastRate);
  }
  Flush();
}

void FS1052Dlp::SetTrace(int on) {
  std::lock_guard<std::mutex> g(mu_);
  options_.trace = on & 0xFF;
}

void FS1052Dlp::SetOwnAddress(const char *text, int length) {
  std::lock_guard<std::mutex> g(mu_);
  CopyAddress(ownAddress_, ownAddressLength_, text, length);
}

void FS1052Dlp::SetRemoteAddress(const char *text, int length) {
  std::lock_guard<std::mutex> g(mu_);
  CopyAddress(remoteAddress_, remoteAddressLength_, text, length);
}

void FS1052Dlp::SetRxResetCallback(RxResetCallback cb) {
  std::lock_guard<std::mutex> g(mu_);
  rxResetCb_ = std::move(cb);
}
void FS1052Dlp::SetTransmitCallback(TransmitCallback cb) {
  std::lock_guard<std::mutex> g(mu_);
  transmitCb_ = std::move(cb);
}
void FS1052Dlp::SetTraceCallback(TraceCallback cb) {
  std::lock_guard<std::mutex> g(mu_);
  traceCb_ = std::move(cb);
}
void FS1052Dlp::SetModemRateCallback(ModemRateCallback cb) {
  std::lock_guard<std::mutex> g(mu_);
  modemRateCb_ = std::move(cb);
}
void FS1052Dlp::SetEventCallback(EventCallback cb) {
  std::lock_guard<std::mutex> g(mu_);
  eventCb_ = std::move(cb);
}
void FS1052Dlp::SetTransmitLimits(const int bytesPerMode[kDlpModemModes]) {
  std::lock_guard<std::mutex> g(mu_);
  for (int m = 0; m < kDlpModemModes; ++m)
    txLimit_[m] = bytesPerMode[m] > 0 ? std::min(bytesPerMode[m], kDlpMaxTransmission) : kDlpMaxTransmission;
}

void FS1052Dlp::SetClock(Clock clock) {
  std::lock_guard<std::mutex> g(mu_);
  clock_ = clock ? std::move(clock) : Clock(SteadyMs);
}
void FS1052Dlp::SetRandom(Random random) {
  std::lock_guard<std::mutex> g(mu_);
  if (random) random_ = std::move(random);
}

// ---------------------------------------------------------------------------
// Link life

void FS1052Dlp::SetLinkAvailable() {
  void (*wanted)();
  {
    std::lock_guard<std::mutex> g(mu_);
    linkAvailable_ = true;
    // Waiting traffic starts a second after the link is up (the called
    // station links a moment after us, on our acknowledgement), not at a
    // poll up to five seconds later.
    if (TxPending()) PollIn(kDlpStartAfterLinkMs);
    wanted = tickWanted_;
  }
  if (wanted) wanted();
}

// The next poll comes in about ms milliseconds (never later than it would).
void FS1052Dlp::PollIn(int ms) {
  const int at = 5000 - ms;
  if (pollMs_ < at) pollMs_ = at;
}

// What Reset and Stop share: nothing of the old exchange may go on air or
// be delivered afterwards.
void FS1052Dlp::ReleaseAllSlots() {
  heardValid_ = false;
  givingUp_ = false;
  for (auto &s : txSlots_) ReleaseSlot(s);
  for (auto &s : rxSlots_) ReleaseSlot(s);
  currentTx_ = currentRx_ = nullptr;
  ClearFrameTable();
  deliveredCount_ = deliveredNext_ = 0;
  ackOwed_ = false;
  txControlFrame_.pending = false;
  txQueue_.clear();
}

void FS1052Dlp::Reset(int reason) {
  {
    std::lock_guard<std::mutex> g(mu_);
    linkAvailable_ = false;
    AbandonAll(reason);
    ReleaseAllSlots();
    lsmState_ = DLP_LINK_IDLE_STATE;
    dsmState_ = DLP_DATA_IDLE_STATE;
    msmState_ = DLP_MSG_IDLE_STATE;
  }
  Flush();
}

void FS1052Dlp::Stop(int reason) {
  {
    std::lock_guard<std::mutex> g(mu_);
    AbandonAll(reason);
    ReleaseAllSlots();
    StopAllTimers();
    lsmState_ = DLP_LINK_IDLE_STATE;
    dsmState_ = DLP_DATA_IDLE_STATE;
    msmState_ = DLP_MSG_IDLE_STATE;
    messageCounter_ = 0;
    provenModes_ = grownModes_ = vouchedModes_ = 0;
  }
  Flush();
}

// ---------------------------------------------------------------------------
// Slots and disconnects

void FS1052Dlp::ReleaseSlot(DlpMessageSlot &s) {
  s.inUse = false;
  s.broadcast = 0;
  s.priority = 0;
  s.sizeBits = s.sizeBytes = 0;
  s.nextBytePosition = s.donePosition = s.progress = 0;
  s.broadcastLeft = 0;
  s.started = false;
  s.heldMark = 0;
  s.progressMs = -1;
  s.stalledSeries = 0;
  std::vector<uint8_t>().swap(s.data);
  s.pieces.Clear();
  if (currentTx_ == &s) currentTx_ = nullptr;
  if (currentRx_ == &s) currentRx_ = nullptr;
}

// Bytes of a message the peer holds (sending) or we hold (receiving): the
// contiguous part and the pieces beyond it.
int FS1052Dlp::HeldBytes(const DlpMessageSlot &s) {
  const long n = s.donePosition + s.pieces.HeldBeyond();
  return static_cast<int>(n < s.sizeBytes ? n : s.sizeBytes);
}

bool FS1052Dlp::Stalled(DlpMessageSlot &m, int allowed) {
  const int held = HeldBytes(m);
  if (m.progressMs < 0 || held > m.heldMark) {
    m.heldMark = std::max(m.heldMark, held);
    m.progressMs = clock_();
    m.stalledSeries = 0;
    return false;
  }
  return ++m.stalledSeries >= allowed;
}

void FS1052Dlp::StallTo(DlpEvent &e, const DlpMessageSlot &s) const {
  e.stalledSeries = s.stalledSeries;
  e.stalledSeconds = s.stalledSeries > 0 && s.progressMs >= 0 ? static_cast<int>((clock_() - s.progressMs + 500) / 1000) : -1;
}

// The peer answers, but series after series brings no more of the message
// there: given up as when the retries run out (the link's failure, then its
// drop frame), rather than sent for ever.
void FS1052Dlp::GiveUpSending() {
  Trace("No more of the message got through in %d series: given up\r\n",
        currentTx_ ? currentTx_->stalledSeries : 0);
  failReason_ = DLP_FAIL_NO_PROGRESS;
  givingUp_ = true;
  KillTimer(DLP_T_D_TIMEOUT);
  StartTimer(1.0, DLP_LINK_RESPONSE_TIMEOUT);
}

int FS1052Dlp::SilentSeconds() const {
  const int64_t since = std::max(lastHeardMs_, exchangeStartMs_);
  if (since <= 0) return -1;
  return static_cast<int>((clock_() - since + 500) / 1000);
}

// Our own time on air since the peer was last heard, with the transmission
// still out; the rest of the silence is time spent awaiting the peer.
int64_t FS1052Dlp::OwnAirMsSince(int64_t since) const {
  int64_t own = ownAirSinceMs_ == since ? ownAirMs_ : 0;
  if (txOnAir_) own += std::max<int64_t>(0, std::min(clock_(), txHandedOutMs_ + txAirMs_) - std::max(txBeganMs_, since));
  return own;
}

// The silence the progress lines tell: while our own long series plays the
// peer is silent by design, so only the time spent waiting for it counts.
int FS1052Dlp::AwaitedSeconds() const {
  const int64_t since = std::max(lastHeardMs_, exchangeStartMs_);
  if (since <= 0) return -1;
  return static_cast<int>((std::max<int64_t>(0, clock_() - since - OwnAirMsSince(since)) + 500) / 1000);
}

// Why the retries ran out: at the lowest rate the options allow the rate
// could do no more; above it, the peer simply did not answer.
int FS1052Dlp::FailReasonNow() const {
  DlpRateInfo r = arqRate_;
  return DlpRate_StepDownOnRetry(r, options_.arqMinimumBps) ? DLP_FAIL_NO_ANSWER : DLP_FAIL_RATE_FLOOR;
}

void FS1052Dlp::FailAllMessages() {
  for (auto &s : txSlots_) {
    if (!s.inUse) continue;
    if (DlpEvent *e = PostEvent(DLP_EVENT_MESSAGE_FAILED, s.priority, s.userMessageId, &s.data)) {
      e->slot = static_cast<int>(&s - txSlots_);
      e->reason = failReason_;
      e->silentSeconds = SilentSeconds();
      e->doneBytes = HeldBytes(s);
      e->sizeBytes = s.sizeBytes;
      StallTo(*e, s);
    }
    ReleaseSlot(s);
  }
}

void FS1052Dlp::PostRxFailed(const DlpMessageSlot &s, int reason) {
  if (DlpEvent *e = PostEvent(DLP_EVENT_RX_FAILED, s.priority, s.messageNumber, nullptr)) {
    e->reason = reason;
    e->silentSeconds = SilentSeconds();
    e->doneBytes = HeldBytes(s);
    e->sizeBytes = s.sizeBytes;
    StallTo(*e, s);
  }
}

void FS1052Dlp::PostRxStarted(DlpMessageSlot &s) {
  if (s.started) return;
  s.started = true;
  // The first bytes tell the host what the message is (a file and its name).
  std::vector<uint8_t> head;
  if (s.donePosition > 0) head.assign(s.data.begin(), s.data.begin() + std::min(s.donePosition, kDlpHeadBytes));
  if (DlpEvent *e = PostEvent(DLP_EVENT_RX_STARTED, s.priority, s.messageNumber, head.empty() ? nullptr : &head))
    e->sizeBytes = s.sizeBytes;
}

// The link went down or activity was stopped: every unfinished message is
// named, so none ends without a word.
void FS1052Dlp::AbandonAll(int reason) {
  for (auto &s : txSlots_) {
    if (!s.inUse) continue;
    if (DlpEvent *e = PostEvent(DLP_EVENT_TX_ABANDONED, s.priority, s.userMessageId, nullptr)) {
      e->slot = static_cast<int>(&s - txSlots_);
      e->reason = reason;
      e->silentSeconds = SilentSeconds();
      e->doneBytes = HeldBytes(s);
      e->sizeBytes = s.sizeBytes;
    }
  }
  for (auto &s : rxSlots_)
    if (s.inUse) PostRxFailed(s, reason);
}

void FS1052Dlp::Disconnect(int eventType) {
  FailAllMessages();
  for (auto &s : rxSlots_) {
    if (s.inUse) PostRxFailed(s, failReason_);
    ReleaseSlot(s);
  }
  failReason_ = DLP_FAIL_NONE;
  givingUp_ = false;
  heardValid_ = false;
  currentTx_ = currentRx_ = nullptr;
  ClearFrameTable();
  deliveredCount_ = deliveredNext_ = 0;
  ackOwed_ = false;
  // Timers of the exchange that ended would act on the next one.
  for (int e : {DLP_T_D_TIMEOUT, DLP_LINK_RESPONSE_TIMEOUT, DLP_D_TRAFFIC_REQUEST_TIMEOUT, DLP_M_IDLE_TIMEOUT,
                DLP_M_TRAFFIC_SENT, DLP_M_TRAFFIC_RECEIVED, DLP_D_DATA_SENT, DLP_LINK_SEND_CONTROL_FRAME,
                DLP_LINK_SEND_CONTROL_FRAME_TIMEOUT, DLP_LINK_SEND_DATA_SERIES_TIMEOUT,
                DLP_LINK_SEND_CONTROL_AND_DATA_SERIES_TIMEOUT, DLP_SEND_DATA_ACK_FRAME_TIMER})
    KillTimer(e);
  PostEvent(eventType, 0, 0, nullptr);
  lsmState_ = DLP_LINK_IDLE_STATE;
  dsmState_ = DLP_DATA_IDLE_STATE;
  msmState_ = DLP_MSG_IDLE_STATE;
}

// ---------------------------------------------------------------------------
// Traffic

int FS1052Dlp::SubmitMessage(const uint8_t *data, int size, int priority, int hostMessageId, int broadcast) {
  int slot = -1;
  {
    std::lock_guard<std::mutex> g(mu_);
    if (!data || size <= 0 || size > kDlpMaxMessageBytes) {
      Trace("Message of %d bytes refused\r\n", size);
    } else {
      for (int i = 0; i < kDlpSlots; ++i) {
        if (txSlots_[i].inUse) continue;
        DlpMessageSlot &s = txSlots_[i];
        try {
          s.data.assign(data, data + size);
        } catch (const std::bad_alloc &) {
          Trace("Message of %d bytes refused: no memory\r\n", size);
          break;
        }
        s.inUse = true;
        s.broadcast = broadcast ? 1 : 0;
        s.messageNumber = messageCounter_;
        messageCounter_ = (messageCounter_ + 1) % 256;
        s.sizeBits = 8 * size;
        s.sizeBytes = size;
        s.priority = priority;
        s.userMessageId = hostMessageId;
        s.nextBytePosition = s.donePosition = s.progress = 0;
        s.broadcastLeft = broadcast ? options_.broadcastTransmissions : 0;
        s.pieces.Clear();
        slot = i;
        // On an open link the transfer starts at once.
        if (linkAvailable_) PollIn(kDlpStartOnSubmitMs);
        break;
      }
      if (slot < 0) Trace("Message refused: all %d transmit slots in use\r\n", kDlpSlots);
    }
  }
  Flush();
  return slot;
}

std::unique_ptr<DlpEvent> FS1052Dlp::NextEvent() {
  std::lock_guard<std::mutex> g(mu_);
  if (events_.empty()) return nullptr;
  std::unique_ptr<DlpEvent> ev = std::move(events_.front());
  events_.pop_front();
  return ev;
}

// ---------------------------------------------------------------------------
// Timers

void FS1052Dlp::StartTimer(double seconds, int event) {
  KillTimer(event);
  Trace("Start timer %s %f\r\n", EventName(event).c_str(), seconds);
  ArmTimer(seconds, event);
}

void FS1052Dlp::ArmTimer(double seconds, int event) {
  for (auto &t : timers_) {
    if (t.active) continue;
    t.active = true;
    t.reloadMs = 0;
    t.remainingMs = static_cast<int>(seconds * 1000.0);
    t.event = event;
    t.startedTick = tickCount_;
    return;
  }
}

void FS1052Dlp::KillTimer(int event) {
  for (auto &t : timers_)
    if (t.active && t.event == event) t.active = false;
}

bool FS1052Dlp::TimerRunning(int event) const {
  for (const auto &t : timers_)
    if (t.active && t.event == event) return true;
  return false;
}

void FS1052Dlp::StopAllTimers() {
  for (auto &t : timers_) t = DlpTimerSlot{};
}

void FS1052Dlp::DispatchTimer(int event) {
  // A wait for the peer's answer that ends while the modem is in sync on a far
  // signal (an answer sent at a slower rate than ours) waits for that signal's
  // end and reads it: a retry now would key over the answer it waits for.
  if (event == DLP_T_D_TIMEOUT &&
      (dsmState_ == DLP_DATA_SENDING_STATE || dsmState_ == DLP_DATA_NEGOTIATING_STATE)) {
    const int64_t now = clock_();
    if (rxInSync_ && (answerHeldSinceMs_ < 0 || now - answerHeldSinceMs_ < kDlpHeardAnswerHoldSeconds * 1000.0)) {
      if (answerHeldSinceMs_ < 0) {
        answerHeldSinceMs_ = now;
        Trace("Answer wait over with a signal heard: waiting for its end\r\n");
      }
      ArmTimer(kDlpHeardAnswerRecheckSeconds, DLP_T_D_TIMEOUT);  // quietly: no trace line every look
      return;
    }
    answerHeldSinceMs_ = -1;
  }
  if (event == DLP_SEND_DATA_ACK_FRAME_TIMER) {
    // The series the signal was lost in is over: acknowledge what came.
    DataStateMachine(DLP_F_DATA_SERIES_COMPLETE, nullptr, nullptr);
    return;
  }
  LinkStateMachine(event, nullptr);
  DataStateMachine(event, nullptr, nullptr);
  MessageStateMachine(event);
}

bool FS1052Dlp::TickQuietLocked() const {
  if (linkAvailable_ || txOnAir_ || !outbox_.empty() || msmState_ != DLP_MSG_IDLE_STATE) return false;
  for (const auto &t : timers_)
    if (t.active) return false;
  return true;
}

bool FS1052Dlp::TickQuiet() const {
  std::lock_guard<std::mutex> g(mu_);
  return TickQuietLocked();
}

void FS1052Dlp::SkipTicks(int n) {
  {
    std::lock_guard<std::mutex> g(mu_);
    for (int i = 0; i < n; ++i) {
      ++tickCount_;
      pollMs_ += 10;
      if (pollMs_ > 5000) {
        pollMs_ = 0;
        MessageStateMachine(DLP_M_POLL);
      }
    }
  }
  Flush();
}

void FS1052Dlp::SetTickWanted(void (*wanted)()) {
  std::lock_guard<std::mutex> g(mu_);
  tickWanted_ = wanted;
}

void FS1052Dlp::Tick() {
  {
    std::lock_guard<std::mutex> g(mu_);
    ++tickCount_;
    for (auto &t : timers_) {
      // A timer started during this tick counts from the next one.
      if (!t.active || t.startedTick == tickCount_) continue;
      t.remainingMs -= 10;
      if (t.remainingMs >= 0) continue;
      const int event = t.event;
      if (t.reloadMs > 0) t.remainingMs = t.reloadMs;
      else t.active = false;
      DispatchTimer(event);
    }
    pollMs_ += 10;
    if (pollMs_ > 5000) {
      pollMs_ = 0;
      MessageStateMachine(DLP_M_POLL);
    }
    CheckTransmitter();
  }
  Flush();
}

namespace {
// Seconds the rest of a message takes at a rate: its frames on air, and for
// every series of them a preamble and two turnarounds with their answers.
double SecondsLeft(int bytesLeft, int bytesPerFrame, const DlpRateInfo &r) {
  if (bytesLeft <= 0 || bytesPerFrame <= 0) return 0;
  const int frames = (bytesLeft + bytesPerFrame - 1) / bytesPerFrame;
  const int perSeries = r.maxFramesPerSeries > 0 ? std::min(r.maxFramesPerSeries, kDlpTableFrames) : 64;
  const int series = (frames + perSeries - 1) / perSeries;
  return DlpRate_SeriesAirSeconds(DlpRate_DataSeriesBits(frames, bytesPerFrame), r) +
         series * (r.blockSeconds + 2.0 * (kDlpTurnaroundMargin + 2.0 * r.blockSeconds));
}
}  // namespace

// What the peer has been sent of the message by now: what it acknowledged,
// and the frames of the series on air whose interleaver blocks have been
// played whole (its receiver decodes a block once it is in).
int FS1052Dlp::SentBytes(const DlpMessageSlot &m) const {
  const int held = HeldBytes(m);
  if (dsmState_ != DLP_DATA_SENDING_STATE || seriesOnAirMs_ < 0 || &m != currentTx_ || seriesMode_ < 0) return held;
  const DlpRateInfo r = DlpRate_Info(seriesMode_);
  const double played = (clock_() - seriesOnAirMs_) / 1000.0 - r.blockSeconds;  // the preamble first
  if (played <= 0 || r.blockSeconds <= 0) return held;
  const long bits = static_cast<long>(played / r.blockSeconds) * r.bitsPerBlock;
  // The series: one sync byte, then each frame with its two sync bytes,
  // header, data and CRC.
  const long frameBits = 8L * (txSeries_.bytesPerFrame + 11);
  long sent = held;
  for (int i = 0; i < txSeries_.frameCount && i < kDlpTableFrames; ++i) {
    if (8 + (i + 1) * frameBits > bits) break;
    const DlpDataFrame &e = dataFrames_[i];
    if (e.inUse && e.byteOffset < m.sizeBytes) sent += std::min(txSeries_.bytesPerFrame, m.sizeBytes - e.byteOffset);
  }
  return static_cast<int>(std::min<long>(sent, m.sizeBytes));
}

DlpProgress FS1052Dlp::GetProgress() const {
  std::lock_guard<std::mutex> g(mu_);
  DlpProgress p;
  memcpy(p.remoteText, remoteAddress_, sizeof p.remoteText);
  if (const DlpMessageSlot *m = currentTx_; m && m->inUse) {
    const DlpRateInfo &r = m->broadcast ? broadcastRate_ : arqRate_;
    p.sending.active = true;
    p.sending.messageId = m->userMessageId;
    p.sending.slot = static_cast<int>(m - txSlots_);
    p.sending.doneBytes = HeldBytes(*m);
    p.sending.sentBytes = SentBytes(*m);
    p.sending.sizeBytes = m->sizeBytes;
    p.sending.mode = r.mode;
    p.sending.bitsPerSecond = DlpRate_Bps(r.mode);
    p.sending.bytesPerFrame = options_.frameSize;
    // A series handed out is counted by when its acknowledgement is due
    // (its air time, the answer and the turnaround): the estimate falls
    // while a long series plays. Once that is overdue, at least the wait
    // for a repeated answer is left, not "0 s" while nothing moves.
    int left = m->sizeBytes - p.sending.doneBytes;
    double inFlight = 0;
    if (dsmState_ == DLP_DATA_SENDING_STATE && seriesAirSeconds_ > 0) {
      left = std::max(0, left - seriesBytes_);
      const double due = DataSeriesWait() - (clock_() - seriesSentMs_) / 1000.0;
      inFlight = due > 0 ? due : AnswerWait();
    }
    p.sending.secondsLeft = SecondsLeft(left, options_.frameSize, r) + inFlight;
    p.sending.silentSeconds = AwaitedSeconds();
  }
  if (const DlpMessageSlot *m = currentRx_; m && m->inUse) {
    p.receiving.active = true;
    p.receiving.messageId = m->messageNumber;
    p.receiving.doneBytes = p.receiving.sentBytes = HeldBytes(*m);
    p.receiving.sizeBytes = m->sizeBytes;
    p.receiving.mode = rxRate_.mode;
    p.receiving.bitsPerSecond = DlpRate_Bps(rxRate_.mode);
    p.receiving.bytesPerFrame = rxSeries_.bytesPerFrame;
    p.receiving.secondsLeft =
        SecondsLeft(m->sizeBytes - p.receiving.doneBytes, rxSeries_.bytesPerFrame, rxRate_);
    p.receiving.silentSeconds = AwaitedSeconds();
    if (m->donePosition > 0)
      p.receiving.head.assign(m->data.begin(), m->data.begin() + std::min(m->donePosition, kDlpHeadBytes));
  }
  return p;
}

double FS1052Dlp::TimerSeconds(int event) const {
  std::lock_guard<std::mutex> g(mu_);
  for (const auto &t : timers_)
    if (t.active && t.event == event) return (t.remainingMs + 10) / 1000.0;  // it fires at the tick after 0
  return -1.0;
}

// ---------------------------------------------------------------------------
// Transmitter: one transmission on the modem at a time

void FS1052Dlp::HandOut(DlpTransmission t) {
  if (!linkAvailable_) {
    Trace("No link: %d bytes not sent\r\n", static_cast<int>(t.bytes.size()));
    return;
  }
  if (txOnAir_) {
    Trace("Modem busy: %d bytes wait\r\n", static_cast<int>(t.bytes.size()));
    txQueue_.push_back(std::move(t));
    return;
  }
  // A host that never reports the end must not block the link for good:
  // after twice the air time and half a minute the modem is taken as free.
  DlpRateInfo r = DlpRate_Info(DlpRate_ModeOfKeyword(t.keyword.c_str()));
  const double air = DlpRate_SeriesAirSeconds(static_cast<int>(t.bytes.size()) * 8, r) + r.blockSeconds;
  txOnAir_ = true;
  txIsSeries_ = t.dataSeries;
  txHandedOutMs_ = txBeganMs_ = clock_();
  if (t.dataSeries) seriesOnAirMs_ = txHandedOutMs_;
  txAirMs_ = static_cast<int64_t>(air * 1000.0);
  txDeadlineMs_ = txHandedOutMs_ + static_cast<int64_t>((2.0 * air + 30.0) * 1000.0);
  outbox_.push_back(Out{Out::TRANSMIT, {}, std::move(t)});
}

void FS1052Dlp::CheckTransmitter() {
  if (!txOnAir_ || clock_() < txDeadlineMs_) return;
  Trace("Transmission end not reported: modem taken as free\r\n");
  TransmissionDone();
}

void FS1052Dlp::TransmissionDone() {
  const int64_t since = std::max(lastHeardMs_, exchangeStartMs_);
  ownAirMs_ = OwnAirMsSince(since);
  ownAirSinceMs_ = since;
  txOnAir_ = false;
  if (dsmState_ == DLP_DATA_RECEIVING_STATE) {
    // The peer answers with the series announced: its preamble, its frames
    // and the time it takes to key up after hearing us.
    const double air = DlpRate_SeriesAirSeconds(DlpRate_DataSeriesBits(rxSeries_.frameCount, rxSeries_.bytesPerFrame),
                                                rxRate_) +
                       rxRate_.blockSeconds + kDlpSeriesStartAllowance;
    rxSeriesDueMs_ = clock_() + static_cast<int64_t>(air * 1000.0);
  }
  LinkStateMachine(DLP_F_TRANSMISSION_COMPLETE, nullptr);
  DataStateMachine(DLP_F_TRANSMISSION_COMPLETE, nullptr, nullptr);
  MessageStateMachine(DLP_F_TRANSMISSION_COMPLETE);
  if (!txOnAir_ && !txQueue_.empty()) {
    DlpTransmission next = std::move(txQueue_.front());
    txQueue_.pop_front();
    HandOut(std::move(next));
  }
}

void FS1052Dlp::OnTransmissionComplete() {
  {
    std::lock_guard<std::mutex> g(mu_);
    // Without a transmission of ours on air the report belongs to another
    // user of the modem (or repeats one already taken).
    if (txOnAir_) TransmissionDone();
    else Trace("Transmission complete: nothing of the link on air\r\n");
  }
  Flush();
}

void FS1052Dlp::OnTransmissionStarted() {
  {
    std::lock_guard<std::mutex> g(mu_);
    if (txOnAir_) {
      // The waits for the answer were started with the request; what the
      // transmission spent queued and waiting for a clear channel is added.
      const int64_t late = clock_() - txHandedOutMs_;
      if (late > 0) {
        for (auto &t : timers_)
          if (t.active && (t.event == DLP_T_D_TIMEOUT || t.event == DLP_LINK_RESPONSE_TIMEOUT))
            t.remainingMs += static_cast<int>(late);
        txDeadlineMs_ += late;
        if (late >= 1000) Trace("Transmission %.1f s late on air: waits extended\r\n", late / 1000.0);
      }
      txHandedOutMs_ = clock_();
      if (txIsSeries_) seriesOnAirMs_ = txHandedOutMs_;
    }
  }
  Flush();
}

void FS1052Dlp::OnRxSync() {
  std::lock_guard<std::mutex> g(mu_);
  rxInSync_ = true;
}

void FS1052Dlp::SetHeardMode(int mode) {
  std::lock_guard<std::mutex> g(mu_);
  syncMode_ = mode >= 0 && mode < kDlpModemModes ? mode : -1;
}

// ---------------------------------------------------------------------------
// Status

FS1052Dlp::Status FS1052Dlp::GetStatus() const {
  std::lock_guard<std::mutex> g(mu_);
  Status s{};
  s.lsmState = lsmState_;
  s.dsmState = dsmState_;
  s.msmState = msmState_;
  s.controlMode = controlMode_;
  s.linkAvailable = linkAvailable_;
  s.transmitting = txOnAir_;
  s.queuedTransmissions = static_cast<int>(txQueue_.size());
  for (const auto &slot : txSlots_) s.txSlotsInUse += slot.inUse;
  for (const auto &slot : rxSlots_) s.rxSlotsInUse += slot.inUse;
  for (const auto &t : timers_) s.activeTimers += t.active;
  s.controlRateMode = controlRate_.mode;
  s.arqRateMode = arqRate_.mode;
  s.broadcastRateMode = broadcastRate_.mode;
  s.rxRateMode = rxRate_.mode;
  s.messageCounter = messageCounter_;
  s.parserState = parserState_;
  s.retries = retries_;
  s.linkTimeoutSeconds = linkTimeoutSeconds_;
  memcpy(s.remoteAddress, remoteAddress_, sizeof s.remoteAddress);
  memcpy(s.ownAddress, ownAddress_, sizeof s.ownAddress);
  return s;
}
