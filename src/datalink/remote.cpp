// The remote-control interface's connection side: its listener, the one
// client, and the sender thread that paces every line to that client.
#include "datalink/remote.h"

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "core/db/db.h"
#include "core/display/display.h"
#include "datalink/gateway_settings.h"
#include "datalink/remote_internal.h"
#include "datalink/tcp_service.h"
#include "platform/tcp.h"
#include "platform/thread.h"

namespace {
// A client that takes this long to accept one line is dropped.
constexpr int kSendTimeoutMs = 5000;
// How long Remote_Stop lets the client take its "EXIT".
constexpr int kExitWaitMs = 1000;
// Lines waiting for the client; past this the oldest are dropped.
constexpr size_t kOutboxLimit = 65536;

struct Line {
  std::string text;
  uint64_t number;
};

// The sender's queue. Console echo texts enter it only under its lock, so
// echo and replies keep the order in which they were made.
struct Outbox {
  std::mutex lock;
  std::condition_variable wake;      // the sender waits here
  std::condition_variable progress;  // Remote_Stop waits here for its EXIT
  std::deque<Line> lines;
  bool echoPending = false;
  bool stop = false;
  uint64_t lastQueued = 0;
  uint64_t lastDone = 0;  // sent or dropped
  size_t dropped = 0;
};

struct Client {
  std::mutex lock;  // held while sending, so the socket cannot close under a send
  int fd = -1;
  uint64_t firstLine = 0;  // lines numbered below were queued before this client came
};

class RemoteSession : public TcpSession {
 public:
  bool OnOpen(int fd, const std::string &peer) override;
  bool OnBytes(const char *bytes, size_t count) override;
  void OnClose() override;

