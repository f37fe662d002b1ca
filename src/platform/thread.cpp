#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "platform/clock.h"

namespace {
// How a thread that follows the clock ends: a joiner that follows it too takes over
// its count, so that the clock never sees a moment where nobody runs between the
// end and the joiner going on. Shared with the thread, which may outlive its handle
// (joined from itself, it is detached).
struct EndState {
  std::mutex lock;
  bool ended = false;
  bool joinerWaits = false;
};
}  // namespace

struct PlatformThread {
  std::thread thread;
  std::shared_ptr<EndState> end;  // null for a thread that does not follow the clock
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
  std::shared_ptr<EndState> end;
  if (clock == THREAD_STATION_CLOCK && Clock_IsAudio()) end = std::make_shared<EndState>();
  t->end = end;
  // Counted before it exists, so that the clock never moves past work it was given.
  const bool counted = end != nullptr;
  if (counted) Clock_CountNewThread();
  try {
    t->thread = std::thread([entry, arg, priority, end] {
      if (end) Clock_ThreadBegins();
      if (priority == THREAD_PRIORITY_ABOVE_NORMAL_LEVEL) Platform_RaiseCurrentThreadPriority();
      entry(arg);
      if (end) {
        std::lock_guard<std::mutex> hold(end->lock);
        end->ended = true;
        Clock_ThreadEnds(end->joinerWaits);
      }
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
    } else if (t->end && Clock_CurrentThreadCounted()) {
      {
        std::lock_guard<std::mutex> hold(t->end->lock);
        if (!t->end->ended) {
          t->end->joinerWaits = true;
          Clock_HandOverToJoined();
        }
      }
      t->thread.join();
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
