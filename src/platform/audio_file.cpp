// Sound to and from files in real time: WAV (by the .wav extension) or raw S16LE,
// regular files or FIFOs (in audio time, platform/audio_clocked.cpp plays them). Output is written as the clock plays it, so a buffer is
// returned only once its last frame is out; input is read at the clock's pace from a
// regular file (silence after its end) and from a FIFO as it arrives, never faster
// than buffers are queued for it nor, beyond half a second, than the wall clock.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_backends.h"
#include "platform/audio_queue.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace {

using Clock = std::chrono::steady_clock;

bool IsWav(const std::string &path) {
  return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".wav") == 0;
}

void Put16(uint8_t *p, uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
}
void Put32(uint8_t *p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}
uint32_t Get16(const uint8_t *p) { return p[0] | (p[1] << 8); }
uint32_t Get32(const uint8_t *p) { return Get16(p) | (Get16(p + 2) << 16); }

}  // namespace

void AudioFile_WavHeader(uint8_t *h, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, dataBytes == 0xFFFFFFFFu ? 0xFFFFFFFFu : 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, 1);
  Put32(h + 24, kAudioRate);
  Put32(h + 28, kAudioRate * 2);
  Put16(h + 32, 2);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
}

namespace {

// Writes all of buf unless the stream is asked to stop; false on a hard error.
bool WriteAll(int fd, const void *buf, size_t n, const std::atomic<bool> &stop, bool drainWhenFull = false) {
  const char *p = static_cast<const char *>(buf);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      if (stop.load()) return false;
      pollfd pf{fd, POLLOUT, 0};
      if (::poll(&pf, 1, 20) > 0) continue;
      if (drainWhenFull) {
        // A FIFO nobody reads: drop its oldest audio so the clock and the returns go on.
        char junk[4096];
        (void)!::read(fd, junk, std::min(sizeof junk, n));
      }
      continue;
    }
    return false;
  }
  return true;
}

