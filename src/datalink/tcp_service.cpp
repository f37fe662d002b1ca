/*
 * Runs a TCP listener on one thread and passes client bytes to sessions. Start opens the listener
 * and launches the thread; a pass of Loop builds a watch list, waits, serves the held connections,
 * closes the ended ones, then accepts newcomers. Callbacks and limits merely mark a Connection as
 * ended or gone; CloseEnded later calls OnClose and removes it, so indexes hold while connections
 * are being served. The connection list belongs to the thread and has no lock; other threads reach
 * it through the two wakers.
 */
#include "datalink/tcp_service.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/display/display.h"
#include "platform/sleep.h"
#include "platform/thread.h"

namespace {
// A refused client gets this long to read its one line before it is closed.
constexpr int kRefusedLingerMs = 2000;
// Busy refusals are told at most once a second on the console.
constexpr int kBusyLineGapMs = 1000;

std::atomic<void (*)(void (*)(void *), void *)> g_workerRunner{nullptr};

// arg points at the caller's own function object, which is not copied, so a runner must have
// finished this call before it returns.
void RunFunction(void *arg) { (*static_cast<const std::function<void()> *>(arg))(); }

// Rounds up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, and 1 ms reads as 1 s rather
// than 0 s.
std::string Seconds(int ms) { return std::to_string((ms + 999) / 1000) + " s"; }
}  // namespace

void TcpService_SetWorkerRunner(void (*run)(void (*fn)(void *), void *arg)) { g_workerRunner.store(run); }

void TcpService_RunOnWorker(const std::function<void()> &fn) {
  // One load serves both the test and the call, so a runner changed in between cannot make the
  // tested pointer null.
  if (void (*run)(void (*)(void *), void *) = g_workerRunner.load())
    run(RunFunction, const_cast<std::function<void()> *>(&fn));
  else
    fn();
}

void TcpService_Print(const char *name, const char *what, const std::string &detail) {
  Display_Print("[%s][LOCAL][%s %s %s]\n", Display_TimeStamp(), name, what, detail.c_str());
}

bool TcpService::Start(const TcpServiceConfig &config, TcpSession *session) {
  // A running service keeps its configuration and session: the new arguments are ignored and the
  // answer is still true.
  if (thread_ != nullptr) return true;
  single_ = session;
  factory_ = nullptr;
  TcpServiceConfig one = config;
  one.maxClients = 1;  // one session object: one client at a time
  // Without waiting places HasRoom asks for an empty connection list, so the shared session gets
  // OnClose for one client before OnOpen for the next.
  one.maxWaiting = 0;
  return StartThread(one);
}

bool TcpService::Start(const TcpServiceConfig &config, TcpSessionFactory factory) {
  if (thread_ != nullptr) return true;
  single_ = nullptr;
  factory_ = std::move(factory);
  return StartThread(config);
}

// Sets what Loop reads before the thread exists, since these fields have no lock. A failure on the
// way leaves neither thread nor listener, so Start can be tried again.
bool TcpService::StartThread(const TcpServiceConfig &config) {
  config_ = config;
  if (config_.maxClients < 1) config_.maxClients = 1;
  if (config_.maxWaiting < 0) config_.maxWaiting = 0;
  // Every connection, refused or served, is one watch of the thread's wait.
  const int most = kTcpMostWatches - 2 - kRefusedMost;
  if (config_.maxClients > most) config_.maxClients = most;
  // Slots come first, waiting places get the rest: if most were 20, 15 clients with 10 waiting
  // would become 15 and 5. The 2 set aside above are Loop's listener and nudge watches.
  if (config_.maxClients + config_.maxWaiting > most) config_.maxWaiting = most - config_.maxClients;
  const std::string where = Tcp_AddressText(config.address) + ":" + std::to_string(config.port);
  if (!waker_.Ok() || !nudge_.Ok()) {
    TcpService_Print(config.name, "cannot listen on", where + ": " + std::strerror(EMFILE));
    return false;
  }
  // A wake left over in waker_ would make Loop's first wait return TCP_WOKEN and end the new
  // thread at once.
  waker_.Clear();
  nudge_.Clear();
  std::string error;
  listenFd_ = Tcp_Listen(config.address, config.port, 8, &error);
  if (listenFd_ < 0) {
    TcpService_Print(config.name, "cannot listen on", where + ": " + error);
    return false;
  }
  // Read back from the socket, because with a configured port of 0 the number is known only after
  // binding.
  port_.store(Tcp_LocalPort(listenFd_));
  stopping_ = false;
  acceptFailing_ = false;
  listenPausedUntilMs_ = 0;
  thread_ = Platform_StartThread(&TcpService::Run, this);
  if (thread_ == nullptr) {
    TcpService_Print(config.name, "cannot listen on", where + ": no thread");
    Tcp_Close(listenFd_);
    listenFd_ = -1;
    port_.store(0);
    return false;
  }
  TcpService_Print(config.name, "listening on", Tcp_AddressText(config.address) + ":" + std::to_string(port_.load()));
  return true;
}

