// The POP3 session driven directly: the login against the account file,
// the empty mailbox, and a password that never reaches the console.
#include "datalink/pop3.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/display/display.h"
#include "gateway_test_util.h"

namespace {
// "hf-radio secret" hashed by `openssl passwd -6 -salt kestrelsalt`.
const char kHash[] =
    "$6$kestrelsalt$iLke1RPGDVk8L3X7fLWUTDSvOq41aBwUPPdQaOWn5MTTzlwY8M21fLTdBg/pFZDSvTG2XtraMivlPwgJcDy../";
// The same password by `openssl passwd -5 -salt abc`.
const char kSha256Hash[] = "$5$abc$6kcQr2zDkpBgdatkaMrKeocYrtioSX9AH4MYIjXCnN.";

class Pop3Test : public gwtest::FolderTest {
 protected:
  std::string Say(Pop3Session &s, const std::string &bytes) {
    bool quit = false;
    std::string r = s.Feed(bytes.data(), bytes.size(), &quit);
    quit_ = quit;
    return r;
  }
  void Account(const std::string &text, mode_t mode = 0600) { gwtest::WriteFile(kPop3AccountFile, text, mode); }
  bool quit_ = false;
};

TEST_F(Pop3Test, LoginThenAnEmptyMailbox) {
  Account(std::string("# the gateway's account\noperator ") + kHash + "\n");
  Pop3Session s;
  s.SetTrace(true);
  EXPECT_EQ(s.Greet(), "+OK POP3 Server Ready\r\n");
  EXPECT_EQ(Say(s, "STAT\r\n"), "-ERR not logged in\r\n");
  EXPECT_EQ(Say(s, "USER operator\r\n"), "+OK\r\n");
  EXPECT_EQ(Say(s, "PASS hf-radio secret\r\n"), "+OK\r\n");
  EXPECT_TRUE(s.LoggedIn());
  EXPECT_EQ(Say(s, "STAT\r\n"), "+OK 0 0\r\n");
  EXPECT_EQ(Say(s, "list\r\n"), "+OK 0 messages\r\n.\r\n");
  EXPECT_EQ(Say(s, "LIST 1\r\nRETR 1\r\nDELE 1\r\n"),
            "-ERR no such message\r\n-ERR no such message\r\n-ERR no such message\r\n");
  // RFC 2449: what the server offers; never STLS (it has no TLS).
  EXPECT_EQ(Say(s, "NOOP\r\nRSET\r\nCAPA\r\n"),
            "+OK\r\n+OK\r\n+OK Capability list follows\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n");
  EXPECT_EQ(Say(s, "TOP 1 0\r\n"), "-ERR no such message\r\n");
  // An empty listing lets "leave mail on the server" clients go on.
  EXPECT_EQ(Say(s, "UIDL\r\nuidl 1\r\n"), "+OK\r\n.\r\n-ERR no such message\r\n");
  EXPECT_EQ(Say(s, "QUIT\r\n"), "+OK\r\n");
  EXPECT_TRUE(quit_);
  const std::string text = Display_GetEventText();
  EXPECT_EQ(text.find("hf-radio"), std::string::npos) << text;
  EXPECT_NE(text.find("USER operator"), std::string::npos);
}

TEST_F(Pop3Test, WrongPasswordOrUserFails) {
  Account(std::string("operator ") + kHash + "\n");
  struct Case {
    const char *user;
    const char *password;
    bool ok;
  } cases[] = {
      {"operator", "hf-radio secret", true},
      {"operator", "hf-radio secreT", false},
      {"operator", "hf-radio secret ", false},  // a trailing blank is part of the password
      {"operator", "", false},
      {"Operator", "hf-radio secret", false},
      {"operato", "hf-radio secret", false},
      {"operatorx", "hf-radio secret", false},
  };
  for (const Case &c : cases) {
    Pop3Session s;
    s.Greet();
    Say(s, std::string("USER ") + c.user + "\r\n");
    EXPECT_EQ(Say(s, std::string("PASS ") + c.password + "\r\n"),
              c.ok ? "+OK\r\n" : "-ERR invalid user name or password\r\n")
        << c.user << " / " << c.password;
    EXPECT_EQ(s.LoggedIn(), c.ok);
  }
  Pop3Session s;
  s.Greet();
  EXPECT_EQ(Say(s, "PASS hf-radio secret\r\n"), "-ERR invalid user name or password\r\n");  // no USER
}

TEST_F(Pop3Test, OtherCryptHashesWork) {
  Account(std::string("operator ") + kSha256Hash + "\n");
  EXPECT_TRUE(Pop3_CheckLogin("operator", "hf-radio secret"));
  EXPECT_FALSE(Pop3_CheckLogin("operator", "hf-radio"));
}

TEST_F(Pop3Test, WithoutAUsableAccountEveryLoginFails) {
  EXPECT_FALSE(Pop3_CheckLogin("operator", "hf-radio secret"));  // no file
  Account(std::string("operator ") + kHash + "\n", 0644);       // readable by others
  EXPECT_FALSE(Pop3_CheckLogin("operator", "hf-radio secret"));
  EXPECT_NE(Display_GetEventText().find("pop3.account must belong to this user with mode 600"), std::string::npos);
  Account("operator hf-radio-secret\n");  // a password in clear is not taken
  EXPECT_FALSE(Pop3_CheckLogin("operator", "hf-radio-secret"));
  EXPECT_NE(Display_GetEventText().find("needs one line \"user hash\""), std::string::npos);
  Account("# nothing here\n");
  EXPECT_FALSE(Pop3_CheckLogin("", ""));
  Account("operator $6$broken\n");
  EXPECT_FALSE(Pop3_CheckLogin("operator", "$6$broken"));
  EXPECT_EQ(Display_GetEventText().find("hf-radio-secret"), std::string::npos);
}

TEST(Pop3Compare, ConstantTimeEqualsIsPlainEquality) {
  EXPECT_TRUE(Pop3_ConstantTimeEquals("", ""));
  EXPECT_TRUE(Pop3_ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(Pop3_ConstantTimeEquals("abc", "abd"));
  EXPECT_FALSE(Pop3_ConstantTimeEquals("abc", "ab"));
  EXPECT_FALSE(Pop3_ConstantTimeEquals("ab", "abc"));
  EXPECT_FALSE(Pop3_ConstantTimeEquals(std::string("a\0b", 3), std::string("a\0c", 3)));
  EXPECT_FALSE(Pop3_ConstantTimeEquals(std::string("a\0", 2), "a"));
}

// CAPA is answered before the login too (fetchmail asks first), and the
// commands of the transaction state are refused there.
TEST_F(Pop3Test, CapaBeforeTheLogin) {
  Pop3Session s;
  s.Greet();
  EXPECT_EQ(Say(s, "capa\r\n"), "+OK Capability list follows\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n");
  EXPECT_EQ(Say(s, "TOP 1 0\r\nSTLS\r\n"), "-ERR not logged in\r\n-ERR Command not implemented\r\n");
}

TEST_F(Pop3Test, LongLinesAreRefused) {
  Pop3Session s;
  s.Greet();
  EXPECT_EQ(Say(s, "USER " + std::string(300, 'u') + "\r\nQUIT\r\n"), "-ERR Line too long\r\n+OK\r\n");
}
}  // namespace

namespace {
int64_t g_guardNow = 0;
int64_t GuardClock() { return g_guardNow; }
}  // namespace

// The guard's schedule on an injected clock: 1 s, 2 s, 4 s ... up to 64 s per
// failed login on the account; 1000 guesses, each made as soon as the last
// answer came and three per connection, take 127 + 993 x 64 s, almost 18
// hours, from one address or each from another (the account counts them
// all). A login that succeeds starts its address again but not the account;
// an hour without failure starts both again.
TEST(Pop3GuardSchedule, ThousandGuessesTakeHoursFromOneAddressOrFromMany) {
  for (const bool rotating : {false, true}) {
    SCOPED_TRACE(rotating ? "a new address for each guess" : "one address");
    g_guardNow = 1000000;
    Pop3Guard guard(1000, GuardClock);
    const uint32_t attacker = 0x0300007F, owner = 0x0100007F;
    int64_t totalMs = 0;
    for (uint32_t i = 0; i < 1000; ++i) {
      // 127.0.1.x, 127.0.2.x ... in network byte order
      const uint32_t from = rotating ? 0x0000007F | ((1 + i / 250) << 16) | ((1 + i % 250) << 24) : attacker;
      const int delay = guard.Failed(from);
      const int expected = i < 6 ? 1000 << i : 64000;
      ASSERT_EQ(delay, expected) << "guess " << i + 1;
      g_guardNow += delay;
      totalMs += delay;
    }
    EXPECT_EQ(totalMs, 127000 + 993LL * 64000);
    std::printf("1000 POP3 guesses from %s: %.1f hours of delays\n", rotating ? "1000 addresses" : "one address",
                totalMs / 3600000.0);
    EXPECT_EQ(guard.Failures(attacker), rotating ? 0 : 1000);
    EXPECT_EQ(guard.AccountFailures(), 1000);
    // The owner's typing error waits as long; its good login clears its
    // address, not the account.
    EXPECT_EQ(guard.Failed(owner), 64000);
    guard.Succeeded(owner);
    EXPECT_EQ(guard.Failures(owner), 0);
    EXPECT_EQ(guard.AccountFailures(), 1001);
    const int64_t lastFailure = g_guardNow;  // the owner's; the guesser's came 64 s before
    g_guardNow = lastFailure - 64000 + Pop3Guard::kForgetMs - 1;
    EXPECT_EQ(guard.AccountFailures(), 1001);
    EXPECT_EQ(guard.Failures(attacker), rotating ? 0 : 1000);
    g_guardNow = lastFailure + Pop3Guard::kForgetMs;
    EXPECT_EQ(guard.AccountFailures(), 0);
    EXPECT_EQ(guard.Failures(attacker), 0);
    EXPECT_EQ(guard.Failed(attacker), 1000);
  }
}

// While kMostHeld failed logins wait for their answers (a guesser on many
// connections at once), a password from an address that never logged in is
// not checked; one from an address that did is.
TEST(Pop3GuardSchedule, ManyHeldAnswersStopChecksFromAddressesThatNeverLoggedIn) {
  g_guardNow = 1000000;
  Pop3Guard guard(1000, GuardClock);
  const uint32_t owner = 0x0100007F, guesser = 0x0300007F, stranger = 0x0400007F;
  guard.Succeeded(owner);
  for (int i = 0; i < Pop3Guard::kMostHeld; ++i) {
    EXPECT_TRUE(guard.MayCheck(guesser)) << i;
    guard.Failed(guesser);
    guard.Hold();
  }
  EXPECT_FALSE(guard.MayCheck(guesser));
  EXPECT_FALSE(guard.MayCheck(stranger));
  EXPECT_TRUE(guard.MayCheck(owner));
  int refused = 0;
  EXPECT_TRUE(guard.RefusalLineDue(&refused));
  EXPECT_EQ(refused, 2);
  EXPECT_FALSE(guard.MayCheck(stranger));
  EXPECT_FALSE(guard.RefusalLineDue(&refused));  // one line a minute
  g_guardNow += Pop3Guard::kRefusalLineGapMs;
  EXPECT_TRUE(guard.RefusalLineDue(&refused));
  EXPECT_EQ(refused, 1);
  guard.Release();
  EXPECT_TRUE(guard.MayCheck(stranger));
  // A trust lasts 30 days from the last good login.
  g_guardNow += Pop3Guard::kTrustMs;
  guard.Hold();
  EXPECT_FALSE(guard.MayCheck(owner));
}

// The session holds a failed login's answer for the guard's delay (the
// service releases it when due); what the client sent behind it waits; the
// third failure's answer ends the connection.
TEST_F(Pop3Test, AFailedLoginsAnswerIsHeldAndTheThirdEndsTheConnection) {
  Account(std::string("operator ") + kHash + "\n");
  Pop3Guard guard(40000);
  Pop3Session s(&guard);
  s.Greet(0x0100007F, "127.0.0.1:5000");
  EXPECT_EQ(Say(s, "USER operator\r\nPASS wrong\r\nUSER operator\r\n"), "+OK\r\n");
  EXPECT_GT(s.HeldMs(), 30000);
  EXPECT_LE(s.HeldMs(), 40000);
  EXPECT_EQ(Say(s, "PASS wrong\r\n"), "");  // behind the held answer
  bool quit = false;
  EXPECT_EQ(s.Release(&quit), "-ERR invalid user name or password\r\n+OK\r\n");
  EXPECT_FALSE(quit);
  EXPECT_EQ(guard.Failures(0x0100007F), 2);
  EXPECT_GT(s.HeldMs(), 70000);  // the second failure from the address: 80 s
  EXPECT_EQ(s.Release(&quit), "-ERR invalid user name or password\r\n");
  EXPECT_EQ(s.HeldMs(), -1);
  EXPECT_EQ(Say(s, "USER operator\r\nPASS wrong\r\n"), "+OK\r\n");
  EXPECT_GT(s.HeldMs(), 150000);
  EXPECT_EQ(s.Release(&quit), "-ERR invalid user name or password\r\n");
  EXPECT_TRUE(quit);
  EXPECT_NE(Display_GetEventText().find("POP3 locked out 127.0.0.1:5000 after 3 failed logins (3 in a row"),
            std::string::npos)
      << Display_GetEventText();
  // The right password on a new connection: the address starts again.
  Pop3Session next(&guard);
  next.Greet(0x0100007F, "127.0.0.1:5001");
  EXPECT_EQ(Say(next, "USER operator\r\nPASS hf-radio secret\r\n"), "+OK\r\n+OK\r\n");
  EXPECT_EQ(guard.Failures(0x0100007F), 0);
  // Without a guard the answer is at once, and the third still ends it.
  Pop3Session plain;
  plain.Greet();
  std::string all;
  for (int i = 0; i < 3; ++i) all += Say(plain, "USER operator\r\nPASS wrong\r\n");
  EXPECT_TRUE(quit_);
  EXPECT_EQ(all, "+OK\r\n-ERR invalid user name or password\r\n+OK\r\n-ERR invalid user name or password\r\n"
                 "+OK\r\n-ERR invalid user name or password\r\n");
}
