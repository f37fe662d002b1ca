// Settings of the station's TCP services that the database does not hold:
// the mail gateway's ports and limits and the allow-list of client addresses
// for all three servers, read from "gateways.conf" in the station folder.
//
//   smtp-port 25          pop3-port 110        (0 takes any free port)
//   mail-max-bytes 1048576                     (largest mail accepted)
//   mail-max-files 1000                        (mail files kept in email/)
//   allow 127.0.0.1       allow 192.168.1.0/24 (when any allow line is given,
//                                               only those clients are served)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr const char *kGatewaySettingsFile = "gateways.conf";

struct GatewayAllowEntry {
  uint32_t address;  // network byte order
  uint32_t mask;     // network byte order
};

struct GatewaySettings {
  uint16_t smtpPort = 25;
  uint16_t pop3Port = 110;
  long maxMailBytes = 1048576;
  int maxMailFiles = 1000;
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
