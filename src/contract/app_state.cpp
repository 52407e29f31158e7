#include "contract/app_state.hpp"

#include <system_error>
#include <thread>

namespace nubo {

void EarlyOpening::begin(std::string path, std::function<Opened()> work) {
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
  std::lock_guard lock(pending_->mutex);
  std::optional<std::future<Opened>> result = std::exchange(pending_->result, std::nullopt);
  if (!result || pending_->path != path) return std::nullopt;
  return result;
}

}  // namespace nubo
