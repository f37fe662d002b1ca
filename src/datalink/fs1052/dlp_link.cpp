// Link state machine of the data link, the preparation of control frames and
// the assembly of transmissions.
#include <cstring>

#include "datalink/fs1052/dlp_frame.h"
#include "datalink/fs1052/dlp_rates.h"
#include "datalink/fs1052/fs1052_dlp.h"

namespace {

// Keeps the link in one of four states (idle, calling, call acknowledge, linked up), fills the
// single prepared control frame, and turns it and the data frame table into transmissions. A send
// request only starts a timer; its timeout returns as an event, which stamps the link state into
// the frame and sends it. The Prepare and Repeat methods therefore have to run before that
// timeout: they overwrite txControlFrame_ and set pending, without which no control frame goes
// out. Each transmission leaves through FinishSend, which also resets the receive parser.
bool IsSendTimeout(int e) {
  return e == DLP_LINK_SEND_CONTROL_FRAME_TIMEOUT || e == DLP_LINK_SEND_DATA_SERIES_TIMEOUT ||
         e == DLP_LINK_SEND_CONTROL_AND_DATA_SERIES_TIMEOUT;
}

}  // namespace

// ---------------------------------------------------------------------------
// Link state machine

void FS1052Dlp::LinkStateMachine(int event, const DlpControlFrame *f) {
  Trace("LSM STATE %s EVENT %s\n", LinkStateName(lsmState_).c_str(), EventName(event).c_str());
  // The state branches below read f for this event without a further check.
  if (event == DLP_F_CONTROL_FRAME && !f) return;
  if (event == DLP_F_CONTROL_FRAME) peerNegotiationMode_ = f->negotiationMode;
  // In immediate mode the first transmission does not wait in CALLING for an answer: the link
  // counts as up at once.
  const int start = options_.immediateMode ? DLP_LINK_LINKED_UP_STATE : DLP_LINK_CALLING_STATE;

  switch (lsmState_) {
    case DLP_LINK_IDLE_STATE:
      switch (event) {
        case DLP_F_CONTROL_FRAME:
          controlMode_ = f->controlMode;
          if (f->linkState == DLP_FRAME_CALLING) {
            lsmState_ = DLP_LINK_CALL_ACKNOWLEDGE_STATE;
          } else if (f->linkState == DLP_FRAME_LINK_UP) {
            // Reported with the frame's own addresses.
            char remote[20], own[20];
            // The addresses are swapped only around PostEvent and put back after it, so later
            // frames are still built with the station's own settings.
            memcpy(remote, remoteAddress_, 20);
            memcpy(own, ownAddress_, 20);
            memcpy(remoteAddress_, f->source, 20);
            memcpy(ownAddress_, f->destination, 20);
            PostEvent(DLP_EVENT_CONNECT_INDICATION, 0, 0, nullptr);
            memcpy(remoteAddress_, remote, 20);
            memcpy(ownAddress_, own, 20);
            lsmState_ = DLP_LINK_LINKED_UP_STATE;
          }
          break;
        case DLP_LINK_DROP_REQUEST:
          DisconnectConfirm();
          // Without a pending frame this sends nothing, so a drop request on an idle link is just
          // confirmed.
          SendControlFrame();
          break;
        case DLP_LINK_SEND_CONTROL_FRAME:
          if (controlMode_ != DLP_BROADCAST) {
            StartTimer(kDlpSendWaitSeconds, DLP_LINK_SEND_CONTROL_FRAME_TIMEOUT);
            lsmState_ = start;
          }
          break;
        case DLP_LINK_SEND_CONTROL_AND_DATA_SERIES:
          if (controlMode_ == DLP_BROADCAST) {
            StartTimer(kDlpSendWaitSeconds, DLP_LINK_SEND_CONTROL_AND_DATA_SERIES_TIMEOUT);
            lsmState_ = DLP_LINK_LINKED_UP_STATE;
          } else {
            // Outside broadcast the timer is the one for a control frame alone: the first
            // transmission leaves out the data series until the link is under way.
            StartTimer(kDlpSendWaitSeconds, DLP_LINK_SEND_CONTROL_FRAME_TIMEOUT);
            lsmState_ = start;
          }
          break;
        default:
          break;
      }
      return;

    case DLP_LINK_CALLING_STATE:
    case DLP_LINK_CALL_ACKNOWLEDGE_STATE:
    case DLP_LINK_LINKED_UP_STATE:
      break;
    default:
      return;
  }

  // CALLING, CALL ACKNOWLEDGE and LINKED UP share the request handling.
  switch (event) {
    case DLP_LINK_SEND_CONTROL_FRAME:
      StartTimer(kDlpSendWaitSeconds, DLP_LINK_SEND_CONTROL_FRAME_TIMEOUT);
      return;
    case DLP_LINK_SEND_CONTROL_AND_DATA_SERIES:
      StartTimer(kDlpSendWaitSeconds, DLP_LINK_SEND_CONTROL_AND_DATA_SERIES_TIMEOUT);
      return;
    case DLP_LINK_SEND_DATA_SERIES:
      // A new series starts with the full retry count, which TimeoutCode then counts down from.
      retries_ = 0;
      StartTimer(kDlpSendWaitSeconds, DLP_LINK_SEND_DATA_SERIES_TIMEOUT);
      return;
    default:
      break;
  }
  if (IsSendTimeout(event)) {
    // Has to be read before the send, because sending clears pending.
    const bool drop = txControlFrame_.pending && txControlFrame_.linkState == DLP_FRAME_DROPPING;
    // The link state goes in at send time, not at preparation, so the frame reports the state the
    // link has when it leaves.
    StampLinkState(lsmState_ == DLP_LINK_CALLING_STATE           ? DLP_FRAME_CALLING
                   : lsmState_ == DLP_LINK_CALL_ACKNOWLEDGE_STATE ? DLP_FRAME_CALL_ACK
                                                                  : DLP_FRAME_LINK_UP);
    if (event == DLP_LINK_SEND_CONTROL_FRAME_TIMEOUT) SendControlFrame();
    else if (event == DLP_LINK_SEND_DATA_SERIES_TIMEOUT) SendDataSeries();
    else SendControlAndDataSeries();
    // A drop frame on air ends the link on this side too.
    if (drop && event != DLP_LINK_SEND_DATA_SERIES_TIMEOUT) lsmState_ = DLP_LINK_IDLE_STATE;
    return;
  }

  if (lsmState_ != DLP_LINK_LINKED_UP_STATE) {
    switch (event) {
      case DLP_F_CONTROL_FRAME:
        // Holds in CALLING too: when both stations call at once, each acknowledges the other.
        if (f->linkState == DLP_FRAME_CALLING) {
          lsmState_ = DLP_LINK_CALL_ACKNOWLEDGE_STATE;
        } else if (f->linkState == DLP_FRAME_DROPPING) {
          DataStateMachine(DLP_D_LINK_DOWN, nullptr, nullptr);
          failReason_ = DLP_FAIL_REFUSED;
          DisconnectIndication();
          lsmState_ = DLP_LINK_IDLE_STATE;
        } else {
          // Any link state other than calling or dropping counts as the peer's answer, which
          // completes the link.
          lsmState_ = DLP_LINK_LINKED_UP_STATE;
        }
        break;
      case DLP_F_DATA_FRAME:
        // Data completes the link only after we acknowledged a call; in CALLING it changes nothing
        // here.
        if (lsmState_ == DLP_LINK_CALL_ACKNOWLEDGE_STATE) lsmState_ = DLP_LINK_LINKED_UP_STATE;
        break;
      case DLP_LINK_DROP_REQUEST:
        DisconnectConfirm();
        SendControlFrame();
        lsmState_ = DLP_LINK_IDLE_STATE;
        break;
      case DLP_LINK_RESPONSE_TIMEOUT:
        // No drop frame is prepared here, unlike the same timeout in LINKED UP.
        DisconnectIndication();
        lsmState_ = DLP_LINK_IDLE_STATE;
        break;
      default:
        break;
    }
    return;
  }

  switch (event) {  // LINKED UP
    case DLP_F_CONTROL_FRAME:
      if (f->linkState == DLP_FRAME_CALLING) {
        StartTimer(1000.0, DLP_LINK_FAILED_TIMER);
        lsmState_ = DLP_LINK_CALL_ACKNOWLEDGE_STATE;
      } else if (f->linkState == DLP_FRAME_DROPPING) {
        DataStateMachine(DLP_D_LINK_DOWN, nullptr, nullptr);
        failReason_ = DLP_FAIL_REFUSED;
        DisconnectIndication();
        StartTimer(1000.0, DLP_LINK_FAILED_TIMER);
        lsmState_ = DLP_LINK_IDLE_STATE;
      } else {
        StartTimer(1000.0, DLP_LINK_FAILED_TIMER);
      }
      break;
    case DLP_LINK_DROP_REQUEST:
      // Goes out at once, without the send wait and without StampLinkState, so the frame carries
      // the link state it was prepared with.
      SendControlFrame();
      DisconnectConfirm();
      lsmState_ = DLP_LINK_IDLE_STATE;
      break;
    case DLP_LINK_RESPONSE_TIMEOUT:
      DisconnectIndication();
      PrepareDrop();
      // The drop frame leaves by way of the idle state. After 1 s the request arrives there,
      // starts the send wait and moves to the start state; the send timeout then finds the frame
      // still marked DROPPING, sends it and returns to idle. In broadcast mode the idle state
      // ignores the request.
      StartTimer(1.0, DLP_LINK_SEND_CONTROL_FRAME);
      lsmState_ = DLP_LINK_IDLE_STATE;
      break;
    case DLP_LINK_FAILED_TIMER:
      PostEvent(DLP_EVENT_DISCONNECT_INDICATION, 0, 0, nullptr);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Control-frame preparation

int FS1052Dlp::TimeoutCode() const {
  // (retry count - retries) x 25.4 / 30, rounded up, in whole numbers.
  int left = options_.retryCount - retries_;
  if (left <= 0) return 0;
  // Adding 299 before dividing by 300 rounds up. With 8 retries left, (2032 + 299) / 300 gives 7,
  // which a receiving station turns into 7 x 30 + 30 = 240 s. With 20 left the result is 17, held
  // to 15. No retries left gives 0, read as 30 s.
  int code = (left * 254 + 299) / 300;
  return code > 15 ? 15 : code;
}

void FS1052Dlp::StampLinkState(int linkState) {
  // A prepared drop frame keeps the state it was written with.
  if (txControlFrame_.pending && txControlFrame_.linkState == DLP_FRAME_DROPPING) return;
  txControlFrame_.linkState = linkState;
  // Worked out again at each send, since retries_ can have changed after the frame was prepared.
  txControlFrame_.timeoutCode = TimeoutCode();
}

// Every call with DLP_DATA_ACK uses up a sequence bit, so it may run only once for each new
// acknowledgement. RepeatSaved avoids it for that reason.
void FS1052Dlp::SetAckType(int ackType) {
  DlpControlFrame &f = txControlFrame_;
  f.ackType = ackType;
  if (ackType == DLP_DATA_ACK) {
    f.ackSeq = ackSeqToSend_;
    ackSeqToSend_ ^= 1;
    memcpy(f.bitmap, ackBitmap_, 32);
    // The top bit of the last bitmap byte carries flow control instead of a frame, so whatever the
    // bitmap had there is masked off: 0xFF without flow control goes out as 0x7F.
    f.bitmap[31] = static_cast<uint8_t>((f.bitmap[31] & 0x7F) | (flowControl_ ? 0x80 : 0));
    f.flowControl = flowControl_ != 0;
    // Lets the Repeat methods use savedAckFrame_, which the calling Prepare method fills right
    // after this.
    savedAckValid_ = true;
  } else {
    f.ackSeq = 0;
  }
}

// Steps 1, 2 and 4 to 7 of every kind; step 3 (the ACK type) unless the
// ACK part of a saved frame is kept.
void FS1052Dlp::PrepareCommon(int addressMode, int ackType, bool series, bool message, int type) {
  DlpControlFrame &f = txControlFrame_;
  // Cleared first so that no series, message or ACK field of the previous frame is carried over.
  f = DlpControlFrame{};
  f.pending = true;
  f.version = 0;
  f.controlMode = controlMode_;
  f.negotiationMode = options_.negotiateEverySeries ? 1 : 0;
  f.addressMode = addressMode;
  memcpy(f.source, ownAddress_, 20);
  f.sourceLength = ownAddressLength_;
  memcpy(f.destination, remoteAddress_, 20);
  f.destinationLength = remoteAddressLength_;
  // A negative type leaves the ACK part to the caller and does not touch the sequence bit.
  if (ackType >= 0) SetAckType(ackType);
  // Copied as txSeries_ stands now: the series has to be built before the frame is prepared, and a
  // later rebuild does not reach the frame.
  if (series) {
    f.relative = txSeries_.relative;
    f.rateCode = txSeries_.rateCode;
    f.longInterleave = txSeries_.longInterleave;
    f.bytesPerFrame = txSeries_.bytesPerFrame;
    f.framesInNextSeries = txSeries_.frameCount;
    f.hasSeries = true;
  }
  // SelectTxMessage fills most of this header, so it has to run before a new message is announced.
  if (message) {
    f.txMessageSizeBits = txHeader_.sizeBits;
    f.txMessageId = txHeader_.messageId;
    f.txConnectionId = txHeader_.connectionId;
    f.txPriority = txHeader_.priority;
    f.txNextBytePosition = txHeader_.nextBytePosition;
    f.rxNextBytePosition = txHeader_.rxNextBytePosition;
    f.hasMessage = true;
  }
  // Broadcast and fixed ARQ use type 4 whatever the caller asked for. The parser relies on it: in
  // these two modes it accepts no shorter control frame.
  f.type = (controlMode_ == DLP_BROADCAST || controlMode_ == DLP_FIXED_ARQ) ? 4 : type;
}

namespace {
// A 2-byte address is matched against just the last two characters of the receiver's address; the
// two modes with type 4 frames carry the whole one.
int HeraldAddressMode(int controlMode) {
  return (controlMode == DLP_BROADCAST || controlMode == DLP_FIXED_ARQ) ? DLP_ADDRESS_18_BYTE
                                                                        : DLP_ADDRESS_2_BYTE;
}
}  // namespace

void FS1052Dlp::PrepareSeriesAnnouncement() {
  PrepareCommon(DLP_ADDRESS_18_BYTE, DLP_NULL_ACK, true, false, 2);
  // Zero in frames that bring a series of our own, ask for an ACK or drop the link; one in those
  // that answer the peer without a series.
  expectPeerSeries_ = 0;
}

void FS1052Dlp::PrepareMessageAnnouncement() {
  PrepareCommon(DLP_ADDRESS_18_BYTE, DLP_NULL_ACK, true, true, 3);
  expectPeerSeries_ = 0;
  // The ACK sequence starts again at 0 with each message announced.
  expectedAckSeq_ = 0;
}

void FS1052Dlp::PrepareHeraldAck() {
  PrepareCommon(HeraldAddressMode(controlMode_), DLP_HERALD_ACK, false, false, 1);
  expectPeerSeries_ = 1;
}

void FS1052Dlp::PrepareHeraldPosition() {
  PrepareCommon(DLP_ADDRESS_18_BYTE, DLP_HERALD_ACK, false, true, 3);
  expectPeerSeries_ = 1;
  expectedAckSeq_ = 0;
}

void FS1052Dlp::PrepareDataAck() {
  PrepareCommon(DLP_ADDRESS_2_BYTE, DLP_DATA_ACK, false, false, 2);
  expectPeerSeries_ = 1;
  // Copied after the sequence bit and bitmap are in. The copy is needed for a repeat, because
  // sending the frame clears ackBitmap_.
  savedAckFrame_ = txControlFrame_;
}

void FS1052Dlp::PrepareDataAckSeries() {
  PrepareCommon(DLP_ADDRESS_2_BYTE, DLP_DATA_ACK, true, false, 2);
  expectPeerSeries_ = 0;
  savedAckFrame_ = txControlFrame_;
}

void FS1052Dlp::PrepareDataAckMessage() {
  PrepareCommon(DLP_ADDRESS_2_BYTE, DLP_DATA_ACK, true, true, 3);
  expectPeerSeries_ = 0;
  expectedAckSeq_ = 0;
  savedAckFrame_ = txControlFrame_;
}

void FS1052Dlp::PrepareAckRequest() {
  // Type 1 is the shortest control frame, 10 bytes on air, unless the mode forces type 4.
  PrepareCommon(HeraldAddressMode(controlMode_), DLP_DATA_ACK_REQUEST, false, false, 1);
  expectPeerSeries_ = 0;
}

void FS1052Dlp::PrepareDrop() {
  PrepareCommon(DLP_ADDRESS_18_BYTE, DLP_NULL_ACK, false, false, 2);
  expectPeerSeries_ = 0;
  // Set after PrepareCommon, which clears the frame. StampLinkState then leaves a drop frame
  // alone, so the timeout code has to be filled in here as well.
  txControlFrame_.linkState = DLP_FRAME_DROPPING;
  txControlFrame_.timeoutCode = TimeoutCode();
}

// The last DATA ACK sent again: its ACK type, sequence bit and bitmap as
// they went, the rest prepared afresh.
void FS1052Dlp::RepeatSaved(bool series, bool message, int type) {
  const DlpControlFrame saved = savedAckFrame_;
  // With -1 the sequence bit does not flip, so the peer can tell a repeat from a new
  // acknowledgement.
  PrepareCommon(DLP_ADDRESS_2_BYTE, -1, series, message, type);
  txControlFrame_.ackType = saved.ackType;
  txControlFrame_.ackSeq = saved.ackSeq;
  memcpy(txControlFrame_.bitmap, saved.bitmap, 32);
  txControlFrame_.flowControl = saved.flowControl;
}

void FS1052Dlp::RepeatDataAck() {
  // Before the first DATA ACK there is nothing to repeat, so a fresh one is prepared.
  if (!savedAckValid_) return PrepareDataAck();
  RepeatSaved(false, false, 2);
  expectPeerSeries_ = 1;
}

void FS1052Dlp::RepeatDataAckSeries() {
  if (!savedAckValid_) return PrepareDataAckSeries();
  RepeatSaved(true, false, 3);
  expectPeerSeries_ = 0;
}

void FS1052Dlp::RepeatDataAckMessage() {
  if (!savedAckValid_) return PrepareDataAckMessage();
  RepeatSaved(true, true, 3);
  expectPeerSeries_ = 0;
  expectedAckSeq_ = 0;
}

// ---------------------------------------------------------------------------
// Transmission

int FS1052Dlp::BuildControlFrame(uint8_t *out, const DlpControlFrame &f) {
  const int n = DlpFrame_EncodeControl(f, out);
  // Once an acknowledgement is encoded its bitmap is spent; left in place, its bits would
  // acknowledge frames of the next series that never came. Frames with an 18-byte address, and
  // type 1, leave the bitmap for the acknowledgement still to be sent.
  if (n > 0 && f.type >= 2 && f.addressMode == DLP_ADDRESS_2_BYTE) memset(ackBitmap_, 0, sizeof ackBitmap_);
  return n;
}

void FS1052Dlp::AppendDataFrames(DlpTransmission &t) {
  // Nine bytes around the data: a header of five and a CRC of four.
  uint8_t buf[kDlpFrameDataMax + 9];
  for (int i = 0; i < txSeries_.frameCount && i < kDlpTableFrames; ++i) {
    DlpDataFrame &e = dataFrames_[i];
    if (!e.inUse) continue;
    const int n = DlpFrame_EncodeData(e, txSeries_.bytesPerFrame, buf);
    // The parser steps over exactly two bytes between the frames of a series.
    t.bytes.push_back(kDlpSync);
    t.bytes.push_back(kDlpSync);
    t.bytes.insert(t.bytes.end(), buf, buf + n);
    TraceDataFrame(e, txSeries_.bytesPerFrame, true);
  }
}

void FS1052Dlp::SendControlFrame() {
  if (!txControlFrame_.pending) return;
  DlpTransmission t;
  t.bytes.reserve(kDlpControlAloneMax);
  // The parser takes three sync bytes before the first header.
  t.bytes.assign(3, kDlpSync);
  uint8_t buf[kDlpControlMaxBytes];
  const int n = BuildControlFrame(buf, txControlFrame_);
  t.bytes.insert(t.bytes.end(), buf, buf + n);
  t.keyword = txControlFrame_.controlMode == DLP_BROADCAST ? broadcastRate_.keyword : ControlRateNow().keyword;
  TraceControlFrame(txControlFrame_, true);
  // A second send request without a new preparation then puts nothing on air.
  txControlFrame_.pending = false;
  FinishSend(std::move(t));
}

void FS1052Dlp::SendDataSeries() {
  // A copy, so the step down changes just the rate written into the frame headers and not
  // arqRate_, which the transmission itself uses. If the minimum forbids the step, both are the
  // same.
  DlpRateInfo label = arqRate_;
  DlpRate_StepDown(label, options_.arqMinimumBps);
  for (int i = 0; i < kDlpTableFrames; ++i) {
    dataFrames_[i].relative = 0;
    dataFrames_[i].rateCode = label.rateCode;
    dataFrames_[i].longInterleave = label.longInterleave;
  }
  // The table entries have to be final before AppendDataFrames, which encodes them as they stand.
  NumberSeries();
  DlpTransmission t;
  // One sync byte here and the two of the first frame make up the three the parser needs.
  t.bytes.push_back(kDlpSync);
  AppendDataFrames(t);
  // The series goes in the rate it was announced in and timed for.
  t.keyword = controlMode_ == DLP_BROADCAST ? broadcastRate_.keyword : arqRate_.keyword;
  seriesMode_ = controlMode_ == DLP_BROADCAST ? broadcastRate_.mode : arqRate_.mode;
  // For the time-left estimate: how much of the message is on air now.
  seriesBytes_ = 0;
  for (int i = 0; i < txSeries_.frameCount && i < kDlpTableFrames; ++i)
    if (dataFrames_[i].inUse) seriesBytes_ += txSeries_.bytesPerFrame;
  // One block is added to the computed air time. For 135 bytes at 1200S, 1080 bits take 2 blocks
  // or 1.2 s, and the result is 1.8 s.
  seriesAirSeconds_ = DlpRate_SeriesAirSeconds(static_cast<int>(t.bytes.size()) * 8, arqRate_) + arqRate_.blockSeconds;
  seriesSentMs_ = clock_();
  seriesOnAirMs_ = -1;
  t.dataSeries = true;
  FinishSend(std::move(t));
}

void FS1052Dlp::SendControlAndDataSeries() {
  DlpTransmission t;
  t.bytes.assign(3, kDlpSync);
  // Without a prepared frame the data goes alone; the parser passes over the extra sync bytes.
  if (txControlFrame_.pending) {
    uint8_t buf[kDlpControlMaxBytes];
    const int n = BuildControlFrame(buf, txControlFrame_);
    t.bytes.insert(t.bytes.end(), buf, buf + n);
    TraceControlFrame(txControlFrame_, true);
    txControlFrame_.pending = false;
  }
  AppendDataFrames(t);
  // Still valid after the send, which cleared only the pending flag.
  if (txControlFrame_.controlMode == DLP_BROADCAST) {
    controlRate_ = arqRate_ = DlpRate_Info(options_.broadcastRate);
    t.keyword = controlRate_.keyword;
  } else {
    t.keyword = arqRate_.keyword;
  }
  FinishSend(std::move(t));
}

void FS1052Dlp::FinishSend(DlpTransmission t) {
  if (t.bytes.empty()) return;
  HandOut(std::move(t));
  // A frame half received before our transmission is given up; the parser hunts for sync anew.
  ParserReset();
}
