// One small TCP server: a listener thread that serves one client at a time
// (a second one waits in the backlog), refuses addresses outside the
// allow-list, logs each peer, and hands the client's bytes to a session.
// The thread blocks in poll and wakes at once on Stop.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "datalink/gateway_settings.h"
#include "platform/tcp.h"

struct PlatformThread;

// What a service does with its client. All calls come from the service's
// thread; the socket stays open until OnClose has returned.
class TcpSession {
 public:
  virtual ~TcpSession() = default;
  // A client was accepted: greet it. False closes it at once.
  virtual bool OnOpen(int fd, const std::string &peer) = 0;
  // Bytes from the client. False ends the session (after a QUIT, say).
  virtual bool OnBytes(const char *bytes, size_t count) = 0;
  // The client left, timed out, or the service stops.
  virtual void OnClose() = 0;
};

struct TcpServiceConfig {
  const char *name = "";       // in console lines: "SMTP", "POP3", ...
  uint32_t address = 0;        // network byte order
  uint16_t port = 0;           // 0: any free port
  GatewaySettings settings;    // its allow-list
  int idleTimeoutMs = -1;      // a silent client is closed after this; negative: never
  size_t readSize = 1000;      // bytes taken per receive
};

class TcpService {
 public:
  TcpService() = default;
  ~TcpService() { Stop(); }
  TcpService(const TcpService &) = delete;
  TcpService &operator=(const TcpService &) = delete;

  // Binds and listens on the caller's thread, then starts the thread. A
  // failure prints one console line and returns false; nothing keeps running.
  bool Start(const TcpServiceConfig &config, TcpSession *session);
  // Wakes the thread, ends the session and closes the sockets. Idempotent.
  void Stop();
  bool Running() const { return thread_ != nullptr; }
  uint16_t Port() const { return port_.load(); }
  // Fires on Stop: sessions pass it to their sends.
  const TcpWaker &Waker() const { return waker_; }

 private:
  static void Run(void *self);
  void Serve(int fd, const std::string &peer);

  TcpServiceConfig config_;
  TcpSession *session_ = nullptr;
  TcpWaker waker_;
  int listenFd_ = -1;
  std::atomic<uint16_t> port_{0};
  PlatformThread *thread_ = nullptr;
  bool stopping_ = false;  // set by the thread when the waker fired
};

// "[time][channel][text]" event line of the TCP services.
void TcpService_Print(const char *name, const char *what, const std::string &detail);
