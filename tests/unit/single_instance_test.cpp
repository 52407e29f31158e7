// One instance per data folder: the lock, the knock that brings the first
// window forward, and separate folders (separate homes) staying separate.

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "core/errors.hpp"
#include "core/single_instance.hpp"
#include "support/test_support.hpp"

namespace nubo {
namespace {

namespace fs = std::filesystem;

TEST(SingleInstance, TheSecondStartFindsTheLockAndItsKnockIsAnswered) {
  const testing::TempDir data;
  std::optional<InstanceLock> first = InstanceLock::acquire(data.path() / "nubo");
  ASSERT_TRUE(first);
  ASSERT_GE(first->listener(), 0);
  EXPECT_FALSE(InstanceLock::acquire(data.path() / "nubo"));

  // The first instance's loop, here a thread, answers the knock.
  std::atomic<int> answered{0};
  std::thread loop([&] {
    for (int round = 0; round < 200 && answered == 0; ++round) {
      answered += take_present_requests(first->listener());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  EXPECT_TRUE(ask_running_instance_to_present(data.path() / "nubo"));
  loop.join();
  EXPECT_EQ(answered, 1);

  // Another home is another instance.
  const testing::TempDir other;
  EXPECT_TRUE(InstanceLock::acquire(other.path() / "nubo"));

  // Once the first ends, its lock and socket pass to the next start.
  first.reset();
  std::optional<InstanceLock> next = InstanceLock::acquire(data.path() / "nubo");
  ASSERT_TRUE(next);
  EXPECT_EQ(take_present_requests(next->listener()), 0);
}

TEST(SingleInstance, AHolderThatNeverAnswersIsNotTakenForPresented) {
  const testing::TempDir data;
  std::optional<InstanceLock> stuck = InstanceLock::acquire(data.path());
  ASSERT_TRUE(stuck);
  // The connection queues, but no answer comes: an instance that is ending.
  EXPECT_FALSE(ask_running_instance_to_present(data.path()));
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
