// One instance per data folder: the lock, the knock that brings the first
// window forward, separate folders (separate homes) staying separate, and a
// later start that always ends in time, whatever the first one does.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "core/errors.hpp"
#include "core/single_instance.hpp"
#include "support/test_support.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The first instance's loop, here a thread, answering knocks until one came.
class AnsweringLoop {
 public:
  explicit AnsweringLoop(int listener)
      : thread_([this, listener] {
          for (int round = 0; round < 1000 && answered_ == 0; ++round) {
            answered_ += take_present_requests(listener);
            std::this_thread::sleep_for(10ms);
          }
        }) {}
  ~AnsweringLoop() {
    if (thread_.joinable()) thread_.join();
  }
  int answered() {
    if (thread_.joinable()) thread_.join();
    return answered_;
  }

 private:
  std::atomic<int> answered_{0};
  std::thread thread_;
};

TEST(SingleInstance, TheSecondStartFindsTheLockAndItsKnockIsAnswered) {
  const testing::TempDir data;
  std::optional<InstanceLock> first = InstanceLock::acquire(data.path() / "nubo");
  ASSERT_TRUE(first);
  ASSERT_GE(first->listener(), 0);
  EXPECT_FALSE(InstanceLock::acquire(data.path() / "nubo"));

  AnsweringLoop loop(first->listener());
  // Another spelling of the same folder knocks on the same door.
  const HandOver hand_over = hand_over_to_running_instance(data.path() / "nubo" / ".." / "nubo", 10s);
  EXPECT_TRUE(hand_over.presented);
  EXPECT_FALSE(hand_over.lock);
  EXPECT_EQ(loop.answered(), 1);

  // Another home is another instance.
  const testing::TempDir other;
  EXPECT_TRUE(InstanceLock::acquire(other.path() / "nubo"));

  // Once the first ends, its lock and socket pass to the next start.
  first.reset();
  std::optional<InstanceLock> next = InstanceLock::acquire(data.path() / "nubo");
  ASSERT_TRUE(next);
  EXPECT_GE(next->listener(), 0);
  EXPECT_EQ(take_present_requests(next->listener()), 0);
}

// A socket file beside the data folder of a home this long would not fit a
// socket's address; the knock must not depend on it.
TEST(SingleInstance, AHomeOfTwoHundredCharactersStillListensAndIsAnswered) {
  const testing::TempDir root;
  fs::path home = root.path();
  while (home.string().size() < 200) home /= std::string(std::min<size_t>(60, 200 - home.string().size() + 1), 'h');
  const fs::path folder = home / ".local" / "share" / "com.tombrefi.nubo";
  std::optional<InstanceLock> first = InstanceLock::acquire(folder);
  ASSERT_TRUE(first);
  ASSERT_GE(first->listener(), 0);

  AnsweringLoop loop(first->listener());
  EXPECT_TRUE(hand_over_to_running_instance(folder, 10s).presented);
  EXPECT_EQ(loop.answered(), 1);
}

// A stopped first instance never accepts: its queue fills, and a knock that
// waited on a full queue would wait for ever. Every start ends in its time.
TEST(SingleInstance, StartsKnockingOnAStoppedInstanceAllEndInTime) {
  const testing::TempDir data;
  const std::optional<InstanceLock> stopped = InstanceLock::acquire(data.path());
  ASSERT_TRUE(stopped);

  constexpr auto kLimit = 1500ms;
  std::vector<std::thread> starts;
  std::vector<Clock::duration> took(20);
  std::vector<int> outcome(20, -1);
  for (size_t start = 0; start < took.size(); ++start) {
    starts.emplace_back([&, start] {
      const auto began = Clock::now();
      const HandOver hand_over = hand_over_to_running_instance(data.path(), kLimit);
      took[start] = Clock::now() - began;
      outcome[start] = hand_over.presented ? 1 : hand_over.lock ? 2 : 0;
    });
  }
  for (std::thread& start : starts) start.join();
  for (size_t start = 0; start < took.size(); ++start) {
    EXPECT_EQ(outcome[start], 0) << "start " << start << " was neither answered nor handed the lock";
    EXPECT_GE(took[start], kLimit) << "start " << start << " gave up early";
    EXPECT_LT(took[start], kLimit + 5s) << "start " << start << " overran its wait";
  }

  // Resumed, the instance answers the knocks its queue still holds, then new ones.
  EXPECT_GT(take_present_requests(stopped->listener()), 0);
  AnsweringLoop loop(stopped->listener());
  EXPECT_TRUE(hand_over_to_running_instance(data.path(), 5s).presented);
}

TEST(SingleInstance, AHolderThatEndsDuringTheWaitHandsItsLockOver) {
  const testing::TempDir data;
  std::optional<InstanceLock> ending = InstanceLock::acquire(data.path());
  ASSERT_TRUE(ending);
  std::thread end([&] {
    std::this_thread::sleep_for(300ms);
    ending.reset();
  });
  HandOver hand_over = hand_over_to_running_instance(data.path(), 10s);
  end.join();
  ASSERT_TRUE(hand_over.lock);
  EXPECT_FALSE(hand_over.presented);
  EXPECT_GE(hand_over.lock->listener(), 0);
}

// A later start's wait is counted from its own start, so the age the kernel
// gives must follow the clock.
TEST(SingleInstance, TheProcessAgeFollowsTheClock) {
  const auto first = time_since_process_start();
  std::this_thread::sleep_for(300ms);
  const auto second = time_since_process_start();
  EXPECT_GT(first.count(), 0);
  EXPECT_GE(second - first, 250ms);
  EXPECT_LT(second - first, 5s);
}

TEST(SingleInstance, AFolderThatCannotBeMadeIsAClearError) {
  const testing::TempDir data;
  { std::ofstream(data.path() / "file") << "x"; }
  try {
    InstanceLock::acquire(data.path() / "file" / "nubo");
    FAIL() << "took a lock inside a file";
  } catch (const CommandError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot take the instance lock " + (data.path() / "file" / "nubo").string() + ": Not a directory (os error 20)");
  }
}

}  // namespace
}  // namespace nubo
