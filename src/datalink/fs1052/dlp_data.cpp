// Data state machine of the data link: series of data frames, ACK bitmaps,
// retries and rates; and the waits it times itself by.
#include <algorithm>
#include <cstring>

#include "datalink/fs1052/dlp_frame.h"
#include "datalink/fs1052/dlp_rates.h"
#include "datalink/fs1052/fs1052_dlp.h"

namespace {
constexpr double kTurnaround = 25.4;
}  // namespace

// ---------------------------------------------------------------------------
// Rates and waits

void FS1052Dlp::SelectRatesForMode() {
  controlRate_ = arqRate_ =
      DlpRate_Info(controlMode_ == DLP_BROADCAST ? options_.broadcastRate : options_.arqDefaultRate);
}

// The rate of control frames follows the data of the exchange. A sender
// whose ARQ rate has carried its series here sends them at that rate (a
// short frame gets through where a long series did: at 2400 bps it takes one
// interleaver block instead of two at 600); until then no faster than the
// control rate or its data. A receiver answers in the mode the peer's last
// transmission came in, and no faster than the peer's announced data.
const DlpRateInfo &FS1052Dlp::ControlRateNow() const {
  const DlpRateInfo *r = &controlRate_;
  if (controlMode_ == DLP_BROADCAST) return *r;
  const bool sending = dsmState_ == DLP_DATA_NEGOTIATING_STATE || dsmState_ == DLP_DATA_SENDING_STATE;
  if (sending) {
    const bool proven = arqRate_.mode >= 0 && arqRate_.mode < kDlpModemModes && (provenModes_ & (1u << arqRate_.mode));
    if (proven || DlpRate_MoreRobust(arqRate_, *r)) r = &arqRate_;
    // The peer's answers show what comes through the other way.
    if (heardValid_ && DlpRate_MoreRobust(heardRate_, *r)) r = &heardRate_;
    return *r;
  }
  if (heardValid_) r = &heardRate_;
  if (dsmState_ == DLP_DATA_RECEIVING_STATE && DlpRate_MoreRobust(rxRate_, *r)) r = &rxRate_;
  return *r;
}

// A retry after an unanswered frame steps the ARQ rate down (to the long
// interleave at the floor); the series is rebuilt for the new rate.
void FS1052Dlp::StepDownOnRetry() {
  DlpRate_StepDownOnRetry(arqRate_, options_.arqMinimumBps);
  vouchedModes_ = 0;  // an unanswered frame vouches for nothing faster
  BuildSeries();
}

// The series on air, then its acknowledgement (a type 2 frame) with the
// turnaround: not the fixed 25.4 s, after which a lost acknowledgement cost
// half a minute before the request for it.
double FS1052Dlp::DataSeriesWait() const {
  const DlpRateInfo &c = ControlRateNow();
  const double ack = DlpRate_SeriesAirSeconds(DlpRate_ControlFrameBits(2), c) + c.blockSeconds;
  return DlpRate_SeriesAirSeconds(DlpRate_DataSeriesBits(txSeries_.frameCount, txSeries_.bytesPerFrame), arqRate_) +
         arqRate_.blockSeconds + ack + 2.0 * c.blockSeconds + kDlpTurnaroundMargin;
}

double FS1052Dlp::ResponseWait() const {
  const DlpRateInfo &c = ControlRateNow();
  double w = DlpRate_SeriesAirSeconds(DlpRate_ControlFrameBits(txControlFrame_.type), c) + c.blockSeconds +
             linkTimeoutSeconds_;
  // The series expected is the one the peer announced (counting our own
  // series' frames, as the formula once did, gave a receiver of a long series
  // a wait shorter than the series).
  if (expectPeerSeries_ == 1)
    w += 10.0 +
         DlpRate_SeriesAirSeconds(DlpRate_DataSeriesBits(rxSeries_.frameCount, rxSeries_.bytesPerFrame), rxRate_) +
         rxRate_.blockSeconds;
  else
    w += kTurnaround;
  return w;
}

// The wait for the answer to a control frame: the frame and the answer on
// air at the rate they go in (a preamble and interleaver blocks each, with a
// block's decoding delay at each end), the peer's turnaround and a margin.
// The fixed 25.4 s and 48.8 s of old made every control frame lost to a
// fade cost the better part of a minute, and at the long interleave 25.4 s
// ended before the answer could be heard.
double FS1052Dlp::AnswerWait() const {
  const DlpRateInfo &c = ControlRateNow();
  const double frame = DlpRate_SeriesAirSeconds(DlpRate_ControlFrameBits(txControlFrame_.type), c) + c.blockSeconds;
  const double answer = DlpRate_SeriesAirSeconds(DlpRate_ControlFrameBits(3), c) + c.blockSeconds;
  return frame + answer + 2.0 * c.blockSeconds + kDlpTurnaroundMargin;
}

