/*
 * Checks a bounded first-in, first-out queue of pointers, first from a single thread and then with
 * several producers and consumers at once. Push gives back the item it took or null when the queue
 * is full, and Pop gives null when it is empty, so the tests read success from the returned
 * pointer. The slots form a ring, and several tests move the indexes past its end on purpose.
 * Queues made here are released with Queue_Free, while the items stay with the test.
 */
#include "core/safe_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
// Distinct addresses to queue.
int items[16];
// The queue is tested on addresses alone; the integers behind them are never read. No address is
// null, so a null result can only mean refused or empty.
void *Item(int i) { return &items[i]; }

TEST(SafeQueue, CapacityOneTakesOneItem) {
  SafeQueue *q = Queue_Create(1);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(Queue_Push(q, Item(0)), Item(0));
  EXPECT_EQ(Queue_Push(q, Item(1)), nullptr);
  EXPECT_EQ(Queue_Count(q), 1);
  EXPECT_EQ(Queue_Pop(q), Item(0));
  EXPECT_EQ(Queue_Pop(q), nullptr);
  EXPECT_EQ(Queue_Count(q), 0);
  Queue_Free(q);
}

TEST(SafeQueue, CapacityThreeScript) {
  SafeQueue *q = Queue_Create(3);
  EXPECT_EQ(Queue_Push(q, Item(0)), Item(0));  // a
  EXPECT_EQ(Queue_Push(q, Item(1)), Item(1));  // b
  EXPECT_EQ(Queue_Push(q, Item(2)), Item(2));  // c: full
  EXPECT_EQ(q->state, QUEUE_STATE_FULL);
  // A refused push must leave the queue as it was: the pops below still give items 1 and 2 before
  // the retried item 3.
  EXPECT_EQ(Queue_Push(q, Item(3)), nullptr);  // d refused
  EXPECT_EQ(Queue_Pop(q), Item(0));
  EXPECT_EQ(Queue_Push(q, Item(3)), Item(3));  // d now fits
  EXPECT_EQ(Queue_Pop(q), Item(1));
  EXPECT_EQ(Queue_Pop(q), Item(2));
  EXPECT_EQ(Queue_Pop(q), Item(3));
  EXPECT_EQ(Queue_Pop(q), nullptr);
  EXPECT_EQ(q->state, QUEUE_STATE_EMPTY);
  Queue_Free(q);
}

TEST(SafeQueue, AtWrapsAroundTheSlots) {
  // Five slots and three items, started at slot 3, so the third item has to wrap: (3 + 2) % 5 = 0.
  SafeQueue *q = Queue_Create(5);
  // Move the oldest item to slot 3: three pushed and popped.
  for (int i = 0; i < 3; ++i) {
    Queue_Push(q, Item(9));
    Queue_Pop(q);
  }
  Queue_Push(q, Item(0));  // slot 3
  Queue_Push(q, Item(1));  // slot 4
  Queue_Push(q, Item(2));  // slot 0
  EXPECT_EQ(q->readIndex, 3);
  EXPECT_EQ(Queue_At(q, 0), Item(0));
  // The index counts from the oldest item, not from slot 0: position 2 is found in slot 0.
  EXPECT_EQ(Queue_At(q, 2), Item(2));
  EXPECT_EQ(q->items[0], Item(2));
  EXPECT_EQ(Queue_Peek(q), Item(0));
  // Still 3, because looking with Queue_At and Queue_Peek removes nothing.
  EXPECT_EQ(Queue_Count(q), 3);
  Queue_Free(q);
}

TEST(SafeQueue, CountFollowsPushesAndPopsAcrossTheWrap) {
  SafeQueue *q = Queue_Create(4);
  int expected = 0;
  // Push two, pop one, repeatedly: the indexes wrap several times.
  for (int round = 0; round < 10; ++round) {
    // Only accepted pushes are counted. The rounds end with 1, 2 and 3 items; from then on the
    // first push fills the queue, the second is refused and the pop brings it back to 3.
    if (Queue_Push(q, Item(round % 16)) != nullptr) ++expected;
    if (Queue_Push(q, Item((round + 1) % 16)) != nullptr) ++expected;
    EXPECT_EQ(Queue_Count(q), expected);
    if (Queue_Pop(q) != nullptr) --expected;
    EXPECT_EQ(Queue_Count(q), expected);
    EXPECT_LE(expected, 4);
  }
  // Full from the fourth round on: each round then ends one below capacity.
  EXPECT_EQ(Queue_Count(q), 3);
  Queue_Free(q);
}

