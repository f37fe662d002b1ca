// Data link, data transfer and gateway services that the engine calls and
// that are not built yet. Interim bodies in datalink/pending.cpp do nothing
// and return the neutral value; delete each entry when its real one lands.
#pragma once
#include <atomic>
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

// Start-up and shut-down.
void Remote_StartIfEnabled();
void Remote_Stop();
void Mail_StartIfEnabled();
void Mail_StopSockets();
void MsgSend_Init();
void PosRep_ClearStations();
// Folder and name of the heard-station KML file.
void PosRep_SetKmlPath(const char *folder, const char *name);

// Data link host.
void DlpHost_Init();
void DlpHost_Tick();
void DlpHost_SetLinkAvailable();
void DlpHost_Stop();
void DlpHost_ResetAfterUnlink();
void DlpHost_Reset();
void DlpHost_SetOwnAddress(const char *address);
void DlpHost_SetAddresses();
void DlpHost_StartTransmitThread(const uint8_t *bytes, int length);
void DlpHost_OnModemStatus(int code, void *data);
void DlpHost_OnModemByte(uint8_t byte);
void DlpHost_OnRxReset();
void DlpHost_OnSetModemRate(const char *keyword);
void DlpHost_SetModemRate();

// The data link object: only what the engine calls on it.
class FS1052Dlp {
 public:
  void OnTransmissionComplete();
};
extern FS1052Dlp g_fs1052Dlp;

// Payloads, file transfer and message delivery.
int Payload_Send(PayloadRequest *request);
void Payload_Receive(const uint8_t *bytes, int count);
void Ftp_SendFile(ApiEvent *ev);
void MsgSend_QueueMessage(ApiEvent *ev);
void MsgSend_OnEvent(int event);   // MsgSendEvent

// Remote-control client.
void Remote_SendLine(const char *text);
// Remote-control interface trace switch (set from its trace option).
extern std::atomic<uint8_t> remoteTraceEnabled;
void Remote_NotifyLinkedAsCaller(const char *text);
void Remote_NotifyLinkedAsCalled(const char *address);
void Remote_NotifyAmdSent(const char *text);
void Remote_MarkAmdQueued();
void Remote_NotifyAmd(const char *called, const char *caller, const char *text);
void Remote_NotifyResumedScanning();
void Remote_NotifyCallAbandoned(const char *text);
void Remote_NotifyUnlinked(const char *address);

// GPS receiver and position reports.
class GpsReceiver {
 public:
  int HasFix();
  // The last decoded UTC time: two-digit year, month, day, hours, minutes,
  // seconds, milliseconds.
  void GetUtcTime(int out[7]);
  void OnByte(uint8_t byte);
  int TakeNewFix();
  void SetReportObject(const char *text);
  void SetReportComment(const char *text);
  const char *GetReport();
};
extern GpsReceiver g_gpsReceiver;
void PosRep_Parse(const char *text, const char *sender);

