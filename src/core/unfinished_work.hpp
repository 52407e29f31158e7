#pragma once
// Work the process must not end in the middle of, such as a backup the user
// asked for: each piece holds a share while it runs, and the process's end
// waits until the last share is given back.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace nubo {

// How long the end of the process waits for such work before it ends anyway.
inline constexpr std::chrono::seconds kLongestWaitAtExit{60};

class UnfinishedWork {
  struct Count {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
  };

 public:
  // Held while one piece runs; destroying it ends the piece. Outlives the
  // UnfinishedWork it came from safely.
  class Share {
   public:
    Share(Share&& other) noexcept = default;
    Share& operator=(Share&&) = delete;
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share();

   private:
    friend class UnfinishedWork;
    explicit Share(std::shared_ptr<Count> count) : count_(std::move(count)) {}
    std::shared_ptr<Count> count_;
  };

  // A share for a piece that starts now. Take it before the piece's caller
  // hears that it began, so an end that follows at once still waits for it.
  Share begin();

  // Waits until every share is given back, at most `limit`; true when none is left.
  bool wait_for_all(std::chrono::milliseconds limit);

 private:
  std::shared_ptr<Count> count_ = std::make_shared<Count>();
};

}  // namespace nubo
