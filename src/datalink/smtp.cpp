/*
 * Takes a client's SMTP bytes, turns each mail into a file under email/, and hands it on through
 * the queue file. Feed sends a byte either to the command line being collected, which Command and
 * Verb answer, or, once DATA is accepted, to DataByte until the closing dot. FinishMail syncs the
 * file to disk before it appends the queue lines, and 250 is returned only after both. A mail file
 * without a queue line is therefore an unfinished one, which is what the clean-up function relies
 * on.
 */
#include "datalink/smtp.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>

#include "core/db/db.h"
#include "core/display/display.h"
#include "datalink/mail_route.h"
#include "datalink/tcp_service.h"
#include "platform/tcp.h"

namespace {
// Nine characters is "m", four digits or blanks and ".txt"; longer names pass too, as a counter
// above FFFF prints five digits. The queue file's own name, mtxq.txt, fails, so it is neither
// counted nor removed as a mail.
bool IsMailFileName(const char *name) {
  const size_t n = std::strlen(name);
  if (n < 9 || name[0] != 'm' || std::strcmp(name + n - 4, ".txt") != 0) return false;
  for (size_t i = 1; i < n - 4; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i])) && name[i] != ' ') return false;
  return true;
}

// The verb of a command line, upper-cased; clients may send any case.
std::string VerbOf(const std::string &line) {
  std::string v;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
    v += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return v;
}

// Appends every line in one write, so the queue never holds part of a mail's lines.
bool AppendQueueLines(const std::string &lines) {
  const int fd = open(kMailQueueFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const ssize_t n = write(fd, lines.data(), lines.size());
  const bool ok = n == static_cast<ssize_t>(lines.size()) && fsync(fd) == 0;
  // The close comes first in the expression so that the descriptor is released even when the write
  // failed.
  return close(fd) == 0 && ok;
}

// A trial at RCPT, so the client hears of the trouble before it sends the mail. It may create the
// file but writes nothing, and on failure errno is left for the caller's message.
bool QueueFileOpens() {
  const int fd = open(kMailQueueFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}
}  // namespace

std::string Smtp_MailFileName(unsigned counter) {
  char name[32];
  // The width is a minimum: 42 gives "email/m  2A.txt", 65536 gives "email/m10000.txt".
  std::snprintf(name, sizeof name, "email/m%4X.txt", counter);
  return name;
}

int Smtp_CountMailFiles() {
  DIR *dir = opendir("email");
  if (dir == nullptr) return 0;
  int n = 0;
  while (dirent *e = readdir(dir))
    if (IsMailFileName(e->d_name)) ++n;
  closedir(dir);
  return n;
}

// Must not run while a session is receiving a mail: that file has no queue line yet and would be
// removed.
int Smtp_RemoveUnqueuedMailFiles() {
  std::set<std::string> queued;
  if (std::FILE *q = std::fopen(kMailQueueFile, "rb")) {
    char line[1024];
    while (std::fgets(line, sizeof line, q) != nullptr) {
      // "email/m  2A.txt ADDRESS 0": the name has blanks of its own.
      const char *end = std::strstr(line, ".txt ");
      if (end != nullptr) queued.emplace(line, static_cast<size_t>(end + 4 - line));
    }
    // A read error ends the loop just as the end of the file does; going on with a partial set
    // would delete queued mails.
    const bool failed = std::ferror(q) != 0;
    std::fclose(q);
    if (failed) return 0;
  } else if (errno != ENOENT) {
    return 0;
  }
  DIR *dir = opendir("email");
  if (dir == nullptr) return 0;
  // Paths are gathered first and unlinked after closedir, so the directory does not change while
  // it is being read.
  std::vector<std::string> unqueued;
  while (dirent *e = readdir(dir)) {
    if (!IsMailFileName(e->d_name)) continue;
    const std::string path = std::string("email/") + e->d_name;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && queued.count(path) == 0) unqueued.push_back(path);
  }
  closedir(dir);
  std::sort(unqueued.begin(), unqueued.end());
  int removed = 0;
  for (const std::string &path : unqueued) {
    if (unlink(path.c_str()) != 0) continue;
    ++removed;
    TcpService_Print("SMTP", "mail removed:", path + " has no queue line (a mail cut off by an earlier stop)");
  }
  return removed;
}

const std::string &SmtpSession::Host() const {
  if (hostName_.empty()) hostName_ = limits_.host.empty() ? Tcp_HostName() : limits_.host;
  return hostName_;
}

std::string SmtpSession::Greet(const std::string &peer) {
  // Comes before peer_ is replaced, so that the console line for an abandoned mail names the
  // client that sent it.
  Abort();
  peer_ = peer;
  line_.clear();
  lineTooLong_ = false;
  mailName_.clear();
  EndTransaction();
  commandsWithoutMail_ = 0;
  return "220 " + Host() + " Kestrel ALE mail gateway ready\r\n";
}

