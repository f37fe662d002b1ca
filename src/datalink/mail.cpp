#include "datalink/mail.h"

#include <sys/stat.h>

#include <memory>
#include <mutex>

#include "core/db/db.h"
#include "datalink/gateway_settings.h"
#include "datalink/pop3.h"
#include "datalink/smtp.h"
#include "datalink/tcp_service.h"
#include "platform/tcp.h"

namespace {
// Clients each server serves at once: a mail program holding its connection
// open, or one that talks without sending, leaves room for the others.
constexpr int kMailClients = 4;

class SmtpConnection : public TcpSession {
 public:
  SmtpConnection(TcpService &service, const SmtpLimits &limits) : service_(service), session_(limits) {}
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
  // RFC 5321: a server that closes the connection says 421 first.
  std::string Farewell(TcpCloseReason reason) override {
    switch (reason) {
      case TCP_CLOSE_IDLE: return session_.Farewell("Idle too long");
      case TCP_CLOSE_SESSION_LIMIT: return session_.Farewell("Session time limit reached");
      case TCP_CLOSE_STOP: break;
    }
    return session_.Farewell("Service shutting down");
  }

 private:
  TcpService &service_;
  SmtpSession session_;
  int fd_ = -1;
  std::string peer_;
};

class Pop3Connection : public TcpSession {
 public:
  Pop3Connection(TcpService &service, Pop3Guard &guard, bool trace) : service_(service), session_(&guard) {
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
  // A failed login's answer waits, off the client's slot; the client's next
  // bytes wait behind it.
  bool WantsInput() override { return session_.HeldMs() < 0; }
  bool Pending() override { return session_.HeldMs() >= 0; }
  int DueInMs() override { return session_.HeldMs(); }
  bool HoldsSlot() override { return session_.HeldMs() < 0; }
  bool OnDue() override {
    bool quit = false;
    const std::string replies = session_.Release(&quit);
    return service_.Send(fd_, replies, peer_) && !quit;
  }
  void OnClose() override {
    session_.Close();  // forgets the user
    fd_ = -1;
  }

 private:
  TcpService &service_;
  Pop3Session session_;
  int fd_ = -1;
  std::string peer_;
};

struct MailModule {
  std::mutex lock;
  bool started = false;
  TcpService smtp;
  TcpService pop3;
  Pop3Guard guard;  // used on the POP3 service's thread only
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
  limits.host = Tcp_HostName();
  m.guard.Clear();
  m.guard.SetBaseDelayMs(settings.pop3LoginDelayMs);
  TcpServiceConfig smtp;
  smtp.name = "SMTP";
  smtp.address = Gateway_ListenAddress();
  smtp.port = settings.smtpPort;
  smtp.settings = settings;
  smtp.idleTimeoutMs = settings.smtp.idleSeconds * kMs;
  smtp.sessionLimitMs = settings.smtp.sessionSeconds * kMs;
  smtp.unreadLimitMs = settings.unreadSeconds * kMs;
  smtp.readSize = 1000;
  smtp.maxClients = kMailClients;
  smtp.busyReply = "421 " + limits.host + " Busy: too many clients, try again later\r\n";
  TcpService &smtpService = m.smtp;
  m.smtp.Start(smtp, [&smtpService, limits] { return std::make_unique<SmtpConnection>(smtpService, limits); });
  TcpServiceConfig pop3 = smtp;
  pop3.name = "POP3";
  pop3.port = settings.pop3Port;
  pop3.idleTimeoutMs = settings.pop3.idleSeconds * kMs;
  pop3.sessionLimitMs = settings.pop3.sessionSeconds * kMs;
  pop3.readSize = 200;
  // Failed logins waiting for their answers hold no slot; a few beyond the
  // guard's bound come from addresses that logged in before.
  pop3.maxWaiting = Pop3Guard::kMostHeld + kMailClients;
  pop3.busyReply = "-ERR Busy: too many clients, try again later\r\n";
  TcpService &pop3Service = m.pop3;
  Pop3Guard &guard = m.guard;
  const bool trace = settings.mailTrace;
  m.pop3.Start(pop3, [&pop3Service, &guard, trace] {
    return std::make_unique<Pop3Connection>(pop3Service, guard, trace);
  });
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
