// Threads of the station. A PlatformThread is started once and must be joined
// (Platform_JoinThread) before it is destroyed; nothing is left joinable at exit.
#pragma once
#include <cstdint>

enum ThreadPriority {
  THREAD_PRIORITY_NORMAL_LEVEL = 0,
  THREAD_PRIORITY_ABOVE_NORMAL_LEVEL = 1,
};

// Whether the thread's waits are part of the station's time (platform/clock.h):
// in audio time the clock moves on only while every such thread waits.
enum ThreadClock {
  THREAD_OWN_TIME = 0,
  THREAD_STATION_CLOCK = 1,
};

using ThreadEntry = void (*)(void *arg);

struct PlatformThread;

// Starts entry(arg) on a new thread. Null when the thread cannot be created.
// Priority above normal is best effort (it needs privileges on Linux) and its
// failure does not stop the thread from starting.
PlatformThread *Platform_StartThread(ThreadEntry entry, void *arg,
                                     ThreadPriority priority = THREAD_PRIORITY_NORMAL_LEVEL,
                                     ThreadClock clock = THREAD_OWN_TIME);

// Moves the calling thread to the realtime round-robin class when the process
// may (root, or an rtprio limit), so an audio thread is not starved on a busy
// machine; otherwise it keeps its priority. Best effort, like the above-normal
// level of Platform_StartThread, which uses it.
void Platform_RaiseCurrentThreadPriority();

// Waits for the thread to end and frees the handle. Null does nothing.
// Joining from the thread itself detaches it instead of dead-locking. A caller
// that follows the station's clock counts as waiting meanwhile.
void Platform_JoinThread(PlatformThread *thread);

// True while called on the given thread.
bool Platform_IsCurrentThread(const PlatformThread *thread);

// Small stable number of the calling thread, for traces.
uint64_t Platform_CurrentThreadId();