// 0 .. most seconds, in 10 ms steps.
double FS1052Dlp::RetrySpread(double most) {
  const uint32_t steps = static_cast<uint32_t>(most * 100.0) + 1;
  return (random_() % steps) / 100.0;
}

// Air time of the series the peer announced, with its preamble and a start
// allowance.
double FS1052Dlp::DataSeriesWaitForPeer() const {
  return DlpRate_SeriesAirSeconds(DlpRate_DataSeriesBits(rxSeries_.frameCount, rxSeries_.bytesPerFrame), rxRate_) +
         rxRate_.blockSeconds + kDlpSeriesStartAllowance;
}


// Frames in one series: the rate's maximum, but no more than the table and
// the 8-bit sequence number hold, nor than one transmission carries at the
// rate the series goes in (our buffer, and what the modem takes).
int FS1052Dlp::SeriesLimit(const DlpRateInfo &rate) const {
  int bytes = kDlpMaxTransmission;
  if (rate.mode >= 0 && rate.mode < kDlpModemModes) bytes = std::min(bytes, txLimit_[rate.mode]);
  const int fit = std::max(1, (bytes - 3 - kDlpControlMaxBytes) / (options_.frameSize + 11));
  int frames = arqRate_.maxFramesPerSeries;
  // A rate whose full series came through whole (or the top rate right
  // above a short first series that did) may send twice as many frames at
  // a time (within the sequence numbers): fewer turnarounds on a clean
  // channel; the first frame lost brings the series back.
  const bool ours = &rate == &arqRate_ && rate.mode >= 0 && rate.mode < kDlpModemModes;
  const bool vouched = ours && (vouchedModes_ & (1u << rate.mode));
  if (vouched || (ours && (grownModes_ & (1u << rate.mode)))) frames *= 2;
  int limit = std::min({frames, kDlpTableFrames, fit});
  // A rate that has not yet carried a series on this link is tried with a
  // sixteenth of its series, some six seconds (but enough frames to step up
  // on): a clean channel climbs to its rate in seconds instead of a series
  // of minutes at the rate it started at, and a bad one loses little.
  if (ours && !vouched && !(provenModes_ & (1u << rate.mode)))
    limit = std::min(limit, std::max(kDlpProbeFrames, arqRate_.maxFramesPerSeries / 16));
  return limit;
}

// ---------------------------------------------------------------------------
// Series

void FS1052Dlp::ClearFrameTable() {
  for (int i = 0; i < kDlpTableFrames; ++i) {
    dataFrames_[i].inUse = false;
    dataFrames_[i].byteOffset = 0;
  }
}

void FS1052Dlp::CompactFrameTable() {
  int w = 0;
  for (int r = 0; r < kDlpTableFrames; ++r) {
    if (!dataFrames_[r].inUse) continue;
    if (r != w) {
      dataFrames_[w] = dataFrames_[r];
      dataFrames_[r].inUse = false;
    }
    ++w;
  }
}

void FS1052Dlp::NumberSeries() {
  for (int i = 0; i < txSeries_.frameCount && i < kDlpTableFrames; ++i)
    dataFrames_[i].sequenceNumber = txSeries_.frameCount - i;
}

int FS1052Dlp::BuildSeries() {
  DlpMessageSlot *m = currentTx_;
  if (!m || !m->inUse) return 0;
  previousTxSeries_ = txSeries_;
  CompactFrameTable();
  int used = 0;
  while (used < kDlpTableFrames && dataFrames_[used].inUse) ++used;
  const DlpRateInfo &rate = m->broadcast ? broadcastRate_ : arqRate_;
  const int size = options_.frameSize;
  txSeries_.relative = 0;
  txSeries_.rateCode = rate.rateCode;
  txSeries_.longInterleave = rate.longInterleave;
  txSeries_.bytesPerFrame = size;
  const int limit = SeriesLimit(rate);
  if (used < limit) {
    int p = m->nextBytePosition;
    int k = used;
    while (k < limit && p < m->sizeBytes) {
      DlpDataFrame &e = dataFrames_[k];
      e.inUse = true;
      e.byteOffset = p;
      e.length = size;
      e.relative = 0;
      e.rateCode = 7;
      e.longInterleave = 0;
      e.reservedA = e.reservedB = 0;
      const int n = std::min(size, m->sizeBytes - p);
      memcpy(e.data, m->data.data() + p, static_cast<size_t>(n));
      memset(e.data + n, 0, static_cast<size_t>(size - n));
      p += size;
      ++k;
    }
    txSeries_.frameCount = k;
    m->nextBytePosition = p;
  } else {
    txSeries_.frameCount = limit;
  }
  NumberSeries();
  return txSeries_.frameCount;
}

