// The remote-control line protocol: the commands a client sends, their
// replies, and the notices the engine sends the client.
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/ale_chars.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/value_rules.h"
#include "datalink/remote.h"
#include "datalink/remote_internal.h"
#include "datalink/tcp_service.h"


namespace {
struct ProtocolState {
  std::mutex lock;
  std::string currentAddress;  // the station last called or calling
  std::string pendingAmd;      // given while not linked, sent with the next call
  bool amdQueued = false;      // an AMD went into the frame being sent
};

ProtocolState &State() {
  static ProtocolState s;
  return s;
}

const char kOk[] = "OK\n";
const char kError[] = "ERROR\n";

bool StartsWith(const std::string &line, const char *prefix) {
  return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// The text after a prefix without the line end (CR and LF).
std::string After(const std::string &line, size_t prefix) {
  std::string rest = line.size() > prefix ? line.substr(prefix) : std::string();
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
  return rest;
}

std::string Trim(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A decimal number of at most nine digits, nothing else.
bool Number(const std::string &text, long max, long *value) {
  const std::string t = Trim(text);
  if (t.empty() || t.size() > 9) return false;
  long v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > max) return false;
  *value = v;
  return true;
}

// An AMD text: upper-cased like typed ones, at most kRemoteAmdChars
// characters of the 64-character ALE set.
bool AmdText(const std::string &raw, std::string *text) {
  if (raw.size() > kRemoteAmdChars) return false;
  std::string t;
  for (char c : raw) {
    const int u = std::toupper(static_cast<unsigned char>(c));
    if (!AleUtil_IsExtendedChar(u)) return false;
    t += static_cast<char>(u);
  }
  *text = t;
  return true;
}

// Sends the pending AMD over the link to the current remote address.
void SendPendingAmd() {
  std::string to;
  std::string amd;
  {
    ProtocolState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.pendingAmd.empty()) return;
    amd.swap(s.pendingAmd);
    to = s.currentAddress;
  }
  // Outside the lock: the call takes the link lock, which the engine may
  // hold while it sends a notice.
  if (Remote_Hooks().callOne) Remote_Hooks().callOne(to.c_str(), amd.c_str());
}

std::string Amd(const std::string &line) {
  std::string text;
  if (!AmdText(After(line, 4), &text)) return kError;
  const RemoteHooks &h = Remote_Hooks();
  if (h.isLinkedAndQuiet && h.isLinkedAndQuiet()) {
    if (!h.callOne) return kError;
    std::string to;
    {
      std::lock_guard<std::mutex> g(State().lock);
      to = State().currentAddress;
    }
    h.callOne(to.c_str(), text.c_str());
  } else {
    std::lock_guard<std::mutex> g(State().lock);
    State().pendingAmd = text;
  }
  return kOk;
}

std::string Call(const std::string &line, bool thisWas) {
  std::string address = Trim(After(line, 7));
  if (!address.empty() && address[0] == '*') address = "@?@";
  if (!Rule_TakeAddress(address.c_str(), &address)) return kError;
  const RemoteHooks &h = Remote_Hooks();
  void (*terminator)() = thisWas ? h.setTerminatorThisWas : h.setTerminatorThisIs;
  if (!h.callAddress || !terminator) return kError;
  std::string amd;
  {
    ProtocolState &s = State();
    std::lock_guard<std::mutex> g(s.lock);
    s.currentAddress = address;
    amd = s.pendingAmd;
    // THIS IS carries the pending AMD away; THIS WAS keeps it for the link.
    if (!thisWas) s.pendingAmd.clear();
  }
  terminator();
  h.callAddress(address.c_str(), amd.c_str());
  return kOk;
}

std::string Com(const std::string &line) {
  long port = 0;
  if (!Number(After(line, 3), 255, &port) || port < 1) return kError;
  if (!Remote_Hooks().openCatPort) return kError;
  return Remote_Hooks().openCatPort(static_cast<int>(port)) == -1 ? kError : kOk;
}

std::string Self(const std::string &line) {
  // "SELFnn?ADDRESS": two digits of the own-address slot, one separator,
  // the address from the eighth character.
  const std::string rest = After(line, 0);
  if (rest.size() < 8 || !std::isdigit(static_cast<unsigned char>(rest[4])) ||
      !std::isdigit(static_cast<unsigned char>(rest[5])))
    return kError;
  const int slot = (rest[4] - '0') * 10 + (rest[5] - '0');
  const std::string address = Trim(rest.substr(7));
  std::string own;
  if (slot >= kDbOwnCount || !Rule_TakeAddress(address.c_str(), &own)) return kError;
  Db_SetOwnAddress(address.c_str(), slot);
  Db_SetMyAddress(address.c_str());
  return kOk;
}

// "0" or "1" after the prefix.
bool Switch(const std::string &line, size_t prefix, int *on) {
  const std::string v = Trim(After(line, prefix));
  if (v != "0" && v != "1") return false;
  *on = v == "1";
  return true;
}

// The MMI line after "CMD", run on this thread (the MMI hands it to the
// worker itself); what it prints comes back as its reply, before "OK".
std::vector<std::string> Cmd(const std::string &line) {
  const RemoteHooks &h = Remote_Hooks();
  if (!h.executeLine) return {kError};
  std::string rest = After(line, 3);
  std::vector<char> text(rest.begin(), rest.end());
  text.push_back('\0');
  DisplayCapture printed;
  {
    DisplayCaptureScope capture(&printed);
    h.executeLine(text.data());
  }
  std::vector<std::string> reply = std::move(printed.texts);
  if (printed.cut) reply.push_back("* OUTPUT CUT AFTER " + std::to_string(kDisplayCaptureBytes) + " CHARACTERS\n");
  reply.push_back(h.lineError && h.lineError() != 0 ? kError : kOk);
  return reply;
}

std::string Parse(const std::string &line) {
  int on = 0;
  long n = 0;
  if (StartsWith(line, "AMD:")) return Amd(line);
  if (StartsWith(line, "CALLTI:")) return Call(line, false);
  if (StartsWith(line, "CALLTW:")) return Call(line, true);
  if (StartsWith(line, "COM")) return Com(line);
  if (StartsWith(line, "DISCONNECT")) {
    const RemoteHooks &h = Remote_Hooks();
    if (!h.clearAddress) return kError;
    // Nothing linked: nothing is left to clear.
    if (h.anyLink && !h.anyLink()) return kOk;
    // The clear goes out only from a quiet link; any other time it would be
    // dropped, so the client is told at once and may try again.
    if (h.isLinkedAndQuiet && !h.isLinkedAndQuiet()) return kError;
    return h.clearAddress("@?@", "") ? kOk : kError;
  }
  if (StartsWith(line, "LINKTIMEOUT:")) {
    if (!Number(After(line, 12), 86400, &n)) return kError;
    Db_SetTwa(n == 0 ? 10000 : static_cast<int>(n));
    return kOk;
  }
  if (StartsWith(line, "RXAUTOFILL:")) {
    if (!Switch(line, 11, &on)) return kError;
    Db_SetRxAutoFill(on);
    return kOk;
  }
  if (StartsWith(line, "SELF")) return Self(line);
  if (StartsWith(line, "TXSILENT:")) {
    if (!Switch(line, 9, &on)) return kError;
    Db_SetAllChannelsUsage(on ? 0 : 3);  // receive only, or receive and transmit
    return kOk;
  }
  if (StartsWith(line, "WAITRX:")) {
    if (!Number(After(line, 7), 86400, &n)) return kError;
    Db_SetAllTwr(static_cast<int>(n * 1000));
    return kOk;
  }
  for (const char *p : {"CH", "ERASE:", "FI", "FR", "GR", "LQA"})
    if (StartsWith(line, p)) return kOk;
  if (StartsWith(line, "CONNECTPLOVER:WREN")) return "READY\n";
  // The reply control programs match, to its colon.
  return "ERROR Command not supported:\n";
}
}  // namespace

