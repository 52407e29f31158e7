#pragma once
// One Nubo per user's data folder. The first start holds a lock on a file in
// that folder for its whole life and listens on a socket named after it; a
// later start finds the lock taken, knocks on the socket so the first brings
// its window forward, and ends without opening anything. The kernel drops the
// lock when its holder ends, however it ends, so no stale lock can remain.
//
// The socket is abstract (no file), named after a digest of the folder, so
// its address fits whatever the folder's length; the lock alone decides who
// the instance is, and the socket only carries the knock.

#include <chrono>
#include <filesystem>
#include <optional>

#include "core/unique_fd.hpp"

namespace nubo {

// How long after its own start a later start gives up on the running
// instance answering its knock or ending and leaving the lock free. Counted
// from the process's start, so a start slowed by a busy machine still ends
// in time; it knocks for at least kShortestKnock all the same.
inline constexpr std::chrono::seconds kLongestWaitForRunningInstance{7};
inline constexpr std::chrono::seconds kShortestKnock{1};

class InstanceLock {
 public:
  // Takes the lock in `folder` (created as needed) and listens for knocks;
  // nullopt when another process holds it. Throws CommandError "cannot take
  // the instance lock <path>: <cause>" when the folder or file cannot be made.
  static std::optional<InstanceLock> acquire(const std::filesystem::path& folder);

  // The listening socket, non-blocking: each connection is a request to
  // present the window. None when it could not be made (said on stderr).
  int listener() const noexcept { return listener_.get(); }

 private:
  InstanceLock(UniqueFd lock, UniqueFd listener) : lock_(std::move(lock)), listener_(std::move(listener)) {}
  UniqueFd lock_;
  UniqueFd listener_;
};

// What a later start learned from the instance holding the lock in `folder`.
struct HandOver {
  std::optional<InstanceLock> lock;  // the holder ended meanwhile: this start is the instance now
  bool presented = false;            // the holder answered: its window is in front
};

// Knocks on the running instance until it answers, or takes the lock if the
// holder ends, for at most `limit` in all: neither a full queue of knocks nor
// a holder that never answers (stopped, ending) makes it wait longer. Both
// fields empty when the time ran out. Throws as `InstanceLock::acquire` does.
HandOver hand_over_to_running_instance(const std::filesystem::path& folder, std::chrono::milliseconds limit);

// How long ago this process began, as the kernel counts it; zero when unknown.
std::chrono::milliseconds time_since_process_start();

// Accepts every waiting connection on `listener`, answers the user's own
// processes that the window is presented, and closes each; returns how many
// of them were the user's.
int take_present_requests(int listener);

}  // namespace nubo
