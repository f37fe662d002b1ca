// The virtual card: time moves only when a test calls AudioSim_Advance, or,
// for the program's own "sim" route, with the clock (AudioSim_SetRealTime).
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_backends.h"

namespace {

struct Done {
  AudioDoneFn fn;
  void *ctx;
  AudioHeader *hdr;
};

class SimOutput;
class SimInput;

struct SimState {
  std::mutex m;         // streams, queues, samples
  std::mutex callbacks; // held while callbacks run, so a closing stream waits for them
  SimOutput *out = nullptr;
  SimInput *in = nullptr;
  std::deque<int16_t> feed;
  std::deque<int16_t> captured;
  uint64_t starved = 0;
  int failCode[2] = {0, 0};
  int failTimes[2] = {0, 0};
  bool realTime = false;
  bool pacing = false;  // the pacer thread runs
  std::condition_variable paceWake;  // a buffer queued or a stream closed
};

// Never destroyed: the pacer thread may still be ending as the program does.
SimState &S() {
  static SimState *s = new SimState;
  return *s;
}

void Pace();

// Under S().m: a stream opened in real time starts the pacer.
void StartPacingLocked() {
  if (!S().realTime || S().pacing) return;
  S().pacing = true;
  std::thread(Pace).detach();
}

void RunCallbacks(std::vector<Done> &done) {
  if (done.empty()) return;
  std::lock_guard<std::mutex> cb(S().callbacks);
  for (auto &d : done) d.fn(d.ctx, d.hdr);
}

class SimOutput : public AudioOutput {
 public:
  SimOutput(AudioDoneFn fn, void *ctx) : fn_(fn), ctx_(ctx) {}
  ~SimOutput() override {
    std::lock_guard<std::mutex> cb(S().callbacks);
    std::lock_guard<std::mutex> lock(S().m);
    if (S().out == this) S().out = nullptr;
    S().paceWake.notify_all();
  }
  int Write(AudioHeader *h) override {
    if (!h || !h->data) return AUDIO_ERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(S().m);
    h->flags = (h->flags | AUDIO_HDR_QUEUED) & ~AUDIO_HDR_DONE;
    q_.push_back(h);
    paused_ = false;
    if (q_.size() == 1) S().paceWake.notify_all();  // the pacer may wait for nothing
    return AUDIO_OK;
  }
  void Pause() override {
    std::lock_guard<std::mutex> lock(S().m);
    paused_ = true;
  }
  void Reset() override {
    std::vector<Done> done;
    {
      std::lock_guard<std::mutex> lock(S().m);
      for (auto *h : q_) done.push_back(Finish(h));
      q_.clear();
      pos_ = 0;
    }
    RunCallbacks(done);
  }
  // Under S().m. The card's own route in real time keeps nothing of what it plays.
  void Play(uint32_t frames, std::vector<Done> &done) {
    const bool keep = !S().realTime;
    while (frames > 0) {
      if (paused_ || q_.empty()) {
        if (keep) S().captured.insert(S().captured.end(), frames, 0);
        if (!paused_) S().starved += frames;
        return;
      }
      AudioHeader *h = q_.front();
      uint32_t take = std::min(frames, h->length - pos_);
      if (keep) S().captured.insert(S().captured.end(), h->data + pos_, h->data + pos_ + take);
      pos_ += take;
      frames -= take;
      if (pos_ >= h->length) {
        q_.pop_front();
        pos_ = 0;
        done.push_back(Finish(h));
      }
    }
  }
  int Queued() const { return static_cast<int>(q_.size()); }
  // Frames until the buffer playing comes back (0: none plays).
  uint32_t FramesToNextDone() const { return paused_ || q_.empty() ? 0 : q_.front()->length - pos_; }

