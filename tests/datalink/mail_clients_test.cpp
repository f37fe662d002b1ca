// The e-mail gateway with real mail clients on loopback: Python's smtplib
// and poplib, curl, swaks, msmtp and s-nail deliver, fetchmail and getmail
// collect, each set up as the README says for a server without TLS.
#include <gtest/gtest.h>

#include <string>

#include "core/db/db.h"
#include "core/display/display.h"
#include "datalink/mail.h"
#include "datalink/mail_route.h"
#include "datalink/pop3.h"
#include "datalink/smtp.h"
#include "gateway_test_util.h"
#include "platform/tcp.h"
#include "../required_tools.h"

namespace {
// "hf-radio secret" hashed by `openssl passwd -6 -salt kestrelsalt`.
const char kAccount[] =
    "operator $6$kestrelsalt$iLke1RPGDVk8L3X7fLWUTDSvOq41aBwUPPdQaOWn5MTTzlwY8M21fLTdBg/pFZDSvTG2XtraMivlPwgJcDy../\n";

// Takes the port, the message file and then the recipients. The message is read as bytes, so
// smtplib keeps its line ends as they are. sendmail raises an exception only if every recipient is
// refused; otherwise it returns the refused ones, which the last line prints. Debug level 1 writes
// the dialogue to stderr as the "send:" and "reply:" lines the test looks for.
const char kSendWithSmtplib[] = R"(import smtplib, sys
message = open(sys.argv[2], 'rb').read()
with smtplib.SMTP('127.0.0.1', int(sys.argv[1]), timeout=30) as s:
    s.set_debuglevel(1)
    refused = s.sendmail('op@local', sys.argv[3:], message)
    print('refused', sorted(refused))
)";

// Exit status 3 marks a refused login. An uncaught Python exception would end with 1, so the test
// can tell a refusal from a broken script or a lost connection.
const char kLoginWithPoplib[] = R"(import poplib, sys
p = poplib.POP3('127.0.0.1', int(sys.argv[1]), timeout=30)
print('welcome', p.getwelcome())
p.user(sys.argv[2])
try:
    p.pass_(sys.argv[3])
except poplib.error_proto as e:
    print('refused', e)
    sys.exit(3)
print('stat', p.stat())
print('quit', p.quit())
)";

// Each test gets a running gateway with its own routes, account and ports. The clients run as
// separate programs and meet it only through the sockets; the tests then look at the files it
// leaves and the event text.
class MailClientsThreaded : public gwtest::FolderTest {
 protected:
  void SetUp() override {
    gwtest::FolderTest::SetUp();
    mkdir("email", 0700);
    gwtest::WriteFile(kMailRouteFile, "hq.net ALPHA\n*.net BRAVO\n");
    // Port 0 lets the system pick free ports, so tests cannot collide with each other or with a
    // mail server on this machine. The ports really in use are read back after the start.
    gwtest::WriteFile("gateways.conf", "smtp-port 0\npop3-port 0\n");
    // With a mode that lets others read the account file, every login would fail.
    gwtest::WriteFile(kPop3AccountFile, kAccount, 0600);
    // The counter names the next mail file in hex, padded with spaces to four places: 0x10 gives
    // "email/m  10.txt", the name the tests below read.
    Db_SetMailFileCounter(0x10);
    Db_SetMailGatewayEnabled(1);
    // Comes after the files and settings above, since the start reads gateways.conf and does
    // nothing useful for these tests unless the gateway is enabled.
    Mail_StartIfEnabled();
    ASSERT_TRUE(Mail_IsStarted());
    smtp_ = std::to_string(Mail_GetSmtpPort());
    pop3_ = std::to_string(Mail_GetPop3Port());
  }
  // Undoes SetUp in reverse: the sockets stop before the base class takes down what the gateway
  // was working with.
  void TearDown() override {
    Mail_StopSockets();
    gwtest::FolderTest::TearDown();
  }
  // The ports as text, ready to be joined into command lines and configuration files.
  std::string smtp_, pop3_;
};

