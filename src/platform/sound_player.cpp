/*
 * Plays a block synchronously over a callback-driven output: the route text picks the backend, one
 * header carries the samples, and the caller sleeps until the completion callback reports back
 * through a wait record on its own stack.
 */
#include "platform/sound_player.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/audio.h"
#include "platform/audio_backends.h"

namespace {

struct PlayWait {
  std::mutex lock;
  std::condition_variable done;
  bool finished = false;
};

void OnDone(void *ctx, AudioHeader *) {
  auto *w = static_cast<PlayWait *>(ctx);
  std::lock_guard<std::mutex> g(w->lock);
  w->finished = true;
  w->done.notify_all();
}

int Open(const std::string &route, PlayWait *w, std::unique_ptr<AudioOutput> *out) {
  if (route == "sim") return AudioSim_OpenOutput(OnDone, w, out);
  // The prefix is five characters long, so "alsa:hw:0" opens "hw:0".
  if (route.rfind("alsa:", 0) == 0) return AudioAlsa_OpenOutput(route.substr(5), OnDone, w, out);
  return AudioFile_OpenOutput(route, OnDone, w, out);
}

}  // namespace

int PlatformSound_Play(const std::string &route, const int16_t *frames, size_t count) {
  if (!frames || count == 0) return AUDIO_OK;
  PlayWait wait;
  std::unique_ptr<AudioOutput> out;
  int rc = Open(route, &wait, &out);
  if (rc != AUDIO_OK) return rc;
  AudioHeader hdr;
  hdr.data = const_cast<int16_t *>(frames);
  hdr.length = static_cast<uint32_t>(count);
  hdr.flags = AUDIO_HDR_PREPARED;
  rc = out->Write(&hdr);
  if (rc == AUDIO_OK) {
    std::unique_lock<std::mutex> g(wait.lock);
    // The predicate covers a callback that ran before this wait began, whose notification would
    // otherwise be missed.
    wait.done.wait(g, [&] { return wait.finished; });
  }
  out.reset();
  return rc;
}
