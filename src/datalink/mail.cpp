#include "datalink/mail.h"

#include <sys/stat.h>

#include <mutex>

#include "core/db/db.h"
#include "datalink/gateway_settings.h"
#include "datalink/pop3.h"
#include "datalink/smtp.h"
#include "datalink/tcp_service.h"

namespace {
class SmtpConnection : public TcpSession {
 public:
  explicit SmtpConnection(TcpService &service) : service_(service) {}
  void SetLimits(const SmtpLimits &limits) { session_.SetLimits(limits); }
  bool OnOpen(int fd, const std::string &peer, uint32_t) override {
    fd_ = fd;
    peer_ = peer;
    return service_.Send(fd_, session_.Greet(peer), peer_);
  }
  bool OnBytes(const char *bytes, size_t count) override {
    bool quit = false;
    const std::string replies = session_.Feed(bytes, count, &quit);
    if (session_.TakeLineSeen()) Progress();
    return service_.Send(fd_, replies, peer_) && !quit;
  }
  void OnClose() override {
    session_.Abort();
    fd_ = -1;
  }

 private:
  TcpService &service_;
  SmtpSession session_;
  int fd_ = -1;
  std::string peer_;
};

class Pop3Connection : public TcpSession {
 public:
  explicit Pop3Connection(TcpService &service) : service_(service), session_(&guard_) {}
  void Configure(int baseDelayMs, bool trace) {
    guard_.Clear();
    guard_.SetBaseDelayMs(baseDelayMs);
    session_.SetTrace(trace);
  }
  bool OnOpen(int fd, const std::string &peer, uint32_t peerAddress) override {
    fd_ = fd;
    peer_ = peer;
    return service_.Send(fd_, session_.Greet(peerAddress, peer), peer_);
  }
  bool OnBytes(const char *bytes, size_t count) override {
    bool quit = false;
    const std::string replies = session_.Feed(bytes, count, &quit);
    if (session_.TakeLineSeen()) Progress();
    return service_.Send(fd_, replies, peer_) && !quit;
  }
  // A failed login's answer waits; the client's next bytes wait behind it.
  bool WantsInput() override { return session_.HeldMs() < 0; }
  bool Pending() override { return session_.HeldMs() >= 0; }
  int DueInMs() override { return session_.HeldMs(); }
  bool OnDue() override {
    bool quit = false;
    const std::string replies = session_.Release(&quit);
    return service_.Send(fd_, replies, peer_) && !quit;
  }
  void OnClose() override {
    session_.Greet();  // forgets the user
    fd_ = -1;
  }

 private:
  TcpService &service_;
  Pop3Guard guard_;
  Pop3Session session_;
  int fd_ = -1;
  std::string peer_;
};

struct MailModule {
  std::mutex lock;
  bool started = false;
  TcpService smtp;
  TcpService pop3;
  SmtpConnection smtpSession{smtp};
  Pop3Connection pop3Session{pop3};
};

MailModule &M() {
  static MailModule m;
  return m;
}

constexpr int kMs = 1000;
}  // namespace

void Mail_StartIfEnabled() {
  if (Db_IsMailGatewayEnabled() == 1) Mail_StartSockets();
}

void Mail_StartSockets() {
  MailModule &m = M();
  std::lock_guard<std::mutex> g(m.lock);
  if (m.started) return;
  const GatewaySettings settings = Gateway_LoadSettings();
  mkdir("email", 0700);
  // No session runs yet: a mail file without its queue line is a leftover.
  Smtp_RemoveUnqueuedMailFiles();
  SmtpLimits limits;
  limits.maxMailBytes = settings.maxMailBytes;
  limits.maxMailFiles = settings.maxMailFiles;
  limits.trace = settings.mailTrace;
  m.smtpSession.SetLimits(limits);
  m.pop3Session.Configure(settings.pop3LoginDelayMs, settings.mailTrace);
  TcpServiceConfig smtp;
  smtp.name = "SMTP";
  smtp.address = Gateway_ListenAddress();
  smtp.port = settings.smtpPort;
  smtp.settings = settings;
  smtp.idleTimeoutMs = settings.smtp.idleSeconds * kMs;
  smtp.sessionLimitMs = settings.smtp.sessionSeconds * kMs;
  smtp.unreadLimitMs = settings.unreadSeconds * kMs;
  smtp.readSize = 1000;
  smtp.busyReply = "421 Busy with another client, try again later\r\n";
  m.smtp.Start(smtp, &m.smtpSession);
  TcpServiceConfig pop3 = smtp;
  pop3.name = "POP3";
  pop3.port = settings.pop3Port;
  pop3.idleTimeoutMs = settings.pop3.idleSeconds * kMs;
  pop3.sessionLimitMs = settings.pop3.sessionSeconds * kMs;
  pop3.readSize = 200;
  pop3.busyReply = "-ERR Busy with another client, try again later\r\n";
  m.pop3.Start(pop3, &m.pop3Session);
  // Both failed (each said why): a later start tries again.
  m.started = m.smtp.Running() || m.pop3.Running();
}

void Mail_StopSockets() {
  MailModule &m = M();
  std::lock_guard<std::mutex> g(m.lock);
  m.started = false;
  m.smtp.Stop();
  m.pop3.Stop();
}

bool Mail_IsStarted() {
  std::lock_guard<std::mutex> g(M().lock);
  return M().started;
}

uint16_t Mail_GetSmtpPort() { return M().smtp.Port(); }
uint16_t Mail_GetPop3Port() { return M().pop3.Port(); }
