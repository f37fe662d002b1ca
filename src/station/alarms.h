// The operator's alarms: a run of beeps when a station that called this one
// has linked, and when received AMD messages were stored. Each alarm beeps on
// a short-lived thread of its own, so the station goes on working and two
// alarms close together beep at the same time.
#pragma once

enum AlarmPattern {
  ALARM_PATTERN_CALL = 0,  // 25 times 500 Hz then 800 Hz, 100 ms each: 5 s
  ALARM_PATTERN_AMD = 1,   // 1500 Hz then 1000 Hz, 500 ms each
};

// Beeps when the configuration's incoming-call (AMD) alarm is on; returns at
// once. Called on the engine thread.
void Alarm_IncomingCall();
void Alarm_IncomingAmd();

// Where each beep goes: a tone of that frequency lasting durationMs (the
// hook takes that long). Null: the user interface's beep, then a pause of
// the duration.
using AlarmBeepHook = void (*)(int frequencyHz, int durationMs);
void Alarm_SetBeepHook(AlarmBeepHook hook);
// Test seam: waits up to ms for every beep thread to end; true when none runs.
bool Alarm_WaitIdleForTest(int ms);
