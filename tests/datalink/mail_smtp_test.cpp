// The SMTP session driven directly: its replies, the mail files byte for
// byte, the queue lines, and what happens when a limit or the disk says no.
#include "datalink/smtp.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/db/db.h"
#include "core/display/display.h"
#include "datalink/mail_route.h"
#include "gateway_test_util.h"

namespace {

class SmtpSessionTest : public gwtest::FolderTest {
 protected:
  void SetUp() override {
    gwtest::FolderTest::SetUp();
    mkdir("email", 0700);
    gwtest::WriteFile(kMailRouteFile, "hq.net ALPHA\n*.net BRAVO\n");
  }
  // Feeds one piece and returns the replies.
  std::string Say(SmtpSession &s, const std::string &bytes) {
    bool quit = false;
    std::string r = s.Feed(bytes.data(), bytes.size(), &quit);
    quit_ = quit;
    return r;
  }
  bool quit_ = false;
};

// The name the replies give, fixed for the tests.
SmtpLimits Named(SmtpLimits limits = SmtpLimits()) {
  limits.host = "gw.test";
  return limits;
}

TEST_F(SmtpSessionTest, MailIsFiledByteForByteWithItsQueueLine) {
  Db_SetMailFileCounter(0x2A);
  SmtpSession s(Named());
  EXPECT_EQ(s.Greet(), "220 gw.test Kestrel ALE mail gateway ready\r\n");
  EXPECT_EQ(Say(s, "HELO client\r\n"), "250 gw.test\r\n");
  EXPECT_EQ(Db_GetMailFileCounter(), 0x2B);
  EXPECT_EQ(Say(s, "MAIL FROM:<op@local>\r\n"), "250 OK\r\n");
  EXPECT_EQ(Say(s, "RCPT TO:<ops@hq.net>\r\n"), "250 OK\r\n");
  EXPECT_EQ(Say(s, "RCPT TO:<cap@ship.net>\r\n"), "250 OK\r\n");
  EXPECT_EQ(Say(s, "RCPT TO:<x@hq.org>\r\n"), "550 No ALE Address map\r\n");
  EXPECT_EQ(Say(s, "DATA\r\n"), "354 End data with <CR><LF>.<CR><LF>\r\n");
  const std::string body = "Subject: net\r\n\r\nline one\r\n..dotted\r\n.\r\n";
  // In pieces that split the end sequence.
  EXPECT_EQ(Say(s, body.substr(0, 20)), "");
  EXPECT_EQ(Say(s, body.substr(20, body.size() - 22)), "");
  EXPECT_EQ(Say(s, body.substr(body.size() - 2)), "250 OK\r\n");
  EXPECT_EQ(gwtest::ReadFile("email/m  2A.txt"), body);
  EXPECT_EQ(gwtest::ReadFile(kMailQueueFile), "email/m  2A.txt ALPHA 0\nemail/m  2A.txt BRAVO 0\n");
  EXPECT_EQ(Say(s, "QUIT\r\n"), "221 gw.test closing connection\r\n");
  EXPECT_TRUE(quit_);
}

TEST_F(SmtpSessionTest, VerbsInAnyCaseAndUnknownOnesAreNotImplemented) {
  SmtpSession s(Named());
  s.Greet();
  EXPECT_EQ(Say(s, "EHLO client\r\n"), "502 Command not implemented\r\n");
  EXPECT_EQ(Say(s, "helo client\r\n"), "250 gw.test\r\n");
  EXPECT_EQ(Say(s, "Mail From:<a@b>\r\n"), "250 OK\r\n");
  EXPECT_EQ(Say(s, "rcpt to:<ops@hq.net>\n"), "250 OK\r\n");
  // NOOP is a client's keep-alive: RFC 5321 requires 250.
  EXPECT_EQ(Say(s, "VRFY ops\r\nNOOP\r\nnoop keep\r\nHELOX\r\n"),
            "502 Command not implemented\r\n250 OK\r\n250 OK\r\n502 Command not implemented\r\n");
  EXPECT_EQ(Say(s, "X" + std::string(600, 'x') + "\r\nRSET\r\n"), "500 Line too long\r\n250 OK\r\n");
}

TEST_F(SmtpSessionTest, EndSequenceThenQuitInOnePiece) {
  SmtpSession s(Named());
  s.Greet();
  Say(s, "HELO a\r\nMAIL FROM:<a@b>\r\nRCPT TO:<ops@hq.net>\r\nDATA\r\n");
  EXPECT_EQ(Say(s, "hi\r\n.\r\nQUIT\r\n"), "250 OK\r\n221 gw.test closing connection\r\n");
  EXPECT_TRUE(quit_);
  EXPECT_EQ(gwtest::ReadFile("email/m   0.txt"), "hi\r\n.\r\n");
}

TEST_F(SmtpSessionTest, EmptyMailEndsAtALoneDot) {
  SmtpSession s(Named());
  s.Greet();
  EXPECT_EQ(Say(s, "HELO a\r\nMAIL FROM:<>\r\nRCPT TO:<ops@hq.net>\r\nDATA\r\n.\r\n"),
            "250 gw.test\r\n250 OK\r\n250 OK\r\n354 End data with <CR><LF>.<CR><LF>\r\n250 OK\r\n");
  EXPECT_EQ(gwtest::ReadFile("email/m   0.txt"), ".\r\n");
}

// A client that ends its lines with LF alone ends its mail with LF . LF;
// the file keeps the bytes as they came. A dot-stuffed line, a dot with more
// on its line, or a dot that does not begin its line ends nothing.
TEST_F(SmtpSessionTest, BareLfClientsEndTheirMailWithLfDotLf) {
  struct Case {
    const char *body;
    bool ends;
  } cases[] = {
      {"hi\n.\n", true},
      {"hi\r\n.\n", true},
      {"hi\n.\r\n", true},
      {"a\n..\nb\n.\n", true},
      {"a\n.x\n", false},
      {"a\n. \n", false},
      {"a.\n", false},
      {"a\r.\r\n", false},
  };
  unsigned counter = 0x40;
  for (const Case &c : cases) {
    Db_SetMailFileCounter(counter);
    SmtpSession s(Named());
    s.Greet();
    EXPECT_EQ(Say(s, "HELO a\nMAIL FROM:<a@b>\nRCPT TO:<ops@hq.net>\nDATA\n"),
              "250 gw.test\r\n250 OK\r\n250 OK\r\n354 End data with <CR><LF>.<CR><LF>\r\n");
    EXPECT_EQ(Say(s, c.body), c.ends ? "250 OK\r\n" : "") << Display_Escape(c.body, std::strlen(c.body), false);
    const std::string file = Smtp_MailFileName(counter++);
    if (c.ends) {
      EXPECT_EQ(gwtest::ReadFile(file), c.body);
      EXPECT_EQ(Say(s, "QUIT\n"), "221 gw.test closing connection\r\n");
    }
  }
}

// RFC 5321's order: MAIL, then RCPT, then DATA; anything else is 503, and a
// mail filed (or RSET, or HELO) ends the transaction.
TEST_F(SmtpSessionTest, CommandsOutOfOrderAre503) {
  SmtpSession s(Named());
  s.Greet();
  struct Step {
    const char *line;
    const char *reply;
  } steps[] = {
      {"RCPT TO:<ops@hq.net>\r\n", "503 Need MAIL before RCPT\r\n"},
      {"DATA\r\n", "503 Need MAIL before DATA\r\n"},
      {"HELO a\r\n", "250 gw.test\r\n"},
      {"DATA\r\n", "503 Need MAIL before DATA\r\n"},
      {"MAIL FROM:<a@b>\r\n", "250 OK\r\n"},
      {"MAIL FROM:<c@d>\r\n", "503 Nested MAIL command\r\n"},
      {"DATA\r\n", "503 Need RCPT before DATA\r\n"},
      {"RSET\r\n", "250 OK\r\n"},
      {"RCPT TO:<ops@hq.net>\r\n", "503 Need MAIL before RCPT\r\n"},
      {"MAIL FROM:<a@b>\r\n", "250 OK\r\n"},
      {"RCPT TO:<ops@hq.net>\r\n", "250 OK\r\n"},
      {"DATA\r\n", "354 End data with <CR><LF>.<CR><LF>\r\n"},
      {"one\r\n.\r\n", "250 OK\r\n"},
      {"RCPT TO:<ops@hq.net>\r\n", "503 Need MAIL before RCPT\r\n"},
      {"DATA\r\n", "503 Need MAIL before DATA\r\n"},
      {"MAIL FROM:<a@b>\r\n", "250 OK\r\n"},
  };
  for (const Step &step : steps) EXPECT_EQ(Say(s, step.line), step.reply) << step.line;
  EXPECT_EQ(gwtest::ReadFile(kMailQueueFile), "email/m   1.txt ALPHA 0\n");
}

// A client that keeps talking without a mail is closed with 421 after
// kSmtpCommandsWithoutMail commands; a mail starts the count again, and its
// steps (MAIL, the recipients, DATA) are not talk.
TEST_F(SmtpSessionTest, TalkWithoutAMailEndsAtTheBoundWith421) {
  ASSERT_EQ(kSmtpCommandsWithoutMail, 20);
  SmtpSession s(Named());
  s.Greet();
  std::string noops;
  for (int i = 0; i < 19; ++i) noops += "NOOP\r\n";
  std::string ok;
  for (int i = 0; i < 19; ++i) ok += "250 OK\r\n";
  EXPECT_EQ(Say(s, noops), ok);
  EXPECT_FALSE(quit_);
  // A mail with 100 recipients, some without a route.
  std::string mail = "MAIL FROM:<a@b>\r\n";
  for (int i = 0; i < 100; ++i) mail += "RCPT TO:<op" + std::to_string(i) + (i % 3 ? "@hq.net>\r\n" : "@hq.org>\r\n");
  mail += "DATA\r\nhi\r\n.\r\n";
  const std::string replies = Say(s, mail);
  EXPECT_FALSE(quit_) << replies;
  EXPECT_EQ(replies.substr(replies.size() - 8), "250 OK\r\n");
  EXPECT_EQ(Say(s, noops + "NOOP\r\n"), ok + "250 OK\r\n");  // 20 after the mail
  EXPECT_FALSE(quit_);
  EXPECT_EQ(Say(s, "NOOP\r\nNOOP\r\n"), "421 gw.test Too many commands without a mail, closing connection\r\n");
  EXPECT_TRUE(quit_);
  EXPECT_NE(Display_GetEventText().find("[SMTP closed connection: 20 commands without a mail]"), std::string::npos)
      << Display_GetEventText();
  EXPECT_EQ(s.Farewell("Idle too long"), "421 gw.test Idle too long, closing connection\r\n");
}

TEST_F(SmtpSessionTest, EachMailOfASessionGetsItsOwnFile) {
  Db_SetMailFileCounter(9);
  gwtest::WriteFile("email/m   A.txt", "an older mail\r\n.\r\n");  // from before a restart
  SmtpSession s;
  s.Greet();
  Say(s, "HELO a\r\n");
  for (const char *text : {"one\r\n.\r\n", "two\r\n.\r\n"}) {
    EXPECT_EQ(Say(s, "MAIL FROM:<a@b>\r\nRCPT TO:<ops@hq.net>\r\nDATA\r\n"),
              "250 OK\r\n250 OK\r\n354 End data with <CR><LF>.<CR><LF>\r\n");
    EXPECT_EQ(Say(s, text), "250 OK\r\n");
  }
  EXPECT_EQ(gwtest::ReadFile("email/m   9.txt"), "one\r\n.\r\n");
  EXPECT_EQ(gwtest::ReadFile("email/m   A.txt"), "an older mail\r\n.\r\n");
  EXPECT_EQ(gwtest::ReadFile("email/m   B.txt"), "two\r\n.\r\n");
  EXPECT_EQ(gwtest::ReadFile(kMailQueueFile), "email/m   9.txt ALPHA 0\nemail/m   B.txt ALPHA 0\n");
}

TEST_F(SmtpSessionTest, DataNeedsARecipient) {
  SmtpSession s(Named());
  s.Greet();
  EXPECT_EQ(Say(s, "HELO a\r\nMAIL FROM:<a@b>\r\nDATA\r\n"),
            "250 gw.test\r\n250 OK\r\n503 Need RCPT before DATA\r\n");
  // Recipients were given, but none has a route (RFC 5321: 554).
  EXPECT_EQ(Say(s, "RCPT TO:<x@hq.org>\r\nDATA\r\n"), "550 No ALE Address map\r\n554 No valid recipients\r\n");
}

TEST_F(SmtpSessionTest, TooLargeMailIsRefusedAndNothingQueued) {
  SmtpLimits limits;
  limits.maxMailBytes = 64;
  SmtpSession s(limits);
  s.Greet();
  Say(s, "HELO a\r\nMAIL FROM:<a@b>\r\nRCPT TO:<ops@hq.net>\r\nDATA\r\n");
  EXPECT_EQ(Say(s, std::string(100, 'x') + "\r\n.\r\n"), "552 Mail too large\r\n");
  EXPECT_FALSE(gwtest::Exists("email/m   0.txt"));
  EXPECT_EQ(gwtest::ReadFile(kMailQueueFile), "");
  // The session goes on.
  EXPECT_EQ(Say(s, "RSET\r\nMAIL FROM:<a@b>\r\nRCPT TO:<ops@hq.net>\r\nDATA\r\nok\r\n.\r\n"),
            "250 OK\r\n250 OK\r\n250 OK\r\n354 End data with <CR><LF>.<CR><LF>\r\n250 OK\r\n");
}

TEST_F(SmtpSessionTest, NumberOfMailFilesIsCapped) {
  SmtpLimits limits;
  limits.maxMailFiles = 2;
  gwtest::WriteFile("email/m  10.txt", "x");
  gwtest::WriteFile("email/m  11.txt", "y");
  EXPECT_EQ(Smtp_CountMailFiles(), 2);  // the route and queue files do not count
  SmtpSession s(Named(limits));
  s.Greet();
  EXPECT_EQ(Say(s, "HELO a\r\nMAIL FROM:<a@b>\r\nRCPT TO:<ops@hq.net>\r\nDATA\r\n"),
            "250 gw.test\r\n250 OK\r\n250 OK\r\n552 Too many mail files\r\n");
  EXPECT_EQ(Smtp_CountMailFiles(), 2);
  // The operator is told: nothing is carrying the mail away.
  EXPECT_NE(Display_GetEventText().find("[SMTP mail refused: email/ holds 2 mail files, the most mail-max-files allows]"),
            std::string::npos)
      << Display_GetEventText();
}

TEST_F(SmtpSessionTest, MailFileThatCannotBeCreatedIs451AndNothingQueued) {
  SmtpSession s;
  s.Greet();
  Say(s, "HELO a\r\nMAIL FROM:<a@b>\r\nRCPT TO:<ops@hq.net>\r\n");
  // No descriptor left for the mail file.
  rlimit old{};
  getrlimit(RLIMIT_NOFILE, &old);
  const int lowest = dup(0);
  ASSERT_GE(lowest, 0);
  close(lowest);
  rlimit tight = old;
  tight.rlim_cur = static_cast<rlim_t>(lowest);
  std::string reply;
  {
    // The console gets the refusal line once the limit is back: showing a
    // text takes descriptors of its own (the sanitizers' checks do).
    DisplayBlockScope held;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    reply = Say(s, "DATA\r\n");
    setrlimit(RLIMIT_NOFILE, &old);
  }
  EXPECT_EQ(reply, "451 Unable to create mail file\r\n");
  EXPECT_NE(Display_GetEventText().find("[SMTP mail refused: email/m   0.txt could not be created"), std::string::npos)
      << Display_GetEventText();
  EXPECT_FALSE(gwtest::Exists("email/m   0.txt"));
  EXPECT_EQ(gwtest::ReadFile(kMailQueueFile), "");
}

TEST_F(SmtpSessionTest, MailFileThatCannotBeWrittenIs451AndNothingQueued) {
  SmtpSession s;
  s.Greet();
  Say(s, "HELO a\r\nMAIL FROM:<a@b>\r\nRCPT TO:<ops@hq.net>\r\nDATA\r\n");
  // The disk takes no more than 16 bytes of a file.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit tight = old;
  tight.rlim_cur = 16;
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  const std::string reply = Say(s, std::string(200, 'x') + "\r\n.\r\n");
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(reply, "451 Unable to write mail file\r\n");
  EXPECT_FALSE(gwtest::Exists("email/m   0.txt"));
  EXPECT_EQ(gwtest::ReadFile(kMailQueueFile), "");
}

TEST_F(SmtpSessionTest, QueueFileThatCannotBeOpenedRefusesTheRecipient) {
  mkdir(kMailQueueFile, 0700);  // a folder where the queue file should be
  SmtpSession s(Named());
  s.Greet();
  EXPECT_EQ(Say(s, "HELO a\r\nMAIL FROM:<a@b>\r\nRCPT TO:<ops@hq.net>\r\n"),
            "250 gw.test\r\n250 OK\r\n550 Unable to open ALE Queue File\r\n");
  EXPECT_NE(Display_GetEventText().find("[SMTP mail refused: email/mtxq.txt cannot be opened: Is a directory"),
            std::string::npos)
      << Display_GetEventText();
}

TEST_F(SmtpSessionTest, ClientThatLeavesInTheMiddleLeavesNoMail) {
  {
    SmtpSession s;
    s.Greet();
    Say(s, "HELO a\r\nMAIL FROM:<a@b>\r\nRCPT TO:<ops@hq.net>\r\nDATA\r\nhalf a mail");
    s.Abort();
  }
  EXPECT_FALSE(gwtest::Exists("email/m   0.txt"));
  EXPECT_EQ(gwtest::ReadFile(kMailQueueFile), "");
}

// What a kill -9 in a stream of mails leaves: files written whole or in part
// that no queue line names. They go, each with a line; the queued mails, the
// queue and other files stay.
TEST_F(SmtpSessionTest, MailFilesWithoutAQueueLineAreRemoved) {
  gwtest::WriteFile("email/m  10.txt", "Subject: queued\r\n\r\nkept\r\n.\r\n");
  gwtest::WriteFile("email/m  11.txt", "Subject: whole\r\n\r\nno line\r\n.\r\n");
  gwtest::WriteFile("email/m  12.txt", "Subject: cut in the mid");
  gwtest::WriteFile("email/m1F2E3.txt", "Subject: queued too\r\n.\r\n");
  gwtest::WriteFile("email/notes.txt", "not a mail file\n");
  const std::string queue = "email/m  10.txt ALPHA 0\nemail/m  10.txt BRAVO 0\nemail/m1F2E3.txt ALPHA 0\n";
  gwtest::WriteFile(kMailQueueFile, queue);
  EXPECT_EQ(Smtp_RemoveUnqueuedMailFiles(), 2);
  EXPECT_TRUE(gwtest::Exists("email/m  10.txt"));
  EXPECT_TRUE(gwtest::Exists("email/m1F2E3.txt"));
  EXPECT_TRUE(gwtest::Exists("email/notes.txt"));
  EXPECT_FALSE(gwtest::Exists("email/m  11.txt"));
  EXPECT_FALSE(gwtest::Exists("email/m  12.txt"));
  EXPECT_EQ(gwtest::ReadFile(kMailQueueFile), queue);
  const std::string log = Display_GetEventText();
  EXPECT_NE(log.find("][LOCAL][SMTP mail removed: email/m  11.txt has no queue line (a mail cut off by an earlier "
                     "stop)]\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("SMTP mail removed: email/m  12.txt has no queue line"), std::string::npos) << log;
  EXPECT_EQ(log.find("m  10.txt has no"), std::string::npos) << log;
  // Again: nothing left to remove, nothing said.
  Display_ResetForTest();
  EXPECT_EQ(Smtp_RemoveUnqueuedMailFiles(), 0);
  EXPECT_EQ(Display_GetEventText(), "");
  // No queue at all: no mail was ever queued.
  ASSERT_EQ(unlink(kMailQueueFile), 0);
  EXPECT_EQ(Smtp_RemoveUnqueuedMailFiles(), 2);
  EXPECT_FALSE(gwtest::Exists("email/m  10.txt"));
}

// A queue the station may not read tells nothing: every mail file stays.
TEST_F(SmtpSessionTest, AQueueThatCannotBeReadRemovesNothing) {
  gwtest::WriteFile("email/m  11.txt", "Subject: whole\r\n.\r\n");
  gwtest::WriteFile(kMailQueueFile, "email/m  10.txt ALPHA 0\n");
  ASSERT_EQ(unlink(kMailQueueFile), 0);
  ASSERT_EQ(mkdir(kMailQueueFile, 0700), 0);  // a folder in its place: reading it fails
  EXPECT_EQ(Smtp_RemoveUnqueuedMailFiles(), 0);
  EXPECT_TRUE(gwtest::Exists("email/m  11.txt"));
  rmdir(kMailQueueFile);
}

TEST(SmtpNames, MailFileNamesAreHexSpacePaddedToFour) {
  EXPECT_EQ(Smtp_MailFileName(0), "email/m   0.txt");
  EXPECT_EQ(Smtp_MailFileName(0xABC), "email/m ABC.txt");
  EXPECT_EQ(Smtp_MailFileName(0x1F2E3), "email/m1F2E3.txt");
}
}  // namespace
