#include "station/alarms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/db/db.h"
#include "platform/audio.h"

namespace {
std::mutex g_lock;
std::condition_variable g_changed;
std::vector<std::pair<int, int>> g_beeps;  // frequency, duration
bool g_hold = false;                       // beeps wait while set
int g_inside = 0;                          // beeps waiting at the moment

void RecordBeep(int hz, int ms) {
  std::unique_lock<std::mutex> lock(g_lock);
  g_beeps.emplace_back(hz, ms);
  ++g_inside;
  g_changed.notify_all();
  g_changed.wait(lock, [] { return !g_hold; });
  --g_inside;
}

class AlarmThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    Db_ResetForTest();
    Db_SetDefaults();
    g_beeps.clear();
    g_hold = false;
    g_inside = 0;
    Alarm_SetBeepHook(RecordBeep);
  }
  void TearDown() override {
    Release();
    EXPECT_TRUE(Alarm_WaitIdleForTest(10000));
    Alarm_SetBeepHook(nullptr);
    Db_ResetForTest();
  }
  static void Release() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold = false;
    g_changed.notify_all();
  }
};

// The two sequences as the operator's manual describes them.
std::vector<std::pair<int, int>> CallBeeps() {
  std::vector<std::pair<int, int>> v;
  for (int i = 0; i < 25; ++i) {
    v.emplace_back(500, 100);
    v.emplace_back(800, 100);
  }
  return v;
}
const std::vector<std::pair<int, int>> kAmdBeeps = {{1500, 500}, {1000, 500}};

TEST_F(AlarmThreaded, EachAlarmBeepsItsSequenceOnlyWhenSwitchedOn) {
  const struct {
    int callOn, amdOn;
    bool call;  // which alarm comes
    std::vector<std::pair<int, int>> want;
  } cases[] = {
      {1, 0, true, CallBeeps()}, {0, 1, true, {}},      {1, 1, false, kAmdBeeps},
      {1, 0, false, {}},         {0, 0, true, {}},      {2, 2, true, {}},  // only 1 means on
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(std::to_string(k.callOn) + std::to_string(k.amdOn) + (k.call ? " call" : " amd"));
    Db_GetConfig()->incomingCallAlarm = k.callOn;
    Db_GetConfig()->incomingAmdAlarm = k.amdOn;
    {
      std::lock_guard<std::mutex> lock(g_lock);
      g_beeps.clear();
    }
    if (k.call) Alarm_IncomingCall();
    else Alarm_IncomingAmd();
    ASSERT_TRUE(Alarm_WaitIdleForTest(10000));
    std::lock_guard<std::mutex> lock(g_lock);
    EXPECT_EQ(g_beeps, k.want);
  }
}

TEST_F(AlarmThreaded, AnAlarmReturnsAtOnceAndTwoAlarmsBeepTogether) {
  Db_GetConfig()->incomingCallAlarm = 1;
  Db_GetConfig()->incomingAmdAlarm = 1;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold = true;  // no beep ends until released
  }
  const auto start = std::chrono::steady_clock::now();
  Alarm_IncomingCall();
  Alarm_IncomingAmd();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  {
    // Both threads are inside their first beep at the same time.
    std::unique_lock<std::mutex> lock(g_lock);
    ASSERT_TRUE(g_changed.wait_for(lock, std::chrono::seconds(10), [] { return g_inside == 2; }));
    EXPECT_EQ(g_beeps.size(), 2u);
  }
  EXPECT_FALSE(Alarm_WaitIdleForTest(0));
  Release();
  ASSERT_TRUE(Alarm_WaitIdleForTest(10000));
  std::lock_guard<std::mutex> lock(g_lock);
  EXPECT_EQ(g_beeps.size(), 52u);
}
}  // namespace

// ---- Tones on a sound device ----
namespace {

// Power of one frequency in a block of 48 kHz samples.
double Goertzel(const int16_t *x, size_t n, double hz) {
  const double w = 2.0 * M_PI * hz / 48000.0, k = 2.0 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = 0; i < n; ++i) {
    const double s = x[i] + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

// The samples of a mono 16-bit WAV file; empty when there is none.
std::vector<int16_t> ReadWav(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out;
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 36, "data", 4) != 0) return out;
  for (size_t i = 44; i + 1 < b.size(); i += 2) out.push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
  return out;
}

