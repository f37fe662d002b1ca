// The station's time. In real time (the default) it is the monotonic clock and the
// PC's UTC clock. In audio time (kestrel --clock audio: a headless station on FIFO or
// file audio) it is the count of audio samples the station has taken: the sound
// backend moves it one block at a time, and only once every thread that follows the
// clock waits for something, so a group of stations joined by the channel simulator
// runs in lockstep as fast as the machine allows, and a run does what it would do
// in real time.
//
// A thread follows the clock when it is started with THREAD_STATION_CLOCK (or counts
// itself with Clock_CountCurrentThread): it is then "running" except while it waits
// in a ClockCondition, Clock_SleepMs or Clock_Poll. Every timed wait of such a thread
// goes through those three, so that its time-out runs in the station's time.
#pragma once
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

enum ClockMode {
  CLOCK_REAL = 0,
  CLOCK_AUDIO = 1,
};

constexpr int kClockSampleRate = 48000;
constexpr int kClockSamplesPerMs = kClockSampleRate / 1000;

// Set once, before any thread of the station starts.
void Clock_SetMode(ClockMode mode);
bool Clock_IsAudio();
// The time of day the audio clock starts from (seconds since 1970, UTC); by
// default the PC clock when the mode was set.
void Clock_SetAudioStart(int64_t unixSeconds);

// Milliseconds that never go back: the monotonic clock, or samples taken / 48.
int64_t Clock_MonotonicMs();
// UTC seconds since 1970: the PC clock, or the audio start plus the samples taken.
int64_t Clock_UtcSeconds();
// Samples taken so far (0 in real time).
int64_t Clock_Samples();

// Sleeps ms of the station's time (ms <= 0 returns at once in audio time, and
// yields in real time).
void Clock_SleepMs(int ms);

// poll(2) for a thread that follows the clock: while it waits, the clock counts
// input on the descriptors as work not taken yet (so time stands still until the
// thread has woken), and the time-out runs in the station's time. wakeFd, one of
// fds (an eventfd or a pipe the caller drains), is written when the time-out passes
// in audio time; -1 when there is none (then the time-out must be -1).
int Clock_Poll(pollfd *fds, int count, int timeoutMs, int wakeFd);

// A condition variable whose waits follow the clock. Its waits take a predicate,
// so a wake-up is never lost to a notifier that changed the state without the lock.
class ClockCondition {
 public:
  void NotifyAll();
  void NotifyOne() { NotifyAll(); }  // in audio time every waiter checks again

  template <class Pred>
  void Wait(std::unique_lock<std::mutex> &lock, Pred pred) {
    if (!Clock_IsAudio()) {
      cv_.wait(lock, pred);
      return;
    }
    WaitAudio(lock, -1, &Call<Pred>, &pred);
  }
  // False when ms passed with the predicate still false.
  template <class Pred>
  bool WaitFor(std::unique_lock<std::mutex> &lock, int64_t ms, Pred pred) {
    if (!Clock_IsAudio()) return cv_.wait_for(lock, std::chrono::milliseconds(ms), pred);
    return WaitAudio(lock, ms < 0 ? 0 : ms, &Call<Pred>, &pred);
  }

 private:
  template <class Pred>
  static bool Call(void *p) {
    return (*static_cast<Pred *>(p))();
  }
  bool WaitAudio(std::unique_lock<std::mutex> &lock, int64_t ms, bool (*pred)(void *), void *ctx);

  std::condition_variable cv_;  // real time
};

// ---- threads that follow the clock (audio time; nothing in real time) ----
// By whoever starts the thread, before it starts: the thread counts as running
// from now. Then Clock_ThreadBegins first thing on the thread and
// Clock_ThreadEnds last thing; Clock_UncountNewThread when the start failed.
void Clock_CountNewThread();
void Clock_UncountNewThread();
void Clock_ThreadBegins();
// handOver: a counted thread waits to join this one (Clock_HandOverToJoined) and
// goes on counted in its place.
void Clock_ThreadEnds(bool handOver = false);
// The calling thread (counted) is about to wait until a counted thread ends, which
// then hands its count over: it counts as waiting meanwhile.
void Clock_HandOverToJoined();
// The calling thread follows the clock from now (the main thread of a station).
void Clock_CountCurrentThread();
bool Clock_CurrentThreadCounted();
// Around a call that blocks on another thread (a join): the caller counts as
// waiting meanwhile.
class ClockBlockingScope {
 public:
  ClockBlockingScope();
  ~ClockBlockingScope();
  ClockBlockingScope(const ClockBlockingScope &) = delete;
  ClockBlockingScope &operator=(const ClockBlockingScope &) = delete;

 private:
  bool counted_;
};

// ---- periodic callbacks in audio time (the 10 ms tick) ----
// Runs fn(user) every periodMs of the station's time, on the thread that moves
// the clock. Returns an id for Clock_RemoveTicker (> 0).
int Clock_AddTicker(int periodMs, void (*fn)(void *), void *user);
// After it returns the callback does not run any more (a running one has finished).
void Clock_RemoveTicker(int id);

// ---- moving the clock (the sound backend) ----
// A backend that moves the clock attaches while it runs. While none is attached
// after one was, the clock runs on by itself in real time (a closed sound card),
// so that a station closing down still sees its waits end.
void Clock_AttachDriver();
void Clock_DetachDriver();
// Starts that free run now (a station whose sound card did not open).
void Clock_RunFree();
// Returns once every thread that follows the clock waits and no descriptor they
// poll has input (true), or once stop is set (false; set it, then call
// Clock_WakeDriver).
bool Clock_WaitIdle(const std::atomic<bool> &stop);
void Clock_WakeDriver();
// Moves the time forward by frames samples (the block just taken).
void Clock_Advance(uint32_t frames);
// Runs the tickers that are due and ends the waits whose time-out has passed.
void Clock_RunDue();

// Back to real time, nothing counted, no ticker, no free run (tests; at exit).
void Clock_ResetForTest();
void Clock_Shutdown();