// Reads up to n bytes, waiting at most `ms` for the first; 0 when nothing came.
ssize_t ReadSome(int fd, void *buf, size_t n, int ms) {
  pollfd pf{fd, POLLIN, 0};
  int r = ::poll(&pf, 1, ms);
  if (r <= 0) return 0;
  ssize_t got = ::read(fd, buf, n);
  if (got < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  return got;
}

int OpenErrorCode(int err) {
  AudioBackend_SetWhy(std::strerror(err));
  switch (err) {
    case ENOENT: case ENOTDIR: case EISDIR: return AUDIO_ERR_BADDEVICEID;
    case EACCES: case EPERM: case EROFS: case EBUSY: return AUDIO_ERR_ALLOCATED;
    case ENOMEM: return AUDIO_ERR_NOMEM;
    default: return AUDIO_ERR_NODRIVER;
  }
}

class FileOutput : public QueuedAudioOutput {
 public:
  FileOutput(int fd, bool wav, bool seekable, AudioDoneFn fn, void *ctx)
      : QueuedAudioOutput(fn, ctx), fd_(fd), wav_(wav), seekable_(seekable) {
    thread_ = std::thread([this] {
      Platform_RaiseCurrentThreadPriority();  // it keeps the stream's time, as a card does
      Run();
    });
  }
  ~FileOutput() override {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_.store(true);
    }
    cv_.notify_all();
    thread_.join();
    if (wav_ && seekable_ && ::lseek(fd_, 0, SEEK_SET) == 0) {
      uint8_t h[44];
      uint64_t bytes = written_ * 2;
      AudioFile_WavHeader(h, bytes > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(bytes));
      std::atomic<bool> no{false};
      WriteAll(fd_, h, sizeof h, no);
    }
    ::close(fd_);
  }
  // No wake-up: the writer looks at the queue on its own pace (a write at each of
  // the card's blocks woke it for nothing).
  void Reset() override {
    std::vector<AudioHeader *> done;
    {
      std::lock_guard<std::mutex> lock(m_);
      // Wait until the writer is between buffers, then hand everything back.
      resetting_ = true;
      done.assign(q_.begin(), q_.end());
      q_.clear();
      pos_ = 0;
    }
    GiveBack(done);
    std::lock_guard<std::mutex> lock(m_);
    resetting_ = false;
  }

 private:
  void Run() {
    auto start = Clock::now();
    uint64_t clockFrames = 0;  // frames the clock has played so far
    std::vector<int16_t> chunk;
    while (!stop_.load()) {
      {
        // The stream goes out in 5 ms pieces; a buffer of silence (an idle card's)
        // goes out whole when it is due to end, so an idle station wakes once a block
        // rather than 200 times a second, and what follows it is not held up.
        std::unique_lock<std::mutex> lock(m_);
        uint64_t ahead = kAudioRate / 200;
        if (!paused_ && !q_.empty()) {
          const AudioHeader *h = q_.front();
          const int16_t *rest = h->data + pos_;
          const uint32_t left = h->length - pos_;
          if (left > ahead && std::all_of(rest, rest + left, [](int16_t v) { return v == 0; })) ahead = left;
        }
        const auto at = start + std::chrono::microseconds(((clockFrames + ahead) * 1000000 + kAudioRate - 1) / kAudioRate);
        cv_.wait_until(lock, at, [this] { return stop_.load(); });
      }
      if (stop_.load()) break;
      auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
      uint64_t due = static_cast<uint64_t>(elapsed) * kAudioRate / 1000000;
      // After a long stall (a blocked FIFO) restart the clock rather than rush.
      if (due > clockFrames + kAudioRate) {
        start = Clock::now();
        clockFrames = 0;
        continue;
      }
      while (clockFrames < due && !stop_.load()) {
        uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(due - clockFrames, 4800));
        AudioHeader *finished = nullptr;
        {
          std::lock_guard<std::mutex> lock(m_);
          chunk.assign(want, 0);
          if (!paused_ && !q_.empty()) {
            AudioHeader *h = q_.front();
            want = std::min(want, h->length - pos_);
            chunk.assign(h->data + pos_, h->data + pos_ + want);
            pos_ += want;
            if (pos_ >= h->length) {
              q_.pop_front();
              pos_ = 0;
              finished = h;
            }
          }
        }
        // Underruns play silence so the stream keeps its timing.
        if (!WriteAll(fd_, chunk.data(), chunk.size() * 2, stop_, !seekable_)) {
          if (stop_.load()) break;
        }
        written_ += chunk.size();
        clockFrames += chunk.size();
        if (finished) GiveBack(finished);
      }
    }
  }

  int fd_;
  bool wav_, seekable_;
  std::condition_variable cv_;
  bool resetting_ = false;
  std::atomic<bool> stop_{false};
  uint64_t written_ = 0;
  std::thread thread_;
};

class FileInput : public QueuedAudioInput {
 public:
  FileInput(int fd, bool fifo, std::vector<uint8_t> pre, AudioDoneFn fn, void *ctx)
      : QueuedAudioInput(fn, ctx), fd_(fd), fifo_(fifo), pre_(std::move(pre)) {
    thread_ = std::thread([this] {
      Platform_RaiseCurrentThreadPriority();  // it keeps the stream's time, as a card does
      Run();
    });
  }
  ~FileInput() override {
    stop_.store(true);
    thread_.join();
    ::close(fd_);
  }

 private:
  // Next frames of the source into dst; at the end of a file, silence.
  size_t Source(int16_t *dst, size_t frames, int waitMs) {
    size_t bytes = frames * 2, got = 0;
    uint8_t *p = reinterpret_cast<uint8_t *>(dst);
    if (odd_) {
      p[got++] = oddByte_;
      odd_ = false;
    }
    while (got < bytes && !pre_.empty()) {  // bytes read past the WAV header
      p[got++] = pre_.front();
      pre_.erase(pre_.begin());
    }
    if (!eof_) {
      while (got < bytes) {
        ssize_t r = fifo_ ? ReadSome(fd_, p + got, bytes - got, waitMs) : ::read(fd_, p + got, bytes - got);
        if (r > 0) {
          got += static_cast<size_t>(r);
          continue;
        }
        if (r == 0 && fifo_) break;  // nothing yet: the FIFO's writer sets the pace
        if (r < 0 && errno == EINTR) continue;
        eof_ = true;
        break;
      }
    }
    if (fifo_ && !eof_) {
      if (got % 2) {
        odd_ = true;
        oddByte_ = p[--got];
      }
      return got / 2;
    }
    std::memset(p + got, 0, bytes - got);  // a regular file runs on in silence
    return frames;
  }

