#include "contract/library_reads.hpp"

#include <utility>

namespace nubo {

namespace {

// As many as reads run at once; more would only hold file handles.
constexpr std::size_t kKeptConnections = 8;

}  // namespace

std::optional<LibraryReads::Lent> LibraryReads::lend(std::chrono::milliseconds busy_timeout) {
  std::shared_lock gate(gate_);
  std::filesystem::path file;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    if (file_.empty()) return std::nullopt;
    generation = generation_;
    if (!kept_.empty()) {
      db::DatabaseHandle handle = std::move(kept_.back());
      kept_.pop_back();
      return std::optional<Lent>(std::in_place, *this, std::move(gate), std::move(handle), generation);
    }
    file = file_;
  }
  db::Connection connection = db::Connection::open_for_reads(file, busy_timeout);
  return std::optional<Lent>(std::in_place, *this, std::move(gate), db::DatabaseHandle{file, std::move(connection)},
                             generation);
}

void LibraryReads::set_file(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
}

void LibraryReads::forget_connections() {
  std::vector<db::DatabaseHandle> closing;
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    closing.swap(kept_);
  }
}

void LibraryReads::keep(db::DatabaseHandle handle, std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  if (generation == generation_ && kept_.size() < kKeptConnections) kept_.push_back(std::move(handle));
}

}  // namespace nubo
