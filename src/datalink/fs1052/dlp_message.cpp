// Message state machine of the data link and its transmit and receive slots.
#include <algorithm>
#include <new>

#include "datalink/fs1052/fs1052_dlp.h"

void FS1052Dlp::MessageStateMachine(int event) {
  if (event != DLP_M_POLL)
    Trace("MSM STATE %s EVENT %s\n", MessageStateName(msmState_).c_str(), EventName(event).c_str());
  switch (msmState_) {
    case DLP_MSG_IDLE_STATE:
      switch (event) {
        case DLP_M_POLL:
          // Not while the data machine is in an exchange the peer began.
          if (TxPending() && linkAvailable_ && dsmState_ == DLP_DATA_IDLE_STATE) {
            KillTimer(DLP_M_IDLE_TIMEOUT);
            StartTimer(0.0, DLP_D_TRAFFIC_REQUEST_TIMEOUT);
            msmState_ = DLP_MSG_TRANSMIT_STATE;
          }
          break;
        case DLP_M_NOW_RECEIVER:
          KillTimer(DLP_M_IDLE_TIMEOUT);
          msmState_ = DLP_MSG_RECEIVE_STATE;
          break;
        case DLP_M_NOW_TRANSMITTER:
          KillTimer(DLP_M_IDLE_TIMEOUT);
          msmState_ = DLP_MSG_TRANSMIT_STATE;
          break;
        case DLP_M_IDLE_TIMEOUT:
          if (!options_.immediateMode) StartTimer(0.0, DLP_D_DATA_SENT);
          break;
        default:
          break;
      }
      break;
    case DLP_MSG_RECEIVE_STATE:
      if (event == DLP_M_TRAFFIC_RECEIVED) {
        msmState_ = DLP_MSG_IDLE_STATE;
        // An answer waiting (a file transfer's reply) takes the turn now,
        // not at the next poll up to five seconds on.
        MessageStateMachine(DLP_M_POLL);
      } else if (event == DLP_M_NOW_TRANSMITTER) {
        msmState_ = DLP_MSG_TRANSMIT_STATE;
      }
      break;
    case DLP_MSG_TRANSMIT_STATE:
      if (event == DLP_M_TRAFFIC_SENT) {
        if (!TxPending()) StartTimer(IdleWait(), DLP_M_IDLE_TIMEOUT);
        msmState_ = DLP_MSG_IDLE_STATE;
      } else if (event == DLP_M_NOW_RECEIVER) {
        msmState_ = DLP_MSG_RECEIVE_STATE;
      }
      break;
    default:
      break;
  }
}

// How long the idle link is kept after our last message: the peer that
// received it takes its turn for an answer of its own an answer wait after
// delivering (see DeliverRxMessage), so the link stays up for that, the
// announcement on air and the peer's poll. A fixed 30 s ended the link
// first at the slow rates and long interleave, and the answer was refused.
double FS1052Dlp::IdleWait() const { return std::max(kDlpIdleSeconds, 2.0 * AnswerWait() + 5.0); }

DlpMessageSlot *FS1052Dlp::HighestPriorityTx(bool arqOnly) {
  DlpMessageSlot *best = nullptr;
  for (auto &s : txSlots_) {
    if (!s.inUse || s.donePosition >= s.sizeBytes || (arqOnly && s.broadcast)) continue;
    if (!best || s.priority > best->priority) best = &s;
  }
  return best;
}

void FS1052Dlp::SelectTxMessage(bool arqOnly) {
  DlpMessageSlot *m = HighestPriorityTx(arqOnly);
  if (!m) return;
  currentTx_ = m;
  txHeader_.sizeBits = m->sizeBits;
  txHeader_.messageId = m->messageNumber;
  txHeader_.priority = m->priority;
  txHeader_.nextBytePosition = m->donePosition;
  txHeader_.rxNextBytePosition = 0;
  m->nextBytePosition = m->donePosition;
  m->pieces.Clear();
  ClearFrameTable();
  BuildSeries();
}

