/*
 * Carries one payload out over the transport its request names, and hands a received payload on
 * according to its first byte. Payload_Send works on a copy of the request, may swap in a
 * compressed form of the text, then branches by transport; the ALE ones pass through SendAle,
 * which decides what each queue can carry. The receive functions differ only in the labels and the
 * data-link flag they give Dispatch. The installed hooks are the shared state: they are copied out
 * under the mutex, so no transport runs with the lock held.
 */
#include "datalink/payload.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "core/display/event_lines.h"
#include "datalink/dlp_host.h"
#include "datalink/text_codec.h"

namespace {

struct PayloadState {
  std::mutex lock;
  PayloadHooks hooks;
};

PayloadState &S() {
  static PayloadState s;
  return s;
}

// Defaults go into the copy, so the stored hooks keep their nulls. queueDataMessage and sendAsync
// get no default, and their callers test for null.
PayloadHooks Hooks() {
  std::lock_guard<std::mutex> g(S().lock);
  PayloadHooks h = S().hooks;
  if (!h.submitFs1052) h.submitFs1052 = DlpHost_SubmitMessage;
  if (!h.setAsyncRate) h.setAsyncRate = DlpHost_SetModemRate;
  return h;
}

const char *TransportName(int transport) {
  switch (transport) {
    case TRANSPORT_DTM_BINARY:
    case TRANSPORT_DTM_TEXT: return "DTM";
    case TRANSPORT_DBM_BINARY:
    case TRANSPORT_DBM_TEXT: return "DBM";
    case TRANSPORT_FS1052: return "FS-1052";
    case TRANSPORT_110A_ASYNC: return "110A";
    default: return "no transport";
  }
}

// Prints the identifier as Payload_Send holds it at that point: text that went out compressed
// shows its coded identifier (05 to 07), not 04.
int NotSent(const PayloadRequest &r) {
  Display_Print("[%s][LOCAL][ERROR] Payload %.2X not sent by %s\n", Display_TimeStamp(),
                r.length > 0 && r.data ? r.data[0] : 0, TransportName(r.transport));
  return -1;
}

// Which identifiers each kind of ALE message carries whole (the text
// identifier goes without its byte). Binary payloads go on the binary queue:
// the text queue would pack them into 7-bit characters.
bool CarriedWhole(int pid, bool dtm) {
  // The range test relies on the three coded-text identifiers being consecutive, 5 to 7.
  if (pid >= PID_TEXT_7BIT && pid <= PID_TEXT_CODED_CASE_SWAPPED) return true;
  return dtm ? pid == PID_TRANSFER_REPLY : pid == PID_FILE_TRANSFER;
}

// The request comes by value, so moving the data pointer or changing the transport here does not
// reach the caller.
int SendAle(PayloadRequest r, const PayloadHooks &h) {
  const bool dtm = r.transport == TRANSPORT_DTM_BINARY || r.transport == TRANSPORT_DTM_TEXT;
  const int pid = r.data[0];
  if (!h.queueDataMessage) return -1;
  if (pid == PID_TEXT) {
    if (r.length < 2) return -1;  // no text behind the identifier
    // The bytes 04 'H' 'i' (length 3) go out as 'H' 'i' (length 2), on the transport that was
    // asked for and without a closing message.
    ++r.data;
    --r.length;
    return h.queueDataMessage(&r);
  }
  if (!CarriedWhole(pid, dtm)) return -1;
  r.transport = dtm ? TRANSPORT_DTM_BINARY : TRANSPORT_DBM_BINARY;
  const int rc = h.queueDataMessage(&r);
  if (rc < 0) return rc;
  // An empty message closes the payload at the receiver.
  PayloadRequest close = r;
  close.length = 0;
  if (h.queueDataMessage(&close) < 0) return -1;
  return rc;
}

}  // namespace

void Payload_SetHooks(const PayloadHooks &hooks) {
  std::lock_guard<std::mutex> g(S().lock);
  S().hooks = hooks;
}

int Payload_Send(const PayloadRequest *request) {
  if (!request) return -1;
  PayloadRequest r = *request;
  if (!r.data || r.length <= 0) return NotSent(r);
  const PayloadHooks h = Hooks();

  // Acknowledged text may go compressed, in a buffer of its own; when the
  // code does not pay (or cannot carry the text) it goes plain.
  std::vector<uint8_t> coded;
  // The buffer is declared outside this block because r.data points into it until the transport
  // call below returns.
  if (r.data[0] == PID_TEXT && r.arq == 1 && Db_IsChatCompression() == 1) {
    const char *text = reinterpret_cast<const char *>(r.data + 1);
    TextCodec codec;
    if (codec.Encode(text, strnlen(text, static_cast<size_t>(r.length - 1)))) {
      coded.reserve(codec.OutputLength() + 1);
      // Method 0 gives identifier 5 and method 2 gives 7; Dispatch subtracts the same base to find
      // the method again.
      coded.push_back(static_cast<uint8_t>(PID_TEXT_7BIT + codec.Method()));
      coded.insert(coded.end(), codec.Output(), codec.Output() + codec.OutputLength());
      r.data = coded.data();
      r.length = static_cast<int>(coded.size());
    }
  }

  int rc = -1;
  switch (r.transport) {
    case TRANSPORT_DTM_BINARY:
    case TRANSPORT_DTM_TEXT:
    case TRANSPORT_DBM_BINARY:
    case TRANSPORT_DBM_TEXT:
      rc = SendAle(r, h);
      break;
    case TRANSPORT_FS1052:
      rc = h.submitFs1052(&r);
      break;
    case TRANSPORT_110A_ASYNC:
      if (h.sendAsync) {
        h.setAsyncRate();
        rc = h.sendAsync(r.data, r.length);
      }
      break;
    default:
      break;
  }
  return rc < 0 ? NotSent(r) : rc;
}

namespace {
void Dispatch(const char *kind, const char *sender, const uint8_t *bytes, int count, bool overDataLink) {
  // Guarantees that the identifier can be read and that count - 1 below is never negative.
  if (!bytes || count <= 0) return;
  const int pid = bytes[0];
  switch (pid) {
    case PID_FILE_TRANSFER:
    case PID_TRANSFER_REPLY:
      if (overDataLink) Ftp_OnReceiveOverDataLink(bytes, count);
      else Ftp_OnReceive(bytes, count);
      return;
    // These two identifiers are dropped silently, without the unknown-identifier line.
    case 2:
    case 3:
      return;
    case PID_TEXT:
      Display_ReceivedText(kind, sender, bytes + 1, count - 1);
      return;
    case PID_TEXT_7BIT:
    case PID_TEXT_CODED:
    case PID_TEXT_CODED_CASE_SWAPPED: {
      TextCodec codec;
      if (codec.Decode(bytes + 1, static_cast<size_t>(count - 1), pid - PID_TEXT_7BIT))
        Display_ReceivedText(kind, sender, reinterpret_cast<const uint8_t *>(codec.Text()),
                             static_cast<int>(strlen(codec.Text())));
      return;
    }
    default:
      Display_Print("Unknown PID received %.2X\n", pid);
      return;
  }
}
}  // namespace

void Payload_Receive(const uint8_t *bytes, int count) { Dispatch("DATA", "", bytes, count, false); }
void Payload_ReceiveFrom(const char *kind, const char *sender, const uint8_t *bytes, int count) {
  Dispatch(kind, sender, bytes, count, false);
}
void Payload_ReceiveOverDataLinkFrom(const char *sender, const uint8_t *bytes, int count) {
  Dispatch("FS-1052", sender, bytes, count, true);
}
