/*
 * Turns the text of a settings file into a GatewaySettings record and answers from it which
 * clients may connect. Loading reads the file and hands its text to the parser, which starts from
 * the defaults and overwrites a field for each usable line, collecting a message for each unusable
 * one. Allow lines become address and mask pairs in network byte order, and the admission check
 * later compares a peer against them. The only state kept between calls is the last faulty text
 * reported, guarded by a mutex.
 */
#include "datalink/gateway_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/db/db.h"
#include "core/value_rules.h"
#include "core/display/display.h"
#include "platform/tcp.h"

namespace {
bool ParseNumber(const std::string &word, long low, long high, long *out) {
  if (word.empty() || word.size() > 12) return false;
  char *end = nullptr;
  errno = 0;
  const long v = std::strtol(word.c_str(), &end, 10);
  // strtol by itself accepts leading blanks, a sign and trailing text, so the first character must
  // be a digit and the number must end the word: "+5" and "25x" both fail. *out is written only on
  // success.
  if (errno != 0 || *end != '\0' || v < low || v > high || !(word[0] >= '0' && word[0] <= '9')) return false;
  *out = v;
  return true;
}

// The field of a limit setting, null for any other name.
int *LimitField(GatewaySettings &s, const std::string &key) {
  // The pointer leads into the caller's settings; the parser calls this once to recognise the name
  // and again to store the value.
  if (key == "remote-idle") return &s.remote.idleSeconds;
  if (key == "remote-session") return &s.remote.sessionSeconds;
  if (key == "smtp-idle") return &s.smtp.idleSeconds;
  if (key == "smtp-session") return &s.smtp.sessionSeconds;
  if (key == "pop3-idle") return &s.pop3.idleSeconds;
  if (key == "pop3-session") return &s.pop3.sessionSeconds;
  if (key == "unread-limit") return &s.unreadSeconds;
  return nullptr;
}

bool ParseAllow(const std::string &word, GatewayAllowEntry *entry) {
  std::string address = word;
  // An address without a slash keeps all 32 bits, so it matches one host.
  long prefix = 32;
  const size_t slash = word.find('/');
  if (slash != std::string::npos) {
    address = word.substr(0, slash);
    if (!ParseNumber(word.substr(slash + 1), 0, 32, &prefix)) return false;
  }
  uint8_t dotted[4];
  if (!Rule_TakeIpv4(address.c_str(), dotted)) return false;
  uint32_t a = 0;
  std::memcpy(&a, dotted, 4);  // network order, as the bytes are
  // For /24 the shift is 8 and the mask 0xFFFFFF00, that is 255.255.255.0. Prefix 0 is handled
  // apart because shifting a 32-bit value by 32 is undefined.
  const uint32_t hostMask = prefix == 0 ? 0u : 0xFFFFFFFFu << (32 - prefix);
  // Network byte order, built byte by byte so the host order does not matter.
  uint8_t bytes[4] = {static_cast<uint8_t>(hostMask >> 24), static_cast<uint8_t>(hostMask >> 16),
                      static_cast<uint8_t>(hostMask >> 8), static_cast<uint8_t>(hostMask)};
  std::memcpy(&entry->mask, bytes, 4);
  entry->address = a & entry->mask;
  return true;
}
}  // namespace

GatewaySettings Gateway_ParseSettings(const std::string &text, std::vector<std::string> *errors) {
  GatewaySettings s;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so messages give the line's place in the
    // file.
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key, value, extra;
    if (!(words >> key)) continue;
    const bool hasValue = static_cast<bool>(words >> value);
    const bool hasExtra = static_cast<bool>(words >> extra);
    auto fail = [&](const char *why) {
      if (errors) errors->push_back("line " + std::to_string(number) + ": " + why);
    };
    if (!hasValue || hasExtra) {
      // An allow line without exactly one value never reaches the branch below, so the list is
      // marked as set here too.
      if (key == "allow") s.allowListSet = true;
      fail("expected a name and one value");
      continue;
    }
    long v = 0;
    if (key == "smtp-port" || key == "pop3-port") {
      // 0 takes any free port (tests, a second station on one machine).
      int port = 0;
      if (value != "0" && !Rule_TakePort(value.c_str(), &port)) {
        fail("port must be 0 to 65535");
        continue;
      }
      (key == "smtp-port" ? s.smtpPort : s.pop3Port) = static_cast<uint16_t>(port);
    } else if (key == "mail-max-bytes") {
      if (!ParseNumber(value, 1, 1L << 30, &v)) {
        fail("mail-max-bytes must be 1 to 1073741824");
        continue;
      }
      s.maxMailBytes = v;
    } else if (key == "mail-max-files") {
      if (!ParseNumber(value, 1, 65535, &v)) {
        fail("mail-max-files must be 1 to 65535");
        continue;
      }
      s.maxMailFiles = static_cast<int>(v);
    } else if (LimitField(s, key) != nullptr) {
      if (!ParseNumber(value, 1, 7 * 86400, &v)) {
        fail((key + " must be 1 to 604800 seconds").c_str());
        continue;
      }
      *LimitField(s, key) = static_cast<int>(v);
    } else if (key == "pop3-login-delay-ms") {
      if (!ParseNumber(value, 0, 60000, &v)) {
        fail("pop3-login-delay-ms must be 0 to 60000");
        continue;
      }
      s.pop3LoginDelayMs = static_cast<int>(v);
    } else if (key == "mail-trace") {
      if (value != "0" && value != "1") {
        fail("mail-trace must be 0 or 1");
        continue;
      }
      s.mailTrace = value == "1";
    } else if (key == "allow") {
      // Set before the value is parsed, so that a malformed entry still restricts access.
      s.allowListSet = true;
      GatewayAllowEntry e{};
      if (!ParseAllow(value, &e)) {
        fail("allow needs an IPv4 address or address/prefix");
        continue;
      }
      s.allow.push_back(e);
    } else {
      fail("unknown setting");
    }
  }
  return s;
}

GatewaySettings Gateway_LoadSettings() {
  std::ifstream in(kGatewaySettingsFile, std::ios::binary);
  if (!in) return GatewaySettings{};
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::string> errors;
  GatewaySettings s = Gateway_ParseSettings(text.str(), &errors);
  // The remote interface and the mail gateway both read the file as they
  // start: a text whose faults were told once is not told again.
  static std::mutex lock;
  // Holds only the latest faulty text: an edited file with faults is reported afresh, while a
  // faultless one leaves this unchanged.
  static std::string told;
  {
    std::lock_guard<std::mutex> g(lock);
    if (errors.empty() || told == text.str()) return s;
    told = text.str();
  }
  for (const std::string &e : errors)
    Display_Print("[%s][LOCAL][%s %s]\n", Display_TimeStamp(), kGatewaySettingsFile, e.c_str());
  return s;
}

bool Gateway_IsAllowed(const GatewaySettings &settings, uint32_t peerAddress) {
  // Once the list is set, an empty one falls through the loop and refuses everyone.
  if (!settings.allowListSet) return true;
  for (const GatewayAllowEntry &e : settings.allow)
    if ((peerAddress & e.mask) == e.address) return true;
  return false;
}

uint32_t Gateway_ListenAddress() {
  const uint32_t configured = static_cast<uint32_t>(Db_GetListenAddress());
  return configured != 0 ? configured : Tcp_LoopbackAddress();
}
