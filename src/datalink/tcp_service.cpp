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

void RunFunction(void *arg) { (*static_cast<const std::function<void()> *>(arg))(); }

std::string Seconds(int ms) { return std::to_string((ms + 999) / 1000) + " s"; }
}  // namespace

void TcpService_SetWorkerRunner(void (*run)(void (*fn)(void *), void *arg)) { g_workerRunner.store(run); }

void TcpService_RunOnWorker(const std::function<void()> &fn) {
  if (void (*run)(void (*)(void *), void *) = g_workerRunner.load())
    run(RunFunction, const_cast<std::function<void()> *>(&fn));
  else
    fn();
}

void TcpService_Print(const char *name, const char *what, const std::string &detail) {
  Display_Print("[%s][LOCAL][%s %s %s]\n", Display_TimeStamp(), name, what, detail.c_str());
}

bool TcpService::Start(const TcpServiceConfig &config, TcpSession *session) {
  if (thread_ != nullptr) return true;
  config_ = config;
  session_ = session;
  const std::string where = Tcp_AddressText(config.address) + ":" + std::to_string(config.port);
  if (!waker_.Ok() || !nudge_.Ok()) {
    TcpService_Print(config.name, "cannot listen on", where + ": " + std::strerror(EMFILE));
    return false;
  }
  waker_.Clear();
  nudge_.Clear();
  std::string error;
  listenFd_ = Tcp_Listen(config.address, config.port, 8, &error);
  if (listenFd_ < 0) {
    TcpService_Print(config.name, "cannot listen on", where + ": " + error);
    return false;
  }
  port_.store(Tcp_LocalPort(listenFd_));
  stopping_ = false;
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
  Platform_JoinThread(thread_);
  thread_ = nullptr;
  Tcp_Close(listenFd_);
  listenFd_ = -1;
  port_.store(0);
  for (int i = 0; i < refusedCount_; ++i) Tcp_Close(refused_[i].fd);
  refusedCount_ = 0;
  waker_.Clear();
}

bool TcpService::Send(int fd, const std::string &bytes, const std::string &peer) {
  if (bytes.empty()) return true;
  const int64_t start = Platform_MonotonicMs();
  if (Tcp_SendAll(fd, bytes.data(), bytes.size(), config_.unreadLimitMs, waker_)) return true;
  // Not a peer that went away, nor the stop: one that does not read.
  if (config_.unreadLimitMs >= 0 && Platform_MonotonicMs() - start >= config_.unreadLimitMs)
    TcpService_Print(config_.name, "dropped", peer + ": replies unread for " + Seconds(config_.unreadLimitMs));
  return false;
}

