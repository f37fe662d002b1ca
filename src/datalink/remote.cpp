// The remote-control interface's connection side: its listener, the one
// client, the thread that runs the client's lines in turn, and the sender
// thread that paces every line to that client.
#include "datalink/remote.h"

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>

#include "core/db/db.h"
#include "core/display/display.h"
#include "datalink/gateway_settings.h"
#include "datalink/remote_internal.h"
#include "datalink/tcp_service.h"
#include "platform/sleep.h"
#include "platform/tcp.h"
#include "platform/thread.h"

namespace {
// How long Remote_Stop lets the client take its "EXIT".
constexpr int kExitWaitMs = 1000;
// Lines of the client waiting to be run; past this its next lines wait in
// the socket, so a client cannot queue work faster than the station does it.
constexpr size_t kMostWaitingLines = 16;
// Replies and notices waiting for the client: past this many, the client's
// next lines wait too, so its lines run at the pace its replies go out.
constexpr size_t kReplyBacklogLines = 8;
// Past this many bytes waiting, new notices are dropped.
constexpr size_t kOutboxBytes = 256u << 10;
// The kernel keeps little unsent for a client, so one that stops reading is
// noticed soon (and then dropped after the unread limit).
constexpr int kSendBufferBytes = 8192;
const char kBusy[] = "ERROR Busy: another client is connected\n\r";
// How often a send that waits for room looks at whether the client reads.
constexpr int kUnreadCheckMs = 250;

struct Line {
  std::string text;
  uint64_t client;  // the connection it is for
};

// Replies and notices, which go ahead of the console echo.
struct Outbox {
  std::mutex lock;
  std::condition_variable wake;      // the sender waits here
  std::condition_variable progress;  // Remote_Stop waits here for its EXIT
  std::deque<Line> lines;
  size_t bytes = 0;
  bool echoPending = false;
  bool stop = false;
  uint64_t queued = 0;
  uint64_t done = 0;  // sent or dropped
  // "EXIT" goes last: after the replies and, until its deadline, the echo
  // printed before it; then nothing more is sent.
  bool exitQueued = false;
  bool exitDone = false;
  int64_t exitDeadlineMs = 0;
  uint64_t exitLine = 0;  // the count of `done` once it has gone
  // Tests: each pause between lines ends when the test gives a step.
  bool stepped = false;
  uint64_t steps = 0;
};

struct Client {
  std::mutex lock;  // held while sending, so the socket cannot close under a send
  int fd = -1;
  uint64_t id = 0;
  std::string peer;
  size_t echoDropped = 0;  // the echo queue's drop count already told
  // Whether the client reads: the largest window it advertised, the bytes
  // of the last send, and since when more than those lie unread.
  long mostWindow = 0;
  size_t lastSend = 0;
  int64_t unreadSinceMs = -1;
  bool dropped = false;  // told once; nothing more is sent to it
};

// True when the client has left its replies unread for the limit. One that
// reads has at most the last send not yet taken, on its way or in its
// buffer. More than that, check after check, is a client that does not
// read: its buffer fills (the window it advertises shrinks) and then, the
// window closed, our send queue fills behind it and no longer shrinks.
bool LeftUnread(Client &c, int limitMs) {
  TcpPeerWindow w;
  if (!Tcp_PeerWindow(c.fd, &w)) return false;
  if (w.window > c.mostWindow) c.mostWindow = w.window;
  const long inItsBuffer = c.mostWindow - w.window;
  const bool unread = inItsBuffer + w.unacked > static_cast<long>(c.lastSend) + w.unit;
  const int64_t now = Platform_MonotonicMs();
  if (!unread) {
    c.unreadSinceMs = -1;
    return false;
  }
  if (c.unreadSinceMs < 0) c.unreadSinceMs = now;
  return now - c.unreadSinceMs >= limitMs;
}

// The client's lines, run one after the other.
struct Work {
  std::string line;
  uint64_t client;
};
struct Runner {
  std::mutex lock;
  std::condition_variable wake;
  std::deque<Work> lines;
  bool busy = false;
  bool stop = false;
};

class RemoteSession : public TcpSession {
 public:
  bool OnOpen(int fd, const std::string &peer, uint32_t peerAddress) override;
  bool OnBytes(const char *bytes, size_t count) override;
  void OnClose() override;
  bool WantsInput() override;
  bool Pending() override;

