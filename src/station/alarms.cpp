#include "station/alarms.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/db/db.h"
#include "core/notify.h"

namespace {

void PortBeep(int frequencyHz, int durationMs) {
  Notify_Beep(frequencyHz, durationMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
}

std::atomic<AlarmBeepHook> g_hook{PortBeep};

// Running beep threads, so that a test (or the end of the program) can wait.
std::mutex g_lock;
std::condition_variable g_idle;
int g_running = 0;

// The beeps of one pattern, one after the other, on the calling thread.
void BeepPattern(int pattern) {
  const AlarmBeepHook beep = g_hook.load();
  if (pattern == ALARM_PATTERN_CALL) {
    for (int i = 0; i < 25; ++i) {
      beep(500, 100);
      beep(800, 100);
    }
  } else if (pattern == ALARM_PATTERN_AMD) {
    beep(1500, 500);
    beep(1000, 500);
  }
}

// Starts one beep thread for the pattern; nobody waits for it.
void StartBeepThread(int pattern) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_running;
  }
  std::thread([pattern] {
    BeepPattern(pattern);
    std::lock_guard<std::mutex> hold(g_lock);
    if (--g_running == 0) g_idle.notify_all();
  }).detach();
}

}  // namespace

void Alarm_SetBeepHook(AlarmBeepHook hook) { g_hook.store(hook != nullptr ? hook : PortBeep); }

void Alarm_IncomingCall() {
  if (Db_GetConfig()->incomingCallAlarm == 1) StartBeepThread(ALARM_PATTERN_CALL);
}

void Alarm_IncomingAmd() {
  if (Db_GetConfig()->incomingAmdAlarm == 1) StartBeepThread(ALARM_PATTERN_AMD);
}

bool Alarm_WaitIdleForTest(int ms) {
  std::unique_lock<std::mutex> hold(g_lock);
  return g_idle.wait_for(hold, std::chrono::milliseconds(ms), [] { return g_running == 0; });
}