void TcpService::Stop() {
  if (thread_ == nullptr) return;
  waker_.Wake();
  // Join before closing: until Loop has returned it may still wait on listenFd_ or change
  // refused_.
  Platform_JoinThread(thread_);
  thread_ = nullptr;
  Tcp_Close(listenFd_);
  listenFd_ = -1;
  port_.store(0);
  // Loop closes the served connections on its way out; clients still lingering are closed here.
  for (int i = 0; i < refusedCount_; ++i) Tcp_Close(refused_[i].fd);
  refusedCount_ = 0;
  waker_.Clear();
}

bool TcpService::Send(int fd, const std::string &bytes, const std::string &) {
  for (const std::unique_ptr<Connection> &c : connections_) {
    if (c->fd != fd) continue;
    if (c->gone) return false;
    if (bytes.empty()) return true;
    // The unread clock starts only when nothing was queued. Restarting it for each new reply would
    // let a client that reads nothing escape unreadLimitMs.
    if (c->outAt == c->out.size()) {
      c->out.clear();
      c->outAt = 0;
      c->outSinceMs = Platform_MonotonicMs();
    }
    c->out += bytes;
    Flush(*c);
    return !c->gone;
  }
  return false;
}

// Sends from outAt until the queue is empty or the socket is full. If 600 of 1000 bytes are taken,
// outAt becomes 600 and the other 400 wait until Loop finds the socket writable. Any progress
// restarts the unread clock.
void TcpService::Flush(Connection &c) {
  while (c.outAt < c.out.size()) {
    const long n = Tcp_TrySend(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt);
    if (n > 0) {
      c.outAt += static_cast<size_t>(n);
      c.outSinceMs = Platform_MonotonicMs();
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The peer is gone.
    c.gone = true;
    c.ended = true;
    break;
  }
  c.out.clear();
  c.outAt = 0;
}

int TcpService::Active() {
  int n = 0;
  for (const std::unique_ptr<Connection> &c : connections_)
    if (!c->ended && c->session->HoldsSlot()) ++n;
  return n;
}

// Both limits must hold. With maxClients 2 and maxWaiting 3, two active sessions fill the service,
// and so do one active and four waiting, since the total is then 5.
bool TcpService::HasRoom() {
  return Active() < config_.maxClients &&
         static_cast<int>(connections_.size()) < config_.maxClients + config_.maxWaiting;
}

// A client that closed and came straight back can be accepted before its old
// connection's end has been read (the new connection is taken while the
// accept queue is drained, or its handshake overtook the old one's end): the
// held connections are looked at once more, without waiting, before anyone
// is told the service is busy.
void TcpService::ReapLeft() {
  std::vector<TcpWatch> w;
  for (const std::unique_ptr<Connection> &c : connections_)
    w.push_back(TcpWatch{c->fd, !c->inputEnded && c->session->WantsInput(), false, false});
  if (w.empty() || Tcp_WaitAny(w.data(), static_cast<int>(w.size()), waker_, 0) != TCP_READY) return;
  // ServeConnection marks but does not erase, so w[i] and connections_[i] stay paired until
  // CloseEnded runs.
  const size_t held = connections_.size();
  for (size_t i = 0; i < held; ++i)
    if (w[i].readable || w[i].failed) ServeConnection(*connections_[i], &w[i]);
  CloseEnded();
}

void TcpService::Refuse(int fd, const std::string &peer) {
  const int64_t now = Platform_MonotonicMs();
  if (now - lastBusyLineMs_ >= kBusyLineGapMs) {
    std::string with;
    if (config_.maxClients == 1) {
      for (const std::unique_ptr<Connection> &c : connections_) with = c->peer;
    } else {
      with = std::to_string(connections_.size()) + " clients";
    }
    std::string detail = peer + " (busy with " + with + ")";
    // Refusals at 0, 300 and 700 ms print one line and count two; the next at 1200 ms prints its
    // own peer "and 2 more".
    if (busyUntold_ > 0) detail += " and " + std::to_string(busyUntold_) + " more";
    TcpService_Print(config_.name, "refused connection from", detail);
    lastBusyLineMs_ = now;
    busyUntold_ = 0;
  } else {
    ++busyUntold_;
  }
  Tcp_TrySend(fd, config_.busyReply.data(), config_.busyReply.size());
  // Our side ends after the line; what the client sent is read and dropped,
  // so that its reading the line is not cut short by a reset.
  Tcp_ShutdownWrite(fd);
  // The array is fixed because StartThread reserved just this many watches. When it is full, the
  // entry at index 0 is closed early and the last one takes its place.
  if (refusedCount_ == kRefusedMost) {
    Tcp_Close(refused_[0].fd);
    refused_[0] = refused_[--refusedCount_];
  }
  refused_[refusedCount_++] = Refused{fd, now + kRefusedLingerMs};
}

// Drains the accept queue until the listener reports that it would block, so listenFd_ must be
// non-blocking. A connection aborted before it was taken is skipped.
void TcpService::AcceptClients() {
  for (;;) {
    uint32_t peerAddress = 0;
    std::string peer;
    const int fd = Tcp_Accept(listenFd_, &peerAddress, &peer);
    if (fd < 0 && (errno == ECONNABORTED || errno == EINTR)) continue;
    if (fd < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        acceptFailing_ = false;
        return;
      }
      // Out of descriptors or memory: the listener is left alone for a
      // second rather than found ready again at once.
      if (!acceptFailing_) TcpService_Print(config_.name, "cannot accept:", std::strerror(errno));
      // Set until an accept succeeds or the queue is found empty, so a lasting shortage prints one
      // line, not one per retry.
      acceptFailing_ = true;
      listenPausedUntilMs_ = Platform_MonotonicMs() + 1000;
      return;
    }
    acceptFailing_ = false;
    // Checked before room is sought: a disallowed address takes no slot, gets no busy reply and
    // creates no session.
    if (!Gateway_IsAllowed(config_.settings, peerAddress)) {
      TcpService_Print(config_.name, "refused connection from", peer + " (not in the allow list)");
      Tcp_Close(fd);
      continue;
    }
    if (!HasRoom()) ReapLeft();
    if (HasRoom())
      Open(fd, peer, peerAddress);
    else
      Refuse(fd, peer);
  }
}