// A broadcast series is on air: its frames are done with. Whatever of the
// table was not in it goes first in the next one.
void FS1052Dlp::MarkSeriesSent() {
  DlpMessageSlot *m = currentTx_;
  for (int i = 0; i < txSeries_.frameCount && i < kDlpTableFrames; ++i) dataFrames_[i].inUse = false;
  CompactFrameTable();
  if (!m) return;
  int pos = m->nextBytePosition;
  for (int i = 0; i < kDlpTableFrames && dataFrames_[i].inUse; ++i) pos = std::min(pos, dataFrames_[i].byteOffset);
  m->donePosition = pos;
  txHeader_.nextBytePosition = pos;
}

// ---------------------------------------------------------------------------
// Acknowledgement

void FS1052Dlp::ResetAckState() {
  ackSeqToSend_ = 0;
  savedAckValid_ = false;
  memset(ackBitmap_, 0, sizeof ackBitmap_);
}

void FS1052Dlp::MarkFrameReceived(int sequence) { DlpAck_Set(ackBitmap_, sequence); }

void FS1052Dlp::MarkFrameAcked(int sequence) {
  // Only entries of the series sent, and only those still waiting, count.
  const int entry = txSeries_.frameCount - sequence;
  if (entry < 0 || entry >= txSeries_.frameCount || entry >= kDlpTableFrames) return;
  DlpDataFrame &e = dataFrames_[entry];
  if (!e.inUse) return;
  if (currentTx_ && !currentTx_->pieces.Track(e.byteOffset, e.length, currentTx_->sizeBytes, currentTx_->donePosition))
    return;
  e.inUse = false;
  ++ackedCount_;
}

void FS1052Dlp::ApplyAckBitmap(const uint8_t bitmap[32]) {
  for (int s = 1; s <= 255; ++s)
    if (DlpAck_Test(bitmap, s)) MarkFrameAcked(s);
  peerFlowControl_ = (bitmap[31] >> 7) & 1;
}

// ---------------------------------------------------------------------------
// Frame handlers

void FS1052Dlp::ApplyRxControlFrame(const DlpControlFrame &f) {
  retries_ = 0;
  KillTimer(DLP_T_D_TIMEOUT);
  if (!givingUp_) KillTimer(DLP_LINK_RESPONSE_TIMEOUT);
  if (f.hasSeries) {
    DlpRate_ApplyField(rxRate_, f.relative, f.rateCode, f.longInterleave, options_.arqMinimumBps,
                       options_.arqMaximumBps);
    lastRxSeries_ = {f.relative, f.rateCode, f.longInterleave, f.bytesPerFrame, f.framesInNextSeries};
  }
  if (f.hasMessage)
    rxHeader_ = {f.txMessageSizeBits, f.txMessageId, f.txConnectionId, f.txPriority, f.txNextBytePosition,
                 f.rxNextBytePosition};
}

bool FS1052Dlp::WasDelivered(int messageId, int sizeBits) const {
  for (int i = 0; i < deliveredCount_; ++i)
    if (delivered_[i].messageId == messageId && delivered_[i].sizeBits == sizeBits) return true;
  return false;
}