bool FS1052Dlp::PreemptForPriority() {
  // Only an ARQ message can take over an ARQ exchange; a broadcast one
  // waits for the poll.
  DlpMessageSlot *m = HighestPriorityTx(true);
  if (!m) return false;
  bool switched = false;
  if (currentTx_ && currentTx_->priority < m->priority) {
    currentTx_->nextBytePosition = currentTx_->donePosition;
    SelectTxMessage(true);
    retries_ = 0;
    switched = true;
  }
  if (currentRx_ && currentRx_->priority < m->priority) {
    currentRx_->nextBytePosition = currentRx_->donePosition;
    SelectTxMessage(true);
    retries_ = 0;
    switched = true;
  }
  return switched;
}

DlpMessageSlot *FS1052Dlp::FindRxSlot(int id) {
  for (auto &s : rxSlots_)
    if (s.inUse && s.messageNumber == id) return &s;
  return nullptr;
}

DlpMessageSlot *FS1052Dlp::FindTxSlot(int id) {
  for (auto &s : txSlots_)
    if (s.inUse && s.messageNumber == id) return &s;
  return nullptr;
}

DlpMessageSlot *FS1052Dlp::AllocRxSlot(int id, int sizeBits, int priority) {
  if (sizeBits <= 0) return nullptr;
  for (auto &s : rxSlots_) {
    if (s.inUse) continue;
    const int bytes = (sizeBits + 7) / 8;
    try {
      // Whole blocks of 1023 bytes.
      s.data.assign(static_cast<size_t>((bytes + 1022) / 1023 * 1023), 0);
    } catch (const std::bad_alloc &) {
      return nullptr;
    }
    s.inUse = true;
    s.broadcast = 0;
    s.messageNumber = id;
    s.sizeBits = sizeBits;
    s.sizeBytes = bytes;
    s.priority = priority;
    s.nextBytePosition = s.donePosition = s.progress = 0;
    s.broadcastLeft = 0;
    s.pieces.Clear();
    s.heldMark = s.stalledSeries = 0;
    s.progressMs = clock_();  // a first series that brings nothing counts
    return &s;
  }
  return nullptr;
}

void FS1052Dlp::RememberDelivered(int messageId, int sizeBits) {
  delivered_[deliveredNext_] = {messageId, sizeBits};
  deliveredNext_ = (deliveredNext_ + 1) % kDeliveredMemory;
  if (deliveredCount_ < kDeliveredMemory) ++deliveredCount_;
}

void FS1052Dlp::DeliverRxMessage() {
  DlpMessageSlot *m = currentRx_;
  if (!m) return;
  std::vector<uint8_t> copy;
  try {
    copy.assign(m->data.begin(), m->data.begin() + m->sizeBytes);
  } catch (const std::bad_alloc &) {
    copy.clear();
  }
  PostEvent(DLP_EVENT_DATA, m->priority, 0, &copy);
  RememberDelivered(m->messageNumber, m->sizeBits);
  ReleaseSlot(*m);
  currentRx_ = nullptr;
  rxHeader_.priority = -1;
  // Our turn comes once the peer, confirmed, has shown it has nothing more:
  // its next announcement follows our acknowledgement within a turnaround.
  // (The 48.8 s of old came after the peer's own 30 s idle timeout, so a
  // receiver with an answer to send never got the link.)
  StartTimer(AnswerWait() + kDlpSendWaitSeconds, DLP_M_TRAFFIC_RECEIVED);
}

void FS1052Dlp::ConfirmTxMessage() {
  DlpMessageSlot *m = currentTx_;
  if (!m) return;
  if (DlpEvent *e = PostEvent(DLP_EVENT_MESSAGE_CONFIRM, m->priority, m->userMessageId, nullptr)) {
    e->slot = static_cast<int>(m - txSlots_);
    e->doneBytes = e->sizeBytes = m->sizeBytes;
    e->mode = seriesMode_;
  }
  ReleaseSlot(*m);
  currentTx_ = nullptr;
  txHeader_.priority = -1;
  StartTimer(1.0, DLP_M_TRAFFIC_SENT);
}
