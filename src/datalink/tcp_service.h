// One small TCP server: a listener thread that serves a few clients at once,
// each with a session of its own, refuses addresses outside the allow-list,
// logs each peer, and hands each client's bytes to its session. A client that
// comes while every slot is taken is told so at once in one line and closed,
// so nothing it sends waits to be run later. Every session has an idle limit
// (no whole line from the client) and an overall limit; a client closed by
// one gets the session's farewell line first. Replies never block the thread:
// what the socket cannot take waits for the client, whose input waits
// meanwhile, and a client that leaves it unread too long is dropped. The
// thread blocks in poll and wakes at once on Stop.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datalink/gateway_settings.h"
#include "platform/tcp.h"

struct PlatformThread;

enum TcpCloseReason { TCP_CLOSE_IDLE, TCP_CLOSE_SESSION_LIMIT, TCP_CLOSE_STOP };

// What a service does with one client. All calls come from the service's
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
  // False while the session only waits for its own time (a held answer) and
  // leaves its slot to another client.
  virtual bool HoldsSlot() { return true; }
  // The last line the client gets when the service closes it.
  virtual std::string Farewell(TcpCloseReason) { return std::string(); }

 protected:
  // A whole line was taken from the client: the idle limit starts again.
  void Progress() { progress_ = true; }

 private:
  friend class TcpService;
  bool progress_ = false;
};

using TcpSessionFactory = std::function<std::unique_ptr<TcpSession>()>;

struct TcpServiceConfig {
  const char *name = "";       // in console lines: "SMTP", "POP3", ...
  uint32_t address = 0;        // network byte order
  uint16_t port = 0;           // 0: any free port
  GatewaySettings settings;    // its allow-list
  int idleTimeoutMs = -1;      // no whole line for this long: closed; negative: never
  int sessionLimitMs = -1;     // a connection lasts at most this long; negative: no limit
  int unreadLimitMs = 30000;   // replies left unread this long: the client is dropped
  size_t readSize = 1000;      // bytes taken per receive
  int maxClients = 1;          // clients served at once
  int maxWaiting = 0;          // sessions besides those that wait without a slot
  std::string busyReply;       // the one line a client gets while every slot is taken
};

class TcpService {
 public:
  TcpService() = default;
  ~TcpService() { Stop(); }
  TcpService(const TcpService &) = delete;
  TcpService &operator=(const TcpService &) = delete;

  // Binds and listens on the caller's thread, then starts the thread. A
  // failure prints one console line and returns false; nothing keeps running.
  // With one session object the service serves one client at a time;
  // with a factory, each client gets a new session, up to config.maxClients.
  bool Start(const TcpServiceConfig &config, TcpSession *session);
  bool Start(const TcpServiceConfig &config, TcpSessionFactory factory);
  // Wakes the thread, ends the sessions and closes the sockets. Idempotent.
  void Stop();
  bool Running() const { return thread_ != nullptr; }
  uint16_t Port() const { return port_.load(); }
  // Fires on Stop: sessions pass it to their sends.
  const TcpWaker &Waker() const { return waker_; }
  // From any thread: a session's WantsInput or Pending may have changed.
  void Nudge() { nudge_.Wake(); }
  const TcpServiceConfig &Config() const { return config_; }
  // Sends to the client of fd, on the service's thread, without waiting:
  // what the socket cannot take goes when the client reads. False once that
  // client is gone or was dropped.
  bool Send(int fd, const std::string &bytes, const std::string &peer);

 private:
  struct Connection {
    int fd = -1;
    std::string peer;
    uint32_t address = 0;
    TcpSession *session = nullptr;
    std::unique_ptr<TcpSession> owned;
    int64_t startMs = 0;
    int64_t lastProgressMs = 0;
    bool inputEnded = false;
    std::string out;  // replies the socket has not taken yet
    size_t outAt = 0;
    int64_t outSinceMs = -1;  // when it last took any
    bool ended = false;       // closed after this pass
    bool gone = false;        // the client went away: nothing more to it
  };
  static void Run(void *self);
  void Loop();
  bool StartThread(const TcpServiceConfig &config);
  void Open(int fd, const std::string &peer, uint32_t peerAddress);
  void ServeConnection(Connection &c, const TcpWatch *watch);
  void Flush(Connection &c);
  void End(Connection &c, TcpCloseReason reason);
  void CloseEnded();
  int Active();
  // Accepts whoever waits: served while a slot is free, else refused.
  void AcceptClients();
  bool HasRoom();
  void ReapLeft();
  void Refuse(int fd, const std::string &peer);
  void ServeRefused(const TcpWatch *watches, int count);

  TcpServiceConfig config_;
  TcpSession *single_ = nullptr;
  TcpSessionFactory factory_;
  TcpWaker waker_;
  TcpWaker nudge_;
  int listenFd_ = -1;
  std::atomic<uint16_t> port_{0};
  PlatformThread *thread_ = nullptr;
  bool stopping_ = false;  // set by the thread when the waker fired
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<char> buffer_;  // one receive
  // Clients being let go (refused, or their session over): they read what
  // they were sent, then the end.
  struct Refused {
    int fd;
    int64_t untilMs;
  };
  static constexpr int kRefusedMost = 8;
  Refused refused_[kRefusedMost] = {};
  int refusedCount_ = 0;
  int64_t lastBusyLineMs_ = -1000000;
  int64_t listenPausedUntilMs_ = 0;
  bool acceptFailing_ = false;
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