  // A FIFO is heard at the pace of the wall clock, as a card hears its radio,
  // with up to this much taken at once: a writer that runs ahead (a recording
  // fed at full speed) waits in the pipe instead of outrunning the station's
  // processing, which would drop whole blocks and hear the rest chopped.
  static constexpr int64_t kFifoAheadFrames = kAudioRate / 2;

  void Run() {
    auto start = Clock::now();
    auto paced = start;
    int64_t allowance = kFifoAheadFrames;
    uint64_t delivered = 0;
    std::vector<int16_t> scratch(1260);
    while (!stop_.load()) {
      if (!started_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        start = paced = Clock::now();
        allowance = kFifoAheadFrames;
        delivered = 0;
        continue;
      }
      AudioHeader *h = nullptr;
      {
        std::lock_guard<std::mutex> lock(m_);
        if (!q_.empty()) h = q_.front();
      }
      if (!h && fifo_) {
        // The FIFO's writer waits for us and the pipe holds what is not read yet, so
        // nothing is taken without a buffer to put it in: a backlog read at once
        // would overrun the queued buffers and be lost.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      int16_t *dst;
      size_t room;
      if (h) {
        dst = h->data + h->recorded;
        room = h->length - h->recorded;
      } else {
        dst = scratch.data();  // no buffer queued: the frames are lost, as on a card
        room = scratch.size();
      }
      size_t n;
      if (fifo_) {
        const auto now = Clock::now();
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - paced).count();
        const int64_t earned = us * kAudioRate / 1000000;
        if (earned > 0) {
          allowance = std::min<int64_t>(kFifoAheadFrames, allowance + earned);
          paced += std::chrono::microseconds(earned * 1000000 / kAudioRate);
        }
        if (allowance <= 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        n = Source(dst, std::min<size_t>(room, static_cast<size_t>(allowance)), 20);
        allowance -= static_cast<int64_t>(n);
      } else {
        auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        uint64_t due = static_cast<uint64_t>(elapsed) * kAudioRate / 1000000;
        // Sleeps until the whole buffer is due, as a card fills it, rather
        // than waking every few ms for a sliver of it.
        if (due < delivered + room) {
          const uint64_t waitUs = (delivered + room - due) * 1000000 / kAudioRate + 1;
          std::this_thread::sleep_for(std::chrono::microseconds(std::min<uint64_t>(waitUs, 50000)));
          continue;
        }
        n = Source(dst, room, 0);
      }
      delivered += n;
      if (!h || n == 0) continue;
      bool full = false;
      {
        std::lock_guard<std::mutex> lock(m_);
        // Reset may have handed the buffer back meanwhile.
        if (!q_.empty() && q_.front() == h) {
          h->recorded += static_cast<uint32_t>(n);
          if (h->recorded >= h->length) {
            q_.pop_front();
            full = true;
          }
        }
      }
      if (full) GiveBack(h);
    }
  }

  int fd_;
  bool fifo_;
  std::vector<uint8_t> pre_;
  std::atomic<bool> stop_{false};
  bool eof_ = false, odd_ = false;
  uint8_t oddByte_ = 0;
  std::thread thread_;
};

// Reads a WAV header from fd; bytes read past it are returned in *rest.
int ReadWavHeader(int fd, bool fifo, std::vector<uint8_t> *rest) {
  std::vector<uint8_t> buf;
  auto need = [&](size_t n) {
    while (buf.size() < n) {
      uint8_t tmp[512];
      ssize_t r = fifo ? ReadSome(fd, tmp, std::min<size_t>(sizeof tmp, n - buf.size()), 5000)
                       : ::read(fd, tmp, std::min<size_t>(sizeof tmp, n - buf.size()));
      if (r <= 0) return false;
      buf.insert(buf.end(), tmp, tmp + r);
    }
    return true;
  };
  if (!need(12) || std::memcmp(buf.data(), "RIFF", 4) != 0 || std::memcmp(buf.data() + 8, "WAVE", 4) != 0)
    return AUDIO_ERR_BADFORMAT;
  size_t at = 12;
  bool fmtOk = false;
  for (int chunks = 0; chunks < 64; ++chunks) {
    if (!need(at + 8)) return AUDIO_ERR_BADFORMAT;
    uint32_t size = Get32(&buf[at + 4]);
    if (std::memcmp(&buf[at], "data", 4) == 0) {
      if (!fmtOk) return AUDIO_ERR_BADFORMAT;
      rest->assign(buf.begin() + at + 8, buf.end());
      return AUDIO_OK;
    }
    if (size > 1 << 20 || !need(at + 8 + size)) return AUDIO_ERR_BADFORMAT;
    if (std::memcmp(&buf[at], "fmt ", 4) == 0) {
      if (size < 16) return AUDIO_ERR_BADFORMAT;
      const uint8_t *f = &buf[at + 8];
      fmtOk = Get16(f) == 1 && Get16(f + 2) == 1 && Get32(f + 4) == kAudioRate && Get16(f + 14) == 16;
      if (!fmtOk) return AUDIO_ERR_BADFORMAT;
    }
    at += 8 + size + (size & 1);
  }
  return AUDIO_ERR_BADFORMAT;
}

}  // namespace