  RemoteLineReader reader;
};

struct RemoteModule {
  std::atomic<bool> started{false};
  std::mutex startLock;  // Remote_Start and Remote_Stop
  RemoteHooks hooks;
  Outbox out;
  Client client;
  Runner runner;
  std::atomic<uint64_t> current{0};  // the connection being served, 0 none
  uint64_t lastId = 0;
  int unreadLimitMs = 30000;
  TcpWaker senderWaker;
  PlatformThread *sender = nullptr;
  PlatformThread *lineThread = nullptr;
  RemoteSession session;
  TcpService service;
};

RemoteModule &M() {
  static RemoteModule m;
  return m;
}

void DiscardEcho(const char *) {}

void OnEchoQueued() {
  Outbox &o = M().out;
  {
    std::lock_guard<std::mutex> g(o.lock);
    o.echoPending = true;
  }
  o.wake.notify_one();
}

// Queues texts for one connection; dropped when it is not the one served.
void QueueFor(uint64_t client, const std::vector<std::string> &texts) {
  RemoteModule &m = M();
  if (!m.started.load() || client == 0 || client != m.current.load()) return;
  Outbox &o = m.out;
  {
    std::lock_guard<std::mutex> g(o.lock);
    for (const std::string &t : texts) {
      if (o.bytes + t.size() > kOutboxBytes) break;
      o.lines.push_back(Line{t, client});
      o.bytes += t.size();
      ++o.queued;
    }
  }
  o.wake.notify_one();
}

// Ends a client that does not read its replies, with one console line.
bool Drop(Client &c, int limitMs) {
  if (!c.dropped)
    TcpService_Print("Remote control", "dropped",
                     c.peer + ": replies unread for " + std::to_string(limitMs / 1000) + " s");
  c.dropped = true;
  // The service sees the hang-up and ends the session.
  Tcp_Shutdown(c.fd);
  return false;
}

// Sends texts to the client as lines; false when there is none (or another
// one now) or it failed. While the socket is full the send waits a little at
// a time, watching whether the client reads.
bool SendToClient(const std::vector<std::string> &texts, uint64_t client) {
  RemoteModule &m = M();
  Client &c = m.client;
  std::lock_guard<std::mutex> g(c.lock);
  if (c.fd < 0 || client != c.id || c.dropped) return false;
  std::string bytes;
  for (const std::string &t : texts) {
    bytes += t;
    bytes += '\r';
  }
  if (LeftUnread(c, m.unreadLimitMs)) return Drop(c, m.unreadLimitMs);
  c.lastSend = bytes.size();
  size_t at = 0;
  int64_t stuckSince = -1;  // without the window: no room for the whole limit
  while (at < bytes.size()) {
    const long n = Tcp_TrySend(c.fd, bytes.data() + at, bytes.size() - at);
    if (n > 0) {
      at += static_cast<size_t>(n);
      stuckSince = -1;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int64_t now = Platform_MonotonicMs();
      if (stuckSince < 0) stuckSince = now;
      const TcpWaitResult r = Tcp_WaitWritable(c.fd, m.senderWaker, kUnreadCheckMs);
      if (r == TCP_WOKEN || r == TCP_FAILED) break;
      if (LeftUnread(c, m.unreadLimitMs) || Platform_MonotonicMs() - stuckSince >= m.unreadLimitMs)
        return Drop(c, m.unreadLimitMs);
      continue;
    }
    break;  // the client is gone
  }
  if (at == bytes.size()) return true;
  Tcp_Shutdown(c.fd);
  return false;
}

void SenderLoop(void *) {
  RemoteModule &m = M();
  Outbox &o = m.out;
  for (;;) {
    std::vector<std::string> texts;
    uint64_t client = 0;
    {
      std::unique_lock<std::mutex> g(o.lock);
      o.wake.wait(g, [&] { return o.stop || o.echoPending || !o.lines.empty() || (o.exitQueued && !o.exitDone); });
      if (o.stop) break;
      if (o.exitDone) {
        o.lines.clear();
        o.bytes = 0;
        o.echoPending = false;
        continue;
      }
      const bool echoLeft = o.echoPending && Platform_MonotonicMs() < o.exitDeadlineMs;
      if (o.exitQueued && o.lines.empty() && !echoLeft) {
        texts.push_back("EXIT\n");
        client = m.current.load();
        o.exitDone = true;
        o.exitLine = o.done + 1;
      } else if (!o.lines.empty()) {
        Line line = std::move(o.lines.front());
        o.lines.pop_front();
        o.bytes -= line.text.size();
        texts.push_back(std::move(line.text));
        client = line.client;
      } else {
        std::string echo;
        o.echoPending = Display_TakeEcho(&echo);
        if (!o.echoPending) continue;
        client = m.current.load();
        // What the echo queue had to drop is told before the next echo line.
        const size_t dropped = Display_EchoDropped();
        {
          std::lock_guard<std::mutex> c(m.client.lock);
          if (m.client.id == client && dropped > m.client.echoDropped) {
            texts.push_back("* ECHO: " + std::to_string(dropped - m.client.echoDropped) +
                            " CONSOLE TEXTS DROPPED, THE CLIENT READ TOO SLOWLY\n");
            m.client.echoDropped = dropped;
          }
        }
        texts.push_back(std::move(echo));
      }
    }
    bool sent;
    {
      DisplayEchoSendScope noEcho;  // a trace of the send is not echoed again
      sent = SendToClient(texts, client);
    }
    {
      std::lock_guard<std::mutex> g(o.lock);
      ++o.done;
    }
    o.progress.notify_all();
    m.service.Nudge();
    if (sent) {
      // The client reads one line per pause.
      std::unique_lock<std::mutex> g(o.lock);
      if (o.stepped) {
        o.wake.wait(g, [&] { return o.stop || o.steps > 0; });
        if (o.steps > 0) --o.steps;
      } else {
        o.wake.wait_for(g, std::chrono::milliseconds(kRemoteLinePacingMs), [&] { return o.stop; });
      }
    }
  }
}

void LineLoop(void *) {
  RemoteModule &m = M();
  Runner &r = m.runner;
  for (;;) {
    Work w;
    {
      std::unique_lock<std::mutex> g(r.lock);
      r.wake.wait(g, [&] { return r.stop || !r.lines.empty(); });
      if (r.stop) break;
      w = std::move(r.lines.front());
      r.lines.pop_front();
      r.busy = true;
    }
    // Nothing is run for a client that has gone.
    if (w.client == m.current.load())
      QueueFor(w.client, w.line.empty() ? std::vector<std::string>{"ERROR\n"} : Remote_RunLine(w.line));
    {
      std::lock_guard<std::mutex> g(r.lock);
      r.busy = false;
    }
    m.service.Nudge();
  }
}

bool RemoteSession::OnOpen(int fd, const std::string &peer, uint32_t) {
  RemoteModule &m = M();
  reader.Reset();
  Tcp_SetSendBuffer(fd, kSendBufferBytes);
  const uint64_t id = ++m.lastId;
  {
    // What was queued before this client came is not for it.
    std::lock_guard<std::mutex> g(m.out.lock);
    Display_PumpEcho(DiscardEcho, 0);
    m.out.echoPending = false;
    m.out.done += m.out.lines.size();
    m.out.lines.clear();
    m.out.bytes = 0;
  }
  {
    std::lock_guard<std::mutex> g(m.client.lock);
    m.client.fd = fd;
    m.client.id = id;
    m.client.peer = peer;
    m.client.echoDropped = Display_EchoDropped();
    m.client.mostWindow = 0;
    m.client.lastSend = 0;
    m.client.unreadSinceMs = -1;
    m.client.dropped = false;
  }
  m.current.store(id);
  return true;
}

bool RemoteSession::OnBytes(const char *bytes, size_t count) {
  RemoteModule &m = M();
  const uint64_t id = m.current.load();
  bool any = false;
  {
    std::lock_guard<std::mutex> g(m.runner.lock);
    reader.Feed(bytes, count, [&](const std::string &line) {
      m.runner.lines.push_back(Work{line, id});
      any = true;
    });
  }
  if (any) {
    Progress();
    m.runner.wake.notify_one();
  }
  return true;
}

bool RemoteSession::WantsInput() {
  RemoteModule &m = M();
  {
    std::lock_guard<std::mutex> g(m.runner.lock);
    if (m.runner.lines.size() >= kMostWaitingLines) return false;
  }
  std::lock_guard<std::mutex> g(m.out.lock);
  return m.out.lines.size() < kReplyBacklogLines;
}

bool RemoteSession::Pending() {
  RemoteModule &m = M();
  {
    std::lock_guard<std::mutex> g(m.runner.lock);
    if (m.runner.busy || !m.runner.lines.empty()) return true;
  }
  std::lock_guard<std::mutex> g(m.out.lock);
  return !m.out.lines.empty();
}

void RemoteSession::OnClose() {
  RemoteModule &m = M();
  m.current.store(0);
  {
    std::lock_guard<std::mutex> g(m.runner.lock);
    m.runner.lines.clear();
  }
  // A send under way ends at once rather than after the unread limit.
  Tcp_Shutdown(m.client.fd);
  std::lock_guard<std::mutex> g(m.client.lock);
  m.client.fd = -1;
  m.client.id = 0;
}

void StopThreads() {
  RemoteModule &m = M();
  if (m.lineThread != nullptr) {
    {
      std::lock_guard<std::mutex> g(m.runner.lock);
      m.runner.stop = true;
      m.runner.lines.clear();
    }
    m.runner.wake.notify_all();
    Platform_JoinThread(m.lineThread);
    m.lineThread = nullptr;
  }
  if (m.sender != nullptr) {
    {
      std::lock_guard<std::mutex> g(m.out.lock);
      m.out.stop = true;
    }
    m.out.wake.notify_all();
    m.senderWaker.Wake();
    Platform_JoinThread(m.sender);
    m.sender = nullptr;
    m.senderWaker.Clear();
  }
}
}  // namespace

