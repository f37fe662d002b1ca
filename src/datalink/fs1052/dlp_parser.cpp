// Receive parser of the data link: decoded modem bytes in, frames out to the
// three machines; and the address check of control frames.
#include <cstring>

#include "datalink/fs1052/dlp_frame.h"
#include "datalink/fs1052/dlp_rates.h"
#include "datalink/fs1052/fs1052_dlp.h"

namespace {

enum ParserState {
  P_HUNT = 0,
  P_SYNC2 = 1,
  P_SYNC3 = 2,
  P_NEXT_SYNC1 = 3,
  P_NEXT_SYNC2 = 4,
  P_NEXT_HEADER = 5,
  P_FIRST_HEADER = 6,
  P_DATA = 7,
  P_CONTROL = 8,
  P_AFTER_FRAME = 9,
};

// Address text without trailing '@' fill characters.
int Trimmed(const char *text, int length) {
  while (length > 0 && text[length - 1] == '@') --length;
  return length;
}

}  // namespace

void FS1052Dlp::OnRxByte(uint8_t byte) {
  {
    std::lock_guard<std::mutex> g(mu_);
    ParseByte(byte);
  }
  Flush();
}

void FS1052Dlp::OnRxLost() {
  {
    std::lock_guard<std::mutex> g(mu_);
    rxInSync_ = false;
    syncMode_ = -1;
    answerHeldSinceMs_ = -1;
    switch (parserState_) {
      case P_NEXT_SYNC1:
      case P_NEXT_SYNC2:
      case P_NEXT_HEADER:
      case P_DATA: {
        // The series ended early: acknowledge what came, but not while the
        // peer may still be sending it (the signal faded, it did not end).
        const int64_t wait = rxSeriesDueMs_ - clock_();
        if (dsmState_ == DLP_DATA_RECEIVING_STATE && wait > 0) {
          Trace("Signal lost in the series: acknowledged in %.1f s\r\n", wait / 1000.0);
          StartTimer(wait / 1000.0, DLP_SEND_DATA_ACK_FRAME_TIMER);
        } else {
          DataStateMachine(DLP_F_DATA_SERIES_COMPLETE, nullptr, nullptr);
        }
        break;
      }
      case P_CONTROL:
        DataStateMachine(DLP_F_CONTROL_CRC_FAIL, nullptr, nullptr);
        break;
      default:
        break;
    }
    if (parserState_ != P_HUNT) {
      // The modem already searches for the next preamble: no receiver reset.
      parserState_ = P_HUNT;
      parserIndex_ = 0;
      Trace(">>>> Parser Reset\r\n");
    }
  }
  Flush();
}

void FS1052Dlp::ParserReset() {
  parserIndex_ = 0;
  parserState_ = P_HUNT;
  RxResetNotice();
  Trace(">>>> Parser Reset\r\n");
}

void FS1052Dlp::ToMachines(int event, const DlpControlFrame *cf, const DlpDataFrame *df) {
  if (event == DLP_F_CONTROL_FRAME || event == DLP_F_DATA_FRAME) {
    lastHeardMs_ = clock_();
    // A whole frame shows the preamble was the peer's: its mode is heard
    // (before the machines answer it).
    if (syncMode_ >= 0 && (!heardValid_ || heardRate_.mode != syncMode_)) {
      heardRate_ = DlpRate_Info(syncMode_);
      heardValid_ = true;
      Trace("Peer heard at %s\r\n", heardRate_.keyword);
    }
  }
  MessageStateMachine(event);
  DataStateMachine(event, cf, df);
  LinkStateMachine(event, cf);
}

