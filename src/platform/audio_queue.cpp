/*
 * Takes caller-owned buffer headers into a stream's queue and hands them back. Entering the queue
 * sets the queued flag and clears the done flag. GiveBack swaps the two before calling the
 * callback, so the callback sees a finished buffer.
 */
#include "platform/audio_queue.h"

void AudioBufferQueue::GiveBack(AudioHeader *h) {
  std::lock_guard<std::mutex> cb(cbMutex_);
  h->flags = (h->flags & ~AUDIO_HDR_QUEUED) | AUDIO_HDR_DONE;
  fn_(ctx_, h);
}

void AudioBufferQueue::GiveBack(const std::vector<AudioHeader *> &hs) {
  std::lock_guard<std::mutex> cb(cbMutex_);
  for (AudioHeader *h : hs) {
    h->flags = (h->flags & ~AUDIO_HDR_QUEUED) | AUDIO_HDR_DONE;
    fn_(ctx_, h);
  }
}

int QueuedAudioInput::Add(AudioHeader *h) {
  if (!h || !h->data) return AUDIO_ERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(m_);
  // A reused header still holds its old fill count, and recording must begin at frame 0.
  h->recorded = 0;
  h->flags = (h->flags | AUDIO_HDR_QUEUED) & ~AUDIO_HDR_DONE;
  q_.push_back(h);
  return AUDIO_OK;
}

int QueuedAudioInput::Start() {
  started_.store(true);
  return AUDIO_OK;
}

int QueuedAudioInput::Stop() {
  started_.store(false);
  return AUDIO_OK;
}

void QueuedAudioInput::Reset() {
  started_.store(false);
  // Taken out under m_ but given back after it is released, so a callback can queue again without
  // deadlock.
  std::vector<AudioHeader *> done;
  {
    std::lock_guard<std::mutex> lock(m_);
    done.assign(q_.begin(), q_.end());
    q_.clear();
  }
  GiveBack(done);
}

int QueuedAudioOutput::Write(AudioHeader *h) {
  if (!h || !h->data) return AUDIO_ERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(m_);
  h->flags = (h->flags | AUDIO_HDR_QUEUED) & ~AUDIO_HDR_DONE;
  q_.push_back(h);
  paused_ = false;
  return AUDIO_OK;
}

void QueuedAudioOutput::Pause() {
  std::lock_guard<std::mutex> lock(m_);
  paused_ = true;
}