void RemoteOut_Queue(std::string text) { QueueFor(M().current.load(), {std::move(text)}); }

void RemoteOut_QueueExit() {
  RemoteModule &m = M();
  if (!m.started.load()) return;
  {
    std::lock_guard<std::mutex> g(m.out.lock);
    if (m.out.exitQueued) return;
    m.out.exitQueued = true;
    // The echo printed before it may take most of the second Remote_Stop waits.
    m.out.exitDeadlineMs = Platform_MonotonicMs() + kExitWaitMs * 7 / 10;
  }
  m.out.wake.notify_one();
}

bool RemoteOut_IsStarted() { return M().started.load(); }

const RemoteHooks &Remote_Hooks() { return M().hooks; }

void Remote_SetHooks(const RemoteHooks &hooks) { M().hooks = hooks; }

void Remote_StartIfEnabled() {
  if (Db_IsRemoteEnabled() == 1) Remote_Start();
  // Without the interface the console's echo has nobody to go to: it is not kept
  // (a client that comes later gets nothing from before it anyway).
  if (!M().started.load()) Display_SetEchoTaken(false);
}

void Remote_Start() {
  RemoteModule &m = M();
  std::lock_guard<std::mutex> hold(m.startLock);
  if (m.started.load()) return;
  const GatewaySettings settings = Gateway_LoadSettings();
  TcpServiceConfig config;
  config.name = "Remote control";
  config.address = Gateway_ListenAddress();
  config.port = static_cast<uint16_t>(Db_GetRemotePortNumber());
  config.settings = settings;
  config.idleTimeoutMs = settings.remote.idleSeconds * 1000;
  config.sessionLimitMs = settings.remote.sessionSeconds * 1000;
  config.unreadLimitMs = settings.unreadSeconds * 1000;
  config.readSize = 200;
  config.busyReply = kBusy;
  m.unreadLimitMs = config.unreadLimitMs;
  Display_SetEchoTaken(true);
  {
    std::lock_guard<std::mutex> g(m.out.lock);
    Display_PumpEcho(DiscardEcho, 0);  // the backlog from before the start
    m.out.lines.clear();
    m.out.bytes = 0;
    m.out.echoPending = false;
    m.out.stop = false;
    m.out.exitQueued = false;
    m.out.exitDone = false;
    m.out.done = m.out.queued;
  }
  {
    std::lock_guard<std::mutex> g(m.runner.lock);
    m.runner.lines.clear();
    m.runner.stop = false;
  }
  m.sender = Platform_StartThread(SenderLoop, nullptr);
  m.lineThread = m.sender != nullptr ? Platform_StartThread(LineLoop, nullptr) : nullptr;
  if (m.lineThread == nullptr) {
    TcpService_Print(config.name, "cannot start:", "no thread");
    StopThreads();
    return;
  }
  m.started.store(true);
  if (!m.service.Start(config, &m.session)) {
    m.started.store(false);
    StopThreads();
    return;
  }
  Display_SetEchoListener(OnEchoQueued);
}

