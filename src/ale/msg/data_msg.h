// The station's data messages (DTM and DBM): queues, segmentation, service
// step, acknowledgement and retries.
#pragma once
#include <cstdint>
#include <vector>

#include "ale/frame/ale_frame.h"

struct PayloadRequest;

// One segment of a payload. Owned by this module from queueing to release;
// `section` is what the frame queues carry (its message points back here).
struct DataMessage {
  int sectionType = SECTION_DTM;  // 6 DTM, 7 DBM
  char address[16] = {};
  int moreFollows = 0;
  int header = 0;                 // CMD header without DC
  int length = 0;                 // characters or bytes in data
  std::vector<uint8_t> data;
  FrameSection section;
};

constexpr int kDataMsgQueueSize = 100;
constexpr int kDataMsgNearlyFull = 5;
constexpr uint32_t kDtmHeaderBase = 0xD90000;
constexpr uint32_t kDataKd1 = 0x400, kDataKd2 = 0x800, kDataKd3 = 0x1000, kDataKd4 = 0x2000;
// The transmit symbol queue holds 2000 word periods; a DBM segment and the
// words before it in its frame must fit, so segments stop at 240 blocks.
constexpr int kDbmMaxSegmentBlocks = 240;

void DataMsg_InitQueues();
// Queues a payload in segments. 1 when the queue used has fewer than 5 free
// places left, 0 otherwise; -1 (nothing queued, error line printed) when
// the transport is not a DTM or DBM one or the segments do not all fit.
int DataMsg_Queue(const PayloadRequest *request);
void DataMsg_Service();
int DataMsg_GetRetryWait();
void DataMsg_AckDtm(int header);
void DataMsg_AckDbm(int header);
void DataMsg_ClearQueues();
void DataMsg_ReleaseInFlight();

// Segment lengths for n characters or bytes still to send, with the frame
// budget of `seconds`.
int DataMsg_DtmTextLength(int n, int seconds);
int DataMsg_DtmBinaryLength(int n, int seconds);
int DataMsg_DbmTextLength(int n, int seconds);
int DataMsg_DbmBinaryLength(int n, int seconds);

// Test seams.
int DataMsg_QueuedCount(int queue);  // 0 DTM text, 1 DTM binary, 2 DBM text, 3 DBM binary
const DataMessage *DataMsg_InFlightDtm();
const DataMessage *DataMsg_InFlightDbm();
void DataMsg_ResetForTest();