std::string SmtpSession::Farewell(const char *why) const {
  return "421 " + Host() + " " + why + ", closing connection\r\n";
}

void SmtpSession::EndTransaction() {
  mailFrom_ = false;
  recipientsTried_ = 0;
  recipients_.clear();
}

std::string SmtpSession::Feed(const char *bytes, size_t count, bool *quit) {
  if (limits_.trace) Display_Print("%s", Display_Escape(bytes, count, true).c_str());
  std::string replies;
  // Stops at *quit, so bytes sent behind a QUIT are not run. The caller passes *quit as false, or
  // nothing is read.
  for (size_t i = 0; i < count && !*quit; ++i) {
    const char c = bytes[i];
    if (inData_) {
      // Each line of a mail counts as progress, although no reply is due until its end.
      if (c == '\n') Progress();
      replies += DataByte(c);
      continue;
    }
    if (!lineTooLong_) {
      if (line_.size() < kSmtpLineChars) line_ += c;
      else lineTooLong_ = true;
    }
    if (c != '\n') continue;
    Progress();
    if (lineTooLong_) replies += "500 Line too long\r\n";
    else replies += Command(line_, quit);
    line_.clear();
    lineTooLong_ = false;
  }
  return replies;
}

void SmtpSession::NextMailFile() {
  int counter = 0;
  // Reading and advancing the counter is one job on the worker, so no other worker job can come
  // between and take the same number.
  TcpService_RunOnWorker([&counter] {
    counter = Db_GetMailFileCounter();
    Db_SetMailFileCounter(counter + 1);
  });
  mailName_ = Smtp_MailFileName(static_cast<unsigned>(counter));
}

void SmtpSession::Summary(const char *what, const std::string &detail) {
  TcpService_Print("SMTP", what, detail + (peer_.empty() ? "" : " (from " + peer_ + ")"));
}

std::string SmtpSession::Command(const std::string &line, bool *quit) {
  const std::string verb = VerbOf(line);
  const std::string reply = Verb(verb, line, quit);
  // The steps of a mail are its work; anything else (refused steps, NOOP,
  // RSET, unknown verbs ...) is talk without a mail.
  const bool work = (verb == "MAIL" && reply[0] == '2') || (verb == "DATA" && reply[0] == '3') ||
                    (verb == "RCPT" && reply.compare(0, 3, "503") != 0 && reply.compare(0, 3, "452") != 0);
  // The twentieth command without a mail still gets its reply; the twenty-first has been run, but
  // its reply is replaced by the 421. A RCPT refused with 550 counts as work, one refused with 503
  // does not.
  if (work || *quit || ++commandsWithoutMail_ <= kSmtpCommandsWithoutMail) return reply;
  Summary("closed connection:", std::to_string(kSmtpCommandsWithoutMail) + " commands without a mail");
  *quit = true;
  return Farewell("Too many commands without a mail");
}

std::string SmtpSession::Verb(const std::string &verb, const std::string &line, bool *quit) {
  if (verb == "HELO" || verb == "RSET") {
    NextMailFile();
    EndTransaction();
    return verb == "HELO" ? "250 " + Host() + "\r\n" : "250 OK\r\n";
  }
  if (verb == "MAIL") {
    if (mailFrom_) return "503 Nested MAIL command\r\n";
    EndTransaction();
    mailFrom_ = true;
    return "250 OK\r\n";
  }
  if (verb == "RCPT") {
    if (!mailFrom_) return "503 Need MAIL before RCPT\r\n";
    // Counted before the checks, so DATA after nothing but refused recipients gets 554 from Data,
    // not 503.
    ++recipientsTried_;
    if (recipients_.size() >= kSmtpRecipients) return "452 Too many recipients\r\n";
    std::string address;
    if (!Mail_LookupRoute(line, &address)) return "550 No ALE Address map\r\n";
    if (!QueueFileOpens()) {
      Summary("mail refused:", std::string(kMailQueueFile) + " cannot be opened: " + std::strerror(errno));
      return "550 Unable to open ALE Queue File\r\n";
    }
    recipients_.push_back(address);
    return "250 OK\r\n";
  }
  if (verb == "DATA") {
    if (!mailFrom_) return "503 Need MAIL before DATA\r\n";
    if (recipientsTried_ == 0) return "503 Need RCPT before DATA\r\n";
    return Data();
  }
  if (verb == "QUIT") {
    *quit = true;
    return "221 " + Host() + " closing connection\r\n";
  }
  // Clients keep a connection alive with it (RFC 5321 requires 250).
  if (verb == "NOOP") return "250 OK\r\n";
  // EHLO ends here too; a client then falls back to HELO.
  return "502 Command not implemented\r\n";
}