std::vector<std::string> Remote_RunLine(const std::string &line) {
  // No verb tested before "CMD" begins like it.
  if (StartsWith(line, "CMD")) return Cmd(line);
  std::string reply;
  TcpService_RunOnWorker([&] { reply = Parse(line); });
  return {reply};
}

std::string Remote_ParseCommand(const std::string &line) {
  std::string all;
  for (const std::string &t : Remote_RunLine(line)) all += t;
  return all;
}

std::string Remote_GetCurrentAddress() {
  std::lock_guard<std::mutex> g(State().lock);
  return State().currentAddress;
}

std::string Remote_GetPendingAmd() {
  std::lock_guard<std::mutex> g(State().lock);
  return State().pendingAmd;
}

void Remote_ResetProtocolState() {
  ProtocolState &s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.currentAddress.clear();
  s.pendingAmd.clear();
  s.amdQueued = false;
}

// ---- notices ----

void Remote_NotifyLinkedAsCaller(const char *address) {
  if (!RemoteOut_IsStarted()) return;
  RemoteOut_Queue(std::string("LINKED") + (address ? address : "") + "\n");
  SendPendingAmd();
}

void Remote_NotifyLinkedAsCalled(const char *address) {
  if (!RemoteOut_IsStarted()) return;
  const std::string a = address ? address : "";
  {
    std::lock_guard<std::mutex> g(State().lock);
    State().currentAddress = a;
  }
  RemoteOut_Queue("LINKED:" + a + "\n");
}

void Remote_NotifyAmdSent(const char *) {
  if (!RemoteOut_IsStarted()) return;
  bool sent = false;
  {
    std::lock_guard<std::mutex> g(State().lock);
    sent = State().amdQueued;
    State().amdQueued = false;
  }
  if (sent) RemoteOut_Queue("SENT AMD\n");
  SendPendingAmd();
}

void Remote_MarkAmdQueued() {
  if (!RemoteOut_IsStarted()) return;
  std::lock_guard<std::mutex> g(State().lock);
  State().amdQueued = true;
}

void Remote_ClearAmdQueued() {
  if (!RemoteOut_IsStarted()) return;
  std::lock_guard<std::mutex> g(State().lock);
  State().amdQueued = false;
}

void Remote_NotifyAmd(const char *called, const char *caller, const char *text) {
  if (!RemoteOut_IsStarted()) return;
  // Off-air text: control bytes must not reach the client's line protocol.
  auto field = [](const char *t) { return t ? Display_Escape(t, std::strlen(t), false) : std::string(); };
  RemoteOut_Queue(std::string("[AMD][") + Display_TimeStamp() + "][" + field(called) + "][" + field(caller) + "][" +
                  field(text) + "]\r\n");
}

void Remote_NotifyResumedScanning() {
  if (!RemoteOut_IsStarted()) return;
  RemoteOut_Queue(std::string("[") + Display_TimeStamp() + "][RESUMED SCANNING]\n");
}

void Remote_NotifyExit() {
  if (!RemoteOut_IsStarted()) return;
  RemoteOut_QueueExit();
}

void Remote_NotifyCallAbandoned(const char *) {}
void Remote_NotifyUnlinked(const char *) {}
