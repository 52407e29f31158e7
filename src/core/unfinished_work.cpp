/*
 * Counts running pieces of work in a shared block that every Share keeps alive; begin adds one,
 * and a Share's destructor subtracts one and wakes the waiters.
 */
#include "core/unfinished_work.hpp"

namespace nubo {

UnfinishedWork::Share::~Share() {
  if (!count_) return;  // moved from
  {
    std::lock_guard<std::mutex> lock(count_->mutex);
    --count_->running;
  }
  count_->ended.notify_all();
}

UnfinishedWork::Share UnfinishedWork::begin() {
  std::lock_guard<std::mutex> lock(count_->mutex);
  ++count_->running;
  return Share(count_);
}

bool UnfinishedWork::wait_for_all(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(count_->mutex);
  // The predicate is checked first, so with nothing running this returns true at once.
  return count_->ended.wait_for(lock, limit, [&] { return count_->running == 0; });
}

}  // namespace nubo
