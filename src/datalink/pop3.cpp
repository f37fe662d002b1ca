/*
 * Runs the server side of a POP3 login dialogue and makes failed logins wait. Feed collects bytes,
 * Run cuts them into lines and Command answers each according to the session state; PASS leads to
 * Pop3_CheckLogin, which reads the account file afresh for each check. After a failure Pop3Guard
 * sets a delay and the session holds its answer, taking no further lines until the caller, guided
 * by HeldMs, calls Release. Sessions given the same guard share its counts, and it has no lock of
 * its own. Greet starts each connection and Close ends it, which gives back a place still held.
 */
#include "datalink/pop3.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <sstream>

#include "core/display/display.h"
#include "datalink/tcp_service.h"
#include "platform/sleep.h"

namespace {
void PrintProblem(const char *what) {
  Display_Print("[%s][LOCAL][%s %s]\n", Display_TimeStamp(), kPop3AccountFile, what);
}

// Reads the account; false (printed) when the file is missing, not private
// or not "user hash".
bool LoadAccount(std::string *user, std::string *hash) {
  // The checks below use fstat on the open descriptor, so the file examined is the file read even
  // if the name is replaced meanwhile. O_NOFOLLOW makes the open fail when the name itself is a
  // symbolic link.
  const int fd = open(kPop3AccountFile, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;  // no account configured: logins fail quietly
  struct stat st{};
  std::string text;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // The mask 077 keeps the group and other bits: mode 0640 leaves 040 and is refused, 0600 leaves
  // 0 and passes.
  if (ok && ((st.st_mode & 077) != 0 || st.st_uid != geteuid())) {
    PrintProblem("must belong to this user with mode 600: POP3 logins refused");
    ok = false;
  }
  if (ok) {
    // Reading stops once 64 KiB are held, which bounds the memory an oversized file can take.
    char buffer[1024];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < 65536) text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  if (!ok) return false;
  std::istringstream lines(text);
  std::string line;
  // The first line that is neither blank nor a comment decides: if it is malformed the login is
  // refused without looking further. The outputs are written only on success.
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string u, h, extra;
    if (!(words >> u) || u[0] == '#') continue;
    if (!(words >> h) || (words >> extra) || h[0] != '$') {
      PrintProblem("needs one line \"user hash\" with a crypt hash (openssl passwd -6): POP3 logins refused");
      return false;
    }
    *user = u;
    *hash = h;
    return true;
  }
  PrintProblem("holds no account: POP3 logins refused");
  return false;
}

// Upper-cases the first word so commands match in any case; an empty line gives an empty verb,
// which matches no command.
std::string Verb(const std::string &line) {
  std::string v;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
    v += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return v;
}

// The text after the verb and its one blank, without the line end; a
// password may begin or end with blanks.
std::string Argument(const std::string &line) {
  const size_t blank = line.find_first_of(" \t");
  if (blank == std::string::npos) return std::string();
  // Only the one blank after the verb goes: "PASS  ab " with its line end yields " ab ", with both
  // outer blanks kept.
  std::string a = line.substr(blank + 1);
  while (!a.empty() && (a.back() == '\n' || a.back() == '\r')) a.pop_back();
  return a;
}

void Wipe(std::string *s) {
  // Writing through a volatile pointer keeps the compiler from dropping these stores as dead ahead
  // of the clear.
  volatile char *p = s->data();
  for (size_t i = 0; i < s->size(); ++i) p[i] = 0;
  s->clear();
}
}  // namespace

bool Pop3_ConstantTimeEquals(const std::string &a, const std::string &b) {
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  // The length difference is recorded up front because the shorter string is padded with zeros
  // below: "a" and "a" plus a NUL byte would otherwise compare equal. The loop never stops early,
  // so the position of a difference does not show in the time.
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
    const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
    diff |= static_cast<unsigned>(x ^ y);
  }
  return diff == 0;
}