// The peer announces (or resumes) its message. True when an answer was
// prepared that the peer waits for.
bool FS1052Dlp::AcceptMessageHeader(const DlpControlFrame &f) {
  const bool broadcast = f.controlMode == DLP_BROADCAST;
  const int id = f.txMessageId;
  const int bytes = (f.txMessageSizeBits + 7) / 8;
  auto header = [&](int next, int rxNext) {
    txHeader_.sizeBits = f.txMessageSizeBits;
    txHeader_.messageId = id;
    txHeader_.connectionId = f.txConnectionId;
    txHeader_.priority = f.txPriority;
    txHeader_.nextBytePosition = next;
    txHeader_.rxNextBytePosition = rxNext;
  };
  auto park = [&]() {
    if (currentRx_) currentRx_->nextBytePosition = currentRx_->donePosition;
  };
  ackOwed_ = false;
  bool answered = false;
  DlpMessageSlot *slot = FindRxSlot(id);
  if (slot) {
    if (slot->donePosition < slot->sizeBytes)
      header(f.txNextBytePosition,
             slot->donePosition == f.txNextBytePosition ? f.rxNextBytePosition : slot->donePosition);
    else
      header(bytes, bytes);
    PrepareHeraldPosition();
    answered = true;
    if (currentRx_ != slot) park();
    currentRx_ = slot;
  } else if (WasDelivered(id, f.txMessageSizeBits)) {
    // Delivered already: held whole, so the sender can confirm it. Its
    // frames (a later broadcast pass) go nowhere.
    header(bytes, bytes);
    PrepareHeraldPosition();
    park();
    currentRx_ = nullptr;
    Trace("Message %d held already\r\n", id);
    return !broadcast;
  } else if (f.txNextBytePosition != 0 && !broadcast) {
    // Resumed, but nothing of it is here (dropped with the link meanwhile):
    // claiming it whole would confirm a message never delivered, and no
    // answer would leave the sender retrying into a failure. Held from 0:
    // the sender starts it over.
    Trace("Message %d resumed at %d is not held here: from 0\r\n", id, f.txNextBytePosition);
    park();
    KillTimer(DLP_M_TRAFFIC_RECEIVED);
    currentRx_ = AllocRxSlot(id, f.txMessageSizeBits, f.txPriority);
    if (!currentRx_) {
      Trace("Message %d: no free receive slot\r\n", id);
      ResetAckState();
      return false;
    }
    header(f.txNextBytePosition, 0);
    PrepareHeraldPosition();
    answered = true;
  } else {
    park();
    // A new message from the peer: it is still the peer's turn.
    KillTimer(DLP_M_TRAFFIC_RECEIVED);
    currentRx_ = AllocRxSlot(id, f.txMessageSizeBits, f.txPriority);
    if (!currentRx_) {
      // Unanswered: a herald would make the sender send into nothing.
      Trace("Message %d: no free receive slot\r\n", id);
      ResetAckState();
      return false;
    }
    if (!broadcast) {
      PrepareHeraldAck();
      answered = true;
    }
  }
  rxSeries_ = lastRxSeries_;
  ackSeqToSend_ = 0;
  if (!broadcast) {
    dsmState_ = DLP_DATA_RECEIVING_STATE;
    MessageStateMachine(DLP_M_NOW_RECEIVER);
  }
  ResetAckState();
  return answered && !broadcast;
}

void FS1052Dlp::OnPeerPosition(const DlpControlFrame &f) {
  DlpMessageSlot *slot = FindTxSlot(f.txMessageId);
  const int p = f.rxNextBytePosition;
  if (slot) {
    if (p >= slot->sizeBytes) {
      currentTx_ = slot;
      ConfirmTxMessage();
      ClearFrameTable();
      dsmState_ = DLP_DATA_IDLE_STATE;
    } else if (p != 0 || slot->donePosition > 0) {
      // Continue from where the peer holds the message (from its start when
      // the peer no longer holds what it had acknowledged).
      slot->donePosition = slot->nextBytePosition = p;
      slot->pieces.Clear();
      currentTx_ = slot;
      txHeader_ = {slot->sizeBits, slot->messageNumber, connectionId_, slot->priority, p, 0};
      ClearFrameTable();
      BuildSeries();
      PrepareSeriesAnnouncement();
      StartTimer(AnswerWait(), DLP_T_D_TIMEOUT);
      dsmState_ = DLP_DATA_NEGOTIATING_STATE;
      requestControlFrame_ = true;
    } else {
      StartTimer(DataSeriesWait(), DLP_T_D_TIMEOUT);
      MessageStateMachine(DLP_M_NOW_TRANSMITTER);
      dsmState_ = DLP_DATA_SENDING_STATE;
      requestDataSeries_ = true;
    }
  }
  ResetAckState();
}

void FS1052Dlp::ToNegotiating() {
  PrepareMessageAnnouncement();
  dsmState_ = DLP_DATA_NEGOTIATING_STATE;
  StartTimer(AnswerWait(), DLP_T_D_TIMEOUT);
  requestControlFrame_ = true;
}

