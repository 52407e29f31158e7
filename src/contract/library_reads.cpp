/*
 * Lends connections for reading the library file and keeps a few idle ones for reuse. lend takes
 * the gate shared and hands it to the Lent, so a Pause, which needs the gate alone, waits until
 * the reads under way are over. Each read also gets a rising ticket under mutex_, held in running_
 * until give_back or end_read removes it, which lets a write tell older reads from newer ones.
 */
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
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(mutex_);
    if (file_.empty()) return std::nullopt;
    generation = generation_;
    ticket = next_ticket_++;
    running_.insert(ticket);
    if (!kept_.empty()) {
      db::DatabaseHandle handle = std::move(kept_.back());
      kept_.pop_back();
      return std::optional<Lent>(std::in_place, *this, std::move(gate), std::move(handle), generation, ticket);
    }
    file = file_;
  }
  // Opened without mutex_, so a slow open holds up no other read. If it throws, the ticket must
  // go, or wait_for_earlier_reads would wait for it forever.
  std::optional<db::Connection> connection;
  try {
    connection.emplace(db::Connection::open_for_reads(file, busy_timeout));
  } catch (...) {
    end_read(ticket);
    throw;
  }
  return std::optional<Lent>(std::in_place, *this, std::move(gate),
                             db::DatabaseHandle{file, std::move(*connection)}, generation, ticket);
}

void LibraryReads::wait_for_earlier_reads() {
  std::unique_lock lock(mutex_);
  // With next_ticket_ at 7, the wait ends once the smallest running ticket is 7 or more.
  const std::uint64_t later = next_ticket_;
  const auto earlier_ended = [&] { return running_.empty() || *running_.begin() >= later; };
  if (earlier_ended()) return;
  ++writes_waiting_;
  read_ended_.wait(lock, earlier_ended);
  --writes_waiting_;
}

std::size_t LibraryReads::writes_waiting() {
  std::lock_guard lock(mutex_);
  return writes_waiting_;
}

void LibraryReads::set_file(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
}

void LibraryReads::forget_connections() {
  // Outside the locked block, so the connections close after mutex_ is released.
  std::vector<db::DatabaseHandle> closing;
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    closing.swap(kept_);
  }
}

void LibraryReads::end_read(std::uint64_t ticket) {
  {
    std::lock_guard lock(mutex_);
    running_.erase(ticket);
  }
  read_ended_.notify_all();
}

void LibraryReads::give_back(db::DatabaseHandle handle, std::uint64_t generation, std::uint64_t ticket) {
  {
    std::lock_guard lock(mutex_);
    running_.erase(ticket);
    if (generation == generation_ && kept_.size() < kKeptConnections) kept_.push_back(std::move(handle));
  }
  read_ended_.notify_all();
}

}  // namespace nubo
