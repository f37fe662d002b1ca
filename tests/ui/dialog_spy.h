// A recorder in the place of the station's engine operations: the call,
// clear and message dialogs' requests, one line each, in order.
#pragma once
#include <string>
#include <vector>

#include "ale/frame/aqc_call_req.h"
#include "datalink/payload.h"
#include "ui/dialogs/dialog_engine.h"

namespace spy {
// Being a static inside an inline function, the log is one object for the whole test program.
// Nothing here empties it, so a test has to clear it before it compares lines.
inline std::vector<std::string> &Log() {
  static std::vector<std::string> log;
  return log;
}
// Returned by reference so that a test can set it; nonzero makes NotInCall answer 0. The value
// stays until a test sets it back.
inline int &InCall() {
  static int inCall = 0;
  return inCall;
}
inline void Add(const std::string &line) { Log().push_back(line); }
// Two names AAA and BBB give "2 [AAA|BBB]"; a count of 0 gives "0 []" and the list is not read.
inline std::string Targets(const char *const *list, int count) {
  std::string s = std::to_string(count) + " [";
  for (int i = 0; i < count; ++i) s += (i ? "|" : "") + std::string(list[i]);
  return s + "]";
}
// Keeps a null text apart from an empty one: null is logged as "amd=(null)", empty as "amd=" with
// nothing after it.
inline std::string Amd(const char *text) { return std::string(" amd=") + (text ? text : "(null)"); }

inline void Tis() { Add("TIS"); }
inline void Tws() { Add("TWS"); }
inline void OperatorCall() { Add("OperatorCall"); }
inline int Place(char **l, int n, const char *amd) { Add("PlaceCall " + Targets(l, n) + Amd(amd)); return 0; }
inline int Clear(char **l, int n, const char *amd) { Add("ClearLink " + Targets(l, n) + Amd(amd)); return 0; }
inline void GAll(int ch, const char *amd) { Add("GlobalAllcall " + std::to_string(ch) + Amd(amd)); }
inline void GAny(int ch, const char *amd) { Add("GlobalAnycall " + std::to_string(ch) + Amd(amd)); }
inline void SAll(int ch, const char *c, const char *amd) {
  Add("SelectiveAllcall " + std::to_string(ch) + " [" + c + "]" + Amd(amd));
}
inline void SAny(int ch, const char *c, const char *amd) {
  Add("SelectiveAnycall " + std::to_string(ch) + " [" + c + "]" + Amd(amd));
}
// Logs nothing, because only its address matters: Attach compares the function it is handed with
// this one.
inline int QueueCallSection(FrameSection *) { return 0; }
// A dialog that passes on the table's own call section entry is logged "on the call section"; any
// other function is logged "elsewhere" and is not called.
inline int Attach(const char *text, int (*queue)(FrameSection *)) {
  Add(std::string("Attach ") + text + (queue == QueueCallSection ? " on the call section" : " elsewhere"));
  return 0;
}
inline void TransactionCode(int c) { Add("TransactionCode " + std::to_string(c)); }
inline void Inlink(int on) { Add("Inlink " + std::to_string(on)); }
inline void AckRequest(int on) { Add("AckRequest " + std::to_string(on)); }
inline int CallAddress(const char *a, const char *amd) { Add(std::string("CallAddress [") + a + "]" + Amd(amd)); return 0; }
inline int LinkedCall(const char *a, const char *amd) { Add(std::string("LinkedCall [") + a + "]" + Amd(amd)); return 0; }
inline void DataAddress(const char *a) { Add(std::string("DataAddress [") + a + "]"); }
// The data is read as a C string, so it must end in a zero byte. The request's destination is left
// out of the line.
inline int SendText(PayloadRequest *r) {
  Add("SendText arq=" + std::to_string(r->arq) + " transport=" + std::to_string(r->transport) + " text=" +
      std::string(reinterpret_cast<const char *>(r->data)));
  return 0;
}
inline void ClearAfter(int on) { Add("ClearAfterMessage " + std::to_string(on)); }
inline void AqcMode(int on) { Add("AqcTextMode " + std::to_string(on)); }
inline void ListCall(const char *const *l, int n, const char *codes, int len, int ack) {
  std::string hex;
  for (int i = 0; i < len; ++i) {
    char b[4];
    // Codes are logged in hex, so zero and unprintable bytes show too: 05 then FF gives "05 FF".
    // Without the unsigned cast a negative char would widen to FFFFFFFF and be cut to fit the
    // buffer.
    snprintf(b, sizeof b, "%02X", static_cast<unsigned char>(codes[i]));
    hex += (i ? " " : "") + std::string(b);
  }
  Add("ListCall " + Targets(l, n) + " codes=" + hex + " ack=" + std::to_string(ack));
}
inline int NotInCall() { return InCall() ? 0 : 1; }

inline const DialogEngine &Engine() {
  // The entries are matched to the fields by position, so they must follow the order in
  // DialogEngine. Swapping two of the same signature, such as Tis and Tws or Place and Clear,
  // still compiles and only shows as wrong log lines.
  static const DialogEngine e = {Tis,         Tws,         OperatorCall, Place,   Clear,           GAll,
                                 GAny,        SAll,        SAny,         Attach,  QueueCallSection, TransactionCode,
                                 Inlink,      AckRequest,  CallAddress,  LinkedCall, DataAddress,  SendText,
                                 ClearAfter,  AqcMode,     ListCall,     NotInCall};
  return e;
}
}  // namespace spy