bool Pop3_CheckLogin(const std::string &user, const std::string &password) {
  std::string accountUser, hash;
  if (!LoadAccount(&accountUser, &hash)) return false;
  // The password is hashed whether or not the user name matched, so the
  // answer takes as long for a wrong name as for a wrong password.
  crypt_data data{};
  // The stored hash doubles as the setting: crypt_r takes method and salt from it, so the right
  // password reproduces the whole string. A null or a result starting with '*' means that hashing
  // failed.
  const char *out = crypt_r(password.c_str(), hash.c_str(), &data);
  const bool hashOk = out != nullptr && out[0] != '*' && Pop3_ConstantTimeEquals(out, hash);
  const bool userOk = Pop3_ConstantTimeEquals(user, accountUser);
  // Comes after the comparison because the result string lies inside this work area.
  explicit_bzero(&data, sizeof data);
  return hashOk && userOk;
}

// A replacement clock governs only the guard's own ages; Pop3Session times its held answers with
// Platform_MonotonicMs directly.
int64_t Pop3Guard::Now() const { return now_ ? now_() : Platform_MonotonicMs(); }

void Pop3Guard::Clear() {
  entries_.clear();
  trusted_.clear();
  account_ = Entry{0, 0, 0};
  held_ = 0;
  refusedUntold_ = 0;
  // One full gap in the past, so the first refusal line is due at once even if the clock starts at
  // 0: 0 - (-60000) is not below 60000.
  lastRefusalLineMs_ = -kRefusalLineGapMs;
}

// Old entries are removed only when looked up. The pointer returned goes into the vector, so it is
// valid only until entries are next added or erased.
Pop3Guard::Entry *Pop3Guard::Find(uint32_t address) {
  const int64_t now = Now();
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].address != address) continue;
    if (now - entries_[i].lastMs >= kForgetMs) {
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
      return nullptr;
    }
    return &entries_[i];
  }
  return nullptr;
}

int Pop3Guard::AccountFailures() {
  if (account_.failures > 0 && Now() - account_.lastMs >= kForgetMs) account_.failures = 0;
  return account_.failures;
}