TEST(SafeQueue, NullQueueIsEmptyAndRefusesEverything) {
  // A capacity below 1 gives no queue. The calls after this show that the null result can be
  // passed to each operation without a check by the caller.
  EXPECT_EQ(Queue_Create(0), nullptr);
  EXPECT_EQ(Queue_Create(-3), nullptr);
  EXPECT_EQ(Queue_Push(nullptr, Item(0)), nullptr);
  EXPECT_EQ(Queue_Pop(nullptr), nullptr);
  EXPECT_EQ(Queue_Peek(nullptr), nullptr);
  EXPECT_EQ(Queue_At(nullptr, 0), nullptr);
  EXPECT_EQ(Queue_Count(nullptr), 0);
  Queue_Free(nullptr);
  Queue_Lock(nullptr);
  Queue_Unlock(nullptr);
}

TEST(SafeQueue, EmptyQueueGivesNothingToLookAt) {
  SafeQueue *q = Queue_Create(2);
  EXPECT_EQ(Queue_Peek(q), nullptr);
  EXPECT_EQ(Queue_At(q, 0), nullptr);
  Queue_Free(q);
}

TEST(SafeQueue, LockedWalkMayCallTheQueue) {
  SafeQueue *q = Queue_Create(3);
  Queue_Push(q, Item(0));
  Queue_Push(q, Item(1));
  // Holding the lock over the whole walk keeps the count and the positions valid together;
  // otherwise another thread could pop between Queue_Count and Queue_At and shift the items.
  Queue_Lock(q);  // re-entrant: the operations below take it again
  int n = Queue_Count(q);
  EXPECT_EQ(n, 2);
  for (int i = 0; i < n; ++i) EXPECT_EQ(Queue_At(q, i), Item(i));
  Queue_Unlock(q);
  Queue_Free(q);
}

TEST(SafeQueueThreaded, EveryItemArrivesExactlyOnce) {
  constexpr int kProducers = 4;
  constexpr int kConsumers = 3;
  constexpr int kPerProducer = 20000;
  constexpr int kTotal = kProducers * kPerProducer;
  // Far smaller than the 80000 items, so producers run into a full queue and the indexes wrap many
  // times.
  SafeQueue *q = Queue_Create(64);
  std::vector<int> values(kTotal);
  std::vector<std::atomic<int>> seen(kTotal);
  for (auto &s : seen) s.store(0);
  std::atomic<int> received{0};

  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p) {
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        // Each producer has its own range of addresses; producer 2 with i = 5 queues
        // values[40005]. No item is queued twice, so a second arrival would be the queue's doing.
        int *item = &values[p * kPerProducer + i];
        while (Queue_Push(q, item) == nullptr) std::this_thread::yield();  // full: try again
      }
    });
  }
  for (int c = 0; c < kConsumers; ++c) {
    threads.emplace_back([&] {
      while (received.load() < kTotal) {
        void *item = Queue_Pop(q);
        // Empty may just mean that the producers are behind, so the consumer goes back to check
        // the total instead of ending.
        if (item == nullptr) {
          std::this_thread::yield();
          continue;
        }
        // The distance from the start of the array turns the address back into the item's number.
        const long index = static_cast<int *>(item) - values.data();
        seen[index].fetch_add(1);
        received.fetch_add(1);
      }
    });
  }
  for (auto &t : threads) t.join();
  // Read after all threads have been joined, so the counts are final: 0 would be a lost item and 2
  // one delivered twice.
  for (int i = 0; i < kTotal; ++i) ASSERT_EQ(seen[i].load(), 1) << "item " << i;
  EXPECT_EQ(Queue_Count(q), 0);
  Queue_Free(q);
}
}  // namespace
