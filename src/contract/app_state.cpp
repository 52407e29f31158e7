#include "contract/app_state.hpp"

#include <system_error>
#include <thread>

namespace nubo {

void EarlyOpening::begin(std::string path, std::function<Opened()> work) {
  {
    std::lock_guard lock(pending_->mutex);
    if (pending_->result) return;
  }
  std::packaged_task<Opened()> task(std::move(work));
  std::future<Opened> result = task.get_future();
  try {
    std::thread(std::move(task)).detach();
  } catch (const std::system_error&) {
    return;  // the page's call does the work itself
  }
  std::lock_guard lock(pending_->mutex);
  pending_->path = std::move(path);
  pending_->result = std::move(result);
}

std::optional<std::future<EarlyOpening::Opened>> EarlyOpening::take(const std::string& path) {
  std::optional<std::future<Opened>> result;
  bool same_path = false;
  {
    std::lock_guard lock(pending_->mutex);
    result = std::exchange(pending_->result, std::nullopt);
    same_path = pending_->path == path;
  }
  if (!result || same_path) return result;
  // A given-up opening is waited out and its connection closed, so no work on its file goes on
  // beside the call's own.
  result->wait();
  return std::nullopt;
}

}  // namespace nubo