void FS1052Dlp::ContinueSending() {
  BuildSeries();
  if (!(txSeries_ == previousTxSeries_)) {
    PrepareSeriesAnnouncement();
    StartTimer(AnswerWait(), DLP_T_D_TIMEOUT);
    dsmState_ = DLP_DATA_NEGOTIATING_STATE;
    requestControlFrame_ = true;
  } else {
    StartTimer(DataSeriesWait(), DLP_T_D_TIMEOUT);
    requestDataSeries_ = true;
  }
}

void FS1052Dlp::OnDataAck(const DlpControlFrame &f) {
  KillTimer(DLP_T_D_TIMEOUT);
  if (f.ackSeq == expectedAckSeq_) {
    expectedAckSeq_ ^= 1;
    ackedCount_ = 0;
    ApplyAckBitmap(f.bitmap);
    const int n = txSeries_.frameCount, a = ackedCount_;
    const bool known = seriesMode_ >= 0 && seriesMode_ < kDlpModemModes;
    const bool vouched = known && (vouchedModes_ & (1u << seriesMode_));
    const bool trial = known && !vouched && !(provenModes_ & (1u << seriesMode_));
    vouchedModes_ = 0;
    // A rate that kept at least half of its series (it is not stepped down
    // for it) has shown it works here: its later series are full size.
    if (n > 0 && a >= (n + 1) / 2 && known) provenModes_ |= 1u << seriesMode_;
    if (seriesMode_ >= 0 && seriesMode_ < kDlpModemModes) {
      if (a < n) grownModes_ &= ~(1u << seriesMode_);
      else if (n >= DlpRate_Info(seriesMode_).maxFramesPerSeries) grownModes_ |= 1u << seriesMode_;
    }
    const int before = arqRate_.mode;
    DlpRate_Adapt(arqRate_, n, a, options_.arqMinimumBps, options_.arqMaximumBps);
    // A first series at a rate that came through whole climbs two rates: a
    // clean channel reaches its rate a turnaround sooner, a worse one steps
    // back from the trial at the higher rate.
    if (trial && a >= n && arqRate_.mode != before) {
      // Where the maximum stops the climb at one rate, that rate is the
      // last to try and the one below came through whole: it goes in a
      // grown series at once, as a whole first series at the top would
      // after its own short try. A frame lost in it brings the series
      // back to its size; half of them lost, back to the rate below and
      // a short series the next time up.
      if (!DlpRate_StepUp(arqRate_, options_.arqMaximumBps) && arqRate_.mode >= 0 && arqRate_.mode < kDlpModemModes &&
          !(provenModes_ & (1u << arqRate_.mode)))
        vouchedModes_ |= 1u << arqRate_.mode;
    }
    // One at the highest rate allowed goes on in grown series at once: no
    // climb is left to try, and a full series first would only add a turn.
    if (trial && a >= n && a > 4 && arqRate_.mode == before && known) grownModes_ |= 1u << seriesMode_;
    Trace("BLOCKS SENT %d ACKED %d\n", n, a);
    ackedCount_ = 0;
    if (!currentTx_ || currentTx_->donePosition >= currentTx_->sizeBytes) {
      if (currentTx_) ConfirmTxMessage();
      ClearFrameTable();
      // The next ARQ message follows at once; a broadcast one waits for the
      // poll, which starts it in its own mode.
      DlpMessageSlot *next = HighestPriorityTx();
      if (next && !next->broadcast) {
        SelectTxMessage();
        BuildSeries();
        ToNegotiating();
      } else {
        dsmState_ = DLP_DATA_IDLE_STATE;
      }
      return;
    }
    if (peerNegotiationMode_ == 1) {
      BuildSeries();
      PrepareSeriesAnnouncement();
      StartTimer(AnswerWait(), DLP_T_D_TIMEOUT);
      dsmState_ = DLP_DATA_NEGOTIATING_STATE;
      requestControlFrame_ = true;
      return;
    }
  } else {
    DlpRate_StepDown(arqRate_, options_.arqMinimumBps);
  }
  ContinueSending();
}

void FS1052Dlp::StoreDataFrame(const DlpDataFrame &f) {
  DlpMessageSlot *m = currentRx_;
  if (!m || !m->inUse) return;
  // The peer's offset and length are held to the message.
  if (f.byteOffset < m->sizeBytes) {
    const int n = std::min(f.length, m->sizeBytes - f.byteOffset);
    if (n > 0) memcpy(m->data.data() + f.byteOffset, f.data, static_cast<size_t>(n));
  }
  // Without room to note the piece its bit stays clear: the peer resends.
  if (m->pieces.Track(f.byteOffset, f.length, m->sizeBytes, m->donePosition)) MarkFrameReceived(f.sequenceNumber);
  if (!m->started && m->donePosition > 0) PostRxStarted(*m);
}

