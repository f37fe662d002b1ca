/*
 * Gives sleeping threads three kinds of wake-up, and adds a gate that makes two threads take
 * turns. Wakeup keeps its signal as a flag under a mutex, while WakeFd and the worker's descriptor
 * keep it in an eventfd counter, so those signallers take no lock. The waits go through
 * ClockCondition or the Clock_ calls and so follow the station's clock. The gate functions act
 * only while Clock_IsAudio() holds, and an enter that got the gate must be followed by
 * Platform_GateLeave.
 */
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
  // Signals given before one wait merge into a single wake: this is a flag, not a count.
  pending_ = false;
  return got;
}

WakeFd::WakeFd() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeFd::~WakeFd() {
  if (fd_ >= 0) close(fd_);
}

void WakeFd::Signal() {
  const uint64_t one = 1;
  // A full counter already means "wake": nothing is lost when this fails.
  if (fd_ >= 0) (void)!write(fd_, &one, sizeof one);
}

void WakeFd::Wait() {
  if (fd_ < 0) {  // no descriptor to be had: a wait of a while stands in
    Clock_SleepMs(50);
    return;
  }
  pollfd p{fd_, POLLIN, 0};
  int rc;
  do {
    rc = Clock_Poll(&p, 1, -1, -1);
  } while (rc < 0 && errno == EINTR);
  // Reading an eventfd sets its counter back to 0; without this the next Wait would return at
  // once.
  uint64_t drained;
  (void)!read(fd_, &drained, sizeof drained);
}

namespace {
struct Gate {
  std::mutex lock;
  ClockCondition free;
  bool held = false;
};
Gate &TheGate() {
  static Gate g;
  return g;
}
}  // namespace

bool Platform_GateEnterCard(const std::atomic<int> &stop) {
  if (!Clock_IsAudio()) return true;
  Gate &g = TheGate();
  std::unique_lock<std::mutex> hold(g.lock);
  // Stop is part of the condition so that the card can give up while the worker still holds the
  // gate.
  g.free.Wait(hold, [&] { return !g.held || stop.load() != 0; });
  if (stop.load() != 0) return false;
  g.held = true;
  return true;
}

void Platform_GateEnterWorker() {
  if (!Clock_IsAudio()) return;
  Gate &g = TheGate();
  std::unique_lock<std::mutex> hold(g.lock);
  g.free.Wait(hold, [&] { return !g.held; });
  g.held = true;
}

void Platform_GateLeave() {
  if (!Clock_IsAudio()) return;
  Gate &g = TheGate();
  {
    std::lock_guard<std::mutex> hold(g.lock);
    g.held = false;
  }
  g.free.NotifyAll();
}

// Call it after setting stop. Taking the lock once closes a gap: a waiter that has just read stop
// as 0 holds the lock until it sleeps, so the notice cannot fall between its test and its sleep.
void Platform_GateWake() {
  if (!Clock_IsAudio()) return;
  Gate &g = TheGate();
  { std::lock_guard<std::mutex> hold(g.lock); }
  g.free.NotifyAll();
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
  // Index of the caller's first descriptor: 1 behind the event descriptor, 0 when there is none.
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
    // Input wins over a hang-up, so what a closed peer sent last can still be read.
    readable[i] = (re & POLLIN) ? 1 : (re & (POLLHUP | POLLERR | POLLNVAL)) ? 2 : 0;
  }
}