// What a listener hears, 10 ms at a time: the strongest of the alarm
// frequencies in each block (0 for silence), then runs of one frequency as
// (frequency, milliseconds).
std::vector<std::pair<int, int>> HeardTones(const std::vector<int16_t> &x) {
  constexpr size_t kBlock = 480;
  std::vector<std::pair<int, int>> runs;
  for (size_t at = 0; at + kBlock <= x.size(); at += kBlock) {
    int best = 0;
    double bestPower = 1e12;  // below this (an amplitude of some 40): silence
    for (int hz : {500, 800, 1000, 1500}) {
      const double p = Goertzel(&x[at], kBlock, hz);
      if (p > bestPower) {
        bestPower = p;
        best = hz;
      }
    }
    if (!runs.empty() && runs.back().first == best) runs.back().second += 10;
    else runs.emplace_back(best, 10);
  }
  return runs;
}

// The frequency of a tone from the time between its first and last zero
// crossings (placed between samples), away from its edges.
double MeasuredHz(const std::vector<int16_t> &x, int startMs, int ms) {
  const size_t from = size_t(startMs + 10) * 48, to = std::min(x.size(), size_t(startMs + ms - 10) * 48);
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if ((x[i - 1] < 0) == (x[i] < 0)) continue;
    const double t = double(i - 1) + double(x[i - 1]) / double(x[i - 1] - x[i]);
    if (first < 0) first = t;
    last = t;
    ++crossings;
  }
  if (crossings < 2) return 0;
  return (crossings - 1) / 2.0 / ((last - first) / 48000.0);
}

class AlarmTonesThreaded : public AlarmThreaded {
 protected:
  void SetUp() override {
    AlarmThreaded::SetUp();
    char tmpl[] = "/tmp/kestrel_alarm_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    device_ = dir_ + "/desktop.wav";  // the desktop's default device
    AudioSim_ResetForTest();
    PlatformAudio_SetOutputRoute("sim");  // the radio's output
    Alarm_SetDesktopRoute(device_);
  }
  void TearDown() override {
    AlarmThreaded::TearDown();
    Alarm_SetDesktopRoute("");
    PlatformAudio_SetOutputRoute("alsa:default");
    AudioSim_ResetForTest();
    std::filesystem::remove_all(dir_);
  }
  std::string dir_, device_;
};

TEST_F(AlarmTonesThreaded, EachAlarmIsHeardWithItsPitchesAndTimingOnTheChosenDevice) {
  Db_GetConfig()->incomingCallAlarm = 1;
  Db_GetConfig()->incomingAmdAlarm = 1;
  const struct {
    bool call;
    std::vector<std::pair<int, int>> heard;
  } cases[] = {{true, CallBeeps()}, {false, kAmdBeeps}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.call ? "call" : "amd");
    std::filesystem::remove(device_);
    if (k.call) Alarm_IncomingCall();
    else Alarm_IncomingAmd();
    ASSERT_TRUE(Alarm_WaitIdleForTest(20000));
    const std::vector<int16_t> x = ReadWav(device_);
    std::vector<std::pair<int, int>> heard = HeardTones(x);
    // The device may stay open a little after the last tone (longer on a
    // loaded machine), writing silence: that is not part of what is heard.
    if (!heard.empty() && heard.back().first == 0) heard.pop_back();
    EXPECT_EQ(heard, k.heard);
    // Each tone at its pitch to within 1 %.
    int at = 0;
    for (const auto &[hz, ms] : heard) {
      EXPECT_NEAR(MeasuredHz(x, at, ms), hz, hz * 0.01) << "tone at " << at << " ms";
      at += ms;
    }
    int peak = 0;
    for (int16_t v : x) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 8000);  // a tone to hear, not a whisper
    EXPECT_LT(peak, 32000);  // and never clipped
  }
  // No plain beep, and nothing on the radio's output.
  std::lock_guard<std::mutex> lock(g_lock);
  EXPECT_TRUE(g_beeps.empty());
  EXPECT_EQ(AudioSim_OutputPending(), 0u);
}

