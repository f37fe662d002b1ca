/*
 * Keys the transmitter, plays the recording and unkeys, all on the caller's thread. The file is
 * read and converted anew for each play, so a replaced recording is used without a restart. The
 * periodic identification takes two steps: VoiceId_SetDue only raises a flag, and the next
 * VoiceId_PlayIfDue acts on it, which keeps the blocking playback at a moment the caller chooses.
 */
#include "station/voice_id.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/db/db.h"
#include "core/events.h"
#include "core/soft_timer.h"
#include "platform/sound_player.h"
#include "radio/radio.h"

namespace {

constexpr char kVoiceFile[] = "voice_id.wav";
constexpr unsigned kVoiceIdPeriodMs = 600000;

std::atomic<int> g_due{0};
std::mutex g_routeLock;
std::string g_route = "alsa:default";
void (*g_testPlayer)(const char *path) = nullptr;
void (*g_keyOn)() = &Radio_VoicePttOn;
void (*g_keyOff)() = &Radio_VoicePttOff;

// Built byte by byte, so neither alignment nor the host's byte order matters: 80 BB 00 00 gives
// 48000. The top byte is widened to unsigned first, as shifting it as an int could overflow.
uint32_t Le32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Plays the file and returns when it has been played; a missing file or a busy
// device returns at once, without a message.
void PlayFile() {
  if (g_testPlayer) {
    g_testPlayer(kVoiceFile);
    return;
  }
  std::vector<int16_t> frames;
  if (!VoiceId_LoadWav(kVoiceFile, &frames)) return;
  // Copied under the lock and played after it is released, so VoiceId_SetRoute does not wait for a
  // whole recording.
  std::string route;
  {
    std::lock_guard<std::mutex> g(g_routeLock);
    route = g_route;
  }
  PlatformSound_Play(route, frames.data(), frames.size());
}

// Keyed for voice so that the identification actually goes on the air.
void PlayKeyed() {
  // PlayFile also returns normally when it cannot load the file, so the key is released then too.
  g_keyOn();
  PlayFile();
  g_keyOff();
}

}  // namespace

bool VoiceId_LoadWav(const char *path, std::vector<int16_t> *out) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  std::vector<uint8_t> bytes;
  uint8_t buf[65536];
  // Reading stops at 64 MiB; a longer recording is cut there and its data length clipped below.
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() < (64u << 20)) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(f);
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return false;
  uint16_t fmtTag = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t *data = nullptr;
  size_t dataLen = 0;
  // Walks the chunks, each with a 4-byte name and a 4-byte size, and skips unknown ones. The walk
  // ends at the data, so a format chunk placed after it is not seen and the file is refused.
  for (size_t pos = 12; pos + 8 <= bytes.size();) {
    uint32_t size = Le32(&bytes[pos + 4]);
    size_t body = pos + 8;
    size_t avail = bytes.size() - body;
    if (std::memcmp(&bytes[pos], "fmt ", 4) == 0 && size >= 16 && avail >= 16) {
      fmtTag = Le16(&bytes[body]);
      channels = Le16(&bytes[body + 2]);
      rate = Le32(&bytes[body + 4]);
      bits = Le16(&bytes[body + 14]);
    } else if (std::memcmp(&bytes[pos], "data", 4) == 0) {
      data = &bytes[body];
      // A header may promise more than the file holds: with 100000 declared and 60000 present,
      // 60000 are used.
      dataLen = size < avail ? size : avail;
      break;
    }
    if (size > avail) break;
    // Chunks are padded to an even length: a size of 15 advances by 16.
    pos = body + size + (size & 1);
  }
  if (fmtTag != 1 || !data || channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate < 1000 ||
      rate > 192000)
    return false;
  size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
  // An incomplete last frame is dropped: 1003 bytes of 16-bit stereo give 250 frames.
  size_t frames = dataLen / frameBytes;
  std::vector<float> mono(frames);
  for (size_t i = 0; i < frames; ++i) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) {
      const uint8_t *p = data + i * frameBytes + c * (bits / 8);
      // 8-bit samples are unsigned around 128, so 128 becomes 0 and 255 becomes 32512, on the
      // 16-bit scale.
      sum += bits == 16 ? static_cast<int16_t>(Le16(p)) : (static_cast<int>(*p) - 128) * 256;
    }
    mono[i] = sum / channels;
  }
  // Linear interpolation to the sound layer's 48000 Hz.
  size_t outFrames = frames == 0 ? 0 : static_cast<size_t>((static_cast<uint64_t>(frames) * 48000) / rate);
  out->assign(outFrames, 0);
  for (size_t j = 0; j < outFrames; ++j) {
    // At 8000 Hz, output sample 9 falls at 1.5, halfway between input frames 1 and 2. Past the
    // last frame, that frame is repeated.
    double t = static_cast<double>(j) * rate / 48000.0;
    size_t i = static_cast<size_t>(t);
    double frac = t - static_cast<double>(i);
    float a = mono[i < frames ? i : frames - 1];
    float b = mono[i + 1 < frames ? i + 1 : frames - 1];
    double v = a + (b - a) * frac;
    (*out)[j] = static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
  }
  return true;
}

void VoiceId_Play() {
  // When disabled, nothing is played and the timer is not restarted, but the due flag is still
  // cleared.
  if (Db_GetConfig()->voiceIdEnabled == 1) {
    PlayKeyed();
    Timer_Start(EV_VOICE_ID_TIMER, kVoiceIdPeriodMs);
  }
  g_due = 0;
}

void VoiceId_PlayIfDue() {
  if (g_due == 1) VoiceId_Play();
}

void VoiceId_SetDue() { g_due = 1; }

int VoiceId_IsDue() { return g_due; }

// Leaves the due flag and the timer alone, so a play on demand does not postpone the periodic one.
void VoiceId_PlayNow() { PlayKeyed(); }

void VoiceId_SetRoute(const std::string &route) {
  std::lock_guard<std::mutex> g(g_routeLock);
  g_route = route;
}

void VoiceId_SetPlayerForTest(void (*play)(const char *path)) { g_testPlayer = play; }

void VoiceId_SetKeyingForTest(void (*on)(), void (*off)()) {
  g_keyOn = on ? on : &Radio_VoicePttOn;
  g_keyOff = off ? off : &Radio_VoicePttOff;
}

void VoiceId_ResetForTest() {
  g_due = 0;
  g_testPlayer = nullptr;
  VoiceId_SetKeyingForTest(nullptr, nullptr);
  VoiceId_SetRoute("alsa:default");
}
