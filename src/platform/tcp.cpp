/*
 * Wraps IPv4 stream sockets in small calls around poll. Waits watch the waker's pipe beside the
 * sockets, so another thread can end them by writing a byte. A server listens, waits for
 * readability, accepts, then receives and sends on the new descriptor. Sends go out without
 * blocking, and the one that must deliver everything returns to the interruptible wait whenever
 * the kernel's buffer is full.
 */
#include "platform/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

TcpWaker::TcpWaker() {
  // Both ends are non-blocking: Wake must not stall on a full pipe, and the loop in Clear ends
  // when the empty pipe gives an error. On failure both ends are -1, Ok is false, and waits run
  // without a waker.
  if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
}

TcpWaker::~TcpWaker() {
  if (fds_[0] >= 0) close(fds_[0]);
  if (fds_[1] >= 0) close(fds_[1]);
}

void TcpWaker::Wake() {
  if (fds_[1] < 0) return;
  const char one = 1;
  // A full pipe is already signalled.
  while (write(fds_[1], &one, 1) < 0 && errno == EINTR) {
  }
}

void TcpWaker::Clear() {
  if (fds_[0] < 0) return;
  char drain[64];
  // Repeated wakes each leave a byte, so it reads until nothing is left; one leftover byte would
  // end the next wait at once.
  while (read(fds_[0], drain, sizeof drain) > 0) {
  }
}