bool FS1052Dlp::RxComplete() const { return currentRx_ && currentRx_->donePosition >= currentRx_->sizeBytes; }

// ---------------------------------------------------------------------------
// The machine

void FS1052Dlp::DataStateMachine(int event, const DlpControlFrame *cf, const DlpDataFrame *df) {
  Trace("DSM STATE %s EVENT %s\n", DataStateName(dsmState_).c_str(), EventName(event).c_str());
  requestControlFrame_ = requestDataSeries_ = requestControlAndData_ = false;
  if (givingUp_) return;  // the link's failure follows; nothing more goes
  if (event == DLP_F_CONTROL_FRAME && !cf) return;
  if (event == DLP_F_DATA_FRAME && !df) return;
  if (event == DLP_F_CONTROL_FRAME) ApplyRxControlFrame(*cf);
  if (event == DLP_F_DATA_FRAME) KillTimer(DLP_LINK_RESPONSE_TIMEOUT);

  switch (dsmState_) {
    case DLP_DATA_IDLE_STATE: DsmIdle(event, cf, df); break;
    case DLP_DATA_RECEIVING_STATE: DsmReceiving(event, cf, df); break;
    case DLP_DATA_NEGOTIATING_STATE: DsmNegotiating(event, cf); break;
    case DLP_DATA_SENDING_STATE: DsmSending(event, cf); break;
    default: break;
  }

  bool control = requestControlFrame_, data = requestDataSeries_;
  const bool both = requestControlAndData_;
  requestControlFrame_ = requestDataSeries_ = requestControlAndData_ = false;
  // Every ARQ series counts: once that many in a row brought no more of the
  // message to the peer, the next does not go.
  if (data && controlMode_ != DLP_BROADCAST && currentTx_ && currentTx_->inUse &&
      Stalled(*currentTx_, kDlpStalledSeriesMax)) {
    GiveUpSending();
    control = data = false;
  }
  if (control) LinkStateMachine(DLP_LINK_SEND_CONTROL_FRAME, nullptr);
  if (data) LinkStateMachine(DLP_LINK_SEND_DATA_SERIES, nullptr);
  if (both) LinkStateMachine(DLP_LINK_SEND_CONTROL_AND_DATA_SERIES, nullptr);
}

void FS1052Dlp::DsmIdle(int event, const DlpControlFrame *cf, const DlpDataFrame *df) {
  switch (event) {
    case DLP_D_TRAFFIC_REQUEST_TIMEOUT:
      // A request that outlived its message (link reset meanwhile) starts nothing.
      if (!TxPending()) return;
      retries_ = 0;
      exchangeStartMs_ = clock_();
      SelectTxMessage();
      controlMode_ = currentTx_->broadcast ? DLP_BROADCAST : DLP_VARIABLE_ARQ;
      if (lsmState_ == DLP_LINK_IDLE_STATE) SelectRatesForMode();
      BuildSeries();
      PrepareMessageAnnouncement();
      if (controlMode_ == DLP_BROADCAST) {
        MessageStateMachine(DLP_M_NOW_TRANSMITTER);
        requestControlAndData_ = true;
      } else {
        dsmState_ = DLP_DATA_NEGOTIATING_STATE;
        StartTimer(AnswerWait(), DLP_T_D_TIMEOUT);
        requestControlFrame_ = true;
      }
      return;

    case DLP_F_TRANSMISSION_COMPLETE: {
      DlpMessageSlot *m = currentTx_;
      if (!m || !m->broadcast) return;
      MarkSeriesSent();
      if (m->donePosition >= m->sizeBytes) {
        if (--m->broadcastLeft > 0) {
          m->donePosition = m->nextBytePosition = 0;
          StartTimer(1.0, DLP_D_TRAFFIC_REQUEST_TIMEOUT);
        } else {
          ConfirmTxMessage();
          lsmState_ = DLP_LINK_IDLE_STATE;
        }
      } else {
        BuildSeries();
        PrepareMessageAnnouncement();
        requestControlAndData_ = true;
      }
      return;
    }

    case DLP_F_CONTROL_FRAME:
      if (cf->hasSeries && cf->hasMessage) {
        const bool answered = AcceptMessageHeader(*cf);
        if (cf->controlMode != DLP_BROADCAST && answered) requestControlFrame_ = true;
      } else if (cf->hasSeries && ackOwed_) {
        // More of a message delivered already (frames whose
        // acknowledgement the sender missed): let them come and ack them.
        rxSeries_ = lastRxSeries_;
        PrepareHeraldAck();
        requestControlFrame_ = true;
      }
      if (cf->ackType == DLP_DATA_ACK_REQUEST) {
        DlpRate_StepDown(controlRate_, options_.arqMinimumBps);
        RepeatDataAck();
        requestControlFrame_ = true;
      }
      return;

    case DLP_F_DATA_FRAME:
      if (currentRx_) {
        StoreDataFrame(*df);
        if (RxComplete()) DeliverRxMessage();
      } else if (ackOwed_) {
        MarkFrameReceived(df->sequenceNumber);
      }
      return;

    case DLP_F_DATA_SERIES_COMPLETE:
      // The series that completed a message is acknowledged like any other.
      if (ackOwed_) {
        PrepareDataAck();
        requestControlFrame_ = true;
      }
      return;

    case DLP_D_DATA_SENT:
      PrepareDrop();
      LinkStateMachine(DLP_LINK_DROP_REQUEST, nullptr);
      return;

    default:
      return;
  }
}

