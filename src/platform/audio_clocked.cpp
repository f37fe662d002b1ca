// Sound to and from files in audio time (platform/clock.h): one thread moves both
// directions and the station's clock, a block of 10 ms at a time. It plays the next
// output block, then takes the next input block, and before each step waits until
// every thread of the station has finished the work the last one caused, so that a
// run as fast as the machine allows does what a run in real time does. A FIFO's
// other end sets the pace: the channel simulator hands out an input block only
// after it has taken every station's output block. At the end of the input (a
// file's end, a FIFO whose writers all went away) no more time can be taken from
// it: the thread stops, the clock runs on by itself, and the station is told.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_backends.h"
#include "platform/audio_queue.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kBlock = 10 * kClockSamplesPerMs;

class ClockedOutput;
class ClockedInput;

// The one thread that moves the clock, and the streams it serves.
struct Driver {
  std::mutex attach;  // attaching and detaching streams, one at a time
  ClockedOutput *out = nullptr;
  ClockedInput *in = nullptr;
  std::thread thread;
  std::atomic<bool> stop{false};
  int stopFd = -1;
  // Samples played and taken: the output never runs ahead of the input by more
  // than the block being played, also across a restart of the thread.
  uint64_t played = 0, taken = 0;
};

Driver &D() {
  static Driver d;
  return d;
}

std::atomic<AudioInputEndedFn> g_inputEnded{nullptr};

// Waits until fd is ready for `events` or the driver is stopped; false on stop.
bool WaitReady(int fd, short events) {
  Driver &d = D();
  for (;;) {
    if (d.stop.load()) return false;
    pollfd p[2] = {{fd, events, 0}, {d.stopFd, POLLIN, 0}};
    const int n = ::poll(p, d.stopFd >= 0 ? 2 : 1, d.stopFd >= 0 ? -1 : 20);
    if (n < 0 && errno != EINTR) return false;
    if (d.stop.load()) return false;
    if (n > 0 && (p[0].revents & (events | POLLHUP | POLLERR | POLLNVAL))) return true;
  }
}

class ClockedOutput : public QueuedAudioOutput {
 public:
  ClockedOutput(int fd, bool wav, bool seekable, AudioDoneFn fn, void *ctx)
      : QueuedAudioOutput(fn, ctx), fd_(fd), wav_(wav), seekable_(seekable) {}
  ~ClockedOutput() override;
  void Reset() override {
    std::vector<AudioHeader *> done;
    {
      std::lock_guard<std::mutex> lock(m_);
      done.assign(q_.begin(), q_.end());
      q_.clear();
      pos_ = 0;
    }
    GiveBack(done);
  }

  // One block of what is queued (silence where nothing is: the stream keeps its
  // time); the buffers it finishes are given back.
  void TakeBlock(int16_t *chunk) {
    std::memset(chunk, 0, kBlock * sizeof(int16_t));
    std::vector<AudioHeader *> finished;
    {
      std::lock_guard<std::mutex> lock(m_);
      uint32_t at = 0;
      while (at < kBlock && !paused_ && !q_.empty()) {
        AudioHeader *h = q_.front();
        const uint32_t n = std::min(kBlock - at, h->length - pos_);
        std::memcpy(chunk + at, h->data + pos_, n * sizeof(int16_t));
        at += n;
        pos_ += n;
        if (pos_ >= h->length) {
          q_.pop_front();
          pos_ = 0;
          finished.push_back(h);
        }
      }
    }
    GiveBack(finished);
  }

  bool Seekable() const { return seekable_; }

  // The block to the file; false when the driver was stopped.
  bool WriteBlock(const int16_t *chunk) {
    const char *p = reinterpret_cast<const char *>(chunk);
    size_t left = kBlock * sizeof(int16_t);
    while (left > 0) {
      const ssize_t w = ::write(fd_, p, left);
      if (w > 0) {
        p += w;
        left -= static_cast<size_t>(w);
      } else if (w < 0 && errno == EINTR) {
        continue;
      } else if (w < 0 && errno == EAGAIN) {
        if (!WaitReady(fd_, POLLOUT)) return false;
      } else {
        break;  // a file that cannot be written any more: the time still goes on
      }
    }
    written_ += kBlock;
    return true;
  }

