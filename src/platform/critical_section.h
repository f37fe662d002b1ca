// Recursive lock for the engine's shared structures. The thread that holds it
// may take it again (queue walks and link transitions re-enter).
#pragma once
#include <mutex>

class CriticalSection {
 public:
  CriticalSection() = default;
  CriticalSection(const CriticalSection &) = delete;
  CriticalSection &operator=(const CriticalSection &) = delete;

  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  bool TryEnter() { return mutex_.try_lock(); }

  // Lets std::lock_guard / std::unique_lock take it directly.
  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex mutex_;
};

// Holds a critical section for the lifetime of a scope.
class CriticalSectionLock {
 public:
  explicit CriticalSectionLock(CriticalSection &cs) : cs_(cs) { cs_.Enter(); }
  ~CriticalSectionLock() { cs_.Leave(); }
  CriticalSectionLock(const CriticalSectionLock &) = delete;
  CriticalSectionLock &operator=(const CriticalSectionLock &) = delete;

 private:
  CriticalSection &cs_;
};
