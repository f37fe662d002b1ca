/*
 * Turns signals into ordinary calls on one dedicated thread: they are blocked, Loop waits for
 * them, and OnSignal decides what each one does. It can therefore print and call into the station,
 * which an asynchronous signal handler could not do freely. The first termination signal goes to
 * the stop handler; later ones are dropped or end the process, depending on the time passed. Other
 * threads reach this state only through atomics.
 */
#include "station/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/db/db.h"
#include "core/display/display.h"

namespace {
constexpr long long kStartupLimitMs = 5000;
constexpr long long kRepeatGapMs = 2000;

struct StopSignals {
  sigset_t set;
  std::atomic<bool> installed{false};
  std::atomic<void (*)(int)> handler{nullptr};
  std::atomic<bool> shutdownBegun{false};
  // Written once, by the first termination signal, and never cleared; 0 also tells Loop that no
  // time limit is running.
  std::atomic<int> first{0};
  long long firstMs = 0;  // signal thread only
};
StopSignals g_signals;

// Monotonic time, so setting the system clock during a shutdown neither shortens nor stretches the
// limits.
long long NowMs() {
  timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

const char *Name(int sig) {
  switch (sig) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    case SIGUSR1: return "SIGUSR1";
    case SIGUSR2: return "SIGUSR2";
    default: return "signal";
  }
}

// Ends the process as that signal's default action would, so the parent
// sees what ended it.
[[noreturn]] void EndNow(int sig, const char *why) {
  char line[160];
  const int n = std::snprintf(line, sizeof line, "kestrel: %s %s: ended at once, nothing saved\n", Name(sig), why);
  // Written straight to the descriptor, since no buffered output would be flushed when the signal
  // kills the process.
  if (n > 0) (void)!write(STDERR_FILENO, line, std::strlen(line));
  // The default action comes back before the signal is unblocked; while still blocked, the raised
  // signal would only stay pending. The _exit is reached only if raise returns, and gives the
  // shell's usual code, 143 for SIGTERM (15).
  signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
  _exit(128 + sig);
}

// SIGUSR1 and SIGUSR2 mean nothing to the station; their default action
// would end it without saving (log-rotation scripts send SIGUSR1).
bool IsIgnored(int sig) { return sig == SIGUSR1 || sig == SIGUSR2; }

void OnSignal(int sig) {
  StopSignals &s = g_signals;
  if (IsIgnored(sig)) {
    if (Db_IsOpen() != 0) Display_Print("* %s ignored\n", Name(sig));
    return;
  }
  void (*handler)(int) = s.handler.load();
  if (handler == nullptr || Db_IsOpen() == 0) EndNow(sig, "before the station was running");
  const long long now = NowMs();
  if (s.first.load() == 0) {
    s.first.store(sig);
    s.firstMs = now;
    Display_Print("* %s: THE STATION SHUTS DOWN\n", Name(sig));
    handler(sig);
    return;
  }
  // Counted from the first signal, not the previous one: after a first at 10000 ms, a repeat at
  // 11500 is dropped and one at 12000 ends the process.
  if (now - s.firstMs >= kRepeatGapMs) EndNow(sig, "again while shutting down");
}

void *Loop(void *) {
  StopSignals &s = g_signals;
  for (;;) {
    siginfo_t info;
    int sig;
    // The wait is timed only between the first signal and the start of the shutdown. The time left
    // is worked out anew on each pass, so repeated signals cannot extend it.
    if (s.first.load() != 0 && !s.shutdownBegun.load()) {
      const long long left = s.firstMs + kStartupLimitMs - NowMs();
      if (left <= 0) EndNow(s.first.load(), "and the shutdown did not begin within 5 s");
      // Split into seconds and nanoseconds: 1250 ms becomes 1 s and 250000000 ns.
      const timespec wait{static_cast<time_t>(left / 1000), static_cast<long>(left % 1000) * 1000000L};
      sig = sigtimedwait(&s.set, &info, &wait);
    } else {
      sig = sigwaitinfo(&s.set, &info);
    }
    // A timeout or an interrupted wait gives -1 and just goes round again, where the limit and
    // shutdownBegun are checked.
    if (sig > 0) OnSignal(sig);
  }
  return nullptr;
}
}  // namespace

void StopSignals_Install() {
  StopSignals &s = g_signals;
  if (s.installed.exchange(true)) return;
  sigemptyset(&s.set);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2}) {
    struct sigaction old {};
    // Left out of the set, an ignored signal is neither blocked nor waited for.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaddset(&s.set, sig);
  }
  // Every thread started from here on inherits the mask, so only the
  // signal thread takes them.
  pthread_sigmask(SIG_BLOCK, &s.set, nullptr);
  // Detached because Loop never returns and nothing joins it.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, &Loop, nullptr);
  if (rc != 0) {
    // Without the thread the signals act as they did before.
    pthread_sigmask(SIG_UNBLOCK, &s.set, nullptr);
    std::fprintf(stderr, "kestrel: cannot start the signal thread: %s\n", std::strerror(rc));
  }
  pthread_attr_destroy(&attr);
}

void StopSignals_SetStopHandler(void (*handler)(int)) { g_signals.handler.store(handler); }

void StopSignals_ShutdownBegun() { g_signals.shutdownBegun.store(true); }

int StopSignals_Received() { return g_signals.first.load(); }