 private:
  int fd_;
  bool wav_, seekable_;
  uint64_t written_ = 0;
};

class ClockedInput : public QueuedAudioInput {
 public:
  ClockedInput(int fd, bool fifo, std::string route, std::vector<uint8_t> pre, AudioDoneFn fn, void *ctx)
      : QueuedAudioInput(fn, ctx), fd_(fd), fifo_(fifo), route_(std::move(route)), pre_(std::move(pre)) {}
  ~ClockedInput() override;

  enum Read { READ_BLOCK, READ_STOPPED, READ_ENDED };

  // A regular file read to its end: nothing more will come (checked before the
  // output block that would go with the next input block is played).
  bool AtEnd() {
    if (ended_) return true;
    if (fifo_ || preAt_ < pre_.size()) return false;
    struct stat st {};
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0 || ::fstat(fd_, &st) != 0 || at < st.st_size) return false;
    ended_ = true;
    return true;
  }
  bool Ended() const { return ended_; }

  // The next block of the source into dst: READ_BLOCK (a last part of one is
  // filled with silence), READ_STOPPED when the driver was stopped, READ_ENDED
  // when the source had nothing more.
  Read ReadBlock(int16_t *dst) {
    uint8_t *p = reinterpret_cast<uint8_t *>(dst);
    const size_t bytes = kBlock * sizeof(int16_t);
    size_t got = 0;
    const size_t fromPre = std::min(bytes, pre_.size() - preAt_);
    if (fromPre > 0) std::memcpy(p, pre_.data() + preAt_, fromPre);
    preAt_ += fromPre;
    got += fromPre;
    while (got < bytes && !ended_) {
      // A FIFO is read only once it says so: with no writer yet it says
      // nothing, and once its writers have gone it reads as its end.
      if (fifo_ && !WaitReady(fd_, POLLIN)) return READ_STOPPED;
      const ssize_t r = ::read(fd_, p + got, bytes - got);
      if (r > 0) {
        got += static_cast<size_t>(r);
      } else if (r < 0 && errno == EINTR) {
        continue;
      } else if (r < 0 && errno == EAGAIN) {
        if (!WaitReady(fd_, POLLIN)) return READ_STOPPED;
      } else {
        ended_ = true;
      }
    }
    if (got == 0) return READ_ENDED;
    std::memset(p + got, 0, bytes - got);
    return READ_BLOCK;
  }

  // Into the queued buffers; without one (or while stopped) the block is lost, as
  // on a card.
  void Deliver(const int16_t *src) {
    if (!started_.load()) return;
    std::vector<AudioHeader *> full;
    {
      std::lock_guard<std::mutex> lock(m_);
      uint32_t at = 0;
      while (at < kBlock && !q_.empty()) {
        AudioHeader *h = q_.front();
        const uint32_t n = std::min(kBlock - at, h->length - h->recorded);
        std::memcpy(h->data + h->recorded, src + at, n * sizeof(int16_t));
        h->recorded += n;
        at += n;
        if (h->recorded >= h->length) {
          q_.pop_front();
          full.push_back(h);
        }
      }
    }
    GiveBack(full);
  }

  // Tells the station once that its input has ended.
  void TellEnded() {
    if (told_) return;
    told_ = true;
    if (AudioInputEndedFn fn = g_inputEnded.load()) fn(route_.c_str(), Clock_Samples(), fifo_);
  }

 private:
  int fd_;
  bool fifo_;
  std::string route_;
  std::vector<uint8_t> pre_;
  size_t preAt_ = 0;
  bool ended_ = false, told_ = false;
};

// The input has ended: the clock runs on by itself from here (the station's
// waits still end while it closes), nothing more is played, and the station is
// told.
void EndOfInput(ClockedInput *in) {
  Clock_DetachDriver();
  in->TellEnded();
}