  RemoteLineReader reader;
};

struct RemoteModule {
  std::atomic<bool> started{false};
  std::mutex startLock;  // Remote_Start and Remote_Stop
  RemoteHooks hooks;
  Outbox out;
  Client client;
  TcpWaker senderWaker;
  PlatformThread *sender = nullptr;
  RemoteSession session;
  TcpService service;
};

RemoteModule &M() {
  static RemoteModule m;
  return m;
}

// Display_PumpEcho callbacks; the caller holds the outbox lock.
void AppendEchoLocked(const char *text) {
  Outbox &o = M().out;
  if (o.lines.size() >= kOutboxLimit) {
    o.lastDone = o.lines.front().number;
    o.lines.pop_front();
    ++o.dropped;
  }
  o.lines.push_back(Line{text, ++o.lastQueued});
}
void DiscardEcho(const char *) {}

void PullEchoLocked() {
  Display_PumpEcho(AppendEchoLocked, 0);
  M().out.echoPending = false;
}

void OnEchoQueued() {
  Outbox &o = M().out;
  {
    std::lock_guard<std::mutex> g(o.lock);
    o.echoPending = true;
  }
  o.wake.notify_one();
}

// Sends one line to the client; false when there is none or it failed.
bool SendToClient(const Line &line) {
  Client &c = M().client;
  std::lock_guard<std::mutex> g(c.lock);
  if (c.fd < 0 || line.number < c.firstLine) return false;
  std::string bytes = line.text;
  bytes += '\r';
  if (Tcp_SendAll(c.fd, bytes.data(), bytes.size(), kSendTimeoutMs, M().senderWaker)) return true;
  // A client that does not read is given up; the listener sees the hang-up.
  Tcp_Shutdown(c.fd);
  return false;
}

void SenderLoop(void *) {
  Outbox &o = M().out;
  for (;;) {
    Line line;
    {
      std::unique_lock<std::mutex> g(o.lock);
      o.wake.wait(g, [&] { return o.stop || o.echoPending || !o.lines.empty(); });
      if (o.stop) break;
      PullEchoLocked();
      if (o.lines.empty()) continue;
      line = std::move(o.lines.front());
      o.lines.pop_front();
    }
    const bool sent = SendToClient(line);
    {
      std::lock_guard<std::mutex> g(o.lock);
      o.lastDone = line.number;
    }
    o.progress.notify_all();
    if (sent) {
      // The client reads one line per pause.
      std::unique_lock<std::mutex> g(o.lock);
      o.wake.wait_for(g, std::chrono::milliseconds(kRemoteLinePacingMs), [&] { return o.stop; });
    }
  }
}

bool RemoteSession::OnOpen(int fd, const std::string &) {
  reader.Reset();
  // What was queued before this client came is not for it, also a line the
  // sender has already taken.
  Outbox &o = M().out;
  uint64_t firstLine;
  {
    std::lock_guard<std::mutex> g(o.lock);
    Display_PumpEcho(DiscardEcho, 0);
    o.echoPending = false;
    if (!o.lines.empty()) o.lastDone = o.lines.back().number;
    o.lines.clear();
    firstLine = o.lastQueued + 1;
  }
  std::lock_guard<std::mutex> g(M().client.lock);
  M().client.fd = fd;
  M().client.firstLine = firstLine;
  return true;
}

bool RemoteSession::OnBytes(const char *bytes, size_t count) {
  reader.Feed(bytes, count, [](const std::string &line) {
    RemoteOut_Queue(line.empty() ? std::string("ERROR\n") : Remote_ParseCommand(line));
  });
  return true;
}

void RemoteSession::OnClose() {
  std::lock_guard<std::mutex> g(M().client.lock);
  M().client.fd = -1;
}

void StopSender() {
  RemoteModule &m = M();
  if (m.sender == nullptr) return;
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
}  // namespace

void RemoteOut_Queue(std::string text) {
  if (!M().started.load()) return;
  Outbox &o = M().out;
  {
    std::lock_guard<std::mutex> g(o.lock);
    // Console lines printed before this one go first.
    PullEchoLocked();
    AppendEchoLocked(text.c_str());
  }
  o.wake.notify_one();
}

bool RemoteOut_IsStarted() { return M().started.load(); }

const RemoteHooks &Remote_Hooks() { return M().hooks; }

void Remote_SetHooks(const RemoteHooks &hooks) { M().hooks = hooks; }

void Remote_StartIfEnabled() {
  if (Db_IsRemoteEnabled() == 1) Remote_Start();
}

void Remote_Start() {
  RemoteModule &m = M();
  std::lock_guard<std::mutex> hold(m.startLock);
  if (m.started.load()) return;
  TcpServiceConfig config;
  config.name = "Remote control";
  config.address = Gateway_ListenAddress();
  config.port = ntohs(static_cast<uint16_t>(Db_GetRemotePort() & 0xFFFF));
  config.settings = Gateway_LoadSettings();
  config.readSize = 200;
  {
    std::lock_guard<std::mutex> g(m.out.lock);
    Display_PumpEcho(DiscardEcho, 0);  // the backlog from before the start
    m.out.lines.clear();
    m.out.echoPending = false;
    m.out.stop = false;
    m.out.lastDone = m.out.lastQueued;
  }
  m.sender = Platform_StartThread(SenderLoop, nullptr);
  if (m.sender == nullptr) {
    TcpService_Print(config.name, "cannot start:", "no thread");
    return;
  }
  m.started.store(true);
  if (!m.service.Start(config, &m.session)) {
    m.started.store(false);
    StopSender();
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
    const uint64_t exitLine = m.out.lastQueued;
    m.out.progress.wait_for(g, std::chrono::milliseconds(kExitWaitMs), [&] { return m.out.lastDone >= exitLine; });
  }
  Display_SetEchoListener(nullptr);
  m.started.store(false);
  StopSender();
  m.service.Stop();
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

void Remote_ResetForTest() {
  Remote_Stop();
  Remote_SetHooks(RemoteHooks{});
  Remote_ResetProtocolState();
  std::lock_guard<std::mutex> g(M().out.lock);
  M().out.dropped = 0;
}