TEST_F(MailClientsThreaded, PythonSmtplibDeliversThroughItsDefaultEhloPath) {
  GW_REQUIRE_TOOL("python3");
  gwtest::WriteFile("send.py", kSendWithSmtplib);
  // The last line has no line end on purpose: smtplib must add CR LF before its closing dot, or
  // the dot would not stand alone on a line and the mail would never end.
  gwtest::WriteFile("mail.eml", "Subject: relay\r\n\r\nline one\r\n.starts with a dot\r\nlast");
  std::string out;
  // One recipient has a route and one has none. smtplib goes on to DATA as long as one is
  // accepted, so the run still exits with 0.
  ASSERT_EQ(gwtest::Run("python3 send.py " + smtp_ + " mail.eml ops@hq.net nobody@else.org", &out), 0) << out;
  // EHLO is refused, so smtplib says HELO instead.
  EXPECT_NE(out.find("reply: b'502 Command not implemented\\r\\n'"), std::string::npos) << out;
  EXPECT_NE(out.find("send: 'helo "), std::string::npos) << out;
  EXPECT_NE(out.find("refused ['nobody@else.org']"), std::string::npos) << out;
  // smtplib doubles the leading dot and ends the data with CR LF . CR LF.
  EXPECT_EQ(gwtest::ReadFile("email/m  10.txt"),
            "Subject: relay\r\n\r\nline one\r\n..starts with a dot\r\nlast\r\n.\r\n");
  // One line only: the refused recipient leaves no trace in the queue.
  EXPECT_EQ(gwtest::ReadFile(kMailQueueFile), "email/m  10.txt ALPHA 0\n");
}

TEST_F(MailClientsThreaded, CurlDeliversOverSmtp) {
  GW_REQUIRE_TOOL("curl");
  gwtest::WriteFile("mail.eml", "From: op@local\r\nSubject: by curl\r\n\r\n.dot first\r\nbye\r\n");
  std::string out;
  // curl takes the path of the URL, here "station", as the name it gives in HELO. Its -v trace
  // marks lines sent with ">" and lines received with "<".
  ASSERT_EQ(gwtest::Run("curl -sS -v --max-time 30 smtp://127.0.0.1:" + smtp_ +
                            "/station --mail-from op@local --mail-rcpt cap@ship.net -T mail.eml",
                        &out),
            0)
      << out;
  EXPECT_NE(out.find("< 502 Command not implemented"), std::string::npos) << out;
  EXPECT_NE(out.find("> HELO station"), std::string::npos) << out;
  // The mail already ends in CR LF, so curl adds only the dot line and no blank line appears
  // before it.
  EXPECT_EQ(gwtest::ReadFile("email/m  10.txt"), "From: op@local\r\nSubject: by curl\r\n\r\n..dot first\r\nbye\r\n.\r\n");
  EXPECT_EQ(gwtest::ReadFile(kMailQueueFile), "email/m  10.txt BRAVO 0\n");
}

TEST_F(MailClientsThreaded, PythonPoplibLogsInAndAWrongPasswordFails) {
  GW_REQUIRE_TOOL("python3");
  gwtest::WriteFile("login.py", kLoginWithPoplib);
  std::string out;
  ASSERT_EQ(gwtest::Run("python3 login.py " + pop3_ + " operator 'hf-radio secret'", &out), 0) << out;
  EXPECT_NE(out.find("welcome b'+OK POP3 Server Ready'"), std::string::npos) << out;
  EXPECT_NE(out.find("stat (0, 0)"), std::string::npos) << out;
  EXPECT_NE(out.find("quit b'+OK'"), std::string::npos) << out;
  // Differs from the right password only in the case of one letter.
  EXPECT_EQ(gwtest::Run("python3 login.py " + pop3_ + " operator 'hf-radio Secret'", &out), 3) << out;
  EXPECT_NE(out.find("refused b'-ERR invalid user name or password'"), std::string::npos) << out;
  // Both passwords tried contain "hf-radio", so this one search covers the good login and the
  // failed one.
  EXPECT_EQ(Display_GetEventText().find("hf-radio"), std::string::npos);
}

