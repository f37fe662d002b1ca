// Sound cards through ALSA, by device name. A writer thread keeps the card's ring
// fed (silence when nothing is queued) and returns a buffer only once the card's
// delay shows that its last frame has left the ring.
#include <atomic>
#include <cerrno>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_backends.h"
#include "platform/audio_queue.h"
#include "platform/thread.h"

#ifdef KESTREL_HAVE_ALSA
#include <alsa/asoundlib.h>

namespace {

constexpr snd_pcm_uframes_t kPeriod = 480;    // 10 ms
constexpr snd_pcm_uframes_t kRing = 480 * 8;  // 80 ms

// ALSA reports errors as negative errno values, hence the sign change. A card held by another
// program becomes AUDIO_ERR_ALLOCATED, and codes not listed count as no driver.
int MapOpenError(int err) {
  switch (-err) {
    case ENOENT: case ENODEV: case ENXIO: return AUDIO_ERR_BADDEVICEID;
    case EBUSY: case EAGAIN: return AUDIO_ERR_ALLOCATED;
    case ENOMEM: return AUDIO_ERR_NOMEM;
    case EINVAL: return AUDIO_ERR_INVALPARAM;
    default: return AUDIO_ERR_NODRIVER;
  }
}

// Access, format, channel count and rate must be met exactly, or the open fails. Period and ring
// sizes are only wishes: the card may settle on others nearby.
int Configure(snd_pcm_t *pcm) {
  snd_pcm_hw_params_t *hw;
  snd_pcm_hw_params_alloca(&hw);
  unsigned rate = kAudioRate;
  snd_pcm_uframes_t period = kPeriod, ring = kRing;
  if (snd_pcm_hw_params_any(pcm, hw) < 0 ||
      snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) < 0 ||
      snd_pcm_hw_params_set_channels(pcm, hw, 1) < 0 ||
      snd_pcm_hw_params_set_rate(pcm, hw, rate, 0) < 0)
    return AUDIO_ERR_BADFORMAT;
  snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
  snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &ring);
  if (snd_pcm_hw_params(pcm, hw) < 0) return AUDIO_ERR_BADFORMAT;
  return AUDIO_OK;
}

struct InFlight {
  AudioHeader *hdr;
  uint64_t end;  // frame count written when its last frame went into the ring
};

// A buffer moves from q_ to flight_ when its last frame is handed to the card, and from there to
// GiveBack once that frame has been played. The lists are shared with callers under m_, while the
// card is written by the thread alone.
class AlsaOutput : public QueuedAudioOutput {
 public:
  AlsaOutput(snd_pcm_t *pcm, AudioDoneFn fn, void *ctx) : QueuedAudioOutput(fn, ctx), pcm_(pcm) {
    thread_ = std::thread([this] {
      Platform_RaiseCurrentThreadPriority();  // it keeps the stream's time, as a card does
      Run();
    });
  }
  ~AlsaOutput() override {
    // The thread uses pcm_ until it is joined, so the card is closed only afterwards. Because the
    // thread joins here, the object must not be destroyed from a callback running on it.
    stop_.store(true);
    thread_.join();
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }
  void Reset() override {
    std::vector<AudioHeader *> done;
    {
      std::lock_guard<std::mutex> lock(m_);
      // Buffers in flight are older than the queued ones, so taking them first keeps the order in
      // which they were given.
      for (auto &f : flight_) done.push_back(f.hdr);
      for (auto *h : q_) done.push_back(h);
      flight_.clear();
      q_.clear();
      pos_ = 0;
    }
    // Called after the lock is released, so the callback does not run with m_ held.
    GiveBack(done);
  }

