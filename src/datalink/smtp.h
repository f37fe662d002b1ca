// The e-mail gateway's SMTP session: accepts mail for recipients whose domain
// has a route, writes each mail to "email/m%4X.txt" (the bytes after DATA up
// to and including the line "." that ends it, as received: CR LF . CR LF, or
// LF . LF from a client that ends its lines with LF alone) and, once the file
// is safely written, appends one line "file address 0" per recipient to
// "email/mtxq.txt". Replies are the codes of the gateway's design with the
// text RFC 5321 asks for, each ended by CR LF; commands out of order get 503,
// and a client that sends kSmtpCommandsWithoutMail commands without a mail
// is closed with 421.
//
// The session is plain state: it is fed the client's bytes and returns the
// replies, so it can be driven without a socket.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

constexpr const char *kMailQueueFile = "email/mtxq.txt";
constexpr size_t kSmtpLineChars = 512;   // a command line with its CR LF
constexpr size_t kSmtpRecipients = 100;  // recipients of one mail
// Commands other than the steps of a mail (MAIL, its recipients up to
// kSmtpRecipients, DATA) that a client may send without a mail coming: a
// normal delivery needs two or three (HELO, QUIT).
constexpr int kSmtpCommandsWithoutMail = 20;

struct SmtpLimits {
  long maxMailBytes = 1048576;
  int maxMailFiles = 1000;
  bool trace = false;  // the whole dialogue on the console, not one line per mail
  std::string host;    // the name the replies give; empty: this machine's
};

// "email/m%4X.txt" of a counter value (hexadecimal, space-padded to four).
std::string Smtp_MailFileName(unsigned counter);
// Mail files now in email/ (names m, hexadecimal digits or blanks, .txt).
int Smtp_CountMailFiles();
// Removes the mail files that no line of the queue names, each with a console
// line: what a stop in the middle of a mail leaves (killed during DATA, or
// between the file's last byte and its queue line). Its client had no 250 and
// sends the mail again, and its recipients were to be in the queue line.
// Nothing is removed when the queue cannot be read. Returns how many were.
int Smtp_RemoveUnqueuedMailFiles();

class SmtpSession {
 public:
  explicit SmtpSession(const SmtpLimits &limits = SmtpLimits()) : limits_(limits) {}
  ~SmtpSession() { Abort(); }
  SmtpSession(const SmtpSession &) = delete;
  SmtpSession &operator=(const SmtpSession &) = delete;

  void SetLimits(const SmtpLimits &limits) {
    limits_ = limits;
    hostName_.clear();
  }
  // A new client: the state is cleared and the greeting returned.
  std::string Greet(const std::string &peer = std::string());
  // Client bytes in; the replies out. *quit becomes true after QUIT.
  std::string Feed(const char *bytes, size_t count, bool *quit);
  // The client went away: a mail being received is removed, nothing queued.
  void Abort();
  // The 421 line a client gets when the server closes its connection.
  std::string Farewell(const char *why) const;
  // True once a whole line (command or mail) came since the last call.
  bool TakeLineSeen() {
    const bool seen = lineSeen_;
    lineSeen_ = false;
    return seen;
  }

 private:
  std::string Command(const std::string &line, bool *quit);
  std::string Verb(const std::string &verb, const std::string &line, bool *quit);
  std::string Data();
  std::string DataByte(char c);  // a reply when the mail ended with this byte
  std::string FinishMail();
  void Summary(const char *what, const std::string &detail);
  void NextMailFile();
  void RemoveMail();
  void EndTransaction();
  const std::string &Host() const;

  void Progress() { lineSeen_ = true; }

  SmtpLimits limits_;
  bool lineSeen_ = false;
  bool inData_ = false;
  std::string line_;
  bool lineTooLong_ = false;
  std::string mailName_;  // from HELO or RSET; used up by DATA
  bool mailFrom_ = false;       // a transaction is open (MAIL taken)
  size_t recipientsTried_ = 0;  // RCPT commands in it
  std::vector<std::string> recipients_;
  int commandsWithoutMail_ = 0;
  std::FILE *file_ = nullptr;
  std::string fileName_;
  long size_ = 0;
  std::string peer_;
  bool tooBig_ = false;
  bool writeFailed_ = false;
  // Where the mail's last line stands: at its start, after a "." there,
  // after "." and CR (a LF then ends the mail).
  enum { kInLine, kLineStart, kDot, kDotCr } dataState_ = kInLine;
  mutable std::string hostName_;  // Host()'s answer once asked
};