 private:
  Done Finish(AudioHeader *h) {
    h->flags = (h->flags & ~AUDIO_HDR_QUEUED) | AUDIO_HDR_DONE;
    return Done{fn_, ctx_, h};
  }
  AudioDoneFn fn_;
  void *ctx_;
  std::deque<AudioHeader *> q_;
  uint32_t pos_ = 0;
  bool paused_ = false;
};

class SimInput : public AudioInput {
 public:
  SimInput(AudioDoneFn fn, void *ctx) : fn_(fn), ctx_(ctx) {}
  ~SimInput() override {
    std::lock_guard<std::mutex> cb(S().callbacks);
    std::lock_guard<std::mutex> lock(S().m);
    if (S().in == this) S().in = nullptr;
    S().paceWake.notify_all();
  }
  int Add(AudioHeader *h) override {
    if (!h || !h->data) return AUDIO_ERR_INVALPARAM;
    std::lock_guard<std::mutex> lock(S().m);
    h->recorded = 0;
    h->flags = (h->flags | AUDIO_HDR_QUEUED) & ~AUDIO_HDR_DONE;
    q_.push_back(h);
    if (q_.size() == 1) S().paceWake.notify_all();
    return AUDIO_OK;
  }
  int Start() override {
    std::lock_guard<std::mutex> lock(S().m);
    started_ = true;
    S().paceWake.notify_all();
    return AUDIO_OK;
  }
  int Stop() override {
    std::lock_guard<std::mutex> lock(S().m);
    started_ = false;
    return AUDIO_OK;
  }
  void Reset() override {
    std::vector<Done> done;
    {
      std::lock_guard<std::mutex> lock(S().m);
      started_ = false;
      for (auto *h : q_) done.push_back(Finish(h));
      q_.clear();
    }
    RunCallbacks(done);
  }
  // Under S().m. Frames that arrive with no buffer queued are lost, as on a card.
  void Record(uint32_t frames, std::vector<Done> &done) {
    auto &feed = S().feed;
    while (frames > 0) {
      if (!started_ || q_.empty()) {
        size_t drop = std::min<size_t>(frames, feed.size());
        feed.erase(feed.begin(), feed.begin() + drop);
        return;
      }
      AudioHeader *h = q_.front();
      uint32_t take = std::min(frames, h->length - h->recorded);
      const uint32_t fed = static_cast<uint32_t>(std::min<size_t>(take, feed.size()));
      std::copy(feed.begin(), feed.begin() + fed, h->data + h->recorded);
      feed.erase(feed.begin(), feed.begin() + fed);
      std::memset(h->data + h->recorded + fed, 0, (take - fed) * sizeof(int16_t));  // nothing fed: silence
      h->recorded += take;
      frames -= take;
      if (h->recorded >= h->length) {
        q_.pop_front();
        done.push_back(Finish(h));
      }
    }
  }
  int Queued() const { return static_cast<int>(q_.size()); }
  // Frames until the buffer recording is full (0: none records).
  uint32_t FramesToNextDone() const { return !started_ || q_.empty() ? 0 : q_.front()->length - q_.front()->recorded; }

 private:
  Done Finish(AudioHeader *h) {
    h->flags = (h->flags & ~AUDIO_HDR_QUEUED) | AUDIO_HDR_DONE;
    return Done{fn_, ctx_, h};
  }
  AudioDoneFn fn_;
  void *ctx_;
  std::deque<AudioHeader *> q_;
  bool started_ = false;
};

int TakeFailure(int dir) {
  auto &s = S();
  if (s.failTimes[dir] <= 0) return AUDIO_OK;
  --s.failTimes[dir];
  return s.failCode[dir];
}

}  // namespace

int AudioSim_OpenOutput(AudioDoneFn fn, void *ctx, std::unique_ptr<AudioOutput> *out) {
  std::lock_guard<std::mutex> lock(S().m);
  if (int rc = TakeFailure(0)) return rc;
  if (S().out) return AUDIO_ERR_ALLOCATED;
  auto *o = new SimOutput(fn, ctx);
  S().out = o;
  out->reset(o);
  StartPacingLocked();
  return AUDIO_OK;
}

int AudioSim_OpenInput(AudioDoneFn fn, void *ctx, std::unique_ptr<AudioInput> *out) {
  std::lock_guard<std::mutex> lock(S().m);
  if (int rc = TakeFailure(1)) return rc;
  if (S().in) return AUDIO_ERR_ALLOCATED;
  auto *i = new SimInput(fn, ctx);
  S().in = i;
  out->reset(i);
  StartPacingLocked();
  return AUDIO_OK;
}