 private:
  void Run() {
    std::vector<int16_t> chunk(kPeriod);
    while (!stop_.load()) {
      snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
      if (avail < 0) {
        // A negative count is an error such as an underrun; recovery readies the card again and
        // the loop asks anew.
        snd_pcm_recover(pcm_, static_cast<int>(avail), 1);
        continue;
      }
      if (avail < static_cast<snd_pcm_sframes_t>(kPeriod)) {
        // The wait is limited to 20 ms so that stop_ is noticed even when the card makes no room.
        snd_pcm_wait(pcm_, 20);
      } else {
        size_t n = kPeriod;
        {
          std::lock_guard<std::mutex> lock(m_);
          std::fill(chunk.begin(), chunk.end(), 0);
          n = kPeriod;
          if (!paused_ && !q_.empty()) {
            AudioHeader *h = q_.front();
            // The end of a buffer shortens the write: 1000 frames go out as 480, 480 and 40. No
            // silence is added after the 40, so the next buffer follows without a gap.
            n = std::min<size_t>(kPeriod, h->length - pos_);
            std::copy(h->data + pos_, h->data + pos_ + n, chunk.begin());
            pos_ += static_cast<uint32_t>(n);
            if (pos_ >= h->length) {
              q_.pop_front();
              pos_ = 0;
              // written_ grows only after the write, so n is added here: with 4800 written and 40
              // to go, the buffer ends at 4840.
              flight_.push_back({h, written_ + n});
            }
          }
        }
        snd_pcm_sframes_t w = snd_pcm_writei(pcm_, chunk.data(), n);
        if (w < 0) {
          snd_pcm_recover(pcm_, static_cast<int>(w), 1);
          w = 0;
        }
        written_ += n;  // counted even on an xrun so the bookkeeping stays monotonic
      }
      snd_pcm_sframes_t delay = 0;
      // If the delay cannot be read, everything written counts as played, so buffers are returned
      // rather than held back.
      if (snd_pcm_delay(pcm_, &delay) < 0) delay = 0;
      // With 4840 frames written and a delay of 3840, 1000 have been played. The minimum keeps the
      // unsigned subtraction from wrapping below zero.
      uint64_t played = written_ - std::min<uint64_t>(written_, static_cast<uint64_t>(delay));
      std::vector<AudioHeader *> done;
      {
        std::lock_guard<std::mutex> lock(m_);
        // End counts never decrease along the list, so the first one not yet reached ends the
        // search.
        while (!flight_.empty() && flight_.front().end <= played) {
          done.push_back(flight_.front().hdr);
          flight_.pop_front();
        }
      }
      GiveBack(done);
    }
  }
  snd_pcm_t *pcm_;
  std::deque<InFlight> flight_;
  // Used by the writer thread alone, so it needs no lock, and Reset leaves it as it is.
  uint64_t written_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The reader thread runs from construction but leaves the card alone until started_ is set. It
// then copies each captured piece into the front buffers of q_ and returns each one as it fills.
class AlsaInput : public QueuedAudioInput {
 public:
  AlsaInput(snd_pcm_t *pcm, AudioDoneFn fn, void *ctx) : QueuedAudioInput(fn, ctx), pcm_(pcm) {
    thread_ = std::thread([this] {
      Platform_RaiseCurrentThreadPriority();  // it keeps the stream's time, as a card does
      Run();
    });
  }
  ~AlsaInput() override {
    stop_.store(true);
    thread_.join();
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }
  int Start() override {
    if (StartOnce()) snd_pcm_start(pcm_);
    return AUDIO_OK;
  }