TEST_F(MailClientsThreaded, CurlLogsInOverPop3AndAWrongPasswordFails) {
  GW_REQUIRE_TOOL("curl");
  std::string out;
  // A POP3 URL without a message number makes curl ask for the listing, so exit status 0 needs
  // both the login and a well-formed LIST reply.
  EXPECT_EQ(
      gwtest::Run("curl -sS -v --max-time 30 pop3://127.0.0.1:" + pop3_ + "/ -u 'operator:hf-radio secret'", &out), 0)
      << out;
  EXPECT_NE(out.find("< +OK POP3 Server Ready"), std::string::npos) << out;
  EXPECT_NE(out.find("> USER operator"), std::string::npos) << out;
  EXPECT_NE(out.find("> LIST"), std::string::npos) << out;
  EXPECT_NE(out.find("< +OK 0 messages"), std::string::npos) << out;  // an empty mailbox
  // curl's exit status 67: the login was denied.
  EXPECT_EQ(gwtest::Run("curl -sS --max-time 30 pop3://127.0.0.1:" + pop3_ + "/ -u operator:guess", &out), 67) << out;
}

TEST_F(MailClientsThreaded, RawSessionsAndPeersInTheLog) {
  gwtest::RawClient smtp(Mail_GetSmtpPort());
  ASSERT_TRUE(smtp.Ok());
  // The greeting and QUIT's reply name this machine (RFC 5321).
  char host[256] = "";
  // The array starts as zeros and its last byte is held back, so the name stays terminated even if
  // gethostname cuts it short.
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(smtp.ReadUntil("\r\n"), std::string("220 ") + host + " Kestrel ALE mail gateway ready\r\n");
  smtp.Send("EHLO me\r\n");
  EXPECT_EQ(smtp.ReadUntil("\r\n"), "502 Command not implemented\r\n");
  smtp.Send("QUIT\r\n");
  EXPECT_EQ(smtp.ReadUntil("\r\n"), std::string("221 ") + host + " closing connection\r\n");
  EXPECT_TRUE(smtp.ClosedByPeer());
  gwtest::RawClient pop3(Mail_GetPop3Port());
  ASSERT_TRUE(pop3.Ok());
  EXPECT_EQ(pop3.ReadUntil("\r\n"), "+OK POP3 Server Ready\r\n");
  pop3.Send("QUIT\r\n");
  EXPECT_EQ(pop3.ReadUntil("\r\n"), "+OK\r\n");
  EXPECT_TRUE(pop3.ClosedByPeer());
  const std::string log = Display_GetEventText();
  // The search stops at the colon because the client's port differs from run to run.
  EXPECT_NE(log.find("SMTP connection from 127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find("POP3 connection from 127.0.0.1:"), std::string::npos) << log;
  // The log must name the port the system chose, not the 0 from gateways.conf.
  EXPECT_NE(log.find("SMTP listening on 127.0.0.1:" + smtp_), std::string::npos) << log;
}

// The gateway's start clears what a station killed in a mail left: a mail
// file without its queue line.
TEST_F(MailClientsThreaded, TheStartRemovesMailFilesWithoutAQueueLine) {
  // SetUp has already started the gateway. The clearing happens at a start, so the leftovers have
  // to be put in place while it is down.
  Mail_StopSockets();
  gwtest::WriteFile("email/m   7.txt", "Subject: cut off\r\n");
  gwtest::WriteFile("email/m   8.txt", "Subject: queued\r\n.\r\n");
  gwtest::WriteFile(kMailQueueFile, "email/m   8.txt ALPHA 0\n");
  // Drops the lines of the first start, so what is found below comes from the second.
  Display_ResetForTest();
  Mail_StartSockets();
  ASSERT_TRUE(Mail_IsStarted());
  EXPECT_FALSE(gwtest::Exists("email/m   7.txt"));
  EXPECT_TRUE(gwtest::Exists("email/m   8.txt"));
  const std::string log = Display_GetEventText();
  EXPECT_NE(log.find("SMTP mail removed: email/m   7.txt has no queue line"), std::string::npos) << log;
}

TEST_F(MailClientsThreaded, AllowListKeepsOtherAddressesOut) {
  Mail_StopSockets();
  // A list that names only another address shuts out loopback too.
  gwtest::WriteFile("gateways.conf", "smtp-port 0\npop3-port 0\nallow 10.9.8.7\n");
  Mail_StartSockets();
  gwtest::RawClient smtp(Mail_GetSmtpPort());
  // The connection itself succeeds; the gateway turns the peer away afterwards by closing it.
  ASSERT_TRUE(smtp.Ok());
  EXPECT_TRUE(smtp.ClosedByPeer());
  EXPECT_NE(Display_GetEventText().find("SMTP refused connection from 127.0.0.1:"), std::string::npos);
}

TEST_F(MailClientsThreaded, AListenerThatCannotStartLeavesTheOtherRunning) {
  // A port the system has just handed out, so it is known to be usable and will most likely still
  // be free after the stop.
  const std::string taken = smtp_;
  Mail_StopSockets();
  // Something else holds the SMTP port now.
  std::string error;
  const int holder = Tcp_Listen(Tcp_LoopbackAddress(), static_cast<uint16_t>(std::stoi(taken)), 1, &error);
  // Without a working holder the SMTP listener could start, and the checks below would be about
  // nothing.
  ASSERT_GE(holder, 0) << error;
  gwtest::WriteFile("gateways.conf", "smtp-port " + taken + "\npop3-port 0\n");
  Display_ResetForTest();
  Mail_StartSockets();
  // A port of 0 means that listener is not running.
  EXPECT_EQ(Mail_GetSmtpPort(), 0);
  EXPECT_NE(Mail_GetPop3Port(), 0);
  const std::string log = Display_GetEventText();
  EXPECT_NE(log.find("SMTP cannot listen on 127.0.0.1:" + taken + ": Address already in use"), std::string::npos)
      << log;
  // A port number alone would not show that the service answers, so a client reads its greeting.
  gwtest::RawClient pop3(Mail_GetPop3Port());
  EXPECT_EQ(pop3.ReadUntil("\r\n"), "+OK POP3 Server Ready\r\n");
  Tcp_Close(holder);
}

// What the client said and heard, for a failure's message.
std::string Shown(const std::string &out) { return out.size() > 6000 ? out.substr(out.size() - 6000) : out; }

TEST_F(MailClientsThreaded, SwaksSendsAMailThatIsFiled) {
  KESTREL_NEEDS_PROGRAMS("swaks");
  std::string out;
  // The doubled backslashes leave a literal \n in the single-quoted shell argument, which swaks
  // itself turns into line ends.
  ASSERT_EQ(gwtest::Run("swaks --server 127.0.0.1 --port " + smtp_ +
                            " --from op@local --to ops@hq.net --timeout 30 --data 'Subject: by swaks\\n\\nhello from "
                            "swaks\\n.dot first'",
                        &out),
            0)
      << Shown(out);
  // swaks falls back to HELO when EHLO is refused, and ends the data it was
  // given with CR LF . CR LF.
  EXPECT_NE(out.find(" -> HELO "), std::string::npos) << Shown(out);
  EXPECT_NE(out.find("<-  250 OK"), std::string::npos) << Shown(out);
  EXPECT_EQ(gwtest::ReadFile("email/m  10.txt"), "Subject: by swaks\r\n\r\nhello from swaks\r\n..dot first\r\n.\r\n");
  EXPECT_EQ(gwtest::ReadFile(kMailQueueFile), "email/m  10.txt ALPHA 0\n");
}

TEST_F(MailClientsThreaded, MsmtpSendsAMailThatIsFiled) {
  KESTREL_NEEDS_PROGRAMS("msmtp");
  // With auth and tls off, msmtp needs nothing from the EHLO reply that the gateway refuses. The
  // last line makes this account the default, so the command need not name one.
  gwtest::WriteFile("msmtprc",
                    "account gateway\nhost 127.0.0.1\nport " + smtp_ +
                        "\nauth off\ntls off\nfrom op@local\ntimeout 30\naccount default : gateway\n",
                    0600);
  // Written with bare LF; the filed mail has CR LF because msmtp converts the line ends as it
  // sends.
  gwtest::WriteFile("mail.eml", "Subject: by msmtp\n\nhello from msmtp\n.dot first\n");
  std::string out;
  ASSERT_EQ(gwtest::Run("msmtp -C msmtprc -v cap@ship.net < mail.eml", &out), 0) << Shown(out);
  EXPECT_NE(out.find("--> HELO "), std::string::npos) << Shown(out);
  const std::string mail = gwtest::ReadFile("email/m  10.txt");
  // msmtp adds the headers it needs (From, Date, Message-ID) before the mail's own.
  EXPECT_NE(mail.find("\r\nSubject: by msmtp\r\n\r\nhello from msmtp\r\n..dot first\r\n.\r\n"), std::string::npos)
      << mail;
  // "From: op@local" is 14 characters and CR LF makes 16, so this pins the very first line of the
  // mail.
  EXPECT_EQ(mail.substr(0, 16), "From: op@local\r\n") << mail;
  EXPECT_EQ(gwtest::ReadFile(kMailQueueFile), "email/m  10.txt BRAVO 0\n");
}

TEST_F(MailClientsThreaded, SnailSendsAMailThatIsFiled) {
  KESTREL_NEEDS_PROGRAMS("s-nail");
  std::string out;
  // -:/ reads no start-up files; sendwait makes the exit status the delivery's.
  ASSERT_EQ(gwtest::Run("echo 'hello from s-nail' | HOME='" + dir_ +
                            "' s-nail -:/ -Sv15-compat -Smta=smtp://127.0.0.1:" + smtp_ +
                            " -Ssmtp-auth=none -Sfrom=op@local -Ssendwait -s 'by s-nail' ops@hq.net",
                        &out),
            0)
      << Shown(out);
  const std::string mail = gwtest::ReadFile("email/m  10.txt");
  EXPECT_NE(mail.find("Subject: by s-nail\r\n"), std::string::npos) << mail;
  EXPECT_NE(mail.find("\r\n\r\nhello from s-nail\r\n.\r\n"), std::string::npos) << mail;
  EXPECT_EQ(gwtest::ReadFile(kMailQueueFile), "email/m  10.txt ALPHA 0\n");
  // s-nail saves a message it could not send as dead.letter in HOME, which is the test's folder
  // here.
  EXPECT_FALSE(gwtest::Exists("dead.letter"));
}

// fetchmail tries STLS whether or not CAPA offers it unless told the server
// has no TLS (sslproto ""), as the README says; it then logs in and finds the
// mailbox empty (its status 1), and a wrong password is status 3.
TEST_F(MailClientsThreaded, FetchmailWithoutTlsCollectsAndAWrongPasswordFails) {
  KESTREL_NEEDS_PROGRAMS("fetchmail");
  auto rc = [&](const std::string &password) {
    return "poll 127.0.0.1 service " + pop3_ + " protocol pop3 auth password\n  user \"operator\" password \"" +
           password + "\" sslproto \"\"\n";
  };
  // fetchmail refuses a configuration file that others can access, hence the mode.
  gwtest::WriteFile("fetchmailrc", rc("hf-radio secret"), 0600);
  // HOME keeps fetchmail's own files in the test's folder, --nodetach keeps it in the foreground
  // so that its exit status can be read, and --mda cat stops it from looking for a local mail
  // system.
  const std::string run = "HOME='" + dir_ + "' fetchmail -v --nodetach -f fetchmailrc --mda cat";
  std::string out;
  EXPECT_EQ(gwtest::Run(run, &out), 1) << Shown(out);
  EXPECT_NE(out.find("POP3< +OK 0 0"), std::string::npos) << Shown(out);
  EXPECT_NE(out.find("No mail for operator at 127.0.0.1"), std::string::npos) << Shown(out);
  // The password stands only in this file, so the same command serves for the second run.
  gwtest::WriteFile("fetchmailrc", rc("guess"), 0600);
  EXPECT_EQ(gwtest::Run(run, &out), 3) << Shown(out);
  EXPECT_NE(out.find("POP3< -ERR invalid user name or password"), std::string::npos) << Shown(out);
}

TEST_F(MailClientsThreaded, GetmailCollects) {
  KESTREL_NEEDS_PROGRAMS("getmail");
  mkdir("getmail", 0700);
  // getmail does not create a missing mbox file, so an empty one has to be there first.
  gwtest::WriteFile("mbox", "");
  gwtest::WriteFile("getmail/getmailrc",
                    "[retriever]\ntype = SimplePOP3Retriever\nserver = 127.0.0.1\nport = " + pop3_ +
                        "\nusername = operator\npassword = hf-radio secret\n\n[destination]\ntype = Mboxrd\npath = " +
                        dir_ + "/mbox\n\n[options]\nverbose = 2\n",
                    0600);
  std::string out;
  // getmail looks for a relative rcfile name inside its getmaildir, so this is the file written
  // above.
  EXPECT_EQ(gwtest::Run("getmail --getmaildir='" + dir_ + "/getmail' --rcfile=getmailrc", &out), 0) << Shown(out);
  // The count shows that getmail got past the login and read an empty mailbox.
  EXPECT_NE(out.find("0 messages (0 bytes) retrieved, 0 skipped"), std::string::npos) << Shown(out);
}
}  // namespace
