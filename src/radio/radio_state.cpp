// Radio operation state kept between dispatcher calls, the shared radio
// lock, pauses and the call observer.
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "radio/radio_calls.h"
#include "radio/radio_internal.h"

// Keeps the radio state that keying, muting, tuning and the script runner share, and the recursive
// lock their entry points take. Lock scopes count their depth for each thread, so that a pause can
// release the lock completely and then restore it. A second radio scope redirects address lookups
// on its own thread. With an observer installed, calls are reported to it as text and pauses are
// reported instead of slept.
int KenwoodModelId = 0;
int individualCallPlaced = 0;
int sgcPttRequest = 0;

RadioOperationState g_radio;

namespace {

std::recursive_mutex g_radioMutex;
thread_local int t_lockDepth = 0;
// A count rather than a flag, so that leaving a nested scope does not end the outer one.
thread_local int t_secondRadio = 0;
void (*g_observer)(const char*) = nullptr;
RadioHooks g_hooks;

}  // namespace

RadioLockScope::RadioLockScope() {
  g_radioMutex.lock();
  ++t_lockDepth;
}

RadioLockScope::~RadioLockScope() {
  --t_lockDepth;
  g_radioMutex.unlock();
}

SecondRadioScope::SecondRadioScope() { ++t_secondRadio; }
SecondRadioScope::~SecondRadioScope() { --t_secondRadio; }

int Radio_GetAddressType() {
  if (t_secondRadio > 0) return RADIO_TYPE_SECOND_RADIO;
  return Db_GetConfig()->radioType;
}

bool RadioCalls_Observed() { return g_observer != nullptr; }

void RadioCalls_Note(const std::string& entry) {
  if (!g_observer) return;
  if (t_secondRadio > 0)
    g_observer(("2:" + entry).c_str());
  else
    g_observer(entry.c_str());
}

void Radio_SetCallObserverForTest(void (*observer)(const char* entry)) { g_observer = observer; }

void Radio_Pause(int ms) {
  if (ms <= 0) return;
  if (g_observer) {
    g_observer(("pause " + std::to_string(ms)).c_str());
    return;
  }
  // Let go of every level of the radio lock this thread holds while asleep.
  int depth = t_lockDepth;
  // The mutex is recursive: at depth 3 a single unlock would still keep other threads out. The
  // depth count stays as it is, because the scopes are still open. Other threads may change
  // g_radio during the sleep, so callers should not rely on values read before it.
  for (int i = 0; i < depth; ++i) g_radioMutex.unlock();
  Clock_SleepMs(ms);
  for (int i = 0; i < depth; ++i) g_radioMutex.lock();
}

// Answering true also remembers the record, so asking again for the same one gives false unless
// forceModeUpdate is 1. Only the pointer is kept, so the record must outlive its use here.
bool RadioCalls_ModeChanged(const ChannelRecord* rec) {
  const ChannelRecord* last = g_radio.lastTunedChannel;
  if (last == nullptr || last->rxMode != rec->rxMode || Db_GetConfig()->forceModeUpdate == 1) {
    g_radio.lastTunedChannel = rec;
    return true;
  }
  return false;
}

int Radio_LastRxFrequency() { return g_radio.lastRxFrequency; }
int Radio_LastMode() { return g_radio.lastMode; }
int Radio_LastTxFrequency() { return g_radio.lastTxFrequency; }
int Radio_CurrentVolume() { return g_radio.currentVolume; }
int Radio_IsReceiverUnmuted() { return g_radio.receiverUnmuted; }
int Radio_IsPttOn() { return g_radio.pttKeyed; }
int Radio_IsMutingEnabled() { return g_radio.mutingEnabled; }
const ChannelRecord* Radio_LastTunedChannel() { return g_radio.lastTunedChannel; }
ChannelRecord* Radio_ScratchChannel() { return &g_radio.scratchChannel; }

void Radio_SetLastRxFrequency(int hz) {
  RadioLockScope lock;
  g_radio.lastRxFrequency = hz;
}

void RadioState_Reset() {
  g_radio = RadioOperationState();
  KenwoodModelId = 0;
  individualCallPlaced = 0;
  sgcPttRequest = 0;
}

void RadioCalls_NoteLine(const char* what) {
  if (g_observer) RadioCalls_Note(what);
}

void Radio_SetHooks(const RadioHooks* hooks) { g_hooks = hooks != nullptr ? *hooks : RadioHooks{}; }
const RadioHooks& Radio_GetHooks() { return g_hooks; }