 private:
  void Run() {
    std::vector<int16_t> chunk(kPeriod);
    while (!stop_.load()) {
      if (!started_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      // Only a timeout goes round again here. An error from the wait falls through to the read,
      // whose result leads to the recovery.
      if (snd_pcm_wait(pcm_, 20) == 0) continue;
      snd_pcm_sframes_t r = snd_pcm_readi(pcm_, chunk.data(), kPeriod);
      if (r < 0) {
        // The stream is non-blocking, so -EAGAIN just means that no frames are there yet.
        if (r != -EAGAIN) snd_pcm_recover(pcm_, static_cast<int>(r), 1);
        continue;
      }
      size_t at = 0;
      while (at < static_cast<size_t>(r)) {
        AudioHeader *full = nullptr;
        {
          std::lock_guard<std::mutex> lock(m_);
          if (q_.empty()) break;  // no buffer queued: the frames are lost
          AudioHeader *h = q_.front();
          // One read may span buffers: with 480 frames read and room for 200 in the front buffer,
          // the other 280 go to the next.
          size_t n = std::min<size_t>(r - at, h->length - h->recorded);
          std::copy(chunk.begin() + at, chunk.begin() + at + n, h->data + h->recorded);
          h->recorded += static_cast<uint32_t>(n);
          at += n;
          if (h->recorded >= h->length) {
            q_.pop_front();
            full = h;
          }
        }
        // Given back before the rest of the piece is copied, so a buffer queued again by the
        // callback can still take those frames.
        if (full) GiveBack(full);
      }
    }
  }
  snd_pcm_t *pcm_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The library's own complaints would go to stderr; the open result says enough.
void Quiet(const char *, int, const char *, int, const char *, ...) {}

int Open(const std::string &name, snd_pcm_stream_t dir, snd_pcm_t **pcm) {
  // The static initialiser runs once, before the first open, and sets the handler for the whole
  // process.
  static const bool quiet = (snd_lib_error_set_handler(Quiet), true);
  (void)quiet;
  // Non-blocking mode makes a busy card fail at once instead of holding up the caller; it also
  // applies to the later reads and writes.
  int err = snd_pcm_open(pcm, name.c_str(), dir, SND_PCM_NONBLOCK);
  if (err < 0) {
    AudioBackend_SetWhy(snd_strerror(err));
    return MapOpenError(err);
  }
  int rc = Configure(*pcm);
  if (rc != AUDIO_OK) AudioBackend_SetWhy("the card does not take 48000 Hz 16-bit mono");
  // A failure here sets no reason, so the stored failure text stays empty although an error code
  // is returned.
  if (rc == AUDIO_OK && snd_pcm_prepare(*pcm) < 0) rc = AUDIO_ERR_NODRIVER;
  // The handle is closed on failure, so callers must not use *pcm unless the result is AUDIO_OK.
  if (rc != AUDIO_OK) snd_pcm_close(*pcm);
  return rc;
}

}  // namespace

int AudioAlsa_OpenOutput(const std::string &name, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioOutput> *out) {
  snd_pcm_t *pcm = nullptr;
  int rc = Open(name, SND_PCM_STREAM_PLAYBACK, &pcm);
  if (rc != AUDIO_OK) return rc;
  // The stream object now owns the handle and closes it in its destructor.
  out->reset(new AlsaOutput(pcm, fn, ctx));
  return AUDIO_OK;
}

int AudioAlsa_OpenInput(const std::string &name, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioInput> *out) {
  snd_pcm_t *pcm = nullptr;
  int rc = Open(name, SND_PCM_STREAM_CAPTURE, &pcm);
  if (rc != AUDIO_OK) return rc;
  // Capture does not begin here; it waits for Start().
  out->reset(new AlsaInput(pcm, fn, ctx));
  return AUDIO_OK;
}

#else  // built without ALSA: every card is missing

// The reason ends up behind the route in the failure text, as in "alsa:default: this build has no
// ALSA support".
int AudioAlsa_OpenOutput(const std::string &, AudioDoneFn, void *, std::unique_ptr<AudioOutput> *) {
  AudioBackend_SetWhy("this build has no ALSA support");
  return AUDIO_ERR_NODRIVER;
}
int AudioAlsa_OpenInput(const std::string &, AudioDoneFn, void *, std::unique_ptr<AudioInput> *) {
  AudioBackend_SetWhy("this build has no ALSA support");
  return AUDIO_ERR_NODRIVER;
}

#endif
