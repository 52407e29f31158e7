#pragma once
// One Nubo per user's data folder. The first start holds a lock on a file in
// that folder for its whole life and listens on a socket beside it; a later
// start finds the lock taken, knocks on the socket so the first brings its
// window forward, and ends without opening anything. The kernel drops the
// lock when its holder ends, however it ends, so no stale lock can remain.

#include <filesystem>
#include <optional>

#include "core/unique_fd.hpp"

namespace nubo {

class InstanceLock {
 public:
  // Takes the lock in `folder` (created as needed) and listens beside it;
  // nullopt when another process holds it. Throws CommandError "cannot take
  // the instance lock <path>: <cause>" when the folder or file cannot be made.
  static std::optional<InstanceLock> acquire(const std::filesystem::path& folder);

  // The listening socket, non-blocking: each connection is a request to
  // present the window. None when the socket's path is too long to bind.
  int listener() const noexcept { return listener_.get(); }

 private:
  InstanceLock(UniqueFd lock, UniqueFd listener) : lock_(std::move(lock)), listener_(std::move(listener)) {}
  UniqueFd lock_;
  UniqueFd listener_;
};

// Asks the instance holding the lock in `folder` to present its window,
// trying for a short while in case it is still starting. False when it could
// not be reached or did not answer (it may be ending).
bool ask_running_instance_to_present(const std::filesystem::path& folder);

// Accepts every waiting connection on `listener`, answers that the window
// is presented, and closes it; returns how many there were.
int take_present_requests(int listener);

}  // namespace nubo
