#include "datalink/mail.h"

#include <sys/stat.h>

#include <mutex>

#include "core/db/db.h"
#include "datalink/gateway_settings.h"
#include "datalink/pop3.h"
#include "datalink/smtp.h"
#include "datalink/tcp_service.h"

namespace {
// RFC 5321 and RFC 1939 give servers these idle limits.
constexpr int kSmtpIdleMs = 5 * 60 * 1000;
constexpr int kPop3IdleMs = 10 * 60 * 1000;
// A client that takes this long to accept a reply is dropped.
constexpr int kReplyTimeoutMs = 30000;

class SmtpConnection : public TcpSession {
 public:
  explicit SmtpConnection(TcpService &service) : service_(service) {}
  void SetLimits(const SmtpLimits &limits) { session_.SetLimits(limits); }
  bool OnOpen(int fd, const std::string &) override {
    fd_ = fd;
    return Send(session_.Greet());
  }
  bool OnBytes(const char *bytes, size_t count) override {
    bool quit = false;
    const std::string replies = session_.Feed(bytes, count, &quit);
    return Send(replies) && !quit;
  }
  void OnClose() override {
    session_.Abort();
    fd_ = -1;
  }

 private:
  bool Send(const std::string &text) {
    return text.empty() || Tcp_SendAll(fd_, text.data(), text.size(), kReplyTimeoutMs, service_.Waker());
  }
  TcpService &service_;
  SmtpSession session_;
  int fd_ = -1;
};

class Pop3Connection : public TcpSession {
 public:
  explicit Pop3Connection(TcpService &service) : service_(service) {}
  bool OnOpen(int fd, const std::string &) override {
    fd_ = fd;
    return Send(session_.Greet());
  }
  bool OnBytes(const char *bytes, size_t count) override {
    bool quit = false;
    const std::string replies = session_.Feed(bytes, count, &quit);
    return Send(replies) && !quit;
  }
  void OnClose() override {
    session_.Greet();  // forgets the user
    fd_ = -1;
  }

 private:
  bool Send(const std::string &text) {
    return text.empty() || Tcp_SendAll(fd_, text.data(), text.size(), kReplyTimeoutMs, service_.Waker());
  }
  TcpService &service_;
  Pop3Session session_;
  int fd_ = -1;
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
  SmtpLimits limits;
  limits.maxMailBytes = settings.maxMailBytes;
  limits.maxMailFiles = settings.maxMailFiles;
  m.smtpSession.SetLimits(limits);
  TcpServiceConfig smtp;
  smtp.name = "SMTP";
  smtp.address = Gateway_ListenAddress();
  smtp.port = settings.smtpPort;
  smtp.settings = settings;
  smtp.idleTimeoutMs = kSmtpIdleMs;
  smtp.readSize = 1000;
  m.smtp.Start(smtp, &m.smtpSession);
  TcpServiceConfig pop3 = smtp;
  pop3.name = "POP3";
  pop3.port = settings.pop3Port;
  pop3.idleTimeoutMs = kPop3IdleMs;
  pop3.readSize = 200;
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
