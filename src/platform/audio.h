#pragma once
// The platform sound layer: 48000 Hz, 16-bit mono streams over caller-owned buffers.
// A stream returns each buffer, in order, through its completion callback on the
// layer's own thread: an output buffer once its last frame has been played, an input
// buffer once it is full. The layer never touches a buffer's `user` word.
//
// Backends, chosen per direction by a route:
//   "alsa:NAME"  a sound card by ALSA device name ("alsa:default", "alsa:plughw:1")
//   "sim"        a virtual card moved by AudioSim_Advance (tests); chosen on
//                the command line it runs in real time: silence in, and what
//                is played goes nowhere (a station with no radio wired)
//   other text   a file: WAV or raw S16LE (by extension .wav), FIFOs allowed,
//                read and written in real time
#include <cstdint>
#include <memory>
#include <string>

// Result codes; the values are those the station's failure texts are keyed on.
enum AudioResult : int {
  AUDIO_OK = 0,
  AUDIO_ERR_BADDEVICEID = 2,
  AUDIO_ERR_ALLOCATED = 4,
  AUDIO_ERR_NODRIVER = 6,
  AUDIO_ERR_NOMEM = 7,
  AUDIO_ERR_INVALPARAM = 11,
  AUDIO_ERR_BADFORMAT = 32,
  AUDIO_ERR_SYNC = 35,
};

constexpr int kAudioRate = 48000;
constexpr int kAudioDefaultDevice = -1;  // the route's own device

enum AudioHeaderFlags : uint32_t {
  AUDIO_HDR_PREPARED = 1,  // kept by the caller; the layer only reads buffers it was given
  AUDIO_HDR_QUEUED = 2,    // set by the layer while the buffer is in a stream
  AUDIO_HDR_DONE = 4,      // set by the layer before the callback
};

struct AudioHeader {
  int16_t *data = nullptr;   // caller-owned frames
  uint32_t length = 0;       // frames to play, or room for input frames
  uint32_t recorded = 0;     // input frames filled
  uintptr_t user = 0;        // the caller's word
  uint32_t flags = 0;
};

using AudioDoneFn = void (*)(void *ctx, AudioHeader *hdr);

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;  // stops; no callback runs after it returns
  virtual int Write(AudioHeader *hdr) = 0;
  virtual void Pause() = 0;
  // Returns every queued buffer at once (through the callback) and stops playing.
  virtual void Reset() = 0;
};

class AudioInput {
 public:
  virtual ~AudioInput() = default;
  virtual int Add(AudioHeader *hdr) = 0;
  virtual int Start() = 0;
  virtual int Stop() = 0;
  // Returns every queued buffer (recorded as far as filled).
  virtual void Reset() = 0;
};

// Opens a stream on device -1 (the route's own) or a numbered card (ALSA routes use
// "plughw:N"). AUDIO_OK or an error code; *out is set only on success.
int PlatformAudio_OpenOutput(int device, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioOutput> *out);
int PlatformAudio_OpenInput(int device, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioInput> *out);

// Why the last open of that direction failed: the route and the reason
// ("/tmp/rx.wav: No such file or directory"); empty after a good open.
std::string PlatformAudio_LastOpenFailure(bool input);

// Where each direction goes; both start as "alsa:default".
void PlatformAudio_SetInputRoute(const std::string &route);
void PlatformAudio_SetOutputRoute(const std::string &route);
std::string PlatformAudio_InputRoute();
std::string PlatformAudio_OutputRoute();

// Takes "--audio-in PATH" / "--audio-out PATH" at argv[*i] (advancing *i past the
// value). Returns 1 when taken, 0 when argv[*i] is another option, -1 (with a message
// in *error) when the value is missing.
int PlatformAudio_TakeOption(int argc, char **argv, int *i, std::string *error);

// ---- audio time (platform/clock.h) ----
// Called once, on the layer's thread, when the file or FIFO input that moves
// the station's clock has ended (a file read to its end, a FIFO whose writers
// have all gone): route names it, samples is the time taken in all. From then
// on the clock runs on by itself in real time and nothing more is played.
using AudioInputEndedFn = void (*)(const char *route, int64_t samples, bool fifo);
void PlatformAudio_SetInputEndedHandler(AudioInputEndedFn handler);

// ---- the virtual card (route "sim") ----
// Moves time by `frames` on both directions at once: queued output is played (and
// captured), queued input is filled from the fed samples (silence when none are left).
// Callbacks run on the caller's thread, before this returns.
void AudioSim_Advance(uint32_t frames);
void AudioSim_FeedInput(const int16_t *samples, size_t count);
// On: the card moves with the clock by itself (a thread, while a stream is
// open), as the program's "sim" route does; tests leave it off and move it.
void AudioSim_SetRealTime(bool on);
// Everything played since the last take (silence where the output ran dry).
std::string AudioSim_TakeOutputBytes();
size_t AudioSim_TakeOutput(int16_t *dst, size_t max);
size_t AudioSim_OutputPending();     // captured frames not yet taken
uint64_t AudioSim_StarvedFrames();   // output frames played with nothing queued
int AudioSim_QueuedOutput();
int AudioSim_QueuedInput();
bool AudioSim_InputOpen();
bool AudioSim_OutputOpen();
// The next open of that direction fails with `code` (0 clears).
void AudioSim_FailNextOpen(bool input, int code, int times = 1);
void AudioSim_ResetForTest();