int AudioFile_OpenOutput(const std::string &path, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioOutput> *out) {
  if (path.empty()) return AUDIO_ERR_BADDEVICEID;
  struct stat st{};
  bool fifo = ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
  // A FIFO opened for reading and writing opens at once, with or without a reader.
  int fd = fifo ? ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)
                : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return OpenErrorCode(errno);
  if (fifo) (void)::fcntl(fd, F_SETPIPE_SZ, 1 << 20);  // about 11 s of slack for the reader
  bool wav = IsWav(path);
  if (wav) {
    uint8_t h[44];
    AudioFile_WavHeader(h, fifo ? 0xFFFFFFFFu : 0);
    std::atomic<bool> no{false};
    if (!WriteAll(fd, h, sizeof h, no)) {
      AudioBackend_SetWhy(std::string("cannot write the WAV header: ") + std::strerror(errno));
      ::close(fd);
      return AUDIO_ERR_NODRIVER;
    }
  }
  if (Clock_IsAudio()) AudioClocked_OpenOutput(fd, wav, !fifo, fn, ctx, out);
  else out->reset(new FileOutput(fd, wav, !fifo, fn, ctx));
  return AUDIO_OK;
}

int AudioFile_OpenInput(const std::string &path, AudioDoneFn fn, void *ctx, std::unique_ptr<AudioInput> *out) {
  if (path.empty()) return AUDIO_ERR_BADDEVICEID;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return OpenErrorCode(errno);
  bool fifo = S_ISFIFO(st.st_mode);
  if (!fifo && !S_ISREG(st.st_mode)) {
    AudioBackend_SetWhy("not a file or FIFO");
    return AUDIO_ERR_BADDEVICEID;
  }
  // In audio time a FIFO is opened for reading only, so that its writers'
  // end is seen (it never blocks: the clock's thread waits for its first
  // writer); in real time for reading and writing, so that it never ends.
  const int fifoFlags = Clock_IsAudio() ? O_RDONLY | O_NONBLOCK : O_RDWR | O_NONBLOCK;
  int fd = ::open(path.c_str(), (fifo ? fifoFlags : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return OpenErrorCode(errno);
  if (fifo) (void)::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
  std::vector<uint8_t> rest;
  if (IsWav(path)) {
    int rc = ReadWavHeader(fd, fifo, &rest);
    if (rc != AUDIO_OK) {
      AudioBackend_SetWhy("not a 48000 Hz 16-bit mono WAV file");
      ::close(fd);
      return rc;
    }
  }
  if (Clock_IsAudio()) AudioClocked_OpenInput(fd, fifo, path, std::move(rest), fn, ctx, out);
  else out->reset(new FileInput(fd, fifo, std::move(rest), fn, ctx));
  return AUDIO_OK;
}
