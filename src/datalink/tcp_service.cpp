#include "datalink/tcp_service.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/db/db.h"
#include "core/display/display.h"
#include "platform/thread.h"

void TcpService_Print(const char *name, const char *what, const std::string &detail) {
  Display_Print("[%s][%s][%s %s %s]\n", Display_TimeStamp(), Display_ChannelLabel(Db_GetCurrentChannel()), name,
                what, detail.c_str());
}

bool TcpService::Start(const TcpServiceConfig &config, TcpSession *session) {
  if (thread_ != nullptr) return true;
  config_ = config;
  session_ = session;
  const std::string where = Tcp_AddressText(config.address) + ":" + std::to_string(config.port);
  if (!waker_.Ok()) {
    TcpService_Print(config.name, "cannot listen on", where + ": " + std::strerror(EMFILE));
    return false;
  }
  waker_.Clear();
  std::string error;
  listenFd_ = Tcp_Listen(config.address, config.port, 1, &error);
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
  waker_.Clear();
}

void TcpService::Run(void *self) {
  TcpService &s = *static_cast<TcpService *>(self);
  bool acceptFailing = false;
  while (!s.stopping_) {
    const TcpWaitResult r = Tcp_WaitReadable(s.listenFd_, s.waker_, -1);
    if (r == TCP_WOKEN) break;
    if (r == TCP_FAILED) {
      TcpService_Print(s.config_.name, "listener ended:", std::strerror(errno));
      break;
    }
    uint32_t peerAddress = 0;
    std::string peer;
    const int fd = Tcp_Accept(s.listenFd_, &peerAddress, &peer);
    if (fd < 0) {
      if (errno == ECONNABORTED) continue;
      // Out of descriptors or memory: say so once and let the waiting
      // client be retried after a pause, not in a tight loop.
      if (!acceptFailing) TcpService_Print(s.config_.name, "cannot accept:", std::strerror(errno));
      acceptFailing = true;
      if (Tcp_WaitReadable(s.waker_.ReadFd(), s.waker_, 1000) == TCP_WOKEN) break;
      continue;
    }
    acceptFailing = false;
    if (!Gateway_IsAllowed(s.config_.settings, peerAddress)) {
      TcpService_Print(s.config_.name, "refused connection from", peer + " (not in the allow list)");
      Tcp_Close(fd);
      continue;
    }
    TcpService_Print(s.config_.name, "connection from", peer);
    s.Serve(fd, peer);
  }
}

void TcpService::Serve(int fd, const std::string &peer) {
  std::vector<char> buffer(config_.readSize > 0 ? config_.readSize : 1);
  if (session_->OnOpen(fd, peer)) {
    for (;;) {
      const TcpWaitResult r = Tcp_WaitReadable(fd, waker_, config_.idleTimeoutMs);
      if (r == TCP_WOKEN) {
        stopping_ = true;
        break;
      }
      if (r == TCP_TIMEOUT) {
        TcpService_Print(config_.name, "closed idle connection from", peer);
        break;
      }
      if (r == TCP_FAILED) break;
      const long n = Tcp_Receive(fd, buffer.data(), buffer.size());
      if (n <= 0) break;
      if (!session_->OnBytes(buffer.data(), static_cast<size_t>(n))) break;
    }
  }
  session_->OnClose();
  Tcp_Close(fd);
}
