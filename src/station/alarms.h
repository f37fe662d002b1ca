// The operator's alarms: a run of tones when a station that called this one
// has linked, and when received AMD messages were stored. Each alarm sounds
// on a short-lived thread of its own, so the station goes on working and two
// alarms close together sound at the same time.
//
// The tones are played on the sound device of the alarm setting
// (ConfigRecord::alarmSoundDevice), never on the radio's output, which is the
// transmitter's audio. Where no such device can play them, each tone is the
// user interface's plain beep: the desktop's, or the console bell.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum AlarmPattern {
  ALARM_PATTERN_CALL = 0,  // 25 times 500 Hz then 800 Hz, 100 ms each: 5 s
  ALARM_PATTERN_AMD = 1,   // 1500 Hz then 1000 Hz, 500 ms each
};

// Values of the alarm setting; card N is stored as N + 1.
constexpr int kAlarmSoundDesktop = 0;  // the desktop's default device (0 where never set)
constexpr int kAlarmSoundBeep = -1;    // the plain beep only

// Sounds when the configuration's incoming-call (AMD) alarm is on; returns at
// once. Called on the engine thread.
void Alarm_IncomingCall();
void Alarm_IncomingAmd();

// The tones of a pattern, in order: frequency in Hz, duration in ms.
std::vector<std::pair<int, int>> Alarm_Tones(int pattern);
// The pattern as 48000 Hz samples, each tone with short raised-cosine edges.
std::vector<int16_t> Alarm_RenderPattern(int pattern);

// Where the desktop's default device is ("alsa:default" once the desktop
// window runs). Empty, as on a headless station: the default is the console
// bell.
void Alarm_SetDesktopRoute(const std::string &route);

// The sound route the tones of `setting` go to, or empty for the plain beep:
// empty whenever that device is the radio's output (its route and device
// number, as the sound card opens them). cardOf tells which sound card an
// ALSA name stands for (-1 unknown); null: the platform's.
std::string Alarm_ToneRoute(int setting, const std::string &desktopRoute, const std::string &radioRoute,
                            int radioDevice, int (*cardOf)(const std::string &) = nullptr);

// Where each plain beep goes: a tone of that frequency lasting durationMs (the
// hook takes that long). Null: the user interface's beep, then a pause of
// the duration.
using AlarmBeepHook = void (*)(int frequencyHz, int durationMs);
void Alarm_SetBeepHook(AlarmBeepHook hook);
// Test seam: waits up to ms for every alarm thread to end; true when none runs.
bool Alarm_WaitIdleForTest(int ms);
