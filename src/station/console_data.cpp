#include "station/console_data.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

#include "ale/link/calls.h"
#include "ale/link/link_sm.h"
#include "core/api_queue.h"
#include "core/db/db.h"
#include "core/display/display.h"
#include "core/value_rules.h"
#include "datalink/dlp_host.h"
#include "datalink/ftp.h"
#include "datalink/payload.h"

namespace {

// The longest text the message dialog hands on.
constexpr size_t kTextMax = 10000;

struct ConsoleDataState {
  std::mutex lock;
  bool collecting = false;
  bool arq = true;
  std::string address;
  std::string text;
};

ConsoleDataState &S() {
  static ConsoleDataState s;
  return s;
}

std::string Upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> Words(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// What the "Enter MIL-STD 188-110 Message" dialog does on OK.
void SendText(const std::string &address, bool arq, std::string text) {
  if (text.empty()) return;
  if (text.size() > kTextMax) {
    Display_Print("FS1052: text of %d characters is longer than %d: not sent\n", static_cast<int>(text.size()),
                  static_cast<int>(kTextMax));
    return;
  }
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  PayloadRequest r{};
  r.arq = arq ? 1 : 0;
  r.data = reinterpret_cast<uint8_t *>(buf.data());
  if (Db_GetModemMode() == 0) {
    // Asynchronous mode: one broadcast on the modem, to no station.
    r.transport = TRANSPORT_110A_ASYNC;
    Calls_SendText(&r);
    return;
  }
  DlpHost_SetRemoteAddress(address.c_str());
  r.transport = TRANSPORT_FS1052;
  if (LinkSm_IsNotInCall() != 1) {
    Calls_SendText(&r);
    return;
  }
  // No call or link yet: queued delivery calls the station and submits the
  // text once linked. Submitting it now as well would send it twice.
  ApiEvent *ev = Api_AllocEvent(static_cast<int>(text.size()) + 1);
  if (!ev) return;
  std::memset(ev, 0, sizeof(ApiEvent));
  ev->type = API_EV_QUEUE_MESSAGE;
  std::snprintf(ev->addresses[0], API_ADDRESS_SIZE, "%s", address.c_str());
  ev->addressCount = 1;
  ev->length = static_cast<int>(text.size()) + 1;
  ev->payload[0] = PID_TEXT;
  std::memcpy(ev->payload + 1, text.data(), text.size());
  Api_PostEvent(ev);
}

bool StartText(const std::vector<std::string> &w) {
  const std::string mode = w.size() > 1 ? Upper(w[1]) : "";
  if (w.size() != 3 || (mode != "ARQ" && mode != "BRD")) {
    Display_Print("FS1052: give ARQ or BRD and the station's address (at most 15 characters)\n");
    return true;
  }
  std::string address;
  if (!Rule_TakeAddress(Upper(w[2]).c_str(), &address)) {
    Display_Print("FS1052: %s: %s\n", Display_Shown(w[2].data(), w[2].size(), 40).c_str(), Rule_Text(RULE_ADDRESS));
    return true;
  }
  // Told before the text is typed: with the modem off nothing would carry it.
  if (Db_GetModemEnable() == 0) {
    Display_Print("FS1052: the 110A modem is off: no FS1052 text\n");
    return true;
  }
  ConsoleDataState &s = S();
  std::lock_guard<std::mutex> g(s.lock);
  s.collecting = true;
  s.arq = mode == "ARQ";
  s.address = address;
  s.text.clear();
  return true;
}

// What the file transfer dialog does on OK. The path is the rest of the
// line, so it may hold spaces.
bool StartFile(const std::string &line, const std::vector<std::string> &w) {
  const std::string mode = w.size() > 1 ? Upper(w[1]) : "";
  if (w.size() < 4 || (mode != "DBM" && mode != "FS1052")) {
    Display_Print("FTP: give DBM or FS1052, the station's address and the file's path\n");
    return true;
  }
  std::string address;
  if (!Rule_TakeAddress(Upper(w[2]).c_str(), &address)) {
    Display_Print("FTP: %s: %s\n", Display_Shown(w[2].data(), w[2].size(), 40).c_str(), Rule_Text(RULE_ADDRESS));
    return true;
  }
  // The path: what follows the address and the blanks after it.
  size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    at = line.find_first_not_of(" \t", at);
    at = line.find_first_of(" \t", at);
  }
  at = line.find_first_not_of(" \t", at);
  std::string path = line.substr(at);
  while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.pop_back();
  if (mode == "FS1052" && Db_GetModemEnable() == 0) {
    Display_Print("FTP: the 110A modem is off: no FS1052 transfer\n");
    return true;
  }
  if (mode == "FS1052") Ftp_SelectFs1052();
  else Ftp_SelectAleDbm();
  Ftp_SetFileName(path.c_str());
  Ftp_SetDestination(address.c_str());
  if (Ftp_QueueTransfer() != 1)
    Display_Print("FTP: %s is not a known station: nothing sent\n", address.c_str());
  return true;
}

}  // namespace

bool ConsoleData_TakeLine(const std::string &line) {
  ConsoleDataState &s = S();
  {
    std::unique_lock<std::mutex> g(s.lock);
    if (s.collecting) {
      std::string raw = line;
      while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.pop_back();
      if (raw != ".") {
        // Every line ends with a line end, as in the dialog's edit box.
        s.text += raw + "\n";
        return true;
      }
      s.collecting = false;
      const std::string address = s.address, text = s.text;
      const bool arq = s.arq;
      g.unlock();
      SendText(address, arq, text);
      return true;
    }
  }
  const std::vector<std::string> w = Words(line);
  if (w.empty()) return false;
  const std::string verb = Upper(w[0]);
  if (verb == kConsoleDataVerbs[0]) return StartText(w);
  if (verb == kConsoleDataVerbs[1]) return StartFile(line, w);
  return false;
}

void ConsoleData_ResetForTest() {
  std::lock_guard<std::mutex> g(S().lock);
  S().collecting = false;
  S().text.clear();
}
