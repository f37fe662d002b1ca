// Fixed-capacity FIFO of untyped pointers, every operation under the queue's
// own lock. The queue owns neither the items nor their memory: whoever pops an
// item owns it. A null queue behaves as an empty queue that refuses everything.
#pragma once
#include "platform/critical_section.h"

enum SafeQueueState {
  QUEUE_STATE_FULL = 2,
  QUEUE_STATE_EMPTY = 3,
};

struct SafeQueue {
  CriticalSection lock;
  int count;
  int lastIndex;     // capacity - 1
  void **items;
  int writeIndex;
  int readIndex;
  int state;         // SafeQueueState; tells full from empty when the indexes meet
};

SafeQueue *Queue_Create(int capacity);       // null for capacity <= 0 or no memory
void *Queue_Push(SafeQueue *q, void *item);  // item, or null when full / q null
void *Queue_Pop(SafeQueue *q);               // oldest item, or null
void *Queue_Peek(SafeQueue *q);              // oldest item left in place, or null
void *Queue_At(SafeQueue *q, int position);  // item position places behind the oldest
int Queue_Count(SafeQueue *q);
void Queue_Free(SafeQueue *q);               // items are not freed

// Locked walk: a caller that looks at or edits items of a queue that another
// thread consumes holds the queue's lock over the whole walk. The lock is
// re-entrant, so the queue operations may be called in between.
void Queue_Lock(SafeQueue *q);
void Queue_Unlock(SafeQueue *q);
