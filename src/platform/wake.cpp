#include "platform/wake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

void Wakeup::Signal() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    pending_ = true;
  }
  cv_.NotifyOne();
}

bool Wakeup::Wait(int timeoutMs) {
  std::unique_lock<std::mutex> hold(lock_);
  const bool got = cv_.WaitFor(hold, timeoutMs, [this] { return pending_; });
  pending_ = false;
  return got;
}

namespace {
constexpr int kMaxWaitFds = 15;

int WorkerEventFd() {
  // Made on first use; a failure leaves -1 and the wait falls back to its timeout.
  static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}
}  // namespace

void Platform_WakeWorker() {
  const int fd = WorkerEventFd();
  if (fd < 0) return;
  const uint64_t one = 1;
  // A full counter already means "wake": nothing is lost when this fails.
  ssize_t rc = write(fd, &one, sizeof one);
  (void)rc;
}

void Platform_WaitForWork(const int *fds, int count, int timeoutMs, uint8_t *readable) {
  if (count > kMaxWaitFds) count = kMaxWaitFds;
  pollfd p[kMaxWaitFds + 1];
  int n = 0;
  const int ev = WorkerEventFd();
  if (ev >= 0) p[n++] = pollfd{ev, POLLIN, 0};
  const int first = n;
  for (int i = 0; i < count; ++i) p[n++] = pollfd{fds[i], POLLIN, 0};
  int rc;
  do {
    rc = Clock_Poll(p, n, timeoutMs, ev);
  } while (rc < 0 && errno == EINTR);
  if (ev >= 0 && rc > 0 && (p[0].revents & POLLIN)) {
    uint64_t drained;
    ssize_t r = read(ev, &drained, sizeof drained);
    (void)r;
  }
  for (int i = 0; i < count; ++i) {
    const short re = rc > 0 ? p[first + i].revents : 0;
    readable[i] = (re & POLLIN) ? 1 : (re & (POLLHUP | POLLERR | POLLNVAL)) ? 2 : 0;
  }
}