int Pop3Guard::Failed(uint32_t address) {
  Entry *e = Find(address);
  if (e == nullptr) {
    // A full table forgets the address that failed longest ago.
    if (entries_.size() >= kMostAddresses) {
      size_t oldest = 0;
      for (size_t i = 1; i < entries_.size(); ++i)
        if (entries_[i].lastMs < entries_[oldest].lastMs) oldest = i;
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
    entries_.push_back(Entry{address, 0, 0});
    e = &entries_.back();
  }
  const int64_t now = Now();
  ++e->failures;
  e->lastMs = now;
  AccountFailures();  // forgets an old count first
  ++account_.failures;
  account_.lastMs = now;
  // With a base of 1000 ms, a first failure from an address that is the fourth on the account
  // gives n = 4, three doublings and 8000 ms. From n = 7 the wait stays at 64000 ms.
  const int n = e->failures > account_.failures ? e->failures : account_.failures;
  const int doublings = n - 1 < kMostDoublings ? n - 1 : kMostDoublings;
  return baseMs_ << doublings;
}

void Pop3Guard::Succeeded(uint32_t address) {
  // Failed adds an address only when Find has none, so at most one entry matches, and the element
  // skipped after an erase cannot be another match.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].address == address) entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  const int64_t now = Now();
  for (Entry &t : trusted_) {
    if (t.address != address) continue;
    // Renewing the time makes the 30 days run from the latest good login, not the first.
    t.lastMs = now;
    return;
  }
  if (trusted_.size() >= kMostTrusted) {
    size_t oldest = 0;
    for (size_t i = 1; i < trusted_.size(); ++i)
      if (trusted_[i].lastMs < trusted_[oldest].lastMs) oldest = i;
    trusted_.erase(trusted_.begin() + static_cast<std::ptrdiff_t>(oldest));
  }
  trusted_.push_back(Entry{address, 0, now});
}

int Pop3Guard::Failures(uint32_t address) {
  const Entry *e = Find(address);
  return e != nullptr ? e->failures : 0;
}

// Entries past their age are ignored, not removed; they stay until a new login renews them or a
// full list pushes them out.
bool Pop3Guard::Trusted(uint32_t address) {
  const int64_t now = Now();
  for (const Entry &t : trusted_)
    if (t.address == address && now - t.lastMs < kTrustMs) return true;
  return false;
}

// Also counts the refusal for the next console line, so it must be called once for each password
// and not as a mere query.
bool Pop3Guard::MayCheck(uint32_t address) {
  if (held_ < kMostHeld || Trusted(address)) return true;
  ++refusedUntold_;
  return false;
}

bool Pop3Guard::RefusalLineDue(int *refused) {
  const int64_t now = Now();
  // Refusals inside the gap keep adding up: five within a minute of the last line and one after it
  // are reported together as 6.
  if (refusedUntold_ == 0 || now - lastRefusalLineMs_ < kRefusalLineGapMs) return false;
  *refused = refusedUntold_;
  refusedUntold_ = 0;
  lastRefusalLineMs_ = now;
  return true;
}

std::string Pop3Session::Greet(uint32_t address, const std::string &peer) {
  state_ = kAuthorization;
  address_ = address;
  peer_ = peer;
  Wipe(&user_);
  haveUser_ = false;
  Wipe(&line_);
  Wipe(&input_);
  lineTooLong_ = false;
  failures_ = 0;
  // Gives back the guard's place if the previous connection ended during a wait without Close.
  DropHeld();
  return "+OK POP3 Server Ready\r\n";
}

void Pop3Session::DropHeld() {
  // A heldUntilMs_ of 0 or more means this session occupies one place in the guard. It is tested
  // before being reset to -1, so each Hold is matched by one Release.
  if (heldUntilMs_ >= 0 && guard_ != nullptr) guard_->Release();
  held_.clear();
  heldQuits_ = false;
  heldUntilMs_ = -1;
}

void Pop3Session::Close() {
  DropHeld();
  Wipe(&user_);
  haveUser_ = false;
  Wipe(&line_);
  Wipe(&input_);
  state_ = kAuthorization;
}

std::string Pop3Session::Feed(const char *bytes, size_t count, bool *quit) {
  input_.append(bytes, count);
  // Bytes sent behind a held answer are kept but not run, so a client cannot get further passwords
  // tried on this connection during the wait.
  if (heldUntilMs_ >= 0) return std::string();
  return Run(quit);
}

int Pop3Session::HeldMs() const {
  if (heldUntilMs_ < 0) return -1;
  const int64_t left = heldUntilMs_ - Platform_MonotonicMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Does not look at the clock: the caller must wait until HeldMs gives 0.
std::string Pop3Session::Release(bool *quit) {
  if (heldUntilMs_ < 0) return std::string();
  std::string replies;
  replies.swap(held_);
  // Must be reset before Run, whose loop takes no input while an answer is held.
  heldUntilMs_ = -1;
  if (guard_ != nullptr) guard_->Release();
  if (heldQuits_) {
    *quit = true;
    return replies;
  }
  return replies + Run(quit);
}

// Takes lines from the waiting input until it is used up, the client quits,
// or a failed login holds its answer.
std::string Pop3Session::Run(bool *quit) {
  std::string replies;
  size_t used = 0;
  while (used < input_.size() && !*quit && heldUntilMs_ < 0) {
    const char c = input_[used++];
    // The 256th character of a line marks it too long; the rest is discarded up to the line feed,
    // so the tail of a long line is not taken for a command.
    if (!lineTooLong_) {
      if (line_.size() < kPop3LineChars) line_ += c;
      else lineTooLong_ = true;
    }
    if (c != '\n') continue;
    lineSeen_ = true;
    if (lineTooLong_) {
      if (trace_) Display_Print("%s", "(POP3 line too long)\n");
      replies += "-ERR Line too long\r\n";
    } else {
      replies += Command(line_, quit);
    }
    Wipe(&line_);
    lineTooLong_ = false;
  }
  // What was taken is wiped: it may hold a password.
  std::string rest = input_.substr(used);
  Wipe(&input_);
  input_.swap(rest);
  return replies;
}

std::string Pop3Session::FailedLogin(bool *quit) {
  static const char kRefused[] = "-ERR invalid user name or password\r\n";
  ++failures_;
  const bool last = failures_ >= kPop3FailuresPerConnection;
  if (last) {
    // The guard has not counted this failure yet, hence the + 1; Failed below does so.
    const int fromAddress = guard_ != nullptr ? guard_->Failures(address_) + 1 : failures_;
    TcpService_Print("POP3", "locked out",
                     (peer_.empty() ? std::string("a client") : peer_) + " after " + std::to_string(failures_) +
                         " failed logins (" + std::to_string(fromAddress) + " in a row from its address)");
  }
  const int delay = guard_ != nullptr ? guard_->Failed(address_) : 0;
  // Without a guard, or with a base delay of 0, the answer goes out at once. Past this point
  // guard_ is therefore not null.
  if (delay <= 0) {
    if (last) *quit = true;
    return kRefused;
  }
  held_ = kRefused;
  heldQuits_ = last;
  heldUntilMs_ = Platform_MonotonicMs() + delay;
  guard_->Hold();
  return std::string();
}

std::string Pop3Session::Command(const std::string &line, bool *quit) {
  // The trace test below compares the upper-cased verb, so a password sent with "pass" is kept out
  // of the trace as well.
  const std::string verb = Verb(line);
  // Traced, the event text shows each command, but never a password.
  if (trace_ && verb == "PASS")
    Display_Print("%s", "PASS\r\n");
  else if (trace_)
    Display_Print("%s", Display_Escape(line.data(), line.size(), true).c_str());
  if (verb == "QUIT") {
    *quit = true;
    return "+OK\r\n";
  }
  // RFC 2449: what the server offers, in either state. No STLS: the server
  // speaks plain TCP on the listen address only.
  if (verb == "CAPA") return "+OK Capability list follows\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n";
  if (state_ == kAuthorization) {
    if (verb == "USER") {
      user_ = Argument(line);
      while (!user_.empty() && (user_.back() == ' ' || user_.back() == '\t')) user_.pop_back();
      haveUser_ = true;
      return "+OK\r\n";
    }
    if (verb == "PASS") {
      std::string password = Argument(line);
      if (guard_ != nullptr && !guard_->MayCheck(address_)) {
        // Many failed logins wait for their answers: a guesser on several
        // connections at once. This password is not even tried.
        Wipe(&password);
        int refused = 0;
        if (guard_->RefusalLineDue(&refused))
          TcpService_Print("POP3", "refused logins unchecked:",
                           std::to_string(refused) + " while " + std::to_string(guard_->Held()) +
                               " failed logins waited for their answers (last from " +
                               (peer_.empty() ? std::string("a client") : peer_) + ")");
        *quit = true;
        return "-ERR Too many failed logins, try again later\r\n";
      }
      // A PASS without a preceding USER counts as a failed login and gets the same answer, though
      // nothing is hashed.
      const bool ok = haveUser_ && Pop3_CheckLogin(user_, password);
      Wipe(&password);
      // Each attempt uses up the name, so a client must send USER again before another PASS.
      haveUser_ = false;
      if (!ok) return FailedLogin(quit);
      if (guard_ != nullptr) guard_->Succeeded(address_);
      state_ = kTransaction;
      return "+OK\r\n";
    }
    if (verb == "STAT" || verb == "LIST" || verb == "UIDL" || verb == "RETR" || verb == "DELE" || verb == "NOOP" ||
        verb == "RSET" || verb == "TOP")
      return "-ERR not logged in\r\n";
    return "-ERR Command not implemented\r\n";
  }
  // The mailbox is always empty.
  if (verb == "STAT") return "+OK 0 0\r\n";
  if (verb == "LIST") return Argument(line).empty() ? "+OK 0 messages\r\n.\r\n" : "-ERR no such message\r\n";
  // "Leave mail on the server" clients list the unique ids first.
  if (verb == "UIDL") return Argument(line).empty() ? "+OK\r\n.\r\n" : "-ERR no such message\r\n";
  if (verb == "RETR" || verb == "DELE" || verb == "TOP") return "-ERR no such message\r\n";
  if (verb == "NOOP" || verb == "RSET") return "+OK\r\n";
  // USER and PASS end here too once logged in, so a session cannot log in twice.
  return "-ERR Command not implemented\r\n";
}
