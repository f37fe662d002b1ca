// The e-mail gateway's POP3 session: a client logs in with the gateway's one
// mail account and always finds an empty mailbox. Replies end with CR LF.
//
// The account is the first line "user hash" of "pop3.account" in the station
// folder; the hash is a crypt(3) hash (for example from `openssl passwd -6`),
// never the password itself. The file must be the station user's and
// readable by nobody else (mode 0600). Without a usable file every login
// fails.
//
// Guessing is slowed down (Pop3Guard): the answer to a failed login waits,
// longer with each failure on the account or from the same address, and a
// connection is closed after its third failure (one console line says so).
// The wait holds no server slot: other clients are served meanwhile.
//
// CAPA (RFC 2449) names what the server offers: USER, UIDL and TOP.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr const char *kPop3AccountFile = "pop3.account";
constexpr size_t kPop3LineChars = 255;  // a command line with its CR LF
constexpr int kPop3FailuresPerConnection = 3;

// True when user and password match the account; the comparison takes the
// same time whichever part differs. Problems with the file are printed.
bool Pop3_CheckLogin(const std::string &user, const std::string &password);
// Equal strings, in a time that depends only on their lengths.
bool Pop3_ConstantTimeEquals(const std::string &a, const std::string &b);

// Failed logins, by client address and for the account. The answer to a
// failed login waits base x 2^(n-1) ms, at most 64 x base, where n counts the
// failures in a row from that address or on the account, whichever is more,
// so a guesser gains nothing by changing its address. Only failures wait: a
// right password is answered at once. A good login starts its address again
// (not the account); an hour without failure starts either again.
//
// A guesser on many connections at once could still try passwords while its
// earlier answers wait; while kMostHeld answers wait, a password from an
// address that has not logged in before is not checked at all.
class Pop3Guard {
 public:
  static constexpr int kMostDoublings = 6;
  static constexpr int64_t kForgetMs = 3600 * 1000;
  static constexpr size_t kMostAddresses = 1024;
  static constexpr int kMostHeld = 8;
  static constexpr size_t kMostTrusted = 64;
  static constexpr int64_t kTrustMs = 30LL * 24 * 3600 * 1000;
  static constexpr int64_t kRefusalLineGapMs = 60 * 1000;

  explicit Pop3Guard(int baseDelayMs = 1000, int64_t (*nowMs)() = nullptr) : baseMs_(baseDelayMs), now_(nowMs) {}
  void SetBaseDelayMs(int ms) { baseMs_ = ms; }
  void Clear();
  // A failure from address: how long its answer waits.
  int Failed(uint32_t address);
  void Succeeded(uint32_t address);
  // Failures in a row from address, and on the account, that still count.
  int Failures(uint32_t address);
  int AccountFailures();
  // Whether a password from address is checked now.
  bool MayCheck(uint32_t address);
  // A failed login's answer begins or ends its wait.
  void Hold() { ++held_; }
  void Release() {
    if (held_ > 0) --held_;
  }
  int Held() const { return held_; }
  // Passwords refused unchecked: true when a console line is due, with the
  // number refused since the last one.
  bool RefusalLineDue(int *refused);

 private:
  struct Entry {
    uint32_t address;
    int failures;
    int64_t lastMs;
  };
  int64_t Now() const;
  Entry *Find(uint32_t address);
  bool Trusted(uint32_t address);

  int baseMs_;
  int64_t (*now_)();
  std::vector<Entry> entries_;
  Entry account_{0, 0, 0};
  std::vector<Entry> trusted_;  // addresses that logged in, and when last
  int held_ = 0;
  int refusedUntold_ = 0;
  int64_t lastRefusalLineMs_ = -kRefusalLineGapMs;
};

class Pop3Session {
 public:
  // Without a guard failed logins are answered at once (the tests of the
  // dialogue); the connection closes after the third all the same.
  explicit Pop3Session(Pop3Guard *guard = nullptr) : guard_(guard) {}
  void SetTrace(bool on) { trace_ = on; }
  // A new client: the state is cleared and the greeting returned.
  std::string Greet(uint32_t address = 0, const std::string &peer = std::string());
  // Client bytes in; the replies out. *quit becomes true after QUIT, or with
  // the answer to the last failure a connection may have. A failed login's
  // answer is held (HeldMs): the bytes after it wait until it is released.
  std::string Feed(const char *bytes, size_t count, bool *quit);
  // Milliseconds until the held answer may go, -1 when none is held.
  int HeldMs() const;
  // The held answer and the replies to the bytes that waited behind it.
  std::string Release(bool *quit);
  // The client went away: a held answer no longer waits.
  void Close();
  bool LoggedIn() const { return state_ == kTransaction; }
  // True once a whole line came since the last call.
  bool TakeLineSeen() {
    const bool seen = lineSeen_;
    lineSeen_ = false;
    return seen;
  }

 private:
  enum State { kAuthorization = 1, kTransaction = 2 };
  std::string Command(const std::string &line, bool *quit);
  std::string FailedLogin(bool *quit);
  std::string Run(bool *quit);
  void DropHeld();

  Pop3Guard *guard_;
  bool trace_ = false;
  State state_ = kAuthorization;
  uint32_t address_ = 0;
  std::string peer_;
  std::string user_;
  bool haveUser_ = false;
  std::string line_;
  bool lineTooLong_ = false;
  bool lineSeen_ = false;
  int failures_ = 0;
  std::string input_;      // bytes not yet taken (behind a held answer)
  std::string held_;       // the held answer
  bool heldQuits_ = false;
  int64_t heldUntilMs_ = -1;
};