void FS1052Dlp::DsmReceiving(int event, const DlpControlFrame *cf, const DlpDataFrame *df) {
  switch (event) {
    case DLP_F_CONTROL_FRAME:
      if (cf->ackType == DLP_DATA_ACK_REQUEST) {
        DlpRate_StepDown(arqRate_, options_.arqMinimumBps);
        RepeatDataAck();
        StartTimer(ResponseWait(), DLP_T_D_TIMEOUT);
        requestControlFrame_ = true;
      }
      if (cf->hasSeries && cf->hasMessage) {
        if (AcceptMessageHeader(*cf)) {
          StartTimer(ResponseWait(), DLP_T_D_TIMEOUT);
          requestControlFrame_ = true;
        }
      }
      if (cf->hasSeries && !cf->hasMessage) {
        rxSeries_ = lastRxSeries_;
        PrepareHeraldAck();
        StartTimer(ResponseWait(), DLP_T_D_TIMEOUT);
        requestControlFrame_ = true;
      }
      if (PreemptForPriority()) ToNegotiating();
      return;

    case DLP_F_DATA_FRAME:
      if (!currentRx_) return;
      StoreDataFrame(*df);
      if (RxComplete()) {
        DeliverRxMessage();
        dsmState_ = DLP_DATA_IDLE_STATE;
        ackOwed_ = true;
      }
      return;

    case DLP_F_DATA_SERIES_COMPLETE:
      if (currentRx_ && !currentRx_->started) PostRxStarted(*currentRx_);
      if (currentRx_ && Stalled(*currentRx_, kDlpRxStalledSeriesMax)) {
        // Series after series and nothing more of the message: a sender that
        // does not give up is told to stop.
        Trace("No more of message %d came in %d series: given up\r\n", currentRx_->messageNumber,
              currentRx_->stalledSeries);
        failReason_ = DLP_FAIL_NO_PROGRESS;
        PrepareDrop();
        LinkStateMachine(DLP_LINK_DROP_REQUEST, nullptr);
        return;
      }
      if (PreemptForPriority()) {
        PrepareDataAckMessage();
        StartTimer(AnswerWait(), DLP_T_D_TIMEOUT);
        dsmState_ = DLP_DATA_NEGOTIATING_STATE;
      } else {
        PrepareDataAck();
        StartTimer(ResponseWait(), DLP_T_D_TIMEOUT);
      }
      requestControlFrame_ = true;
      return;

    case DLP_T_D_TIMEOUT: {
      // The sender has been silent for longer than it said it would keep
      // trying (the link timeout of its last control frame): the message
      // will not be finished, and saying so beats waiting for the ALE link
      // to time out.
      const double limit = linkTimeoutSeconds_ + DataSeriesWaitForPeer();
      const int64_t since = std::max(lastHeardMs_, exchangeStartMs_);
      const double silent = (clock_() - since) / 1000.0;
      if (silent < limit) {
        StartTimer(limit - silent + 1.0, DLP_T_D_TIMEOUT);
        return;
      }
      if (currentRx_) {
        PostRxFailed(*currentRx_, DLP_FAIL_NO_ANSWER);
        ReleaseSlot(*currentRx_);
      }
      currentRx_ = nullptr;
      dsmState_ = DLP_DATA_IDLE_STATE;
      StartTimer(1.0, DLP_M_TRAFFIC_RECEIVED);
      return;
    }

    case DLP_D_LINK_DOWN:
      dsmState_ = DLP_DATA_IDLE_STATE;
      return;

    default:
      return;
  }
}