std::string SmtpSession::Data() {
  if (recipients_.empty()) return "554 No valid recipients\r\n";
  if (const int held = Smtp_CountMailFiles(); held >= limits_.maxMailFiles) {
    // Said on the console too: it means nothing is carrying the mail away.
    Summary("mail refused:", "email/ holds " + std::to_string(held) + " mail files, the most mail-max-files allows");
    return "552 Too many mail files\r\n";
  }
  // The result is not looked at: the directory usually exists, and any real failure shows when the
  // file is opened.
  mkdir("email", 0700);
  // Never over an existing mail: a counter that was not saved before a
  // restart comes round to names already taken.
  int fd = -1;
  // With a limit of 1000, at most 999 mail files were counted, so 1001 successive names reach past
  // them. Errors other than EEXIST end the search at once, since another name would not help.
  for (int tries = 0; tries <= limits_.maxMailFiles && fd < 0; ++tries) {
    if (mailName_.empty()) NextMailFile();
    fd = open(mailName_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
    if (fd < 0) mailName_.clear();
  }
  if (fd >= 0) file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    const std::string name = mailName_.empty() ? std::string("a mail file") : mailName_;
    Summary("mail refused:", name + " could not be created: " + std::strerror(errno));
    // After a successful fdopen the stream owns the descriptor; here it failed, so the descriptor
    // and the empty file are still this method's to clear away.
    if (fd >= 0) {
      close(fd);
      unlink(mailName_.c_str());
    }
    mailName_.clear();
    return "451 Unable to create mail file\r\n";
  }
  fileName_ = mailName_;
  // A second mail in the same session finds no name and takes a new one in the loop above.
  mailName_.clear();
  inData_ = true;
  size_ = 0;
  tooBig_ = false;
  writeFailed_ = false;
  // The line end of the DATA command counts, so "." alone ends an empty mail.
  dataState_ = kLineStart;
  return "354 End data with <CR><LF>.<CR><LF>\r\n";
}

std::string SmtpSession::DataByte(char c) {
  // Past the limit bytes are still counted and followed but not written, so the end of the mail is
  // found and its text is not taken for commands.
  if (++size_ > limits_.maxMailBytes) tooBig_ = true;
  if (!tooBig_ && !writeFailed_ && std::fputc(static_cast<unsigned char>(c), file_) == EOF) writeFailed_ = true;
  // A line "." ends the mail, whether the client ends its lines with CR LF
  // or LF alone; a dot-stuffed ".." line is mail.
  const bool ends = c == '\n' && (dataState_ == kDot || dataState_ == kDotCr);
  // For CR LF . CR LF the states run kInLine, kLineStart, kDot, kDotCr, and the last LF ends the
  // mail. In ".." the second dot leads to kInLine, so that line cannot end it.
  if (c == '\n') dataState_ = kLineStart;
  else if (c == '.' && dataState_ == kLineStart) dataState_ = kDot;
  else if (c == '\r' && dataState_ == kDot) dataState_ = kDotCr;
  else dataState_ = kInLine;
  if (!ends) return std::string();
  inData_ = false;
  commandsWithoutMail_ = 0;  // a mail came, whether it is filed or refused
  return FinishMail();
}

std::string SmtpSession::FinishMail() {
  // fflush has to precede fsync, which reaches only what has left the stream's buffer.
  bool ok = !writeFailed_ && std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  // Tested before ok, because 552 tells the client not to retry, while 451 invites it to send the
  // same mail again.
  if (tooBig_) {
    Summary("mail refused:", std::to_string(size_) + " bytes, more than " + std::to_string(limits_.maxMailBytes));
    RemoveMail();
    return "552 Mail too large\r\n";
  }
  if (!ok) {
    Summary("mail refused:", fileName_ + " could not be written");
    RemoveMail();
    return "451 Unable to write mail file\r\n";
  }
  std::string lines;
  for (const std::string &r : recipients_) lines += fileName_ + " " + r + " 0\n";
  std::vector<std::string> queuedFor;
  // The recipients are moved out because EndTransaction clears them and the console line still
  // needs them.
  queuedFor.swap(recipients_);
  EndTransaction();
  if (!AppendQueueLines(lines)) {
    Summary("mail refused:", std::string(kMailQueueFile) + " could not be written");
    RemoveMail();
    return "451 Unable to open ALE Queue File\r\n";
  }
  std::string to;
  for (const std::string &r : queuedFor) to += " " + r;
  Summary("mail filed:", fileName_ + ", " + std::to_string(size_) + " bytes, for" + to);
  // The queue owns the file from here; with the name forgotten, a later RemoveMail cannot delete
  // it.
  fileName_.clear();
  return "250 OK\r\n";
}

void SmtpSession::RemoveMail() {
  if (!fileName_.empty()) unlink(fileName_.c_str());
  fileName_.clear();
  // After a refusal the client must start again from MAIL.
  EndTransaction();
}

void SmtpSession::Abort() {
  // An open file means a mail was cut short; without one there is nothing to remove, so repeated
  // calls do no harm.
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
    Summary("mail abandoned:", "the client left after " + std::to_string(size_) + " bytes");
    RemoveMail();
  }
  inData_ = false;
}
