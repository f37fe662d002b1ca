#include "station/alarms.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/db/db.h"
#include "core/notify.h"
#include "platform/audio.h"
#include "platform/audio_devices.h"
#include "platform/sound_player.h"

namespace {

void PortBeep(int frequencyHz, int durationMs) {
  Notify_Beep(frequencyHz, durationMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(durationMs));
}

std::atomic<AlarmBeepHook> g_hook{PortBeep};

std::mutex g_routeLock;
std::string g_desktopRoute;  // guarded by g_routeLock

// Running alarm threads, so that a test (or the end of the program) can wait.
std::mutex g_lock;
std::condition_variable g_idle;
int g_running = 0;

constexpr double kToneLevel = 0.3 * 32767;  // well clear of clipping
constexpr int kEdgeFrames = kAudioRate / 200;  // 5 ms

// The plain beeps of one pattern, one after the other, on the calling thread.
void BeepPattern(int pattern) {
  const AlarmBeepHook beep = g_hook.load();
  for (const auto &[hz, ms] : Alarm_Tones(pattern)) beep(hz, ms);
}

// The tones on the alarm device when there is one that may sound them, else
// the plain beeps; a device that does not open (busy, unplugged) is a beep too.
void SoundPattern(int pattern) {
  std::string desktop;
  {
    std::lock_guard<std::mutex> hold(g_routeLock);
    desktop = g_desktopRoute;
  }
  const std::string route = Alarm_ToneRoute(Db_GetConfig()->alarmSoundDevice, desktop, PlatformAudio_OutputRoute(),
                                            Db_GetConfig()->waveOutDevice);
  if (!route.empty()) {
    const std::vector<int16_t> samples = Alarm_RenderPattern(pattern);
    if (PlatformSound_Play(route, samples.data(), samples.size()) == AUDIO_OK) return;
  }
  BeepPattern(pattern);
}

// Starts one alarm thread for the pattern; nobody waits for it.
void StartAlarmThread(int pattern) {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    ++g_running;
  }
  std::thread([pattern] {
    SoundPattern(pattern);
    std::lock_guard<std::mutex> hold(g_lock);
    if (--g_running == 0) g_idle.notify_all();
  }).detach();
}

// The ALSA device name behind a route, or empty for one that is no sound card.
std::string AlsaName(const std::string &route, int device) {
  if (route.rfind("alsa:", 0) != 0) return std::string();
  return device >= 0 ? "plughw:" + std::to_string(device) : route.substr(5);
}

}  // namespace

std::vector<std::pair<int, int>> Alarm_Tones(int pattern) {
  std::vector<std::pair<int, int>> tones;
  if (pattern == ALARM_PATTERN_CALL) {
    for (int i = 0; i < 25; ++i) {
      tones.emplace_back(500, 100);
      tones.emplace_back(800, 100);
    }
  } else if (pattern == ALARM_PATTERN_AMD) {
    tones.emplace_back(1500, 500);
    tones.emplace_back(1000, 500);
  }
  return tones;
}

std::vector<int16_t> Alarm_RenderPattern(int pattern) {
  std::vector<int16_t> out;
  for (const auto &[hz, ms] : Alarm_Tones(pattern)) {
    const int frames = ms * (kAudioRate / 1000);
    for (int i = 0; i < frames; ++i) {
      // Each tone fades in and out over its first and last 5 ms: no clicks.
      const int edge = std::min(i, frames - 1 - i);
      const double gain = edge >= kEdgeFrames ? 1.0 : 0.5 - 0.5 * std::cos(M_PI * edge / kEdgeFrames);
      const double v = kToneLevel * gain * std::sin(2.0 * M_PI * hz * i / kAudioRate);
      out.push_back(static_cast<int16_t>(std::lround(v)));
    }
  }
  return out;
}

void Alarm_SetDesktopRoute(const std::string &route) {
  std::lock_guard<std::mutex> hold(g_routeLock);
  g_desktopRoute = route;
}

std::string Alarm_ToneRoute(int setting, const std::string &desktopRoute, const std::string &radioRoute,
                            int radioDevice, int (*cardOf)(const std::string &)) {
  if (cardOf == nullptr) cardOf = PlatformAudio_CardOfOutput;
  std::string route;
  if (setting == kAlarmSoundDesktop) route = desktopRoute;
  else if (setting > 0) route = "alsa:plughw:" + std::to_string(setting - 1);
  if (route.empty()) return std::string();
  // The radio's output, as the sound card opens it.
  const std::string radioAlsa = AlsaName(radioRoute, radioDevice);
  const std::string radio = radioAlsa.empty() ? radioRoute : "alsa:" + radioAlsa;
  if (route == radio) return std::string();
  const std::string alarmAlsa = AlsaName(route, -1);
  if (!alarmAlsa.empty() && !radioAlsa.empty()) {
    // Two names may stand for one card ("default" and "plughw:0").
    const int radioCard = cardOf(radioAlsa);
    if (radioCard >= 0 && radioCard == cardOf(alarmAlsa)) return std::string();
  }
  return route;
}

void Alarm_SetBeepHook(AlarmBeepHook hook) { g_hook.store(hook != nullptr ? hook : PortBeep); }

void Alarm_IncomingCall() {
  if (Db_GetConfig()->incomingCallAlarm == 1) StartAlarmThread(ALARM_PATTERN_CALL);
}

void Alarm_IncomingAmd() {
  if (Db_GetConfig()->incomingAmdAlarm == 1) StartAlarmThread(ALARM_PATTERN_AMD);
}

bool Alarm_WaitIdleForTest(int ms) {
  std::unique_lock<std::mutex> hold(g_lock);
  return g_idle.wait_for(hold, std::chrono::milliseconds(ms), [] { return g_running == 0; });
}
