// One segment of a data message (DTM or DBM) as the frames carry it, and
// where the coders report an acknowledgement they receive: the queues of
// data messages above install that.
#pragma once
#include <cstdint>
#include <vector>

#include "ale/frame/ale_frame.h"

constexpr uint32_t kDtmHeaderBase = 0xD90000;
constexpr uint32_t kDataKd1 = 0x400, kDataKd2 = 0x800, kDataKd3 = 0x1000, kDataKd4 = 0x2000;

// One segment of a payload. The data-message queues own it from queueing to release;
// `section` is what the frame queues carry (its message points back here).
struct DataMessage {
  int sectionType = SECTION_DTM;  // 6 DTM, 7 DBM
  char address[16] = {};
  int moreFollows = 0;
  int header = 0;                 // CMD header without DC
  int length = 0;                 // characters or bytes in data
  int payloadBytes = 0;           // of the whole payload the segment is part of
  std::vector<uint8_t> data;
  FrameSection section;
};

// An ARQ response received for a segment sent: its header (KD bits).
struct MessageAcks {
  void (*dtmAcked)(int header) = nullptr;
  void (*dbmAcked)(int header) = nullptr;
};
void DataMessage_SetAcks(const MessageAcks &acks);
void DataMessage_AckDtm(int header);
void DataMessage_AckDbm(int header);
