#pragma once
// A mutex around a value that stays poisoned once a holder failed fatally.

#include <atomic>
#include <mutex>

#include "core/errors.hpp"

namespace nubo {

template <class T>
class PoisonableMutex {
 public:
  class Guard {
   public:
    T& operator*() noexcept { return *value_; }
    T* operator->() noexcept { return value_; }
    // Marks the mutex so that every later lock() fails fatally.
    void poison() noexcept { owner_->poisoned_.store(true); }

   private:
    friend class PoisonableMutex;
    Guard(PoisonableMutex* owner) : owner_(owner), lock_(owner->mutex_), value_(&owner->value_) {}
    PoisonableMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  PoisonableMutex() = default;
  PoisonableMutex(const PoisonableMutex&) = delete;
  PoisonableMutex& operator=(const PoisonableMutex&) = delete;

  // Waits for the mutex; throws FatalError when an earlier holder poisoned it.
  Guard lock() {
    Guard guard(this);
    if (poisoned_.load()) throw FatalError("called lock() on a poisoned mutex");
    return guard;
  }

  bool is_poisoned() const noexcept { return poisoned_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace nubo
