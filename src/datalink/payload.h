// Payloads to one station, file transfer and queued message delivery.
#pragma once
#include <cstdint>

struct ApiEvent;

// How a payload travels.
enum PayloadTransport {
  TRANSPORT_DTM_BINARY = 1,
  TRANSPORT_DTM_TEXT = 2,
  TRANSPORT_DBM_BINARY = 3,
  TRANSPORT_DBM_TEXT = 4,
  TRANSPORT_FS1052 = 5,
  TRANSPORT_110A_ASYNC = 6,
};

// One payload to one station; also one slot of queued message delivery.
struct PayloadRequest {
  char destination[16];   // first field: read by the clear of a queued message
  uint8_t arq;            // 1: the receiver acknowledges every segment
  int messageId;
  int priority;
  int transport;          // PayloadTransport
  int length;             // bytes at data
  uint8_t *data;          // first byte is the payload identifier
};

enum MsgSendEvent {
  MSGSEND_EV_LINKED = 0,
  MSGSEND_EV_UNLINKED = 1,
  MSGSEND_EV_CALL_FAILED = 2,
  MSGSEND_EV_QUEUED = 3,
  MSGSEND_EV_CONFIRMED = 4,
  MSGSEND_EV_FAILED = 5,
};

void MsgSend_Init();
int Payload_Send(PayloadRequest *request);
void Payload_Receive(const uint8_t *bytes, int count);
void Ftp_SendFile(ApiEvent *ev);
void MsgSend_QueueMessage(ApiEvent *ev);
void MsgSend_OnEvent(int event);   // MsgSendEvent