TEST_F(AlarmTonesThreaded, TheRadiosOutputOrADeviceThatFailsGivesThePlainBeeps) {
  Db_GetConfig()->incomingAmdAlarm = 1;
  for (const std::string &desktop : {std::string("sim"), dir_ + "/no/such/folder/x.wav"}) {
    SCOPED_TRACE(desktop);
    Alarm_SetDesktopRoute(desktop);
    {
      std::lock_guard<std::mutex> lock(g_lock);
      g_beeps.clear();
    }
    Alarm_IncomingAmd();
    ASSERT_TRUE(Alarm_WaitIdleForTest(10000));
    std::lock_guard<std::mutex> lock(g_lock);
    EXPECT_EQ(g_beeps, kAmdBeeps);
  }
  EXPECT_EQ(AudioSim_OutputPending(), 0u);
  EXPECT_FALSE(AudioSim_OutputOpen());
  // The plain beep when chosen, whatever device there is.
  Alarm_SetDesktopRoute(device_);
  Db_GetConfig()->alarmSoundDevice = kAlarmSoundBeep;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    g_beeps.clear();
  }
  Alarm_IncomingAmd();
  ASSERT_TRUE(Alarm_WaitIdleForTest(10000));
  std::lock_guard<std::mutex> lock(g_lock);
  EXPECT_EQ(g_beeps, kAmdBeeps);
  EXPECT_FALSE(std::filesystem::exists(device_));
}

// Which device the tones of each setting go to; never the radio's output.
int CardOf(const std::string &name) {
  if (name == "default") return 0;  // a plain ALSA set-up: card 0
  if (name == "pulse") return -1;   // a sound server: no one card
  if (name.rfind("plughw:", 0) == 0) return std::stoi(name.substr(7));
  return -1;
}

TEST(AlarmRoute, TonesGoToTheChosenDeviceUnlessItIsTheRadios) {
  const struct {
    int setting;
    const char *desktop, *radioRoute;
    int radioDevice;
    const char *want;  // "" the plain beep
  } cases[] = {
      {kAlarmSoundDesktop, "alsa:default", "alsa:default", 1, "alsa:default"},   // radio on card 1
      {kAlarmSoundDesktop, "alsa:default", "alsa:default", -1, ""},              // radio on the default
      {kAlarmSoundDesktop, "alsa:default", "alsa:default", 0, ""},               // the default is card 0
      {kAlarmSoundDesktop, "alsa:pulse", "alsa:default", 0, "alsa:pulse"},
      {kAlarmSoundDesktop, "alsa:default", "alsa:plughw:2", -1, "alsa:default"},
      {kAlarmSoundDesktop, "alsa:default", "tx.wav", -1, "alsa:default"},        // radio into a file
      {kAlarmSoundDesktop, "", "alsa:default", 1, ""},                           // headless: the bell
      {kAlarmSoundBeep, "alsa:default", "alsa:default", 1, ""},
      {-7, "alsa:default", "alsa:default", 1, ""},
      {3, "", "alsa:default", 1, "alsa:plughw:2"},                               // card 2, headless too
      {2, "alsa:default", "alsa:default", 1, ""},                                // card 1 is the radio's
      {2, "alsa:default", "alsa:plughw:1", -1, ""},
      {1, "alsa:default", "alsa:default", -1, ""},                               // card 0 is the default
      {1, "alsa:default", "alsa:pulse", -1, "alsa:plughw:0"},
      {kAlarmSoundDesktop, "sim", "sim", -1, ""},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(std::to_string(k.setting) + " " + k.desktop + " " + k.radioRoute + " " + std::to_string(k.radioDevice));
    EXPECT_EQ(Alarm_ToneRoute(k.setting, k.desktop, k.radioRoute, k.radioDevice, CardOf), k.want);
  }
}

}  // namespace
