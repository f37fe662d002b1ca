// The POP3 session driven directly: the login against the account file,
// the empty mailbox, and a password that never reaches the console.
#include "datalink/pop3.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(Say(s, "NOOP\r\nRSET\r\nCAPA\r\n"), "+OK\r\n+OK\r\n-ERR Command not implemented\r\n");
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

TEST_F(Pop3Test, LongLinesAreRefused) {
  Pop3Session s;
  s.Greet();
  EXPECT_EQ(Say(s, "USER " + std::string(300, 'u') + "\r\nQUIT\r\n"), "-ERR Line too long\r\n+OK\r\n");
}
}  // namespace
