// One small TCP server: a listener thread that serves one client at a time,
// refuses addresses outside the allow-list, logs each peer, and hands the
// client's bytes to a session. A client that comes while another is served
// is told so at once in one line and closed, so nothing it sends waits to be
// run later. Every session has an idle limit (no whole line from the client)
// and an overall limit. The thread blocks in poll and wakes at once on Stop.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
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
  virtual bool OnOpen(int fd, const std::string &peer, uint32_t peerAddress) = 0;
  // Bytes from the client. False ends the session (after a QUIT, say).
  virtual bool OnBytes(const char *bytes, size_t count) = 0;
  // The client left, timed out, or the service stops.
  virtual void OnClose() = 0;
  // False while the session takes no more input (its work or replies are
  // behind): the bytes wait in the socket and TCP holds the client back.
  virtual bool WantsInput() { return true; }
  // True while work for the client is still under way: a client that has
  // ended its side is served until it is done.
  virtual bool Pending() { return false; }
  // Milliseconds until the session acts by itself (OnDue), -1 when never.
  virtual int DueInMs() { return -1; }
  // False ends the session.
  virtual bool OnDue() { return true; }

 protected:
  // A whole line was taken from the client: the idle limit starts again.
  void Progress() { progress_ = true; }

 private:
  friend class TcpService;
  bool progress_ = false;
};

struct TcpServiceConfig {
  const char *name = "";       // in console lines: "SMTP", "POP3", ...
  uint32_t address = 0;        // network byte order
  uint16_t port = 0;           // 0: any free port
  GatewaySettings settings;    // its allow-list
  int idleTimeoutMs = -1;      // no whole line for this long: closed; negative: never
  int sessionLimitMs = -1;     // a connection lasts at most this long; negative: no limit
  int unreadLimitMs = 30000;   // replies left unread this long: the client is dropped
  size_t readSize = 1000;      // bytes taken per receive
  std::string busyReply;       // the one line a client gets while another is served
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
  // From any thread: the session's WantsInput or Pending may have changed.
  void Nudge() { nudge_.Wake(); }
  const TcpServiceConfig &Config() const { return config_; }
  // Sends to the client being served, on the service's thread; false (and
  // one console line) when the client left its replies unread too long.
  bool Send(int fd, const std::string &bytes, const std::string &peer);

 private:
  static void Run(void *self);
  void Serve(int fd, const std::string &peer, uint32_t peerAddress);
  // Accepts whoever waits and refuses them: the allow-list, or busy.
  void AcceptAndRefuse(const std::string *servedPeer);
  void ServeRefused(TcpWatch *watches, int first, int count);

  TcpServiceConfig config_;
  TcpSession *session_ = nullptr;
  TcpWaker waker_;
  TcpWaker nudge_;
  int listenFd_ = -1;
  std::atomic<uint16_t> port_{0};
  PlatformThread *thread_ = nullptr;
  bool stopping_ = false;  // set by the thread when the waker fired
  // Refused clients being let go: they read the refusal, then the end.
  struct Refused {
    int fd;
    int64_t untilMs;
  };
  static constexpr int kRefusedMost = 8;
  Refused refused_[kRefusedMost] = {};
  int refusedCount_ = 0;
  int64_t lastBusyLineMs_ = -1000000;
  int64_t listenPausedUntilMs_ = 0;
  int busyUntold_ = 0;
};

// "[time][LOCAL][name what detail]" event line of the TCP services. It reads
// no station state, so any thread may print it.
void TcpService_Print(const char *name, const char *what, const std::string &detail);

// Station state belongs to the engine worker: the servers' threads run what
// reads or changes it through this runner, which the station installs; it
// returns once the worker has run fn. Without one, fn runs on the caller.
void TcpService_SetWorkerRunner(void (*run)(void (*fn)(void *), void *arg));
void TcpService_RunOnWorker(const std::function<void()> &fn);