int Tcp_Listen(uint32_t address, uint16_t port, int backlog, std::string *error) {
  // Not blocking: a client that left between the wait and the accept must
  // not hold the thread in accept.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return -1;
  }
  // A restarted station must get its port back while old connections linger.
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = address;
  sa.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || listen(fd, backlog) != 0) {
    if (error) *error = std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

uint16_t Tcp_LocalPort(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

int Tcp_Accept(int listenFd, uint32_t *peerAddress, std::string *peerText) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  int fd;
  do {
    // On Linux the new socket does not inherit the listener's non-blocking mode, so Tcp_Receive on
    // it blocks until there is input, the end or an error.
    fd = accept4(listenFd, reinterpret_cast<sockaddr *>(&sa), &len, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (peerAddress) *peerAddress = sa.sin_addr.s_addr;
  if (peerText) *peerText = Tcp_AddressText(sa.sin_addr.s_addr) + ":" + std::to_string(ntohs(sa.sin_port));
  return fd;
}

namespace {
// Polls fd for events beside the waker; the remaining time is kept across
// interrupted calls.
TcpWaitResult WaitFor(int fd, short events, const TcpWaker &waker, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // The deadline is fixed once, so retries after signals do not extend the wait.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {waker.ReadFd(), POLLIN, 0}};
    int wait = -1;
    if (timeoutMs >= 0) {
      // Rounded up: with 0.4 ms left poll gets 1 ms, where rounding down would give 0 and spin
      // until the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    const int n = poll(p, waker.Ok() ? 2 : 1, wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return TCP_FAILED;
    }
    // The waker is checked first, so a stop request wins even when the socket is ready too.
    if (waker.Ok() && (p[1].revents & POLLIN)) return TCP_WOKEN;
    if (n == 0) {
      // poll may wake a little early; the wait is never cut short.
      if (timeoutMs >= 0 && Clock::now() < end) continue;
      return TCP_TIMEOUT;
    }
    if (p[0].revents & POLLNVAL) return TCP_FAILED;
    // Hang-ups and errors count as ready: the next call reports them.
    if (p[0].revents) return TCP_READY;
  }
}
}  // namespace

TcpWaitResult Tcp_WaitReadable(int fd, const TcpWaker &waker, int timeoutMs) {
  return WaitFor(fd, POLLIN, waker, timeoutMs);
}

TcpWaitResult Tcp_WaitWritable(int fd, const TcpWaker &waker, int timeoutMs) {
  return WaitFor(fd, POLLOUT, waker, timeoutMs);
}

TcpWaitResult Tcp_WaitAny(TcpWatch *watches, int count, const TcpWaker &waker, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  // Guards the fixed array below, which has room for kTcpMostWatches entries plus the waker.
  if (count < 0 || count > kTcpMostWatches) return TCP_FAILED;
  for (;;) {
    pollfd p[kTcpMostWatches + 1];
    for (int i = 0; i < count; ++i)
      p[i] = pollfd{watches[i].fd,
                    static_cast<short>((watches[i].read ? POLLIN : 0) | (watches[i].write ? POLLOUT : 0)), 0};
    // The waker goes after the last watch, so leaving it out of the poll only takes a count one
    // smaller.
    p[count] = pollfd{waker.ReadFd(), POLLIN, 0};
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    const int n = poll(p, static_cast<nfds_t>(waker.Ok() ? count + 1 : count), wait);
    if (n < 0) {
      if (errno == EINTR) continue;
      return TCP_FAILED;
    }
    if (waker.Ok() && (p[count].revents & POLLIN)) return TCP_WOKEN;
    if (n == 0) {
      if (timeoutMs >= 0 && Clock::now() < end) continue;
      return TCP_TIMEOUT;
    }
    for (int i = 0; i < count; ++i) {
      if (p[i].revents & POLLNVAL) return TCP_FAILED;
      watches[i].readable = (p[i].revents & POLLIN) != 0;
      watches[i].writable = (p[i].revents & POLLOUT) != 0;
      // poll reports these two conditions even when no events were asked for, which is how a watch
      // with read and write both false still learns of a failure.
      watches[i].failed = (p[i].revents & (POLLERR | POLLHUP)) != 0;
    }
    return TCP_READY;
  }
}

long Tcp_Receive(int fd, void *buffer, size_t size) {
  ssize_t n;
  do {
    n = recv(fd, buffer, size, 0);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

// The timeout applies to each wait for room, not to the whole transfer: with 5000 ms, a peer that
// keeps making room slowly can hold the call far longer. When it returns false, part of the data
// may already have been sent.
bool Tcp_SendAll(int fd, const void *bytes, size_t size, int timeoutMs, const TcpWaker &waker) {
  const char *p = static_cast<const char *>(bytes);
  while (size > 0) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that could end
    // the process. MSG_DONTWAIT leaves the waiting to WaitFor, where the waker can interrupt it.
    const ssize_t n = send(fd, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      p += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (WaitFor(fd, POLLOUT, waker, timeoutMs) != TCP_READY) return false;
      continue;
    }
    return false;
  }
  return true;
}

void Tcp_Close(int fd) {
  if (fd >= 0) close(fd);
}

// May take fewer bytes than offered, so the caller must keep the rest. A full buffer gives -1 with
// errno EAGAIN, which differs from a lost connection only by errno.
long Tcp_TrySend(int fd, const void *bytes, size_t size) {
  ssize_t n;
  do {
    n = send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

void Tcp_SetSendBuffer(int fd, int bytes) {
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

bool Tcp_PeerWindow(int fd, TcpPeerWindow *out) {
  int queued = 0;
  if (fd < 0 || ioctl(fd, SIOCOUTQ, &queued) != 0) return false;
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return false;
  // Kernels before 5.4 do not report the peer's window.
  if (length < offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd) return false;
  out->unacked = queued;
  out->window = static_cast<long>(info.tcpi_snd_wnd);
  // The scale is a power of two: a scale of 7 gives a unit of 128 bytes.
  out->unit = 1L << info.tcpi_snd_wscale;
  return true;
}

std::string Tcp_AddressText(uint32_t address) {
  in_addr a{};
  a.s_addr = address;
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

bool Tcp_ParseAddress(const char *text, uint32_t *address) {
  in_addr a{};
  if (text == nullptr || inet_pton(AF_INET, text, &a) != 1) return false;
  *address = a.s_addr;
  return true;
}

uint32_t Tcp_LoopbackAddress() { return htonl(INADDR_LOOPBACK); }

std::string Tcp_HostName() {
  char name[256] = "";
  // One byte is held back so that a truncated name still ends in the zero the array was filled
  // with.
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  // Only what a reply line may carry.
  for (char *c = name; *c; ++c)
    if (*c <= ' ' || *c > '~') *c = '-';
  return name;
}

void Tcp_Shutdown(int fd) {
  // Since the descriptor is not closed, its number cannot be reused for another connection while a
  // thread still waits on it.
  if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

void Tcp_ShutdownWrite(int fd) {
  if (fd >= 0) shutdown(fd, SHUT_WR);
}