void FS1052Dlp::ParseByte(uint8_t b) {
  crc_ = DlpCrc32_Byte(crc_, b);
  const int index = parserIndex_;
  switch (parserState_) {
    case P_HUNT:
      if (b == kDlpSync) parserState_ = P_SYNC2;
      else RxResetNotice();
      break;
    case P_SYNC2:
      if (b != kDlpSync) {
        ParserReset();
        break;
      }
      // A new transmission: the one the signal was lost in is over.
      KillTimer(DLP_SEND_DATA_ACK_FRAME_TIMER);
      // The data frames of this transmission are sized and counted by the
      // series expected now (a control frame at its head may update them).
      framesRemaining_ = rxSeries_.frameCount;
      rxFrameBytes_ = rxSeries_.bytesPerFrame;
      parserState_ = P_SYNC3;
      break;
    case P_SYNC3:
      crc_ = 0;
      parserState_ = P_FIRST_HEADER;
      break;
    case P_FIRST_HEADER:
      if (b == kDlpSync) {
        // No header has this value (bit 0 clear): one more sync byte, as
        // when noise ending in the sync value ran into a transmission.
        crc_ = 0;
        break;
      }
      if (!(b & 1)) {
        ParserReset();
        break;
      }
      parserIndex_ = 0;
      rxRaw_[0] = b;
      if (b & 2) {
        const int mode = (b >> 4) & 3;
        rxPreset4_ = mode == DLP_BROADCAST || mode == DLP_FIXED_ARQ;
        parserState_ = P_CONTROL;
      } else {
        *rxDataFrame_ = DlpDataFrame{};
        parserState_ = P_DATA;
      }
      break;
    case P_NEXT_SYNC1:
      parserState_ = P_NEXT_SYNC2;
      break;
    case P_NEXT_SYNC2:
      crc_ = 0;
      parserState_ = P_NEXT_HEADER;
      break;
    case P_NEXT_HEADER:
      parserIndex_ = 0;
      rxRaw_[0] = b;
      *rxDataFrame_ = DlpDataFrame{};
      parserState_ = P_DATA;
      break;
    case P_DATA: {
      const int bytes = rxFrameBytes_ < 0 ? 0 : (rxFrameBytes_ > kDlpFrameDataMax ? kDlpFrameDataMax : rxFrameBytes_);
      if (index >= 1 && index <= 4) {
        rxRaw_[index] = b;
        if (index == 4) DlpFrame_DecodeDataHeader(rxRaw_, *rxDataFrame_);
      } else if (index >= 5 && index < 5 + bytes) {
        rxDataFrame_->data[index - 5] = b;
      }
      if (index == bytes + 8) DataFrameDone();
      break;
    }
    case P_CONTROL:
      if (index < kDlpControlMaxBytes) rxRaw_[index] = b;
      if ((index == 9 || index == 44 || index == 56) && crc_ == 0 && !rxPreset4_) {
        ControlFrameDone(index == 9 ? 1 : index == 44 ? 2 : 3);
      } else if (index == 64) {
        if (crc_ == 0) ControlFrameDone(4);
        else DataStateMachine(DLP_F_CONTROL_CRC_FAIL, nullptr, nullptr);
        parserState_ = P_AFTER_FRAME;
      }
      break;
    case P_AFTER_FRAME:
      if (b == kDlpSync) {
        parserState_ = P_SYNC3;
      } else {
        ParserReset();
        ToMachines(DLP_F_FRAME_END, nullptr, nullptr);
      }
      break;
    default:
      ParserReset();
      break;
  }
  ++parserIndex_;
}

void FS1052Dlp::DataFrameDone() {
  const int bytes = rxFrameBytes_ < 0 ? 0 : (rxFrameBytes_ > kDlpFrameDataMax ? kDlpFrameDataMax : rxFrameBytes_);
  if (crc_ == 0) {
    rxDataFrame_->length = bytes;
    TraceDataFrame(*rxDataFrame_, bytes, false);
    ToMachines(DLP_F_DATA_FRAME, nullptr, rxDataFrame_.get());
  }
  if (--framesRemaining_ > 0) {
    parserState_ = P_NEXT_SYNC1;
  } else {
    ParserReset();
    DataStateMachine(DLP_F_DATA_SERIES_COMPLETE, nullptr, nullptr);
    parserState_ = P_AFTER_FRAME;
  }
}

void FS1052Dlp::ControlFrameDone(int type) {
  DlpFrame_DecodeControl(rxRaw_, type, rxControlFrame_);
  parserState_ = P_AFTER_FRAME;
  TraceControlFrame(rxControlFrame_, false);
  if (!AddressIsForMe(rxControlFrame_)) return;
  linkTimeoutSeconds_ = static_cast<float>(rxControlFrame_.timeoutCode * 30 + 30);
  const DlpControlFrame frame = rxControlFrame_;
  ToMachines(DLP_F_CONTROL_FRAME, &frame, nullptr);
  parserState_ = P_AFTER_FRAME;
  // Data frames behind an announcement in the same transmission (broadcast)
  // follow the series it announced, not the one expected before it.
  if (frame.hasSeries) {
    framesRemaining_ = rxSeries_.frameCount;
    rxFrameBytes_ = rxSeries_.bytesPerFrame;
  }
}

bool FS1052Dlp::AddressIsForMe(const DlpControlFrame &f) {
  bool forMe = false;
  const int own = Trimmed(ownAddress_, ownAddressLength_);
  if (f.addressMode == DLP_ADDRESS_18_BYTE) {
    // The whole address: a station whose address begins another's is not it.
    const int dest = Trimmed(f.destination, f.destinationLength);
    forMe = own > 0 && dest == own && memcmp(f.destination, ownAddress_, static_cast<size_t>(own)) == 0;
    if (forMe && f.linkState == DLP_FRAME_CALLING) {
      memset(remoteAddress_, 0, sizeof remoteAddress_);
      memcpy(remoteAddress_, f.source, static_cast<size_t>(f.sourceLength));
      remoteAddressLength_ = f.sourceLength;
    }
  } else {
    // The last two characters of the own address.
    const int n = ownAddressLength_ < 2 ? ownAddressLength_ : 2;
    forMe = n > 0 && f.destinationLength == n &&
            memcmp(f.destination, ownAddress_ + ownAddressLength_ - n, static_cast<size_t>(n)) == 0;
  }
  if (!forMe && f.controlMode == DLP_BROADCAST && strncmp(f.destination, "@?@", 3) == 0) forMe = true;
  return forMe;
}