void TcpService::Open(int fd, const std::string &peer, uint32_t peerAddress) {
  TcpService_Print(config_.name, "connection from", peer);
  auto c = std::make_unique<Connection>();
  c->fd = fd;
  c->peer = peer;
  c->address = peerAddress;
  if (single_ != nullptr) {
    c->session = single_;
  } else {
    c->owned = factory_();
    c->session = c->owned.get();
  }
  c->startMs = c->lastProgressMs = Platform_MonotonicMs();
  Connection &added = *c;
  // Stored before OnOpen, because a greeting sent from there goes through Send, which finds the
  // client by its fd in this list. The reference stays valid, as moving the unique_ptr does not
  // move the Connection.
  connections_.push_back(std::move(c));
  added.session->progress_ = false;
  if (!added.session->OnOpen(fd, peer, peerAddress)) added.ended = true;
}

// Expects watches in the order of refused_ as it was when the wait began, or null after a timeout,
// when only the deadlines count. Removal moves in an entry that was already checked, so the
// watches still to be looked at keep their index.
void TcpService::ServeRefused(const TcpWatch *watches, int count) {
  const int64_t now = Platform_MonotonicMs();
  // Walks backwards: an entry removed is replaced by the last one.
  for (int i = count - 1; i >= 0; --i) {
    bool done = now >= refused_[i].untilMs || (watches != nullptr && watches[i].failed);
    if (!done && watches != nullptr && watches[i].readable) {
      char drop[512];
      done = Tcp_Receive(refused_[i].fd, drop, sizeof drop) <= 0;
    }
    if (!done) continue;
    Tcp_Close(refused_[i].fd);
    refused_[i] = refused_[--refusedCount_];
  }
}