void TcpService::AcceptAndRefuse(const std::string *servedPeer) {
  for (;;) {
    uint32_t peerAddress = 0;
    std::string peer;
    const int fd = Tcp_Accept(listenFd_, &peerAddress, &peer);
    if (fd < 0 && (errno == ECONNABORTED || errno == EINTR)) continue;
    if (fd < 0) {
      // Out of descriptors or memory: the listener is left alone for a
      // second rather than found ready again at once.
      if (errno != EAGAIN && errno != EWOULDBLOCK) listenPausedUntilMs_ = Platform_MonotonicMs() + 1000;
      return;
    }
    if (!Gateway_IsAllowed(config_.settings, peerAddress)) {
      TcpService_Print(config_.name, "refused connection from", peer + " (not in the allow list)");
      Tcp_Close(fd);
      continue;
    }
    const int64_t now = Platform_MonotonicMs();
    if (now - lastBusyLineMs_ >= kBusyLineGapMs) {
      std::string detail = peer + " (busy with " + *servedPeer + ")";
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
    if (refusedCount_ == kRefusedMost) {
      Tcp_Close(refused_[0].fd);
      refused_[0] = refused_[--refusedCount_];
    }
    refused_[refusedCount_++] = Refused{fd, now + kRefusedLingerMs};
  }
}

void TcpService::ServeRefused(TcpWatch *watches, int first, int count) {
  const int64_t now = Platform_MonotonicMs();
  // Walks backwards: an entry removed is replaced by the last one.
  for (int i = count - 1; i >= 0; --i) {
    const TcpWatch &w = watches[first + i];
    bool done = now >= refused_[i].untilMs || w.failed;
    if (!done && w.readable) {
      char drop[512];
      done = Tcp_Receive(refused_[i].fd, drop, sizeof drop) <= 0;
    }
    if (!done) continue;
    Tcp_Close(refused_[i].fd);
    refused_[i] = refused_[--refusedCount_];
  }
}

void TcpService::Run(void *self) {
  TcpService &s = *static_cast<TcpService *>(self);
  bool acceptFailing = false;
  while (!s.stopping_) {
    TcpWatch w[1 + kRefusedMost];
    // Out of descriptors: the listener waits a pause before the next try.
    const int first = acceptFailing ? 0 : 1;
    if (!acceptFailing) w[0] = TcpWatch{s.listenFd_, true, false, false};
    const int refused = s.refusedCount_;
    for (int i = 0; i < refused; ++i) w[first + i] = TcpWatch{s.refused_[i].fd, true, false, false};
    const int wait = acceptFailing ? 1000 : refused > 0 ? 200 : -1;
    const TcpWaitResult r = Tcp_WaitAny(w, first + refused, s.waker_, wait);
    if (r == TCP_WOKEN) break;
    if (r == TCP_FAILED) {
      TcpService_Print(s.config_.name, "listener ended:", std::strerror(errno));
      break;
    }
    s.ServeRefused(w, first, refused);
    if (!acceptFailing && !(r == TCP_READY && w[0].readable)) continue;
    uint32_t peerAddress = 0;
    std::string peer;
    const int fd = Tcp_Accept(s.listenFd_, &peerAddress, &peer);
    if (fd < 0) {
      const bool nobody = errno == ECONNABORTED || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
      if (!nobody && !acceptFailing) TcpService_Print(s.config_.name, "cannot accept:", std::strerror(errno));
      acceptFailing = !nobody;
      continue;
    }
    acceptFailing = false;
    if (!Gateway_IsAllowed(s.config_.settings, peerAddress)) {
      TcpService_Print(s.config_.name, "refused connection from", peer + " (not in the allow list)");
      Tcp_Close(fd);
      continue;
    }
    TcpService_Print(s.config_.name, "connection from", peer);
    s.Serve(fd, peer, peerAddress);
  }
}

void TcpService::Serve(int fd, const std::string &peer, uint32_t peerAddress) {
  std::vector<char> buffer(config_.readSize > 0 ? config_.readSize : 1);
  const int64_t start = Platform_MonotonicMs();
  int64_t lastProgress = start;
  bool inputEnded = false;
  nudge_.Clear();
  session_->progress_ = false;
  if (session_->OnOpen(fd, peer, peerAddress)) {
    for (;;) {
      const bool pending = session_->Pending();
      const int64_t now = Platform_MonotonicMs();
      // Work under way for the client is not the client idling.
      if (pending) lastProgress = now;
      if (inputEnded && !pending) break;
      // The next limit or the session's own time, whichever comes first.
      int64_t until = -1;
      auto earliest = [&until](int64_t t) {
        if (t >= 0 && (until < 0 || t < until)) until = t;
      };
      if (config_.idleTimeoutMs >= 0) earliest(lastProgress + config_.idleTimeoutMs);
      if (config_.sessionLimitMs >= 0) earliest(start + config_.sessionLimitMs);
      const int due = session_->DueInMs();
      if (due >= 0) earliest(now + due);
      if (refusedCount_ > 0) earliest(now + 200);
      if (now < listenPausedUntilMs_) earliest(listenPausedUntilMs_);
      const int wait = until < 0 ? -1 : until > now ? static_cast<int>(until - now) : 0;

      TcpWatch w[3 + kRefusedMost];
      w[0] = TcpWatch{fd, !inputEnded && session_->WantsInput(), false, false};
      w[1] = TcpWatch{listenFd_, now >= listenPausedUntilMs_, false, false};
      w[2] = TcpWatch{nudge_.ReadFd(), true, false, false};
      const int refused = refusedCount_;
      for (int i = 0; i < refused; ++i) w[3 + i] = TcpWatch{refused_[i].fd, true, false, false};
      const TcpWaitResult r = Tcp_WaitAny(w, 3 + refused, waker_, wait);
      if (r == TCP_WOKEN) {
        stopping_ = true;
        break;
      }
      if (r == TCP_FAILED) break;
      if (r == TCP_READY) {
        if (w[2].readable) nudge_.Clear();
        ServeRefused(w, 3, refused);  // before new ones change the list
        // The client first: one that left and came straight back finds its
        // old session ended, not a busy server.
        if (w[0].readable) {
          const long n = Tcp_Receive(fd, buffer.data(), buffer.size());
          if (n < 0) break;
          if (n == 0) {
            inputEnded = true;
            if (!session_->Pending()) break;
          } else {
            const bool goOn = session_->OnBytes(buffer.data(), static_cast<size_t>(n));
            if (session_->progress_) lastProgress = Platform_MonotonicMs();
            session_->progress_ = false;
            if (!goOn) break;
          }
        } else if (w[0].failed) {
          break;
        }
        if (w[1].readable) AcceptAndRefuse(&peer);
      } else {
        ServeRefused(w, 3, refused);  // only the expired ones: nothing was read
      }
      if (session_->DueInMs() == 0 && !session_->OnDue()) break;
      const int64_t after = Platform_MonotonicMs();
      if (config_.idleTimeoutMs >= 0 && !session_->Pending() && after - lastProgress >= config_.idleTimeoutMs) {
        TcpService_Print(config_.name, "closed idle connection from",
                         peer + " (no line for " + Seconds(config_.idleTimeoutMs) + ")");
        break;
      }
      if (config_.sessionLimitMs >= 0 && after - start >= config_.sessionLimitMs) {
        TcpService_Print(config_.name, "closed connection from",
                         peer + " (session limit of " + Seconds(config_.sessionLimitMs) + ")");
        break;
      }
    }
  }
  session_->OnClose();
  Tcp_Close(fd);
}
