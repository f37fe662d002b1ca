// Settings of the station's TCP services that the database does not hold:
// the mail gateway's ports and limits and the allow-list of client addresses
// for all three servers, read from "gateways.conf" in the station folder.
//
//   smtp-port 25          pop3-port 110        (0 takes any free port)
//   mail-max-bytes 1048576                     (largest mail accepted)
//   mail-max-files 1000                        (mail files kept in email/)
//   allow 127.0.0.1       allow 192.168.1.0/24 (when any allow line is given,
//                                               only those clients are served)
//   remote-idle 3600      remote-session 86400 (seconds; each server has both:
//   smtp-idle 300         smtp-session 1800     a client that sends no whole
//   pop3-idle 600         pop3-session 1800     line for the first, or stays
//                                               longer than the second, is closed)
//   unread-limit 30       (seconds a client may leave replies unread)
//   pop3-login-delay-ms 1000 (the answer to a first failed login waits this
//                          long; it doubles with each failure from the same
//                          address, up to 64 times)
//   mail-trace 0          (1: the whole SMTP and POP3 dialogue on the console)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr const char *kGatewaySettingsFile = "gateways.conf";

struct GatewayAllowEntry {
  uint32_t address;  // network byte order
  uint32_t mask;     // network byte order
};

// How long one client may hold a server, in seconds.
struct GatewayLimits {
  int idleSeconds;     // no whole line from the client for this long
  int sessionSeconds;  // the whole connection
};

struct GatewaySettings {
  uint16_t smtpPort = 25;
  uint16_t pop3Port = 110;
  long maxMailBytes = 1048576;
  int maxMailFiles = 1000;
  // RFC 5321 and RFC 1939 ask servers to wait at least 5 and 10 minutes for
  // a command; a control program may sit silent for long, waiting for links.
  GatewayLimits remote{3600, 86400};
  GatewayLimits smtp{300, 1800};
  GatewayLimits pop3{600, 1800};
  int unreadSeconds = 30;
  int pop3LoginDelayMs = 1000;
  bool mailTrace = false;
  // Set by any allow line, also a malformed one (which then admits nobody),
  // so a typing error never opens a server to every address.
  bool allowListSet = false;
  std::vector<GatewayAllowEntry> allow;
};

// Parses the text of the settings file; each line it cannot use is described
// in *errors ("line N: ...") and left out.
GatewaySettings Gateway_ParseSettings(const std::string &text, std::vector<std::string> *errors);
// Reads kGatewaySettingsFile from the working folder (missing: the defaults)
// and prints one console line per unusable line.
GatewaySettings Gateway_LoadSettings();
bool Gateway_IsAllowed(const GatewaySettings &settings, uint32_t peerAddress);

// The address the servers listen on: the configured listen address, or
// 127.0.0.1 when none is configured. Network byte order.
uint32_t Gateway_ListenAddress();
