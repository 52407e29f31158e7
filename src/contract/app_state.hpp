#pragma once
// The state every database command shares: one slot for the open library.

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "contract/library_reads.hpp"
#include "core/errors.hpp"
#include "core/poisonable_mutex.hpp"
#include "core/unfinished_work.hpp"
#include "database/database_handle.hpp"
#include "database/running_jobs.hpp"

namespace nubo {

using DatabaseSlot = PoisonableMutex<std::optional<db::DatabaseHandle>>;

// A library file checked and opened on a thread of its own while the page loads,
// for the first init_database call that names the same file.
class EarlyOpening {
 public:
  // None: the file failed its check. A failure is kept and thrown again by get().
  using Opened = std::optional<db::DatabaseHandle>;

  // Runs `work` on a new thread; without a thread, nothing is begun. While an
  // opening begun earlier is still held (no call has taken it), that one is
  // kept and nothing new is begun.
  void begin(std::string path, std::function<Opened()> work);
  // The opening begun on exactly this path; none when none was. Either way the
  // opening is given up, so a later call does its own work; one on another path
  // is waited for first.
  std::optional<std::future<Opened>> take(const std::string& path);

 private:
  struct Pending {
    std::mutex mutex;
    std::string path;
    std::optional<std::future<Opened>> result;
  };
  std::shared_ptr<Pending> pending_ = std::make_shared<Pending>();
};

// The open library's folder, kept apart from the connection so that the
// window can read it without waiting for a command that holds the database.
class OpenLibraryFolder {
 public:
  void set(std::filesystem::path folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    folder_ = std::move(folder);
  }
  // Empty while no library is open.
  std::filesystem::path get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return folder_;
  }

 private:
  mutable std::mutex mutex_;
  std::filesystem::path folder_;
};

struct AppState {
  // Shared with the backup scheduler, which keeps it for the process's life.
  std::shared_ptr<DatabaseSlot> db = std::make_shared<DatabaseSlot>();
  // The exports of this process; each worker holds its entry to the end.
  std::shared_ptr<db::RunningJobs> running_jobs = std::make_shared<db::RunningJobs>();
  // How long init_database's connections wait for another one's lock.
  std::chrono::milliseconds busy_timeout = db::kDefaultBusyTimeout;
  // The configured library, opened ahead of the page's init_database.
  EarlyOpening early_opening;
  // Connections for the commands that only read; pointed at the file wherever
  // the slot gets a library, under a pause of the reads.
  std::shared_ptr<LibraryReads> reads = std::make_shared<LibraryReads>();
  // Set wherever the slot gets a library.
  std::shared_ptr<OpenLibraryFolder> open_library_folder = std::make_shared<OpenLibraryFolder>();
  // What the process finishes before it ends: the backups the user asked for.
  UnfinishedWork unfinished_work;
};

// Runs `body` with the open database, holding the slot for the whole run,
// once the reads under way when it came have ended.
// Fails with "Database not initialized" while the slot is empty; a fatal
// failure inside `body` poisons the slot.
template <class Body>
auto with_database(AppState& state, Body&& body) -> std::invoke_result_t<Body, db::DatabaseHandle&> {
  auto guard = state.db->lock();
  if (!guard->has_value()) throw CommandError("Database not initialized");
  state.reads->wait_for_earlier_reads();
  try {
    return std::forward<Body>(body)(**guard);
  } catch (const FatalError&) {
    guard.poison();
    throw;
  }
}

// Gives the slot, held by `slot`, another library (none: empties it) while no
// read runs, and points the reads at its file.
inline void put_library(AppState& state, DatabaseSlot::Guard& slot, std::optional<db::DatabaseHandle> library) {
  LibraryReads::Pause reads_paused(*state.reads);
  reads_paused.point_at(library ? library->path : std::filesystem::path());
  *slot = std::move(library);
}

// Runs `body` with a connection of its own on the open library, without the
// slot, so that it neither waits for nor holds up the commands that use it. A
// library without a file (in memory) is read through the slot. `body` must
// only read, and must not take the slot.
template <class Body>
auto read_database(AppState& state, Body&& body) -> std::invoke_result_t<Body, db::DatabaseHandle&> {
  if (auto lent = state.reads->lend(state.busy_timeout)) return std::forward<Body>(body)(lent->handle());
  return with_database(state, std::forward<Body>(body));
}

}  // namespace nubo
