// Payloads to one station: the first byte (the payload identifier) says what
// follows; a payload travels as ALE DTM or DBM messages, over the FS-1052
// data link or as one 110A asynchronous broadcast, and a received one is
// dispatched by its identifier. Typed text of acknowledged transfers may be
// compressed on the way.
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

// The first byte of every payload.
enum PayloadPid {
  PID_FILE_TRANSFER = 0,
  PID_TRANSFER_REPLY = 1,
  PID_TEXT = 4,
  PID_TEXT_7BIT = 5,                // text compressed by codec method 0
  PID_TEXT_CODED = 6,               // method 1
  PID_TEXT_CODED_CASE_SWAPPED = 7,  // method 2
};

// One payload to one station; also one slot of queued message delivery.
struct PayloadRequest {
  char destination[16];   // first field: read by the clear of a queued message
  uint8_t arq;            // 1: the receiver acknowledges every segment
  int messageId;
  int priority;
  int transport;          // PayloadTransport
  int length;             // bytes at data, identifier included
  uint8_t *data;          // first byte is the payload identifier
  // What the payload is, for the data link's progress and outcome lines
  // (a file's path); empty: told from the payload itself.
  char label[128];
  // The size the operator knows it by (a file's bytes, without the name and
  // check the payload adds); 0: the payload's length.
  int contentBytes;
};

// The transports that live above the data link. The station installs them
// at start-up (station/wiring.cpp); a null member is a transport that is not
// there, and a payload for it is not sent. The data link's own (FS-1052
// submit, modem rate) default to the host glue; tests may replace them.
struct PayloadHooks {
  // The ALE engine's DTM and DBM queues: < 0 when nothing was queued.
  int (*queueDataMessage)(const PayloadRequest *request) = nullptr;
  // One 110A asynchronous broadcast: < 0 when refused.
  int (*sendAsync)(const uint8_t *bytes, int length) = nullptr;
  // Default DlpHost_SubmitMessage and DlpHost_SetModemRate.
  int (*submitFs1052)(const PayloadRequest *request) = nullptr;
  void (*setAsyncRate)() = nullptr;
};
void Payload_SetHooks(const PayloadHooks &hooks);

// Sends one payload by its transport. The request is only read. Returns
// what the transport's queue or submit returned (>= 0), or -1 when the
// payload was not sent: empty, an identifier the transport does not carry,
// an unknown transport, or the transport refused it.
int Payload_Send(const PayloadRequest *request);
// Dispatches one received payload by its identifier; a payload of length 0
// is ignored. A text is printed under a line naming how it came (kind: "DTM",
// "DBM", "FS-1052") and from whom; Payload_Receive names neither.
void Payload_ReceiveFrom(const char *kind, const char *sender, const uint8_t *bytes, int count);
void Payload_Receive(const uint8_t *bytes, int count);
// The same for a payload the FS-1052 data link delivered: a file transfer's
// reply goes back the same way.
void Payload_ReceiveOverDataLinkFrom(const char *sender, const uint8_t *bytes, int count);

enum MsgSendEvent {
  MSGSEND_EV_LINKED = 0,
  MSGSEND_EV_UNLINKED = 1,
  MSGSEND_EV_CALL_FAILED = 2,
  MSGSEND_EV_QUEUED = 3,
  MSGSEND_EV_CONFIRMED = 4,
  MSGSEND_EV_FAILED = 5,
};

void MsgSend_Init();
void Ftp_SendFile(ApiEvent *ev);
void Ftp_OnReceive(const uint8_t *bytes, int count);
// The same for a payload that came over the FS-1052 data link: the reply
// goes back over it.
void Ftp_OnReceiveOverDataLink(const uint8_t *bytes, int count);
void MsgSend_QueueMessage(ApiEvent *ev);
void MsgSend_OnEvent(int event);   // MsgSendEvent