void Run(ClockedOutput *out, ClockedInput *in) {
  Driver &d = D();
  int16_t block[kBlock], played[kBlock];
  // Started again for an input that has ended (the output closed before it).
  if (in != nullptr && in->Ended()) {
    EndOfInput(in);
    return;
  }
  while (!d.stop.load()) {
    // The output first: what the station queued up to now goes on the air before
    // it hears the block that comes with it. The block leaves only once the work
    // the buffers it finished caused (the next buffer written) is done, so that
    // the other end, having it, knows the station waits for its input.
    if (!Clock_WaitIdle(d.stop)) break;
    // A file read to its end: no block of output goes with no input.
    if (in != nullptr && in->AtEnd()) {
      EndOfInput(in);
      return;
    }
    const bool play = out != nullptr && d.played <= d.taken;
    if (play) out->TakeBlock(played);
    if (!Clock_WaitIdle(d.stop)) break;
    // A FIFO output's block goes before the input that comes with it (the other end
    // of a lockstep gives its block only once it has ours); a file's waits for that
    // input, so that a file holds no more than the station heard when a FIFO input
    // ends.
    const bool writeFirst = play && !(in != nullptr && out->Seekable());
    if (writeFirst) {
      if (!out->WriteBlock(played)) break;
      d.played += kBlock;
    }
    if (in != nullptr) {
      const ClockedInput::Read r = in->ReadBlock(block);
      if (r == ClockedInput::READ_STOPPED) break;
      if (r == ClockedInput::READ_ENDED) {
        EndOfInput(in);
        return;
      }
    }
    if (play && !writeFirst) {
      if (!out->WriteBlock(played)) break;
      d.played += kBlock;
    }
    // Work that came from outside while we waited for the channel (a console
    // line) is done before the block arrives.
    if (!Clock_WaitIdle(d.stop)) break;
    Clock_Advance(kBlock);
    d.taken += kBlock;
    if (in != nullptr) in->Deliver(block);
    // The block's work, then the tick's and the time-outs'.
    if (!Clock_WaitIdle(d.stop)) break;
    Clock_RunDue();
  }
}

void StopThread() {
  Driver &d = D();
  if (!d.thread.joinable()) return;
  d.stop.store(true);
  if (d.stopFd >= 0) {
    const uint64_t one = 1;
    (void)!::write(d.stopFd, &one, sizeof one);
  }
  Clock_WakeDriver();
  d.thread.join();
  if (d.stopFd >= 0) {
    uint64_t drained;
    (void)!::read(d.stopFd, &drained, sizeof drained);
  }
}

// With the attach lock held: runs the thread for the streams there are.
void Restart() {
  Driver &d = D();
  StopThread();
  if (d.out == nullptr && d.in == nullptr) {
    Clock_DetachDriver();
    return;
  }
  if (d.stopFd < 0) d.stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  Clock_AttachDriver();
  d.stop.store(false);
  d.thread = std::thread(Run, d.out, d.in);
}

ClockedOutput::~ClockedOutput() {
  {
    Driver &d = D();
    std::lock_guard<std::mutex> hold(d.attach);
    if (d.out == this) d.out = nullptr;
    Restart();
  }
  if (wav_ && seekable_ && ::lseek(fd_, 0, SEEK_SET) == 0) {
    uint8_t h[44];
    const uint64_t bytes = written_ * 2;
    AudioFile_WavHeader(h, bytes > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(bytes));
    (void)!::write(fd_, h, sizeof h);
  }
  ::close(fd_);
}

ClockedInput::~ClockedInput() {
  {
    Driver &d = D();
    std::lock_guard<std::mutex> hold(d.attach);
    if (d.in == this) d.in = nullptr;
    Restart();
  }
  ::close(fd_);
}

}  // namespace

void AudioClocked_OpenOutput(int fd, bool wav, bool seekable, AudioDoneFn fn, void *ctx,
                             std::unique_ptr<AudioOutput> *out) {
  auto *o = new ClockedOutput(fd, wav, seekable, fn, ctx);
  out->reset(o);
  Driver &d = D();
  std::lock_guard<std::mutex> hold(d.attach);
  d.out = o;
  Restart();
}

void AudioClocked_OpenInput(int fd, bool fifo, const std::string &route, std::vector<uint8_t> pre, AudioDoneFn fn,
                            void *ctx, std::unique_ptr<AudioInput> *out) {
  auto *i = new ClockedInput(fd, fifo, route, std::move(pre), fn, ctx);
  out->reset(i);
  Driver &d = D();
  std::lock_guard<std::mutex> hold(d.attach);
  d.in = i;
  Restart();
}

void PlatformAudio_SetInputEndedHandler(AudioInputEndedFn handler) { g_inputEnded.store(handler); }
