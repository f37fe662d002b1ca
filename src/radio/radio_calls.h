// Internal to radio control: the shared radio lock, the second-radio scope,
// and the call notes through which one observer records, in order, every
// call, pause and line step the dispatchers make.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/db/db.h"
#include "radio/drivers/driver_frame.h"
#include "radio/radio.h"

// Holds the recursive radio lock for a scope. Radio_Pause lets go of it
// while it sleeps, so a driver pause never stalls another thread's PTT.
class RadioLockScope {
 public:
  RadioLockScope();
  ~RadioLockScope();
  RadioLockScope(const RadioLockScope&) = delete;
  RadioLockScope& operator=(const RadioLockScope&) = delete;
};

// While alive, drivers address the second (transmit) radio: the address type
// reads 159 on this thread; the configured type is left alone.
class SecondRadioScope {
 public:
  SecondRadioScope();
  ~SecondRadioScope();
  SecondRadioScope(const SecondRadioScope&) = delete;
  SecondRadioScope& operator=(const SecondRadioScope&) = delete;
};

bool RadioCalls_Observed();
void RadioCalls_Note(const std::string& entry);

namespace radio_calls {

inline void Arg(std::string& s, int v) { s += std::to_string(v); }
inline void Arg(std::string& s, unsigned v) { s += std::to_string(v); }
inline void Arg(std::string& s, long v) { s += std::to_string(v); }
inline void Arg(std::string& s, const ChannelRecord* r) {
  s += r ? "ch" + std::to_string(static_cast<int>(r->number)) : "null";
}
inline void Arg(std::string& s, ChannelRecord* r) { Arg(s, static_cast<const ChannelRecord*>(r)); }

inline void Args(std::string&) {}
template <class A, class... R>
void Args(std::string& s, const A& a, const R&... r) {
  Arg(s, a);
  if constexpr (sizeof...(r) > 0) s += ",";
  Args(s, r...);
}

template <class... A>
void Note(const char* name, bool slot, const A&... a) {
  if (!RadioCalls_Observed()) return;
  std::string s = name;
  s += "(";
  if (slot) s += sizeof...(a) ? "slot," : "slot";
  Args(s, a...);
  s += ")";
  RadioCalls_Note(s);
}

template <class F, class... A>
void Call(const char* name, F fn, A... a) {
  Note(name, false, a...);
  fn(a...);
}

}  // namespace radio_calls

// DRV(Atu_TuneChannel): calls a service once, after noting it, for the
// calls every type makes (the per-type ones are the model scripts').
#define DRV(fn, ...) radio_calls::Call(#fn, fn __VA_OPT__(, ) __VA_ARGS__)

// A pause of the dispatcher between two driver calls.
inline void Pause(int ms) { Radio_Pause(ms); }

// The mode-change test.
bool RadioCalls_ModeChanged(const ChannelRecord* rec);