// Asks for the farewell while the session is still open; OnClose follows later from CloseEnded.
void TcpService::End(Connection &c, TcpCloseReason reason) {
  const std::string last = c.session->Farewell(reason);
  if (!last.empty()) Send(c.fd, last, c.peer);
  c.ended = true;
}

// Handles the socket first, then the session's own due time, then the limits. A null w means the
// wait timed out, so only the time-driven parts run. Nothing is closed here: the connection is
// marked for CloseEnded.
void TcpService::ServeConnection(Connection &c, const TcpWatch *w) {
  TcpSession &s = *c.session;
  if (w != nullptr) {
    if (w->writable) Flush(c);
    if (c.gone) return;
    if (w->readable) {
      // At least one byte is asked for, because a count of 0 is taken below as the end of the
      // client's input.
      buffer_.resize(config_.readSize > 0 ? config_.readSize : 1);
      const long n = Tcp_Receive(c.fd, buffer_.data(), buffer_.size());
      if (n < 0) {
        c.gone = c.ended = true;
        return;
      }
      if (n == 0) {
        c.inputEnded = true;
      } else {
        // Cleared around the call so that only a Progress() made inside OnBytes restarts the idle
        // clock. With a 60000 ms limit, a client sending stray bytes but completing no line is
        // still closed after 60 s.
        s.progress_ = false;
        const bool goOn = s.OnBytes(buffer_.data(), static_cast<size_t>(n));
        if (s.progress_) c.lastProgressMs = Platform_MonotonicMs();
        s.progress_ = false;
        if (!goOn) c.ended = true;
      }
    } else if (w->failed) {
      c.gone = c.ended = true;
      return;
    }
  }
  if (c.ended) return;
  if (s.DueInMs() == 0 && !s.OnDue()) {
    c.ended = true;
    return;
  }
  // OnDue may have called Send, and a failed Flush there marks the connection ended.
  if (c.ended) return;
  const bool pending = s.Pending();
  // A client may close its sending side and still await an answer: it is kept while the session
  // reports pending work.
  if (c.inputEnded && !pending) {
    c.ended = true;
    return;
  }
  // Taken after the callbacks, which may have used up time themselves.
  const int64_t now = Platform_MonotonicMs();
  // Work under way for the client is not the client idling.
  if (pending) c.lastProgressMs = now;
  // Comes before the other limits, as a client that reads nothing would not get a farewell either.
  // With outSinceMs 5000 and a limit of 30000, it is dropped from 35000 on; gone makes CloseEnded
  // close the socket without lingering.
  if (c.outAt < c.out.size() && config_.unreadLimitMs >= 0 && now - c.outSinceMs >= config_.unreadLimitMs) {
    TcpService_Print(config_.name, "dropped", c.peer + ": replies unread for " + Seconds(config_.unreadLimitMs));
    c.gone = c.ended = true;
    return;
  }
  if (config_.idleTimeoutMs >= 0 && now - c.lastProgressMs >= config_.idleTimeoutMs) {
    TcpService_Print(config_.name, "closed idle connection from",
                     c.peer + " (no line for " + Seconds(config_.idleTimeoutMs) + ")");
    End(c, TCP_CLOSE_IDLE);
    return;
  }
  if (config_.sessionLimitMs >= 0 && now - c.startMs >= config_.sessionLimitMs) {
    TcpService_Print(config_.name, "closed connection from",
                     c.peer + " (session limit of " + Seconds(config_.sessionLimitMs) + ")");
    End(c, TCP_CLOSE_SESSION_LIMIT);
  }
}