void Remote_Stop() {
  RemoteModule &m = M();
  std::lock_guard<std::mutex> hold(m.startLock);
  if (!m.started.load()) return;
  Remote_NotifyExit();
  {
    std::unique_lock<std::mutex> g(m.out.lock);
    const int64_t end = Platform_MonotonicMs() + kExitWaitMs;
    m.out.progress.wait_for(g, std::chrono::milliseconds(kExitWaitMs), [&] {
      return m.out.exitDone || m.current.load() == 0;
    });
    // Sent: give the send itself the rest of the second.
    if (m.out.exitDone)
      m.out.progress.wait_for(g, std::chrono::milliseconds(end - Platform_MonotonicMs()),
                              [&] { return m.out.done >= m.out.exitLine; });
  }
  Display_SetEchoListener(nullptr);
  m.started.store(false);
  m.service.Stop();
  StopThreads();
  Display_SetEchoTaken(false);
  Display_PumpEcho(DiscardEcho, 0);
}

bool Remote_IsStarted() { return M().started.load(); }

uint16_t Remote_GetPort() { return M().service.Port(); }

void Remote_SendLine(const char *text) {
  if (text != nullptr) RemoteOut_Queue(text);
}

void Remote_SendPair(const char *a, const char *b) {
  std::string line = a ? a : "";
  line += b ? b : "";
  if (line.size() > 107) line.resize(107);
  RemoteOut_Queue(line);
}

void Remote_SetPacingStepsForTest(bool on) {
  Outbox &o = M().out;
  {
    std::lock_guard<std::mutex> g(o.lock);
    o.stepped = on;
    o.steps = 0;
  }
  o.wake.notify_all();
}

void Remote_PacingStepForTest() {
  Outbox &o = M().out;
  {
    std::lock_guard<std::mutex> g(o.lock);
    ++o.steps;
  }
  o.wake.notify_all();
}

size_t Remote_QueuedRepliesForTest() {
  Outbox &o = M().out;
  std::lock_guard<std::mutex> g(o.lock);
  return o.lines.size();
}

void Remote_ResetForTest() {
  Remote_SetPacingStepsForTest(false);
  Remote_Stop();
  Remote_SetHooks(RemoteHooks{});
  Remote_ResetProtocolState();
}