void AudioSim_Advance(uint32_t frames) {
  std::vector<Done> done;
  {
    std::lock_guard<std::mutex> lock(S().m);
    if (S().out) S().out->Play(frames, done);
    else if (!S().realTime) S().captured.insert(S().captured.end(), frames, 0);
    if (S().in) S().in->Record(frames, done);
    else S().feed.erase(S().feed.begin(), S().feed.begin() + std::min<size_t>(frames, S().feed.size()));
  }
  RunCallbacks(done);
}

namespace {
// Moves the card on by what the clock says has passed while a stream is open,
// waking when the next buffer is due back (a block of the card's), or 100 ms on
// when none is queued; a buffer queued meanwhile wakes it to look again.
void Pace() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  uint64_t done = 0;
  std::unique_lock<std::mutex> lock(S().m);
  for (;;) {
    if (S().out == nullptr && S().in == nullptr) {
      S().pacing = false;
      return;
    }
    uint32_t next = 0;
    for (uint32_t n : {S().out ? S().out->FramesToNextDone() : 0u, S().in ? S().in->FramesToNextDone() : 0u})
      if (n > 0 && (next == 0 || n < next)) next = n;
    if (next == 0) next = kAudioRate / 10;
    // Rounded up, or the frame count taken on waking falls one short of the buffer.
    const auto due = start + std::chrono::microseconds(((done + next) * 1000000 + kAudioRate - 1) / kAudioRate);
    S().paceWake.wait_until(lock, due);
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    const uint64_t now = static_cast<uint64_t>(us) * kAudioRate / 1000000;
    if (now <= done) continue;
    lock.unlock();
    AudioSim_Advance(static_cast<uint32_t>(now - done));
    done = now;
    lock.lock();
  }
}
}  // namespace

void AudioSim_SetRealTime(bool on) {
  std::lock_guard<std::mutex> lock(S().m);
  S().realTime = on;
}

void AudioSim_FeedInput(const int16_t *samples, size_t count) {
  std::lock_guard<std::mutex> lock(S().m);
  S().feed.insert(S().feed.end(), samples, samples + count);
}

size_t AudioSim_TakeOutput(int16_t *dst, size_t max) {
  std::lock_guard<std::mutex> lock(S().m);
  size_t n = std::min(max, S().captured.size());
  for (size_t i = 0; i < n; ++i) dst[i] = S().captured[i];
  S().captured.erase(S().captured.begin(), S().captured.begin() + n);
  return n;
}

std::string AudioSim_TakeOutputBytes() {
  std::vector<int16_t> v(AudioSim_OutputPending());
  v.resize(AudioSim_TakeOutput(v.data(), v.size()));
  return std::string(reinterpret_cast<const char *>(v.data()), v.size() * 2);
}

size_t AudioSim_OutputPending() {
  std::lock_guard<std::mutex> lock(S().m);
  return S().captured.size();
}

uint64_t AudioSim_StarvedFrames() {
  std::lock_guard<std::mutex> lock(S().m);
  return S().starved;
}

int AudioSim_QueuedOutput() {
  std::lock_guard<std::mutex> lock(S().m);
  return S().out ? S().out->Queued() : 0;
}

int AudioSim_QueuedInput() {
  std::lock_guard<std::mutex> lock(S().m);
  return S().in ? S().in->Queued() : 0;
}

bool AudioSim_InputOpen() {
  std::lock_guard<std::mutex> lock(S().m);
  return S().in != nullptr;
}

bool AudioSim_OutputOpen() {
  std::lock_guard<std::mutex> lock(S().m);
  return S().out != nullptr;
}

void AudioSim_FailNextOpen(bool input, int code, int times) {
  std::lock_guard<std::mutex> lock(S().m);
  S().failCode[input ? 1 : 0] = code;
  S().failTimes[input ? 1 : 0] = code ? times : 0;
}

void AudioSim_ResetForTest() {
  std::lock_guard<std::mutex> lock(S().m);
  S().feed.clear();
  S().captured.clear();
  S().starved = 0;
  S().failTimes[0] = S().failTimes[1] = 0;
  S().realTime = false;
}
