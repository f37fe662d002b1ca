// The e-mail gateway's POP3 session: a client logs in with the gateway's one
// mail account and always finds an empty mailbox. Replies end with CR LF.
//
// The account is the first line "user hash" of "pop3.account" in the station
// folder; the hash is a crypt(3) hash (for example from `openssl passwd -6`),
// never the password itself. The file must be the station user's and
// readable by nobody else (mode 0600). Without a usable file every login
// fails.
#pragma once
#include <string>

constexpr const char *kPop3AccountFile = "pop3.account";
constexpr size_t kPop3LineChars = 255;  // a command line with its CR LF

// True when user and password match the account; the comparison takes the
// same time whichever part differs. Problems with the file are printed.
bool Pop3_CheckLogin(const std::string &user, const std::string &password);
// Equal strings, in a time that depends only on their lengths.
bool Pop3_ConstantTimeEquals(const std::string &a, const std::string &b);

class Pop3Session {
 public:
  // A new client: the state is cleared and the greeting returned.
  std::string Greet();
  // Client bytes in; the replies out. *quit becomes true after QUIT.
  std::string Feed(const char *bytes, size_t count, bool *quit);
  bool LoggedIn() const { return state_ == kTransaction; }

 private:
  enum State { kAuthorization = 1, kTransaction = 2 };
  std::string Command(const std::string &line, bool *quit);

  State state_ = kAuthorization;
  std::string user_;
  bool haveUser_ = false;
  std::string line_;
  bool lineTooLong_ = false;
};
