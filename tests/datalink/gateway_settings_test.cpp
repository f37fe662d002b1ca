/*
 * Parses settings texts and checks the resulting values, the error lines and which peers are
 * admitted. Most tests hand a string straight to Gateway_ParseSettings, which returns usable
 * settings even when lines are bad and reports the faults through a vector. Gateway_IsAllowed then
 * judges addresses against those settings. The listen address comes from the station database
 * instead, and the last test goes through the real file and the display, where repeated loads must
 * not repeat a fault.
 */
#include "datalink/gateway_settings.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/db/db.h"
#include "platform/tcp.h"
#include "gateway_test_util.h"

namespace {
// A text that does not parse fails the calling test but does not stop it, so a mistyped address
// shows up by its own text.
uint32_t Ip(const char *text) {
  uint32_t a = 0;
  EXPECT_TRUE(Tcp_ParseAddress(text, &a)) << text;
  return a;
}

TEST(GatewaySettings, DefaultsWithoutAFile) {
  std::vector<std::string> errors;
  const GatewaySettings s = Gateway_ParseSettings("", &errors);
  EXPECT_EQ(s.smtpPort, 25);
  EXPECT_EQ(s.pop3Port, 110);
  EXPECT_EQ(s.maxMailBytes, 1048576);
  EXPECT_EQ(s.maxMailFiles, 1000);
  EXPECT_FALSE(s.allowListSet);
  // Without an allow line there is no list, and any peer is admitted; allowListSet is what
  // separates this from a list that is empty.
  EXPECT_TRUE(Gateway_IsAllowed(s, Ip("203.0.113.9")));
  EXPECT_TRUE(errors.empty());
}

TEST(GatewaySettings, ValuesAndComments) {
  std::vector<std::string> errors;
  // One text mixes a comment line, leading blanks, a tab as separator, a comment after a value and
  // a carriage return at the end; none of them may end up in a value.
  const GatewaySettings s = Gateway_ParseSettings(
      "# mail\nsmtp-port 2525\n  pop3-port\t1110  # test ports\nmail-max-bytes 4096\nmail-max-files 7\r\n", &errors);
  EXPECT_EQ(s.smtpPort, 2525);
  EXPECT_EQ(s.pop3Port, 1110);
  EXPECT_EQ(s.maxMailBytes, 4096);
  EXPECT_EQ(s.maxMailFiles, 7);
  // errors[0] is evaluated only when the check fails, which means that the vector has an entry.
  EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST(GatewaySettings, AllowListMatchesAddressesAndPrefixes) {
  std::vector<std::string> errors;
  const GatewaySettings s = Gateway_ParseSettings("allow 127.0.0.1\nallow 192.168.8.0/22\n", &errors);
  ASSERT_TRUE(errors.empty());
  struct Case {
    const char *peer;
    bool allowed;
  } cases[] = {{"127.0.0.1", true},     {"127.0.0.2", false},     {"192.168.8.1", true},
               {"192.168.11.254", true}, {"192.168.12.0", false},  {"10.0.0.1", false}};
  for (const Case &c : cases) EXPECT_EQ(Gateway_IsAllowed(s, Ip(c.peer)), c.allowed) << c.peer;
  // Prefix 0 compares no bits at all. It is an edge case for mask arithmetic, as shifting a 32-bit
  // value by 32 is undefined in C++.
  const GatewaySettings all = Gateway_ParseSettings("allow 0.0.0.0/0\n", &errors);
  EXPECT_TRUE(Gateway_IsAllowed(all, Ip("198.51.100.7")));
}

TEST(GatewaySettings, BadLinesAreNamedAndAMalformedAllowAdmitsNobody) {
  std::vector<std::string> errors;
  const GatewaySettings s = Gateway_ParseSettings(
      "smtp-port 70000\npop3-port -1\nallow 10.0.0.300\nallow 10.0.0.0/33\nmail-max-files 0\ncolour blue\nsmtp-port\n",
      &errors);
  // A rejected value leaves the default standing, and parsing goes on: all seven lines are
  // reported, each under its own number.
  EXPECT_EQ(s.smtpPort, 25);
  EXPECT_EQ(s.pop3Port, 110);
  EXPECT_EQ(s.maxMailFiles, 1000);
  ASSERT_EQ(errors.size(), 7u);
  EXPECT_EQ(errors[0], "line 1: port must be 0 to 65535");
  EXPECT_EQ(errors[2], "line 3: allow needs an IPv4 address or address/prefix");
  EXPECT_EQ(errors[5], "line 6: unknown setting");
  // Both allow lines were malformed, so the list is set but has no entries. Treating that as no
  // list would open the gateway to everyone because of a typing error.
  EXPECT_TRUE(s.allowListSet);
  EXPECT_FALSE(Gateway_IsAllowed(s, Ip("127.0.0.1")));
  EXPECT_FALSE(Gateway_IsAllowed(s, Ip("10.0.0.1")));
}

// Each server's idle and session limits, the unread limit, the POP3 delay
// and the mail trace: sound defaults, values from the file, bad ones named.
TEST(GatewaySettings, LimitsHaveDefaultsAndTakeSeconds) {
  std::vector<std::string> errors;
  const GatewaySettings d = Gateway_ParseSettings("", &errors);
  EXPECT_EQ(d.remote.idleSeconds, 3600);
  EXPECT_EQ(d.remote.sessionSeconds, 86400);
  EXPECT_EQ(d.smtp.idleSeconds, 300);  // RFC 5321: at least 5 minutes
  EXPECT_EQ(d.smtp.sessionSeconds, 1800);
  EXPECT_EQ(d.pop3.idleSeconds, 600);  // RFC 1939: at least 10 minutes
  EXPECT_EQ(d.pop3.sessionSeconds, 1800);
  EXPECT_EQ(d.unreadSeconds, 30);
  EXPECT_EQ(d.pop3LoginDelayMs, 1000);
  EXPECT_FALSE(d.mailTrace);
  // The seven time limits get different values, 2 to 8, so a keyword stored in the wrong field is
  // noticed.
  const GatewaySettings s = Gateway_ParseSettings(
      "remote-idle 2\nremote-session 3\nsmtp-idle 4\nsmtp-session 5\npop3-idle 6\npop3-session 7\n"
      "unread-limit 8\npop3-login-delay-ms 0\nmail-trace 1\n",
      &errors);
  EXPECT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(s.remote.idleSeconds, 2);
  EXPECT_EQ(s.remote.sessionSeconds, 3);
  EXPECT_EQ(s.smtp.idleSeconds, 4);
  EXPECT_EQ(s.smtp.sessionSeconds, 5);
  EXPECT_EQ(s.pop3.idleSeconds, 6);
  EXPECT_EQ(s.pop3.sessionSeconds, 7);
  EXPECT_EQ(s.unreadSeconds, 8);
  EXPECT_EQ(s.pop3LoginDelayMs, 0);
  EXPECT_TRUE(s.mailTrace);
  // The limits are tried just outside their ranges, such as 604801 where 604800 seconds is the
  // most. The last two lines are the valid ends of the port range, so seven lines give five
  // errors.
  const GatewaySettings bad = Gateway_ParseSettings(
      "remote-idle 0\nsmtp-session 604801\nunread-limit -1\npop3-login-delay-ms 60001\nmail-trace yes\n"
      "smtp-port 0\npop3-port 65535\n",
      &errors);
  ASSERT_EQ(errors.size(), 5u);
  EXPECT_EQ(errors[0], "line 1: remote-idle must be 1 to 604800 seconds");
  EXPECT_EQ(errors[1], "line 2: smtp-session must be 1 to 604800 seconds");
  EXPECT_EQ(errors[3], "line 4: pop3-login-delay-ms must be 0 to 60000");
  EXPECT_EQ(errors[4], "line 5: mail-trace must be 0 or 1");
  EXPECT_EQ(bad.remote.idleSeconds, 3600);
  EXPECT_EQ(bad.smtp.sessionSeconds, 1800);
  EXPECT_EQ(bad.smtpPort, 0);
  EXPECT_EQ(bad.pop3Port, 65535);
}

TEST(GatewaySettings, ListenAddressIsLoopbackUnlessConfigured) {
  Db_ResetForTest();
  Db_SetDefaults();
  // 0 means that no address is configured, which has to give loopback and not all interfaces.
  Db_SetListenAddress(0);
  EXPECT_EQ(Tcp_AddressText(Gateway_ListenAddress()), "127.0.0.1");
  // The database keeps the address as an int; the cast there and back must preserve its bits.
  Db_SetListenAddress(static_cast<int>(Ip("192.168.1.5")));
  EXPECT_EQ(Tcp_AddressText(Gateway_ListenAddress()), "192.168.1.5");
  Db_ResetForTest();
}
}  // namespace

namespace {
using GatewaySettingsFile = gwtest::FolderTest;

// Both servers read the file as they start; a fault is told once, and again
// only when the file has changed.
TEST_F(GatewaySettingsFile, EachFaultIsToldOnce) {
  gwtest::WriteFile(kGatewaySettingsFile, "smtp-port 70000\n");
  // Counts how often the message occurs in the event text. Reading leaves that text in place, so
  // the count covers everything printed since the test began.
  auto told = [] {
    const std::string text = Display_GetEventText();
    size_t n = 0;
    for (size_t at = text.find("gateways.conf line 1: port must be 0 to 65535"); at != std::string::npos;
         at = text.find("gateways.conf line 1: port must be 0 to 65535", at + 1))
      ++n;
    return n;
  };
  Gateway_LoadSettings();
  Gateway_LoadSettings();
  EXPECT_EQ(told(), 1u) << Display_GetEventText();
  // The faulty line is the same and only a comment is added: the changed file, not a new fault, is
  // what makes the message appear again. The total becomes 2 with the earlier one.
  gwtest::WriteFile(kGatewaySettingsFile, "smtp-port 70000\n# changed\n");
  Gateway_LoadSettings();
  EXPECT_EQ(told(), 2u) << Display_GetEventText();
}
}  // namespace