// Tells the session first, then closes the socket or hands it to the refused list, which owns the
// descriptor from then on.
void TcpService::CloseEnded() {
  for (size_t i = 0; i < connections_.size();) {
    Connection &c = *connections_[i];
    if (!c.ended) {
      ++i;
      continue;
    }
    c.session->OnClose();
    if (c.gone) {
      Tcp_Close(c.fd);
    } else {
      // The client reads what it was sent, then the end; what it still
      // sends is read and dropped, so no reset cuts its reading short.
      Tcp_ShutdownWrite(c.fd);
      if (refusedCount_ == kRefusedMost) {
        Tcp_Close(refused_[0].fd);
        refused_[0] = refused_[--refusedCount_];
      }
      refused_[refusedCount_++] = Refused{c.fd, Platform_MonotonicMs() + kRefusedLingerMs};
    }
    // Also destroys a session made by the factory. The later entries move down, so i stays where
    // it is.
    connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void TcpService::Run(void *self) { static_cast<TcpService *>(self)->Loop(); }

// Repeats until Stop wakes it or the wait fails. The watch list is rebuilt on each pass, so
// changes in WantsInput, Pending and DueInMs are noticed after a Nudge.
void TcpService::Loop() {
  std::vector<TcpWatch> w;
  while (!stopping_) {
    const int64_t now = Platform_MonotonicMs();
    w.clear();
    // Out of descriptors: the listener waits a pause before the next try.
    const bool listening = now >= listenPausedUntilMs_;
    // The listener is listed even while paused, just not watched for reading, because w[0] and
    // w[1] are used by position below.
    w.push_back(TcpWatch{listenFd_, listening, false, false});
    w.push_back(TcpWatch{nudge_.ReadFd(), true, false, false});
    // The next limit or a session's own time, whichever comes first.
    int64_t until = -1;
    auto earliest = [&until](int64_t t) {
      if (t >= 0 && (until < 0 || t < until)) until = t;
    };
    const size_t connectionsAt = w.size();
    for (const std::unique_ptr<Connection> &p : connections_) {
      Connection &c = *p;
      TcpSession &s = *c.session;
      if (s.Pending()) c.lastProgressMs = now;
      const bool unsent = c.outAt < c.out.size();
      // No input is read while replies are unsent, so a client that does not read cannot make the
      // queue grow by sending more requests.
      TcpWatch watch{c.fd, !c.inputEnded && !unsent && s.WantsInput(), false, false};
      watch.write = unsent;
      w.push_back(watch);
      if (config_.idleTimeoutMs >= 0) earliest(c.lastProgressMs + config_.idleTimeoutMs);
      if (config_.sessionLimitMs >= 0) earliest(c.startMs + config_.sessionLimitMs);
      if (unsent && config_.unreadLimitMs >= 0) earliest(c.outSinceMs + config_.unreadLimitMs);
      const int due = s.DueInMs();
      if (due >= 0) earliest(now + due);
    }
    const size_t refusedAt = w.size();
    const int refused = refusedCount_;
    for (int i = 0; i < refused; ++i) w.push_back(TcpWatch{refused_[i].fd, true, false, false});
    // Wakes at least every 200 ms while clients linger, so their 2000 ms deadline is overrun by
    // little even on quiet sockets.
    if (refused > 0) earliest(now + 200);
    if (!listening) earliest(listenPausedUntilMs_);
    // With now at 5000, a limit at 5300 gives a wait of 300 and one at 4900 gives 0; without any
    // limit, -1 waits for a socket or a wake.
    const int wait = until < 0 ? -1 : until > now ? static_cast<int>(until - now) : 0;
    const TcpWaitResult r = Tcp_WaitAny(w.data(), static_cast<int>(w.size()), waker_, wait);
    if (r == TCP_WOKEN) {
      stopping_ = true;
      break;
    }
    if (r == TCP_FAILED) {
      TcpService_Print(config_.name, "listener ended:", std::strerror(errno));
      break;
    }
    const bool ready = r == TCP_READY;
    if (ready && w[1].readable) nudge_.Clear();
    ServeRefused(ready ? &w[refusedAt] : nullptr, refused);  // before new ones change the list
    // The clients first: one that left and came straight back finds its old
    // session ended, not a busy server.
    const size_t served = connections_.size();
    for (size_t i = 0; i < served; ++i) ServeConnection(*connections_[i], ready ? &w[connectionsAt + i] : nullptr);
    CloseEnded();
    // Newcomers have no watch in w; their first bytes are read on the next pass.
    if (ready && w[0].readable) AcceptClients();
    CloseEnded();  // sessions that would not open
  }
  for (const std::unique_ptr<Connection> &c : connections_) {
    // After a failed wait stopping_ is still false: the sessions get OnClose but their clients no
    // farewell.
    if (stopping_ && !c->gone) {
      const std::string last = c->session->Farewell(TCP_CLOSE_STOP);
      if (!last.empty()) Tcp_TrySend(c->fd, last.data(), last.size());
    }
    c->session->OnClose();
    Tcp_Close(c->fd);
  }
  connections_.clear();
}
