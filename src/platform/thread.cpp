#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <new>
#include <thread>

#include "platform/clock.h"

struct PlatformThread {
  std::thread thread;
};

void Platform_RaiseCurrentThreadPriority() {
  // Best effort: a realtime class needs privileges; without them the thread
  // keeps normal priority.
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_RR);
  pthread_setschedparam(pthread_self(), SCHED_RR, &param);
}

PlatformThread *Platform_StartThread(ThreadEntry entry, void *arg, ThreadPriority priority, ThreadClock clock) {
  if (entry == nullptr) return nullptr;
  PlatformThread *t = new (std::nothrow) PlatformThread;
  if (t == nullptr) return nullptr;
  const bool counted = clock == THREAD_STATION_CLOCK;
  // Counted before it exists, so that the clock never moves past work it was given.
  if (counted) Clock_CountNewThread();
  try {
    t->thread = std::thread([entry, arg, priority, counted] {
      if (counted) Clock_ThreadBegins();
      if (priority == THREAD_PRIORITY_ABOVE_NORMAL_LEVEL) Platform_RaiseCurrentThreadPriority();
      entry(arg);
      if (counted) Clock_ThreadEnds();
    });
  } catch (...) {
    // Thread creation failures are reported as a null handle.
    if (counted) Clock_UncountNewThread();
    delete t;
    return nullptr;
  }
  return t;
}

void Platform_JoinThread(PlatformThread *t) {
  if (t == nullptr) return;
  if (t->thread.joinable()) {
    if (t->thread.get_id() == std::this_thread::get_id()) {
      t->thread.detach();
    } else {
      ClockBlockingScope waiting;
      t->thread.join();
    }
  }
  delete t;
}

bool Platform_IsCurrentThread(const PlatformThread *t) {
  return t != nullptr && t->thread.get_id() == std::this_thread::get_id();
}

uint64_t Platform_CurrentThreadId() { return static_cast<uint64_t>(syscall(SYS_gettid)); }
