#pragma once
// The buffers a stream of a threaded backend (card, file, audio time) holds: queued
// in order under one lock, handed back through the stream's callback under another,
// never under the first, since the callback may queue the next buffer at once.
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/audio.h"

class AudioBufferQueue {
 protected:
  AudioBufferQueue(AudioDoneFn fn, void *ctx) : fn_(fn), ctx_(ctx) {}
  // Marks each buffer done and gives it back, in order.
  void GiveBack(AudioHeader *h);
  void GiveBack(const std::vector<AudioHeader *> &hs);

  std::mutex m_;  // q_, and what the backend keeps of the stream beside it
  std::deque<AudioHeader *> q_;

 private:
  AudioDoneFn fn_;
  void *ctx_;
  std::mutex cbMutex_;  // one callback at a time
};

// An input stream: the backend's thread fills q_'s front buffer while started_.
class QueuedAudioInput : public AudioInput, protected AudioBufferQueue {
 public:
  int Add(AudioHeader *h) override;
  int Start() override;
  int Stop() override;
  void Reset() override;  // stops; every queued buffer back, recorded as far as filled

 protected:
  QueuedAudioInput(AudioDoneFn fn, void *ctx) : AudioBufferQueue(fn, ctx) {}
  // Starts; true when it was stopped (a card to be started).
  bool StartOnce() { return !started_.exchange(true); }

  std::atomic<bool> started_{false};
};

// An output stream: the backend's thread plays q_'s front buffer from pos_ unless
// paused_ (a Write plays again).
class QueuedAudioOutput : public AudioOutput, protected AudioBufferQueue {
 public:
  int Write(AudioHeader *h) override;
  void Pause() override;

 protected:
  QueuedAudioOutput(AudioDoneFn fn, void *ctx) : AudioBufferQueue(fn, ctx) {}

  uint32_t pos_ = 0;  // frames of the front buffer played
  bool paused_ = false;
};
