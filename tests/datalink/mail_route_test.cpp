// Mail routes: domains from command lines, their components, and the first
// matching pattern of the route file.
#include "datalink/mail_route.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gateway_test_util.h"

namespace {

// The domain ends at ">", a blank or the end of the line, so parameters after the address do not
// become part of it. With two at signs the first one counts: a@b@c gives "b@c". Without one the
// domain is empty.
TEST(MailRoute, DomainIsTheTextAfterTheFirstAtSign) {
  struct Case {
    const char *line;
    const char *domain;
  } cases[] = {
      {"RCPT TO:<bob@hq.net>\r\n", "hq.net"},
      {"RCPT TO: bob@hq.net\r\n", "hq.net"},
      {"RCPT TO:<bob@hq.net> NOTIFY=NEVER\r\n", "hq.net"},
      {"RCPT TO:bob@hq.net", "hq.net"},
      {"RCPT TO:<a@b@c>\r\n", "b@c"},
      {"RCPT TO:<postmaster>\r\n", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(Mail_ExtractDomain(c.line), c.domain) << c.line;
}

// A domain may have up to 25 components of up to 39 characters each, and the cases sit on both
// sides of each limit. An empty domain is refused.
TEST(MailRoute, DomainsSplitAtDotsWithinTheLimits) {
  std::vector<std::string> parts;
  ASSERT_TRUE(Mail_SplitDomain("hq.net", &parts));
  EXPECT_EQ(parts, (std::vector<std::string>{"hq", "net"}));
  ASSERT_TRUE(Mail_SplitDomain("*.net", &parts));
  EXPECT_EQ(parts, (std::vector<std::string>{"*", "net"}));
  std::string longest;
  // Builds "p.p.p" and so on, with 25 components and no dot in front.
  for (int i = 0; i < 25; ++i) longest += (i ? ".p" : "p");
  EXPECT_TRUE(Mail_SplitDomain(longest, &parts));
  EXPECT_EQ(parts.size(), 25u);
  EXPECT_FALSE(Mail_SplitDomain(longest + ".p", &parts));  // 26 components
  EXPECT_TRUE(Mail_SplitDomain(std::string(39, 'a') + ".net", &parts));
  EXPECT_FALSE(Mail_SplitDomain(std::string(40, 'a') + ".net", &parts));
  EXPECT_FALSE(Mail_SplitDomain("", &parts));
}

TEST(MailRoute, FirstMatchingPatternGivesTheStation) {
  // Also covers several blanks between pattern and station, and a line ending in CR LF. A "*"
  // stands for exactly one component.
  const std::string routes =
      "hq.net ALPHA\n"
      "*.net   BRAVO\n"
      "field.*.org CHARLIE\r\n"
      "bad.org lower\n"
      "bad.org DELTA\n";
  struct Case {
    const char *rcpt;
    bool found;
    const char *station;
  } cases[] = {
      {"RCPT TO:<ops@hq.net>\r\n", true, "ALPHA"},
      {"RCPT TO:<ops@HQ.NET>\r\n", true, "ALPHA"},  // domains ignore case
      {"RCPT TO:<ops@ship.net>\r\n", true, "BRAVO"},
      {"RCPT TO:<ops@hq.net.uk>\r\n", false, ""},  // three components match neither
      {"RCPT TO:<ops@field.x.org>\r\n", true, "CHARLIE"},
      {"RCPT TO:<ops@field.org>\r\n", false, ""},
      {"RCPT TO:<ops@bad.org>\r\n", true, "DELTA"},  // the pair with a bad address is skipped
      {"RCPT TO:<ops>\r\n", false, ""},
  };
  for (const Case &c : cases) {
    std::string station;
    std::vector<std::string> skipped;
    EXPECT_EQ(Mail_LookupRouteIn(routes, c.rcpt, &station, &skipped), c.found) << c.rcpt;
    // Without a match only the return value is checked.
    if (c.found) {
      EXPECT_EQ(station, c.station) << c.rcpt;
    }
  }
  std::string station;
  std::vector<std::string> skipped;
  Mail_LookupRouteIn(routes, "RCPT TO:<x@bad.org>", &station, &skipped);
  // A skipped pair is reported as its own text, and the search goes on to the next line, which
  // gives DELTA.
  EXPECT_EQ(skipped, std::vector<std::string>{"bad.org lower"});
}

class MailRouteFile : public gwtest::FolderTest {};

// The same lookup fails and then succeeds once the file exists, so a route file added later is
// picked up without any reload call.
TEST_F(MailRouteFile, NoRouteFileMeansNoRoute) {
  std::string station;
  EXPECT_FALSE(Mail_LookupRoute("RCPT TO:<ops@hq.net>\r\n", &station));
  mkdir("email", 0700);
  gwtest::WriteFile(kMailRouteFile, "hq.net ALPHA\n");
  EXPECT_TRUE(Mail_LookupRoute("RCPT TO:<ops@hq.net>\r\n", &station));
  EXPECT_EQ(station, "ALPHA");
}
}  // namespace