void FS1052Dlp::DsmNegotiating(int event, const DlpControlFrame *cf) {
  switch (event) {
    case DLP_F_CONTROL_FRAME:
      if (cf->ackType == DLP_HERALD_ACK) {
        if (cf->hasSeries && cf->hasMessage) {
          if (AcceptMessageHeader(*cf)) requestControlFrame_ = true;
        } else if (cf->hasMessage) {
          OnPeerPosition(*cf);
        } else if (!cf->hasSeries) {
          requestDataSeries_ = true;
          dsmState_ = DLP_DATA_SENDING_STATE;
          StartTimer(DataSeriesWait(), DLP_T_D_TIMEOUT);
          MessageStateMachine(DLP_M_NOW_TRANSMITTER);
        }
      } else if (cf->ackType == DLP_NULL_ACK) {
        if (cf->hasSeries && cf->hasMessage) {
          if (AcceptMessageHeader(*cf)) requestControlFrame_ = true;
        } else if (cf->hasMessage) {
          OnPeerPosition(*cf);
          requestControlFrame_ = true;
        }
      } else if (cf->ackType == DLP_DATA_ACK_REQUEST) {
        if (txControlFrame_.txMessageSizeBits == 0) RepeatDataAckSeries();
        else RepeatDataAckMessage();
        requestControlFrame_ = true;
      }
      if (dsmState_ == DLP_DATA_NEGOTIATING_STATE) StartTimer(AnswerWait(), DLP_T_D_TIMEOUT);
      return;

    case DLP_F_CONTROL_CRC_FAIL:
    case DLP_T_D_TIMEOUT:
      if (++retries_ > options_.retryCount) {
        failReason_ = FailReasonNow();
        StartTimer(1.0, DLP_LINK_RESPONSE_TIMEOUT);
        return;
      }
      if (retries_ % 2 == 0) StepDownOnRetry();
      if (txControlFrame_.txMessageSizeBits == 0) PrepareSeriesAnnouncement();
      else PrepareMessageAnnouncement();
      // Two stations that announced at the same moment and were both lost
      // must not retry at the same moment again: a random part is added,
      // more before the data link has heard the peer at all.
      StartTimer(AnswerWait() + RetrySpread(lsmState_ == DLP_LINK_LINKED_UP_STATE ? 8.0 : 15.0),
                 DLP_T_D_TIMEOUT);
      requestControlFrame_ = true;
      return;

    case DLP_D_LINK_DOWN:
      dsmState_ = DLP_DATA_IDLE_STATE;
      return;

    default:
      return;
  }
}

void FS1052Dlp::DsmSending(int event, const DlpControlFrame *cf) {
  switch (event) {
    case DLP_F_CONTROL_FRAME:
      if (cf->ackType == DLP_DATA_ACK) OnDataAck(*cf);
      if (cf->hasSeries && cf->hasMessage) {
        AcceptMessageHeader(*cf);
        StartTimer(DataSeriesWait(), DLP_T_D_TIMEOUT);
      }
      if (PreemptForPriority()) ToNegotiating();
      // Every control frame stopped the response timer; a sender still
      // waiting for its acknowledgement keeps one running.
      if (dsmState_ == DLP_DATA_SENDING_STATE && !TimerRunning(DLP_T_D_TIMEOUT))
        StartTimer(AnswerWait(), DLP_T_D_TIMEOUT);
      return;

    case DLP_F_CONTROL_CRC_FAIL:
    case DLP_T_D_TIMEOUT:
      if (++retries_ > options_.retryCount) {
        failReason_ = FailReasonNow();
        StartTimer(1.0, DLP_LINK_RESPONSE_TIMEOUT);
        return;
      }
      // Unheard acknowledgements slow the exchange down as unheard
      // announcements do: the request and the next series go lower. The
      // series on the table stays as it went: the acknowledgement still to
      // come numbers its frames.
      if (retries_ % 2 == 0) DlpRate_StepDownOnRetry(arqRate_, options_.arqMinimumBps);
      PrepareAckRequest();
      StartTimer(AnswerWait() + RetrySpread(8.0), DLP_T_D_TIMEOUT);
      requestControlFrame_ = true;
      if (PreemptForPriority()) ToNegotiating();
      return;

    case DLP_D_LINK_DOWN:
      dsmState_ = DLP_DATA_IDLE_STATE;
      return;

    default:
      return;
  }
}
