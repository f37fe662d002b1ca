/*
 * A ring buffer: pushes advance writeIndex, pops advance readIndex, and both wrap to 0 after
 * lastIndex. Equal indexes mean either full or empty, and state, set by the operation that made
 * them meet, tells which.
 */
#include "core/safe_queue.h"

#include <new>

SafeQueue *Queue_Create(int capacity) {
  if (capacity <= 0) return nullptr;
  SafeQueue *q = new (std::nothrow) SafeQueue;
  if (q == nullptr) return nullptr;
  q->items = new (std::nothrow) void *[capacity];
  if (q->items == nullptr) {
    delete q;
    return nullptr;
  }
  q->count = 0;
  q->lastIndex = capacity - 1;
  q->writeIndex = 0;
  q->readIndex = 0;
  q->state = QUEUE_STATE_EMPTY;
  return q;
}

void *Queue_Push(SafeQueue *q, void *item) {
  if (q == nullptr) return nullptr;
  CriticalSectionLock hold(q->lock);
  // Both tests are needed because state is stale while the indexes differ. With capacity 3, three
  // pushes bring writeIndex back to 0 and set FULL; a pop moves readIndex to 1 but leaves FULL,
  // and the next push is rightly accepted.
  if (q->writeIndex == q->readIndex && q->state == QUEUE_STATE_FULL) return nullptr;
  q->items[q->writeIndex] = item;
  if (++q->writeIndex > q->lastIndex) q->writeIndex = 0;
  ++q->count;
  if (q->writeIndex == q->readIndex) q->state = QUEUE_STATE_FULL;
  return item;
}

void *Queue_Pop(SafeQueue *q) {
  if (q == nullptr) return nullptr;
  CriticalSectionLock hold(q->lock);
  if (q->writeIndex == q->readIndex && q->state == QUEUE_STATE_EMPTY) return nullptr;
  void *item = q->items[q->readIndex];
  if (++q->readIndex > q->lastIndex) q->readIndex = 0;
  --q->count;
  if (q->writeIndex == q->readIndex) q->state = QUEUE_STATE_EMPTY;
  return item;
}

void *Queue_Peek(SafeQueue *q) {
  if (q == nullptr) return nullptr;
  CriticalSectionLock hold(q->lock);
  if (q->writeIndex == q->readIndex && q->state == QUEUE_STATE_EMPTY) return nullptr;
  return q->items[q->readIndex];
}

void *Queue_At(SafeQueue *q, int position) {
  if (q == nullptr || position < 0) return nullptr;
  CriticalSectionLock hold(q->lock);
  if (q->writeIndex == q->readIndex && q->state == QUEUE_STATE_EMPTY) return nullptr;
  const int capacity = q->lastIndex + 1;
  // With capacity 4 and readIndex 3, position 2 is slot 5 % 4 = 1.
  return q->items[(q->readIndex + position) % capacity];
}

int Queue_Count(SafeQueue *q) {
  if (q == nullptr) return 0;
  CriticalSectionLock hold(q->lock);
  return q->count;
}

// Takes no lock, so no other thread may still be using the queue.
void Queue_Free(SafeQueue *q) {
  if (q == nullptr) return;
  delete[] q->items;
  delete q;
}

void Queue_Lock(SafeQueue *q) {
  if (q != nullptr) q->lock.Enter();
}

void Queue_Unlock(SafeQueue *q) {
  if (q != nullptr) q->lock.Leave();
}
