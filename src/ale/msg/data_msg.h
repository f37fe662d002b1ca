// The station's data messages (DTM and DBM): queues, segmentation, service
// step, acknowledgement and retries.
#pragma once
#include <cstdint>
#include <vector>

#include "ale/frame/ale_frame.h"
#include "ale/frame/data_message.h"

struct PayloadRequest;

constexpr int kDataMsgQueueSize = 100;
constexpr int kDataMsgNearlyFull = 5;
// The transmit symbol queue holds 2000 word periods; a DBM segment and the
// words before it in its frame must fit, so segments stop at 240 blocks.
constexpr int kDbmMaxSegmentBlocks = 240;

// Called with the address when the last segment of a payload has been sent.
void DataMsg_SetSentHook(void (*sent)(const char *address));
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
